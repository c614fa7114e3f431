// Located expressions and types into e-graph nodes. One algorithm serves
// every configuration: the universe X of the result (analysis or LaTeX)
// and whether types are recorded (a table, or nullptr). The phase of the
// input is read from each node's extension: typed nodes carry their type
// (recorded when a table is given) and their LaTeX metadata; user-phase
// nodes carry the metadata alone.
//
// Bound variables become Vars named by the environment. A conversion only
// reads the environment it is given (a binder's scope is a copy of it), so
// the entry points borrow the caller's: a copy is six counted handles, and
// a row of a long list had copied its base environment three times.
//
// In the LaTeX universe a node with custom LaTeX becomes Ext, and
// subscripts and memberships carry their styles and set kinds. The conversions recurse once per level and stop
// with an internal error when the stack runs low: entry points run them
// through run_with_deep_stack.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/type.h"
#include "corvane_sarvik/ast/conversion_env.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/ast/type_table.h"

namespace corvane::sarvik_ast {

template <class X>
CVExpr<X> expression_to_cvexpr(const ast::Expr& e, const ConversionEnv& env, CVExprTypeTable<X>* table);
// The entry of callers outside a deep-stack run: measures the depth once
// and converts on a stack sized for it.
template <class X>
CVExpr<X> expression_to_cvexpr_deep(const ast::LExpr& e, const ConversionEnv& env, CVExprTypeTable<X>* table);
// expression_to_cvexpr of a tree whose conversion reads nothing but the
// tree and `env`, and so may run beside other conversions. None when the
// tree holds a node that draws on shared state (a binder, fold or
// comprehension takes names from the environment family's one generator,
// and a comprehension may run the set optimisation; a signature's type is
// converted through the table; a dangling variable interns a name) or an
// evaluated value, or when the conversion throws: the caller converts such
// a tree in place, where it fails as it always has. An analysis tree
// converted over an environment that draws locally (drawing_from) may hold
// binders, folds and comprehensions, but no lambda type hint and no
// comprehension the set optimisation could change. Nothing is recorded:
// `records` receives, in order, the records expression_to_cvexpr would
// make. Leaves (literals, namespace names) are shared through `leaves`
// when given, which only this thread may use meanwhile. The caller
// provides the stack (run_with_deep_stack).
template <class X>
std::optional<CVExpr<X>> expression_to_cvexpr_alone(const ast::Expr& e, const ConversionEnv& env,
                                                    std::vector<DeferredRecord<X>>& records,
                                                    ConvertedLeaves<X>* leaves = nullptr);
// Makes deferred records in `table`, in order, over `env` (the environment
// the tree was converted in): the table then holds what converting with it
// would have left, at the place where the records are made.
template <class X>
void record_deferred(std::span<const DeferredRecord<X>> records, const ConversionEnv& env,
                     CVExprTypeTable<X>& table);
// Whether record_deferred makes `records` in `table` alike over any
// environment, drawing no nonce: each record's type converts alone, and so
// does the type `table` holds for an equal node (which a record joins).
template <class X>
bool records_convert_alone(std::span<const DeferredRecord<X>> records, const CVExprTypeTable<X>& table);
// Bin{lhs, operator, rhs}; the sides are recorded, the node is not.
template <class X>
CVExpr<X> comparison_to_cvexpr(const ast::Comparison& c, const ConversionEnv& env, CVExprTypeTable<X>* table);
template <class X>
CVType<X> type_to_cvtype(const ast::Type& t, const ConversionEnv& env, CVExprTypeTable<X>* table);
// A lambda pattern whose scope `env` has just entered.
template <class X>
CVExpr<X> pattern_to_cvexpr(const ast::Pattern& p, const ConversionEnv& env);
template <class X>
std::vector<CVExpr<X>> binder_tree_to_cvexprs(const std::vector<BinderTree>& trees);

// The set kind of a membership in `set` from the expression alone: its set
// style, else Natural for a non-negative integer literal, a name the table
// marks natural, a label count or a length along an axis.
ast::SetKind set_kind_of(const ast::Expr& set, const LaTeXNameTable& names);
// The kind of a membership once its set is converted: the set style, else
// the name table's kind of a converted free variable, else set_kind_of.
template <class X>
ast::SetKind set_kind_of_converted(const ConversionEnv& env, const CVExpr<X>& converted_set,
                                   const ast::Expr& set);

}  // namespace corvane::sarvik_ast
