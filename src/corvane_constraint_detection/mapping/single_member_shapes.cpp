#include "corvane_constraint_detection/mapping/single_member_shapes.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <absl/container/node_hash_map.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <span>
#include <utility>
#include <variant>

#include "corvane_ast/structural.h"
#include "corvane_sarvik/cvexpr_to_expression.h"
#include "corvane_constraint_detection/mapping/direct_variable_term.h"
#include "corvane_typing/literal_types.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/hasher.h"

namespace corvane::detection {

namespace {

using Shape = SingleMemberShapes::Shape;

// The walk's codes. A union has two children and a family one body, both
// listed after their node, so the codes spell the tree unambiguously.
// A bound variable, as a subscript or as a family's pattern, with no
// metadata or type is spelled by its numbers (kBoundIndex, kBoundPattern):
// structural equality reads nothing else of it, and each row's tree holds
// its own such leaves, which the general walks would hash and compare once
// per row.
enum Code : std::uint64_t { kUnion = 1, kSubscripted, kHole, kIndex, kSet, kFamily, kBoundIndex, kBoundPattern };

bool plain(const ast::Extension& ext) {
  const ast::LaTeXMetadata* metadata = ext.get_if<ast::LaTeXMetadata>();
  return metadata != nullptr && metadata->is_default();
}

const ast::BoundVar* plain_bound_var(const ast::LExpr& e) {
  const auto* b = e.inner.dyn<ast::node::BVar>();
  return b != nullptr && plain(b->ext) ? &b->index : nullptr;
}

const ast::pat::BVar* plain_bound_pattern(const ast::LPattern& p) {
  const auto* b = std::get_if<ast::pat::BVar>(&p.inner.v);
  return b != nullptr && plain(p.inner.ext()) ? b : nullptr;
}

// An integer literal: typing reads only its own type, so two subscripts
// that differ in nothing else type alike.
bool is_hole(const ast::LExpr& e) {
  if (e.inner.kind() != ast::ExprKind::Literal) return false;
  return std::holds_alternative<ast::lit::Integer>(e.inner.as<ast::node::Literal>().literal.inner.v);
}

// The own type of an integer literal of `value`, and its position as a
// subscript (subscript_position of the literal).
ast::Type integer_own_type(std::int64_t value) { return typing::literal_own_type(ast::Literal::integer(value)); }
std::optional<std::uint64_t> integer_position(std::int64_t value) {
  return value_position(compiler::EvalValue::constant(ast::Number(value)));
}

std::uint64_t expr_hash(const ast::LExpr& e) {
  Hasher h;
  ast::hash_into(h, e.inner);
  return h.finish();
}

// `expr_hashes` holds expr_hash of each of the shape's expressions.
std::uint64_t hash_of(const Shape& s, std::span<const std::uint64_t> expr_hashes) {
  Hasher h;
  for (std::uint64_t c : s.codes) h.u64(c);
  for (std::uint64_t e : expr_hashes) h.u64(e);
  for (const ast::LPattern& p : s.patterns) ast::hash_into(h, p.inner);
  return h.finish();
}

template <class T, class Eq>
bool all_equal(const std::vector<T>& a, const std::vector<T>& b, Eq eq) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!eq(a[i], b[i])) return false;
  }
  return true;
}

// The typed tree with its k-th hole, in the walk's order, the member's
// k-th bound variable (binder `level`: the families crossed); false in
// `covered` at a node the shape does not list.
VariablesExpr with_holes(const VariablesExpr& typed, std::uint64_t level, std::uint64_t& holes, bool& covered) {
  check_hint_tree_stack("read by its shape");
  const VariablesExpr::Variant& v = typed.variant();
  if (const auto* s = std::get_if<VariablesExpr::SubscriptedVar>(&v)) {
    VariablesExpr::SubscriptedVar out = *s;
    for (ast::LExpr& subscript : out.subscripts) {
      if (!is_hole(subscript)) continue;
      subscript = ast::LExpr(ast::Expr::make(ast::node::BVar{ast::BoundVar{level, holes++}, {}}));
    }
    return VariablesExpr(std::move(out));
  }
  if (const auto* u = std::get_if<VariablesExpr::Union>(&v)) {
    VariablesExpr left = with_holes(*u->left, level, holes, covered);
    return VariablesExpr::union_of(std::move(left), with_holes(*u->right, level, holes, covered));
  }
  if (const auto* f = std::get_if<VariablesExpr::Family>(&v)) {
    return VariablesExpr::family(*f->head, with_holes(*f->body, level + 1, holes, covered));
  }
  if (!std::holds_alternative<VariablesExpr::Set>(v)) covered = false;
  return typed;
}

}  // namespace

