// Debug form and text of category labels.
#include "corvane_model/category_label.h"

#include "support/print_quote.h"

namespace corvane::model {

// Category labels are written either as debug records, with the label values as a set in stored
// order, or as user text sent piece by piece to a sink.
void write_debug(ast::DebugOut& o, const CategoryLabelDef& d) {
  o.record("CategoryLabelDef")
      .field("name", d.name)
      .field_with("labels", [&](ast::DebugOut& out) { out.set().entries(d.labels.begin(), d.labels.end()).finish(); })
      .finish();
}

void write_debug(ast::DebugOut& o, const CategoryLabel& c) {
  o.record("CategoryLabel")
      .field("name", c.name)
      .field("description", c.description)
      .field("custom_latex", c.custom_latex)
      .finish();
}

bool write_category_label_text(ast::TextSink& sink, Symbol name) {
  // The && chain stops at the first failed write, so the sink may already hold part of the text.
  return sink.write("CategoryLabel(name=") && sink.write(quoted(name.str())) && sink.write(")");
}

std::string category_label_text(Symbol name) {
  std::string out;
  ast::StringSink sink(out);
  write_category_label_text(sink, name);
  return out;
}

}  // namespace corvane::model
