// The step lists of the two universes, each interpreted by one loop.
#include "corvane_sarvik/term/universe.h"

#include <functional>
#include <string>
#include <vector>

#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/optional_type.h"
#include "corvane_sarvik/term/universe_steps.h"
#include "corvane_sarvik/vocabulary/declarations.h"
#include "corvane_sarvik/vocabulary/vocabulary.h"
#include "sarvik/driver/prelude.h"

namespace corvane::sarvik_conversion {

namespace {

namespace voc = sarvik_vocabulary;

using Step = std::function<DeclareResult(sarvik::EGraph&)>;

// Runs the steps in list order. CORVANE_TRY returns the first error at once, so the later steps do
// not run while the declarations of the earlier ones stay in the e-graph. An empty list succeeds.
DeclareResult run_steps(sarvik::EGraph& egraph, const std::vector<Step>& steps) {
  for (const Step& step : steps) CORVANE_TRY(step(egraph));
  return corvane::Unit{};
}

// Pairs the resolver that turns a field type into a sort name with a callback that prints the
// vocabulary. The text is built only when the callback is called, so a universe whose fields all
// resolve need not pay for it.
FieldSorts analysis_sorts() {
  return FieldSorts{&voc::analysis_sort_of_field_type,
                    [] { return voc::vocabulary_debug_string(voc::analysis_vocabulary()); }};
}

// The same pair over the LaTeX vocabulary. The resolver and the callback must name the same
// vocabulary, or the logged text would describe sorts the resolver does not use.
FieldSorts latex_sorts() {
  return FieldSorts{&voc::latex_sort_of_field_type,
                    [] { return voc::vocabulary_debug_string(voc::latex_vocabulary()); }};
}

// This function and the factories below only build a closure; the e-graph is first touched when
// run_steps calls it. The name is captured by value because the closure outlives the arguments of
// the call that made it.
Step sort(std::string name) {
  return [name = std::move(name)](sarvik::EGraph& e) { return sort_step(e, name); };
}
// One step that declares two sorts: vec_sort("Types", "Type") gives "Types_Base" and then "Types".
// This is why a universe has more sorts than sort steps.
Step vec_sort(std::string list, std::string element) {
  return [=](sarvik::EGraph& e) { return vec_list_sort_step(e, list, element); };
}
// The counterpart of vec_sort, kept as a step of its own so that it can run in the constructor
// part of the list. It takes no element, since the constructor's input is the base sort, whose
// name follows from the list's name.
Step vec_constructor(std::string list) {
  return [list = std::move(list)](sarvik::EGraph& e) { return vec_list_constructor_step(e, list); };
}
// For a list whose sort was declared by a plain sort step: there is no base sort, and the element
// sort appears as an input of the Cons constructor instead.
Step linked_constructors(std::string list, std::string element) {
  return [=](sarvik::EGraph& e) { return linked_list_constructor_step(e, list, element); };
}
// The definition is read when the step runs, like every other declaration.
Step datatype(vornith::ReflectedType (*definition)(), FieldSorts sorts) {
  // The closure holds the function pointer and its own copy of the field sorts, so it does not
  // depend on the caller's FieldSorts staying alive.
  return [=](sarvik::EGraph& e) { return datatype_step(e, definition(), sorts); };
}
// Like datatype, but for a type with a single constructor; struct_step adds no universe relation
// or rules for it.
Step record(vornith::ReflectedType (*definition)(), FieldSorts sorts) {
  return [=](sarvik::EGraph& e) { return struct_step(e, definition(), sorts); };
}

// The cost tables of the three condition constructors. Only the last input of BelongTo differs
// between the universes: "NoExt" for analysis, "SetKind" for LaTeX. That sort must already be
// declared when the step runs.
Step condition_cost_tables(std::string membership) {
  return [membership = std::move(membership)](sarvik::EGraph& e) {
    return cost_table_step(
        e, {{"Let", {"Expr", "Expr"}}, {"BelongTo", {"Expr", "Expr", membership}}, {"SuchThat", {"Expr"}}});
  };
}

}  // namespace

// The sorts named as inputs must exist before this runs, so each universe calls it after its whole
// sort section. Together with the three condition tables and the one for variables, these 19
// tables make up the 23 of a universe.
DeclareResult declare_expr_cost_tables(sarvik::EGraph& egraph, UniverseKind universe) {
  const bool analysis = universe == UniverseKind::Analysis;
  // The universes share 17 of the entries unchanged; only the last input of Subscript and the one
  // input of Ext depend on the flag. A choice that named a sort of the other universe would refer
  // to one this e-graph has not declared, as "SubscriptStyles" is no analysis sort.
  return cost_table_step(egraph, {{"Var", {"Variable"}},
                                  {"FVar", {"String"}},
                                  {"Scalar", {"f64"}},
                                  {"Str", {"String"}},
                                  {"Bool", {"bool"}},
                                  {"Nothing", {}},
                                  {"Tuple", {"Exprs"}},
                                  {"List", {"Exprs"}},
                                  {"Dict", {"ExprPairs"}},
                                  {"SetComprehension", {"Expr", "Conditions"}},
                                  {"Slice", {"Expr", "Expr", "Expr"}},
                                  {"Call", {"PrimOp", "Exprs"}},
                                  {"Fold", {"FoldOp", "Conditions", "Expr"}},
                                  {"Bin", {"Expr", "BinOp", "Expr"}},
                                  {"Lam", {"Expr", "Expr", "OptionalType"}},
                                  {"App", {"Expr", "Expr"}},
                                  {"Subscript", {"Expr", "Exprs", analysis ? "NoExt" : "SubscriptStyles"}},
                                  {"Sig", {"Type", "Expr"}},
                                  {"Ext", {analysis ? "VarCantHappen" : "String"}}});
}

// Sorts come first (steps 1 to 30), then constructors, cost tables and universe rules (31 to 61).
// The split is needed because the types refer to each other: a Fold holds Conditions, a Condition
// holds Expr, and Expr is the sort that Fold builds. No order of complete types would have every
// input sort ready.
DeclareResult declare_analysis_universe(sarvik::EGraph& egraph) {
  const FieldSorts sorts = analysis_sorts();
  // A vector or set sort names its element when it is declared, so the element's sort step stands
  // before it: "Type" (9) before "Types" (10), "ConstraintSource" (17) before "ConstraintSources"
  // (18). The 30 sort steps give 34 sorts, since the four vec_sort steps (8, 10, 26, 30) declare
  // two each. A new entry shifts the numbers after it and the totals stated in the header.
  const std::vector<Step> steps{
      sort("Variable"),                                        // 1
      sort("Comprehension"),                                   // 2
      sort("Condition"),                                       // 3
      sort("Conditions"),                                      // 4
      sort("PrimOp"),                                          // 5
      sort("FoldOp"),                                          // 6
      sort("BinOp"),                                           // 7
      vec_sort("Strs", "String"),                              // 8
      sort("Type"),                                            // 9
      vec_sort("Types", "Type"),                               // 10
      sort("OptionalType"),                                    // 11
      sort("NoExt"),                                           // 12
      sort("Nonce"),                                           // 13
      sort("Idx"),                                             // 14
      sort("VarCantHappen"),                                   // 15
      sort("ConstraintDomain"),                                // 16
      sort("ConstraintSource"),                                // 17
      [](sarvik::EGraph& e) { return set_sort_step(e, "ConstraintSources", "ConstraintSource"); },  // 18
      sort("ConstraintInstance"),                              // 19
      sort("ConstraintInstances"),                             // 20
      sort("ConstraintHint"),                                  // 21
      sort("Variables"),                                       // 22
      sort("Expr"),                                            // 23
      sort("Exprs"),                                           // 24
      sort("ExprPair"),                                        // 25
      vec_sort("ExprPairs", "ExprPair"),                       // 26
      sort("ScalarKind"),                                      // 27
      sort("Stage"),                                           // 28
      sort("ArrayDim"),                                        // 29
      vec_sort("ArrayDims", "ArrayDim"),                       // 30
      record(&voc::var_definition, sorts),                     // 31
      &declare_var_cost_table,                                 // 32
      record(&voc::comprehension_definition, sorts),           // 33
      datatype(&voc::condition_definition, sorts),             // 34
      condition_cost_tables("NoExt"),                          // 35
      linked_constructors("Conditions", "Condition"),          // 36
      datatype(&voc::math_prim_op_definition, sorts),          // 37
      datatype(&voc::overloaded_fold_op_definition, sorts),    // 38
      datatype(&voc::math_bin_op_definition, sorts),           // 39
      vec_constructor("Strs"),                                 // 40
      datatype(&voc::cvtype_definition, sorts),                // 41
      vec_constructor("Types"),                                // 42
      &declare_optional_type_constructors,                     // 43
      record(&voc::no_ext_definition, sorts),                  // 44
      record(&voc::nonce_definition, sorts),                   // 45
      record(&voc::idx_definition, sorts),                     // 46
      datatype(&voc::constraint_domain_definition, sorts),     // 47
      record(&voc::constraint_source_definition, sorts),       // 48
      record(&voc::constraint_instance_definition, sorts),     // 49
      datatype(&voc::constraint_instances_definition, sorts),  // 50
      datatype(&voc::constraint_hint_definition, sorts),       // 51
      datatype(&voc::variables_definition, sorts),             // 52
      datatype(&voc::cvexpr_definition, sorts),                // 53
      [](sarvik::EGraph& e) { return declare_expr_cost_tables(e, UniverseKind::Analysis); },  // 54
      linked_constructors("Exprs", "Expr"),                    // 55
      record(&voc::cvexpr_pair_definition, sorts),             // 56
      vec_constructor("ExprPairs"),                            // 57
      datatype(&voc::scalar_kind_definition, sorts),           // 58
      datatype(&voc::stage_definition, sorts),                 // 59
      datatype(&voc::array_dim_definition, sorts),             // 60
      vec_constructor("ArrayDims"),                            // 61
  };
  // The step closures own what they captured, and run_steps finishes with them before the list is
  // destroyed. Its result is passed on unchanged, so the caller sees the error of the step that
  // failed.
  return run_steps(egraph, steps);
}

// The same plan with another vocabulary: steps 1 to 24 declare sorts, 25 to 51 the rest. It leaves
// out "NoExt", "VarCantHappen", "Variables" and the constraint sorts, and has "SubscriptStyle",
// "SubscriptStyles" and "SetKind" instead. Both universes use the same sort names for what they
// share, so an e-graph takes one of them, not both.
DeclareResult declare_latex_universe(sarvik::EGraph& egraph) {
  const FieldSorts sorts = latex_sorts();
  // Five vec_sort steps (9, 10, 12, 19, 24) declare two sorts each, so 24 sort steps give 29
  // sorts. "SetKind" (20) must stand before the condition cost tables (29), and "SubscriptStyles"
  // (9) before the expression cost tables (43), because those tables name them as inputs.
  const std::vector<Step> steps{
      sort("Variable"),                                      // 1
      sort("Comprehension"),                                 // 2
      sort("Condition"),                                     // 3
      sort("Conditions"),                                    // 4
      sort("PrimOp"),                                        // 5
      sort("FoldOp"),                                        // 6
      sort("BinOp"),                                         // 7
      sort("SubscriptStyle"),                                // 8
      vec_sort("SubscriptStyles", "SubscriptStyle"),         // 9
      vec_sort("Strs", "String"),                            // 10
      sort("Type"),                                          // 11
      vec_sort("Types", "Type"),                             // 12
      sort("OptionalType"),                                  // 13
      sort("Nonce"),                                         // 14
      sort("Idx"),                                           // 15
      sort("Expr"),                                          // 16
      sort("Exprs"),                                         // 17
      sort("ExprPair"),                                      // 18
      vec_sort("ExprPairs", "ExprPair"),                     // 19
      sort("SetKind"),                                       // 20
      sort("ScalarKind"),                                    // 21
      sort("Stage"),                                         // 22
      sort("ArrayDim"),                                      // 23
      vec_sort("ArrayDims", "ArrayDim"),                     // 24
      record(&voc::var_definition, sorts),                   // 25
      &declare_var_cost_table,                               // 26
      record(&voc::comprehension_definition, sorts),         // 27
      datatype(&voc::condition_definition, sorts),           // 28
      condition_cost_tables("SetKind"),                      // 29
      linked_constructors("Conditions", "Condition"),        // 30
      datatype(&voc::math_prim_op_definition, sorts),        // 31
      datatype(&voc::overloaded_fold_op_definition, sorts),  // 32
      datatype(&voc::math_bin_op_definition, sorts),         // 33
      datatype(&voc::subscript_style_definition, sorts),     // 34
      vec_constructor("SubscriptStyles"),                    // 35
      vec_constructor("Strs"),                               // 36
      datatype(&voc::cvtype_definition, sorts),              // 37
      vec_constructor("Types"),                              // 38
      &declare_optional_type_constructors,                   // 39
      record(&voc::nonce_definition, sorts),                 // 40
      record(&voc::idx_definition, sorts),                   // 41
      datatype(&voc::cvexpr_definition, sorts),              // 42
      [](sarvik::EGraph& e) { return declare_expr_cost_tables(e, UniverseKind::Latex); },  // 43
      linked_constructors("Exprs", "Expr"),                  // 44
      record(&voc::cvexpr_pair_definition, sorts),           // 45
      vec_constructor("ExprPairs"),                          // 46
      datatype(&voc::set_kind_definition, sorts),            // 47
      datatype(&voc::scalar_kind_definition, sorts),         // 48
      datatype(&voc::stage_definition, sorts),               // 49
      datatype(&voc::array_dim_definition, sorts),           // 50
      vec_constructor("ArrayDims"),                          // 51
  };
  return run_steps(egraph, steps);
}

// Needs the sorts "Conditions", "Condition" and "Expr", which both universes declare, so it runs
// after one of them has succeeded. If a relation is refused, those added before it remain: a
// failure at "have" leaves "assertMany" and "assert" in place.
DeclareResult declare_condition_functions(sarvik::EGraph& egraph) {
  CORVANE_TRY(declared(sarvik::prelude::add_relation(egraph, "assertMany", {"Conditions"})));
  CORVANE_TRY(declared(sarvik::prelude::add_relation(egraph, "assert", {"Condition"})));
  CORVANE_TRY(declared(sarvik::prelude::add_relation(egraph, "have", {"Expr"})));
  return declared(sarvik::prelude::add_relation(egraph, "belong_to", {"Expr", "Expr"}));
}

}  // namespace corvane::sarvik_conversion
