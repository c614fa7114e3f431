// Big-rational and string primitives over the base-value registry.
#include "sarvik/core-relations/base_values/base_primitives.h"

#include <optional>
#include <span>
#include <string>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/base_values/boxed.h"

namespace sarvik {

namespace base_primitives_detail {

using Body = std::optional<Value> (*)(const BaseValues&, std::span<const Value>);

class Primitive final : public ExternalFunction {
 public:
  explicit Primitive(Body body) : body_(body) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Primitive>(body_); }
  std::optional<Value> invoke(ExecutionState& state, std::span<const Value> args) override {
    const Database* db = state.database();
    if (db == nullptr) throw corvane::InternalError("a primitive needs a state over a database");
    return body_(db->base_values(), args);
  }

 private:
  Body body_;
};

void expect_args(std::span<const Value> args, std::size_t n) {
  if (args.size() != n) throw corvane::InternalError("wrong number of arguments");
}

std::uint64_t bit_length(const mpz_class& v) { return mpz_sizeinbase(v.get_mpz_t(), 2); }

// Whether b^e may have more than the allowed bits, by the lower bound
// (bits(b) - 1) * e + 1 of its length.
bool too_long(const mpz_class& b, std::uint64_t e) {
  const std::uint64_t step = bit_length(b) - 1;
  return step != 0 && e > (kMaxBigNumberBits - 1) / step;
}

std::optional<Value> rat_pow(const BaseValues& bv, std::span<const Value> args) {
  expect_args(args, 2);
  const BigRat x = bv.unwrap<BigRat>(args[0]);
  const BigRat y = bv.unwrap<BigRat>(args[1]);
  if (y.value.get_den() != 1) return std::nullopt;
  const int y_sign = sgn(y.value);
  if (sgn(x.value) == 0) {
    if (y_sign < 0) return std::nullopt;
    return bv.get(BigRat(mpq_class(y_sign == 0 ? 1 : 0)));
  }
  mpq_class base = x.value;
  if (y_sign < 0) base = 1 / base;
  const mpz_class exponent = abs(y.value.get_num());
  if (!mpz_fits_slong_p(exponent.get_mpz_t())) return std::nullopt;
  const std::uint64_t e = mpz_get_ui(exponent.get_mpz_t());
  if (too_long(base.get_num(), e) || too_long(base.get_den(), e)) return std::nullopt;
  mpz_class num;
  mpz_class den;
  mpz_pow_ui(num.get_mpz_t(), base.get_num().get_mpz_t(), e);
  mpz_pow_ui(den.get_mpz_t(), base.get_den().get_mpz_t(), e);
  return bv.get(BigRat(num, den));
}

std::optional<Value> rat_sqrt(const BaseValues& bv, std::span<const Value> args) {
  expect_args(args, 1);
  const BigRat x = bv.unwrap<BigRat>(args[0]);
  if (sgn(x.value) <= 0) return std::nullopt;
  const mpz_class r = ::sqrt(x.value.get_num());
  const mpz_class s = ::sqrt(x.value.get_den());
  if (r * r != x.value.get_num() || s * s != x.value.get_den()) return std::nullopt;
  return bv.get(BigRat(r, s));
}

mpz_class truncated_quotient(const mpz_class& n, const mpz_class& d) {
  mpz_class q;
  mpz_tdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  return q;
}

std::optional<Value> rat_floor(const BaseValues& bv, std::span<const Value> args) {
  expect_args(args, 1);
  const BigRat x = bv.unwrap<BigRat>(args[0]);
  const mpz_class& n = x.value.get_num();
  const mpz_class& d = x.value.get_den();
  const mpz_class q = sgn(n) < 0 ? truncated_quotient(n - d + 1, d) : truncated_quotient(n, d);
  return bv.get(BigRat(q, mpz_class(1)));
}

std::optional<Value> rat_ceil(const BaseValues& bv, std::span<const Value> args) {
  expect_args(args, 1);
  const BigRat x = bv.unwrap<BigRat>(args[0]);
  const mpz_class& n = x.value.get_num();
  const mpz_class& d = x.value.get_den();
  const mpz_class q = sgn(n) < 0 ? truncated_quotient(n, d) : truncated_quotient(n + d - 1, d);
  return bv.get(BigRat(q, mpz_class(1)));
}

std::optional<Value> str_concat(const BaseValues& bv, std::span<const Value> args) {
  std::string out;
  for (Value v : args) out += bv.unwrap<Boxed<std::string>>(v).value;
  return bv.get(Boxed<std::string>(std::move(out)));
}

}  // namespace base_primitives_detail

std::unique_ptr<ExternalFunction> big_rat_pow() {
  return std::make_unique<base_primitives_detail::Primitive>(base_primitives_detail::rat_pow);
}
std::unique_ptr<ExternalFunction> big_rat_sqrt() {
  return std::make_unique<base_primitives_detail::Primitive>(base_primitives_detail::rat_sqrt);
}
std::unique_ptr<ExternalFunction> big_rat_floor() {
  return std::make_unique<base_primitives_detail::Primitive>(base_primitives_detail::rat_floor);
}
std::unique_ptr<ExternalFunction> big_rat_ceil() {
  return std::make_unique<base_primitives_detail::Primitive>(base_primitives_detail::rat_ceil);
}
std::unique_ptr<ExternalFunction> string_concat() {
  return std::make_unique<base_primitives_detail::Primitive>(base_primitives_detail::str_concat);
}

}  // namespace sarvik
