// The primitive mechanism of the sorts: from one native function (native
// argument and result types, no Values) the templates here make the
// primitive (its type constraint and apply), its backend copy and, for the
// types with a literal form, its validator. ValueCodec<T> says how a native
// type is stored in a Value, which sort holds it and how it is written as
// a literal. A native result std::optional<R> without a value is the
// primitive's "no result"; any other result always exists.
//
// Primitives whose computation already exists as an ExternalFunction (the
// container and big-rational constructors of core-relations) are
// registered through external_primitive, which hands out copies of that
// function as the backend copy: they are never written twice.
#pragma once

#include <absl/container/inlined_vector.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/base_values/big_number.h"
#include "sarvik/core-relations/base_values/boxed.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/front_end/front_end_host.h"
#include "sarvik/front_end/primitive.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/front_end/type_constraint.h"
#include "sarvik/numeric-id/ordered_double.h"
#include "sarvik/sarvik-ast/literal.h"
#include "support/internal_error.h"

namespace sarvik {

// The base-value registry of the state a primitive runs in.
inline BaseValues& state_base_values(ExecutionState& state) {
  Database* db = state.database();
  if (db == nullptr) throw corvane::InternalError("a primitive needs a state over a database");
  return db->base_values();
}

// How a native type lives in a Value. `Stored` is the type registered
// with BaseValues and the sort's value type; has_literal tells whether
// validators can read and write it as a literal; in_value, when present
// and true, that the Value is the native value itself, read and written
// without the base values.
template <class T>
struct ValueCodec;

template <>
struct ValueCodec<bool> {
  using Stored = bool;
  static constexpr bool has_literal = true;
  static constexpr bool in_value = true;
  // Any non-zero Value reads as true; writes are 0 or 1.
  static bool decode(const BaseValues&, Value v) { return v.raw() != 0; }
  static Value encode(const BaseValues&, bool b) { return Value(b ? 1 : 0); }
  static std::optional<bool> from_literal(const Literal& l) {
    if (l.kind() != Literal::Kind::Bool) return std::nullopt;
    return l.as_bool();
  }
  static Literal to_literal(bool b) { return Literal::boolean(b); }
};

template <>
struct ValueCodec<Unit> {
  using Stored = Unit;
  static constexpr bool has_literal = true;
  static constexpr bool in_value = true;
  static Unit decode(const BaseValues&, Value) { return Unit{}; }
  static Value encode(const BaseValues&, Unit) { return Value(0); }
  static std::optional<Unit> from_literal(const Literal& l) {
    if (l.kind() != Literal::Kind::Unit) return std::nullopt;
    return Unit{};
  }
  static Literal to_literal(Unit) { return Literal::unit(); }
};

template <>
struct ValueCodec<std::int64_t> {
  using Stored = std::int64_t;
  static constexpr bool has_literal = true;
  static std::int64_t decode(const BaseValues& bv, Value v) { return bv.unwrap<std::int64_t>(v); }
  static Value encode(const BaseValues& bv, std::int64_t i) { return bv.get(i); }
  static std::optional<std::int64_t> from_literal(const Literal& l) {
    if (l.kind() != Literal::Kind::Int) return std::nullopt;
    return l.as_int();
  }
  static Literal to_literal(std::int64_t i) { return Literal::integer(i); }
};

template <>
struct ValueCodec<OrderedDouble> {
  using Stored = OrderedDouble;
  static constexpr bool has_literal = true;
  static OrderedDouble decode(const BaseValues& bv, Value v) { return bv.unwrap<OrderedDouble>(v); }
  static Value encode(const BaseValues& bv, OrderedDouble d) { return bv.get(d); }
  static std::optional<OrderedDouble> from_literal(const Literal& l) {
    if (l.kind() != Literal::Kind::Float) return std::nullopt;
    return OrderedDouble(l.as_float());
  }
  static Literal to_literal(OrderedDouble d) { return Literal::floating(d.value()); }
};

// Text is stored boxed: the box is its own type identity in the registry.
template <>
struct ValueCodec<std::string> {
  using Stored = Boxed<std::string>;
  static constexpr bool has_literal = true;
  static std::string decode(const BaseValues& bv, Value v) { return bv.unwrap<Stored>(v).value; }
  static Value encode(const BaseValues& bv, std::string s) { return bv.get(Stored(std::move(s))); }
  static std::optional<std::string> from_literal(const Literal& l) {
    if (l.kind() != Literal::Kind::String) return std::nullopt;
    return l.as_string();
  }
  static Literal to_literal(std::string s) { return Literal::string(std::move(s)); }
};

// Big numbers have no literal: their terms are calls.
template <class T>
  requires std::is_same_v<T, BigInt> || std::is_same_v<T, BigRat>
struct ValueCodec<T> {
  using Stored = T;
  static constexpr bool has_literal = false;
  static T decode(const BaseValues& bv, Value v) { return bv.unwrap<T>(v); }
  static Value encode(const BaseValues& bv, T x) { return bv.get(std::move(x)); }
};

namespace primitive_templates_detail {

template <class R>
struct ResultOf {
  using Type = R;
  static std::optional<R> lift(R r) { return std::optional<R>(std::move(r)); }
};
template <class R>
struct ResultOf<std::optional<R>> {
  using Type = R;
  static std::optional<R> lift(std::optional<R> r) { return r; }
};

template <class T>
using Plain = std::remove_cvref_t<T>;

template <class T>
constexpr bool in_value() {
  if constexpr (requires { ValueCodec<T>::in_value; }) {
    return ValueCodec<T>::in_value;
  } else {
    return false;
  }
}

// The literal of argument i, or the validator's internal errors.
template <class T>
T literal_argument(const TermDag& termdag, std::span<const TermId> args, std::size_t i) {
  if (i >= args.size()) throw corvane::InternalError("wrong number of arguments");
  const Term& term = termdag.get(args[i]);
  if (term.kind() != Term::Kind::Lit) throw corvane::InternalError("Argument " + std::to_string(i) + " is not a literal");
  std::optional<T> value = ValueCodec<T>::from_literal(term.literal());
  if (!value) throw corvane::InternalError("Failed to extract literal for argument " + std::to_string(i));
  return std::move(*value);
}

void expect_arity(std::span<const Value> args, std::size_t arity);

}  // namespace primitive_templates_detail

// The sort that stores native type T.
template <class T>
SortPtr sort_of(const TypeInfo& type_info) {
  return type_info.get_sort_by_value_type<typename ValueCodec<T>::Stored>();
}

// A fixed-signature primitive over a native function R(A...).
template <class R, class... A>
class FixedPrimitive final : public Primitive {
 public:
  using Function = R (*)(A...);
  static constexpr std::size_t kArity = sizeof...(A);

