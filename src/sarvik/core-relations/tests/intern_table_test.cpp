// Intern tables and the base-value registry: one id per equal value (the
// first interned kept), ids shared by copies, concurrent interning, and the
// printed forms.
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/core-relations/base_values/base_values.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace intern_table_test {

TEST(InternTable, EqualValuesShareOneIdAndTheFirstIsKept) {
  InternTable<OrderedDouble> floats;
  EXPECT_EQ(floats.intern(OrderedDouble(0.0)), Value(0));
  // -0.0 compares equal to 0.0, so it gets the id already given out, and the stored value stays
  // the first one. The sign bit read back is therefore clear.
  EXPECT_EQ(floats.intern(OrderedDouble(-0.0)), Value(0));
  EXPECT_FALSE(std::signbit(floats.get(Value(0)).value()));
  // Two NaNs that differ in sign and payload bits. They must share one id, although plain double
  // comparison calls every NaN unequal, and the bits read back must be those of the first.
  const double nan_a = std::bit_cast<double>(0x7ff8000000000001ull);
  const double nan_b = std::bit_cast<double>(0xfff8000000000002ull);
  Value nan = floats.intern(OrderedDouble(nan_a));
  EXPECT_EQ(nan, Value(1));
  EXPECT_EQ(floats.intern(OrderedDouble(nan_b)), nan);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(floats.get(nan).value()), 0x7ff8000000000001ull);
  EXPECT_EQ(floats.size(), 2u);

  // Machine rationals are built in lowest terms, so 2/4 and -1/-2 are 1/2.
  InternTable<MachineRational> ratios;
  // The result of normalise is dereferenced unchecked, so pass only pairs it accepts; every
  // denominator used here is nonzero.
  auto ratio = [](std::int64_t n, std::int64_t d) { return *MachineRational::normalise(n, d); };
  Value half = ratios.intern(ratio(2, 4));
  EXPECT_EQ(ratios.intern(ratio(1, 2)), half);
  EXPECT_EQ(ratios.intern(ratio(-1, -2)), half);
  EXPECT_NE(ratios.intern(ratio(1, 3)), half);
  EXPECT_NE(ratios.intern(ratio(-1, 2)), half);
  EXPECT_EQ(ratios.get(half), ratio(1, 2));
  EXPECT_EQ(ratios.get(half).numer(), 1);

  InternTable<BigRat> big_ratios;
  // The two intern calls may run in either order; the ids must match whichever comes first.
  EXPECT_EQ(big_ratios.intern(BigRat(mpz_class(2), mpz_class(4))), big_ratios.intern(BigRat(mpz_class(1), mpz_class(2))));
  InternTable<BigInt> big_ints;
  // Thirty digits do not fit in 64 bits, so equality has to cover the whole number and, two lines
  // on, its sign.
  Value big = big_ints.intern(BigInt(mpz_class("123456789012345678901234567890")));
  EXPECT_EQ(big_ints.intern(BigInt(mpz_class("123456789012345678901234567890"))), big);
  EXPECT_NE(big_ints.intern(BigInt(mpz_class("-123456789012345678901234567890"))), big);
}

TEST(InternTable, ACopySharesTheValues) {
  InternTable<std::string> strings;
  InternTable<std::string> copy = strings;
  Value a = strings.intern("a");
  EXPECT_EQ(copy.intern("a"), a);
  // This new value enters through the copy and takes id 1 after "a" took 0, which is why the empty
  // string interned last gets Value(2).
  Value b = copy.intern(std::string(17, 'b'));
  EXPECT_EQ(strings.get(b), std::string(17, 'b'));
  EXPECT_EQ(strings.intern(""), Value(2));
}

// Even k gives k itself for every thread. Odd k gives -(16k + thread) - 1, distinct per thread as
// long as thread stays below 16: k = 1 gives -17 for thread 0 and -24 for thread 7, and k = 3
// starts at -49.
std::int64_t value_of(std::size_t k, int thread) {
  if (k % 2 == 0) return static_cast<std::int64_t>(k);
  return -static_cast<std::int64_t>(k * 16 + static_cast<std::size_t>(thread)) - 1;
}

// Threads interning overlapping values at once: one id per distinct value,
// ids dense from 0, each reading back its value.
TEST(InternTable, StressConcurrentInterning) {
  const std::size_t per_thread = corvane::testing::stress_size(20000, 2000);
  constexpr int kThreads = 8;
  InternTable<std::int64_t> ints;
  // Sized before any thread starts, and each thread appends only to its own got[t], so the results
  // need no lock.
  std::vector<std::vector<Value>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < per_thread; ++k) {
        // Half the values are shared by all threads, half (negative) are
        // the thread's own.
        auto v = value_of(k, t);
        got[t].push_back(ints.intern(v));
      }
    });
  }
  // Both size() and got are read only after every thread has finished.
  for (auto& th : threads) th.join();
  // Even k count once, odd k once per thread: 2000 per thread gives 1000 + 8 * 1000 = 9000.
  const std::size_t distinct = (per_thread + 1) / 2 + kThreads * (per_thread / 2);
  EXPECT_EQ(ints.size(), distinct);
  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t k = 0; k < per_thread; ++k) {
      ASSERT_EQ(ints.get(got[t][k]), value_of(k, t));
      if (k % 2 == 0) {
        ASSERT_EQ(got[t][k], got[0][k]);
      }
    }
  }
}

TEST(BaseValues, RegistersOnceAndPrintsEachType) {
  BaseValues values;
  BaseValueId floats = values.register_type<OrderedDouble>();
  EXPECT_EQ(values.register_type<OrderedDouble>(), floats);
  BaseValueId ratios = values.register_type<MachineRational>();
  BaseValueId units = values.register_type<Unit>();
  BaseValueId bools = values.register_type<bool>();
  BaseValueId ints = values.register_type<std::int64_t>();
  BaseValueId strings = values.register_type<std::string>();
  // Ids follow registration order from 0, and the repeated registration used none up, so the
  // ratios get 1.
  EXPECT_EQ(floats, BaseValueId(0));
  EXPECT_EQ(ratios, BaseValueId(1));

  struct Case {
    BaseValueId type;
    Value value;
    const char* text;
  };
  // Unit and bool rows give their Value directly, without interning. The -5 row sets the top bit
  // over its intern id, which marks the rest as a table index.
  const Case cases[] = {
      {floats, values.table<OrderedDouble>().intern(OrderedDouble(1.0)), "1.0"},
      {floats, values.table<OrderedDouble>().intern(OrderedDouble(1e16)), "1e16"},
      {ratios, values.table<MachineRational>().intern(*MachineRational::normalise(-3, -6)),
       "Ratio { numer: 1, denom: 2 }"},
      {units, Value(0), "()"},
      {bools, Value(0), "false"},
      {bools, Value(1), "true"},
      {ints, Value(12), "12"},  // below 2^31: the value itself
      {ints, Value(0x80000000u | values.table<std::int64_t>().intern(-5).raw()), "-5"},
      {strings, values.table<std::string>().intern("a\"b"), "\"a\\\"b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(values.fmt_value(c.type, c.value), c.text);

  // A copy of the registry shares the tables.
  BaseValues copy = values;
  // Interned through the copy but printed through the original, with the type id the original gave
  // out.
  Value shared = copy.table<std::string>().intern("shared");
  EXPECT_EQ(values.fmt_value(strings, shared), "\"shared\"");
}

}  // namespace intern_table_test
}  // namespace sarvik
