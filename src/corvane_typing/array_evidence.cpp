// Evidence records of the array-like operations: hashing, debug forms,
// evidence nodes.
#include "corvane_typing/array_evidence.h"

#include "corvane_ast/debug.h"

namespace corvane::typing {

void hash_into(Hasher& h, const TensorLikeDict& d) { hash_into(h, d.spec); }

void hash_into(Hasher& h, const FunctorDict& d) {
  h.byte(static_cast<std::uint8_t>(d.v.index()));
  if (const auto* s = std::get_if<TensorLikeSpec>(&d.v)) {
    hash_into(h, *s);
    return;
  }
  hash_into(h, std::get<SetDict>(d.v));
}

void hash_into(Hasher& h, const RowsDict& d) {
  h.byte(static_cast<std::uint8_t>(d.shape));
  hash_into(h, d.original_array);
}

void hash_into(Hasher& h, const IndicesDict& d) { hash_into(h, d.original_array); }

void hash_into(Hasher& h, const NDEnumerateDict& d) { hash_into(h, d.original_array); }

void write_debug(ast::DebugOut& o, const TensorLikeDict& d) { ast::write_tuple(o, "TensorLikeDict", d.spec); }

void write_debug(ast::DebugOut& o, const FunctorDict& d) {
  if (const auto* s = std::get_if<TensorLikeSpec>(&d.v)) {
    ast::write_tuple(o, "TensorLike", *s);
    return;
  }
  ast::write_tuple(o, "Set", std::get<SetDict>(d.v));
}

void write_debug(ast::DebugOut& o, RowsShape s) {
  switch (s) {
    case RowsShape::ZeroDim:
      o.unit("ZeroDim");
      return;
    case RowsShape::OneDim:
      o.unit("OneDim");
      return;
    case RowsShape::AtLeastTwoDim:
      o.unit("AtLeastTwoDim");
      return;
  }
}

void write_debug(ast::DebugOut& o, const RowsDict& d) {
  ast::write_record(o, "RowsDict", ast::field("shape", d.shape), ast::field("original_array", d.original_array));
}

void write_debug(ast::DebugOut& o, const IndicesDict& d) {
  ast::write_record(o, "IndicesDict", ast::field("original_array", d.original_array));
}

void write_debug(ast::DebugOut& o, const NDEnumerateDict& d) {
  ast::write_record(o, "NDEnumerateDict", ast::field("original_array", d.original_array));
}

ast::Evidence make_evidence(TensorLikeDict d) { return record_evidence(std::move(d)); }
ast::Evidence make_evidence(FunctorDict d) { return record_evidence(std::move(d)); }
ast::Evidence make_evidence(RowsDict d) { return record_evidence(std::move(d)); }
ast::Evidence make_evidence(IndicesDict d) { return record_evidence(std::move(d)); }
ast::Evidence make_evidence(NDEnumerateDict d) { return record_evidence(std::move(d)); }

}  // namespace corvane::typing
