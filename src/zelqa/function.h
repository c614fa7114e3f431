// Function: the polynomial of decision variables behind every objective,
// constraint and named function. Five kinds, in promotion order: Zero,
// Constant, Linear, Quadratic, Polynomial. The kind records how a value was
// built, not its true degree: an empty Linear is not Zero.
#pragma once

#include <fmt/format.h>

#include <string>
#include <variant>

#include "support/result.h"
#include "zelqa/scalars.h"
#include "zelqa/term_map.h"

namespace zelqa {

namespace v1 {
class Function;
}

class Function {
 public:
  enum class Kind { Zero, Constant, Linear, Quadratic, Polynomial };

  Function() = default;  // Zero
  static Function zero() { return Function(); }
  static Function constant(Coefficient c) { return Function(Data(std::in_place_index<1>, c.value())); }
  static Function linear(LinearTerms t) { return Function(Data(std::in_place_index<2>, std::move(t))); }
  static Function quadratic(QuadraticTerms t) { return Function(Data(std::in_place_index<3>, std::move(t))); }
  static Function polynomial(PolynomialTerms t) { return Function(Data(std::in_place_index<4>, std::move(t))); }
  // The Linear function 1.0 * x_id.
  static Function variable(VariableID id);
  // Makes this an empty Linear function and gives its map to fill where it
  // lies, for a function kept in a record that a move would copy.
  LinearTerms& emplace_linear() { return data_.emplace<2>(); }

  // NaN -> NaN, +-infinity -> Infinite, +-0 -> Zero (not an error), else Constant.
  static Result<Function, CoefficientError> try_from_f64(double x);
  static Result<Function, CoefficientError> from_f64(double x) { return try_from_f64(x); }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  // The value of a Constant; 0 for Zero. Any other kind is a caller fault.
  double constant_value() const;
  const LinearTerms* as_linear() const { return std::get_if<2>(&data_); }
  const QuadraticTerms* as_quadratic() const { return std::get_if<3>(&data_); }
  const PolynomialTerms* as_polynomial() const { return std::get_if<4>(&data_); }
  LinearTerms* as_linear() { return std::get_if<2>(&data_); }
  QuadraticTerms* as_quadratic() { return std::get_if<3>(&data_); }
  PolynomialTerms* as_polynomial() { return std::get_if<4>(&data_); }
  // Number of stored terms (0 for Zero, 1 for Constant).
  std::size_t num_terms() const;

  // The distinct variable ids of the terms, ascending; empty for Zero and Constant.
  VariableIDSet variable_ids() const;
  VariableIDSet required_ids() const { return variable_ids(); }

  // Visits every coefficient once, by mutable reference, in storage order.
  template <class F>
  void for_each_coefficient_mut(F&& f);

  // Calls f(VariableID) for every id of every key, in storage order; an id
  // that occurs in several keys is visited several times. Cheaper than
  // variable_ids() when order and uniqueness do not matter.
  template <class F>
  void for_each_variable_id(F&& f) const;

  // Arithmetic. Sums take the higher kind; products follow the product
  // table (x Zero is Zero, a constant factor keeps the other kind, Linear x
  // Linear is Quadratic, other map products Polynomial). Terms that cancel
  // to exactly 0 are removed; product terms that underflow to 0 are dropped;
  // a sum or product that overflows to +-infinity is refused with
  // CoefficientError::Infinite, and the left operand is then unspecified.
  [[nodiscard]] Result<corvane::Unit, CoefficientError> add_in_place(Function rhs);
  [[nodiscard]] Result<corvane::Unit, CoefficientError> sub_in_place(Function rhs);
  [[nodiscard]] Result<corvane::Unit, CoefficientError> mul_in_place(Function rhs);
  void neg_in_place();

  static Result<Function, CoefficientError> add(Function a, Function b);
  static Result<Function, CoefficientError> sub(Function a, Function b);
  static Result<Function, CoefficientError> mul(Function a, Function b);
  static Function neg(Function a);

  // The text form: "-x1 + 2*x3 + 5"; "0" for Zero and empty maps.
  std::string to_string() const;

  // Conversion to the message (consumes the function).
  v1::Function to_message() &&;
  // Fills `out` (which may live on an arena) instead of returning a message.
  void to_message(v1::Function* out) &&;

  // Same kind and the same terms with equal coefficients, in any order.
  friend bool operator==(const Function& a, const Function& b);

 private:
  using Data = std::variant<std::monostate, double, LinearTerms, QuadraticTerms, PolynomialTerms>;
  explicit Function(Data d) : data_(std::move(d)) {}
  friend struct FunctionOps;

  Data data_;
};

template <class F>
void Function::for_each_coefficient_mut(F&& f) {
  switch (data_.index()) {
    case 0:
      return;
    case 1:
      f(std::get<1>(data_));
      return;
    case 2:
      for (auto it = std::get<2>(data_).begin(); it != std::get<2>(data_).end(); ++it) f(it.value());
      return;
    case 3:
      for (auto it = std::get<3>(data_).begin(); it != std::get<3>(data_).end(); ++it) f(it.value());
      return;
    case 4:
      for (auto it = std::get<4>(data_).begin(); it != std::get<4>(data_).end(); ++it) f(it.value());
      return;
  }
}

template <class F>
void Function::for_each_variable_id(F&& f) const {
  if (const auto* l = as_linear()) {
    for (const auto& [k, c] : *l) {
      if (!k.is_constant()) f(k.id());
    }
  } else if (const auto* q = as_quadratic()) {
    for (const auto& [k, c] : *q) {
      if (k.tag() != QuadraticTermKey::Tag::Constant) f(k.lower());
      if (k.tag() == QuadraticTermKey::Tag::Pair) f(k.upper());
    }
  } else if (const auto* p = as_polynomial()) {
    for (const auto& [k, c] : *p) {
      for (auto id : k.ids()) f(VariableID(id));
    }
  }
}

}  // namespace zelqa

// fmt support: the text form, whatever width, fill, sign or precision the
// caller asks for.
template <>
struct fmt::formatter<zelqa::Function> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  template <class Ctx>
  auto format(const zelqa::Function& f, Ctx& ctx) const {
    std::string text = f.to_string();
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
