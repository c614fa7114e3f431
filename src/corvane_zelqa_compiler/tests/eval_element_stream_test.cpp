// Element streams of delayed arrays and dictionaries: row-major order,
// skipping that computes and releases every skipped element, element at a
// position, and the streams of instance-variable identifiers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/element_stream.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace eval_element_stream_test {

using namespace testing_values;
using model::ArrayDims;
using model::DictKey;
using model::PrimValue;
using IdArray = model::DelayedArray<std::uint64_t>;
using IdDict = model::DelayedDict<std::uint64_t>;

// An array whose element is its index as text ("(1,0)"), recording every
// index the element function is called with.
struct Recorded {
  // The element function in `array` holds a second reference to this list, so the calls stay
  // visible here however often the array or its streams are copied or moved.
  std::shared_ptr<std::vector<std::string>> calls;
  model::DelayedArray<std::string> array;
};

std::string index_text(model::IndexView index) {
  std::string out = "(";
  // The separator goes before every position but the first: {1, 0} gives "(1,0)", and an index
  // without positions gives "()".
  for (std::size_t k = 0; k < index.size(); ++k) out += (k ? "," : "") + std::to_string(index[k]);
  return out + ")";
}

// Pairs an array of the given shape with the log its element function writes to. The log grows
// only when an element is computed, so tests can compare it with the elements they asked for.
Recorded recorded(ArrayDims shape) {
  auto calls = std::make_shared<std::vector<std::string>>();
  auto array = model::DelayedArray<std::string>::from_fn(std::move(shape), [calls](model::IndexView index) {
    calls->push_back(index_text(index));
    return index_text(index);
  });
  // Moving `calls` out is fine because the lambda above captured its own copy of the shared
  // pointer.
  return Recorded{std::move(calls), std::move(array)};
}

// Calls next() until it gives no value and collects the results in order. The stream is taken by
// reference and left at its end, so the caller can go on to check how an exhausted stream behaves.
template <class T>
std::vector<T> drain(ElementIterator<T>& s) {
  std::vector<T> out;
  while (std::optional<T> x = s.next()) out.push_back(std::move(*x));
  return out;
}

TEST(EvalElementStream, RowMajorOrderTheLastAxisFastest) {
  struct Case {
    ArrayDims shape;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{2, 2}, {"(0,0)", "(0,1)", "(1,0)", "(1,1)"}},
      {{1, 2, 2}, {"(0,0,0)", "(0,0,1)", "(0,1,0)", "(0,1,1)"}},
      {{3}, {"(0)", "(1)", "(2)"}},
      {{}, {"()"}},
      {{0}, {}},
      {{2, 0, 3}, {}},
  };
  for (const Case& c : cases) {
    Recorded r = recorded(c.shape);
    auto s = into_element_stream(r.array);
    EXPECT_EQ(drain(*s), c.expected) << model::dims_text(c.shape);
    // Asking again after the end must give nothing, not start over.
    EXPECT_FALSE(s->next().has_value());
    // Equality with the whole list shows three things: each element was computed once, in stream
    // order, and the two requests past the end computed nothing.
    EXPECT_EQ(*r.calls, c.expected);
  }
}

TEST(EvalElementStream, SkipComputesEverySkippedElementAndReportsWhatIsLeftUndone) {
  struct Case {
    ArrayDims shape;
    std::uint64_t skip;
    // What skip() returns: the part of the request that found no element. A {2, 2} array has 4
    // elements, so skip(6) passes 4 and returns 2.
    std::uint64_t undone;
    std::optional<std::string> then;
  };
  const std::vector<Case> cases = {
      {{0}, 3, 3, std::nullopt},  {{}, 1, 0, std::nullopt},   {{}, 0, 0, "()"},
      {{2, 2}, 3, 0, "(1,1)"},    {{2, 2}, 4, 0, std::nullopt}, {{2, 2}, 6, 2, std::nullopt},
      {{2, 3}, 2, 0, "(0,2)"},
  };
  for (const Case& c : cases) {
    Recorded r = recorded(c.shape);
    auto s = into_element_stream(r.array);
    EXPECT_EQ(s->skip(c.skip), c.undone) << model::dims_text(c.shape) << " skip " << c.skip;
    // Checked before next() below, which may compute one more element. For {2, 2} and skip 6 the
    // log holds 6 - 2 = 4 calls.
    EXPECT_EQ(r.calls->size(), c.skip - c.undone);
    EXPECT_EQ(s->next(), c.then) << model::dims_text(c.shape) << " skip " << c.skip;
  }
}

