// Literal::to_natural: the natural number a literal node stands for.
#include "corvane_typing/literal_natural.h"

#include <cmath>

#include "support/overloaded.h"

namespace corvane::typing {

namespace {

// 2^64, exactly representable as a double: every double below it
// converts to an unsigned 64-bit integer without overflow.
constexpr double kTwoTo64 = 18446744073709551616.0;

Result<std::uint64_t, ConversionError> refuse(const char* from, const char* to) {
  return err(ConversionError::could_not_convert(from, to));
}

// Non-negative, integral and below 2^64; NaN fails the first comparison.
// 2^64 itself is refused: the saturated integer 2^64 - 1 would stand for a
// different number.
Result<std::uint64_t, ConversionError> float_to_natural(double x) {
  if (!(x >= 0.0) || !(x < kTwoTo64) || std::trunc(x) != x) return refuse("floating number", "literal integer");
  return static_cast<std::uint64_t>(x);  // -0.0 gives 0
}

}  // namespace

Result<std::uint64_t, ConversionError> literal_to_natural(const ast::Expr& e) {
  const auto* lit = e.dyn<ast::node::Literal>();
  if (!lit) return refuse("a non-literal expression", "a constant number");
  return std::visit(Overloaded{
                        [](const ast::lit::Integer& i) -> Result<std::uint64_t, ConversionError> {
                          if (i.value.inner < 0) return refuse("integer", "literal unsigned integer");
                          return static_cast<std::uint64_t>(i.value.inner);
                        },
                        [](const ast::lit::Float& f) { return float_to_natural(f.value.inner); },
                        [](const ast::lit::Bool&) { return refuse("boolean", "a non-negative integer literal"); },
                        [](const ast::lit::String&) { return refuse("string", "a non-negative integer literal"); },
                    },
                    lit->literal.inner.v);
}

}  // namespace corvane::typing
