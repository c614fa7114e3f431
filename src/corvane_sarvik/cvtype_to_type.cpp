// Type nodes back into model types.
#include "corvane_sarvik/cvtype_to_type.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "corvane_sarvik/ast/node_depth.h"
#include "corvane_sarvik/back_conversion_stack.h"
#include "corvane_sarvik/cvexpr_to_expression.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"

namespace corvane::sarvik_conversion {
namespace cvtype_back_detail {

namespace sty = sarvik_ast::ty;
using A = sarvik_ast::AnalysisUniverse;
using TypeResult = ConversionResult<ast::Type>;

// The overload set lets the branches below convert type and expression children with one call.
// This one goes back through cvtype_to_type rather than straight to convert_type, so the stack
// check runs again at each nested type.
ConversionResult<ast::LType> located(const AnalysisType& t) {
  ast::Type converted = CORVANE_TRY(cvtype_to_type(t));
  return ast::LType(std::move(converted));
}

ConversionResult<ast::LExpr> located(const AnalysisExpr& e) { return cvexpr_to_located_expression(e); }

// Fixed and AtMost dimensions both become Specified: whether the array is
// jagged is the flag's alone.
ConversionResult<std::vector<ast::DimensionSpec>> dimensions(const std::vector<sarvik_ast::ArrayDim<A>>& shape) {
  std::vector<ast::DimensionSpec> out;
  out.reserve(shape.size());
  for (const sarvik_ast::ArrayDim<A>& d : shape) {
    // An inferred dimension carries no type, so it has to leave the loop before the selection
    // below, where std::get<AtMost> would throw std::bad_variant_access for it. Order is kept: a
    // shape of Fixed T, InferredFromData, AtMost U gives specified(T), inferred(), specified(U).
    if (std::holds_alternative<sarvik_ast::dim::InferredFromData>(d.v)) {
      out.push_back(ast::DimensionSpec::inferred());
      continue;
    }
    const AnalysisType& t = std::holds_alternative<sarvik_ast::dim::Fixed<A>>(d.v)
                                ? std::get<sarvik_ast::dim::Fixed<A>>(d.v).type
                                : std::get<sarvik_ast::dim::AtMost<A>>(d.v).type;
    ast::LType converted = CORVANE_TRY(located(t));
    out.push_back(ast::DimensionSpec::specified(std::move(converted)));
  }
  return out;
}

// The parameters run element, keys, while the conversion and Dict's fields run key, value. Both
// parameters have the same type, so a swapped call would still compile and silently exchange the
// two sides of the dictionary.
template <class Dict>
TypeResult dictionary(const AnalysisType& element, const AnalysisType& keys) {
  // Converted in its own statement before the value, which fixes the reported error when both
  // sides fail: it is the key's, and the element is then never visited.
  ast::LType key = CORVANE_TRY(located(keys));
  ast::LType value = CORVANE_TRY(located(element));
  return ast::Type::make(Dict{std::move(key), std::move(value)});
}

TypeResult convert_type(const AnalysisType& type);

}  // namespace cvtype_back_detail

// Depends on insert ignoring a name already present: "a", "b", "a" gives a, b. An empty list gives
// an empty set, not an error.
ast::Variants interned_name_set(const std::vector<std::string>& strings) {
  ast::Variants out;
  for (const std::string& s : strings) out.insert(Symbol::intern(s));
  return out;
}

ConversionResult<ast::Type> cvtype_to_type(const AnalysisType& type) {
  // This runs before the frames of convert_type and its visitor are added. Recursion that called
  // convert_type directly would pass a level unchecked.
  check_back_conversion_stack();
  return cvtype_back_detail::convert_type(type);
}

ConversionResult<ast::Type> cvtype_back_detail::convert_type(const AnalysisType& type) {
  // The lambda's declared return type lets a branch return either a plain ast::Type or an error.
  // CORVANE_TRY inside a branch returns from the lambda, and std::visit hands that result on
  // unchanged, so a failure deep in the tree travels up through every enclosing level.
  return std::visit(
      [&](const auto& x) -> TypeResult {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, sty::Bool>) {
          return ast::make_bool();
        } else if constexpr (std::is_same_v<T, sty::String>) {
          return ast::make_string();
        } else if constexpr (std::is_same_v<T, sty::LiteralString>) {
          return ast::Type::make(ast::ty::LiteralString{ast::Located<ast::Variants>(interned_name_set(x.literals))});
        } else if constexpr (std::is_same_v<T, sty::CategoryLabel>) {
          return ast::Type::make(ast::ty::CategoryLabel{ast::Located<Symbol>(Symbol::intern(x.name))});
        } else if constexpr (std::is_same_v<T, sty::Scalar>) {
          return ast::make_scalar(x.mode, x.kind);
        } else if constexpr (std::is_same_v<T, sty::RangeNat<A>>) {
          ast::LExpr bound = CORVANE_TRY(located(x.bound));
          return ast::Type::make(ast::ty::RangeNat{std::move(bound)});
        } else if constexpr (std::is_same_v<T, sty::ElementOf<A>>) {
          ast::LExpr set = CORVANE_TRY(located(x.set));
          return ast::Type::make(ast::ty::ElementOf{std::move(set)});
        } else if constexpr (std::is_same_v<T, sty::ArrayLike<A>>) {
          // The element comes before the shape, so an array whose element and first dimension both
          // fail reports the element's error.
          ast::LType element = CORVANE_TRY(located(x.element));
          std::vector<ast::DimensionSpec> shape = CORVANE_TRY(dimensions(x.shape));
          // Both forms take the same two parts, and only this flag tells them apart: a shape of
          // AtMost dimensions with the flag unset still gives a Tensor.
          if (x.jagged) return ast::Type::make(ast::ty::Jagged{ast::JaggedSpec{std::move(shape), std::move(element)}});
          return ast::Type::make(ast::ty::Tensor{ast::TensorSpec{std::move(shape), std::move(element)}});
        } else if constexpr (std::is_same_v<T, sty::TotalDict<A>>) {
          return dictionary<ast::ty::TotalDict>(x.element, x.keys);
        } else if constexpr (std::is_same_v<T, sty::PartialDict<A>>) {
          return dictionary<ast::ty::PartialDict>(x.element, x.keys);
        } else if constexpr (std::is_same_v<T, sty::Tuple<A>>) {
          std::vector<ast::LType> components;
          components.reserve(x.items.size());
          // Items convert left to right, and the first failure returns at once, discarding the
          // components built so far. A tuple without items gives a Tuple with no components.
          for (const AnalysisType& item : x.items) components.push_back(CORVANE_TRY(located(item)));
          return ast::Type::make(ast::ty::Tuple{std::move(components)});
        } else if constexpr (std::is_same_v<T, sty::Set<A>>) {
          ast::LType element = CORVANE_TRY(located(x.element));
          return ast::Type::make(ast::ty::Set{std::move(element)});
        } else if constexpr (std::is_same_v<T, sty::Arrow<A>>) {
          ast::LType domain = CORVANE_TRY(located(x.domain));
          ast::LType codomain = CORVANE_TRY(located(x.codomain));
          return ast::Type::make(ast::ty::Arrow{std::move(domain), std::move(codomain)});
        } else if constexpr (std::is_same_v<T, sty::Comparison<A>>) {
          ast::LType lhs = CORVANE_TRY(located(x.lhs));
          ast::LType rhs = CORVANE_TRY(located(x.rhs));
          return ast::Type::make(ast::ty::Comparison{std::move(lhs), std::move(rhs)});
        } else if constexpr (std::is_same_v<T, sty::Bottom>) {
          return ast::make_bottom();
        } else if constexpr (std::is_same_v<T, sty::Slice>) {
          return ast::make_slice();
        } else {
          // Keeps the chain exhaustive: an alternative added to the type node without a branch of
          // its own stops the build here instead of being refused at run time as Other.
          static_assert(std::is_same_v<T, sty::Other>);
          // The refusal ends the whole conversion, however deep the node sits: a Set whose element
          // is Other("Foo") fails with "CVType::Other(Foo)" and no partial Set is returned.
          return corvane::err(SarvikConversionError::unexpected_type("CVType::Other(" + x.text + ")"));
        }
      },
      type.v());
}

ConversionResult<ast::Type> cvtype_to_type_deep(const AnalysisType& type) {
  // The depth is measured here, once for the outermost type; nested types re-enter through
  // cvtype_to_type and do not measure again. One level of nesting takes several frames
  // (cvtype_to_type, convert_type, the visitor and located), which the per-level size has to
  // cover.
  return run_with_deep_stack([&] { return sarvik_ast::node_depth(type); },
                             2 * typing::typing_stack_bytes_per_level(), [&] { return cvtype_to_type(type); });
}

}  // namespace corvane::sarvik_conversion
