// genarray and gendict: what the lambda receives, the shape and key order of
// the result, laziness, lookups by component list, and the order in which
// failures are reported.
#include "corvane_zelqa_compiler/operations/generated_containers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/dict_key_values.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "corvane_zelqa_compiler/tests/eval_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace eval_generated_test {

using namespace testing_sets;
using namespace testing_eval;
namespace sd = typing::set_dict;

// The same argument is passed for key sets of integers and of tuples alike, so the tests below do
// not rely on it matching the keys.
typing::SetDict as_set() { return typing::SetDict(sd::Set{ast::make_bool()}); }
// Makes the key set operand an integer n whose keys are 0 to n - 1.
typing::SetDict natural() { return typing::SetDict(sd::FromNatural{}); }

// i * 2 for an integer argument; the kind name of anything else.
EvalValue twice() {
  return EvalValue::lam(make_closure([](EvalValue x) {
    // Only integer constants may reach this line; std::get throws for a constant of another type.
    if (const auto* n = x.get_if<ValueKind::Constant>()) return I(std::get<std::int64_t>(n->value()) * 2);
    return S(x.kind_name());
  }));
}

// Counts its calls and gives back its argument.
struct Counting {
  // Shared so that copies of this struct and the closures made from it all add to one count.
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  EvalValue lambda() const {
    // The closure captures the shared pointer, not `this`, so the lambda value may outlive the
    // Counting object.
    return EvalValue::lam(make_closure([c = calls](EvalValue x) {
      ++*c;
      return x;
    }));
  }
};

TEST(EvalGenArray, TheLambdaReceivesAPlainIntegerOrATupleOfPositions) {
  // With one axis the lambda gets the bare position, so 0, 1, 2 become 0, 2, 4. Had it received
  // one-item tuples, twice() would have answered with a kind name.
  EXPECT_EQ(tensor_text(ok(eval_gen_array(twice(), {3}))), "[3] 0 2 4");
  EXPECT_EQ(tensor_text(ok(eval_gen_array(identity_lambda(), {2, 3}))),
            "[2,3] (0, 0) (0, 1) (0, 2) (1, 0) (1, 1) (1, 2)");
  // Without axes there is still one element, and its index reaches the lambda as the empty tuple.
  EXPECT_EQ(tensor_text(ok(eval_gen_array(identity_lambda(), {}))), "[] ()");
  // Axes of length 1 are not dropped from the tuple.
  EXPECT_EQ(tensor_text(ok(eval_gen_array(identity_lambda(), {1, 1, 2}))), "[1,1,2] (0, 0, 0) (0, 0, 1)");
}

TEST(EvalGenArray, NothingIsComputedWhenBuiltAndEveryReadCallsTheLambda) {
  Counting counting;
  EvalValue g = ok(eval_gen_array(counting.lambda(), {4, 0}));
  // Printing reads all elements, but shape {4, 0} has 4 * 0 = 0 of them.
  EXPECT_EQ(tensor_text(g), "[4,0]");
  EXPECT_EQ(counting.calls->load(), 0) << "a zero-length axis has no element to compute";
  // A million elements: computing them when built would show up in the count.
  EvalValue h = ok(eval_gen_array(counting.lambda(), {1000, 1000}));
  EXPECT_EQ(counting.calls->load(), 0);
  const std::uint64_t at[] = {999, 3};
  EXPECT_EQ(brief(h.as<ValueKind::Tensor>().call_element(at)), "(999, 3)");
  // Reading through a copy calls the lambda again, hence the count of 2 for the same position.
  EXPECT_EQ(brief(EvalValue(h).as<ValueKind::Tensor>().call_element(at)), "(999, 3)");
  EXPECT_EQ(counting.calls->load(), 2);
}

// A failing element is a value that can be read like the others, while an index with the wrong
// number of positions is a misuse that throws.
TEST(EvalGenArray, AFailingLambdaIsAnErrorElementAndAnIndexOfTheWrongLengthAnInternalError) {
  EvalValue picky = EvalValue::lam(make_closure([](EvalValue x) {
    // Reads the argument as an integer constant, which holds only because the array has one axis.
    if (std::get<std::int64_t>(x.as<ValueKind::Constant>().value()) == 1)
      return error_value(compile_error(CompilerError::impossible("one")));
    return x;
  }));
  EvalValue g = ok(eval_gen_array(picky, {3}));
  // The element after the error is still computed.
  EXPECT_EQ(tensor_text(g), "[3] 0 Error: Internal error: one. 2");
  const std::uint64_t wrong[] = {0, 0};
  EXPECT_THROW(g.as<ValueKind::Tensor>().call_element(wrong), InternalError);
}

