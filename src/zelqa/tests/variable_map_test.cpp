// Variable maps holding blocks: their bytes against the same map made into
// records, what a reader of records gets, membership and the builder's id
// checks read from the blocks in place, and blocks added out of order.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/internal_error.h"
#include "zelqa/record_encoding.h"
#include "zelqa/tests/moving_buffer.h"
#include "zelqa/tests/test_util.h"

namespace zelqa {
namespace variable_map_test {

using namespace zelqa::fixtures;

struct Piece {
  std::uint64_t first;
  std::optional<std::vector<std::uint64_t>> dims;  // a block of this shape, else one record
  Kind kind = Kind::Binary;
  Bound bound = Bound{0, 1};
  std::optional<std::string> description = std::nullopt;
  bool named = true;
  std::string key = "subscripts";  // a block's parameter key
};

VariableMap map_of(const std::vector<Piece>& pieces) {
  VariableMap out;
  for (const auto& p : pieces) {
    DecisionVariable v = DecisionVariable::create(vid(p.first), p.kind, p.bound, std::nullopt, ATol(1e-6)).value();
    if (p.named) v.name.emplace(p.dims ? "x" : "r");
    v.description = p.description;
    if (!p.dims) {
      v.subscripts = {static_cast<std::int64_t>(p.first)};
      v.parameters.emplace("note", "kept");
      out.emplace(v.id, std::move(v));
      continue;
    }
    out.append_block(VariableBlock(std::move(v), *p.dims, p.key));
  }
  return out;
}

Instance instance_over(VariableMap vars) {
  return Instance::builder()
      .sense(Sense::Minimize)
      .objective(Function())
      .decision_variables(std::move(vars))
      .constraints({})
      .build()
      .value();
}

std::string built_or_error(InstanceBuilder b) {
  auto r = std::move(b).build();
  return r.ok() ? "(built)" : r.error().message();
}

std::string record_text(const VariableID& key, const DecisionVariable& v) {
  std::string out = std::to_string(key.value) + ":" + std::to_string(v.id.value) + " " + v.name.value_or("-") + " [";
  for (auto s : v.subscripts) out += std::to_string(s) + ";";
  out += "]";
  for (const auto& [k, value] : v.parameters) out += " " + std::string(k) + "=" + std::string(value);
  out += " " + v.bound.text() + " " + v.description.value_or("-");
  return out;
}

// A block writes the bytes its records would, wherever it stands among
// records and whatever its shape: none (a scalar), one or three axes, an
// axis of one, at id 0 (whose id field is left out), with a description, an
// integer bound fitted once for all, and subscripts of several digits,
// also in the last axis of several, which is stepped in its text; without
// a name or with an empty key (fields the shared bytes leave out), and ids
// and subscripts of two- and three-byte varints. Both ways an instance is
// encoded (into an exact buffer and into a growing one) write those bytes.
TEST(VariableMap, BlocksEncodeAsTheirRecords) {
  struct Case {
    std::string what;
    std::vector<Piece> pieces;
  };
  const std::vector<Case> cases = {
      {"a block alone at id 0", {{0, std::vector<std::uint64_t>{5}}}},
      {"a scalar block between records", {{0, std::nullopt}, {1, std::vector<std::uint64_t>{}}, {2, std::nullopt}}},
      {"three axes after a record, a description",
       {{3, std::nullopt}, {4, std::vector<std::uint64_t>{2, 1, 3}, Kind::Continuous, Bound{-2.5, 7}, "cube"}}},
      {"two blocks with records around them, an integer bound fitted",
       {{0, std::nullopt},
        {1, std::vector<std::uint64_t>{12}, Kind::Integer, Bound{-0.5, 3.7}},
        {20, std::nullopt},
        {21, std::vector<std::uint64_t>{3, 4}},
        {40, std::nullopt}}},
      {"subscripts of several digits", {{100, std::vector<std::uint64_t>{1200}}}},
      {"a last axis past 9 and 99 under other axes", {{0, std::vector<std::uint64_t>{2, 3, 101}}}},
      {"no name, a zero bound, an empty key, a description",
       {{7, std::vector<std::uint64_t>{130}, Kind::Continuous, Bound{0, 0}, "d", false, ""}}},
      {"ids and subscripts past one and two varint bytes", {{16000, std::vector<std::uint64_t>{2, 17000}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VariableMap blocks = map_of(c.pieces);
    VariableMap records = blocks;
    (void)records.begin();  // a reader of records: the blocks are made into records
    ASSERT_EQ(blocks.size(), records.size());
    ASSERT_EQ(records.records().size(), records.size());
    ASSERT_LT(blocks.records().size(), blocks.size()) << "the blocks stay blocks until a record is asked for";

    const std::string expected = encode_to_vec(instance_over(records).to_message());
    VariableMap grown = blocks;
    EXPECT_EQ(encode_record_to_string(instance_over(blocks)), expected);
    MovingBuffer buffer;
    encode_record(instance_over(std::move(grown)), buffer);
    EXPECT_EQ(buffer.bytes(), expected) << "(growing buffer)";
  }
}

// The records a reader gets: keys and ids in order, subscripts row-major,
// the JSON parameter, the prototype's name, bound and description.
TEST(VariableMap, AReaderOfRecordsGetsEachElementAsItsOwnRecord) {
  VariableMap vars =
      map_of({{0, std::nullopt}, {1, std::vector<std::uint64_t>{2, 2}, Kind::Continuous, Bound{-1, 1}, "d"}});
  std::vector<std::string> texts;
  for (const auto& [key, v] : vars) texts.push_back(record_text(key, v));
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "0:0 r [0;] note=kept [0, 1] -",
                       "1:1 x [0;0;] subscripts=[0,0] [-1, 1] d",
                       "2:2 x [0;1;] subscripts=[0,1] [-1, 1] d",
                       "3:3 x [1;0;] subscripts=[1,0] [-1, 1] d",
                       "4:4 x [1;1;] subscripts=[1,1] [-1, 1] d",
                   }));
  EXPECT_EQ(vars.at(vid(3)).subscripts, (std::vector<std::int64_t>{1, 0}));
}

// Membership, the size and the builder's check of the ids a function uses
// read the blocks without making their records.
TEST(VariableMap, MembershipAndTheBuildersIdCheckSeeBlocks) {
  const std::vector<Piece> pieces = {{0, std::nullopt}, {1, std::vector<std::uint64_t>{2, 3}}, {10, std::nullopt}};
  const VariableMap vars = map_of(pieces);
  EXPECT_EQ(vars.size(), 8u);
  std::string members;
  for (std::uint64_t id = 0; id <= 11; ++id) members += vars.contains(vid(id)) ? '1' : '0';
  EXPECT_EQ(members, "111111100010");
  EXPECT_EQ(vars.records().size(), 2u);

  struct Case {
    std::vector<std::uint64_t> used;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{0, 1, 6, 10}, "(built)"},
      {{6, 7}, "Undefined variable ID is used: VariableID(7)"},
      {{10, 11}, "Undefined variable ID is used: VariableID(11)"},
  };
  for (const auto& c : cases) {
    LinearTerms terms;
    for (auto id : c.used) terms.emplace(LinearTermKey::variable(vid(id)), 1.0);
    InstanceBuilder b;
    b.sense(Sense::Minimize).objective(Function::linear(std::move(terms))).decision_variables(map_of(pieces)).constraints({});
    EXPECT_EQ(built_or_error(std::move(b)), c.expected);
  }
}

// A block must follow every id present; an empty one adds nothing.
TEST(VariableMap, ABlockBeforeAPresentIdIsRefused) {
  VariableMap vars = map_of({{5, std::nullopt}, {6, std::vector<std::uint64_t>{0}}});
  EXPECT_EQ(vars.size(), 1u);
  auto block_at = [](std::uint64_t first) {
    DecisionVariable v = DecisionVariable::create(vid(first), Kind::Binary, Bound{0, 1}, std::nullopt, ATol(1e-6)).value();
    return VariableBlock(std::move(v), {2}, "subscripts");
  };
  EXPECT_THROW(vars.append_block(block_at(5)), corvane::InternalError);
  vars.append_block(block_at(6));
  EXPECT_THROW(vars.append_block(block_at(7)), corvane::InternalError);
  EXPECT_EQ(vars.size(), 3u);
  DecisionVariable fixed = DecisionVariable::create(vid(9), Kind::Binary, Bound{0, 1}, 1.0, ATol(1e-6)).value();
  EXPECT_THROW(VariableBlock(std::move(fixed), {2}, "subscripts"), corvane::InternalError);
}

}  // namespace variable_map_test
}  // namespace zelqa
