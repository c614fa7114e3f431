// The flattening of expressions into node lists.
#include "corvane_protobuf/serialize_expr.h"

#include <bit>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_protobuf/encode_message.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::protobuf {
// Named after the file: the sources of this directory are compiled in
// batches, where file-local names and using-directives would meet.
namespace serialize_expr_impl {

using namespace ast;
namespace s = schema;

// One child to convert: an expression, or a lambda's parameter pattern.
struct Item {
  // One of the two pointers is set and the other stays null; the walk tests `expr` first and takes
  // `pattern` otherwise. Neither owns its target, so the tree under the root has to outlive the
  // walk.
  const Expr* expr = nullptr;
  const Pattern* pattern = nullptr;
};

// One node being converted, on the explicit stack that stands in for recursion. `next` indexes the
// next child to visit. Since a child's id is appended before the following child is started, `ids`
// and `children` match index by index once all are done.
struct Frame {
  Item item;
  std::vector<Item> children;
  std::size_t next = 0;
  std::vector<std::uint64_t> ids;  // of the children converted so far
};

Item of(const LExpr& e) { return Item{&e.inner, nullptr}; }

// The number written is the enumerator's underlying value plus one, so the enumerator of value 0
// is written as 1. The order of these enums in the AST is therefore part of the format: reordering
// one changes the bytes.
std::int32_t code(auto op) { return static_cast<std::int32_t>(op) + 1; }

// Spelled out instead of using `code`, so these numbers don't depend on how ComparisonOp orders
// its enumerators.
std::int32_t comparison_code(ComparisonOp op) {
  switch (op) {
    case ComparisonOp::Eql: return 1;
    case ComparisonOp::Neq: return 2;
    case ComparisonOp::Lt: return 3;
    case ComparisonOp::Gt: return 4;
    case ComparisonOp::Leq: return 5;
    case ComparisonOp::Geq: return 6;
  }
  // Reached only by a value that is none of the enumerators, such as one cast from a stray
  // integer.
  throw InternalError("comparison operator out of range");
}

// The children of `e` in conversion order; false for a Sig.
bool collect_children(const Expr& e, std::vector<Item>& out) {
  using namespace node;
  auto each = [&](std::span<const LExpr> xs) {
    for (const LExpr& x : xs) out.push_back(of(x));
  };
  switch (e.kind()) {
    // Leaves add nothing to `out` and still return true: having no children is not a failure.
    case ExprKind::Literal:
    case ExprKind::FVar:
    case ExprKind::BVar:
    case ExprKind::IterCategoryLabels:
    case ExprKind::CategoryLabelCount: return true;
    // The false travels through `push` to serialize_expr, which turns it into the
    // SerializationUnsupported error.
    case ExprKind::Sig: return false;
    case ExprKind::Tuple: each(e.as<node::Tuple>().components); return true;
    case ExprKind::List: each(e.as<node::List>().elements); return true;
    case ExprKind::Dict: {
      const auto& entries = e.as<node::Dict>().entries;
      // All keys go before all values, so {a: 1, b: 2} gives a, b, 1, 2. expr_kind relies on this
      // when it cuts the id list in half.
      for (const auto& [k, v] : entries) out.push_back(of(k));
      for (const auto& [k, v] : entries) out.push_back(of(v));
      return true;
    }
    case ExprKind::Slice: {
      const SliceSpec& spec = e.as<node::Slice>().spec.inner;
      // Absent parts leave no gap in the list. expr_kind has to test the same three parts in the
      // same order to know which id belongs to which.
      for (const auto* part : {&spec.start, &spec.stop, &spec.step}) {
        if (*part) out.push_back(of(**part));
      }
      return true;
    }
    case ExprKind::Lam: {
      const auto& lam = e.as<Lam>();
      // The body comes before the pattern, which makes it id 0 and the pattern id 1 in expr_kind.
      // Swapping the two pushes would also change the node order, and with it the bytes.
      out.push_back(of(lam.body));
      out.push_back(Item{nullptr, &lam.pattern.inner});
      return true;
    }
    case ExprKind::App: out.push_back(of(e.as<App>().lhs)); out.push_back(of(e.as<App>().rhs)); return true;
    case ExprKind::OverloadedShapeOp: out.push_back(of(e.as<OverloadedShapeOp>().arg)); return true;
    case ExprKind::OverloadedUnaryNumeric: out.push_back(of(e.as<OverloadedUnaryNumeric>().arg)); return true;
    case ExprKind::OverloadedUnaryLogical: out.push_back(of(e.as<OverloadedUnaryLogical>().arg)); return true;
    case ExprKind::OverloadedBinaryLogical:
      out.push_back(of(e.as<OverloadedBinaryLogical>().lhs));
      out.push_back(of(e.as<OverloadedBinaryLogical>().rhs));
      return true;
    case ExprKind::OverloadedBinaryNumeric:
      out.push_back(of(e.as<OverloadedBinaryNumeric>().lhs));
      out.push_back(of(e.as<OverloadedBinaryNumeric>().rhs));
      return true;
    case ExprKind::OverloadedComparison:
      out.push_back(of(e.as<OverloadedComparison>().comparison.lhs));
      out.push_back(of(e.as<OverloadedComparison>().comparison.rhs));
      return true;
    case ExprKind::OverloadedNumericFold: out.push_back(of(e.as<OverloadedNumericFold>().operand)); return true;
    case ExprKind::FoldTensorLike: out.push_back(of(e.as<FoldTensorLike>().arg)); return true;
    case ExprKind::Map: out.push_back(of(e.as<Map>().func)); out.push_back(of(e.as<Map>().arg)); return true;
    case ExprKind::FlatMap:
      out.push_back(of(e.as<FlatMap>().func));
      out.push_back(of(e.as<FlatMap>().arg));
      return true;
    case ExprKind::Filter:
      out.push_back(of(e.as<Filter>().predicate));
      out.push_back(of(e.as<Filter>().operand));
      return true;
    case ExprKind::Roll: out.push_back(of(e.as<Roll>().array)); out.push_back(of(e.as<Roll>().offset)); return true;
    case ExprKind::Rows: out.push_back(of(e.as<Rows>().array)); return true;
    case ExprKind::Indices: out.push_back(of(e.as<Indices>().array)); return true;
    case ExprKind::Enumerate: out.push_back(of(e.as<Enumerate>().operand)); return true;
    case ExprKind::NDEnumerate: out.push_back(of(e.as<NDEnumerate>().operand)); return true;
    case ExprKind::Subscript:
      // The subscripted body takes index 0 and the subscripts follow from index 1, where expr_kind
      // cuts the list with slice_ids. GenArray below lays out its function and shape in the same
      // way.
      out.push_back(of(e.as<Subscript>().body));
      each(e.as<Subscript>().subscripts.inner);
      return true;
    case ExprKind::ToSet: out.push_back(of(e.as<ToSet>().operand)); return true;
    case ExprKind::Unique: out.push_back(of(e.as<Unique>().operand)); return true;
    case ExprKind::DictOp: out.push_back(of(e.as<DictOp>().dict)); return true;
    case ExprKind::Range:
      std::visit(Overloaded{
                     [&](const range::To& r) { out.push_back(of(r.stop)); },
                     [&](const range::FromTo& r) {
                       out.push_back(of(r.start));
                       out.push_back(of(r.stop));
                     },
                     [&](const range::FromToStep& r) {
                       out.push_back(of(r.start));
                       out.push_back(of(r.stop));
                       out.push_back(of(r.step));
                     },
                 },
                 e.as<Range>().spec);
      return true;
    case ExprKind::GenArray:
      out.push_back(of(e.as<GenArray>().func));
      each(e.as<GenArray>().shape);
      return true;
    case ExprKind::GenDict:
      out.push_back(of(e.as<GenDict>().key_set));
      out.push_back(of(e.as<GenDict>().func));
      return true;
    // Unlike a Sig, which is reported as an EncodeError, this kind ends in an exception.
    case ExprKind::Ext: break;
  }
  throw InternalError("a compiler-phase value in an expression to serialise");
}

// Only a tuple pattern has children; a variable pattern leaves `out` as it is. Nested tuples need
// no recursion here, because the inner tuple becomes an Item with a frame of its own.
void collect_pattern_children(const Pattern& p, std::vector<Item>& out) {
  if (const auto* t = std::get_if<pat::Tuple>(&p.v)) {
    for (const LPattern& c : t->patterns) out.push_back(Item{nullptr, &c.inner});
  }
}

// Copies the ids from position `from` to the end. `from` must not exceed the size; when equal to
// it, as for a Subscript without subscripts, the result is empty.
s::Ids slice_ids(const std::vector<std::uint64_t>& ids, std::size_t from) {
  return s::Ids(ids.begin() + static_cast<std::ptrdiff_t>(from), ids.end());
}

s::NodeKind literal_kind(const ast::Literal& l) {
  s::Literal out;
  std::visit(Overloaded{
                 [&](const lit::Integer& x) {
                   // The conversion to unsigned keeps the value modulo 2^64, so -1 becomes 2^64 -
                   // 1. Floats below keep their bit pattern, which keeps 0.0 and -0.0 apart. The
                   // leading 1 or 2 tells a reader which of the two the 64 bits are.
                   out.lit = s::NumberLit{1, static_cast<std::uint64_t>(x.value.inner)};
                 },
                 [&](const lit::Float& x) { out.lit = s::NumberLit{2, std::bit_cast<std::uint64_t>(x.value.inner)}; },
                 [&](const lit::String& x) { out.lit = x.value.inner; },
                 [&](const lit::Bool& x) { out.lit = x.value.inner; },
             },
             l.v);
  return out;
}

// The node's member from its own fields and its children's ids.
s::NodeKind expr_kind(const Expr& e, const std::vector<std::uint64_t>& ids) {
  using namespace node;
  // The index is the child's position in collect_children, so the two switches must be changed
  // together. `at` throws if a case asks for more children than were collected, but a mere swap of
  // two children goes unnoticed.
  auto id = [&](std::size_t i) { return s::Id(ids.at(i)); };
  switch (e.kind()) {
    case ExprKind::Literal: return literal_kind(e.as<node::Literal>().literal.inner);
    case ExprKind::FVar: return s::FVar{e.as<node::FVar>().name.to_string()};
    case ExprKind::BVar: {
      const BoundVar& b = e.as<node::BVar>().index;
      return s::BVar{b.binder_index, b.var_offset};
    }
    case ExprKind::Tuple: return s::Tuple{ids};
    case ExprKind::List: return s::List{ids};
    case ExprKind::Dict: {
      // There is one id per child even where keys or values repeat, so the size is even. For {a:
      // 1, b: 2} it is 4 and n is 2: ids 0 and 1 are the keys, 2 and 3 the values.
      const std::size_t n = ids.size() / 2;
      return s::Dict{s::Ids(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n)), slice_ids(ids, n)};
    }
    case ExprKind::Slice: {
      const SliceSpec& spec = e.as<node::Slice>().spec.inner;
      s::Slice out;
      std::size_t i = 0;
      // `i` advances only for a part that is present. With a stop and a step but no start, `ids`
      // holds two entries: the stop takes the first and the step the second.
      if (spec.start) out.start_id = id(i++);
      if (spec.stop) out.stop_id = id(i++);
      if (spec.step) out.step_id = id(i++);
      return out;
    }
    case ExprKind::Lam: return s::Lambda{id(0), id(1)};
    case ExprKind::App: return s::App{id(0), id(1)};
    case ExprKind::IterCategoryLabels: return s::IterCategoryLabels{e.as<IterCategoryLabels>().name.to_string()};
    case ExprKind::CategoryLabelCount: return s::CategoryLabelCount{e.as<CategoryLabelCount>().name.to_string()};
    case ExprKind::OverloadedShapeOp: {
      const ShapeOp& op = e.as<OverloadedShapeOp>().op.inner;
      // The ArrayOp numbers are spread over this switch: 1 here, then 2 for Rows, 3 for Indices
      // and 4 for ToSet. A new one must not reuse any of them.
      if (op.kind == ShapeOp::Kind::Shape) return s::ArrayOp{1, id(0)};
      return s::LenAt{id(0), op.axis.inner};
    }
    case ExprKind::OverloadedUnaryNumeric: return s::UnaryNumeric{code(e.as<OverloadedUnaryNumeric>().op.inner), id(0)};
    case ExprKind::OverloadedUnaryLogical: return s::UnaryLogical{code(e.as<OverloadedUnaryLogical>().op.inner), id(0)};
    case ExprKind::OverloadedBinaryLogical:
      return s::BinaryLogical{code(e.as<OverloadedBinaryLogical>().op.inner), id(0), id(1)};
    case ExprKind::OverloadedBinaryNumeric:
      return s::BinaryNumeric{code(e.as<OverloadedBinaryNumeric>().op.inner), id(0), id(1)};
    case ExprKind::OverloadedComparison:
      return s::Comparison{comparison_code(e.as<OverloadedComparison>().comparison.op.inner), id(0), id(1)};
    case ExprKind::OverloadedNumericFold: return s::NumericFold{code(e.as<OverloadedNumericFold>().op.inner), id(0)};
    case ExprKind::FoldTensorLike: {
      const auto& f = e.as<FoldTensorLike>();
      s::TensorFold out{code(f.op.inner), id(0), {}, {}};
      // Without an axis, `axes` stays empty.
      if (f.axis) {
        for (const auto& a : *f.axis) out.axes.push_back(a.inner);
      }
      return out;
    }
    case ExprKind::Map: return s::ArrayApplication{1, id(0), id(1)};
    case ExprKind::FlatMap: return s::ArrayApplication{2, id(0), id(1)};
    case ExprKind::Filter: return s::ArrayApplication{3, id(0), id(1)};
    case ExprKind::Roll: return s::Roll{id(0), id(1), e.as<Roll>().axis};
    case ExprKind::Rows: return s::ArrayOp{2, id(0)};
    case ExprKind::Indices: return s::ArrayOp{3, id(0)};
    case ExprKind::ToSet: return s::ArrayOp{4, id(0)};
    case ExprKind::Enumerate: return s::Enumerate{id(0)};
    case ExprKind::NDEnumerate: return s::NdEnumerate{id(0)};
    case ExprKind::Unique: return s::Unique{id(0)};
    case ExprKind::Subscript: return s::Subscript{id(0), slice_ids(ids, 1)};
    case ExprKind::DictOp: return s::DictOp{code(e.as<DictOp>().op.inner), id(0)};
    case ExprKind::Range:
      // The cases go by the position of the alternatives in the spec's variant, so their order
      // matters: To, FromTo, FromToStep. A To has the stop as its only child, which is why id(0)
      // lands in the second field there and in the first field otherwise.
      switch (e.as<Range>().spec.index()) {
        case 0: return s::Range{std::nullopt, id(0), std::nullopt};
        case 1: return s::Range{id(0), id(1), std::nullopt};
        default: return s::Range{id(0), id(1), id(2)};
      }
    case ExprKind::GenArray: return s::GenArray{id(0), slice_ids(ids, 1)};
    case ExprKind::GenDict: return s::GenDict{id(0), id(1)};
    // collect_children has already turned both kinds away before a frame exists, so this guards
    // against the two switches drifting apart.
    case ExprKind::Sig:
    case ExprKind::Ext: break;
  }
  throw InternalError("an expression kind the writer has no node for");
}

