// Converting the dictionary keys of a placeholder declaration into its key
// description.
#include "corvane_model/key_type_argument.h"

#include <limits>

#include "corvane_model/key_types.h"
#include "corvane_model/static_expressions.h"
#include "corvane_typing/literal_types.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::model {

// Turns the key argument of a placeholder declaration into a PartialDictKeySpec.
// key_type_argument_to_key_type picks the path: a single element, and each element of a tuple, is
// converted by key_type_element_from_spec without any typing context, while an expression is read
// in ctx by total_dict_key_spec_from_expr and its bounded result is then restated in the partial
// form. The expression path is the one that can return an error; the element paths throw
// InternalError on an oversized bound.
PartialKeyElement key_type_element_from_spec(KeyElementArgument element) {
  return std::visit(
      Overloaded{
          [](key_argument::String) { return PartialKeyElement{key::String{}}; },
          [](key_argument::Scalar s) { return PartialKeyElement{key::Scalar{s.kind}}; },
          [](key_argument::Natural r) {
            // Has to come before the cast below: n is unsigned, so 9223372036854775808 (2^63)
            // would not fit the signed literal. The largest n that passes is 9223372036854775807,
            // and 0 passes as well.
            if (r.n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
              throw InternalError("a key range bound beyond the integer literal range reached the key conversion");
            }
            // Typed as inference types the literal n, so that `dict_keys=3`
            // here and the expression 3 as a decision variable's keys give
            // structurally equal key types.
            ast::LExpr bound(typing::typed_int_literal(static_cast<std::int64_t>(r.n)));
            return PartialKeyElement{key::RangeNat{StaticNaturalExpression::trusted(std::move(bound))}};
          },
          [](key_argument::Literal& l) {
            // List order carries over to the variants: the texts "b", "a", "b" give b, a.
            ast::Variants variants;
            for (const std::string& text : l.texts) variants.insert(Symbol::intern(text));
            return PartialKeyElement{key::Literal{std::move(variants)}};
          },
          [](key_argument::CategoryLabel& c) {
            return PartialKeyElement{key::CategoryLabel{Symbol::intern(c.name)}};
          },
      },
      element.v);
}

PartialDictKeySpec key_type_from_spec(KeyElementArgument element) {
  return PartialDictKeySpec::from_type(PartialKeyType::prim(key_type_element_from_spec(std::move(element))));
}

namespace {

// Every total element has a partial counterpart, so this direction returns no error, unlike
// partial_dict_key_spec_to_total, which has to refuse unbounded elements.
PartialDictKeySpec total_dict_key_spec_to_partial(TotalDictKeySpec spec) {
  if (auto* e = std::get_if<TotalDictKeySpec::Expr>(&spec.v)) return PartialDictKeySpec::from_expr(std::move(e->expr));
  const auto& key_type = std::get<TotalDictKeySpec::Type>(spec.v).key_type;
  if (const auto* p = std::get_if<TotalKeyType::Prim>(&key_type.v)) {
    return PartialDictKeySpec::from_type(PartialKeyType::prim(p->element.to_partial()));
  }
  std::vector<PartialKeyElement> elements;
  for (const TotalKeyElement& e : std::get<TotalKeyType::Tuple>(key_type.v).elements) {
    elements.push_back(e.to_partial());
  }
  return PartialDictKeySpec::from_type(PartialKeyType::tuple(std::move(elements)));
}

// Read as the keys of a decision variable are, so that a dictionary and a
// variable declared with the same keys expression have the same key type.
Result<PartialDictKeySpec, ModelErrorWithStack> key_type_of_expression(const ast::LExpr& expr,
                                                                       typing::TypingContext& ctx) {
  // A static natural or a tuple arrives here as a key type and is converted element by element; a
  // key set arrives as an expression and keeps that form.
  return total_dict_key_spec_to_partial(CORVANE_TRY(total_dict_key_spec_from_expr(ctx, expr)));
}

}  // namespace

Result<PartialDictKeySpec, ModelErrorWithStack> key_type_argument_to_key_type(KeyTypeArgument argument,
                                                                             typing::TypingContext& ctx) {
  return std::visit(Overloaded{
                        [](KeyElementArgument& e) -> Result<PartialDictKeySpec, ModelErrorWithStack> {
                          return key_type_from_spec(std::move(e));
                        },
                        [&](KeyTypeArgument::Bound& b) { return key_type_of_expression(b.expr, ctx); },
                        [](KeyTypeArgument::Tuple& t) -> Result<PartialDictKeySpec, ModelErrorWithStack> {
                          std::vector<PartialKeyElement> elements;
                          elements.reserve(t.elements.size());
                          // The position of an element is the position of its component in the
                          // key, so order matters: (3, str) gives a range bounded by 3, then
                          // String.
                          for (KeyElementArgument& e : t.elements) {
                            elements.push_back(key_type_element_from_spec(std::move(e)));
                          }
                          return PartialDictKeySpec::from_type(PartialKeyType::tuple(std::move(elements)));
                        },
                    },
                    argument.v);
}

}  // namespace corvane::model
