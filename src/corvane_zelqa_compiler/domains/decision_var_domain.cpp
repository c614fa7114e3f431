// Sizes, enumeration and membership of decision-variable domains.
#include "corvane_zelqa_compiler/domains/decision_var_domain.h"

#include <utility>

#include "corvane_model/array_shape.h"
#include "support/internal_error.h"

namespace corvane::compiler {

// Answers size, enumeration and membership for a domain held either as axis lengths or as shared
// dictionary keys. Shapes are handled here on top of the checked element count, while key domains
// pass the question on to the entries of their DictKeys. Both key factories end in the shared one,
// whose null check lets the other methods follow the pointer without testing it.
DecisionVarDomain DecisionVarDomain::from_dict_keys(compiler::DictKeys keys) {
  return from_shared_dict_keys(std::make_shared<const compiler::DictKeys>(std::move(keys)));
}

DecisionVarDomain DecisionVarDomain::from_shared_dict_keys(std::shared_ptr<const compiler::DictKeys> keys) {
  if (!keys) throw InternalError("a dictionary-keyed decision-variable domain needs its keys");
  return {decision_var_domain::DictKeys{std::move(keys)}};
}

Result<std::uint64_t, typing::ConversionError> DecisionVarDomain::size() const {
  if (const auto* s = std::get_if<decision_var_domain::Shape>(&v)) return model::checked_element_count(s->dims);
  return std::get<decision_var_domain::DictKeys>(v).keys->entries.size();
}

Result<SubscriptIterator, typing::ConversionError> DecisionVarDomain::subscripts() const {
  if (const auto* s = std::get_if<decision_var_domain::Shape>(&v)) {
    // Counting first means that an iterator is only made with a total that fits in 64 bits.
    auto n = model::checked_element_count(s->dims);
    if (!n) return err(std::move(n).error());
    return SubscriptIterator::over_shape(s->dims, *n);
  }
  const auto& keys = std::get<decision_var_domain::DictKeys>(v).keys;
  auto it = keys->entries.keys();
  if (!it) return it;
  SubscriptIterator out = std::move(it).value();
  // The iterator from `entries.keys()` points into those entries without owning them; holding the
  // shared pointer keeps them valid after this domain is gone.
  out.keep_alive(keys);
  return out;
}

bool DecisionVarDomain::contains(const Subscript& s) const {
  if (const auto* shape = std::get_if<decision_var_domain::Shape>(&v)) {
    // A shape without axes contains just the empty subscript: the lengths agree and the loop has
    // nothing to refuse.
    if (s.size() != shape->dims.size()) return false;
    for (std::size_t k = 0; k < s.size(); ++k) {
      const auto* i = std::get_if<std::int64_t>(&s.elements[k].v);
      // The sign is tested before the cast, which would turn -1 into 2^64 - 1. With dims [2, 3],
      // (1, 2) belongs and (1, 3) does not; an axis of length 0 admits no index.
      if (!i || *i < 0 || static_cast<std::uint64_t>(*i) >= shape->dims[k]) return false;
    }
    return true;
  }
  const auto& keys = *std::get<decision_var_domain::DictKeys>(v).keys;
  if (s.size() != keys.elem_type.size()) return false;
  return keys.entries.contains(s);
}

void write_debug(ast::DebugOut& o, const DecisionVarDomain& d) {
  if (const auto* s = std::get_if<decision_var_domain::Shape>(&d.v)) {
    ast::write_tuple(o, "Shape", s->dims);
    return;
  }
  ast::write_tuple(o, "DictKeys", *std::get<decision_var_domain::DictKeys>(d.v).keys);
}

}  // namespace corvane::compiler