// The table's own hash and equality, named (not file-local) since the
// class holds the table.
namespace single_shapes {

struct ShapeHash {
  std::size_t operator()(const Shape& s) const { return s.hash; }
};

struct TermShapeHash {
  std::size_t operator()(const SingleMemberShapes::TermShape& s) const { return s.hash; }
};

struct TermShapeEq {
  bool operator()(const SingleMemberShapes::TermShape& a, const SingleMemberShapes::TermShape& b) const {
    return a.hash == b.hash && a.codes == b.codes && a.exprs == b.exprs;
  }
};

struct ShapeEq {
  bool operator()(const Shape& a, const Shape& b) const {
    return a.hash == b.hash && a.codes == b.codes &&
           all_equal(a.exprs, b.exprs,
                     [](const ast::LExpr& x, const ast::LExpr& y) {
                       return x.inner.same_node(y.inner) || ast::structural_eq(x.inner, y.inner);
                     }) &&
           all_equal(a.patterns, b.patterns, [](const ast::LPattern& x, const ast::LPattern& y) {
             return ast::structural_eq(x.inner, y.inner);
           });
  }
};

}  // namespace single_shapes

SingleMemberShapes::TermShape::TermShape() = default;
SingleMemberShapes::TermShape::TermShape(TermShape&&) noexcept = default;
SingleMemberShapes::TermShape& SingleMemberShapes::TermShape::operator=(TermShape&&) noexcept = default;
SingleMemberShapes::TermShape::~TermShape() = default;

SingleMemberShapes::Shape::Shape() = default;
SingleMemberShapes::Shape::Shape(Shape&&) noexcept = default;
SingleMemberShapes::Shape& SingleMemberShapes::Shape::operator=(Shape&&) noexcept = default;
SingleMemberShapes::Shape::~Shape() = default;

struct SingleMemberShapes::Table {
  // The hole of each integer met so far, as a literal subscript or as a
  // detected number that converts to one: a list of rows repeats a few
  // integers throughout.
  absl::flat_hash_map<std::int64_t, Hole> holes;
  std::vector<ast::Type> hole_types;
  // The index in hole_types of the own type of the integers of each scalar
  // kind met so far, the type's only part an integer's value decides: the
  // rows of a long list each bring an integer new to the list, whose own
  // type had been made and compared with the types met for every one.
  std::array<std::optional<std::uint64_t>, 4> kind_types;
  // The hash of each family domain met so far, by its node: the families
  // of a list of rows share their domains (FamilyDomains), which would
  // otherwise be walked once per row. The domain is kept, so that no other
  // node takes its address. Looked up only, never iterated.
  absl::flat_hash_map<const void*, std::pair<ast::Expr, std::uint64_t>> domain_hashes;
  // Nothing for a shape whose reads do not cover it.
  absl::node_hash_map<Shape, std::optional<MemberVariableReads>, single_shapes::ShapeHash,
                      single_shapes::ShapeEq> reads;
  // The reads (in `reads`, whose nodes stay put) of the tree each term
  // shape converts to; null when its tree had no shape there.
  absl::node_hash_map<TermShape, const std::optional<MemberVariableReads>*, single_shapes::TermShapeHash,
                      single_shapes::TermShapeEq> term_reads;
  // The key in `term_reads` that read_term last read a member through,
  // and its reads: the rows of a long list take one term shape after
  // another, so read_like_last compares a term with it as it walks the
  // term, without listing, hashing and looking up the term's shape.
  const TermShape* last_term = nullptr;
  const MemberVariableReads* last_reads = nullptr;
  std::vector<std::optional<std::uint64_t>> last_positions;
};

SingleMemberShapes::SingleMemberShapes() : table_(std::make_unique<Table>()) {}
SingleMemberShapes::SingleMemberShapes(SingleMemberShapes&&) noexcept = default;
SingleMemberShapes& SingleMemberShapes::operator=(SingleMemberShapes&&) noexcept = default;
SingleMemberShapes::~SingleMemberShapes() = default;

