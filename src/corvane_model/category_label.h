// Category labels: the namespace entry, the definition with its label
// values, and the text by which a label is shown to the user.
#pragma once

#include <optional>
#include <string>

#include <tsl/ordered_set.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "corvane_model/prim_value.h"
#include "support/symbol.h"

namespace corvane::model {

// The label values in declaration order, each once.
using CategoryLabelSet = tsl::ordered_set<PrimValue, PrimValueHash>;

struct CategoryLabelDef {
  Symbol name;  // also its key in the namespace
  CategoryLabelSet labels;
};

// CategoryLabelDef { name: "C", labels: {Integer(3), String("a")} }
void write_debug(ast::DebugOut& o, const CategoryLabelDef& d);

// The entry of a category label in a namespace (and in the Python object):
// its name and the texts shown with it. The label values come with instance
// data, not with the declaration.
struct CategoryLabel {
  Symbol name;
  std::optional<std::string> description;
  std::optional<std::string> custom_latex;

  friend bool operator==(const CategoryLabel&, const CategoryLabel&) = default;
};

// CategoryLabel { name: "C", description: None, custom_latex: None }
void write_debug(ast::DebugOut& o, const CategoryLabel& c);

// CategoryLabel(name="c"): the name in the string debug form. Returns
// false when a write to the sink failed.
bool write_category_label_text(ast::TextSink& sink, Symbol name);
std::string category_label_text(Symbol name);

}  // namespace corvane::model
