// DecisionVarDomain: the subscripts under which a decision variable has one
// instance variable: the indices of a shape, or the keys of a DictKeys.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/domains/dict_keys.h"
#include "corvane_zelqa_compiler/domains/dict_keys_domain.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "support/result.h"

namespace corvane::compiler {

namespace decision_var_domain {
struct Shape {
  std::vector<std::uint64_t> dims;  // axis lengths, outermost first
};
struct DictKeys {
  std::shared_ptr<const compiler::DictKeys> keys;
};
}  // namespace decision_var_domain

struct DecisionVarDomain {
  std::variant<decision_var_domain::Shape, decision_var_domain::DictKeys> v;

  static DecisionVarDomain shape(std::vector<std::uint64_t> dims) {
    return {decision_var_domain::Shape{std::move(dims)}};
  }
  // The keys behind a new shared pointer (one holder).
  static DecisionVarDomain from_dict_keys(compiler::DictKeys keys);
  // A missing DictKeys is an internal error.
  static DecisionVarDomain from_shared_dict_keys(std::shared_ptr<const compiler::DictKeys> keys);

  // The number of subscripts; a count beyond 64 bits fails with the
  // ConversionError ShapeError "the shape does not fit in type limits".
  Result<std::uint64_t, typing::ConversionError> size() const;
  // The subscripts in row-major order (the last axis or key position
  // fastest), computed one at a time; the iterator borrows a shape's axes
  // by copy and shares the keys of a DictKeys domain, so it may outlive
  // the domain. Fails only as size does.
  Result<SubscriptIterator, typing::ConversionError> subscripts() const;
  // Whether the subscript names one of the instance variables.
  bool contains(const Subscript& s) const;
};

// Shape([2, 3]); DictKeys(DictKeys { .. }).
void write_debug(ast::DebugOut& o, const DecisionVarDomain& d);

}  // namespace corvane::compiler