// Tuple and named-variable patterns use the same schema members as expressions. With equal fields
// and metadata their bytes are equal too, and NodeSet then gives both the same id.
s::NodeKind pattern_kind(const Pattern& p, const std::vector<std::uint64_t>& ids) {
  return std::visit(Overloaded{
                        // A pattern's bound variable has no binder_index, which keeps it
                        // apart from an expression's.
                        [](const pat::BVar& b) -> s::NodeKind { return s::BVar{std::nullopt, b.var_offset}; },
                        [](const pat::FVar& f) -> s::NodeKind { return s::FVar{f.var.to_string()}; },
                        [&](const pat::Tuple&) -> s::NodeKind { return s::Tuple{ids}; },
                    },
                    p.v);
}

// The insertion-ordered node set, keyed by each node's encoded bytes.
class NodeSet {
 public:
  // Returns the id of an equal node if there is one, else stores the bytes under the next free id,
  // counting from 0. Children are inserted before their parent, so a node refers only to ids below
  // its own.
  std::uint64_t insert(std::string bytes) {
    auto found = index_.find(std::string_view(bytes));
    if (found != index_.end()) return found->second;
    const std::uint64_t id = nodes_.size();
    // The view kept in the index must be taken from the stored string, not from `bytes`, which is
    // moved from here. A short string may hold its characters inside the object itself, so even a
    // move of the element would leave the view dangling.
    nodes_.push_back(std::move(bytes));
    // A deque never moves its elements, so the view stays valid.
    index_.emplace(std::string_view(nodes_.back()), id);
    return id;
  }
  std::vector<std::string> take() && {
    // The views point into the strings about to be moved out, so the index is emptied first. The
    // set is spent afterwards, hence the rvalue qualifier.
    index_.clear();
    std::vector<std::string> out;
    out.reserve(nodes_.size());
    for (std::string& n : nodes_) out.push_back(std::move(n));
    return out;
  }

