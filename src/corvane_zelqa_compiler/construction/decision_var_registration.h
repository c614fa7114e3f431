// Decision variables entering a compiler under construction: the domain
// evaluated from the declaration, the bounds evaluated against it, the
// fixed value checked against it, then the registration that gives the
// elements their ids.
#pragma once

#include <optional>

#include "corvane_ast/src_span.h"
#include "corvane_model/decision_variable.h"
#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/fixed_values.h"
#include "corvane_zelqa_compiler/operations/dict_keys_domain_build.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "support/result.h"

namespace corvane::compiler {

class Compiler;

// What building a key domain asks of a compiler: naturals and key sets
// evaluated against it, labels looked up in it.
class CompilerKeyDomainSource final : public KeyDomainSource {
 public:
  explicit CompilerKeyDomainSource(const Compiler& compiler) : compiler_(compiler) {}
  EvalResult<std::uint64_t> eval_natural(const model::StaticNaturalExpression& e) override;
  EvalResult<std::shared_ptr<const model::CategoryLabelDef>> category_label(Symbol name) override;
  EvalResult<EvalValue> eval_key_set(const model::DictKeyExpression& e) override;

 private:
  const Compiler& compiler_;
};

// The extents of an array declaration, each evaluated as a natural in
// axis order, or the key domain of a dictionary declaration. The first
// failure comes back unchanged. Nothing is done per element.
EvalResult<DecisionVarDomain> eval_decision_var_domain(const Compiler& compiler, const model::DecisionVarRepr& repr);

// Domain, then the element count checked (a count or id range past 64 bits
// fails before any bound is evaluated, with the ConversionError ShapeError
// "the shape does not fit in type limits" under RegisterDVar), lower and
// upper bound, the fixed value's check (its errors carry no frame), and the
// registration into the compiler's table (its errors get RegisterDVar with
// a copy of the declaration and no span). Evaluation errors keep their own
// frames. Only a successful call changes the table.
EvalResult<Unit> register_decision_variable(Compiler& compiler, const model::DecisionVariable& dvar,
                                            std::optional<FixedValue> fixed);

}  // namespace corvane::compiler
