// Random instance data over a model's namespace: the seeded first row at
// the generator's level, the failures that carry no frame, and the
// element budget.
#include <gtest/gtest.h>

#include "corvane_zelqa_compiler/generation/random_data_generator.h"
#include "corvane_zelqa_compiler/generation/range_sampling.h"
#include "corvane_zelqa_compiler/tests/compiler_test_util.h"

namespace random_data_generator_test {

using namespace corvane::compiler;
using namespace corvane::compiler::compiler_testing;
using corvane::Symbol;
namespace model = corvane::model;
namespace ast = corvane::ast;

// N natural, c float of shape (N,), x binary over (N,).
ModelBuilder first_row_model() {
  // `c` takes its length from `N`, so the size of the array in the first row depends on the number
  // drawn for `N`; `x` is a decision variable and gets no generated data, which is why the test
  // below counts two placeholders and not three.
  ModelBuilder m;
  m.natural("N");
  m.vector("c", u_var("N"));
  m.variable("x", {u_var("N")}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  return m;
}

// Options are looked up by placeholder name, so the keys must match the names declared in
// `first_row_model`.
GenerationOptionsMap first_row_options() {
  GenerationOptionsMap options;
  GenerationOptions n = GenerationOptions::standard();
  // The upper end is open: 20 itself is outside the range, and a natural `N` can be 10 to 19.
  n.value = value_range_closed_open(10.0, 20.0);
  options["N"] = n;
  GenerationOptions c = GenerationOptions::standard();
  c.value = value_range_closed(-1.0, 1.0);
  options["c"] = c;
  return options;
}

TEST(RandomDataGenerator, FirstRowChain) {
  const ModelBuilder m = first_row_model();
  // The seed 123 fixes the whole row. The expected numbers below hold for this seed, these ranges
  // and this model together, so a change to one of them calls for new numbers.
  auto r = generate_random_data(placeholder_schemas(m.ns()), m.ns(), 123, GenerationOptions::standard(),
                                first_row_options());
  ASSERT_TRUE(r.ok()) << r.error().error.message();
  const GeneratedData& d = r.value();
  ASSERT_EQ(d.placeholders.size(), 2U);
  EXPECT_EQ(d.placeholders[0].first, sym("N"));
  // The drawn `N` is 11, which lies in [10, 20), and the same 11 must come back as the length of
  // `c`.
  EXPECT_EQ(std::get<model::ElementValue>(d.placeholders[0].second.v), model::ElementValue::scalar(ast::Number(11)));
  const auto& c = std::get<model::PlaceholderValue::Array>(d.placeholders[1].second.v);
  const auto& floats = std::get<model::NumericStorage>(c.data).float_data();
  // This has to be a fatal assertion, since `floats[10]` below would read past the end of a
  // shorter array.
  ASSERT_EQ(floats.size(), 11U);
  // The doubles are compared exactly, without a tolerance, so a change in the order of draws or in
  // the arithmetic that maps a draw into [-1, 1] shows up here. Index 0 and index 10 are the two
  // ends of the 11 elements.
  EXPECT_EQ(floats[0], 0.9391445850004434);
  EXPECT_EQ(floats[10], 0.531258381213684);
}

TEST(RandomDataGenerator, FailuresWithoutFrames) {
  // A placeholder the schemas do not hold is the internal E-IG0004.
  const ModelBuilder m = first_row_model();
  // The first argument, the schemas, is empty while the namespace still declares `N`; the lookup
  // therefore fails at `N`, before a value is produced.
  auto missing = generate_random_data({}, m.ns(), 1, GenerationOptions::standard(), {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().error.message(),
            "Internal error: no schema found for placeholder `N` (declared as " +
                m.ns().placeholders().find(sym("N"))->second.inner.repr_text() +
                ") while generating random instance data.");
  EXPECT_TRUE(missing.error().call_stack.frames.empty());
  // A category label needs options of its own, even with a default.
  ModelBuilder labelled;
  labelled.label("C");
  // Here the schemas are complete and the default options are given, but the map of options by
  // name is empty, so nothing speaks for `C` itself.
  auto label = generate_random_data(placeholder_schemas(labelled.ns()), labelled.ns(), 1,
                                    GenerationOptions::standard(), {});
  ASSERT_FALSE(label.ok());
  EXPECT_EQ(label.error().error.message(),
            "Missing value for category label `C`.\n\nPossible fix: provide its labels in the instance data or "
            "generation config.");
}

TEST(RandomDataGenerator, ElementBudget) {
  ModelBuilder m;
  m.placeholder("big", model::DtypeAnnotation{ast::ScalarKind::Float}, 2);
  GenerationOptionsMap options;
  GenerationOptions big = GenerationOptions::standard();
  // Both ends of the closed range are equal, which leaves one possible length per axis. With two
  // axes that is 2^20 * 2^20 = 2^40 = 1099511627776 elements, the number in the expected message.
  big.size = size_range_closed(std::uint64_t{1} << 20, std::uint64_t{1} << 20);
  options["big"] = big;
  try {
    (void)generate_random_data(placeholder_schemas(m.ns()), m.ns(), 1, GenerationOptions::standard(), options);
    // Reached when nothing is thrown, and also if the excess came back as an error result: the
    // budget is reported by exception, unlike the failures in the test above.
    FAIL();
  } catch (const GenerationTooLarge& e) {
    EXPECT_STREQ(e.what(),
                 "random instance data for `big` needs 1099511627776 elements, more than this machine can "
                 "hold");
  }
}

}  // namespace random_data_generator_test