// Each nth(n) continues from where the last one stopped. Of six elements, nth(1) passes (0,0) and
// takes (0,1); nth(2) passes (0,2) and (1,0) and takes (1,1).
TEST(EvalElementStream, ElementAtAPositionSkipsThenTakes) {
  Recorded r = recorded({2, 3});
  auto s = into_element_stream(r.array);
  EXPECT_EQ(s->nth(1), std::optional<std::string>("(0,1)"));
  EXPECT_EQ(s->nth(2), std::optional<std::string>("(1,1)"));
  EXPECT_EQ(s->nth(1), std::nullopt);  // one element was left: skipped, then none
  // All six were computed, including the four that were only skipped.
  EXPECT_EQ(r.calls->size(), 6u);
  EXPECT_EQ(s->nth(0), std::nullopt);
}

TEST(EvalElementStream, SkippingOverErrorValuesGoesOn) {
  // Positions 0 and 2 hold Error values, positions 1 and 3 hold integers, so skip(3) crosses two
  // errors and leaves position 3.
  const TensorValue t = TensorValue::from_fn({4}, [](model::IndexView i) {
    if (i[0] % 2 == 0) return error_value(compile_error(CompilerError::impossible("odd element")));
    return I(static_cast<std::int64_t>(i[0]));
  });
  auto s = into_element_stream(t);
  // An Error value counts as one skipped element like any other; 0 means that nothing of the
  // request was left over.
  EXPECT_EQ(s->skip(3), 0u);
  std::optional<EvalValue> last = s->next();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(text(*last), text(I(3)));
  EXPECT_FALSE(s->next().has_value());
}

TEST(EvalElementStream, AStreamOutlivesItsArray) {
  // The array is a temporary that dies when this lambda returns, so the stream must keep alive
  // whatever it reads from.
  auto s = [] {
    return into_element_stream(IdArray::from_vec({7, 8, 9}));
  }();
  EXPECT_EQ(drain(*s), (std::vector<std::uint64_t>{7, 8, 9}));
}

TEST(EvalElementStream, DictionaryIdentifiersArriveInKeyOrder) {
  model::DictMap<std::uint64_t> map;
  // The insertion order b, a, c differs from sorted key order. Streaming in insertion order gives
  // 12, 11, 10; sorting by key would give 11, 12, 10.
  map.insert({DictKey::tuple({PrimValue::string("b"), PrimValue::integer(2)}), 12});
  map.insert({DictKey::tuple({PrimValue::string("a"), PrimValue::integer(1)}), 11});
  map.insert({DictKey::tuple({PrimValue::string("c"), PrimValue::integer(0)}), 10});
  auto s = into_element_stream(IdDict::from_map(std::move(map)));
  EXPECT_EQ(drain(*s), (std::vector<std::uint64_t>{12, 11, 10}));

  auto empty = into_element_stream(IdDict::from_map({}));
  // With no entries the whole request comes back as undone.
  EXPECT_EQ(empty->skip(2), 2u);
  EXPECT_FALSE(empty->next().has_value());

  model::DictMap<std::uint64_t> again;
  again.insert({DictKey::prim(PrimValue::integer(5)), 50});
  again.insert({DictKey::prim(PrimValue::integer(4)), 40});
  auto s2 = into_element_stream(IdDict::from_map(std::move(again)));
  // Key 5 was inserted first, so position 1 is key 4 with 40; sorted keys would give 50 here.
  EXPECT_EQ(s2->nth(1), std::optional<std::uint64_t>(40));
}

// The same call accepts a variant of both containers and streams whichever alternative it holds: a
// dictionary in insertion order, an array in row-major order.
TEST(EvalElementStream, ADecisionVariableStreamsEitherForm) {
  using Held = std::variant<IdArray, IdDict>;
  model::DictMap<std::uint64_t> map;
  map.insert({DictKey::prim(PrimValue::string("q")), 3});
  map.insert({DictKey::prim(PrimValue::string("p")), 1});
  auto by_key = into_element_stream(Held(IdDict::from_map(std::move(map))));
  EXPECT_EQ(drain(*by_key), (std::vector<std::uint64_t>{3, 1}));
  auto shaped = into_element_stream(
      Held(IdArray::from_fn({2, 2}, [](model::IndexView i) { return std::uint64_t{10 * i[0] + i[1]}; })));
  EXPECT_EQ(drain(*shaped), (std::vector<std::uint64_t>{0, 1, 10, 11}));
}

}  // namespace eval_element_stream_test
}  // namespace corvane::compiler
