// ScanConstraint: a row filter of one atom: two columns equal (Eq), or a
// column compared with a constant (EqConst, LtConst, GtConst, LeConst,
// GeConst). Values compare as unsigned 32-bit numbers.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

class ScanConstraint {
 public:
  enum class Kind : std::uint32_t { Eq, EqConst, LtConst, GtConst, LeConst, GeConst };

  static ScanConstraint eq(ColumnId l_col, ColumnId r_col) { return {Kind::Eq, l_col, r_col.raw()}; }
  static ScanConstraint eq_const(ColumnId col, Value val) { return {Kind::EqConst, col, val.raw()}; }
  static ScanConstraint lt_const(ColumnId col, Value val) { return {Kind::LtConst, col, val.raw()}; }
  static ScanConstraint gt_const(ColumnId col, Value val) { return {Kind::GtConst, col, val.raw()}; }
  static ScanConstraint le_const(ColumnId col, Value val) { return {Kind::LeConst, col, val.raw()}; }
  static ScanConstraint ge_const(ColumnId col, Value val) { return {Kind::GeConst, col, val.raw()}; }

  Kind kind() const { return kind_; }
  // The compared column (for Eq the left one).
  ColumnId col() const { return col_; }
  ColumnId r_col() const { return ColumnId(other_); }
  Value val() const { return Value(other_); }

  // Whether `row` satisfies the constraint; its columns must exist.
  bool holds(const Value* row) const {
    std::uint32_t v = row[col_.index()].raw();
    switch (kind_) {
      case Kind::Eq: return v == row[other_].raw();
      case Kind::EqConst: return v == other_;
      case Kind::LtConst: return v < other_;
      case Kind::GtConst: return v > other_;
      case Kind::LeConst: return v <= other_;
      case Kind::GeConst: return v >= other_;
    }
    return false;
  }

  friend bool operator==(const ScanConstraint&, const ScanConstraint&) = default;

 private:
  ScanConstraint(Kind kind, ColumnId col, std::uint32_t other) : kind_(kind), col_(col), other_(other) {}

  Kind kind_;
  ColumnId col_;
  std::uint32_t other_;
};

// "EqConst { col: ColumnId(3), val: Value(7) }", "Eq { l_col: ..., r_col: ... }".
std::string debug(const ScanConstraint& c);
// A list in brackets: "[EqConst { ... }, LtConst { ... }]".
std::string debug(const std::vector<ScanConstraint>& cs);

}  // namespace sarvik
