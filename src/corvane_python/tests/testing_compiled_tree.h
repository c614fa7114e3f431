// Trees of the evaluation tool that the compiler's own evaluator evaluates:
// {"compiled": node}, whose node is written as the tool's nodes are but is
// typed and evaluated as a model expression, so its lambdas are the
// compiler's closures (python/tests/test_compile_lambda_digests.py).
#pragma once

#include <nlohmann/json.hpp>

#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::python::testing_compiled {

// The value of the model expression `node`: {"int": n}; {"var": name}, a
// bound variable of an enclosing "lam" of that name, else the free
// variable (the scalar decision variable "z" is declared); {"lam": name,
// "body": node}, a lambda over integers; {"op": name, "args": [nodes]} for
// the comparisons ("lt", "leq", "gt", "geq", "eql", "neq"), the logical
// operations ("and", "or", "xor", "diff", "not") and "apply". The values
// are evaluated against one compiler kept for the process, so a lambda
// can still be applied when the tool prints or compares it. Throws
// testing_eval::ToolInputError for a node it cannot read or type.
compiler::EvalResult<compiler::EvalValue> eval_compiled(const nlohmann::json& node);

}  // namespace corvane::python::testing_compiled
