// The shape-computation rules, in the order the engine receives them.
#include "corvane_constraint_detection/analysis/shape_computation_rules.h"

#include <utility>
#include <vector>

#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {

namespace shape_rules {
namespace {

namespace st = sarvik_typing;
namespace sc = sarvik_conversion;
using sarvik::Expr;
using sarvik::Fact;
using sarvik_ast::MathPrimOp;

constexpr const char* kShapeComputation = "SHAPE_COMPUTATION";

Expr v(const char* name) { return st::var(name); }
Symbol s(const char* name) { return Symbol::intern(name); }

Expr call(MathPrimOp op, std::vector<Expr> args) { return sc::call_pattern(op, std::move(args)); }
Expr call(MathPrimOp op, Expr arg) {
  std::vector<Expr> args;
  args.push_back(std::move(arg));
  return call(op, std::move(args));
}
// (Call (PMap) [f, a]): a function mapped over a container.
Expr mapped() {
  std::vector<Expr> args;
  args.push_back(v("f"));
  args.push_back(v("a"));
  return call(MathPrimOp::Map, std::move(args));
}
Expr len_at(Expr container, Expr axis) {
  std::vector<Expr> args;
  args.push_back(std::move(container));
  args.push_back(std::move(axis));
  return call(MathPrimOp::LenAt, std::move(args));
}
Expr index(Expr j) { return st::call("MkIdx", {std::move(j)}); }
Expr shape_tuple(Expr i, const char* e) { return st::call("to_shape_tuple", {std::move(i), v("sh"), v(e)}); }
Expr next_index() { return index(st::call("+", {v("j"), sarvik::prelude::int_lit(1)})); }
Expr dimension_count() { return st::call("vec-length", {v("sh_base")}); }
Expr dimension_j() { return st::call("vec-get", {v("sh_base"), v("j")}); }

Fact holds(Expr e) { return st::fact(std::move(e)); }
Fact dims_list() { return st::eq(v("sh"), st::call("MkArrayDims", {v("sh_base")})); }
// e is an array whose shape some term asks for, sh its dimension list.
// The shape rewrite reads only these entries; entries for every term of
// the instance and every dimension list in it (the rule as first
// written) grew with their product, and at a thousand single constraints
// made this rule set the costliest of the run for rows nobody read.
std::vector<Fact> shape_operand() {
  std::vector<Fact> facts;
  facts.push_back(st::eq(v("shape_e"), call(MathPrimOp::Shape, v("e"))));
  facts.push_back(st::eq(st::call("type_of", {v("e")}), st::call("ArrayLikeTy", {v("elt"), v("sh"), v("jagged")})));
  facts.push_back(dims_list());
  return facts;
}
std::vector<Fact> with(std::vector<Fact> front, std::vector<Fact> rest) {
  for (Fact& f : rest) front.push_back(std::move(f));
  return front;
}
Fact index_j() { return st::eq(v("i"), index(v("j"))); }
Fact below_count() { return holds(st::call("<", {v("j"), dimension_count()})); }

sc::DeclareResult rewrite(sarvik::EGraph& egraph, Expr from, Expr to, std::vector<Fact> conditions = {}) {
  return sc::declared(sc::add_rewrite(egraph, kShapeComputation, std::move(conditions), std::move(from), std::move(to)));
}

sc::DeclareResult rule(sarvik::EGraph& egraph, const char* name, std::vector<Fact> facts,
                       std::vector<sarvik::Action> actions) {
  return st::run(egraph, st::named_rule(name, kShapeComputation, std::move(facts), std::move(actions)));
}

// Mapping keeps the container's shape, so the shape operations of a map
// are those of what it maps over; a total dictionary keyed by the
// elements of a set has that set as its keys.
sc::DeclareResult declare_map_rewrites(sarvik::EGraph& egraph) {
  CORVANE_TRY(rewrite(egraph, call(MathPrimOp::Indices, mapped()), call(MathPrimOp::Indices, v("a"))));
  CORVANE_TRY(rewrite(egraph, call(MathPrimOp::DictKeys, mapped()), call(MathPrimOp::DictKeys, v("a"))));
  std::vector<Fact> keyed;
  keyed.push_back(st::eq(st::call("type_of", {v("a")}),
                         sc::total_dict_ty_pattern(v("dict_elt"), sc::element_of_ty_pattern(s("key_set")))));
  CORVANE_TRY(rewrite(egraph, call(MathPrimOp::DictKeys, v("a")), v("key_set"), std::move(keyed)));
  CORVANE_TRY(rewrite(egraph, call(MathPrimOp::Shape, mapped()), call(MathPrimOp::Shape, v("a"))));
  return rewrite(egraph, len_at(mapped(), v("i")), len_at(v("a"), v("i")));
}

// The value at index j is the list of the lengths of dimensions j and
// after, filled from the last index backwards.
sc::DeclareResult declare_shape_tuple_rules(sarvik::EGraph& egraph) {
  CORVANE_TRY(rule(egraph, "to-shape-tuple-base-case",
                   with(shape_operand(), {index_j(), holds(st::call(">=", {v("j"), dimension_count()}))}),
                   {st::set("to_shape_tuple", {v("i"), v("sh"), v("e")}, st::call("NilExprs"))}));
  CORVANE_TRY(rule(egraph, "known-idx-induction-step", {index_j(), dims_list(), below_count()},
                   {st::insert(st::call("known", {next_index()}))}));
  CORVANE_TRY(rule(egraph, "to-shape-tuple-cons-fixed",
                   with(shape_operand(),
                        {index_j(), below_count(),
                         st::eq(dimension_j(), st::call("Fixed", {sc::range_nat_ty_pattern(s("n"))})),
                         st::eq(v("t"), shape_tuple(next_index(), "e"))}),
                   {st::set("to_shape_tuple", {v("i"), v("sh"), v("e")}, st::call("ConsExprs", {v("n"), v("t")}))}));
  return rule(egraph, "to-shape-tuple-cons-inferred",
              with(shape_operand(),
                   {index_j(), below_count(), st::eq(dimension_j(), st::call("InferredFromData")),
                    st::eq(v("x"), len_at(v("e"), sc::scalar_expr(st::call("to-f64", {v("j")})))),
                    st::eq(v("t"), shape_tuple(next_index(), "e"))}),
              {st::set("to_shape_tuple", {v("i"), v("sh"), v("e")}, st::call("ConsExprs", {v("x"), v("t")}))});
}

}  // namespace
}  // namespace shape_rules

