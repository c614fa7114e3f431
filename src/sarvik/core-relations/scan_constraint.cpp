// Debug forms of scan constraints.
#include "sarvik/core-relations/scan_constraint.h"

namespace sarvik {

// The kind picks the accessor, since r_col() and val() wrap the same stored number: an Eq read
// through val() would print its right column as a Value.
std::string debug(const ScanConstraint& c) {
  using Kind = ScanConstraint::Kind;
  switch (c.kind()) {
    // Doubled braces are fmt's escape for one literal brace.
    case Kind::Eq: return fmt::format("Eq {{ l_col: {}, r_col: {} }}", c.col(), c.r_col());
    case Kind::EqConst: return fmt::format("EqConst {{ col: {}, val: {} }}", c.col(), c.val());
    case Kind::LtConst: return fmt::format("LtConst {{ col: {}, val: {} }}", c.col(), c.val());
    case Kind::GtConst: return fmt::format("GtConst {{ col: {}, val: {} }}", c.col(), c.val());
    case Kind::LeConst: return fmt::format("LeConst {{ col: {}, val: {} }}", c.col(), c.val());
    case Kind::GeConst: return fmt::format("GeConst {{ col: {}, val: {} }}", c.col(), c.val());
  }
  // Reached only by a kind outside the six enumerators.
  return "?";
}

std::string debug(const std::vector<ScanConstraint>& cs) {
  std::string out = "[";
  for (std::size_t i = 0; i < cs.size(); ++i) {
    // No separator before the first element, so an empty list gives "[]".
    if (i > 0) out += ", ";
    out += debug(cs[i]);
  }
  out += "]";
  return out;
}

}  // namespace sarvik
