// Placeholder records: the element data type, the array or dictionary
// representation and the placeholder itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/type.h"
#include "corvane_model/key_spec.h"
#include "corvane_model/static_expressions.h"

namespace corvane::model {

// "Binary", "Natural", "Integer", "Float": the debug form of a scalar kind
// inside the data-type records.
std::string_view scalar_kind_variant_name(ast::ScalarKind k);
// Scalar(Binary) and the like: a scalar data type inside those records.
void write_scalar_dtype(ast::DebugOut& o, ast::ScalarKind k);

// The declared element data type of a placeholder.
struct PlaceholderDtype {
  struct RangeNat {
    StaticNaturalExpression bound;  // exclusive upper bound
    friend bool operator==(const RangeNat&, const RangeNat&) = default;
  };
  struct CategoryLabel {
    Symbol name;
    friend bool operator==(const CategoryLabel&, const CategoryLabel&) = default;
  };
  struct Tuple {
    std::vector<PlaceholderDtype> components;
    friend bool operator==(const Tuple&, const Tuple&) = default;
  };
  std::variant<ast::ScalarKind, RangeNat, CategoryLabel, Tuple> v;

  // The type of one element: static scalars, the range below the bound (its
  // span kept), the label set, a tuple of component types without spans.
  ast::Type to_type() const;

  static PlaceholderDtype scalar(ast::ScalarKind k) { return PlaceholderDtype{k}; }
  static PlaceholderDtype range_nat(StaticNaturalExpression b) { return PlaceholderDtype{RangeNat{std::move(b)}}; }
  static PlaceholderDtype category_label(Symbol n) { return PlaceholderDtype{CategoryLabel{n}}; }
  static PlaceholderDtype tuple(std::vector<PlaceholderDtype> cs) { return PlaceholderDtype{Tuple{std::move(cs)}}; }
  friend bool operator==(const PlaceholderDtype&, const PlaceholderDtype&) = default;
};

// One declared axis length of an array placeholder; absent leaves the
// length to the instance data.
using PlaceholderShapeEntry = std::optional<StaticNaturalExpression>;

// How a placeholder's values are organised.
struct PlaceholderRepr {
  struct Array {
    ast::Located<std::uint64_t> ndim;
    // When present, one entry per axis (its length equals ndim).
    std::optional<ast::Located<std::vector<PlaceholderShapeEntry>>> shape;
    bool jagged = false;
    friend bool operator==(const Array& a, const Array& b) {
      return a.ndim == b.ndim && a.shape == b.shape && a.jagged == b.jagged;
    }
  };
  struct TotalDict {
    TotalDictKeySpec spec;
    friend bool operator==(const TotalDict&, const TotalDict&) = default;
  };
  struct PartialDict {
    PartialDictKeySpec spec;
    friend bool operator==(const PartialDict&, const PartialDict&) = default;
  };
  std::variant<Array, TotalDict, PartialDict> v;
  friend bool operator==(const PlaceholderRepr&, const PlaceholderRepr&) = default;
};

// The element and axes of an array placeholder, and whether it is jagged.
struct TensorLikeType {
  std::vector<ast::DimensionSpec> shape;
  ast::LType element;
  bool jagged = false;
};

struct Placeholder {
  Symbol name;
  PlaceholderRepr repr;
  PlaceholderDtype dtype;
  std::optional<std::string> description;
  std::optional<std::string> custom_latex;
  friend bool operator==(const Placeholder&, const Placeholder&) = default;

  // The type that names of this placeholder have (defined in item_types.cpp).
  ast::Type to_type() const;
  // The tensor-like spec of an array placeholder; a dictionary placeholder
  // is an internal error.
  TensorLikeType to_tensor_like_type() const;
  // The names mentioned by the definition, one per occurrence: shape
  // entries (or the key description), then the element type's bounds.
  std::vector<Symbol> referenced_exprs() const;
  // The typed `p.len_at(i)` of each axis i in [start, end), without spans;
  // absent past the first axis of a jagged placeholder, whose inner axes
  // have no length of their own. Defined in placeholder_len_at.cpp.
  std::vector<std::optional<ast::LExpr>> len_at_exprs(std::uint64_t start, std::uint64_t end) const;

  // `Placeholder(name=x, ndim=0, dtype=Scalar(Float), jagged=false, )`: the
  // name, the array form (ndim, and shape=[N, :] when declared) or "dict,
  // dict_keys=<spec>", the element type's debug form, the jagged flag and
  // the custom LaTeX when set, each followed by ", "; never the
  // description. False when a write failed. Defined in placeholder_repr.cpp.
  bool fmt_repr(ast::TextSink& out) const;
  std::string repr_text() const;
};

// Scalar(Float), RangeNat(..), CategoryLabel("C"), Tuple([..]);
// Array { ndim, shape, jagged }, TotalDict { spec }, PartialDict { spec };
// Placeholder { name, repr, dtype, description, custom_latex }.
void write_debug(ast::DebugOut& o, const PlaceholderDtype& d);
void write_debug(ast::DebugOut& o, const PlaceholderRepr& r);
void write_debug(ast::DebugOut& o, const Placeholder& p);

}  // namespace corvane::model
