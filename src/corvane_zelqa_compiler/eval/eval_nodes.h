// The node families of the expression evaluator, one file each
// (eval_literals.cpp, eval_lookup.cpp, eval_lambda.cpp, eval_operators.cpp,
// eval_collections.cpp), and the dispatcher that picks one by the node's
// kind (eval_dispatch.cpp). Each takes the whole located node (for its span
// and for frames) and its payload; each evaluates its operands with
// eval_expr_traced, left to right, and returns the first failure at once.
//
// These functions recurse once per nesting level of the tree, so their
// frames are kept small: the operands' results stay in the caller's return
// slot, and building a result or a failure happens out of line.
#pragma once

#include <optional>
#include <string_view>

#include "corvane_ast/expr.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

class Compiler;

namespace eval_nodes {

using ast::LExpr;

// By kind; no frame for the node itself.
EvalResult<EvalValue> dispatch(const Compiler& c, const LExpr& e);

// eval_literals.cpp
EvalResult<EvalValue> literal(const ast::node::Literal& n);
EvalResult<EvalValue> tuple(const Compiler& c, const ast::node::Tuple& n);
EvalResult<EvalValue> list(const Compiler& c, const LExpr& e, const ast::node::List& n);
EvalResult<EvalValue> dict_literal();
EvalResult<EvalValue> slice(const Compiler& c, const ast::node::Slice& n);
EvalResult<EvalValue> range(const Compiler& c, const ast::node::Range& n);

// eval_lookup.cpp
// The value of a name that is placeholder data or a decision variable;
// nothing for any other name.
std::optional<EvalValue> data_name_value(const Compiler& c, Symbol name);
EvalResult<EvalValue> fvar(const Compiler& c, Symbol name);
EvalResult<EvalValue> iter_category_labels(const Compiler& c, Symbol name);
EvalResult<EvalValue> category_label_count(const Compiler& c, Symbol name);

// eval_lambda.cpp
EvalResult<EvalValue> bvar(const LExpr& e, const ast::node::BVar& n);
EvalResult<EvalValue> sig(const Compiler& c, const ast::node::Sig& n);
EvalResult<EvalValue> lam(const Compiler& c, const ast::node::Lam& n);
EvalResult<EvalValue> app(const Compiler& c, const LExpr& e, const ast::node::App& n);
EvalResult<EvalValue> ext(const ast::node::Ext& n);

// eval_operators.cpp: the overloaded operators, comparisons and folds.
EvalResult<EvalValue> shape_op(const Compiler& c, const ast::node::OverloadedShapeOp& n);
EvalResult<EvalValue> unary_numeric(const Compiler& c, const ast::node::OverloadedUnaryNumeric& n);
EvalResult<EvalValue> unary_logical(const Compiler& c, const ast::node::OverloadedUnaryLogical& n);
EvalResult<EvalValue> binary_logical(const Compiler& c, const ast::node::OverloadedBinaryLogical& n);
EvalResult<EvalValue> binary_numeric(const Compiler& c, const ast::node::OverloadedBinaryNumeric& n);
EvalResult<EvalValue> comparison(const Compiler& c, const ast::node::OverloadedComparison& n);
EvalResult<EvalValue> numeric_fold(const Compiler& c, const ast::node::OverloadedNumericFold& n);
EvalResult<EvalValue> fold_tensor_like(const Compiler& c, const ast::node::FoldTensorLike& n);

// eval_collections.cpp: maps, views, subscripts and generated containers.
EvalResult<EvalValue> map(const Compiler& c, const ast::node::Map& n);
EvalResult<EvalValue> roll(const Compiler& c, const ast::node::Roll& n);
EvalResult<EvalValue> filter(const Compiler& c, const ast::node::Filter& n);
EvalResult<EvalValue> flat_map(const Compiler& c, const ast::node::FlatMap& n);
EvalResult<EvalValue> rows(const Compiler& c, const ast::node::Rows& n);
EvalResult<EvalValue> indices(const Compiler& c, const ast::node::Indices& n);
EvalResult<EvalValue> enumerate(const Compiler& c, const ast::node::Enumerate& n);
EvalResult<EvalValue> ndenumerate(const Compiler& c, const ast::node::NDEnumerate& n);
EvalResult<EvalValue> subscript(const Compiler& c, const ast::node::Subscript& n);
EvalResult<EvalValue> to_set(const Compiler& c, const ast::node::ToSet& n);
EvalResult<EvalValue> unique(const Compiler& c, const ast::node::Unique& n);
EvalResult<EvalValue> dict_op(const Compiler& c, const ast::node::DictOp& n);
EvalResult<EvalValue> gen_array(const Compiler& c, const ast::node::GenArray& n);
EvalResult<EvalValue> gen_dict(const Compiler& c, const ast::node::GenDict& n);

// The evidence record of type R on a node's extension. A typed node of
// that kind always carries one; its absence means the tree was not typed
// by the checker, an internal error naming the node kind.
template <class R>
const R& evidence_of(const ast::Extension& ext, std::string_view kind);
[[noreturn]] void missing_evidence(std::string_view kind, std::string_view record);

}  // namespace eval_nodes
}  // namespace corvane::compiler

#include "corvane_typing/evidence_record.h"

namespace corvane::compiler::eval_nodes {

template <class R>
const R& evidence_of(const ast::Extension& ext, std::string_view kind) {
  const auto* typed = ast::get_if<ast::WithTypeAndDictionary>(&ext);
  const R* record = typed == nullptr ? nullptr : typing::evidence_record<R>(typed->dictionary);
  if (record == nullptr) missing_evidence(kind, R::kRecordName);
  return *record;
}

}  // namespace corvane::compiler::eval_nodes
