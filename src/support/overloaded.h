// Overloaded: a visitor made of lambdas, for std::visit.
#pragma once

namespace corvane {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace corvane
