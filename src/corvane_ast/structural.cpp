// Structural equality and hashing: one description of each node's content
// (its scalars, its child trees and a few special values), consumed by a
// hashing sink and by an equality sink, each driven by an explicit stack.
#include "corvane_ast/structural.h"
#include "support/overloaded.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <boost/container/small_vector.hpp>

namespace corvane::ast {
namespace {

// A child tree met while describing a node.
struct Child {
  // One of the two pointers is set and the other is null; helpers test `expr` to learn which. They
  // point at handles inside the tree being walked, so the tree must outlive every Child taken from
  // it.
  const Expr* expr = nullptr;
  const Type* type = nullptr;
};

template <class Sink>
void describe_metadata(const LaTeXMetadata& m, Sink& s) {
  // Metadata goes to the sink whole: the hashing sink feeds its fields at once, the equality sink
  // keeps its address and later uses its `==`.
  s.metadata(m);
}

template <class Sink>
void describe_ext(const Extension& x, Sink& s) {
  // The index goes first so that plain metadata and a WithType around equal metadata do not
  // describe alike.
  s.num(x.index());
  x.visit(Overloaded{
                 [&](const LaTeXMetadata& m) { describe_metadata(m, s); },
                 [&](const WithType& w) {
                   s.type(w.type_);
                   describe_metadata(w.inner, s);
                 },
                 [&](const WithTypeAndDictionary& w) {
                   s.type(w.type_);
                   s.evidence(w.dictionary);
                   describe_metadata(w.inner, s);
                 },
             });
}

template <class Sink>
void describe_literal_ext(const LiteralExt& x, Sink& s) {
  describe_ext(x.get(), s);
}

template <class Sink>
void describe_literal(const Literal& l, Sink& s) {
  // The alternative is part of the value: Integer 1 and Bool true both feed the number 1 below and
  // differ only by this index.
  s.num(l.v.index());
  std::visit(Overloaded{
                 [&](const lit::Integer& x) { s.num(static_cast<std::uint64_t>(x.value.inner)); },
                 [&](const lit::Float& x) { s.num(float_key(x.value.inner)); },
                 [&](const lit::String& x) { s.str(x.value.inner); },
                 [&](const lit::Bool& x) { s.num(x.value.inner ? 1 : 0); },
             },
             l.v);
  std::visit([&](const auto& x) { describe_literal_ext(x.ext, s); }, l.v);
}

// The name hint of a BVar leaf never takes part.
template <class Sink>
void describe_pattern(const Pattern& p, Sink& s) {
  // Patterns recurse on the call stack, unlike expressions and types, which are handed to the sink
  // as children.
  s.num(p.v.index());
  std::visit(Overloaded{
                 [&](const pat::BVar& x) { s.num(x.var_offset); },
                 [&](const pat::FVar& x) { s.num(x.var.id()); },
                 [&](const pat::Tuple& x) {
                   // The count keeps nesting apart. Leaving out indices and extensions, ((a, b),
                   // c) gives 2, 2, a, b, c while (a, (b, c)) gives 2, a, 2, b, c; without counts
                   // both would be a, b, c.
                   s.num(x.patterns.size());
                   for (const LPattern& c : x.patterns) describe_pattern(c.inner, s);
                 },
             },
             p.v);
  describe_ext(p.ext(), s);
}

template <class Sink>
void describe_optional_expr(const std::optional<LExpr>& e, Sink& s) {
  // The flag records which optional is filled. A slice with only a start gives 1, 0, 0 and one
  // with only a stop gives 0, 1, 0; their child lists alone would look the same.
  s.num(e ? 1 : 0);
  if (e) s.expr(e->inner);
}

template <class Sink>
void describe_shape(const std::vector<DimensionSpec>& shape, Sink& s) {
  s.num(shape.size());
  for (const DimensionSpec& d : shape) {
    s.num(static_cast<std::uint64_t>(d.kind));
    // The type of an inferred dimension is not looked at, so such dimensions agree on their kind
    // alone.
    if (!d.is_inferred()) s.type(d.type.inner);
  }
}

template <class Sink>
void describe_type(const Type& t, Sink& s) {
  s.num(static_cast<std::uint64_t>(t.kind()));
  visit(t, Overloaded{
               [&](const ty::Bool&) {},
               [&](const ty::String&) {},
               [&](const ty::Slice&) {},
               [&](const ty::Bottom&) {},
               [&](const ty::LiteralString& x) {
                 // Variants are fed in their stored order after their count, so the same symbols
                 // in another order make a different type.
                 s.num(x.variants.inner.size());
                 for (Symbol v : x.variants.inner) s.num(v.id());
               },
               [&](const ty::CategoryLabel& x) { s.num(x.name.inner.id()); },
               [&](const ty::Scalar& x) {
                 s.num(static_cast<std::uint64_t>(x.mode));
                 s.num(static_cast<std::uint64_t>(x.kind));
               },
               [&](const ty::Tensor& x) {
                 describe_shape(x.spec.shape, s);
                 s.type(x.spec.element.inner);
               },
               [&](const ty::Jagged& x) {
                 describe_shape(x.spec.shape, s);
                 s.type(x.spec.element.inner);
               },
               [&](const ty::Tuple& x) {
                 s.num(x.components.size());
                 for (const LType& c : x.components) s.type(c.inner);
               },
               [&](const ty::Set& x) { s.type(x.element.inner); },
               [&](const ty::Arrow& x) {
                 s.type(x.domain.inner);
                 s.type(x.codomain.inner);
               },
               [&](const ty::Comparison& x) {
                 s.type(x.lhs.inner);
                 s.type(x.rhs.inner);
               },
               [&](const ty::RangeNat& x) { s.expr(x.upper_bound.inner); },
               [&](const ty::ElementOf& x) { s.expr(x.set.inner); },
               [&](const ty::PartialDict& x) {
                 s.type(x.key.inner);
                 s.type(x.value.inner);
               },
               [&](const ty::TotalDict& x) {
                 s.type(x.key.inner);
                 s.type(x.value.inner);
               },
           });
}

template <class Sink>
void describe_children(std::span<const LExpr> v, Sink& s) {
  s.num(v.size());
  for (const LExpr& c : v) s.expr(c.inner);
}

// Both sinks run through this one description, which is what keeps equal trees on equal hashes. A
// field left out here is ignored by equality and hashing alike, so a new node field that matters
// has to be fed here. Scalars that decide how many children follow, such as counts and presence
// flags, must be fed too.
template <class Sink>
void describe_expr(const Expr& e, Sink& s) {
  s.num(static_cast<std::uint64_t>(e.kind()));
  // Only the operator's enum value is taken; the span it carries is dropped, as for all located
  // values.
  auto op = [&](auto located_op) { s.num(static_cast<std::uint64_t>(located_op.inner)); };
  visit(e, Overloaded{
               [&](const node::Literal& x) {
                 describe_literal(x.literal.inner, s);
                 describe_ext(x.ext, s);
               },
               [&](const node::FVar& x) {
                 s.num(x.name.id());
                 describe_ext(x.ext, s);
               },
               [&](const node::BVar& x) {
                 s.num(x.index.binder_index);
                 s.num(x.index.var_offset);
                 describe_ext(x.ext, s);
               },
               [&](const node::Sig& x) {
                 s.expr(x.body.inner);
                 s.type(x.sig.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::Tuple& x) {
                 describe_children(x.components, s);
                 describe_ext(x.ext, s);
               },
               [&](const node::List& x) {
                 describe_children(x.elements, s);
                 describe_ext(x.ext, s);
               },
               [&](const node::Dict& x) {
                 // Entries bypass describe_children because their order must not count; each sink
                 // has its own way of matching them.
                 s.dict(x.entries);
                 describe_ext(x.ext, s);
               },
               [&](const node::Slice& x) {
                 describe_optional_expr(x.spec.inner.start, s);
                 describe_optional_expr(x.spec.inner.stop, s);
                 describe_optional_expr(x.spec.inner.step, s);
                 describe_ext(x.ext, s);
               },
               [&](const node::Lam& x) {
                 describe_pattern(x.pattern.inner, s);
                 s.num(x.type_hint ? 1 : 0);
                 if (x.type_hint) s.type(x.type_hint->inner);
                 s.expr(x.body.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::App& x) {
                 s.expr(x.lhs.inner);
                 s.expr(x.rhs.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::IterCategoryLabels& x) {
                 s.num(x.name.id());
                 describe_ext(x.ext, s);
               },
               [&](const node::CategoryLabelCount& x) {
                 s.num(x.name.id());
                 describe_ext(x.ext, s);
               },
               [&](const node::OverloadedShapeOp& x) {
                 s.num(static_cast<std::uint64_t>(x.op.inner.kind));
                 // The axis is read for LenAt alone, so a leftover axis value on another kind of
                 // shape operation does not make two nodes differ.
                 if (x.op.inner.kind == ShapeOp::Kind::LenAt) s.num(x.op.inner.axis.inner);
                 s.expr(x.arg.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::OverloadedUnaryNumeric& x) {
                 op(x.op);
                 s.expr(x.arg.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::OverloadedUnaryLogical& x) {
                 op(x.op);
                 s.expr(x.arg.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::OverloadedBinaryLogical& x) {
                 op(x.op);
                 s.expr(x.lhs.inner);
                 s.expr(x.rhs.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::OverloadedBinaryNumeric& x) {
                 op(x.op);
                 s.expr(x.lhs.inner);
                 s.expr(x.rhs.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::OverloadedComparison& x) {
                 op(x.comparison.op);
                 s.expr(x.comparison.lhs.inner);
                 s.expr(x.comparison.rhs.inner);
                 describe_ext(x.comparison.ext, s);
               },
               [&](const node::OverloadedNumericFold& x) {
                 op(x.op);
                 s.expr(x.operand.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::FoldTensorLike& x) {
                 op(x.op);
                 s.expr(x.arg.inner);
                 // Flag and size together tell a missing axis from an empty list: the first gives
                 // 0, the second gives 1, 0.
                 s.num(x.axis ? 1 : 0);
                 if (x.axis) {
                   s.num(x.axis->size());
                   for (const auto& a : *x.axis) s.num(a.inner);
                 }
                 describe_ext(x.ext, s);
               },
               [&](const node::Map& x) {
                 s.expr(x.func.inner);
                 s.expr(x.arg.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::Roll& x) {
                 s.expr(x.array.inner);
                 s.expr(x.offset.inner);
                 s.num(x.axis ? 1 : 0);
                 if (x.axis) s.num(*x.axis);
                 describe_ext(x.ext, s);
               },
               [&](const node::Filter& x) {
                 s.expr(x.predicate.inner);
                 s.expr(x.operand.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::FlatMap& x) {
                 s.expr(x.func.inner);
                 s.expr(x.arg.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::Rows& x) {
                 s.expr(x.array.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::Indices& x) {
                 s.expr(x.array.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::Enumerate& x) {
                 s.expr(x.operand.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::NDEnumerate& x) {
                 s.expr(x.operand.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::Subscript& x) {
                 s.expr(x.body.inner);
                 describe_children(x.subscripts.inner, s);
                 describe_ext(x.ext, s);
               },
               [&](const node::ToSet& x) {
                 s.expr(x.operand.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::Unique& x) {
                 s.expr(x.operand.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::DictOp& x) {
                 op(x.op);
                 s.expr(x.dict.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::Range& x) {
                 // Equality is about form, not meaning: a To range with stop 5 and a FromTo range
                 // from 0 to 5 stay different, because their index differs.
                 s.num(x.spec.index());
                 std::visit(Overloaded{
                                [&](const range::To& r) { s.expr(r.stop.inner); },
                                [&](const range::FromTo& r) {
                                  s.expr(r.start.inner);
                                  s.expr(r.stop.inner);
                                },
                                [&](const range::FromToStep& r) {
                                  s.expr(r.start.inner);
                                  s.expr(r.stop.inner);
                                  s.expr(r.step.inner);
                                },
                            },
                            x.spec);
                 describe_ext(x.ext, s);
               },
               [&](const node::GenArray& x) {
                 s.expr(x.func.inner);
                 describe_children(x.shape, s);
                 describe_ext(x.ext, s);
               },
               [&](const node::GenDict& x) {
                 s.expr(x.key_set.inner);
                 s.expr(x.func.inner);
                 describe_ext(x.ext, s);
               },
               [&](const node::Ext& x) { s.ext_value(x.value); },
           });
}

// ---------------------------------------------------------------------------
// Hashing
//
// A node's hash is computed from its own content and its children's hashes
// (post-order), so a node shared by several parents is hashed once per call
// (`e = e + e` repeated is a small graph, not an exponential tree), and the
// entries of a dictionary literal combine by a sum, whatever their order.

struct HashSink {
  // A reference, so scalars go into the node's hasher the moment they are described.
  Hasher& h;
  boost::container::small_vector<Child, 8> children;
  // The children that are dictionary entries (key, value, key, value...):
  // at most one dictionary per node.
  std::size_t dict_begin = 0, dict_end = 0;

  void num(std::uint64_t v) { h.u64(v); }
  void str(std::string_view v) { h.str(v); }
  // Children are only listed here and their hashes are fed later by fold_children. So an App with
  // plain metadata feeds its kind, the extension index and the metadata first, and its two child
  // hashes last, although the description names the children earlier.
  void expr(const Expr& e) { children.push_back(Child{&e, nullptr}); }
  void type(const Type& t) { children.push_back(Child{nullptr, &t}); }
  void metadata(const LaTeXMetadata& m) { hash_into(h, m); }
  void evidence(const Evidence& ev) {
    h.u64(ev ? 1 : 0);
    if (!ev) return;
    // The name and the content hash mirror what `==` on Evidence compares, so equal evidence feeds
    // equal input as long as its own hash and equals agree.
    h.str(ev->record_name());
    ev->hash(h);
  }
  void ext_value(const ExtValue& v) {
    // A null value adds nothing beyond the node's kind; two null values are also equal under `==`.
    if (v.get()) v->hash(h);
  }
  void dict(const DictEntries& entries) {
    // The size goes in here because an empty dictionary leaves an empty range, for which
    // fold_children feeds no sum.
    h.u64(entries.size());
    dict_begin = children.size();
    for (const auto& [k, v] : entries) {
      children.push_back(Child{&k.inner, nullptr});
      children.push_back(Child{&v.inner, nullptr});
    }
    dict_end = children.size();
  }
};

const void* node_of(Child c) {
  return c.expr ? static_cast<const void*>(c.expr->node()) : static_cast<const void*>(c.type->node());
}

// Only nodes with more than one reference go through the memo. A node with a single reference has
// one parent; if that parent is shared, the memo already stops the walk there, so nothing below it
// is hashed twice.
bool is_shared(Child c) {
  return c.expr ? c.expr->node()->ref_count() > 1 : c.type->node()->ref_count() > 1;
}

bool is_empty(Child c) { return c.expr ? c.expr->empty() : c.type->empty(); }

// Feeds the child hashes of a finished node into its own hasher.
void fold_children(Hasher& own, const std::uint64_t* hashes, std::size_t count, std::size_t dict_begin,
                   std::size_t dict_end) {
  // Unsigned addition wraps and does not depend on order, which makes {1: x, 2: y} and {2: y, 1:
  // x} hash alike.
  std::uint64_t dict_sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= dict_begin && i < dict_end) {
      // Key and value are treated differently before they are joined, so exchanging them changes
      // the term. The product is formed before the xor, by operator precedence.
      dict_sum += Hasher::mix(hashes[i] * 0x9E3779B97F4A7C15ull ^ Hasher::mix(hashes[i + 1]));
      ++i;
      // After the step above, i is at the value of the pair, so this holds only for the last pair.
      // With a range of 0 to 4 the pairs are (0, 1) and (2, 3), and the sum is fed once, when i is
      // 3.
      if (i + 1 == dict_end) own.u64(dict_sum);
      continue;
    }
    own.u64(hashes[i]);
  }
}

// Hashes a tree in post-order without recursion, so depth is bounded by memory and not by the call
// stack. `kids` holds the children of all open frames end to end, and `hashes` the results of
// finished children still waiting for their parent. A finished frame removes its own part from
// both and leaves one hash behind.
std::uint64_t hash_tree(Child root) {
  struct Frame {
    Child c;
    Hasher own;
    // All four are indices, not pointers, since `kids` grows and may move. `next` counts within
    // `kids`, while the dictionary range counts from the node's own first child.
    std::size_t kids_begin, next, dict_begin, dict_end;
  };
  std::vector<Frame> frames;
  std::vector<Child> kids;
  std::vector<std::uint64_t> hashes;
  absl::flat_hash_map<const void*, std::uint64_t> memo;

  auto open = [&](Child c) {
    Frame f{c, Hasher(), kids.size(), kids.size(), 0, 0};
    // The sink writes through a reference into f.own, so the frame is copied into `frames` only
    // after the description has run.
    HashSink sink{f.own, {}};
    if (c.expr) {
      describe_expr(*c.expr, sink);
    } else {
      describe_type(*c.type, sink);
    }
    kids.insert(kids.end(), sink.children.begin(), sink.children.end());
    f.dict_begin = sink.dict_begin;
    f.dict_end = sink.dict_end;
    frames.push_back(f);
  };
  // Answers a child at once when it is empty or already hashed.
  auto known = [&](Child c) -> bool {
    // An empty handle has no node to describe and gets a fixed hash, in line with equality, where
    // two empty handles are equal.
    if (is_empty(c)) {
      hashes.push_back(~0ull);
      return true;
    }
    if (!is_shared(c)) return false;
    auto it = memo.find(node_of(c));
    if (it == memo.end()) return false;
    hashes.push_back(it->second);
    return true;
  };

  // The memo is still empty here, so this answers only an empty root.
  if (known(root)) return hashes.back();
  open(root);
  while (!frames.empty()) {
    Frame& f = frames.back();
    // Any deeper frame has already cut `kids` back to its own start, so while a frame is on top
    // its children reach exactly to the end of `kids`.
    if (f.next < kids.size()) {
      Child c = kids[f.next++];
      // Opening a child may move the storage of `frames` and leave `f` dangling; the loop
      // therefore goes round and takes the reference afresh.
      if (!known(c)) open(c);
      continue;
    }
    // With kids_begin at 3 and five entries in `kids`, count is 2, and the last two entries of
    // `hashes` belong to this node, in child order.
    std::size_t count = kids.size() - f.kids_begin;
    fold_children(f.own, hashes.data() + hashes.size() - count, count, f.dict_begin, f.dict_end);
    std::uint64_t result = f.own.finish();
    // Stored only once finished, so a later parent of the same node finds the complete hash in
    // `known`.
    if (is_shared(f.c)) memo.emplace(node_of(f.c), result);
    hashes.resize(hashes.size() - count);
    kids.resize(f.kids_begin);
    frames.pop_back();
    hashes.push_back(result);
  }
  return hashes.back();
}

void hash_tree(Hasher& h, Child root) { h.u64(hash_tree(root)); }

// ---------------------------------------------------------------------------
// Equality

struct Special {
  // `ptr` points at the type that the kind names and is null for Str, which uses `text` instead;
  // special_eq casts it back on that basis.
  enum class Kind : std::uint8_t { Str, Dict, Metadata, Evidence, ExtValue } kind;
  const void* ptr;
  std::string_view text;
};

struct EqSink {
  // Three separate lists lose the order between a number and a child, which does no harm: the
  // numbers fix the kind and the counts, and these fix what each position means.
  std::vector<std::uint64_t> nums;
  std::vector<Child> children;
  std::vector<Special> specials;

  void clear() {
    nums.clear();
    children.clear();
    specials.clear();
  }
  void num(std::uint64_t v) { nums.push_back(v); }
  // Only a view or an address is kept, so the described value must stay alive until the comparison
  // is done.
  void str(std::string_view v) { specials.push_back({Special::Kind::Str, nullptr, v}); }
  void expr(const Expr& e) { children.push_back(Child{&e, nullptr}); }
  void type(const Type& t) { children.push_back(Child{nullptr, &t}); }
  void metadata(const LaTeXMetadata& m) { specials.push_back({Special::Kind::Metadata, &m, {}}); }
  void evidence(const Evidence& ev) { specials.push_back({Special::Kind::Evidence, &ev, {}}); }
  void ext_value(const ExtValue& v) { specials.push_back({Special::Kind::ExtValue, &v, {}}); }
  void dict(const DictEntries& d) { specials.push_back({Special::Kind::Dict, &d, {}}); }
};

using PairStack = std::vector<std::pair<Child, Child>>;

// Matches the entries of two dictionary literals and queues the matched
// keys and values for comparison, so that nested literals are compared on
// the explicit stack. Keys within one literal are distinct, so a key of `a`
// has at most one equal key in `b`; where hashes single out one candidate
// the pair is queued (if the keys differ, that comparison fails, which is
// the right answer); only on a hash collision are keys compared at once.
bool match_dicts(const DictEntries& a, const DictEntries& b, PairStack& stack) {
  if (a.size() != b.size()) return false;
  absl::flat_hash_map<std::uint64_t, boost::container::small_vector<std::size_t, 1>> by_hash;
  by_hash.reserve(b.size());
  // Positions in `b` are grouped by key hash. Usually each group has one entry, and a second one
  // means that two distinct keys collided.
  for (std::size_t i = 0; i < b.size(); ++i) by_hash[structural_hash(b.nth(i)->first.inner)].push_back(i);
  for (const auto& [ka, va] : a) {
    auto it = by_hash.find(structural_hash(ka.inner));
    // Equal keys have equal hashes, so a hash unknown to `b` proves that the key is missing there.
    // As the sizes match and keys are distinct, finding a partner for every key of `a` also uses
    // up all of `b`.
    if (it == by_hash.end()) return false;
    const auto& candidates = it->second;
    std::size_t chosen = candidates.front();
    if (candidates.size() > 1) {
      auto eq = std::find_if(candidates.begin(), candidates.end(),
                             [&](std::size_t i) { return structural_eq(ka.inner, b.nth(i)->first.inner); });
      // On a collision the right candidate has to be known now, since queuing a wrong one would
      // fail dictionaries that are equal. The keys are then settled and only the values are
      // queued.
      if (eq == candidates.end()) return false;
      chosen = *eq;
    } else {
      stack.emplace_back(Child{&ka.inner, nullptr}, Child{&b.nth(chosen)->first.inner, nullptr});
    }
    stack.emplace_back(Child{&va.inner, nullptr}, Child{&b.nth(chosen)->second.inner, nullptr});
  }
  return true;
}

// Only dictionaries add to the stack; every other kind is decided on the spot.
bool special_eq(const Special& a, const Special& b, PairStack& stack) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Special::Kind::Str:
      return a.text == b.text;
    case Special::Kind::Dict:
      return match_dicts(*static_cast<const DictEntries*>(a.ptr), *static_cast<const DictEntries*>(b.ptr), stack);
    case Special::Kind::Metadata:
      return *static_cast<const LaTeXMetadata*>(a.ptr) == *static_cast<const LaTeXMetadata*>(b.ptr);
    case Special::Kind::Evidence:
      return *static_cast<const Evidence*>(a.ptr) == *static_cast<const Evidence*>(b.ptr);
    case Special::Kind::ExtValue:
      return *static_cast<const ExtValue*>(a.ptr) == *static_cast<const ExtValue*>(b.ptr);
  }
  return false;
}

bool describe_into(Child c, EqSink& s) {
  if (c.expr) {
    if (c.expr->empty()) return false;
    describe_expr(*c.expr, s);
  } else {
    if (c.type->empty()) return false;
    describe_type(*c.type, s);
  }
  return true;
}

// Node addresses are compared, so two empty handles of the same sort count as identical while an
// expression and a type do not.
bool same_identity(Child a, Child b) {
  if ((a.expr == nullptr) != (b.expr == nullptr)) return false;
  if (a.expr) return a.expr->node() == b.expr->node();
  return a.type->node() == b.type->node();
}

// Compares the pairs of sa and sb (already described); queues child pairs.
bool compare_described(EqSink& sa, EqSink& sb, PairStack& stack) {
  // The first number is the node's kind, so nodes of different kinds stop here. The size checks
  // also guard the loops below, which index both sides with one counter.
  if (sa.nums != sb.nums || sa.children.size() != sb.children.size() || sa.specials.size() != sb.specials.size())
    return false;
  for (std::size_t i = 0; i < sa.specials.size(); ++i)
    if (!special_eq(sa.specials[i], sb.specials[i], stack)) return false;
  // Pushed from last to first, so that the leftmost child is on top and is compared next.
  for (std::size_t i = sa.children.size(); i-- > 0;) stack.emplace_back(sa.children[i], sb.children[i]);
  return true;
}

// A pair of shared nodes met a second time is not compared again: if it is
// unequal, its first comparison already fails the whole walk.
bool eq_pairs(PairStack stack) {
  // Both sinks are reused for every pair to keep their memory. Clearing them is harmless because
  // queued pairs point into the trees, not into the sinks.
  EqSink sa, sb;
  absl::flat_hash_set<std::pair<const void*, const void*>> seen;
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    if (same_identity(a, b)) continue;  // one node (or both empty)
    // Expressions and types number their kinds separately, so without this check an expression and
    // a type could agree on their numbers by chance.
    if ((a.expr == nullptr) != (b.expr == nullptr)) return false;
    if (is_empty(a) || is_empty(b)) return false;
    // Take e = e + e repeated 30 times and compare it with a separately built copy: each level
    // queues the same pair twice, and the second is skipped. That makes about 30 comparisons
    // instead of about a billion.
    if (is_shared(a) && is_shared(b) && !seen.emplace(node_of(a), node_of(b)).second) continue;
    sa.clear();
    sb.clear();
    if (!describe_into(a, sa) || !describe_into(b, sb)) return false;
    if (!compare_described(sa, sb, stack)) return false;
  }
  return true;
}

bool eq_tree(Child a, Child b) { return eq_pairs(PairStack{{a, b}}); }

}  // namespace

// Gives floats one key per value for both hashing and equality. All NaNs share a key, so a NaN
// literal equals itself, unlike under `==` on doubles. Adding 0.0 turns -0.0 into 0.0, whose bits
// would otherwise differ; other values keep their own bits.
std::uint64_t float_key(double x) {
  if (std::isnan(x)) return 0x7FF8000000000000ull;
  return std::bit_cast<std::uint64_t>(x + 0.0);
}

// One shared node (or two empty handles) is equal to itself: answered
// before the walk builds its stack, sinks and memo, which had cost every
// comparison of a recorded type with the same tree a heap block.
bool structural_eq(const Expr& a, const Expr& b) {
  return a.same_node(b) || eq_tree(Child{&a, nullptr}, Child{&b, nullptr});
}
bool structural_eq(const Type& a, const Type& b) {
  return a.same_node(b) || eq_tree(Child{nullptr, &a}, Child{nullptr, &b});
}

bool operator==(const Expr& a, const Expr& b) { return structural_eq(a, b); }
bool operator==(const Type& a, const Type& b) { return structural_eq(a, b); }

// Patterns, literals and extensions are shallow values; their child trees
// go through the stack-driven comparison.
namespace {
// A pattern, literal or extension cannot be a Child, so its two sides are described directly. The
// walk over child trees starts only if numbers, special values and counts agree.
template <class T, class Describe>
bool eq_shallow(const T& a, const T& b, Describe describe) {
  EqSink sa, sb;
  describe(a, sa);
  describe(b, sb);
  PairStack stack;
  return compare_described(sa, sb, stack) && eq_pairs(std::move(stack));
}

template <class T, class Describe>
void hash_shallow(Hasher& h, const T& x, Describe describe) {
  HashSink sink{h, {}};
  describe(x, sink);
  std::vector<std::uint64_t> hashes;
  // Each child is hashed with a memo of its own: a node shared between two children is hashed
  // again, with the same result.
  for (Child c : sink.children) hashes.push_back(hash_tree(c));
  fold_children(h, hashes.data(), hashes.size(), sink.dict_begin, sink.dict_end);
}
}  // namespace

bool structural_eq(const Pattern& a, const Pattern& b) {
  return eq_shallow(a, b, [](const Pattern& p, EqSink& s) { describe_pattern(p, s); });
}
bool structural_eq(const Literal& a, const Literal& b) {
  return eq_shallow(a, b, [](const Literal& l, EqSink& s) { describe_literal(l, s); });
}
bool structural_eq(const Extension& a, const Extension& b) {
  return eq_shallow(a, b, [](const Extension& x, EqSink& s) { describe_ext(x, s); });
}

// The tree's finished hash is fed as a single number, so a subtree adds a fixed amount of input
// whatever its size.
void hash_into(Hasher& h, const Expr& e) { hash_tree(h, Child{&e, nullptr}); }
void hash_into(Hasher& h, const Type& t) { hash_tree(h, Child{nullptr, &t}); }
void hash_into(Hasher& h, const Pattern& p) {
  hash_shallow(h, p, [](const Pattern& x, HashSink& s) { describe_pattern(x, s); });
}
void hash_into(Hasher& h, const Extension& x) {
  hash_shallow(h, x, [](const Extension& y, HashSink& s) { describe_ext(y, s); });
}

void hash_into(Hasher& h, const LaTeX& l) {
  // Preorder with an explicit stack (renderings of long chains are a
  // million levels deep): a step is a node to describe or a count to feed
  // once the nodes scheduled before it are done.
  struct Step {
    const LaTeX* node;
    std::uint64_t count;
  };
  std::vector<Step> stack{{&l, 0}};
  std::vector<Step> children;
  // These helpers schedule work in `children` rather than feeding `h`, because each count has to
  // come out just before the nodes it describes.
  auto node = [&](const LaTeX& c) { children.push_back({&c, 0}); };
  auto count = [&](std::uint64_t n) { children.push_back({nullptr, n}); };
  auto arg_list = [&](const std::vector<LaTeXArg>& args) {
    // The list size is fed at once and so precedes everything scheduled; kinds and value counts
    // wait their turn between the nodes.
    h.u64(args.size());
    for (const LaTeXArg& a : args) {
      count(static_cast<std::uint64_t>(a.kind));
      node(a.value);
      count(a.values.size());
      for (const LaTeX& x : a.values) node(x);
    }
  };
  auto boxed = [&](const std::shared_ptr<const LaTeX>& p) {
    // The flag shows which part is missing: a Superscript with only a base gives 1, the base, 0,
    // and one with only an exponent gives 0, 1, the exponent.
    count(p ? 1 : 0);
    if (p) node(*p);
  };
  while (!stack.empty()) {
    Step s = stack.back();
    stack.pop_back();
    if (s.node == nullptr) {
      h.u64(s.count);
      continue;
    }
    // The index separates alternatives with the same content, such as Raw and Text holding one
    // string.
    h.u64(s.node->v.index());
    children.clear();
    std::visit(Overloaded{
                   [&](const latex::Raw& x) { h.str(x.text); },
                   [&](const latex::Text& x) { h.str(x.text); },
                   [&](const latex::Command& x) {
                     h.str(x.name);
                     arg_list(x.args);
                   },
                   [&](const latex::Environment& x) {
                     h.str(x.name);
                     arg_list(x.args);
                     boxed(x.body);
                   },
                   [&](const latex::Group& x) { boxed(x.body); },
                   [&](const latex::Math& x) { boxed(x.body); },
                   [&](const latex::DisplayMath& x) { boxed(x.body); },
                   [&](const latex::Superscript& x) {
                     boxed(x.base);
                     boxed(x.exponent);
                   },
                   [&](const latex::Subscript& x) {
                     boxed(x.base);
                     boxed(x.index);
                   },
                   [&](const latex::Concat& x) {
                     h.u64(x.items.size());
                     for (const LaTeX& c : x.items) node(c);
                   },
                   [&](const latex::LineBreak&) {},
               },
               s.node->v);
    // Inserted in reverse so that the first child is popped first, and its whole subtree is done
    // before the second is reached.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
}

// Each optional part is preceded by a flag and the style list by its length, so neighbouring
// fields cannot be mistaken for one another. Whatever is fed here must also count in the `==` of
// LaTeXMetadata, or equal nodes could get different hashes.
void hash_into(Hasher& h, const LaTeXMetadata& m) {
  const auto& d = m.data();
  h.u64(d.custom_latex ? 1 : 0);
  if (d.custom_latex) hash_into(h, *d.custom_latex);
  h.u64(d.set_style ? 1 : 0);
  if (d.set_style) {
    h.u64(d.set_style->element ? 1 : 0);
    if (d.set_style->element) hash_into(h, *d.set_style->element);
    h.u64(static_cast<std::uint64_t>(d.set_style->kind));
  }
  h.u64(d.subscript_styles.size());
  for (SubscriptStyle s : d.subscript_styles) h.u64(static_cast<std::uint64_t>(s));
}

std::uint64_t structural_hash(const Expr& e) {
  Hasher h;
  hash_into(h, e);
  return h.finish();
}
std::uint64_t structural_hash(const Type& t) {
  Hasher h;
  hash_into(h, t);
  return h.finish();
}

void hash_symbol_list(Hasher& h, const Variants& v) {
  h.u64(v.size());
  for (Symbol s : v) h.u32(s.id());
}
bool symbol_list_eq(const Variants& a, const Variants& b) { return a == b; }

// Hash and equality both look through to the expression, so a container using this pair treats the
// same expression from two source positions as one key. They have to be used together.
std::size_t LExprHash::operator()(const LExpr& e) const { return structural_hash(e.inner); }
bool LExprEq::operator()(const LExpr& a, const LExpr& b) const { return structural_eq(a.inner, b.inner); }

bool operator==(const Evidence& a, const Evidence& b) {
  // Covers the same object and two nulls; after the next check both sides are present.
  if (a.get() == b.get()) return true;
  if (!a || !b) return false;
  // The name is compared first, so `equals` is called only on evidence with the same record name.
  return a->record_name() == b->record_name() && a->equals(*b);
}

bool operator==(const ExtValue& a, const ExtValue& b) {
  if (a.get() == b.get()) return true;
  if (!a.get() || !b.get()) return false;
  // No name is compared beforehand, so `equals` itself decides about values of different kinds.
  return a->equals(*b);
}

}  // namespace corvane::ast