  FixedPrimitive(std::string name, Function function, std::vector<SortPtr> signature)
      : name_(std::move(name)), function_(function), signature_(std::move(signature)) {}

  std::string name() const override { return name_; }
  std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const override {
    return SimpleTypeConstraint(name_, signature_, span).into_box();
  }
  // Over values held in the Value itself, the native function (which
  // keeps no state) reads and makes no base value: the guards and
  // connectives of the term encoding's rebuild rules.
  bool is_pure() const override {
    return (primitive_templates_detail::in_value<Result>() && ... &&
            primitive_templates_detail::in_value<primitive_templates_detail::Plain<A>>());
  }
  std::optional<Value> apply(ExecutionState& state, std::span<const Value> args) const override {
    primitive_templates_detail::expect_arity(args, kArity);
    const BaseValues& bv = state_base_values(state);
    return call(bv, args, std::index_sequence_for<A...>());
  }
  Function function() const { return function_; }

 private:
  using Result = typename primitive_templates_detail::ResultOf<R>::Type;

  template <std::size_t... I>
  std::optional<Value> call(const BaseValues& bv, std::span<const Value> args, std::index_sequence<I...>) const {
    std::optional<Result> r = primitive_templates_detail::ResultOf<R>::lift(
        function_(ValueCodec<primitive_templates_detail::Plain<A>>::decode(bv, args[I])...));
    if (!r) return std::nullopt;
    return ValueCodec<Result>::encode(bv, std::move(*r));
  }

  std::string name_;
  Function function_;
  std::vector<SortPtr> signature_;
};

// The validator of the same native function, on literal terms.
template <class R, class... A>
class FixedValidator final : public PrimitiveValidator {
 public:
  using Function = R (*)(A...);
  explicit FixedValidator(Function function) : function_(function) {}

  std::optional<TermId> validate(TermDag& termdag, std::span<const TermId> args) const override {
    return call(termdag, args, std::index_sequence_for<A...>());
  }

 private:
  using Result = typename primitive_templates_detail::ResultOf<R>::Type;

