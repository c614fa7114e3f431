// Conversion to zelqa.v1 messages and their exact bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zelqa/tests/test_util.h"

namespace zelqa {
namespace encode_test {

using namespace zelqa::fixtures;
constexpr double inf = std::numeric_limits<double>::infinity();

// Each byte becomes two lower-case digits, with a space before every byte but the first; empty
// input gives an empty string. The loop variable is unsigned because a negative char would index
// before the start of digits. For 0x3f the high half 3 gives '3' and the low half 15 gives 'f'.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Takes its argument by value because to_message() is called on an rvalue and uses the object up.
// The overload for DecisionVariable further down works the same way.
std::string encoded(Function f) { return hex(encode_to_vec(std::move(f).to_message())); }

TEST(EncodeFunction, ByteExamples) {
  struct Case {
    const char* what;
    Function f;
    const char* bytes;
  };
  // A field starts with a key byte, number * 8 + wire type, so 12 is field 2 with a length and 11
  // is field 2 as a double. In 2*x3 + 1 the term takes 2 + 11 bytes and the constant 1 + 8,
  // together 22, which is the 16 after the first key. In the quadratic case, rows, columns and
  // values are three packed lists, and the constant 0.5 sits in a nested linear message under key
  // 22.
  Case cases[] = {
      {"zero", Function(), "09 00 00 00 00 00 00 00 00"},
      {"2*x3 + 1", lin({{3, 2}}, 1), "12 16 0a 0b 08 03 11 00 00 00 00 00 00 00 40 11 00 00 00 00 00 00 f0 3f"},
      {"3*x1*x2 + 0.5", quad({{{1, 2}, 3}, {{}, 0.5}}),
       "1a 1b 0a 01 01 12 01 02 1a 08 00 00 00 00 00 00 08 40 22 09 11 00 00 00 00 00 00 e0 3f"},
      {"4*x1*x2*x3", poly({{{1, 2, 3}, 4}}), "22 10 0a 0e 0a 03 01 02 03 11 00 00 00 00 00 00 10 40"},
      {"a linear term of variable 0 has no id field", lin({{0, 1}}), "12 0b 0a 09 11 00 00 00 00 00 00 f0 3f"},
      {"a quadratic with neither degree-one terms nor constant has no field 4", quad({{{1, 1}, 1}}),
       "1a 10 0a 01 01 12 01 01 1a 08 00 00 00 00 00 00 f0 3f"},
      {"an empty linear function", lin({}), "12 00"},
      {"a constant", cst(-2), "09 00 00 00 00 00 00 00 c0"},
  };
  // The loop variable is a non-const reference so that the function can be moved out; each case is
  // therefore good for one encoding.
  for (auto& c : cases) EXPECT_EQ(encoded(std::move(c.f)), c.bytes) << c.what;
  // Contrast with the "zero" case above: Function() does select the constant member, so its 0.0 is
  // written in nine bytes.
  EXPECT_EQ(encode_to_vec(v1::Function()), "") << "a function with no member encodes to no bytes";
}

TEST(EncodeFunction, QuadraticPartsAreWrittenAsStored) {
  // A constant that cancelled to exactly 0 leaves no linear part.
  Function f = Function::add(quad({{{1, 2}, 3}, {{}, 0.5}}), cst(-0.5)).value();
  // 0.5 and -0.5 are exact in binary, so their sum is exactly 0 and not a small remainder that
  // would keep the linear part alive.
  v1::Function m = std::move(f).to_message();
  EXPECT_FALSE(m.quadratic().has_linear());
  Function g = quad({{{1, 2}, 3}, {{}, 0.5}});
  v1::Function n = std::move(g).to_message();
  // Asserted, not just expected, because the next two checks read the linear part, and an absent
  // one would read as default values.
  ASSERT_TRUE(n.quadratic().has_linear());
  EXPECT_EQ(n.quadratic().linear().terms_size(), 0);
  EXPECT_EQ(n.quadratic().linear().constant(), 0.5);
}

Instance empty_instance(Sense sense = Sense::Minimize, Function objective = Function()) {
  return Instance::builder()
      .sense(sense)
      .objective(std::move(objective))
      .decision_variables({})
      .constraints({})
      .build()
      .value();
}

TEST(EncodeInstance, MinimalInstanceIsFifteenBytes) {
  std::string bytes = encode_to_vec(empty_instance().to_message());
  // The objective takes 2 + 9 bytes, the sense 28 01 two, and the empty message in field 7 two
  // more: 15. Empty lists of variables and constraints add nothing.
  EXPECT_EQ(hex(bytes), "1a 09 09 00 00 00 00 00 00 00 00 28 01 3a 00");
  EXPECT_EQ(bytes.size(), 15u);
}

std::string encoded(DecisionVariable v) { return hex(encode_to_vec(std::move(v).to_message())); }

TEST(EncodeDecisionVariable, ByteExamples) {
  // The kinds appear on the wire as 1 binary, 2 integer, 3 continuous, 4 semi-integer and 5
  // semi-continuous, in the byte after key 10.
  auto make = [](std::uint64_t id, Kind k, Bound b, std::optional<double> fixed = std::nullopt) {
    return DecisionVariable::create(VariableID(id), k, b, fixed, ATol(1e-6)).value();
  };
  EXPECT_EQ(encoded(make(3, Kind::Binary, Bound::of_binary())), "08 03 10 01 1a 09 11 00 00 00 00 00 00 f0 3f")
      << "the binary bound [0, 1] writes only its upper end";
  EXPECT_EQ(encoded(make(0, Kind::Continuous, Bound{0, 0})), "10 03 1a 00") << "id 0 and bound [0, 0]";
  EXPECT_EQ(encoded(make(1, Kind::Continuous, Bound{-0.0, -0.0})), "08 01 10 03 1a 00") << "-0.0 is left out";
  EXPECT_EQ(encoded(make(1, Kind::Continuous, Bound{0, 0}, 0.0)), "08 01 10 03 1a 00 41 00 00 00 00 00 00 00 00")
      << "a fixed value of 0.0 is still written";
  // Both ends are non-zero here, so the bound holds two doubles of nine bytes each, 18 in all,
  // which is the length 12.
  EXPECT_EQ(encoded(make(1, Kind::Continuous, Bound::unbounded())),
            "08 01 10 03 1a 12 09 00 00 00 00 00 00 f0 ff 11 00 00 00 00 00 00 f0 7f");
  EXPECT_EQ(encoded(make(1, Kind::Integer, Bound{0, 5})), "08 01 10 02 1a 09 11 00 00 00 00 00 00 14 40");
  EXPECT_EQ(encoded(make(1, Kind::SemiInteger, Bound{0, 0})), "08 01 10 04 1a 00");
  EXPECT_EQ(encoded(make(1, Kind::SemiContinuous, Bound{0, 0})), "08 01 10 05 1a 00");

  // The bytes follow field numbers, not the order of these assignments. The subscript -1 is
  // sign-extended to 64 bits, and at seven bits per byte that needs ten bytes.
  DecisionVariable named = make(1, Kind::Continuous, Bound{0, 0});
  named.name = "";
  named.subscripts = {-1};
  named.parameters = {{"", ""}};
  named.description = "d";
  EXPECT_EQ(encoded(std::move(named)), "08 01 10 03 1a 00 22 00 2a 0a ff ff ff ff ff ff ff ff ff 01 32 00 3a 01 64")
      << "an empty name is written; -1 takes ten bytes; an entry of two empty texts is its key and 00";
}

TEST(EncodeConstraint, ByteExamples) {
  Constraint c = constraint(2, lin({{1, 1}}), Equality::LessThanOrEqualToZero);
  c.name = "c";
  c.parameters = {{"k", "v"}};
  // Parameters are field 5 and the name is field 6, so the entry k = v precedes "c" although the
  // name was set first.
  EXPECT_EQ(hex(encode_to_vec(std::move(c).to_message())),
            "08 02 10 02 1a 0f 12 0d 0a 0b 08 01 11 00 00 00 00 00 00 f0 3f 2a 06 0a 01 6b 12 01 76 32 01 63");
  // Id 0 is left out, while the zero function is still written as a nine-byte message under key
  // 1a.
  Constraint eq = constraint(0, Function());
  EXPECT_EQ(hex(encode_to_vec(std::move(eq).to_message())), "10 01 1a 09 09 00 00 00 00 00 00 00 00");
}

TEST(EncodeInstance, RecordsInAscendingIdOrder) {
  VariableMap vars;
  // Ids go in as 5, 2, 9 and must come out as 2, 5, 9. Variables 2 and 9 are the ones that the
  // constraints and the objective use.
  for (std::uint64_t id : {5, 2, 9}) vars.emplace(VariableID(id), continuous(id));
  ConstraintMap cons;
  for (std::uint64_t id : {7, 3}) cons.emplace(ConstraintID(id), constraint(id, lin({{2, 1}})));
  Instance inst = Instance::builder()
                      .sense(Sense::Maximize)
                      .objective(lin({{9, 1}}))
                      .decision_variables(std::move(vars))
                      .constraints(std::move(cons))
                      .build()
                      .value();
  v1::Instance m = std::move(inst).to_message();
  ASSERT_EQ(m.decision_variables_size(), 3);
  EXPECT_EQ(m.decision_variables(0).id(), 2u);
  EXPECT_EQ(m.decision_variables(1).id(), 5u);
  EXPECT_EQ(m.decision_variables(2).id(), 9u);
  EXPECT_EQ(m.constraints(0).id(), 3u);
  EXPECT_EQ(m.constraints(1).id(), 7u);
  EXPECT_EQ(m.sense(), v1::Instance::SENSE_MAXIMIZE);
  // No hints were given to the builder, yet the message is present; the description and
  // parameters, also not given, stay absent.
  EXPECT_TRUE(m.has_constraint_hints());
  EXPECT_TRUE(m.has_objective());
  EXPECT_FALSE(m.has_description());
  EXPECT_FALSE(m.has_parameters());
}

TEST(EncodeInstance, HintsAndOtherFields) {
  VariableMap vars = variables({1, 2});
  ConstraintMap cons;
  cons.emplace(ConstraintID(1), constraint(1, lin({{1, 1}, {2, 1}}, -1)));
  Instance inst = Instance::builder()
                      .sense(Sense::Minimize)
                      .objective(Function())
                      .decision_variables(std::move(vars))
                      .constraints(std::move(cons))
                      .build()
                      .value();
  ConstraintHints hints;
  // The variables are listed as 2, 1 but the expected bytes end in 01 02, so the hint too is
  // written in ascending order.
  hints.one_hot_constraints.push_back(OneHot{ConstraintID(1), {VariableID(2), VariableID(1)}});
  ASSERT_TRUE(inst.set_constraint_hints(std::move(hints)).ok());
  v1::Instance m = std::move(inst).to_message();
  EXPECT_EQ(hex(encode_to_vec(m.constraint_hints())), "12 06 08 01 12 02 01 02");

  v1::Instance versioned;
  versioned.set_format_version(1);
  // Field 100 needs a two-byte key: 100 * 8 + 0 = 800, which as a varint is a0 06.
  EXPECT_EQ(hex(encode_to_vec(versioned)), "a0 06 01");

  v1::ParameterValues params;
  auto* e = params.add_values();
  // Key and value are both at their defaults, so the entry has no content, but it still appears as
  // 0a 00 and is not lost from the list.
  e->set_key(0);
  e->set_value(0.0);
  auto* f = params.add_values();
  f->set_key(3);
  f->set_value(-0.5);
  EXPECT_EQ(hex(encode_to_vec(params)), "0a 00 0a 0b 08 03 11 00 00 00 00 00 00 e0 bf");
}

TEST(EncodeInstance, LengthMatchesForSpecialValues) {
  // NaN and the infinities are written; the computed length matches what
  // is written (encode_to_vec throws otherwise).
  DecisionVariable v = continuous(1);
  v.substituted_value = std::nan("");
  // As varints these take 10, 10, 1, 1 and 2 bytes, so both sides of the one-byte limit at 127 are
  // covered, along with the longest form.
  v.subscripts = {-1, std::numeric_limits<std::int64_t>::min(), 0, 127, 128};
  std::string bytes = encode_to_vec(std::move(v).to_message());
  v1::DecisionVariable back;
  ASSERT_TRUE(back.ParseFromString(bytes));
  // NaN compares unequal to itself, so an equality check could not confirm the round trip.
  EXPECT_TRUE(std::isnan(back.substituted_value()));
  EXPECT_EQ(back.bound().lower(), -inf);
  EXPECT_EQ(back.subscripts_size(), 5);
}

}  // namespace encode_test
}  // namespace zelqa
