// Big-rational and string primitives over the base-value registry.
#include "sarvik/core-relations/base_values/base_primitives.h"

#include <optional>
#include <span>
#include <string>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/base_values/bigrat_ops.h"
#include "sarvik/core-relations/base_values/boxed.h"

namespace sarvik {

namespace base_primitives_detail {

using Body = std::optional<Value> (*)(const BaseValues&, std::span<const Value>);

// Holds only a plain function pointer, so a clone shares no mutable state with its source and both
// answer alike.
class Primitive final : public ExternalFunction {
 public:
  explicit Primitive(Body body) : body_(body) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Primitive>(body_); }
  std::optional<Value> invoke(ExecutionState& state, std::span<const Value> args) override {
    // The registry is reached through the calling state at each call, so one primitive can serve
    // states over different databases. A state without one throws, unlike an empty result, which
    // only fails the match.
    const Database* db = state.database();
    if (db == nullptr) throw corvane::InternalError("a primitive needs a state over a database");
    return body_(db->base_values(), args);
  }

 private:
  Body body_;
};

// Runs before a body indexes its arguments, since a span does not check its bounds.
void expect_args(std::span<const Value> args, std::size_t n) {
  if (args.size() != n) throw corvane::InternalError("wrong number of arguments");
}

using RatOp = bigrat_ops::Maybe (*)(const mpq_class&);

// A Value does not carry its type, so the caller must pass the id of a big rational; another
// sort's id would be looked up in the wrong table.
std::optional<Value> rat_unary(const BaseValues& bv, std::span<const Value> args, RatOp op) {
  expect_args(args, 1);
  // The unwrapped rational is a temporary that lives until this statement ends, long enough for op
  // to read it by reference.
  bigrat_ops::Maybe r = op(bv.unwrap<BigRat>(args[0]).value);
  // Returns before get, so a failed operation interns nothing.
  if (!r) return std::nullopt;
  return bv.get(BigRat(std::move(*r)));
}

// Gives floor the exact signature of RatOp, so that rat_unary can take it as a pointer.
bigrat_ops::Maybe floor_of(const mpq_class& a) { return bigrat_ops::floor(a); }
bigrat_ops::Maybe ceil_of(const mpq_class& a) { return bigrat_ops::ceil(a); }

// The order matters: the base comes first and the exponent second, so ids of 2 and 3 give the id
// of 8.
std::optional<Value> rat_pow(const BaseValues& bv, std::span<const Value> args) {
  expect_args(args, 2);
  bigrat_ops::Maybe r = bigrat_ops::pow(bv.unwrap<BigRat>(args[0]).value, bv.unwrap<BigRat>(args[1]).value);
  if (!r) return std::nullopt;
  return bv.get(BigRat(std::move(*r)));
}
std::optional<Value> rat_sqrt(const BaseValues& bv, std::span<const Value> args) {
  return rat_unary(bv, args, bigrat_ops::sqrt);
}
std::optional<Value> rat_floor(const BaseValues& bv, std::span<const Value> args) {
  return rat_unary(bv, args, floor_of);
}
std::optional<Value> rat_ceil(const BaseValues& bv, std::span<const Value> args) {
  return rat_unary(bv, args, ceil_of);
}

// Takes any number of strings and joins them in argument order: "ab", "c" and "d" give "abcd", and
// no arguments give the empty string. It always yields a value or throws.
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
