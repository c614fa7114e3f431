// ColumnTy: what a function column or a rule variable holds, an e-class id
// or a base value of one registered base type.
#pragma once

#include <cstdint>
#include <string>

#include "sarvik/sarvik-bridge/ids.h"

namespace sarvik_bridge {

struct ColumnTy {
  enum class Tag : std::uint8_t { Id = 0, Base = 1 };

  static ColumnTy id() { return {Tag::Id, BaseValueId(0)}; }
  static ColumnTy base(BaseValueId ty) { return {Tag::Base, ty}; }

  bool is_id() const { return tag == Tag::Id; }
  bool is_base() const { return tag == Tag::Base; }

  // Two ids, or two base types with one id; the id of an Id column is not
  // compared.
  friend bool operator==(const ColumnTy& a, const ColumnTy& b) {
    return a.tag == b.tag && (a.tag == Tag::Id || a.base_id == b.base_id);
  }

  // "Id" or "Base(BaseValueId(3))".
  std::string debug() const;

  Tag tag = Tag::Id;
  BaseValueId base_id;
};

}  // namespace sarvik_bridge
