// The rule bridge's own variables and argument entries: a variable of one
// bridge rule, or a constant with the column type it stands for. (The
// core's sarvik::QueryEntry is what these lower to.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "sarvik/sarvik-bridge/column_ty.h"
#include "sarvik/sarvik-bridge/ids.h"

namespace sarvik_bridge {

struct Variable {
  VariableId id;
  std::optional<std::string> name;

  friend bool operator==(const Variable&, const Variable&) = default;
  // "Variable { id: VariableId(0), name: Some(\"x\") }"
  std::string debug() const;
};

struct QueryEntry {
  enum class Tag : std::uint8_t { Var = 0, Const = 1 };

  static QueryEntry var(Variable v) { return {Tag::Var, std::move(v), Value(0), ColumnTy::id()}; }
  static QueryEntry constant(Value val, ColumnTy ty) { return {Tag::Const, Variable{}, val, ty}; }

  bool is_var() const { return tag == Tag::Var; }

  friend bool operator==(const QueryEntry&, const QueryEntry&) = default;
  // "Var(Variable { id: VariableId(0), name: None })" or
  // "Const { val: Value(1), ty: Id }".
  std::string debug() const;

  Tag tag = Tag::Const;
  Variable variable;  // Var
  Value val;          // Const
  ColumnTy ty;        // Const
};

}  // namespace sarvik_bridge
