// SubscriptRows: filling the rows and their debug form.
#include "corvane_zelqa_compiler/domains/subscript_rows.h"

#include <utility>

namespace corvane::compiler {

SubscriptRows::SubscriptRows(std::vector<std::vector<Item>> rows) {
  std::size_t items = 0;
  for (const auto& r : rows) items += r.size();
  reserve(rows.size(), items);
  for (auto& r : rows) push_back_taking(r);
}

void SubscriptRows::push_back_taking(std::vector<Item>& subscript) {
  for (Item& item : subscript) items_.push_back(std::move(item));
  subscript.clear();
  ends_.push_back(items_.size());
}

void SubscriptRows::push_back_taking(SubscriptRows& from, std::size_t k) {
  const std::size_t begin = k == 0 ? 0 : from.ends_[k - 1];
  for (std::size_t j = begin; j < from.ends_[k]; ++j) items_.push_back(std::move(from.items_[j]));
  ends_.push_back(items_.size());
}

void write_debug(ast::DebugOut& o, const SubscriptRows& rows) {
  ast::DebugList list = o.list();
  for (std::size_t k = 0; k < rows.size() && o.ok(); ++k) {
    list.entry_with([&](ast::DebugOut& out) {
      const SubscriptRows::Row row = rows[k];
      out.list().entries(row.begin(), row.end()).finish();
    });
  }
  list.finish();
}

}  // namespace corvane::compiler
