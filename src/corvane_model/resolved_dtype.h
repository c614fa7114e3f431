// ResolvedDtype: a placeholder's element data type with its references
// resolved against instance data, as the compiler and data conversion use it.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/type.h"
#include "corvane_model/category_label.h"
#include "corvane_model/static_expressions.h"

namespace corvane::model {

struct ResolvedDtype {
  struct RangeNat {
    std::uint64_t upper_bound = 0;  // the evaluated exclusive bound
    // The declared bound it came from, when there is one; shared, not copied.
    std::shared_ptr<const StaticNaturalExpression> upper_bound_source;
  };
  struct CategoryLabel {
    std::shared_ptr<const CategoryLabelDef> def;  // the labels at hand
  };
  struct Tuple {
    std::vector<ResolvedDtype> components;
  };
  std::variant<ast::ScalarKind, RangeNat, CategoryLabel, Tuple> v;
};

// Scalar(Float), RangeNat { upper_bound: 3, upper_bound_source: Some(..) },
// CategoryLabel(CategoryLabelDef { .. }), Tuple([..]).
void write_debug(ast::DebugOut& o, const ResolvedDtype& d);

}  // namespace corvane::model