// Unlike a fold, which records a stuck operand as a Neutral value, genarray refuses one with a
// conversion error. An Error value keeps its own message.
TEST(EvalGenArray, AFunctionOperandMustBeALambda) {
  EXPECT_EQ(failure(eval_gen_array(I(1), {3})), "Could not convert value from integer to Lam");
  EXPECT_EQ(failure(eval_gen_array(Q(0), {3})), "Could not convert value from quoted var(0) to Lam");
  EXPECT_EQ(failure(eval_gen_array(error_value(compile_error(CompilerError::impossible("f"))), {3})),
            "Internal error: f.");
}

// The keys of a dictionary value in order, as values in brief form.
std::vector<std::string> keys_of(const DictValue& d) {
  std::vector<std::string> out;
  // Each key is taken apart into components and rebuilt as a value, so the text shows keys in the
  // form used for values.
  d.keys().for_each([&](model::DictKey&& k) { out.push_back(brief(dict_key_to_value(dict_key_components(k)))); });
  return out;
}

DictKeyComponents key(std::vector<model::PrimValue> items) { return items; }
model::PrimValue pi(std::int64_t i) { return model::PrimValue::integer(i); }

TEST(EvalGenDict, KeysKeepTheirFirstOccurrenceAndValuesComeFromTheLambda) {
  // The repeated 2 is dropped and keeps its first place, so the keys are 2, 1 and not 1, 2. The
  // lambda doubles them to 4 and 2.
  EvalValue d = ok(eval_gen_dict(as_set(), EvalValue::set(ints({2, 1, 2})), twice()));
  const DictValue& dict = d.as<ValueKind::Dict>();
  EXPECT_EQ(keys_of(dict), (std::vector<std::string>{"2", "1"}));
  // The key array has the length after duplicates are removed.
  EXPECT_EQ(dict.keys().shape()[0], 2u);
  // One component finds a single key and a one-item tuple key alike.
  std::optional<EvalValue> one = dict_get_key(dict, key({pi(1)}));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(brief(*one), "2");
  EXPECT_TRUE(dict.contains_key(model::DictKey::prim(pi(1))));
  EXPECT_TRUE(dict.contains_key(model::DictKey::tuple({pi(1)})));
  EXPECT_FALSE(dict.contains_key(model::DictKey::prim(pi(3))));
  // The number of components counts: 1 is a key, but the pair (1, 1) is not.
  EXPECT_FALSE(dict_contains_key(dict, key({pi(1), pi(1)})));
  // An absent key gives an empty optional here, whereas get() on the dictionary throws.
  EXPECT_FALSE(dict_get_key(dict, key({pi(3)})).has_value());
  EXPECT_EQ(text(d), "Dict({Subscript([Integer(2)]): Constant(Integer(4)), Subscript([Integer(1)]): Constant(Integer(2))})");
}

TEST(EvalGenDict, TupleKeysReachTheLambdaAsTuples) {
  // The third pair repeats the first, so two keys remain.
  EvalValue pairs = EvalValue::set(tensor_set({T({I(1), S("a")}), T({I(2), S("b")}), T({I(1), S("a")})}));
  // Puts the kind of its argument into the result, which shows that the lambda received a tuple
  // and not separate components.
  EvalValue d = ok(eval_gen_dict(as_set(), pairs, EvalValue::lam(make_closure([](EvalValue x) {
                                   return S(x.kind_name() + " " + brief(x));
                                 }))));
  const DictValue& dict = d.as<ValueKind::Dict>();
  EXPECT_EQ(keys_of(dict), (std::vector<std::string>{"(1, a)", "(2, b)"}));
  const std::uint64_t first[] = {0};
  EXPECT_EQ(dict.keys().call_element(first), model::DictKey::tuple({pi(1), model::PrimValue::string("a")}));
  std::optional<EvalValue> v = dict_get_key(dict, key({pi(2), model::PrimValue::string("b")}));
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(brief(*v), "tuple (2, b)");
}

