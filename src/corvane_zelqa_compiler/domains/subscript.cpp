// Construction, text, hashing and debug form of subscripts.
#include "corvane_zelqa_compiler/domains/subscript.h"

#include <string>
#include <utility>
#include <variant>

namespace corvane::compiler {

Subscript Subscript::from_key(model::DictKey key) {
  if (auto* p = std::get_if<model::PrimValue>(&key.v)) {
    std::vector<SubscriptElement> one;
    one.push_back(std::move(*p));
    return Subscript(std::move(one));
  }
  return Subscript(std::move(std::get<model::DictKey::Tuple>(key.v).components));
}

Subscript Subscript::from_index(model::IndexView index) {
  std::vector<SubscriptElement> out;
  out.reserve(index.size());
  for (std::uint64_t p : index) out.push_back(SubscriptElement::integer(static_cast<std::int64_t>(p)));
  return Subscript(std::move(out));
}

bool write_subscript_element_text(ast::TextSink& out, const SubscriptElement& e) {
  if (const auto* i = std::get_if<std::int64_t>(&e.v)) return out.write(std::to_string(*i));
  return out.write(std::get<std::string>(e.v));
}

bool Subscript::fmt(ast::TextSink& out) const {
  if (!out.write("(")) return false;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0 && !out.write(",")) return false;
    if (!write_subscript_element_text(out, elements[i])) return false;
  }
  return out.write(")");
}

std::string Subscript::display() const {
  std::string s;
  ast::StringSink sink(s);
  fmt(sink);
  return s;
}

void hash_into(Hasher& h, const Subscript& s) {
  h.u64(s.elements.size());
  for (const auto& e : s.elements) model::hash_into(h, e);
}

std::size_t SubscriptHash::operator()(const Subscript& s) const noexcept {
  Hasher h;
  hash_into(h, s);
  return static_cast<std::size_t>(h.finish());
}

void write_debug(ast::DebugOut& o, const Subscript& s) { ast::write_tuple(o, "Subscript", s.elements); }

}  // namespace corvane::compiler
