// RowFunction: the steps of the instance functions on a row's small sides.
#include "corvane_zelqa_compiler/functions/row_function.h"

#include <cmath>

#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "support/internal_error.h"

namespace corvane::compiler {

// Builds a row's side, or the sum of two, in a fixed array of terms and then writes it into a
// zelqa::Function. Each side starts in set_side; add joins two of them through add_constant, merge
// and add_term, which keep the keys distinct. Overflow comes back as false or null, and the
// operands may then be partly changed; a broken internal limit throws InternalError. set_side
// needs a newly constructed object, because a number that converts to 0 leaves the fields as they
// were.
std::optional<typing::ConversionError> RowFunction::set_side(const RowSide& side) {
  if (side.kind == RowSide::Kind::Number) {
    auto converted = number_into_constant(side.number);
    if (!converted.ok()) return std::move(converted).error();
    // A Constant function is never 0; 0.0 is the Zero one.
    if (converted.value() != 0) {
      kind_ = Kind::Constant;
      constant_ = converted.value();
    }
    return std::nullopt;
  }
  kind_ = Kind::Linear;
  push(zelqa::LinearTermKey::variable(zelqa::VariableID(side.first.value)), 1.0);
  // For the same variable twice, x + x ends as the single term 2x, while x - x removes its only
  // term and leaves the Linear kind with size_ 0.
  if (side.kind == RowSide::Kind::Pair &&
      !add_term(zelqa::LinearTermKey::variable(zelqa::VariableID(side.second.value)), side.second_sign))
    throw InternalError("a sum of two unit coefficients overflowed");
  return std::nullopt;
}

const RowFunction* RowFunction::add(RowFunction& rhs) {
  if (rhs.kind_ == Kind::Zero) return this;
  if (rhs.kind_ == Kind::Constant) return add_constant(rhs.constant_) ? this : nullptr;
  if (kind_ == Kind::Zero) return &rhs;
  if (kind_ == Kind::Constant) return rhs.add_term(zelqa::LinearTermKey::constant(), constant_) ? &rhs : nullptr;
  // One term x plus the two terms y, z is built in rhs as y, z, x. The sum must be read through
  // the returned pointer, since either operand may hold it.
  if (size_ < rhs.size_) return rhs.merge(*this) ? &rhs : nullptr;
  return merge(rhs) ? this : nullptr;
}

void RowFunction::write_into(zelqa::Function& out) const {
  if (kind_ == Kind::Zero) {
    out = zelqa::Function::zero();
    return;
  }
  if (kind_ == Kind::Constant) {
    auto constant = zelqa::Function::try_from_f64(constant_);
    if (!constant.ok()) throw InternalError("a row's constant was not finite");
    out = std::move(constant).value();
    return;
  }
  // The terms are distinct (add_term keeps them so), which is what
  // emplace would find of each.
  zelqa::LinearTerms& terms = out.emplace_linear();
  terms.reserve(size_);
  for (std::uint8_t k = 0; k < size_; ++k) terms.append_distinct(terms_[k].first, terms_[k].second);
}

bool RowFunction::add_constant(double c) {
  if (kind_ == Kind::Zero) {
    kind_ = Kind::Constant;
    constant_ = c;
    return true;
  }
  if (kind_ == Kind::Linear) return add_term(zelqa::LinearTermKey::constant(), c);
  const double sum = constant_ + c;
  zelqa::detail::check_not_nan(sum);
  if (std::isinf(sum)) return false;
  // 2.5 plus -2.5 goes back to Zero, so a Constant never holds 0; storing 0.0 also drops the sign
  // of a -0.0 sum.
  kind_ = sum == 0 ? Kind::Zero : Kind::Constant;
  constant_ = sum == 0 ? 0.0 : sum;
  return true;
}

bool RowFunction::merge(const RowFunction& source) {
  for (std::uint8_t k = 0; k < source.size_; ++k) {
    if (!add_term(source.terms_[k].first, source.terms_[k].second)) return false;
  }
  return true;
}

bool RowFunction::add_term(zelqa::LinearTermKey key, double c) {
  for (std::uint8_t k = 0; k < size_; ++k) {
    if (!(terms_[k].first == key)) continue;
    const double sum = terms_[k].second + c;
    zelqa::detail::check_not_nan(sum);
    if (std::isinf(sum)) return false;
    if (sum != 0) {
      terms_[k].second = sum;
      return true;
    }
    // Removing x from [x, y, z] leaves [z, y], so the order of terms depends on what cancelled
    // before.
    terms_[k] = terms_[--size_];
    return true;
  }
  push(key, c);
  return true;
}

void RowFunction::push(zelqa::LinearTermKey key, double c) {
  if (size_ == terms_.size()) throw InternalError("a constraint row had more terms than its sides can give");
  terms_[size_++] = Term{key, c};
}

}  // namespace corvane::compiler
