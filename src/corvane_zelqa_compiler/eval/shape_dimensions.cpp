// The sizes that the dimensions of an array or jagged-array type fix.
#include <string>
#include <utility>

#include "corvane_ast/printer.h"
#include "corvane_typing/lattice.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"

namespace corvane::compiler {

namespace {

// Static naturals and binaries index any number of elements.
bool open_index_type(const ast::ty::Scalar& s) {
  // The join with Natural stays Natural just when the kind is Natural or lies below it, so a wider
  // kind fails here. So does a natural whose stage is not Static, and the caller then reports it
  // as no dimension.
  return s.mode == ast::Stage::Static && typing::join_kinds(s.kind, ast::ScalarKind::Natural) == ast::ScalarKind::Natural;
}

// The result points into `t` and lives no longer than it does; null means the type has no shape.
const std::vector<ast::DimensionSpec>* shape_of(const ast::Type& t) {
  if (const auto* tensor = t.dyn<ast::ty::Tensor>()) return &tensor->spec.shape;
  if (const auto* jagged = t.dyn<ast::ty::Jagged>()) return &jagged->spec.shape;
  return nullptr;
}

}  // namespace

EvalResult<std::optional<std::uint64_t>> eval_shape_dimension(const Compiler& compiler, const ast::Type& dimension) {
  if (const auto* s = dimension.dyn<ast::ty::Scalar>(); s != nullptr && open_index_type(*s))
    return std::optional<std::uint64_t>();
  // An upper bound that evaluates to 5 gives the size 5. An open size is a success holding an
  // empty optional, so callers must test ok() first and the optional second.
  if (const auto* range = dimension.dyn<ast::ty::RangeNat>()) {
    auto n = eval_expr_as_natural(compiler, range->upper_bound);
    if (!n.ok()) return err(std::move(n).error());
    return std::optional<std::uint64_t>(n.value());
  }
  return err(type_inconsistency("Inconsistent types! Dimension expected, but got type " + ast::display(dimension)));
}

EvalResult<std::optional<std::uint64_t>> eval_shape_dimension(const Compiler& compiler,
                                                              const ast::DimensionSpec& dimension) {
  // An inferred dimension is open whatever its type field holds, so this test comes before the
  // type is looked at.
  if (dimension.is_inferred()) return std::optional<std::uint64_t>();
  // The type is in the typed phase; its move into the compiler phase
  // changes nothing (its expressions gain no embedded values).
  return eval_shape_dimension(compiler, dimension.type.inner);
}

EvalResult<std::vector<std::optional<std::uint64_t>>> eval_shape_dimensions(const Compiler& compiler,
                                                                            const ast::Type& array_type) {
  const auto* shape = shape_of(array_type);
  if (shape == nullptr) {
    return err(type_inconsistency("Inconsistent types! Array type expected, but got type " + ast::display(array_type)));
  }
  std::vector<std::optional<std::uint64_t>> sizes;
  sizes.reserve(shape->size());
  // Entry i of the result belongs to axis i: an inferred axis followed by a RangeNat bounded by 3
  // gives {nothing, 3}.
  for (const ast::DimensionSpec& d : *shape) {
    auto size = eval_shape_dimension(compiler, d);
    if (!size.ok()) return err(std::move(size).error());
    sizes.push_back(size.value());
  }
  return sizes;
}

}  // namespace corvane::compiler
