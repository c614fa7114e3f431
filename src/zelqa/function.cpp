// Function: construction, queries, equality and negation.
#include "zelqa/function.h"

#include <cmath>

namespace zelqa {

Function Function::variable(VariableID id) {
  LinearTerms terms;
  terms.emplace(LinearTermKey::variable(id), 1.0);
  return linear(std::move(terms));
}

Result<Function, CoefficientError> Function::try_from_f64(double x) {
  if (std::isnan(x)) return corvane::err(CoefficientError::NaN);
  if (std::isinf(x)) return corvane::err(CoefficientError::Infinite);
  // Negative zero also compares equal to 0, so it loses its sign here instead of becoming a
  // Constant.
  if (x == 0) return Function();
  return Function(Data(std::in_place_index<1>, x));
}

double Function::constant_value() const {
  // Zero stores no double at all, so its value has to be supplied separately.
  if (data_.index() == 0) return 0.0;
  if (auto* c = std::get_if<1>(&data_)) return *c;
  throw corvane::InternalError("constant_value asked of a function that is not constant");
}

std::size_t Function::num_terms() const {
  switch (data_.index()) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return std::get<2>(data_).size();
    case 3:
      return std::get<3>(data_).size();
    default:
      return std::get<4>(data_).size();
  }
}

VariableIDSet Function::variable_ids() const {
  switch (data_.index()) {
    case 2:
      // The qualification is needed: inside the class the plain name would find this member
      // instead of the free function for term maps.
      return zelqa::variable_ids(std::get<2>(data_));
    case 3:
      return zelqa::variable_ids(std::get<3>(data_));
    case 4:
      return zelqa::variable_ids(std::get<4>(data_));
    default:
      return {};
  }
}

namespace {
// Keys are unique within a map, so equal sizes plus finding each key of a in b with an equal
// coefficient prove the maps equal. Storage order plays no part.
template <class K>
bool same_terms(const TermMap<K>& a, const TermMap<K>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [k, c] : a) {
    auto it = b.find(k);
    if (it == b.end() || !(it->second == c)) return false;
  }
  return true;
}
}  // namespace

bool operator==(const Function& a, const Function& b) {
  // Kinds are compared before contents: an empty Linear differs from Zero, and a Linear holding
  // just the constant term 5 differs from the Constant 5.
  if (a.data_.index() != b.data_.index()) return false;
  switch (a.data_.index()) {
    case 0:
      return true;
    case 1:
      return std::get<1>(a.data_) == std::get<1>(b.data_);
    case 2:
      return same_terms(std::get<2>(a.data_), std::get<2>(b.data_));
    case 3:
      return same_terms(std::get<3>(a.data_), std::get<3>(b.data_));
    default:
      return same_terms(std::get<4>(a.data_), std::get<4>(b.data_));
  }
}

void Function::neg_in_place() {
  // Flipping signs can neither overflow nor cancel a term, so the keys and the kind stay as they
  // are and no status is needed.
  for_each_coefficient_mut([](double& c) { c = -c; });
}

Function Function::neg(Function a) {
  a.neg_in_place();
  return a;
}

}  // namespace zelqa
