// Conversion of written types into the typed phase: every expression a
// type embeds (a RangeNat bound, an ElementOf set) is checked or inferred,
// and every nested type converted in turn, each nested level adding its
// own ConvertType frame on failure.
#include <utility>

#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"

namespace corvane::typing {

using checker::fail;

namespace {

namespace ty = ast::ty;

Result<std::vector<DimensionSpec>, TypingError> convert_shape(TypingContext& cx, const std::vector<DimensionSpec>& shape) {
  std::vector<DimensionSpec> out;
  out.reserve(shape.size());
  for (const DimensionSpec& d : shape) out.push_back(CORVANE_TRY(cx.convert_dimension(d)));
  return out;
}

template <class Spec>
Result<Spec, TypingError> convert_array_spec(TypingContext& cx, const Spec& spec) {
  std::vector<DimensionSpec> shape = CORVANE_TRY(convert_shape(cx, spec.shape));
  LType element = CORVANE_TRY(cx.convert_annotation(spec.element));
  return Spec{std::move(shape), std::move(element)};
}

template <class Make>
Result<Type, TypingError> convert_pair(TypingContext& cx, const LType& a, const LType& b, Make make) {
  LType first = CORVANE_TRY(cx.convert_annotation(a));
  LType second = CORVANE_TRY(cx.convert_annotation(b));
  return make(std::move(first), std::move(second));
}

Result<Type, TypingError> convert_variant(TypingContext& cx, const LType& t) {
  const Type& x = t.inner;
  switch (x.kind()) {
    case ast::TypeKind::Bool:
    case ast::TypeKind::String:
    case ast::TypeKind::LiteralString:
    case ast::TypeKind::CategoryLabel:
    case ast::TypeKind::Scalar:
    case ast::TypeKind::Slice:
    case ast::TypeKind::Bottom:
      return x;
    case ast::TypeKind::Tensor: {
      ast::TensorSpec spec = CORVANE_TRY(convert_array_spec(cx, x.as<ty::Tensor>().spec));
      return Type::make(ty::Tensor{std::move(spec)});
    }
    case ast::TypeKind::Jagged: {
      ast::JaggedSpec spec = CORVANE_TRY(convert_array_spec(cx, x.as<ty::Jagged>().spec));
      return Type::make(ty::Jagged{std::move(spec)});
    }
    case ast::TypeKind::Tuple: {
      std::vector<LType> components;
      for (const LType& c : x.as<ty::Tuple>().components) components.push_back(CORVANE_TRY(cx.convert_annotation(c)));
      return tuple_of(std::move(components));
    }
    case ast::TypeKind::Set: {
      LType element = CORVANE_TRY(cx.convert_annotation(x.as<ty::Set>().element));
      return set_of(std::move(element));
    }
    case ast::TypeKind::Arrow: {
      const auto& a = x.as<ty::Arrow>();
      return convert_pair(cx, a.domain, a.codomain, arrow);
    }
    case ast::TypeKind::Comparison: {
      const auto& c = x.as<ty::Comparison>();
      return convert_pair(cx, c.lhs, c.rhs, comparison);
    }
    case ast::TypeKind::PartialDict: {
      const auto& d = x.as<ty::PartialDict>();
      return convert_pair(cx, d.key, d.value, partial_dict);
    }
    case ast::TypeKind::TotalDict: {
      const auto& d = x.as<ty::TotalDict>();
      return convert_pair(cx, d.key, d.value, total_dict);
    }
    case ast::TypeKind::RangeNat: {
      const LType natural(ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural));
      LExpr bound = CORVANE_TRY(cx.check(x.as<ty::RangeNat>().upper_bound, natural));
      return range_nat(std::move(bound));
    }
    case ast::TypeKind::ElementOf: {
      const LExpr& set = x.as<ty::ElementOf>().set;
      LExpr typed = CORVANE_TRY(cx.infer(set));
      const Type& st = checker::recorded_type(typed);
      if (!st.is<ty::Set>()) {
        return checker::mismatch(checker::type_text(set_of(LType(ast::make_bottom()))), checker::type_text(st),
                                 set.src_span);
      }
      return element_of(std::move(typed));
    }
  }
  throw InternalError("conversion of a type of an unknown kind");
}

}  // namespace

Result<LType, TypingError> TypingContext::convert_type(const LType& t) {
  checker::stack_prologue("type conversion");
  Result<Type, TypingError> r = convert_variant(*this, t);
  if (!r.ok()) return err(std::move(r).error());
  return LType(std::move(r).value(), t.src_span);
}

Result<DimensionSpec, TypingError> TypingContext::convert_dimension(const DimensionSpec& d) {
  if (d.is_inferred()) return DimensionSpec::inferred();
  LType t = CORVANE_TRY(convert_annotation(d.type));
  return DimensionSpec::specified(std::move(t));
}

}  // namespace corvane::typing