sarvik_conversion::DeclareResult declare_shape_computation_rules(sarvik::EGraph& egraph) {
  using namespace shape_rules;
  CORVANE_TRY(sc::declared(sc::ensure_ruleset(egraph, kShapeComputation)));
  CORVANE_TRY(declare_map_rewrites(egraph));
  CORVANE_TRY(st::run(egraph, st::function("to_shape_tuple", {"Idx", "ArrayDims", "Expr"}, "Exprs", v("new"))));
  CORVANE_TRY(st::run(egraph, st::relation("known", {"Idx"})));
  CORVANE_TRY(rule(egraph, "known-zero-idx", {}, {st::insert(st::call("known", {index(sarvik::prelude::int_lit(0))}))}));
  std::vector<Fact> array_shape;
  array_shape.push_back(dims_list());
  array_shape.push_back(st::eq(st::call("type_of", {v("a")}), sc::array_like_ty_pattern(s("elt"), s("sh"))));
  array_shape.push_back(st::eq(v("t"), shape_tuple(index(sarvik::prelude::int_lit(0)), "a")));
  CORVANE_TRY(rewrite(egraph, call(MathPrimOp::Shape, v("a")), sc::tuple_pattern(s("t")), std::move(array_shape)));
  return declare_shape_tuple_rules(egraph);
}

}  // namespace corvane::detection
