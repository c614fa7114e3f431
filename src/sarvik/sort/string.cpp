// The string primitives. "+" is the registry's concatenation.
#include "sarvik/sort/string.h"

#include "sarvik/core-relations/base_values/base_primitives.h"
#include "sarvik/sort/primitive_templates.h"

namespace sarvik {

namespace string_sort_detail {

// The validator's computation; the backend's is string_concat.
std::string concat(std::span<const std::string> args) {
  // With no arguments the result is the empty string.
  std::string out;
  for (const std::string& s : args) out += s;
  return out;
}

std::string replace(std::string s, std::string from, std::string to) { return replace_all(s, from, to); }

// UTF-8 continuation bytes have the top bits 10, so masking with 0xC0 gives 0x80 for them alone.
// In the bytes C3 A9 of "é", C3 starts a character and A9 does not.
bool starts_character(unsigned char byte) { return (byte & 0xC0) != 0x80; }

}  // namespace string_sort_detail

std::string replace_all(const std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  // Handled apart because find matches an empty pattern without moving forward, so the loop below
  // would never end. Replacing "" by "-" in "ab" gives "-a-b-".
  if (from.empty()) {
    // Before every character (a UTF-8 lead byte) and once at the end.
    for (char c : s) {
      if (string_sort_detail::starts_character(static_cast<unsigned char>(c))) out += to;
      out += c;
    }
    out += to;
    return out;
  }
  std::size_t start = 0;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
    out.append(s, start, at - start);
    out += to;
    // The search resumes after the match in s, never in the inserted text, so a `to` that contains
    // `from` cannot loop. Replacing "aa" by "b" in "aaa" gives "ba".
    start = at + from.size();
  }
  // Copies what follows the last match, or all of s when nothing matched.
  out.append(s, start, std::string::npos);
  return out;
}

std::int64_t count_matches(const std::string& s, const std::string& pattern) {
  std::int64_t count = 0;
  if (pattern.empty()) {
    for (char c : s) count += string_sort_detail::starts_character(static_cast<unsigned char>(c)) ? 1 : 0;
    return count + 1;
  }
  // Stepping by the pattern's length skips overlaps: "aa" is counted once in "aaa" and twice in
  // "aaaa".
  for (std::size_t at = s.find(pattern); at != std::string::npos; at = s.find(pattern, at + pattern.size())) ++count;
  return count;
}

TermId StringSort::reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag) {
  return termdag.lit(Literal::string(ValueCodec<std::string>::decode(base_values, value)));
}

void StringSort::register_primitives(FrontEndHost& host) {
  namespace d = string_sort_detail;
  SortPtr string = sort_of<std::string>(host.type_info());
  host.add_primitive(std::make_shared<ExternalPrimitive>("+", uniform_constraint("+", string, string), string_concat()),
                     std::make_shared<VariadicValidator<std::string, std::string>>(&d::concat));
  add_fixed_primitive(host, "replace", &d::replace);
}

}  // namespace sarvik
