// Decision-variable construction by kind.
#include "zelqa/decision_variable.h"

#include <fmt/format.h>

#include <cmath>

#include "zelqa/float_text.h"

namespace zelqa {

// These names become part of the error texts below. The empty string is returned only for a value
// outside the enumerators.
std::string_view name(Kind k) {
  switch (k) {
    case Kind::Continuous:
      return "Continuous";
    case Kind::Integer:
      return "Integer";
    case Kind::Binary:
      return "Binary";
    case Kind::SemiContinuous:
      return "SemiContinuous";
    case Kind::SemiInteger:
      return "SemiInteger";
  }
  return "";
}

// Each variant reads only the fields that its error was filled with; the others keep their
// defaults and are not printed.
std::string DecisionVariableError::message() const {
  switch (variant) {
    case Variant::BoundInconsistentToKind:
      return fmt::format("Bound for ID={} is inconsistent to kind: kind={}, bound={}", id.value, name(kind),
                         bound.text());
    case Variant::SubstitutedValueOverwrite:
      return fmt::format("Substituted value for ID={} cannot be overwritten: previous={}, new={}, atol={}", id.value,
                         shortest_text(previous_value), shortest_text(value), atol.debug());
    case Variant::SubstitutedValueInconsistent:
      return fmt::format(
          "Substituted value for ID={} is inconsistent: kind={}, bound={}, substituted_value={}, atol={}", id.value,
          name(kind), bound.text(), shortest_text(value), atol.debug());
    case Variant::EmptyBoundIntersection:
      return fmt::format("Empty bound intersection for ID={}: existing bound={}, new bound={}", id.value, bound.text(),
                         new_bound.text());
  }
  return "";
}

// Same cases as message(), but written as a struct with named fields and with numbers in their
// debug form. The doubled braces are fmt's escape for a literal brace.
std::string DecisionVariableError::debug() const {
  switch (variant) {
    case Variant::BoundInconsistentToKind:
      return fmt::format("BoundInconsistentToKind {{ id: {}, kind: {}, bound: {} }}", id, name(kind), bound.debug());
    case Variant::SubstitutedValueOverwrite:
      return fmt::format("SubstitutedValueOverwrite {{ id: {}, previous_value: {}, new_value: {}, atol: {} }}", id,
                         debug_text(previous_value), debug_text(value), atol.debug());
    case Variant::SubstitutedValueInconsistent:
      return fmt::format(
          "SubstitutedValueInconsistent {{ id: {}, kind: {}, bound: {}, substituted_value: {}, atol: {} }}", id,
          name(kind), bound.debug(), debug_text(value), atol.debug());
    case Variant::EmptyBoundIntersection:
      return fmt::format("EmptyBoundIntersection {{ id: {}, existing_bound: {}, new_bound: {} }}", id, bound.debug(),
                         new_bound.debug());
  }
  return "";
}

namespace {

// ceil(l - t) for a finite l, with a zero of either sign stored as +0.0.
double fit_lower(double l, double t) {
  // An infinite end means no limit on that side and is kept as it is.
  if (std::isinf(l)) return l;
  // The tolerance lets an end just past an integer still count as that integer: with t = 1e-6,
  // 2.0000005 gives 2, while 2.1 gives 3. ceil yields -0.0 for values between -1 and 0, hence the
  // next line.
  double r = std::ceil(l - t);
  return r == 0 ? 0.0 : r;
}

// Mirror of fit_lower: with t = 1e-6, 2.9999995 gives 3 and 2.9 gives 2.
double fit_upper(double u, double t) { return std::isinf(u) ? u : std::floor(u + t); }

bool is_integral_kind(Kind k) { return k == Kind::Integer || k == Kind::Binary || k == Kind::SemiInteger; }

}  // namespace

Result<DecisionVariable, DecisionVariableError> DecisionVariable::create(VariableID id, Kind kind, Bound bound,
                                                                         std::optional<double> substituted_value,
                                                                         ATol atol) {
  const double t = atol.value();
  const double l = bound.lower, u = bound.upper;
  // Reports the bound as the caller passed it, not a fitted one.
  auto inconsistent = [&] {
    DecisionVariableError e{DecisionVariableError::Variant::BoundInconsistentToKind, id};
    e.kind = kind;
    e.bound = bound;
    return corvane::err(e);
  };
  Bound fitted = bound;
  switch (kind) {
    case Kind::Continuous:
    case Kind::SemiContinuous:
      break;
    case Kind::Integer:
    case Kind::SemiInteger: {
      double lf = fit_lower(l, t), uf = fit_upper(u, t);
      // No integer lies within the bound: [0.3, 0.7] fits to lower 1 and upper 0. Integer refuses
      // this, while SemiInteger falls back to [0, 0], leaving zero as its only value.
      if (lf > uf) {
        if (kind == Kind::Integer) return inconsistent();
        fitted = Bound{0.0, 0.0};
      } else {
        fitted = Bound{lf, uf};
      }
      break;
    }
    case Kind::Binary:
      // Refuses a bound that lies wholly above 1 or wholly below 0, beyond the tolerance.
      if (l > 1 + t || u < 0 - t) return inconsistent();
      // A lower end above the tolerance rules out 0, so [0.2, 3] becomes [1, 1].
      if (l > t) {
        fitted = Bound{1.0, 1.0};
      } else {
        // 0 is allowed here, and 1 is too if the upper end reaches it within the tolerance: [-5,
        // 0.4] becomes [0, 0] and [-5, 7] becomes [0, 1].
        fitted = Bound{0.0, u < 1 - t ? 0.0 : 1.0};
      }
      break;
  }
  if (substituted_value) {
    double x = *substituted_value;
    // NaN needs its own test because every comparison with it is false. The value is held against
    // the fitted bound: for an Integer with bound [0.5, 3.5] and t = 1e-6, the value 0.7 fails
    // because the bound has become [1, 3]. For integral kinds 2.999 fails too, being 0.001 away
    // from 3.
    bool bad = std::isnan(x) || x < fitted.lower - t || x > fitted.upper + t ||
               (is_integral_kind(kind) && std::fabs(std::round(x) - x) >= t);
    if (bad) {
      DecisionVariableError e{DecisionVariableError::Variant::SubstitutedValueInconsistent, id};
      e.kind = kind;
      // The error shows the fitted bound, the one the value was compared with.
      e.bound = fitted;
      e.value = x;
      e.atol = atol;
      return corvane::err(e);
    }
  }
  // The value is stored as given, not rounded, so an integral variable may hold one slightly off
  // an integer. Name, subscripts, parameters and description start out empty.
  return DecisionVariable(id, kind, fitted, substituted_value);
}

}  // namespace zelqa
