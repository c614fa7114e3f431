// Display, debug forms and hashing of PrimValue and DictKey.
#include "corvane_model/prim_value.h"

#include "support/print_quote.h"
#include "support/overloaded.h"

namespace corvane::model {

// Prints and hashes PrimValue and DictKey. The DictKey functions delegate to the PrimValue ones
// for a single component and loop over them for a tuple. Display and debug text share
// PrimValue::fmt, and the hash functors run hash_into on a fresh Hasher. The hashes must agree
// with the defaulted equality: whatever compares equal has to feed the same data.
bool PrimValue::fmt(ast::TextSink& out) const {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return out.write(std::to_string(*i));
  return out.write(quoted(std::get<std::string>(v)));
}

std::string PrimValue::display() const {
  std::string s;
  ast::StringSink sink(s);
  fmt(sink);
  return s;
}

bool DictKey::fmt(ast::TextSink& out) const {
  if (const auto* p = std::get_if<PrimValue>(&v)) return p->fmt(out);
  const auto& t = std::get<Tuple>(v);
  // A one-component tuple prints as "(3)", without a trailing comma.
  if (!out.write("(")) return false;
  for (std::size_t i = 0; i < t.components.size(); ++i) {
    if (i > 0 && !out.write(", ")) return false;
    if (!t.components[i].fmt(out)) return false;
  }
  return out.write(")");
}

std::string DictKey::display() const {
  std::string s;
  ast::StringSink sink(s);
  fmt(sink);
  return s;
}

void hash_into(Hasher& h, const PrimValue& p) {
  // The alternative's index goes in first, so integer 1 and text "1" feed different data.
  h.byte(static_cast<std::uint8_t>(p.v.index()));
  if (const auto* i = std::get_if<std::int64_t>(&p.v)) {
    // The cast wraps negatives without merging values: -1 becomes 2^64 - 1.
    h.u64(static_cast<std::uint64_t>(*i));
    return;
  }
  h.str(std::get<std::string>(p.v));
}

void hash_into(Hasher& h, const DictKey& k) {
  // Keeps the key 3 apart from the one-component tuple (3).
  h.byte(static_cast<std::uint8_t>(k.v.index()));
  if (const auto* p = std::get_if<PrimValue>(&k.v)) {
    hash_into(h, *p);
    return;
  }
  const auto& t = std::get<DictKey::Tuple>(k.v);
  // The count precedes the components, so tuples of different lengths already differ here.
  h.u64(t.components.size());
  for (const auto& c : t.components) hash_into(h, c);
}

void write_debug(ast::DebugOut& o, const PrimValue& p) {
  o.text(p.is_integer() ? "Integer(" : "String(");
  // display() quotes texts, which gives String("a") but Integer(3).
  o.text(p.display());
  o.text(")");
}

void write_debug(ast::DebugOut& o, const DictKey& k) {
  if (const auto* p = std::get_if<PrimValue>(&k.v)) {
    o.text("Prim(");
    write_debug(o, *p);
    o.text(")");
    return;
  }
  const auto& t = std::get<DictKey::Tuple>(k.v);
  o.text("Tuple([");
  for (std::size_t i = 0; i < t.components.size(); ++i) {
    if (i > 0) o.text(", ");
    write_debug(o, t.components[i]);
  }
  o.text("])");
}

std::size_t PrimValueHash::operator()(const PrimValue& p) const noexcept {
  Hasher h;
  hash_into(h, p);
  return h.finish();
}

std::size_t DictKeyHash::operator()(const DictKey& k) const noexcept {
  Hasher h;
  hash_into(h, k);
  return h.finish();
}

}  // namespace corvane::model
