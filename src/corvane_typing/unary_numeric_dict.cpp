// UnaryNumericDict: variant names, equality, hashing, debug form.
#include "corvane_typing/unary_numeric_dict.h"

#include "corvane_ast/debug.h"
#include "corvane_typing/dict_chain.h"
#include "support/overloaded.h"

namespace corvane::typing {

namespace un = unary_numeric_dict;

namespace {

// Null means Scalar, the one alternative without a spec; the hash loop and the level comparison
// both rely on this.
const TensorLikeSpec* level_spec(const UnaryNumericDict& d) {
  if (const auto* x = d.dyn<un::Tensor>()) return &x->spec;
  if (const auto* x = d.dyn<un::Jagged>()) return &x->spec;
  return nullptr;
}

// Compares one level only and leaves `element` out. The index test must come first: past it both
// sides hold the same alternative, so neither `dyn` nor `level_spec` below gives a null to
// dereference.
bool unary_level_equal(const UnaryNumericDict& a, const UnaryNumericDict& b) {
  if (a.v.index() != b.v.index()) return false;
  if (const auto* s = a.dyn<un::Scalar>()) return s->kind == b.dyn<un::Scalar>()->kind;
  return *level_spec(a) == *level_spec(b);
}

}  // namespace

std::string_view UnaryNumericDict::variant_name() const {
  // Indexed by the variant's position, so the order must match the alternatives of `Variant`.
  static constexpr std::string_view kNames[] = {"Scalar", "Tensor", "Jagged"};
  return kNames[v.index()];
}

// The pointer is borrowed from this dict's box.
const UnaryNumericDict* UnaryNumericDict::element() const {
  if (const auto* x = dyn<un::Tensor>()) return &*x->element;
  if (const auto* x = dyn<un::Jagged>()) return &*x->element;
  return nullptr;
}

bool operator==(const UnaryNumericDict& a, const UnaryNumericDict& b) { return chain_equal(a, b, unary_level_equal); }

// Walks outermost level first in a loop, so depth costs no stack. A Tensor over a Scalar feeds 1,
// its spec, 0, then the kind.
void hash_into(Hasher& h, const UnaryNumericDict& d) {
  for (const UnaryNumericDict* x = &d; x; x = x->element()) {
    h.byte(static_cast<std::uint8_t>(x->v.index()));
    if (const auto* s = x->dyn<un::Scalar>()) h.byte(static_cast<std::uint8_t>(s->kind));
    if (const TensorLikeSpec* s = level_spec(*x)) hash_into(h, *s);
  }
}

void write_debug(ast::DebugOut& o, const UnaryNumericDict& d) {
  // Taken before the visit because printing an element nests another dict inside this one.
  ast::DebugOut::DepthGuard guard(o);
  std::visit(Overloaded{
                 [&](const un::Scalar& x) { ast::write_tuple(o, "Scalar", x.kind); },
                 [&](const un::Tensor& x) { ast::write_tuple(o, "Tensor", x.spec.tensor_spec(), *x.element); },
                 [&](const un::Jagged& x) { ast::write_tuple(o, "Jagged", x.spec.jagged_spec(), *x.element); },
             },
             d.v);
}

ast::Evidence make_evidence(UnaryNumericDict d) {
  return record_evidence(std::move(d));
}

}  // namespace corvane::typing
