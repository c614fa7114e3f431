// Conversion of written types into the typed phase: every expression a
// type embeds (a RangeNat bound, an ElementOf set) is checked or inferred,
// and every nested type converted in turn, each nested level adding its
// own ConvertType frame on failure.
#include <memory>
#include <utility>
#include <vector>

#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"

namespace corvane::typing {

using checker::fail;

namespace {

namespace ty = ast::ty;
using checker::take_failure;

// Converts each written type into `out`, in order; the first failure
// comes back on the heap, so that the frames on the path of a deeply
// nested type stay small.
[[gnu::noinline]] std::unique_ptr<TypingError> convert_each(TypingContext& cx, const std::vector<LType>& types,
                                                            std::vector<LType>& out) {
  // Callers pass an empty vector, so after success out[i] is the converted types[i]. After a
  // failure it holds only the types before the failing one, and the callers drop it.
  out.reserve(types.size());
  for (const LType& t : types) {
    // Nested types go through convert_annotation rather than convert_type, so that each level can
    // add its own frame to a failure.
    Result<LType, TypingError> r = cx.convert_annotation(t);
    if (!r.ok()) return std::make_unique<TypingError>(std::move(r).error());
    out.push_back(std::move(r).value());
  }
  // Null means success; callers test the pointer and turn a non-null one into their own failed
  // result with take_failure.
  return nullptr;
}

[[gnu::noinline]] std::unique_ptr<TypingError> convert_shape(TypingContext& cx, const std::vector<DimensionSpec>& shape,
                                                             std::vector<DimensionSpec>& out) {
  // Same contract as convert_each: results in order, null on success, a partly filled vector after
  // a failure. Inferred dimensions keep their place, so the rank does not change.
  out.reserve(shape.size());
  for (const DimensionSpec& d : shape) {
    Result<DimensionSpec, TypingError> r = cx.convert_dimension(d);
    if (!r.ok()) return std::make_unique<TypingError>(std::move(r).error());
    out.push_back(std::move(r).value());
  }
  return nullptr;
}

// Serves Tensor and Jagged, whose payloads both hold a spec with a shape and an element;
// rebuilding with the same Payload keeps the kind of array.
template <class Payload>
[[gnu::noinline]] Result<LType, TypingError> convert_array(TypingContext& cx, const Payload& p, SrcSpan span) {
  std::vector<DimensionSpec> shape;
  // The shape comes before the element, so if both are faulty the error of the shape is the one
  // reported.
  if (auto failed = convert_shape(cx, p.spec.shape, shape)) return take_failure<LType>(std::move(failed));
  std::vector<LType> element;
  // The single element travels as a list of one to reuse convert_each, which makes element[0]
  // valid below once no failure came back.
  if (auto failed = convert_each(cx, {p.spec.element}, element)) return take_failure<LType>(std::move(failed));
  return LType(Type::make(Payload{{std::move(shape), std::move(element[0])}}), span);
}

// The types of a variant with located type slots (a tuple's components, a
// set's element, the two sides of an arrow, a comparison or a dictionary),
// converted in order and put back by `make`.
template <class Make>
[[gnu::noinline]] Result<LType, TypingError> convert_slots(TypingContext& cx, const std::vector<LType>& slots,
                                                           SrcSpan span, Make make) {
  std::vector<LType> converted;
  if (auto failed = convert_each(cx, slots, converted)) return take_failure<LType>(std::move(failed));
  // Here converted has exactly as many entries as slots, so a make callback may index up to the
  // number of slots its caller passed. The new type keeps the span of the written one.
  return LType(make(std::move(converted)), span);
}

[[gnu::noinline]] Result<LType, TypingError> convert_range_nat(TypingContext& cx, const ty::RangeNat& t, SrcSpan span) {
  // The bound is checked against a static Natural, so an expression that does not fit this type
  // fails here. The typed expression then replaces the written one in the result.
  const LType natural(ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural));
  LExpr bound = CORVANE_TRY(cx.check(t.upper_bound, natural));
  return LType(range_nat(std::move(bound)), span);
}

[[gnu::noinline]] Result<LType, TypingError> convert_element_of(TypingContext& cx, const ty::ElementOf& t,
                                                                SrcSpan span) {
  const LExpr& set = t.set;
  // The set is inferred, not checked, because its element type is not known beforehand; that it is
  // a set at all is tested afterwards.
  LExpr typed = CORVANE_TRY(cx.infer(set));
  const Type& st = checker::recorded_type(typed);
  if (!st.is<ty::Set>()) {
    // Bottom stands in for the element type in the expected text, since a set of anything would
    // do. The error points at the set expression, not at the whole type.
    return checker::mismatch(checker::type_text(set_of(LType(ast::make_bottom()))), checker::type_text(st),
                             set.src_span);
  }
  // Moving typed comes last, after the final use of st, which was obtained from it.
  return LType(element_of(std::move(typed)), span);
}

Result<LType, TypingError> convert_kind(TypingContext& cx, const LType& t) {
  const Type& x = t.inner;
  const SrcSpan span = t.src_span;
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a new kind of type.
  switch (x.kind()) {
    case ast::TypeKind::Bool:
    case ast::TypeKind::String:
    case ast::TypeKind::LiteralString:
    case ast::TypeKind::CategoryLabel:
    case ast::TypeKind::Scalar:
    case ast::TypeKind::Slice:
    case ast::TypeKind::Bottom:
      // Nothing in these kinds is converted, so the written type comes back as it is, span
      // included.
      return t;
    case ast::TypeKind::Tensor: return convert_array(cx, x.as<ty::Tensor>(), span);
    case ast::TypeKind::Jagged: return convert_array(cx, x.as<ty::Jagged>(), span);
    case ast::TypeKind::Tuple:
      return convert_slots(cx, x.as<ty::Tuple>().components, span,
                           [](std::vector<LType> c) { return tuple_of(std::move(c)); });
    case ast::TypeKind::Set:
      // A list of one slot, hence only c[0] in the callback.
      return convert_slots(cx, {x.as<ty::Set>().element}, span,
                           [](std::vector<LType> c) { return set_of(std::move(c[0])); });
    case ast::TypeKind::Arrow: {
      const auto& a = x.as<ty::Arrow>();
      // Slots are converted left to right: a faulty domain is reported before the codomain is
      // looked at, and c[0] and c[1] follow the same order. The comparison and dictionary cases
      // work alike.
      return convert_slots(cx, {a.domain, a.codomain}, span,
                           [](std::vector<LType> c) { return arrow(std::move(c[0]), std::move(c[1])); });
    }
    case ast::TypeKind::Comparison: {
      const auto& c = x.as<ty::Comparison>();
      return convert_slots(cx, {c.lhs, c.rhs}, span,
                           [](std::vector<LType> v) { return comparison(std::move(v[0]), std::move(v[1])); });
    }
    case ast::TypeKind::PartialDict: {
      const auto& d = x.as<ty::PartialDict>();
      // Key first, then value; the callback must take them in that order, or the two types would
      // be swapped in the result.
      return convert_slots(cx, {d.key, d.value}, span,
                           [](std::vector<LType> v) { return partial_dict(std::move(v[0]), std::move(v[1])); });
    }
    case ast::TypeKind::TotalDict: {
      const auto& d = x.as<ty::TotalDict>();
      return convert_slots(cx, {d.key, d.value}, span,
                           [](std::vector<LType> v) { return total_dict(std::move(v[0]), std::move(v[1])); });
    }
    case ast::TypeKind::RangeNat: return convert_range_nat(cx, x.as<ty::RangeNat>(), span);
    case ast::TypeKind::ElementOf: return convert_element_of(cx, x.as<ty::ElementOf>(), span);
  }
  // Reached only if kind() returns a value that no case above covers.
  throw InternalError("conversion of a type of an unknown kind");
}

}  // namespace

Result<LType, TypingError> TypingContext::convert_type(const LType& t) {
  // Runs on every entry, before convert_kind can descend into nested types, because the recursion
  // is as deep as the written type.
  checker::stack_prologue("type conversion");
  return convert_kind(*this, t);
}

Result<DimensionSpec, TypingError> TypingContext::convert_dimension(const DimensionSpec& d) {
  // An inferred dimension is answered before d.type is read, so only a specified one has its type
  // converted.
  if (d.is_inferred()) return DimensionSpec::inferred();
  // Goes through convert_annotation like any nested type, so a RangeNat bound inside a dimension
  // is checked too.
  LType t = CORVANE_TRY(convert_annotation(d.type));
  return DimensionSpec::specified(std::move(t));
}

}  // namespace corvane::typing
