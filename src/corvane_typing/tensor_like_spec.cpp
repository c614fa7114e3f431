// TensorLikeSpec: construction, access, equality, hashing, debug form.
#include "corvane_typing/tensor_like_spec.h"

#include "corvane_ast/debug.h"
#include "corvane_ast/structural.h"
#include "support/internal_error.h"

namespace corvane::typing {

namespace ty = ast::ty;

// Holds a tensor or jagged spec inside the array type it belongs to, with a kind that the
// factories set to match that type. The accessors depend on the match: they test the kind first
// and then read the type as that node. shape and element choose the accessor by kind, so they do
// not reach its throw.
TensorLikeSpec TensorLikeSpec::tensor(ast::TensorSpec spec) {
  return TensorLikeSpec(Kind::Tensor, ast::Type::make(ty::Tensor{std::move(spec)}));
}

TensorLikeSpec TensorLikeSpec::jagged(ast::JaggedSpec spec) {
  return TensorLikeSpec(Kind::Jagged, ast::Type::make(ty::Jagged{std::move(spec)}));
}

std::optional<TensorLikeSpec> TensorLikeSpec::of(const ast::Type& t) {
  // Keeps the given type instead of building a new one around its spec.
  if (t.is<ty::Tensor>()) return TensorLikeSpec(Kind::Tensor, t);
  if (t.is<ty::Jagged>()) return TensorLikeSpec(Kind::Jagged, t);
  return std::nullopt;
}

const ast::TensorSpec& TensorLikeSpec::tensor_spec() const {
  if (!is_tensor()) throw InternalError("TensorLikeSpec: a jagged spec read as a tensor spec");
  return array_.as<ty::Tensor>().spec;
}

const ast::JaggedSpec& TensorLikeSpec::jagged_spec() const {
  if (is_tensor()) throw InternalError("TensorLikeSpec: a tensor spec read as a jagged spec");
  return array_.as<ty::Jagged>().spec;
}

const std::vector<ast::DimensionSpec>& TensorLikeSpec::shape() const {
  return is_tensor() ? tensor_spec().shape : jagged_spec().shape;
}

const ast::LType& TensorLikeSpec::element() const {
  return is_tensor() ? tensor_spec().element : jagged_spec().element;
}

bool operator==(const TensorLikeSpec& a, const TensorLikeSpec& b) {
  return a.kind() == b.kind() && ast::structural_eq(a.array_type(), b.array_type());
}

// The kind follows from the array type, so hashing the type alone still gives equal specs equal
// hashes.
void hash_into(Hasher& h, const TensorLikeSpec& s) { ast::hash_into(h, s.array_type()); }

void write_debug(ast::DebugOut& o, const TensorLikeSpec& s) {
  if (s.is_tensor()) {
    ast::write_tuple(o, "Tensor", s.tensor_spec());
    return;
  }
  ast::write_tuple(o, "Jagged", s.jagged_spec());
}

}  // namespace corvane::typing
