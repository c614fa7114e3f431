// StringSort: the sort "String", interned by content, with "+" (any number
// of texts, concatenated) and "replace".
#pragma once

#include <cstdint>
#include <string>

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/base_values/boxed.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

class FrontEndHost;

struct StringSort {
  static constexpr const char* kName = "String";
  static constexpr const char* kDebugName = "StringSort";
  using ValueType = Boxed<std::string>;
  static void register_primitives(FrontEndHost& host);
  static TermId reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag);
};

// Every occurrence of `from` in `s`, left to right and never overlapping,
// replaced by `to`; an empty `from` matches at every character boundary.
std::string replace_all(const std::string& s, const std::string& from, const std::string& to);

// The non-overlapping occurrences of `pattern` in `s`, left to right; an
// empty pattern matches at every character boundary (characters + 1).
std::int64_t count_matches(const std::string& s, const std::string& pattern);

}  // namespace sarvik