 private:
  // A node's id is its position here. Elements are only appended, and must not be altered or
  // removed while `index_` holds views of them.
  std::deque<std::string> nodes_;
  absl::flat_hash_map<std::string_view, std::uint64_t> index_;
};

}  // namespace serialize_expr_impl

std::unique_ptr<schema::LatexMetadata> serialize_latex_metadata(const ast::LaTeXMetadata& metadata) {
  using namespace serialize_expr_impl;
  if (metadata.is_default()) return nullptr;
  auto out = std::make_unique<s::LatexMetadata>();
  if (metadata.custom_latex()) out->custom_latex = metadata.custom_latex()->to_string();
  if (metadata.set_style()) {
    s::LatexMetadata::SetStyle style;
    // `element` stays unset when the style names none, whereas `kind` is filled in for every
    // style.
    if (metadata.set_style()->element) style.element = metadata.set_style()->element->to_string();
    style.kind = code(metadata.set_style()->kind);
    out->set_style = std::move(style);
  }
  for (SubscriptStyle st : metadata.subscript_styles()) out->subscript_styles.push_back(code(st));
  return out;
}

// A post-order walk: a frame stays on the stack until its children have ids, then its node is
// encoded and its id handed to the parent. For x + x, x gets id 0, the second x resolves to 0
// again, and the sum is encoded with children 0, 0 as id 1. The result has two nodes and root_id
// 1.
Result<schema::Expr, EncodeError> serialize_expr(const ast::LExpr& root) {
  using namespace serialize_expr_impl;
  NodeSet set;
  // Identity of a shared node to its id: such a node is converted once.
  absl::flat_hash_map<const void*, std::uint64_t> converted;
  std::vector<Frame> stack;
  // Collects the children before pushing, so a Sig leaves the stack untouched and is found before
  // its siblings to the right are visited.
  auto push = [&](Item item) -> bool {
    Frame f;
    f.item = item;
    if (item.expr) {
      if (!collect_children(*item.expr, f.children)) return false;
    } else {
      collect_pattern_children(*item.pattern, f.children);
    }
    stack.push_back(std::move(f));
    return true;
  };
  auto unsupported = [] { return err(EncodeError{enc::SerializationUnsupported{"Expression::Sig"}}); };
  if (!push(of(root))) return unsupported();
  std::uint64_t root_id = 0;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      // The child is copied and `next` advanced before `push`, which may reallocate the stack and
      // leave `top` dangling. That is also why the loop continues straight after a push.
      const Item child = top.children[top.next++];
      if (child.expr) {
        // Skips the whole subtree of a node already done. Without this, a chain of 20 nodes that
        // each use the next one twice would be walked about a million times, though the output
        // would be the same. Patterns are not looked up; equal ones meet in the NodeSet.
        auto found = converted.find(child.expr->node());
        if (found != converted.end()) {
          top.ids.push_back(found->second);
          continue;
        }
      }
      if (!push(child)) return unsupported();
      continue;
    }
    s::ExprNode node;
    // Set for every node, including one whose metadata is empty and whose `latex` is therefore
    // null.
    node.has_latex = true;
    if (top.item.expr) {
      node.latex = serialize_latex_metadata(extension_metadata(node_extension(*top.item.expr)));
      node.kind = expr_kind(*top.item.expr, top.ids);
    } else {
      node.latex = serialize_latex_metadata(extension_metadata(top.item.pattern->ext()));
      node.kind = pattern_kind(*top.item.pattern, top.ids);
    }
    // The bytes contain the children's ids, and equal children already share an id, so comparing
    // the bytes of one node amounts to comparing whole subtrees.
    const std::uint64_t id = set.insert(encode_expr_node(node));
    // Has to come before pop_back, which destroys the frame `top` refers to.
    if (top.item.expr) converted.emplace(top.item.expr->node(), id);
    stack.pop_back();
    // The frame that empties the stack is the root's. Any other id goes to the parent, in the
    // order of its children, because they finish one at a time.
    if (stack.empty()) {
      root_id = id;
    } else {
      stack.back().ids.push_back(id);
    }
  }
  s::Expr out;
  out.root_id = root_id;
  out.encoded_nodes = std::move(set).take();
  return out;
}

}  // namespace corvane::protobuf
