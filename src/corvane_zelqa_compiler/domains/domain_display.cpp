// The text of a key domain in messages: a product shows its components, an
// explicit domain its first three keys.
#include <cstddef>
#include <variant>

#include "corvane_zelqa_compiler/domains/dict_keys_domain.h"

namespace corvane::compiler {

namespace {

constexpr std::size_t kShownKeys = 3;

}  // namespace

bool DictKeysDomain::fmt(ast::TextSink& out) const {
  if (const auto* p = std::get_if<dict_keys_domain::Product>(&v)) {
    if (!out.write("(")) return false;
    for (std::size_t i = 0; i < p->components.size(); ++i) {
      if (i > 0 && !out.write(", ")) return false;
      if (!p->components[i].fmt(out)) return false;
    }
    return out.write(")");
  }
  const auto& c = std::get<dict_keys_domain::Concrete>(v);
  if (!out.write("[")) return false;
  std::size_t shown = 0;
  for (const auto& key : c.entries) {
    if (shown == kShownKeys) break;
    if (shown > 0 && !out.write(", ")) return false;
    if (!key.fmt(out)) return false;
    ++shown;
  }
  if (c.entries.size() > kShownKeys && !out.write(", ...")) return false;
  return out.write("]");
}

std::string DictKeysDomain::display() const {
  std::string s;
  ast::StringSink sink(s);
  fmt(sink);
  return s;
}

}  // namespace corvane::compiler