const SingleMemberShapes::Hole& SingleMemberShapes::hole(const ast::LExpr& subscript) {
  const ast::Literal& literal = subscript.inner.as<ast::node::Literal>().literal.inner;
  return integer_hole(std::get<ast::lit::Integer>(literal.v).value.inner);
}

const SingleMemberShapes::Hole& SingleMemberShapes::integer_hole(std::int64_t value) {
  const auto [it, inserted] = table_->holes.try_emplace(value);
  if (!inserted) return it->second;
  const auto kind = static_cast<std::size_t>(typing::integer_literal_kind(value));
  std::optional<std::uint64_t>& type = table_->kind_types[kind];
  if (!type) type = hole_type_index(integer_own_type(value));
  it->second = Hole{*type, integer_position(value)};
  return it->second;
}

std::uint64_t SingleMemberShapes::hole_type_index(ast::Type type) {
  std::vector<ast::Type>& types = table_->hole_types;
  std::uint64_t index = 0;
  while (index < types.size() && !ast::structural_eq(types[index], type)) ++index;
  if (index == types.size()) types.push_back(std::move(type));
  return index;
}

// On an explicit stack: a sum built by a loop is a union chain as long as
// the loop. The families' variables enter the shape by their number only:
// the members' trees bind fresh names. The tree's body is closed over
// them, so only a variable of the same name as one could tell them apart
// (typing would take the family's variable for it); such a tree has no
// shape.
std::optional<SingleMemberShapes::Shape> SingleMemberShapes::of(const VariablesExpr& tree) {
  // Every member of a long list takes its shape: the walk's lists start
  // on the stack, and the codes with room for a row of a few terms (seven
  // codes a subscripted variable), where growing them had been a quarter
  // of the walk.
  Shape shape;
  shape.codes.reserve(32);
  absl::InlinedVector<std::uint64_t, 4> expr_hashes;
  absl::InlinedVector<Symbol, 4> bound;
  absl::InlinedVector<Symbol, 8> variables;
  absl::InlinedVector<const VariablesExpr*, 8> todo{&tree};
  while (!todo.empty()) {
    const VariablesExpr::Variant& v = todo.back()->variant();
    todo.pop_back();
    if (const auto* u = std::get_if<VariablesExpr::Union>(&v)) {
      shape.codes.push_back(kUnion);
      todo.push_back(u->right.get());
      todo.push_back(u->left.get());
    } else if (const auto* s = std::get_if<VariablesExpr::SubscriptedVar>(&v)) {
      shape.codes.insert(shape.codes.end(), {kSubscripted, s->id.id(), s->subscripts.size()});
      variables.push_back(s->id);
      for (const ast::LExpr& subscript : s->subscripts) {
        if (is_hole(subscript)) {
          const Hole& h = hole(subscript);
          shape.codes.insert(shape.codes.end(), {kHole, h.type});
          shape.positions.push_back(h.position);
          continue;
        }
        if (const ast::BoundVar* b = plain_bound_var(subscript)) {
          shape.codes.insert(shape.codes.end(), {kBoundIndex, b->binder_index, b->var_offset});
          continue;
        }
        shape.codes.push_back(kIndex);
        shape.exprs.push_back(subscript);
        expr_hashes.push_back(expr_hash(subscript));
      }
    } else if (const auto* set = std::get_if<VariablesExpr::Set>(&v)) {
      shape.codes.insert(shape.codes.end(), {kSet, set->id.id()});
      variables.push_back(set->id);
    } else if (const auto* f = std::get_if<VariablesExpr::Family>(&v)) {
      shape.codes.insert(shape.codes.end(), {kFamily, f->head->bound_vars.size()});
      bound.insert(bound.end(), f->head->bound_vars.begin(), f->head->bound_vars.end());
      if (const ast::pat::BVar* b = plain_bound_pattern(f->head->pattern)) {
        shape.codes.insert(shape.codes.end(), {kBoundPattern, b->var_offset});
      } else {
        shape.patterns.push_back(f->head->pattern);
      }
      shape.exprs.push_back(f->head->domain);
      expr_hashes.push_back(domain_hash(f->head->domain));
      todo.push_back(f->body.get());
    } else {
      return std::nullopt;
    }
  }
  for (Symbol id : variables) {
    if (std::find(bound.begin(), bound.end(), id) != bound.end()) return std::nullopt;
  }
  shape.hash = hash_of(shape, expr_hashes);
  return shape;
}

