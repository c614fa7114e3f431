// Constraint hints against an instance, and the parse traceback.
#include <gtest/gtest.h>

#include "zelqa/tests/test_util.h"

namespace zelqa {

namespace hints_test {

using namespace zelqa::fixtures;

// Variables 1..3, active constraints 1, 2 and 5, removed constraints 4 and 9.
Instance sample() {
  // The gaps between the ids are what the tests below rely on. Constraint ids 3, 12 and 77 are
  // neither active nor removed, and ids 7 and 8 are no variables, so adding one of them here turns
  // an expected refusal into success or into another message.
  ConstraintMap cons;
  for (std::uint64_t id : {1, 2, 5}) cons.emplace(cid(id), constraint(id, Function()));
  InstanceBuilder b;
  b.sense(Sense::Minimize).objective(Function()).decision_variables(variables({1, 2, 3})).constraints(std::move(cons));
  // Removed constraints are put straight into the builder's map, so this has to happen before
  // build(), which is called on an rvalue and uses the builder up.
  for (std::uint64_t id : {4, 9})
    BuilderAccess::removed(b).emplace(cid(id), RemovedConstraint{constraint(id, Function()), "", {}});
  return std::move(b).build().value();
}

// The heading that ParseError::message() puts before its context lines. The tables of hint cases
// spell it out again, because adjacent string literals can be joined by the compiler and a pointer
// cannot, so a change of wording has to be made in both places.
const char* kTitle = "Traceback for ZELQA Message parse error:\n";

// Two kinds of refusal are told apart. A hint on a removed constraint gives one plain sentence,
// while an id the instance does not know gives a traceback naming the hint list, the hint message
// and its field.
TEST(ConstraintHints, SetConstraintHints) {
  struct Case {
    const char* what;
    ConstraintHints hints;
    const char* message;  // nullptr: accepted
  };
  // Where a case holds a good id and a bad one, the message must name the bad one. For the big-M
  // set {2, 9}, constraint 2 is active and passes, and 9 is reported. For one-hots on 4 and then
  // 77, the removed constraint 4 is reported, although 77 is unknown too, since the hints are
  // checked in order.
  const Case cases[] = {
      {"no hints", {}, nullptr},
      {"valid hints", {{OneHot{cid(1), {vid(1), vid(2)}}}, {Sos1{cid(2), {cid(5)}, {vid(3)}}}}, nullptr},
      {"one-hot on removed constraint, checked before a later wrong hint",
       {{OneHot{cid(4), {vid(1)}}, OneHot{cid(77), {}}}, {}},
       "OneHot hint references removed constraint (id=ConstraintID(4)). Constraint hints can only reference active "
       "constraints."},
      {"sos1 binary constraint removed",
       {{}, {Sos1{cid(9), {}, {}}}},
       "Sos1 hint references removed constraint (binary_constraint_id=ConstraintID(9)). Constraint hints can only "
       "reference active constraints."},
      {"sos1 big-M set holds a removed constraint",
       {{}, {Sos1{cid(1), {cid(2), cid(9)}, {}}}},
       "Sos1 hint references removed constraint in big_m_constraint_ids (id=ConstraintID(9)). Constraint hints can "
       "only reference active constraints."},
      {"one-hot on unknown constraint",
       {{OneHot{cid(12), {}}}, {}},
       "Traceback for ZELQA Message parse error:\n"
       "\u2514\u2500zelqa.v1.ConstraintHints[one_hot_constraints]\n"
       "  \u2514\u2500zelqa.v1.OneHot[constraint_id]\n"
       "Undefined constraint ID is used: ConstraintID(12)\n"},
      {"one-hot whose second variable is unknown",
       {{OneHot{cid(1), {vid(1), vid(7)}}}, {}},
       "Traceback for ZELQA Message parse error:\n"
       "\u2514\u2500zelqa.v1.ConstraintHints[one_hot_constraints]\n"
       "  \u2514\u2500zelqa.v1.OneHot[decision_variables]\n"
       "Undefined variable ID is used: VariableID(7)\n"},
      {"valid one-hot, then a sos1 with an unknown variable",
       {{OneHot{cid(1), {vid(1)}}}, {Sos1{cid(1), {}, {vid(8)}}}},
       "Traceback for ZELQA Message parse error:\n"
       "\u2514\u2500zelqa.v1.ConstraintHints[sos1_constraints]\n"
       "  \u2514\u2500zelqa.v1.Sos1[decision_variables]\n"
       "Undefined variable ID is used: VariableID(8)\n"},
      {"sos1 with an unknown big-M constraint",
       {{}, {Sos1{cid(1), {cid(3)}, {}}}},
       "Traceback for ZELQA Message parse error:\n"
       "\u2514\u2500zelqa.v1.ConstraintHints[sos1_constraints]\n"
       "  \u2514\u2500zelqa.v1.Sos1[big_m_constraint_ids]\n"
       "Undefined constraint ID is used: ConstraintID(3)\n"},
  };
  for (const auto& c : cases) {
    // A fresh instance for each case keeps hints accepted in one case out of the next.
    Instance inst = sample();
    // These hints are valid for the sample and equal to those of no case, so a setter that cleared
    // or partly replaced them before failing would show. The case with a good one-hot and a bad
    // sos1 tests this most: storing the one-hot before checking the sos1 would leave constraint 1
    // here instead of 2.
    ConstraintHints before{{OneHot{cid(2), {vid(3)}}}, {}};
    ASSERT_TRUE(inst.set_constraint_hints(before).ok());
    auto st = inst.set_constraint_hints(c.hints);
    if (c.message == nullptr) {
      // The streamed text is evaluated only if the assertion fails, so error() is not asked of a
      // successful result.
      ASSERT_TRUE(st.ok()) << c.what << ": " << st.error().message();
      // New hints replace the old ones and are not merged with them: the case with no hints must
      // leave the list empty.
      EXPECT_EQ(inst.constraint_hints, c.hints) << c.what;
      continue;
    }
    ASSERT_FALSE(st.ok()) << c.what;
    EXPECT_EQ(st.error().message(), c.message) << c.what;
    EXPECT_EQ(inst.constraint_hints, before) << c.what << ": a failure keeps the previous hints";
  }
}

// A repeated protobuf field can carry one id twice, so these cases start from messages and go
// through parse instead of the setter.
TEST(ConstraintHints, RepeatedIdsInMessagesAreRefused) {
  // The instance only lends its context for the lookup of ids. Variable 2 and constraints 1 and 5
  // exist in it, which leaves the repetition as the sole reason to refuse.
  Instance inst = sample();
  struct Case {
    v1::ConstraintHints message;
    const char* text;
  };
  v1::ConstraintHints twice_var;
  auto* oh = twice_var.add_one_hot_constraints();
  oh->set_constraint_id(1);
  oh->add_decision_variables(2);
  oh->add_decision_variables(2);
  v1::ConstraintHints twice_big_m;
  auto* s = twice_big_m.add_sos1_constraints();
  s->set_binary_constraint_id(1);
  s->add_big_m_constraint_ids(5);
  s->add_big_m_constraint_ids(5);
  // The messages are copied into the table here, so their fields have to be filled in above this
  // line.
  const Case cases[] = {
      {twice_var,
       "Traceback for ZELQA Message parse error:\n"
       "\u2514\u2500zelqa.v1.ConstraintHints[one_hot_constraints]\n"
       "  \u2514\u2500zelqa.v1.OneHot[decision_variables]\n"
       "Non-unique variable ID is found where uniqueness is required: VariableID(2)\n"},
      {twice_big_m,
       "Traceback for ZELQA Message parse error:\n"
       "\u2514\u2500zelqa.v1.ConstraintHints[sos1_constraints]\n"
       "  \u2514\u2500zelqa.v1.Sos1[big_m_constraint_ids]\n"
       "Non-unique constraint ID is found where uniqueness is required: ConstraintID(5)\n"},
  };
  for (const auto& c : cases) {
    auto r = ConstraintHints::parse(c.message, inst.hint_context());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.text);
  }
}

TEST(ParseError, Traceback) {
  // With no context pushed, the reason follows the heading directly, without any branch lines.
  ParseError bare(reason::MissingField{"zelqa.v1.Instance", "objective"});
  EXPECT_EQ(bare.message(), std::string(kTitle) + "Field objective in zelqa.v1.Instance is missing.\n");

  // Contexts are pushed from the inside out, as an error travels up through the parsers, but
  // printed from the outside in. The last one pushed, Function[linear], comes first without
  // indent, and each inner level is indented by two more spaces.
  ParseError deep = ParseError(CoefficientError::Zero, "zelqa.v1.LinearTerm", "coefficient")
                        .push_context("zelqa.v1.Linear", "terms")
                        .push_context("zelqa.v1.Function", "linear");
  EXPECT_EQ(deep.message(), std::string(kTitle) +
                                "\u2514\u2500zelqa.v1.Function[linear]\n"
                                "  \u2514\u2500zelqa.v1.Linear[terms]\n"
                                "    \u2514\u2500zelqa.v1.LinearTerm[coefficient]\n"
                                "Coefficient must be non-zero\n");

  ParseError nested(InstanceError::with_id(InstanceError::Variant::UndefinedVariableID, 7), "zelqa.v1.OneHot",
                    "decision_variables");
  // The debug form keeps the structure: the context as a list of message and field, and the
  // wrapped InstanceError with its variant and id.
  EXPECT_EQ(nested.debug(),
            "ParseError { context: [ParseContext { message: \"zelqa.v1.OneHot\", field: \"decision_variables\" }], "
            "error: InstanceError(UndefinedVariableID { id: VariableID(7) }) }");
}

TEST(ParseError, ReasonTexts) {
  struct Case {
    ParseErrorReason reason;
    const char* text;
    const char* debug;
  };
  // These are the texts of the reason alone, without the heading or the closing newline that
  // ParseError adds. Numbers follow the two float forms, so a lower bound of 2 reads lower(2) in
  // the message and lower: 2.0 in the debug text.
  const Case cases[] = {
      {reason::UnsupportedV1Function{},
       "Unsupported zelqa.v1.Function is found. It is created by a newer version of ZELQA SDK.",
       "UnsupportedV1Function"},
      {reason::UnsupportedFormatVersion{3, 0},
       "Unsupported zelqa format version: data has format_version=3, but this SDK supports up to 0. Please upgrade the "
       "ZELQA SDK.",
       "UnsupportedFormatVersion { data_version: 3, accepted_version: 0 }"},
      {reason::MissingField{"zelqa.v1.Instance", "objective"}, "Field objective in zelqa.v1.Instance is missing.",
       "MissingField { message: \"zelqa.v1.Instance\", field: \"objective\" }"},
      {reason::UnknownEnumValue{"Kind", 9},
       "Unknown or unsupported enum value 9 for Kind. This may be due to an unspecified value or a newer version of "
       "the protocol.",
       "UnknownEnumValue { enum_name: \"Kind\", value: 9 }"},
      {CoefficientError::Infinite, "Coefficient must be finite", "InvalidCoefficient(Infinite)"},
      {CoefficientError::Zero, "Coefficient must be non-zero", "InvalidCoefficient(Zero)"},
      {BoundError{BoundError::Kind::UpperSmallerThanLower, 2, 1}, "Lower is larger than Upper: lower(2) > upper(1)",
       "InvalidBound(UpperSmallerThanLower { lower: 2.0, upper: 1.0 })"},
      {QuadraticParseError{QuadraticParseError::Variant::RowLengthMismatch, 2, 3},
       "Row length (2) does not match value length (3)", "QuadraticParseError(RowLengthMismatch { row: 2, value: 3 })"},
      {reason::DuplicatedSampleID{SampleID(7)}, "Duplicated sample ID: SampleID(7)",
       "DuplicatedSampleID { id: SampleID(7) }"},
      {reason::DecodeError{"truncated"}, "Cannot decode as a Protobuf Message: truncated",
       "DecodeError(\"truncated\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message(c.reason), c.text);
    EXPECT_EQ(debug(c.reason), c.debug);
  }
}

}  // namespace hints_test
}  // namespace zelqa