TEST(EvalGenDict, ValuesAreComputedAtEveryReadNeverWhenBuilt) {
  Counting counting;
  EvalValue d = ok(eval_gen_dict(natural(), I(1000), counting.lambda()));
  EXPECT_EQ(counting.calls->load(), 0);
  const DictValue& dict = d.as<ValueKind::Dict>();
  EXPECT_EQ(dict.size(), 1000u);
  // Reads only the last of the keys 0 to 999, so exactly one value is computed.
  EXPECT_EQ(brief(dict.get(model::DictKey::prim(pi(999)))), "999");
  // The copy does not share computed values, so this read is the second call.
  EXPECT_EQ(brief(DictValue(dict).get(model::DictKey::prim(pi(999)))), "999");
  EXPECT_EQ(counting.calls->load(), 2);
  // The first number past the range is no key, and get() throws for it.
  EXPECT_THROW(dict.get(model::DictKey::prim(pi(1000))), InternalError);
}

TEST(EvalGenDict, AnEmptyKeySetGivesAnEmptyDictionary) {
  EvalValue d = ok(eval_gen_dict(natural(), I(0), identity_lambda()));
  const DictValue& dict = d.as<ValueKind::Dict>();
  EXPECT_EQ(dict.size(), 0u);
  // The key array keeps its one axis, with length 0.
  EXPECT_EQ(dict.keys().shape(), model::ArrayDims{0});
  EXPECT_FALSE(dict.contains_key(model::DictKey::prim(pi(0))));
}

TEST(EvalGenDict, FailuresComeKeySetFirstThenKeysThenTheFunction) {
  // The expected text comes from the conversion function itself, so the table below checks which
  // failure is reported and does not fix its wording.
  const std::string not_a_key =
      from_conversion_error(dict_key_of_value(identity_lambda()).error()).error.message();
  // An empty expected text would make the comparison meaningless.
  ASSERT_FALSE(not_a_key.empty());
  struct Case {
    const char* name;
    EvalResult<EvalValue> result;
    std::string expected;
  };
  // Several entries are wrong in two places at once, and the expected message shows which is
  // checked first. In the first, both the string key set and the integer function are unusable,
  // and the key set is reported.
  Case cases[] = {
      {"key set not a set", eval_gen_dict(as_set(), S("k"), I(0)), "Could not convert value from string to Set"},
      {"key set is an Error", eval_gen_dict(natural(), error_value(compile_error(CompilerError::impossible("k"))), I(0)),
       "Internal error: k."},
      {"a key that is no key, before the function",
       eval_gen_dict(as_set(), EvalValue::set(tensor_set({I(1), identity_lambda()})), I(0)), not_a_key},
      // An Error element of the key set keeps its own failure.
      {"an Error element of the key set",
       eval_gen_dict(as_set(),
                     EvalValue::set(tensor_set({I(1), error_value(compile_error(CompilerError::impossible("e")))})),
                     identity_lambda()),
       "Internal error: e."},
      {"function not a lambda", eval_gen_dict(natural(), I(2), I(0)), "Could not convert value from integer to Lam"},
      {"function stuck", eval_gen_dict(natural(), I(2), Q(0)), "Could not convert value from quoted var(0) to Lam"},
      {"key set stuck", eval_gen_dict(natural(), Q(0), identity_lambda()),
       "Could not convert value from quoted var(0) to Constant"},
  };
  for (auto& c : cases) EXPECT_EQ(failure(c.result), c.expected) << c.name;
}

// The array holds no keys of its own choosing: element i is key i of the set in insertion order,
// read through the shared pointer.
TEST(KeyArray, ReadsKeyIOfTheSharedSetAndRefusesPositionsOutside) {
  // Three keys with one, two and no components cover the forms a key can take in the array.
  DictKeySet set;
  set.insert(key({pi(7)}));
  set.insert(key({pi(1), model::PrimValue::string("x")}));
  set.insert(key({}));
  SharedDictKeySet keys = model::make_shared_value(std::move(set));
  const std::uint64_t shape[] = {3};
  auto array = key_array(shape, keys);
  EXPECT_EQ(array.shape(), model::ArrayDims{3});
  const std::uint64_t i0[] = {0}, i1[] = {1}, i2[] = {2}, i3[] = {3};
  // A single component becomes a plain key and not a one-item tuple; two components, or none,
  // become a tuple key.
  EXPECT_EQ(array.call_element(i0), model::DictKey::prim(pi(7)));
  EXPECT_EQ(array.call_element(i1), model::DictKey::tuple({pi(1), model::PrimValue::string("x")}));
  EXPECT_EQ(array.call_element(i2), model::DictKey::tuple({}));
  // Position 3 is just past the last key.
  EXPECT_THROW(array.call_element(i3), InternalError);
  // An index without positions does not fit an array with one axis.
  EXPECT_THROW(array.call_element({}), InternalError);
}

}  // namespace eval_generated_test
}  // namespace corvane::compiler
