// The evaluation test tool: applies the evaluators to a JSON operation tree
// over data written in the tree, and answers with the result as JSON
// (python/tests/test_eval_tool.py and test_eval_differential.py).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::python::testing_eval {

// A tree the tool cannot read: malformed JSON, an unknown node or
// operation, a wrong number of operands, an unbound variable, a tree
// nested too deeply.
class ToolInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Deepest nesting of arrays and objects accepted in the input text.
inline constexpr std::size_t kMaxInputDepth = 2000;

// The result of evaluating the tree in `text`: {"kind": ..., "value": ...,
// "text": ...} for a value, {"error": message} for a failure of the
// evaluators, {"internal_error": message} for an internal error.
// Throws ToolInputError for a tree it cannot read.
std::string eval_json_text(std::string_view text);

}  // namespace corvane::python::testing_eval
