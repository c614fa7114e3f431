// BinaryNumericDict: variant names, equality, hashing, debug form.
#include "corvane_typing/binary_numeric_dict.h"

#include "corvane_ast/debug.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/dict_chain.h"
#include "support/overloaded.h"

namespace corvane::typing {

namespace bn = binary_numeric_dict;

namespace {

// Backs the evidence of a numeric operator, a chain in which each tensor or dictionary level holds
// the evidence of its element, down to the Scalar that ends it. Equality and hashing both read a
// level through dict_level and level_spec, so they cover the same fields, and hashing and other
// walks step inward with element(). make_evidence turns a finished chain into a record. The names
// below are looked up by variant index, so their order must match BinaryNumericDict::Variant.
constexpr std::string_view kNames[] = {"Scalar",
                                       "TensorLikeVsScalar",
                                       "ScalarVsTensorLike",
                                       "TensorLikeVsTensorLike",
                                       "TotalDictVsScalar",
                                       "ScalarVsTotalDict",
                                       "PartialDictVsScalar",
                                       "ScalarVsPartialDict",
                                       "TotalDictVsTotalDict"};

// Selects by base class, so a new variant derived from DictLevel is covered without an edit;
// Scalar and the tensor levels give null.
const bn::DictLevel* dict_level(const BinaryNumericDict& d) {
  return std::visit(
      [](const auto& x) -> const bn::DictLevel* {
        if constexpr (std::is_base_of_v<bn::DictLevel, std::decay_t<decltype(x)>>) {
          return &x;
        } else {
          return nullptr;
        }
      },
      d.v);
}

// Names the tensor variants one by one, unlike dict_level: a variant left out would yield null and
// its spec would count in neither equality nor hashing.
const TensorLikeSpec* level_spec(const BinaryNumericDict& d) {
  if (const auto* x = d.dyn<bn::TensorLikeVsScalar>()) return &x->spec;
  if (const auto* x = d.dyn<bn::ScalarVsTensorLike>()) return &x->spec;
  if (const auto* x = d.dyn<bn::TensorLikeVsTensorLike>()) return &x->spec;
  return nullptr;
}

// The fields of one level, the inner evidence aside.
bool level_equal(const BinaryNumericDict& a, const BinaryNumericDict& b) {
  // Has to come first: once the indices agree, a spec or dictionary level found in `a` exists in
  // `b` too, so neither dereference below meets null.
  if (a.v.index() != b.v.index()) return false;
  if (const TensorLikeSpec* s = level_spec(a)) return *s == *level_spec(b);
  if (const bn::DictLevel* x = dict_level(a)) {
    const bn::DictLevel* y = dict_level(b);
    return ast::structural_eq(x->key.inner, y->key.inner) && ast::structural_eq(x->value.inner, y->value.inner);
  }
  // Only Scalar reaches this point, and it has no fields to compare.
  return true;
}

}  // namespace

std::string_view BinaryNumericDict::variant_name() const { return kNames[v.index()]; }

const BinaryNumericDict* BinaryNumericDict::element() const {
  return std::visit(Overloaded{
                        [](const bn::Scalar&) -> const BinaryNumericDict* { return nullptr; },
                        [](const auto& x) -> const BinaryNumericDict* { return &*x.element; },
                    },
                    v);
}

bool operator==(const BinaryNumericDict& a, const BinaryNumericDict& b) { return chain_equal(a, b, level_equal); }

// The index byte keeps levels with like fields apart. TensorLikeVsScalar over Scalar feeds byte 1,
// its spec, then byte 0.
void hash_into(Hasher& h, const BinaryNumericDict& d) {
  for (const BinaryNumericDict* x = &d; x; x = x->element()) {
    h.byte(static_cast<std::uint8_t>(x->v.index()));
    if (const TensorLikeSpec* s = level_spec(*x)) hash_into(h, *s);
    if (const bn::DictLevel* l = dict_level(*x)) {
      ast::hash_into(h, l->key.inner);
      ast::hash_into(h, l->value.inner);
    }
  }
}

void write_debug(ast::DebugOut& o, const BinaryNumericDict& d) {
  ast::DebugOut::DepthGuard guard(o);
  const std::string_view name = d.variant_name();
  std::visit(Overloaded{
                 [&](const bn::Scalar&) { o.unit(name); },
                 [&](const bn::TensorLikeVsScalar& x) { ast::write_tuple(o, name, x.spec, *x.element); },
                 [&](const bn::ScalarVsTensorLike& x) { ast::write_tuple(o, name, *x.element, x.spec); },
                 [&](const bn::TensorLikeVsTensorLike& x) { ast::write_tuple(o, name, x.spec, *x.element); },
                 [&](const bn::DictLevel& x) { ast::write_tuple(o, name, x.key, x.value, *x.element); },
             },
             d.v);
}

ast::Evidence make_evidence(BinaryNumericDict d) {
  // The scalar record, that of nearly every arithmetic node of a model, is
  // one shared node: records are immutable and compare by content.
  if (std::holds_alternative<bn::Scalar>(d.v)) {
    // Built from the first Scalar to arrive; later calls leave `d` unused and return the same
    // node. It is never deleted, so it outlives static destruction.
    static const ast::Evidence* const scalar = new ast::Evidence(record_evidence(std::move(d)));
    return *scalar;
  }
  return record_evidence(std::move(d));
}

ast::Evidence binary_numeric_scalar_evidence() { return make_evidence(BinaryNumericDict(bn::Scalar{})); }

}  // namespace corvane::typing
