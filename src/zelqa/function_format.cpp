// The text form of functions: terms sorted by degree (highest first), then
// by their ids; coefficients of magnitude at most 2^-52 are not shown.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "zelqa/float_text.h"
#include "zelqa/function.h"

namespace zelqa {

namespace {

// A term with its key flattened to a list of ids, so that one sort and one writer serve all three
// map kinds. An empty list is the constant term.
struct DisplayTerm {
  MonomialKey::Ids ids;
  double coefficient;
};

bool display_before(const DisplayTerm& a, const DisplayTerm& b) {
  // More ids means a higher degree, which puts the constant last. Within a degree x1*x5 comes
  // before x2*x3.
  if (a.ids.size() != b.ids.size()) return a.ids.size() > b.ids.size();
  return std::lexicographical_compare(a.ids.begin(), a.ids.end(), b.ids.begin(), b.ids.end());
}

// Writes the term with k in place of its stored coefficient, because map_text writes the sign of
// later terms itself and passes the magnitude. The constant is handled first: a 1 would otherwise
// be left out as an implied factor.
void write_term(std::string& out, const DisplayTerm& t, double k) {
  if (t.ids.empty()) {
    append_shortest_text(out, k);
    return;
  }
  if (k == -1) {
    out += '-';
  } else if (k != 1) {
    append_shortest_text(out, k);
    out += '*';
  }
  for (std::size_t i = 0; i < t.ids.size(); ++i) {
    if (i > 0) out += '*';
    fmt::format_to(std::back_inserter(out), "x{}", t.ids[i]);
  }
}

template <class Map>
std::string map_text(const Map& map) {
  constexpr double threshold = 2.220446049250313e-16;  // 2^-52
  std::vector<DisplayTerm> terms;
  terms.reserve(map.size());
  for (const auto& [key, c] : map) {
    // Written as a negated comparison so that a NaN would be skipped too.
    if (!(std::fabs(c) > threshold)) continue;
    DisplayTerm t{{}, c};
    append_key_ids(key, t.ids);
    terms.push_back(std::move(t));
  }
  if (terms.empty()) return "0";
  std::sort(terms.begin(), terms.end(), display_before);
  std::string out;
  write_term(out, terms[0], terms[0].coefficient);
  for (std::size_t i = 1; i < terms.size(); ++i) {
    // The sign becomes the separator: 1 for x1, -2 for x3 and a constant of -5 give "x1 - 2*x3 -
    // 5".
    double c = terms[i].coefficient;
    out += c < 0 ? " - " : " + ";
    write_term(out, terms[i], std::fabs(c));
  }
  return out;
}

}  // namespace

std::string Function::to_string() const {
  switch (data_.index()) {
    case 0:
      return "0";
    case 1:
      // The threshold for small coefficients applies to maps only, so a Constant of 1e-17 is
      // written out in full.
      return shortest_text(std::get<1>(data_));
    case 2:
      return map_text(std::get<2>(data_));
    case 3:
      return map_text(std::get<3>(data_));
    default:
      return map_text(std::get<4>(data_));
  }
}

}  // namespace zelqa