std::uint64_t SingleMemberShapes::domain_hash(const ast::LExpr& domain) {
  const void* node = domain.inner.node();
  if (const auto it = table_->domain_hashes.find(node); it != table_->domain_hashes.end()) return it->second.second;
  const std::uint64_t hash = expr_hash(domain);
  table_->domain_hashes.emplace(node, std::pair{domain.inner, hash});
  return hash;
}

SingleMemberShapes::Lookup SingleMemberShapes::read(const Shape& shape, MemberReadOut& out) const {
  const auto found = table_->reads.find(shape);
  if (found == table_->reads.end()) return Lookup::Unknown;
  if (!found->second) return Lookup::General;
  out.ids.clear();
  out.unfit = false;
  return found->second->read_positions(shape.positions, out) ? Lookup::Read : Lookup::General;
}

void SingleMemberShapes::learn(const compiler::Compiler& compiler, Shape shape, const VariablesExpr& typed) {
  std::uint64_t holes = 0;
  bool covered = true;
  VariablesExpr closed = with_holes(typed, 0, holes, covered);
  std::optional<MemberVariableReads> reads;
  // Typing keeps every subscript in its place, so the holes match the
  // shape's; a typed tree that did otherwise is not read by its shape.
  if (covered && holes == shape.positions.size()) reads = MemberVariableReads::of(compiler, closed, holes);
  shape.positions.clear();
  table_->reads.emplace(std::move(shape), std::move(reads));
}

// A number converts to an integer literal, a hole, or to a float literal,
// none: the hole is worked out from the number alone, where converting it
// had built (and freed) an expression for every number new to the list.
const SingleMemberShapes::Hole* SingleMemberShapes::term_hole(const HintExpr& subscript) {
  const auto* scalar = subscript.get_if<sarvik_ast::expr::Scalar>();
  if (scalar == nullptr) return nullptr;
  const std::optional<std::int64_t> value = sarvik_conversion::number_as_integer(scalar->value);
  return value ? &integer_hole(*value) : nullptr;
}

namespace {

// The variable a family binds, when its conditions are one membership of
// a variable: such a family converts to a head binding that one name,
// with the membership's set as its domain. Nothing for any other family.
const sarvik_ast::cond::BelongTo<sarvik_ast::AnalysisUniverse>* one_membership(
    const std::vector<HintCondition>& conditions) {
  if (conditions.size() != 1) return nullptr;
  const auto* b = std::get_if<sarvik_ast::cond::BelongTo<sarvik_ast::AnalysisUniverse>>(&conditions[0].v);
  if (b == nullptr || b->element.get_if<sarvik_ast::expr::Var>() == nullptr) return nullptr;
  return b;
}

// Whether `name` is the text the variable converts to (its name, suffix
// and nonce joined by "_"), without interning it: a decision variable of
// that name would be taken for the family's variable.
bool spells(Symbol name, const sarvik_ast::Variable& v) {
  std::string_view text = name.str();
  // "_" then a number, taken off the front of `text`.
  const auto part = [&text](auto number) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(std::begin(digits), std::end(digits), number);
    const std::string_view written(digits, static_cast<std::size_t>(r.ptr - digits));
    if (!text.starts_with('_') || !text.substr(1).starts_with(written)) return false;
    text.remove_prefix(1 + written.size());
    return true;
  };
  const std::string_view base = v.name.str();
  if (!text.starts_with(base)) return false;
  text.remove_prefix(base.size());
  return part(v.suffix) && part(v.nonce.value) && text.empty();
}

}  // namespace

