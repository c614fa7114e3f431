// The big-integer and big-rational sorts' primitives through resolution:
// exact arithmetic, truncating division, two's-complement bitwise
// operations, shifts, the "from-string" grammar, rounding, powers and
// roots, and "to-f64" through the correctly rounded quotient.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sarvik/tests/sort_eval.h"
#include "support/print_quote.h"

namespace {

using sarvik::BigInt;
using sarvik::BigRat;
using sarvik::Value;
using sort_eval::eval;
using sort_test_host::SortTestHost;
using I = std::int64_t;

// With no base given, GMP takes the base from the prefix, so a leading 0 would be read as octal;
// the literals passed here carry none.
BigInt z(const char* digits) { return BigInt(mpz_class(digits)); }
// Callers pass unreduced pairs and negative denominators on purpose: 6/-9 has to behave as -2/3.
BigRat q(const char* num, const char* den) { return BigRat(mpz_class(num), mpz_class(den)); }

// Number text is never "none", so a table can hold a missing result in the same column as a
// number.
std::string text(const std::optional<BigInt>& r) { return r ? r->value.get_str() : "none"; }
// GMP leaves out a denominator of 1, so a whole rational prints as "3", not "3/1".
std::string text(const std::optional<BigRat>& r) { return r ? r->value.get_str() : "none"; }

TEST(SortBigInt, Primitives) {
  SortTestHost host;
  struct Case {
    const char* op;
    const char* a;
    const char* b;
    const char* expected;
  };
  // The first two rows cross 64 bits: 2^63 - 1 plus 1, and 2^64 squared. Division truncates toward
  // zero and the remainder takes the dividend's sign: -7 / 2 is -3, leaving -1. Bitwise rows act
  // on an endless sign extension, so -1 ^ 5 flips the bits of 5 and gives -6.
  const Case cases[] = {
      {"+", "9223372036854775807", "1", "9223372036854775808"},
      {"*", "18446744073709551616", "18446744073709551616", "340282366920938463463374607431768211456"},
      {"/", "7", "-2", "-3"},   {"%", "7", "-2", "1"},  {"/", "-7", "2", "-3"}, {"%", "-7", "2", "-1"},
      {"/", "-7", "-2", "3"},   {"%", "-7", "-2", "-1"}, {"/", "7", "0", "none"}, {"%", "7", "0", "none"},
      {"&", "-2", "3", "2"},    {"|", "-2", "1", "-1"},  {"^", "-1", "5", "-6"},  {"min", "-3", "2", "-3"},
      {"max", "-3", "2", "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(eval<BigInt>(host, c.op, z(c.a), z(c.b))), c.expected) << c.op;
  struct Shift {
    const char* op;
    const char* a;
    I n;
    const char* expected;
  };
  // A right shift rounds down, unlike "/": -5 >> 1 is -3, and -1 stays -1 however far it moves. A
  // negative count has no value even for 0. Zero can take the largest left shift, while 1 <<
  // 16777216 would need 16777217 bits, one past the bound.
  const Shift shifts[] = {{">>", "-1", 1, "-1"},  {">>", "-5", 1, "-3"},    {">>", "-8", 2, "-2"},
                          {">>", "-1", 1000, "-1"}, {">>", "5", 3, "0"},    {"<<", "0", -1, "none"},
                          {">>", "5", -1, "none"}, {"<<", "-3", 2, "-12"}, {"<<", "0", 9223372036854775807, "0"},
                          {"<<", "1", 9223372036854775807, "none"}, {"<<", "1", 16777216, "none"}};
  for (const Shift& s : shifts) EXPECT_EQ(text(eval<BigInt>(host, s.op, z(s.a), s.n)), s.expected) << s.op << s.n;
  // The longest result allowed: 1 shifted by 16777215 has exactly 2^24 bits.
  EXPECT_EQ(text(eval<BigInt>(host, "bits", *eval<BigInt>(host, "<<", z("1"), I{16777215}))), "16777216");
  EXPECT_EQ(text(eval<BigInt>(host, "not-Z", z("-1"))), "0");
  // Negative inputs give the length of their magnitude: 256 is 2^8 and takes 9 bits, 2^63 takes
  // 64. Zero has length 0.
  const std::pair<const char*, const char*> bits[] = {
      {"0", "0"}, {"1", "1"}, {"255", "8"}, {"256", "9"}, {"-256", "9"}, {"-9223372036854775808", "64"}};
  for (const auto& [a, expected] : bits) EXPECT_EQ(text(eval<BigInt>(host, "bits", z(a))), expected) << a;
  // The minimum has no positive counterpart in 64 bits, so a conversion that negates it first
  // would overflow.
  EXPECT_EQ(text(eval<BigInt>(host, "bigint", std::numeric_limits<I>::min())), "-9223372036854775808");
  // A plain comparison answers by having a value or not; the "bool-" form has a value either way,
  // so false differs from no result.
  EXPECT_TRUE(eval<sarvik::Unit>(host, "<", z("-5"), z("3")).has_value());
  EXPECT_EQ(eval<bool>(host, "bool->=", z("-5"), z("3")), std::optional<bool>(false));
}

TEST(SortBigInt, FromStringGrammarAndRoundTrip) {
  SortTestHost host;
  // At most one sign, then a digit, then digits and underscores in any mix, so "5_" passes and
  // "_5" does not. Leading zeros stay decimal, and spaces, exponents and hex prefixes are refused.
  const std::pair<const char*, const char*> cases[] = {
      {"+42", "42"},  {"007", "7"},  {"1__0", "10"}, {"5_", "5"},  {"-0", "0"},   {"-12", "-12"},
      {"", "none"},   {"-", "none"}, {"-+5", "none"}, {"+-5", "none"}, {"++5", "none"}, {"_5", "none"},
      {"-_5", "none"}, {" 1", "none"}, {"1 ", "none"}, {"1e3", "none"}, {"0x10", "none"}, {"+", "none"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(text(eval<BigInt>(host, "from-string", std::string(input))), expected) << "'" << input << "'";
  }
  // Ten thousand digits after the sign. The first is 9, since a leading zero would be lost in
  // printing and break the comparison with the input.
  std::string digits = "-9";
  for (int i = 0; i < 9999; ++i) digits += static_cast<char>('0' + i % 10);
  const std::optional<BigInt> big = eval<BigInt>(host, "from-string", digits);
  ASSERT_TRUE(big);
  EXPECT_EQ(eval<std::string>(host, "to-string", *big), digits);
  // The term of a value evaluates back to the same Value.
  const Value v = sort_eval::box(host, *big);
  EXPECT_EQ(sort_eval::call(host, "from-string", {"String", "BigInt"},
                            {sort_eval::box(host, *eval<std::string>(host, "to-string", *big))}),
            std::optional<Value>(v));
  EXPECT_EQ(sort_eval::extract(host, "BigInt", sort_eval::box(host, z("12"))), "(from-string \"12\")");
}

TEST(SortBigRat, Primitives) {
  SortTestHost host;
  struct Case {
    const char* op;
    BigRat a;
    const char* expected;
  };
  // Halves round away from zero: 5/2 gives 3 and -5/2 gives -3. A root is taken after reduction,
  // so 8/18 becomes 4/9 and then 2/3. Some exact answers are still no value: sqrt of 0 and cbrt of
  // 8.
  const Case unary[] = {
      {"floor", q("-7", "2"), "-4"}, {"ceil", q("-7", "2"), "-3"},  {"floor", q("7", "2"), "3"},
      {"ceil", q("7", "2"), "4"},    {"round", q("1", "2"), "1"},   {"round", q("-1", "2"), "-1"},
      {"round", q("5", "2"), "3"},   {"round", q("-5", "2"), "-3"}, {"round", q("-2", "3"), "-1"},
      {"round", q("1", "3"), "0"},   {"sqrt", q("8", "18"), "2/3"}, {"sqrt", q("2", "1"), "none"},
      {"sqrt", q("0", "1"), "none"}, {"sqrt", q("-4", "1"), "none"}, {"log", q("3", "3"), "0"},
      {"log", q("2", "1"), "none"},  {"cbrt", q("1", "1"), "1"},    {"cbrt", q("8", "1"), "none"},
      {"neg", q("1", "2"), "-1/2"},  {"abs", q("-1", "2"), "1/2"},
  };
  for (const Case& c : unary) EXPECT_EQ(text(eval<BigRat>(host, c.op, c.a)), c.expected) << c.op;
  struct Pow {
    BigRat a, b;
    const char* expected;
  };
  // Bases 0, 1 and -1 take huge exponents because the result stays small: 2^70 exceeds 64 bits,
  // and the odd 2^63 - 1 keeps -1 negative. Base 2 fails both at 2^63, past a signed 64-bit
  // integer, and at 2^62, which fits but gives too large a result. A fractional exponent has no
  // value, even for 4^(1/2).
  const Pow pows[] = {
      {q("0", "1"), q("0", "1"), "1"},
      {q("0", "1"), q("1180591620717411303424", "1"), "0"},
      {q("2", "3"), q("-2", "1"), "9/4"},
      {q("1", "1"), q("9223372036854775807", "1"), "1"},
      {q("-1", "1"), q("9223372036854775807", "1"), "-1"},
      {q("0", "1"), q("-1", "1"), "none"},
      {q("4", "1"), q("1", "2"), "none"},
      {q("2", "1"), q("9223372036854775808", "1"), "none"},
      {q("2", "1"), q("4611686018427387904", "1"), "none"},
  };
  for (const Pow& p : pows) EXPECT_EQ(text(eval<BigRat>(host, "pow", p.a, p.b)), p.expected) << p.b.value.get_str();
  EXPECT_EQ(text(eval<BigRat>(host, "bigrat", z("2"), z("-4"))), "-1/2");
  EXPECT_EQ(text(eval<BigRat>(host, "bigrat", z("0"), z("-5"))), "0");
  EXPECT_EQ(text(eval<BigRat>(host, "bigrat", z("1"), z("0"))), "none");
  EXPECT_EQ(text(eval<BigInt>(host, "denom", q("0", "-5"))), "1");
  EXPECT_EQ(text(eval<BigInt>(host, "numer", q("6", "-9"))), "-2");
  EXPECT_EQ(text(eval<BigRat>(host, "/", q("1", "2"), q("0", "1"))), "none");
  EXPECT_EQ(text(eval<BigRat>(host, "+", q("1", "2"), q("1", "3"))), "5/6");
  // 2/4 reduces to 1/2, so the operands are equal: "<" has no value and "<=" has one.
  EXPECT_FALSE(eval<sarvik::Unit>(host, "<", q("1", "2"), q("2", "4")).has_value());
  EXPECT_TRUE(eval<sarvik::Unit>(host, "<=", q("1", "2"), q("2", "4")).has_value());
  EXPECT_EQ(sort_eval::extract(host, "BigRat", sort_eval::box(host, q("2", "-4"))),
            "(bigrat (from-string \"-1\") (from-string \"2\"))");
}

TEST(SortBigRat, ToF64RoundsOnce) {
  auto pow2 = [](unsigned long k) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 2, k);
    return r;
  };
  struct Case {
    mpz_class num, den;
    const char* expected;
  };
  // Ties go to the even neighbour: 2^53 + 1 falls to 2^53, 2^53 + 3 rises to 2^53 + 4. The
  // smallest double is 2^-1074, so 2^-1075 is a tie that falls to zero, while 3/2^1076 is three
  // quarters of it and rounds up. 2^1024 - 2^970 lies halfway between the largest double and
  // 2^1024 and becomes infinity; one less stays finite.
  const Case cases[] = {
      {1, 3, "0.3333333333333333"},
      {pow2(53) + 1, 1, "9007199254740992.0"},
      {pow2(53) + 3, 1, "9007199254740996.0"},
      {1, pow2(1075), "0.0"},
      {3, pow2(1076), "5e-324"},
      {-1, pow2(1076), "-0.0"},
      {pow2(1024) - pow2(970) - 1, 1, "1.7976931348623157e308"},
      {pow2(1024) - pow2(970), 1, "inf"},
  };
  for (const Case& c : cases) {
    // Each zero in an e-graph that has interned no zero before.
    SortTestHost host;
    const std::optional<sarvik::OrderedDouble> d = eval<sarvik::OrderedDouble>(host, "to-f64", BigRat(c.num, c.den));
    // Underflow and overflow still give a value, a zero or an infinity.
    ASSERT_TRUE(d);
    // Compared as text because -0.0 == 0.0 holds for doubles and would hide a lost sign.
    EXPECT_EQ(eval<std::string>(host, "to-string", *d), std::optional<std::string>(c.expected)) << c.expected;
  }
}

}  // namespace
