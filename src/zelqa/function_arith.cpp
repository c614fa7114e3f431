// Function arithmetic: sums, differences and products with kind promotion,
// cancellation of terms that sum to exactly 0, and reuse of an operand's
// storage for the result.
#include <cmath>
#include <type_traits>

#include "zelqa/function.h"

namespace zelqa {

using corvane::Unit;
using Status = Result<Unit, CoefficientError>;

namespace {

// Gives the key under which a map kind stores its constant term; for a monomial that is the key
// without ids.
template <class K>
K constant_key() {
  if constexpr (std::is_same_v<K, MonomialKey>) {
    return MonomialKey();
  } else {
    return K::constant();
  }
}

// A key of a lower (or the same) map kind as a key of `To`.
template <class To, class From>
To convert_key(const From& k) {
  if constexpr (std::is_same_v<To, From>) {
    return k;
  } else {
    return To::from(k);
  }
}

// The rank equals the position of the map in Function::Data, so comparing two ranks compares
// promotion order.
template <class Map>
constexpr int rank() {
  if constexpr (std::is_same_v<Map, LinearTerms>) return 2;
  if constexpr (std::is_same_v<Map, QuadraticTerms>) return 3;
  return 4;
}

// Adds every term of `source` into `target` (a map of the same or a higher kind).
template <class Target, class Source>
Status merge_terms(Target& target, const Source& source) {
  using TK = typename Target::key_type;
  for (const auto& [k, c] : source) {
    auto st = add_term(target, convert_key<TK>(k), c);
    // Terms merged before a refused sum stay in the target. This is one reason why the left
    // operand is unspecified after an error.
    if (!st.ok()) return st;
  }
  return Unit{};
}

// c1 * c2 for a product term: a NaN is a fault, an overflow is refused, and
// an underflow to 0 yields nothing (the term is dropped).
Result<std::optional<double>, CoefficientError> checked_product(double a, double b) {
  double p = a * b;
  // The three outcomes must be told apart in this order. For example, 1e200 * 1e200 is refused as
  // infinite, 1e-200 * 1e-200 gives an empty optional, and 2 * 3 gives 6.
  detail::check_not_nan(p);
  if (std::isinf(p)) return corvane::err(CoefficientError::Infinite);
  if (p == 0) return std::optional<double>();
  return std::optional<double>(p);
}

// Multiplies every coefficient by c in place; terms that underflow to 0 are removed.
template <class Map>
Status scale_terms(Map& map, double c) {
  // Keys of vanished terms are copied and erased after the loop, so that the map does not change
  // shape while the iterator walks it.
  std::vector<typename Map::key_type> vanished;
  for (auto it = map.begin(); it != map.end(); ++it) {
    auto p = checked_product(it->second, c);
    // Coefficients visited earlier are already scaled when this returns, so a failed call leaves
    // the map partly changed.
    if (!p.ok()) return corvane::err(p.error());
    if (*p) {
      it.value() = **p;
    } else {
      vanished.push_back(it->first);
    }
  }
  for (const auto& k : vanished) map.unordered_erase(k);
  return Unit{};
}

}  // namespace

// The operations behind the in-place methods, with access to the variant of both operands. They
// write the result into lhs and may use up rhs as storage, so callers must pass an rhs they no
// longer need.
struct FunctionOps {
  using Data = Function::Data;

  static Status add_constant(Function& lhs, double c) {
    switch (lhs.data_.index()) {
      case 0:
        lhs.data_.emplace<1>(c);
        return Unit{};
      case 1: {
        double s = std::get<1>(lhs.data_) + c;
        detail::check_not_nan(s);
        if (std::isinf(s)) return corvane::err(CoefficientError::Infinite);
        // Constants that cancel, such as 2 + (-2), fall back to Zero. Maps behave differently: x1
        // + (-x1) keeps its kind and ends as an empty Linear.
        if (s == 0) {
          lhs.data_.emplace<0>();
        } else {
          lhs.data_.emplace<1>(s);
        }
        return Unit{};
      }
      case 2:
        return add_term(std::get<2>(lhs.data_), LinearTermKey::constant(), c);
      case 3:
        return add_term(std::get<3>(lhs.data_), QuadraticTermKey::constant(), c);
      default:
        return add_term(std::get<4>(lhs.data_), MonomialKey(), c);
    }
  }

