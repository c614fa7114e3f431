// Size, positions, values, display and debug form of key components.
#include "corvane_zelqa_compiler/domains/key_component_domain.h"

#include <algorithm>
#include <utility>

#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::compiler {

KeyComponentDomain KeyComponentDomain::category_label(std::shared_ptr<const model::CategoryLabelDef> def) {
  if (!def) throw InternalError("a category-label key component needs its label definition");
  return {key_component::CategoryLabel{std::move(def)}};
}

std::uint64_t KeyComponentDomain::size() const {
  return std::visit(Overloaded{
                        [](const key_component::RangeNat& r) { return r.n; },
                        [](const key_component::Literal& l) { return static_cast<std::uint64_t>(l.variants.size()); },
                        [](const key_component::CategoryLabel& c) {
                          return static_cast<std::uint64_t>(c.def->labels.size());
                        },
                    },
                    v);
}

std::optional<SubscriptElement> KeyComponentDomain::element_at(std::uint64_t position) const {
  if (position >= size()) return std::nullopt;
  return std::visit(Overloaded{
                        [&](const key_component::RangeNat&) -> std::optional<SubscriptElement> {
                          // position < n <= 2^64 - 1; beyond the signed range
                          // the element has no integer form.
                          if (position > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
                          return SubscriptElement::integer(static_cast<std::int64_t>(position));
                        },
                        [&](const key_component::Literal& l) -> std::optional<SubscriptElement> {
                          return SubscriptElement::string(l.variants[static_cast<std::size_t>(position)].to_string());
                        },
                        [&](const key_component::CategoryLabel& c) -> std::optional<SubscriptElement> {
                          return c.def->labels.nth(static_cast<std::size_t>(position))[0];
                        },
                    },
                    v);
}

std::optional<std::uint64_t> KeyComponentDomain::position(const SubscriptElement& e) const {
  return std::visit(
      Overloaded{
          [&](const key_component::RangeNat& r) -> std::optional<std::uint64_t> {
            const auto* i = std::get_if<std::int64_t>(&e.v);
            if (!i || *i < 0 || static_cast<std::uint64_t>(*i) >= r.n) return std::nullopt;
            return static_cast<std::uint64_t>(*i);
          },
          [&](const key_component::Literal& l) -> std::optional<std::uint64_t> {
            const auto* s = std::get_if<std::string>(&e.v);
            if (!s) return std::nullopt;
            const Symbol sym = Symbol::intern(*s);
            if (!l.variants.contains(sym)) return std::nullopt;
            const auto it = std::find(l.variants.begin(), l.variants.end(), sym);
            return static_cast<std::uint64_t>(it - l.variants.begin());
          },
          [&](const key_component::CategoryLabel& c) -> std::optional<std::uint64_t> {
            const auto it = c.def->labels.find(e);
            if (it == c.def->labels.end()) return std::nullopt;
            return static_cast<std::uint64_t>(it - c.def->labels.begin());
          },
      },
      v);
}

bool KeyComponentDomain::fmt(ast::TextSink& out) const {
  return std::visit(Overloaded{
                        [&](const key_component::RangeNat& r) { return out.write(std::to_string(r.n)); },
                        [&](const key_component::Literal& l) {
                          if (!out.write("{")) return false;
                          bool first = true;
                          for (Symbol s : l.variants) {
                            if (!first && !out.write(", ")) return false;
                            first = false;
                            if (!out.write(s.str())) return false;
                          }
                          return out.write("}");
                        },
                        [&](const key_component::CategoryLabel& c) {
                          return out.write("`") && out.write(c.def->name.str()) && out.write("`");
                        },
                    },
                    v);
}

std::string KeyComponentDomain::display() const {
  std::string s;
  ast::StringSink sink(s);
  fmt(sink);
  return s;
}

void write_debug(ast::DebugOut& o, const KeyComponentDomain& c) {
  std::visit(Overloaded{
                 [&](const key_component::RangeNat& r) { ast::write_tuple(o, "RangeNat", r.n); },
                 [&](const key_component::Literal& l) { ast::write_tuple(o, "Literal", l.variants); },
                 [&](const key_component::CategoryLabel& l) { ast::write_tuple(o, "CategoryLabel", *l.def); },
             },
             c.v);
}

}  // namespace corvane::compiler
