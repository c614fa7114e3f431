// Building the key domain of a dictionary-keyed decision variable from its
// declared keys: a product of per-position components (ranges evaluated
// against the instance data, literal strings, category labels) or the
// explicit keys of an evaluated key set, with the kind of each position.
#pragma once

#include <cstdint>
#include <memory>

#include "corvane_model/category_label.h"
#include "corvane_model/key_spec.h"
#include "corvane_model/static_expressions.h"
#include "corvane_zelqa_compiler/domains/dict_keys.h"
#include "corvane_zelqa_compiler/domains/key_component_domain.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "support/symbol.h"

namespace corvane::compiler {

// What building a domain asks of the compiler that evaluates it.
class KeyDomainSource {
 public:
  virtual ~KeyDomainSource() = default;
  // The expression's value as a natural number.
  virtual EvalResult<std::uint64_t> eval_natural(const model::StaticNaturalExpression& e) = 0;
  // The values of a category label; a label without values fails with the
  // compiler's error for an undefined label.
  virtual EvalResult<std::shared_ptr<const model::CategoryLabelDef>> category_label(Symbol name) = 0;
  // The key set's value.
  virtual EvalResult<EvalValue> eval_key_set(const model::DictKeyExpression& e) = 0;
};

// One component: a range of the evaluated count, the literal strings in
// their order, or the shared values of a category label. Failures of the
// source come back unchanged.
EvalResult<KeyComponentDomain> build_key_component(const model::TotalKeyElement& element, KeyDomainSource& source);

// One element or a tuple of elements gives the product of their components
// (built in order, the first failure ending the build). A key set is
// evaluated and taken as a set; its elements become the explicit keys
// (first occurrence kept), and the position kinds follow the key set's
// declared key type. Any failure comes back unchanged.
EvalResult<DictKeys> build_dict_keys(const model::TotalDictKeySpec& spec, KeyDomainSource& source);

// The kind of a key position declared by a partial key element: Int for
// scalars and ranges, String for strings and literal strings, the label for
// a category label.
SubscriptElementType position_kind(const model::PartialKeyElement& element);

}  // namespace corvane::compiler
