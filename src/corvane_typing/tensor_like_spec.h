// TensorLikeSpec: the copy of an array's spec (tensor or jagged) that the
// evidence of array-like operations and of set iteration carries.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_ast/expr.h"
#include "support/hasher.h"

namespace corvane::ast {
class DebugOut;
}

namespace corvane::typing {

// The spec is kept as the array type that holds it, so a copy is O(1) and
// equality and hashing are those of the type (spans aside).
class TensorLikeSpec {
 public:
  enum class Kind : std::uint8_t { Tensor, Jagged };

  static TensorLikeSpec tensor(ast::TensorSpec spec);
  static TensorLikeSpec jagged(ast::JaggedSpec spec);
  // The spec of a Tensor or Jagged type; none for any other type.
  static std::optional<TensorLikeSpec> of(const ast::Type& array_type);

  Kind kind() const { return kind_; }
  bool is_tensor() const { return kind_ == Kind::Tensor; }
  // An internal error when it describes the other kind of array.
  const ast::TensorSpec& tensor_spec() const;
  const ast::JaggedSpec& jagged_spec() const;
  const std::vector<ast::DimensionSpec>& shape() const;
  const ast::LType& element() const;
  // The Tensor or Jagged type of this spec.
  const ast::Type& array_type() const { return array_; }

 private:
  TensorLikeSpec(Kind k, ast::Type array) : kind_(k), array_(std::move(array)) {}
  Kind kind_;
  ast::Type array_;
};

bool operator==(const TensorLikeSpec& a, const TensorLikeSpec& b);
void hash_into(Hasher& h, const TensorLikeSpec& s);
// Tensor(TensorSpec { ... }) or Jagged(JaggedSpec { ... }).
void write_debug(ast::DebugOut& o, const TensorLikeSpec& s);

}  // namespace corvane::typing
