// Coefficients, bounds, float texts and the default tolerance.
#include "zelqa/scalars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/log.h"
#include "zelqa/float_text.h"

namespace zelqa {
namespace scalars_test {

using corvane::LogLevel;

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(FloatText, ShortestAndDebugForms) {
  struct Case {
    double x;
    const char* shortest;
    const char* debug;
  };
  // The shortest form writes out all digits even for 1e21, and a whole number gets no decimal
  // point. The debug form marks whole numbers with .0 and changes to an exponent at both ends:
  // 1e-4 is still written out and 1e-6 is not, 1e15 is and 2e16 is not.
  const Case cases[] = {
      {2.0, "2", "2.0"},
      {0.0, "0", "0.0"},
      {-0.0, "-0", "-0.0"},
      {1e-6, "0.000001", "1e-6"},
      {1.5e-7, "0.00000015", "1.5e-7"},
      {2e16, "20000000000000000", "2e16"},
      {1e21, "1000000000000000000000", "1e21"},
      {0.1, "0.1", "0.1"},
      {-3.0, "-3", "-3.0"},
      {1e-4, "0.0001", "0.0001"},
      {1e15, "1000000000000000", "1000000000000000.0"},
      {inf, "inf", "inf"},
      {-inf, "-inf", "-inf"},
      {nan, "NaN", "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortest_text(c.x), c.shortest) << c.shortest;
    EXPECT_EQ(debug_text(c.x), c.debug) << c.debug;
  }
}

TEST(Coefficient, TryFromChecksInOrder) {
  // Negative zero compares equal to zero and is refused like it.
  EXPECT_EQ(Coefficient::try_from(-0.0).error(), CoefficientError::Zero);
  EXPECT_EQ(Coefficient::try_from(nan).error(), CoefficientError::NaN);
  EXPECT_EQ(Coefficient::try_from(-inf).error(), CoefficientError::Infinite);
  // The smallest positive double passes unchanged, so the check is for exact zero and applies no
  // tolerance.
  EXPECT_EQ(Coefficient::try_from(5e-324).value().value(), 5e-324);
  EXPECT_EQ(Coefficient::try_from(-2.5).value().abs(), 2.5);
}

TEST(Coefficient, Texts) {
  struct Case {
    CoefficientError e;
    const char* message;
    const char* debug;
    // A third wording of the same error, separate from the message and the debug name.
    const char* conversion;
  };
  const Case cases[] = {
      {CoefficientError::Zero, "Coefficient must be non-zero", "Zero", "the coefficient is zero"},
      {CoefficientError::Infinite, "Coefficient must be finite", "Infinite", "the coefficient is infinite"},
      {CoefficientError::NaN, "Coefficient must be not NaN", "NaN", "the coefficient is NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message(c.e), c.message);
    EXPECT_EQ(debug(c.e), c.debug);
    EXPECT_EQ(conversion_text(c.e), c.conversion);
  }
}

TEST(Coefficient, AddCancelsAndRefusesOverflow) {
  auto c = [](double x) { return Coefficient::try_from(x).value(); };
  // A sum has three outcomes: an error, no coefficient, or a coefficient. Since a coefficient
  // cannot be zero, 1.5 - 1.5 succeeds with an empty optional, and the caller has to drop the
  // term.
  EXPECT_FALSE(Coefficient::add(c(1.5), c(-1.5)).value().has_value());
  // The first value() opens the result, the arrow opens the optional, and the last value() gives
  // the double.
  EXPECT_EQ(Coefficient::add(c(1.5), c(1)).value()->value(), 2.5);
  // The sum 1e308 + 1e308 overflows; a function may never hold infinity.
  EXPECT_EQ(Coefficient::add(c(1e308), c(1e308)).error(), CoefficientError::Infinite);
}

TEST(ShapeErrorText, TakesTheDescription) {
  // The prefix is cut at the first separator, so a description that holds a colon itself, as in a:
  // b, survives whole. Text without the prefix or without a separator comes back unchanged.
  EXPECT_EQ(shape_error_text("ShapeError/IncompatibleShape: incompatible shapes"), "incompatible shapes");
  EXPECT_EQ(shape_error_text("ShapeError/OutOfBounds: a: b"), "a: b");
  EXPECT_EQ(shape_error_text("something else: x"), "something else: x");
  EXPECT_EQ(shape_error_text("ShapeError/no separator"), "ShapeError/no separator");
}

TEST(Bound, CreateChecksAndTexts) {
  struct Case {
    double l, u;
    const char* message;  // nullptr: accepted
    const char* debug;
  };
  // The checks have an order that the messages reveal. The pair (inf, 5) is refused for its
  // infinity, though its lower end is also above the upper one. Equal finite ends are accepted as
  // a single point, and an infinite end is shown with a round bracket.
  const Case cases[] = {
      {nan, inf, "lower(NaN) or upper(inf) never be NAN", "NotANumber { lower: NaN, upper: inf }"},
      {inf, inf, "lower(inf) = +inf or upper(inf) = -inf is not allowed", "InvalidInfinity { lower: inf, upper: inf }"},
      {-inf, -inf, "lower(-inf) = +inf or upper(-inf) = -inf is not allowed",
       "InvalidInfinity { lower: -inf, upper: -inf }"},
      {inf, 5, "lower(inf) = +inf or upper(5) = -inf is not allowed", "InvalidInfinity { lower: inf, upper: 5.0 }"},
      {1, 0, "Lower is larger than Upper: lower(1) > upper(0)", "UpperSmallerThanLower { lower: 1.0, upper: 0.0 }"},
      {2, 1, "Lower is larger than Upper: lower(2) > upper(1)", "UpperSmallerThanLower { lower: 2.0, upper: 1.0 }"},
      {2, 2, nullptr, "Bound[2, 2]"},
      {-inf, inf, nullptr, "Bound(-inf, inf)"},
      {-2.5, inf, nullptr, "Bound[-2.5, inf)"},
      {-inf, 3, nullptr, "Bound(-inf, 3]"},
  };
  for (const auto& c : cases) {
    auto b = Bound::create(c.l, c.u);
    if (c.message == nullptr) {
      ASSERT_TRUE(b.ok()) << c.debug;
      EXPECT_EQ(b.value().debug(), c.debug);
    } else {
      ASSERT_FALSE(b.ok()) << c.message;
      EXPECT_EQ(b.error().message(), c.message);
      EXPECT_EQ(b.error().debug(), c.debug);
    }
  }
  // text() gives the interval alone, where debug() puts the word Bound before it.
  EXPECT_EQ(Bound::of_binary().text(), "[0, 1]");
  EXPECT_EQ(Bound::unbounded().text(), "(-inf, inf)");
}

// Holds copies, because the sink receives string views that need not outlive the call.
struct Captured {
  LogLevel level;
  std::string target;
  std::string message;
};

TEST(ATol, DefaultFromEnvironmentText) {
  struct Case {
    // A null pointer stands for a variable that is not set.
    const char* env;
    double value;
    const char* log;  // nullptr: nothing logged
    LogLevel level;
  };
  // The accepted spellings are narrower than strtod's: a leading space and hexadecimal are
  // refused, while .5, 5. and inf pass. NaN does parse as a number and fails the later test for
  // being positive, hence its different message.
  const Case cases[] = {
      {nullptr, 1e-6, nullptr, LogLevel::Info},
      {"1e-3", 0.001, "Using ZELQA_DEFAULT_ATOL environment variable: 0.001", LogLevel::Info},
      {".5", 0.5, "Using ZELQA_DEFAULT_ATOL environment variable: 0.5", LogLevel::Info},
      {"5.", 5, "Using ZELQA_DEFAULT_ATOL environment variable: 5", LogLevel::Info},
      {"inf", inf, "Using ZELQA_DEFAULT_ATOL environment variable: inf", LogLevel::Info},
      {"abc", 1e-6, "Invalid ZELQA_DEFAULT_ATOL value (not a number): 'abc'. Using default 1e-6", LogLevel::Warn},
      {" 1e-3", 1e-6, "Invalid ZELQA_DEFAULT_ATOL value (not a number): ' 1e-3'. Using default 1e-6", LogLevel::Warn},
      {"0x10", 1e-6, "Invalid ZELQA_DEFAULT_ATOL value (not a number): '0x10'. Using default 1e-6", LogLevel::Warn},
      {"1e", 1e-6, "Invalid ZELQA_DEFAULT_ATOL value (not a number): '1e'. Using default 1e-6", LogLevel::Warn},
      {"0", 1e-6, "Invalid ZELQA_DEFAULT_ATOL value (must be positive): 0. Using default 1e-6", LogLevel::Warn},
      {"-1", 1e-6, "Invalid ZELQA_DEFAULT_ATOL value (must be positive): -1. Using default 1e-6", LogLevel::Warn},
      {"NaN", 1e-6, "Invalid ZELQA_DEFAULT_ATOL value (must be positive): NaN. Using default 1e-6", LogLevel::Warn},
      // Not valid UTF-8: silently the default.
      {"\xff", 1e-6, nullptr, LogLevel::Info},
  };
  for (const auto& c : cases) {
    std::vector<Captured> logged;
    // The sink refers to the local list, and the call hands back the sink that was installed
    // before.
    auto previous = corvane::set_log_sink([&](LogLevel l, std::string_view t, std::string_view m) {
      logged.push_back({l, std::string(t), std::string(m)});
    });
    double v = detail::default_atol_from_env(c.env);
    // The old sink returns before any check runs. A failing ASSERT leaves the function at once,
    // and the sink would then still refer to a list that is gone.
    corvane::set_log_sink(std::move(previous));
    EXPECT_EQ(v, c.value) << (c.env ? c.env : "(unset)");
    if (c.log == nullptr) {
      EXPECT_TRUE(logged.empty());
      continue;
    }
    // This must be an ASSERT, since the lines after it index the first entry.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].message, c.log);
    EXPECT_EQ(logged[0].target, "zelqa::atol");
    EXPECT_EQ(logged[0].level, c.level);
  }
  EXPECT_EQ(ATol(1e-6).debug(), "ATol(1e-6)");
}

TEST(ATol, DefaultIsReadOnce) {
  // Reading the default once before the variable is set fixes it for the process; a second read of
  // the environment would give 0.25.
  double first = ATol::get_default().value();
  ::setenv("ZELQA_DEFAULT_ATOL", "0.25", 1);
  EXPECT_EQ(ATol::get_default().value(), first);
  ::unsetenv("ZELQA_DEFAULT_ATOL");
}

}  // namespace scalars_test
}  // namespace zelqa
