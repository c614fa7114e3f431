// Small jagged arrays of integers for the container tests: rows of values,
// rows of rows, their nested-list text, and a recording hash stream.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/delayed_jagged_array.h"
#include "corvane_model/nested_vec.h"
#include "corvane_model/value_hash.h"

namespace corvane::model::testing {

using Int = std::int64_t;
using IntJagged = DelayedJaggedArray<Int>;

inline IntJagged stacked(std::vector<IntJagged> parts) {
  auto r = IntJagged::from_sub_arrays(std::move(parts));
  if (!r.ok()) throw InternalError("test fixture stacked parts of different levels");
  return std::move(r).value();
}

// [[1, 2], [3]]: two levels.
inline IntJagged rows(const std::vector<std::vector<Int>>& rs) {
  std::vector<IntJagged> parts;
  for (const auto& r : rs) parts.push_back(IntJagged::from_values(r));
  return stacked(std::move(parts));
}

// A list without children of the given number of levels.
inline IntJagged no_rows(std::uint64_t levels) {
  return IntJagged(make_jagged_element_fn<Int>([](IndexPath) -> std::optional<Int> { return std::nullopt; }),
                   make_node_fn([](IndexPath p) { return p.empty() ? JaggedNode::node(0) : JaggedNode::empty(); }),
                   levels);
}

// [[[..]..]..]: three levels (an empty plane keeps two levels).
inline IntJagged planes(const std::vector<std::vector<std::vector<Int>>>& ps) {
  std::vector<IntJagged> parts;
  for (const auto& p : ps) parts.push_back(p.empty() ? no_rows(2) : rows(p));
  return stacked(std::move(parts));
}

// The materialised array as compact nested lists: "[[1,2],[3]]".
inline std::string nested_text(const IntJagged& a) {
  std::string out;
  nested_vec_from_delayed(a).write_json(out, [](std::string& o, Int x) { o += std::to_string(x); });
  return out;
}

// Records every write as a token: "w:<word>", "b:<byte>", "s:<text>".
class RecordingStream final : public HashStream {
 public:
  void word(std::uint64_t w) override { items.push_back("w:" + std::to_string(w)); }
  void byte(std::uint8_t b) override { items.push_back("b:" + std::to_string(b)); }
  void str(std::string_view s) override { items.push_back("s:" + std::string(s)); }
  std::vector<std::string> items;
};

}  // namespace corvane::model::testing
