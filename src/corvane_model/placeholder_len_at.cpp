// The length expressions of a placeholder's axes, for a placeholder that
// leaves its shape to the instance data.
#include "corvane_model/placeholder.h"
#include "corvane_model/typed_free_var.h"
#include "corvane_typing/axis_index_types.h"
#include "corvane_typing/tensor_like_spec.h"

namespace corvane::model {

// Derives the tensor or jagged spec of an array placeholder, then asks typed_len_at for the length
// of each requested axis.
std::vector<std::optional<ast::LExpr>> Placeholder::len_at_exprs(std::uint64_t start, std::uint64_t end) const {
  std::vector<std::optional<ast::LExpr>> out;
  // Also keeps end - start below from wrapping round.
  if (start >= end) return out;
  TensorLikeType t = to_tensor_like_type();
  // Moves shape and element out of t; only its jagged flag may be read afterwards.
  const typing::TensorLikeSpec spec =
      t.jagged ? typing::TensorLikeSpec::jagged(ast::JaggedSpec{std::move(t.shape), std::move(t.element)})
               : typing::TensorLikeSpec::tensor(ast::TensorSpec{std::move(t.shape), std::move(t.element)});
  const ast::LExpr self = typed_free_var(name, to_type(), ast::LaTeXMetadata{});
  out.reserve(end - start);
  for (std::uint64_t i = start; i < end; ++i) {
    // A jagged placeholder asked for [0, 3) yields one length and two absent entries.
    if (t.jagged && i != 0) {
      out.emplace_back();
      continue;
    }
    out.emplace_back(typing::typed_len_at(spec, self, i));
  }
  return out;
}

}  // namespace corvane::model