  // lhs += map M (held by rhs).
  template <class M>
  static Status add_map(Function& lhs, Function& rhs, M& m) {
    // The reference m points into rhs.data_, so all merging into m has to be finished before
    // rhs.data_ is moved to lhs.
    switch (lhs.data_.index()) {
      case 0:
        lhs.data_ = std::move(rhs.data_);
        return Unit{};
      case 1: {
        // The constant is folded into the right map first, and that map then replaces it: 5 + (x1
        // + 2) turns the right side into x1 + 7 and hands it to lhs without copying the terms.
        auto st = add_term(m, constant_key<typename M::key_type>(), std::get<1>(lhs.data_));
        if (!st.ok()) return st;
        lhs.data_ = std::move(rhs.data_);
        return Unit{};
      }
      default:
        break;
    }
    // Here both sides are maps. The reference left points into lhs.data_, so it must not be used
    // once lhs.data_ has been assigned; the branches that assign return at once.
    return std::visit(
        [&](auto& left) -> Status {
          using L = std::decay_t<decltype(left)>;
          if constexpr (std::is_same_v<L, std::monostate> || std::is_same_v<L, double>) {
            return Unit{};  // handled above
          } else if constexpr (rank<L>() < rank<M>()) {
            // The left map is of a lower kind and cannot hold the right keys, so its terms are
            // widened into the right map, which becomes the result. A Linear plus a Quadratic thus
            // ends as a Quadratic.
            auto st = merge_terms(m, left);
            if (!st.ok()) return st;
            lhs.data_ = std::move(rhs.data_);
            return Unit{};
          } else if constexpr (rank<L>() == rank<M>()) {
            // The smaller map is merged into the larger one (ties: into the left).
            if (left.size() < m.size()) {
              auto st = merge_terms(m, left);
              if (!st.ok()) return st;
              lhs.data_ = std::move(rhs.data_);
              return Unit{};
            }
            return merge_terms(left, m);
          } else {
            // The left map already has the higher kind, so it stays in place and takes the widened
            // right terms.
            return merge_terms(left, m);
          }
        },
        lhs.data_);
  }

  static Status add(Function& lhs, Function& rhs) {
    switch (rhs.data_.index()) {
      // Adding Zero leaves lhs with its kind, even when that is an empty map.
      case 0:
        return Unit{};
      case 1:
        return add_constant(lhs, std::get<1>(rhs.data_));
      case 2:
        return add_map(lhs, rhs, std::get<2>(rhs.data_));
      case 3:
        return add_map(lhs, rhs, std::get<3>(rhs.data_));
      default:
        return add_map(lhs, rhs, std::get<4>(rhs.data_));
    }
  }

  // Multiplies each term of a with each term of b and sums products that share a key. For (x1 + 2)
  // * (x1 + 3) the x1 products 3 and 2 meet in one term with coefficient 5, beside x1*x1 and the
  // constant 6.
  template <class A, class B>
  static Status multiply_terms(Function& lhs, const A& a, const B& b) {
    using R = std::conditional_t<std::is_same_v<A, LinearTerms> && std::is_same_v<B, LinearTerms>, QuadraticTerms,
                                 PolynomialTerms>;
    // The result is built apart because a and b refer to the operands' own maps, which are read
    // until the last product. lhs is replaced only after that, so a refusal in here leaves it as
    // it was.
    R result;
    for (const auto& [k1, c1] : a) {
      for (const auto& [k2, c2] : b) {
        auto p = checked_product(c1, c2);
        if (!p.ok()) return corvane::err(p.error());
        if (!*p) continue;
        Status st = Unit{};
        if constexpr (std::is_same_v<R, QuadraticTerms>) {
          st = add_term(result, linear_key_product(k1, k2), **p);
        } else {
          st = add_term(result, monomial_product(k1, k2), **p);
        }
        if (!st.ok()) return st;
      }
    }
    lhs.data_ = Data(std::in_place_type<R>, std::move(result));
    return Unit{};
  }

