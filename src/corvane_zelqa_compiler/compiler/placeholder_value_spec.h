// PlaceholderValueSpec: the form a placeholder's instance data must take,
// derived from its declaration with every number the conversion needs
// evaluated (axis lengths, range bounds) and every category label replaced
// by its labels; and the category-label table the conversion checks
// labels and dictionary keys against.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_model/category_label.h"
#include "corvane_model/key_spec.h"
#include "corvane_model/resolved_dtype.h"
#include "support/symbol.h"

namespace corvane::compiler {

// The labels of every category label by its name, in the order they were
// entered (never changed by the conversion).
using CategoryLabelTable = tsl::ordered_map<Symbol, std::shared_ptr<const model::CategoryLabelDef>>;

// One entry per axis (or per jagged level): the given length, or nothing
// when the data decides it.
using ExpectedShape = std::vector<std::optional<std::uint64_t>>;

struct PlaceholderValueSpec {
  // A placeholder without axes.
  struct Scalar {
    model::ResolvedDtype element;
  };
  // An array placeholder not marked jagged.
  struct Array {
    model::ResolvedDtype element;
    ExpectedShape shape;
  };
  // An array placeholder marked jagged: one entry per nesting level.
  struct Jagged {
    model::ResolvedDtype element;
    ExpectedShape shape;
  };
  struct PartialDict {
    model::PartialDictKeySpec keys;
    model::ResolvedDtype element;
  };
  struct TotalDict {
    model::TotalDictKeySpec keys;
    model::ResolvedDtype element;
  };
  // Declaration order: Scalar, Array, Jagged, PartialDict, TotalDict.
  std::variant<Scalar, Array, Jagged, PartialDict, TotalDict> v;
};

}  // namespace corvane::compiler