  template <std::size_t... I>
  TermId call(TermDag& termdag, std::span<const TermId> args, std::index_sequence<I...>) const {
    // Arguments are read in order: every check of argument 0 comes first.
    std::tuple<primitive_templates_detail::Plain<A>...> values{
        primitive_templates_detail::literal_argument<primitive_templates_detail::Plain<A>>(termdag, args, I)...};
    std::optional<Result> r = primitive_templates_detail::ResultOf<R>::lift(function_(std::get<I>(values)...));
    if (!r) throw corvane::InternalError("Primitive operation failed");
    return termdag.lit(ValueCodec<Result>::to_literal(std::move(*r)));
  }

  Function function_;
};

// Registers the fixed-signature primitive `name` over `function`, its
// sorts fetched by value type (arguments, then the result), with its
// validator when every type has a literal form.
template <class R, class... A>
void add_fixed_primitive(FrontEndHost& host, std::string name, R (*function)(A...)) {
  using Result = typename primitive_templates_detail::ResultOf<R>::Type;
  const TypeInfo& info = host.type_info();
  std::vector<SortPtr> signature{sort_of<primitive_templates_detail::Plain<A>>(info)..., sort_of<Result>(info)};
  auto primitive = std::make_shared<FixedPrimitive<R, A...>>(std::move(name), function, std::move(signature));
  std::optional<std::shared_ptr<const PrimitiveValidator>> validator;
  if constexpr ((ValueCodec<Result>::has_literal && ... && ValueCodec<primitive_templates_detail::Plain<A>>::has_literal)) {
    validator = std::make_shared<FixedValidator<R, A...>>(function);
  }
  host.add_primitive(std::move(primitive), std::move(validator));
}

// A primitive over any number of arguments of one type, zero included.
template <class R, class T>
class VariadicPrimitive final : public Primitive {
 public:
  using Function = R (*)(std::span<const T>);

  VariadicPrimitive(std::string name, Function function, SortPtr argument_sort, SortPtr result_sort)
      : name_(std::move(name)),
        function_(function),
        argument_sort_(std::move(argument_sort)),
        result_sort_(std::move(result_sort)) {}

  std::string name() const override { return name_; }
  std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const override {
    return SameSortTypeConstraint(name_, span)
        .with_all_arguments_sort(argument_sort_)
        .with_output_sort(result_sort_)
        .into_box();
  }
  // As a fixed-signature primitive's.
  bool is_pure() const override {
    return primitive_templates_detail::in_value<Result>() && primitive_templates_detail::in_value<T>();
  }
  std::optional<Value> apply(ExecutionState& state, std::span<const Value> args) const override {
    const BaseValues& bv = state_base_values(state);
    absl::InlinedVector<T, 8> values;
    values.reserve(args.size());
    for (Value v : args) values.push_back(ValueCodec<T>::decode(bv, v));
    std::optional<Result> r = primitive_templates_detail::ResultOf<R>::lift(function_(values));
    if (!r) return std::nullopt;
    return ValueCodec<Result>::encode(bv, std::move(*r));
  }

 private:
  using Result = typename primitive_templates_detail::ResultOf<R>::Type;

  std::string name_;
  Function function_;
  SortPtr argument_sort_;
  SortPtr result_sort_;
};

// A variadic validator yields no result for an argument that is not a
// literal of the argument type.
template <class R, class T>
class VariadicValidator final : public PrimitiveValidator {
 public:
  using Function = R (*)(std::span<const T>);
  explicit VariadicValidator(Function function) : function_(function) {}

  std::optional<TermId> validate(TermDag& termdag, std::span<const TermId> args) const override {
    absl::InlinedVector<T, 8> values;
    values.reserve(args.size());
    for (TermId id : args) {
      const Term& term = termdag.get(id);
      if (term.kind() != Term::Kind::Lit) return std::nullopt;
      std::optional<T> value = ValueCodec<T>::from_literal(term.literal());
      if (!value) return std::nullopt;
      values.push_back(std::move(*value));
    }
    std::optional<Result> r = primitive_templates_detail::ResultOf<R>::lift(function_(values));
    if (!r) return std::nullopt;
    return termdag.lit(ValueCodec<Result>::to_literal(std::move(*r)));
  }