// On an explicit stack, in the order of the converted tree's walk. A
// family of one membership enters as its converted head would (one bound
// name, its pattern that name), its set kept as the domain; a subscript
// that is the variable of a family around it enters by the families
// crossed, as the converted tree closes it. Variables that are equal
// convert to one name and differ in their texts otherwise, so two terms of
// one shape convert to trees of one shape: their bound names, fresh in
// every row, are all that differs.
template <class HoleOf, class Sink>
bool SingleMemberShapes::walk_term(const Variables& term, HoleOf hole_of, Sink& sink, bool& known) {
  known = true;
  // Each family's variable, with the binder around the family (its index
  // plus one, 0 for none).
  struct Binder {
    const sarvik_ast::Variable* var;
    std::size_t outer;
  };
  absl::InlinedVector<Binder, 2> binders;
  absl::InlinedVector<Symbol, 8> variables;
  // Each node with the binder around it.
  absl::InlinedVector<std::pair<const Variables*, std::size_t>, 8> todo{{&term, 0}};
  while (!todo.empty()) {
    const auto [node, scope] = todo.back();
    todo.pop_back();
    const Variables::Variant& v = node->v();
    if (const auto* u = std::get_if<Variables::Union>(&v)) {
      if (!sink.codes({kUnion})) return false;
      todo.emplace_back(&u->right, scope);
      todo.emplace_back(&u->left, scope);
      continue;
    }
    if (const auto* f = std::get_if<Variables::Family>(&v)) {
      const auto* membership = one_membership(f->condition);
      if (membership == nullptr) return false;
      if (!sink.codes({kFamily, 1, kBoundPattern, 0}) || !sink.expr(membership->set)) return false;
      binders.push_back(Binder{&membership->element.get_if<sarvik_ast::expr::Var>()->var, scope});
      todo.emplace_back(&f->body, binders.size());
      continue;
    }
    const auto* var = std::get_if<Variables::Var>(&v);
    if (var == nullptr || var->subs.empty()) return false;
    variables.push_back(var->var);
    if (!sink.codes({kSubscripted, converted_variable_name(var->var).id(), var->subs.size()})) return false;
    for (const HintExpr& subscript : var->subs) {
      const std::optional<const Hole*> found = hole_of(subscript);
      if (!found) {
        known = false;
        return false;
      }
      if (const Hole* hole = *found) {
        if (!sink.codes({kHole, hole->type})) return false;
        sink.position(hole->position);
        continue;
      }
      if (const auto* bound = subscript.get_if<sarvik_ast::expr::Var>(); bound != nullptr && scope != 0) {
        std::uint64_t crossed = 0;
        std::size_t k = scope;
        while (k != 0 && !(*binders[k - 1].var == bound->var)) {
          k = binders[k - 1].outer;
          ++crossed;
        }
        if (k != 0) {
          if (!sink.codes({kBoundIndex, crossed, 0})) return false;
          continue;
        }
      }
      if (!sink.codes({kIndex}) || !sink.expr(subscript)) return false;
    }
  }
  for (Symbol name : variables) {
    for (const Binder& b : binders) {
      if (spells(name, *b.var)) return false;
    }
  }
  return sink.complete();
}

namespace {

// The walk's sink that records the term's shape, its expressions hashed as
// they come and its codes after them.
struct ShapeRecording {
  SingleMemberShapes::TermShape& shape;
  Hasher& h;
  bool codes(std::initializer_list<std::uint64_t> listed) {
    shape.codes.insert(shape.codes.end(), listed);
    return true;
  }
  bool expr(const HintExpr& e) {
    shape.exprs.push_back(e);
    h.u64(e.hash());
    return true;
  }
  void position(std::optional<std::uint64_t> p) { shape.positions.push_back(p); }
  bool complete() const { return true; }
};

// The walk's sink that tells whether the term has the shape `of` (whose
// key is its codes and expressions), ending at the first code that
// differs, and lists the term's own positions.
struct ShapeMatching {
  const SingleMemberShapes::TermShape& of;
  std::vector<std::optional<std::uint64_t>>& positions;
  std::size_t next_code = 0;
  std::size_t next_expr = 0;
  bool codes(std::initializer_list<std::uint64_t> listed) {
    if (of.codes.size() - next_code < listed.size()) return false;
    for (std::uint64_t c : listed) {
      if (of.codes[next_code++] != c) return false;
    }
    return true;
  }
  bool expr(const HintExpr& e) { return next_expr < of.exprs.size() && of.exprs[next_expr++] == e; }
  void position(std::optional<std::uint64_t> p) { positions.push_back(p); }
  bool complete() const { return next_code == of.codes.size() && next_expr == of.exprs.size(); }
};

}  // namespace

template <class HoleOf>
std::optional<SingleMemberShapes::TermShape> SingleMemberShapes::term_shape(const Variables& term, HoleOf hole_of,
                                                                            bool& known) {
  TermShape shape;
  shape.codes.reserve(32);
  Hasher h;
  ShapeRecording recording{shape, h};
  if (!walk_term(term, hole_of, recording, known)) return std::nullopt;
  for (std::uint64_t c : shape.codes) h.u64(c);
  shape.hash = h.finish();
  return shape;
}

