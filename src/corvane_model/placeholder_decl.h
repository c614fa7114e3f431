// Declaring placeholders in a namespace: converting the data-type
// annotation into the element type, and checking ndim and shape before the
// placeholder is entered.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_model/model_error.h"
#include "corvane_model/namespace.h"
#include "corvane_model/placeholder.h"
#include "corvane_model/shape_entry.h"

namespace corvane::model {

// The `dtype` argument as the Python layer extracted it.
struct DtypeAnnotation {
  struct CategoryLabel {
    Symbol name;
  };
  struct Bound {
    ast::LExpr upper_bound;  // user phase
  };
  struct Tuple {
    std::vector<DtypeAnnotation> components;
  };
  struct Dict {
    std::shared_ptr<const DtypeAnnotation> key;
    std::shared_ptr<const DtypeAnnotation> value;
  };
  struct Pair {
    std::shared_ptr<const DtypeAnnotation> first;
    std::shared_ptr<const DtypeAnnotation> second;
  };
  // The DataType member is given as the scalar kind of the same name.
  std::variant<ast::ScalarKind, CategoryLabel, Bound, Tuple, Dict, Pair> v;
};

// Scalar kinds as they are; a category label the namespace holds (else
// UndefinedCategoryLabel with every label, in ascending symbol order); a
// bound checked as a static natural; tuples component by component; the
// value part of Dict and Pair, the other part not looked at.
Result<PlaceholderDtype, ModelErrorWithStack> convert_dtype_annotation(DtypeAnnotation annotation,
                                                                       typing::TypingContext& ctx,
                                                                       const Namespace& ns);

// Checks ndim against the shape (before any entry), the shape entries in
// order, builds the array (or scalar) placeholder and enters it, located at
// `span`. Every failure leaves the namespace unchanged.
Result<Placeholder, ModelErrorWithStack> new_placeholder(Namespace& ns, std::string name,
                                                         std::optional<std::uint64_t> ndim,
                                                         std::optional<std::vector<ShapeEntry>> shape,
                                                         PlaceholderDtype dtype, bool jagged,
                                                         std::optional<std::string> custom_latex,
                                                         std::optional<std::string> description, ast::SrcSpan span);

}  // namespace corvane::model
