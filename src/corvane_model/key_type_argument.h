// Dictionary keys of a placeholder declaration as the Python layer reads
// them (`dict_keys=str`, `3`, `["a", "b"]`, a label, an expression, or a
// tuple of such elements), and their conversion into the key description
// the declaration takes.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_model/key_spec.h"
#include "corvane_model/model_error.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {

namespace key_argument {
struct String {};
struct Scalar {
  KeyScalarKind kind;
};
// Keys 0 .. n-1; n fits a signed 64-bit integer (the literal's range).
struct Natural {
  std::uint64_t n = 0;
};
struct Literal {
  std::vector<std::string> texts;
};
struct CategoryLabel {
  std::string name;
};
}  // namespace key_argument

// One key element: string, scalar, range, literal or category-label keys.
struct KeyElementArgument {
  std::variant<key_argument::String, key_argument::Scalar, key_argument::Natural, key_argument::Literal,
               key_argument::CategoryLabel>
      v;
};

// A key element, a tuple of key elements, or an expression (user phase)
// that gives the key range or the key set.
struct KeyTypeArgument {
  struct Bound {
    ast::LExpr expr;
  };
  struct Tuple {
    std::vector<KeyElementArgument> elements;
  };
  std::variant<KeyElementArgument, Bound, Tuple> v;
};

// The key element type of one element: String, Scalar(kind), RangeNat
// bounded by the literal n typed as inference types it (no span), Literal
// of the texts interned in order (a repeated text keeps its first place),
// CategoryLabel of the name.
// Never fails; an n beyond the signed 64-bit range is an internal error.
PartialKeyElement key_type_element_from_spec(KeyElementArgument element);
// That element as the single-element key description.
PartialDictKeySpec key_type_from_spec(KeyElementArgument element);

// The key description of a declaration: elements and tuples of elements
// directly; an expression as a decision variable's keys are read
// (total_dict_key_spec_from_expr: a static natural bounds a range of keys,
// a tuple gives one element per component, and any other is taken as a key
// set, whose typing failure, lifted into the model error, is the only one
// reported).
Result<PartialDictKeySpec, ModelErrorWithStack> key_type_argument_to_key_type(KeyTypeArgument argument,
                                                                             typing::TypingContext& ctx);

}  // namespace corvane::model