 private:
  using Result = typename primitive_templates_detail::ResultOf<R>::Type;
  Function function_;
};

template <class R, class T>
void add_variadic_primitive(FrontEndHost& host, std::string name, R (*function)(std::span<const T>)) {
  using Result = typename primitive_templates_detail::ResultOf<R>::Type;
  const TypeInfo& info = host.type_info();
  auto primitive = std::make_shared<VariadicPrimitive<R, T>>(std::move(name), function, sort_of<T>(info),
                                                             sort_of<Result>(info));
  std::optional<std::shared_ptr<const PrimitiveValidator>> validator;
  if constexpr (ValueCodec<T>::has_literal && ValueCodec<Result>::has_literal) {
    validator = std::make_shared<VariadicValidator<R, T>>(function);
  }
  host.add_primitive(std::move(primitive), std::move(validator));
}

// The type constraint of a call at a span.
using ConstraintFactory = std::function<std::unique_ptr<TypeConstraint>(const Span&)>;

// A primitive whose computation is an existing ExternalFunction. The
// functions of core-relations keep no state, so apply may share one
// object between threads; the backend gets a copy of its own.
class ExternalPrimitive final : public Primitive {
 public:
  ExternalPrimitive(std::string name, ConstraintFactory constraint, std::unique_ptr<ExternalFunction> function)
      : name_(std::move(name)), constraint_(std::move(constraint)), function_(std::move(function)) {}

  std::string name() const override { return name_; }
  std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const override { return constraint_(span); }
  std::optional<Value> apply(ExecutionState& state, std::span<const Value> args) const override {
    return function_->invoke(state, args);
  }
  std::unique_ptr<ExternalFunction> make_external_function(std::shared_ptr<const Primitive>) const override {
    return function_->clone();
  }

 private:
  std::string name_;
  ConstraintFactory constraint_;
  std::shared_ptr<ExternalFunction> function_;
};

// The fixed-signature constraint of `name` over `signature` (arguments,
// then the result), for external primitives.
ConstraintFactory simple_constraint(std::string name, std::vector<SortPtr> signature);
// Every argument of `argument_sort`, any number of them, the result of
// `result_sort`.
ConstraintFactory uniform_constraint(std::string name, SortPtr argument_sort, SortPtr result_sort);

// The comparisons shared by the number sorts, over T's own order: the
// unit-valued forms exist only when the comparison holds.
template <class T>
struct Comparisons {
  static std::optional<Unit> less(T a, T b) { return a < b ? std::optional<Unit>(Unit{}) : std::nullopt; }
  static std::optional<Unit> greater(T a, T b) { return a > b ? std::optional<Unit>(Unit{}) : std::nullopt; }
  static std::optional<Unit> less_eq(T a, T b) { return a <= b ? std::optional<Unit>(Unit{}) : std::nullopt; }
  static std::optional<Unit> greater_eq(T a, T b) { return a >= b ? std::optional<Unit>(Unit{}) : std::nullopt; }
  static bool bool_eq(T a, T b) { return a == b; }
  static bool bool_less(T a, T b) { return a < b; }
  static bool bool_greater(T a, T b) { return a > b; }
  static bool bool_less_eq(T a, T b) { return a <= b; }
  static bool bool_greater_eq(T a, T b) { return a >= b; }
  // a on a tie, as b only wins when strictly smaller.
  static T min(T a, T b) { return b < a ? b : a; }
  // b on a tie.
  static T max(T a, T b) { return a > b ? a : b; }
};

// "<", ">", "<=", ">=" in that order.
template <class T>
void add_unit_comparisons(FrontEndHost& host) {
  add_fixed_primitive(host, "<", &Comparisons<T>::less);
  add_fixed_primitive(host, ">", &Comparisons<T>::greater);
  add_fixed_primitive(host, "<=", &Comparisons<T>::less_eq);
  add_fixed_primitive(host, ">=", &Comparisons<T>::greater_eq);
}

// "bool-=", "bool-<", "bool->", "bool-<=", "bool->=" in that order.
template <class T>
void add_bool_comparisons(FrontEndHost& host) {
  add_fixed_primitive(host, "bool-=", &Comparisons<T>::bool_eq);
  add_fixed_primitive(host, "bool-<", &Comparisons<T>::bool_less);
  add_fixed_primitive(host, "bool->", &Comparisons<T>::bool_greater);
  add_fixed_primitive(host, "bool-<=", &Comparisons<T>::bool_less_eq);
  add_fixed_primitive(host, "bool->=", &Comparisons<T>::bool_greater_eq);
}

}  // namespace sarvik
