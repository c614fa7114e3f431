// Result<T, E>: the value-or-error return type used across the core.
// Errors travel as values; exceptions are reserved for internal faults
// (InternalError) and are translated once, at the Python boundary.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "support/internal_error.h"

namespace corvane {

// The value of a Result<Unit, E> that succeeds with nothing to say.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

template <class E>
struct Err {
  E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& e) {
  return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
    requires std::is_constructible_v<E, F&&>
  Result(Err<F> e) : state_(std::in_place_index<1>, std::move(e.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& { check(true); return std::get<0>(state_); }
  T& value() & { check(true); return std::get<0>(state_); }
  T&& value() && { check(true); return std::get<0>(std::move(state_)); }

  const E& error() const& { check(false); return std::get<1>(state_); }
  E& error() & { check(false); return std::get<1>(state_); }
  E&& error() && { check(false); return std::get<1>(std::move(state_)); }

  const T* operator->() const { return &value(); }
  const T& operator*() const& { return value(); }

  // Maps the value, keeping the error.
  template <class F>
  auto map(F&& f) && -> Result<std::invoke_result_t<F, T&&>, E> {
    if (ok()) return std::forward<F>(f)(std::move(*this).value());
    return Err<E>{std::move(*this).error()};
  }

  // Maps the error, keeping the value; used to add a frame on the way out.
  template <class F>
  auto map_error(F&& f) && -> Result<T, std::invoke_result_t<F, E&&>> {
    if (!ok()) return Err<std::invoke_result_t<F, E&&>>{std::forward<F>(f)(std::move(*this).error())};
    return std::move(*this).value();
  }

 private:
  void check(bool want_value) const {
    if (ok() != want_value) {
      throw InternalError(want_value ? "Result holds an error, but its value was read"
                                     : "Result holds a value, but its error was read");
    }
  }
  std::variant<T, E> state_;
};

}  // namespace corvane

// Early return of the error of an expression that yields a Result; evaluates
// to the value otherwise (a GNU statement expression, supported by g++ and clang).
// Never use it inside a braced initializer after other members: g++ returns
// from the statement expression without destroying the members already
// built, and they leak. Bind the value to a local first.
#define CORVANE_TRY(expr)                                            \
  ({                                                                 \
    auto corvane_try_result_ = (expr);                               \
    if (!corvane_try_result_.ok())                                   \
      return ::corvane::Err{std::move(corvane_try_result_).error()}; \
    std::move(corvane_try_result_).value();                          \
  })