  static Status mul(Function& lhs, Function& rhs) {
    const auto r = rhs.data_.index();
    // Zero is settled before anything else, so the branches below meet only constants and maps. A
    // Zero on the right discards the left terms whatever their kind.
    if (r == 0) {
      lhs.data_.emplace<0>();
      return Unit{};
    }
    if (lhs.data_.index() == 0) return Unit{};
    if (r == 1) {
      double c = std::get<1>(rhs.data_);
      if (lhs.data_.index() == 1) {
        auto p = checked_product(std::get<1>(lhs.data_), c);
        if (!p.ok()) return corvane::err(p.error());
        // Two non-zero constants can still underflow, as 1e-200 * 1e-200 does; the product is then
        // Zero and not a Constant holding 0.
        if (*p) {
          lhs.data_.emplace<1>(**p);
        } else {
          lhs.data_.emplace<0>();
        }
        return Unit{};
      }
      return std::visit(
          [&](auto& left) -> Status {
            using L = std::decay_t<decltype(left)>;
            // std::visit instantiates the lambda for each alternative, so the kinds without a map
            // need a branch that compiles, although the checks above have dealt with them.
            if constexpr (std::is_same_v<L, std::monostate> || std::is_same_v<L, double>) {
              return Unit{};
            } else {
              // Scaling keeps the kind: if each term underflows, the result is an empty map and
              // not Zero.
              return scale_terms(left, c);
            }
          },
          lhs.data_);
    }
    // Multiplication commutes, so the right map is scaled where it lies and then handed to lhs,
    // which avoids building a new one.
    if (lhs.data_.index() == 1) {
      double k = std::get<1>(lhs.data_);
      auto st = std::visit(
          [&](auto& right) -> Status {
            using R = std::decay_t<decltype(right)>;
            if constexpr (std::is_same_v<R, std::monostate> || std::is_same_v<R, double>) {
              return Unit{};
            } else {
              return scale_terms(right, k);
            }
          },
          rhs.data_);
      if (!st.ok()) return st;
      lhs.data_ = std::move(rhs.data_);
      return Unit{};
    }
    return std::visit(
        [&](auto& left, auto& right) -> Status {
          using L = std::decay_t<decltype(left)>;
          using R = std::decay_t<decltype(right)>;
          if constexpr (std::is_same_v<L, std::monostate> || std::is_same_v<L, double> ||
                        std::is_same_v<R, std::monostate> || std::is_same_v<R, double>) {
            return Unit{};
          } else {
            // Both references point into the operands, and multiply_terms overwrites lhs.data_, so
            // nothing may read left after this call.
            return multiply_terms(lhs, left, right);
          }
        },
        lhs.data_, rhs.data_);
  }
};

// The right operand is taken by value because FunctionOps may merge into its map and move it away.
// A caller that is done with its function should move it in to spare a copy.
Status Function::add_in_place(Function rhs) { return FunctionOps::add(*this, rhs); }

Status Function::sub_in_place(Function rhs) {
  // a - b is a + (-b): flipping a sign is exact, so every path yields the
  // same coefficients as subtracting term by term.
  rhs.neg_in_place();
  return FunctionOps::add(*this, rhs);
}

Status Function::mul_in_place(Function rhs) { return FunctionOps::mul(*this, rhs); }

namespace {
template <class Op>
Result<Function, CoefficientError> by_value(Function a, Function b, Op op) {
  // Works on its own copy of a. If the operation fails, the half-changed value is dropped and just
  // the error reaches the caller.
  auto st = (a.*op)(std::move(b));
  if (!st.ok()) return corvane::err(st.error());
  return a;
}
}  // namespace

Result<Function, CoefficientError> Function::add(Function a, Function b) {
  return by_value(std::move(a), std::move(b), &Function::add_in_place);
}
Result<Function, CoefficientError> Function::sub(Function a, Function b) {
  return by_value(std::move(a), std::move(b), &Function::sub_in_place);
}
Result<Function, CoefficientError> Function::mul(Function a, Function b) {
  return by_value(std::move(a), std::move(b), &Function::mul_in_place);
}

}  // namespace zelqa
