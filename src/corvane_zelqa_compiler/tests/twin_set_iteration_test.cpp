// Set streams against empty operands, duplicates and Error elements: what
// intersection, difference, symmetric difference and filtering yield, and
// how far a skip gets on a difference.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"

namespace corvane::compiler {
namespace twin_set_iteration_test {

using namespace testing_sets;
using Texts = std::vector<std::string>;

SetValue bin(SetKind k, SetValue a, SetValue b) { return set::binary(k, std::move(a), std::move(b)); }

EvalValue failed(const std::string& message) { return error_value(compile_error(CompilerError::impossible(message))); }

// A set over the given elements, Error values included, in this order.
SetValue with_errors(std::vector<EvalValue> items) { return tensor_set(std::move(items)); }

TEST(TwinSetIteration, EmptyOperandsDuplicatesAndErrorElements) {
  struct Case {
    const char* name;
    SetValue set;
    Texts expected;
  };
  const std::vector<Case> cases = {
      // Against an empty right operand nothing is a member: only the Error
      // elements of the left pass an intersection, everything passes a
      // difference, duplicates and Errors in their places.
      {"intersection with an empty set",
       bin(SetKind::Intersect, with_errors({I(1), failed("a"), I(1), I(2), failed("b")}), ints({})),
       {"Error: Internal error: a.", "Error: Internal error: b."}},
      {"intersection of an empty set", bin(SetKind::Intersect, ints({}), ints({1, 2})), {}},
      {"difference with an empty set",
       bin(SetKind::Diff, with_errors({I(2), I(1), failed("a"), I(2), I(1)}), ints({})),
       {"2", "1", "Error: Internal error: a.", "2", "1"}},
      // Duplicates of the left operand all pass when they pass at all.
      {"intersection keeps duplicates", bin(SetKind::Intersect, ints({2, 1, 2, 3, 2}), ints({2, 3})),
       {"2", "2", "3", "2"}},
      {"symmetric difference", bin(SetKind::SymmetricDiff, ints({1, 1, 2}), ints({2, 3})), {"1", "1", "3"}},
      {"symmetric difference, right duplicates", bin(SetKind::SymmetricDiff, ints({2}), ints({3, 2, 3})),
       {"3", "3"}},
      {"symmetric difference with an empty set", bin(SetKind::SymmetricDiff, ints({}), ints({4, 4})), {"4", "4"}},
      {"unique of an empty set", set::unique(ints({})), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(elements(c.set), c.expected) << c.name;
}

TEST(TwinSetIteration, APredicateThatIsNoBooleanGivesAnErrorPerElement) {
  // The predicate answers a number: each element is replaced by the
  // conversion failure, and the stream goes on after it.
  Lambda number{make_closure([](EvalValue) { return I(1); }), Symbol()};
  EXPECT_EQ(elements(set::filter(number, ints({5, 6}))),
            (Texts{"Error: Could not convert value from integer to Bool",
                   "Error: Could not convert value from integer to Bool"}));
  // An Error element reaches the predicate like any other.
  Lambda keep{make_closure([](EvalValue x) { return x.kind() == ValueKind::Error ? B(true) : B(false); }), Symbol()};
  EXPECT_EQ(elements(set::filter(keep, with_errors({I(1), failed("e"), I(2)}))), (Texts{"Error: Internal error: e."}));
}

TEST(TwinSetIteration, SkipsCountOnlyWhatWouldBeYielded) {
  // 0..6 minus {1, 3, 5} leaves 0, 2, 4, 6: after one read, 3 remain, and
  // skipping 5 falls 2 short.
  SetIterator d = iter_ok(bin(SetKind::Diff, set::range(0, 7), ints({1, 3, 5})));
  ASSERT_EQ(brief(*d.next()), "0");
  EXPECT_EQ(d.advance_by(5), 2u);
  EXPECT_FALSE(d.next().has_value());

  // Error elements count as yielded in a skip.
  SetIterator e = iter_ok(bin(SetKind::Diff, with_errors({failed("a"), I(1), failed("b")}), ints({1})));
  EXPECT_EQ(e.advance_by(3), 1u);

  SetIterator u = iter_ok(set::unique(ints({3, 1, 3, 2, 1})));
  EXPECT_EQ(u.advance_by(5), 2u);
}

}  // namespace twin_set_iteration_test
}  // namespace corvane::compiler
