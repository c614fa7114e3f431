// Key domains of dictionary-keyed decision variables from their declared
// keys.
#include "corvane_zelqa_compiler/operations/dict_keys_domain_build.h"

#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/operations/dict_key_values.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "support/overloaded.h"

namespace corvane::compiler {

// The alternatives are tested one by one, and each branch returns its finished component or passes
// on the error of the source call it made. Only the literal branch asks nothing of the source.
EvalResult<KeyComponentDomain> build_key_component(const model::TotalKeyElement& element, KeyDomainSource& source) {
  if (const auto* r = std::get_if<model::key::RangeNat>(&element.v)) {
    // The bound is evaluated here, once, so the component holds a plain count rather than the
    // expression: a bound that evaluates to 3 becomes range_nat(3).
    auto n = source.eval_natural(r->bound);
    if (!n) return err(std::move(n).error());
    return KeyComponentDomain::range_nat(*n);
  }
  if (const auto* l = std::get_if<model::key::Literal>(&element.v)) return KeyComponentDomain::literal(l->variants);
  // Whatever is neither a range nor a literal list is taken as a category label; std::get throws
  // std::bad_variant_access if the variant holds another alternative, so a new one needs its own
  // branch above.
  auto def = source.category_label(std::get<model::key::CategoryLabel>(element.v).name);
  if (!def) return err(std::move(def).error());
  return KeyComponentDomain::category_label(std::move(def).value());
}

SubscriptElementType position_kind(const model::PartialKeyElement& element) {
  // The visitor has no catch-all, so a new alternative of the element fails to compile until it
  // gets a kind. A label contributes just its name; its values are not looked up.
  return std::visit(Overloaded{
                        [](const model::key::Scalar&) { return SubscriptElementType::integer(); },
                        [](const model::key::RangeNat&) { return SubscriptElementType::integer(); },
                        [](const model::key::String&) { return SubscriptElementType::string(); },
                        [](const model::key::Literal&) { return SubscriptElementType::string(); },
                        [](const model::key::CategoryLabel& c) { return SubscriptElementType::category_label(c.name); },
                    },
                    element.v);
}

namespace {

EvalResult<DictKeys> build_product(const model::TotalKeyType& key_type, KeyDomainSource& source) {
  std::vector<KeyComponentDomain> components;
  // Both key forms go through this lambda, so component i always belongs to key position i; a
  // failed element appends nothing.
  auto add = [&](const model::TotalKeyElement& e) -> EvalResult<Unit> {
    auto c = build_key_component(e, source);
    if (!c) return err(std::move(c).error());
    components.push_back(std::move(c).value());
    return Unit{};
  };
  if (const auto* prim = std::get_if<model::TotalKeyType::Prim>(&key_type.v)) {
    auto added = add(prim->element);
    if (!added) return err(std::move(added).error());
  } else {
    for (const auto& e : std::get<model::TotalKeyType::Tuple>(key_type.v).elements) {
      auto added = add(e);
      if (!added) return err(std::move(added).error());
    }
  }
  // The combinations are not enumerated here: a tuple of a range of 2 and two literals hands over
  // two components, not four keys.
  return DictKeys::make(DictKeysDomain::product(std::move(components)));
}

EvalResult<DictKeys> build_explicit(const model::DictKeyExpression& expr, KeyDomainSource& source) {
  auto value = source.eval_key_set(expr);
  if (!value) return err(std::move(value).error());
  auto set = into_set(std::move(value).value());
  if (!set) return err(std::move(set).error());
  auto elements = iter(std::move(set).value());
  if (!elements) return err(std::move(elements).error());
  SubscriptSet keys;
  // The type of `keys` selects the overload that stores subscripts. A failure part way leaves
  // earlier keys in this local set, which is dropped with the return below.
  auto collected = collect_dict_keys(std::move(elements).value(), keys);
  if (!collected) return err(std::move(collected).error());
  DictKeys out;
  out.entries = DictKeysDomain::concrete_entries(std::move(keys));
  // The kinds are read from the declaration and not from the collected keys, so an empty key set
  // declared with an integer and a string position still gets two kinds.
  if (const auto* prim = std::get_if<model::PartialKeyType::Prim>(&expr.key_type.v)) {
    out.elem_type.push_back(position_kind(prim->element));
  } else {
    for (const auto& e : std::get<model::PartialKeyType::Tuple>(expr.key_type.v).elements)
      out.elem_type.push_back(position_kind(e));
  }
  return out;
}

}  // namespace

EvalResult<DictKeys> build_dict_keys(const model::TotalDictKeySpec& spec, KeyDomainSource& source) {
  if (const auto* t = std::get_if<model::TotalDictKeySpec::Type>(&spec.v)) return build_product(t->key_type, source);
  return build_explicit(std::get<model::TotalDictKeySpec::Expr>(spec.v).expr, source);
}

}  // namespace corvane::compiler