std::optional<SingleMemberShapes::TermShape> SingleMemberShapes::of_term(const Variables& term) {
  bool known = true;
  return term_shape(
      term, [this](const HintExpr& subscript) -> std::optional<const Hole*> { return term_hole(subscript); }, known);
}

void SingleMemberShapes::term_numbers(const Variables& term, std::vector<const HintExpr*>& out) {
  absl::InlinedVector<const Variables*, 8> todo{&term};
  while (!todo.empty()) {
    const Variables::Variant& v = todo.back()->v();
    todo.pop_back();
    if (const auto* u = std::get_if<Variables::Union>(&v)) {
      todo.push_back(&u->right);
      todo.push_back(&u->left);
    } else if (const auto* f = std::get_if<Variables::Family>(&v)) {
      todo.push_back(&f->body);
    } else if (const auto* var = std::get_if<Variables::Var>(&v)) {
      for (const HintExpr& subscript : var->subs) {
        if (subscript.get_if<sarvik_ast::expr::Scalar>() != nullptr) out.push_back(&subscript);
      }
    }
  }
}

std::optional<SingleMemberShapes::NumberHole> SingleMemberShapes::number_hole(const HintExpr& number) {
  const std::optional<std::int64_t> value =
      sarvik_conversion::number_as_integer(number.get_if<sarvik_ast::expr::Scalar>()->value);
  if (!value) return std::nullopt;
  return NumberHole{*value, integer_own_type(*value), integer_position(*value)};
}

// As term_hole learns each number: its type numbered among those met, in
// the order the numbers come.
void SingleMemberShapes::learn_term_holes(const std::vector<NumberHole>& numbers) {
  for (const NumberHole& number : numbers) {
    const auto [hole, first] = table_->holes.try_emplace(number.value);
    if (first) hole->second = Hole{hole_type_index(number.type), number.position};
  }
}

std::optional<SingleMemberShapes::TermShape> SingleMemberShapes::known_term(const Variables& term, bool& known) const {
  const Table& table = *table_;
  return term_shape(
      term,
      [&table](const HintExpr& subscript) -> std::optional<const Hole*> {
        const auto* scalar = subscript.get_if<sarvik_ast::expr::Scalar>();
        if (scalar == nullptr) return static_cast<const Hole*>(nullptr);
        const std::optional<std::int64_t> value = sarvik_conversion::number_as_integer(scalar->value);
        if (!value) return static_cast<const Hole*>(nullptr);
        const auto it = table.holes.find(*value);
        if (it == table.holes.end()) return std::nullopt;
        return &it->second;
      },
      known);
}

bool SingleMemberShapes::read_term(const TermShape& shape, MemberReadOut& out) {
  const auto found = table_->term_reads.find(shape);
  if (found == table_->term_reads.end() || found->second == nullptr || !*found->second) return false;
  table_->last_term = &found->first;
  table_->last_reads = &**found->second;
  out.ids.clear();
  out.unfit = false;
  return table_->last_reads->read_positions(shape.positions, out);
}

bool SingleMemberShapes::read_like_last(const Variables& term, MemberReadOut& out) {
  Table& table = *table_;
  if (table.last_term == nullptr) return false;
  table.last_positions.clear();
  ShapeMatching matching{*table.last_term, table.last_positions};
  bool known = true;
  const auto hole_of = [this](const HintExpr& subscript) -> std::optional<const Hole*> { return term_hole(subscript); };
  if (!walk_term(term, hole_of, matching, known)) return false;
  out.ids.clear();
  out.unfit = false;
  return table.last_reads->read_positions(table.last_positions, out);
}

bool SingleMemberShapes::knows_term(const TermShape& shape) const { return table_->term_reads.contains(shape); }

void SingleMemberShapes::learn_term(TermShape shape, const VariablesExpr& tree) {
  const std::optional<MemberVariableReads>* reads = nullptr;
  if (std::optional<Shape> converted = of(tree)) {
    const auto found = table_->reads.find(*converted);
    if (found != table_->reads.end() && converted->positions == shape.positions) reads = &found->second;
  }
  shape.positions.clear();
  table_->term_reads.try_emplace(std::move(shape), reads);
}

}  // namespace corvane::detection
