// Fold evidence: equality, hashing, debug forms, evidence nodes.
#include "corvane_typing/fold_dict.h"

#include "corvane_ast/debug.h"
#include "corvane_ast/structural.h"

namespace corvane::typing {

namespace md = monoid_dict;

namespace {
// Wraps a bare spec as a Tensor type, the form in which structural_eq and the ast hash are applied
// to it below.
ast::Type tensor_type(const ast::TensorSpec& s) { return ast::Type::make(ast::ty::Tensor{s}); }
}  // namespace

// Axes compare by position, so {0, 2} and {2, 0} would differ; the ascending order of folded_axes
// keeps one form per set. The structural walk of the specs comes last, after the cheaper axis
// test.
bool operator==(const PartialTensorFoldDict& a, const PartialTensorFoldDict& b) {
  return a.monoid_dict == b.monoid_dict && a.folded_axes == b.folded_axes &&
         ast::structural_eq(tensor_type(a.tensor_spec), tensor_type(b.tensor_spec));
}

void hash_into(Hasher& h, const MonoidDict& d) {
  // The alternative's index goes first: 0 for TensorLike, 1 for Scalar, which adds nothing more.
  // An array of arrays of numbers thus hashes 0, spec, 0, spec, 1, as the box's hash_into leads
  // back here for each inner level.
  h.byte(static_cast<std::uint8_t>(d.v.index()));
  if (const auto* t = std::get_if<md::TensorLike>(&d.v)) {
    hash_into(h, t->spec);
    hash_into(h, t->inner);
  }
}

void hash_into(Hasher& h, const NumericFoldDict& d) {
  hash_into(h, d.set_dict);
  hash_into(h, d.monoid_dict);
}

void hash_into(Hasher& h, const FullTensorFoldDict& d) {
  hash_into(h, d.monoid_dict);
  hash_into(h, d.tensor_spec);
}

void hash_into(Hasher& h, const PartialTensorFoldDict& d) {
  hash_into(h, d.monoid_dict);
  // The count marks where the axes end and the tensor spec begins.
  h.u64(d.folded_axes.size());
  for (std::uint64_t a : d.folded_axes) h.u64(a);
  // Must go through the same wrapper as operator==, so that specs equal there also hash alike.
  ast::hash_into(h, tensor_type(d.tensor_spec));
}

void hash_into(Hasher& h, const TensorFoldDict& d) {
  h.byte(static_cast<std::uint8_t>(d.v.index()));
  std::visit([&](const auto& x) { hash_into(h, x); }, d.v);
}

void write_debug(ast::DebugOut& o, const MonoidDict& d) {
  // Inner levels re-enter this function through the box, so one guard is held per level of
  // nesting.
  ast::DebugOut::DepthGuard guard(o);
  if (const auto* t = std::get_if<md::TensorLike>(&d.v)) {
    ast::write_tuple(o, "TensorLike", t->spec, t->inner);
    return;
  }
  o.unit("Scalar");
}

void write_debug(ast::DebugOut& o, const NumericFoldDict& d) {
  ast::write_record(o, "NumericFoldDict", ast::field("set_dict", d.set_dict), ast::field("monoid_dict", d.monoid_dict));
}

void write_debug(ast::DebugOut& o, const FullTensorFoldDict& d) {
  ast::write_record(o, "FullTensorFoldDict", ast::field("monoid_dict", d.monoid_dict),
                    ast::field("tensor_spec", d.tensor_spec));
}

void write_debug(ast::DebugOut& o, const PartialTensorFoldDict& d) {
  ast::write_record(o, "PartialTensorFoldDict", ast::field("monoid_dict", d.monoid_dict),
                    ast::field("folded_axes", d.folded_axes), ast::field("tensor_spec", d.tensor_spec));
}

void write_debug(ast::DebugOut& o, const TensorFoldDict& d) {
  if (const auto* f = std::get_if<FullTensorFoldDict>(&d.v)) {
    ast::write_tuple(o, "Full", *f);
    return;
  }
  ast::write_tuple(o, "Partial", std::get<PartialTensorFoldDict>(d.v));
}

// The node carries NumericFoldDict::kRecordName, which evidence_record compares before casting
// back to this record type.
ast::Evidence make_evidence(NumericFoldDict d) {
  return record_evidence(std::move(d));
}

ast::Evidence make_evidence(TensorFoldDict d) {
  return record_evidence(std::move(d));
}

}  // namespace corvane::typing
