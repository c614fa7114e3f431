// The text of dictionary values: the entries in map order between braces,
// each key as the debug form of its components and each value as values
// print everywhere else; a failed write stops at once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane_model/placeholder_value.h"
#include "corvane_zelqa_compiler/errors/value_print.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "corvane_zelqa_compiler/values/placeholder_data.h"

namespace corvane::compiler {
namespace eval_dict_print_test {

using namespace testing_values;
using model::DictKey;
using model::PrimValue;

DictKey ikey(std::int64_t i) { return DictKey::prim(PrimValue::integer(i)); }
DictKey skey(std::string s) { return DictKey::prim(PrimValue::string(std::move(s))); }
DictKey tkey(std::vector<PrimValue> c) { return DictKey::tuple(std::move(c)); }

EvalValue dict(std::vector<std::pair<DictKey, EvalValue>> entries) {
  return EvalValue::dict(DictValue::from_map(model::dict_map_from_entries(std::move(entries))));
}

TEST(DictPrint, EntriesWithKeysByTheirComponents) {
  struct Row {
    EvalValue value;
    std::string expected;
  };
  const Row rows[] = {
      {dict({}), "Dict({})"},
      {dict({{ikey(3), I(1)}}), "Dict({Subscript([Integer(3)]): Constant(Integer(1))})"},
      // A one-component tuple key prints as its component, like a single key.
      {dict({{tkey({PrimValue::integer(3)}), I(1)}}), "Dict({Subscript([Integer(3)]): Constant(Integer(1))})"},
      {dict({{tkey({PrimValue::integer(3), PrimValue::string("a")}), S("b")}}),
       "Dict({Subscript([Integer(3), String(\"a\")]): String(\"b\")})"},
      {dict({{ikey(-7), F(0.5)}, {skey("a\"b\n"), B(false)}}),
       "Dict({Subscript([Integer(-7)]): Constant(Float(0.5)), Subscript([String(\"a\\\"b\\n\")]): Bool(false)})"},
      // Map order, not key order.
      {dict({{skey("z"), I(1)}, {skey("a"), I(2)}}),
       "Dict({Subscript([String(\"z\")]): Constant(Integer(1)), Subscript([String(\"a\")]): Constant(Integer(2))})"},
      {dict({{skey("a"), I(2)}, {skey("z"), I(1)}}),
       "Dict({Subscript([String(\"a\")]): Constant(Integer(2)), Subscript([String(\"z\")]): Constant(Integer(1))})"},
      // Values print exactly as elsewhere: a nested dictionary, a tuple, an array.
      {dict({{ikey(0), dict({{ikey(1), T({I(2), S("c")})}})}}),
       "Dict({Subscript([Integer(0)]): Dict({Subscript([Integer(1)]): Tuple(Tuple([Constant(Integer(2)), "
       "String(\"c\")]))})})"},
      {dict({{ikey(0), vec({I(1), I(2)})}}),
       "Dict({Subscript([Integer(0)]): Tensor(DelayedArray(shape=[2], [Constant(Integer(1)), "
       "Constant(Integer(2))]))})"},
  };
  for (const Row& r : rows) EXPECT_EQ(text(r.value), r.expected);
}

TEST(DictPrint, PlaceholderDictionariesPrintTheirConvertedValues) {
  using EV = model::ElementValue;
  auto map = model::make_shared_value(model::dict_map_from_entries<EV>(
      {{ikey(3), EV::label(PrimValue::string("red"))}, {tkey({PrimValue::integer(1), PrimValue::string("a")}),
                                                        EV::scalar(ast::Number(2.5))}}));
  EXPECT_EQ(text(data_value_to_eval_value(model::PlaceholderValue::dict(map))),
            "Dict({Subscript([Integer(3)]): String(\"red\"), Subscript([Integer(1), String(\"a\")]): "
            "Constant(Float(2.5))})");
}

// Accepts a fixed number of writes, then fails every one.
class FailingSink final : public ast::TextSink {
 public:
  explicit FailingSink(int accepted) : left_(accepted) {}
  bool write(std::string_view text) override {
    if (left_ == 0) {
      ++refused;
      return false;
    }
    --left_;
    written += text;
    return true;
  }
  std::string written;
  int refused = 0;

 private:
  int left_;
};

TEST(DictPrint, AFailedWriteStopsAtOnce) {
  const EvalValue v = dict({{ikey(1), I(1)}, {ikey(2), I(2)}});
  std::string whole;
  ast::StringSink full(whole);
  ASSERT_FALSE(print_value(v, ValuePrintContext(), full));
  for (int accepted = 0; accepted < 12; ++accepted) {
    FailingSink sink(accepted);
    EXPECT_TRUE(print_value(v, ValuePrintContext(), sink)) << accepted;
    // What was written is a prefix of the whole text.
    EXPECT_EQ(whole.compare(0, sink.written.size(), sink.written), 0) << sink.written;
    EXPECT_LT(sink.written.size(), whole.size());
    // Nothing is attempted after the refused write.
    EXPECT_EQ(sink.refused, 1) << accepted;
  }
}

}  // namespace eval_dict_print_test
}  // namespace corvane::compiler
