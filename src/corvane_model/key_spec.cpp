// Displays and debug forms of dictionary key descriptions.
#include "corvane_model/key_spec.h"

#include "support/print_quote.h"
#include "corvane_ast/printer.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::model {

std::string_view key_scalar_kind_lower_name(KeyScalarKind k) {
  switch (k) {
    case KeyScalarKind::Binary:
      return "binary";
    case KeyScalarKind::Natural:
      return "natural";
    case KeyScalarKind::Integer:
      return "integer";
  }
  // Reached only by a value outside the three enumerators, such as one made by a cast.
  throw InternalError("key scalar kind out of range");
}

namespace {

bool write_element(ast::TextSink& out, const key::Scalar& s) { return out.write(key_scalar_kind_lower_name(s.kind)); }
// The bound is printed as an expression; it is not evaluated to a number.
bool write_element(ast::TextSink& out, const key::RangeNat& r) { return out.write(ast::display(r.bound.expr())); }
bool write_element(ast::TextSink& out, const key::String&) { return out.write("String"); }
bool write_element(ast::TextSink& out, const key::Literal& l) {
  if (!out.write("Literal[")) return false;
  bool first = true;
  for (Symbol s : l.variants) {
    // A false from write stops the output at once and is passed up; text already written stays in
    // the sink. No variants at all gives `Literal[]`.
    if (!first && !out.write(", ")) return false;
    first = false;
    if (!out.write(quoted(s.str()))) return false;
  }
  return out.write("]");
}
bool write_element(ast::TextSink& out, const key::CategoryLabel& c) {
  return out.write("CategoryLabel(") && out.write(c.name.str()) && out.write(")");
}

// Serves partial and total key types alike: the element's own fmt dispatches back to the
// write_element overloads above. A tuple of one element keeps its parentheses without a trailing
// comma, as in `(natural)`, so it reads differently from the bare element.
template <class E>
bool write_key_type(ast::TextSink& out, const KeyTypeOf<E>& t) {
  if (const auto* p = std::get_if<typename KeyTypeOf<E>::Prim>(&t.v)) return p->element.fmt(out);
  const auto& elements = std::get<typename KeyTypeOf<E>::Tuple>(t.v).elements;
  if (!out.write("(")) return false;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0 && !out.write(", ")) return false;
    if (!elements[i].fmt(out)) return false;
  }
  return out.write(")");
}

template <class E>
bool write_spec(ast::TextSink& out, const DictKeySpecOf<E>& s) {
  if (const auto* t = std::get_if<typename DictKeySpecOf<E>::Type>(&s.v)) return fmt(out, t->key_type);
  const auto& e = std::get<typename DictKeySpecOf<E>::Expr>(s.v).expr;
  // The key type of an expression is a PartialKeyType for both kinds of spec, so a total spec can
  // print an unbounded element such as `natural` here.
  return out.write(ast::display(e.inner.expr())) && out.write(": ") && fmt(out, e.key_type);
}

// Runs f on a sink over a local string and returns the string. The callers' lambdas drop the bool
// of fmt, so display() reports no write failure.
template <class F>
std::string to_text(F&& f) {
  std::string s;
  ast::StringSink sink(s);
  f(sink);
  return s;
}

// The overloads mirror write_element, but name the variant and wrap its payload: a natural scalar
// is `Scalar(Natural)` here and `natural` in the display.
void write_element_debug(ast::DebugOut& o, const key::Scalar& s) { o.tuple("Scalar").field(s.kind).finish(); }
void write_element_debug(ast::DebugOut& o, const key::RangeNat& r) { o.tuple("RangeNat").field(r.bound).finish(); }
// String carries no payload, so it is written as a bare name without parentheses.
void write_element_debug(ast::DebugOut& o, const key::String&) { o.unit("String"); }
void write_element_debug(ast::DebugOut& o, const key::Literal& l) { o.tuple("Literal").field(l.variants).finish(); }
void write_element_debug(ast::DebugOut& o, const key::CategoryLabel& c) {
  o.tuple("CategoryLabel").field(c.name).finish();
}

// Unlike the display, this names the choice of Prim or Tuple, so a single element and a tuple of
// one stay distinct.
template <class E>
void write_key_type_debug(ast::DebugOut& o, const KeyTypeOf<E>& t) {
  if (const auto* p = std::get_if<typename KeyTypeOf<E>::Prim>(&t.v)) {
    o.tuple("Prim").field(p->element).finish();
    return;
  }
  o.tuple("Tuple").field(std::get<typename KeyTypeOf<E>::Tuple>(t.v).elements).finish();
}

template <class E>
void write_spec_debug(ast::DebugOut& o, const DictKeySpecOf<E>& s) {
  if (const auto* t = std::get_if<typename DictKeySpecOf<E>::Type>(&s.v)) {
    o.tuple("Type").field(t->key_type).finish();
    return;
  }
  o.tuple("Expr").field(std::get<typename DictKeySpecOf<E>::Expr>(s.v).expr).finish();
}

}  // namespace

// The capitalised names serve fmt of a bare kind and the debug form; a scalar key element displays
// with the lower-case names instead.
std::string_view key_scalar_kind_name(KeyScalarKind k) {
  switch (k) {
    case KeyScalarKind::Binary:
      return "Binary";
    case KeyScalarKind::Natural:
      return "Natural";
    case KeyScalarKind::Integer:
      return "Integer";
  }
  throw InternalError("key scalar kind out of range");
}

bool fmt(ast::TextSink& out, KeyScalarKind k) { return out.write(key_scalar_kind_name(k)); }

// Maps case by case rather than by a cast, so the numbering of the two enums need not agree.
ast::ScalarKind to_scalar_kind(KeyScalarKind k) {
  switch (k) {
    case KeyScalarKind::Binary:
      return ast::ScalarKind::Binary;
    case KeyScalarKind::Natural:
      return ast::ScalarKind::Natural;
    case KeyScalarKind::Integer:
      return ast::ScalarKind::Integer;
  }
  throw InternalError("key scalar kind out of range");
}

bool PartialKeyElement::fmt(ast::TextSink& out) const {
  // std::visit picks the write_element overload for the alternative held, so a new alternative
  // needs an overload of its own before this compiles.
  return std::visit([&](const auto& e) { return write_element(out, e); }, v);
}
std::string PartialKeyElement::display() const {
  // Inside the member, fmt(s) means PartialKeyElement::fmt, which hides the free fmt overloads of
  // the namespace.
  return to_text([&](ast::TextSink& s) { fmt(s); });
}

bool TotalKeyElement::fmt(ast::TextSink& out) const {
  return std::visit([&](const auto& e) { return write_element(out, e); }, v);
}
std::string TotalKeyElement::display() const {
  return to_text([&](ast::TextSink& s) { fmt(s); });
}

PartialKeyElement TotalKeyElement::to_partial() const {
  // Each alternative of a total element is also one of a partial element, so this copy cannot meet
  // an unmatched case. There is no way back, since Scalar and String have no total counterpart.
  return std::visit([](const auto& e) { return PartialKeyElement{e}; }, v);
}

// Callable only on an rvalue, because it moves inner out; the object's key set must not be relied
// on afterwards.
ast::CompilerExpr DictKeyExpression::into_set() && { return std::move(inner).into_compiler_phase(); }

// These overloads are the callable surface of the file-local templates; write_spec also calls the
// key type ones for its nested key type.
bool fmt(ast::TextSink& out, const PartialKeyType& t) { return write_key_type(out, t); }
bool fmt(ast::TextSink& out, const TotalKeyType& t) { return write_key_type(out, t); }
bool fmt(ast::TextSink& out, const TotalDictKeySpec& s) { return write_spec(out, s); }
bool fmt(ast::TextSink& out, const PartialDictKeySpec& s) { return write_spec(out, s); }
std::string display(const PartialKeyType& t) {
  return to_text([&](ast::TextSink& s) { fmt(s, t); });
}
std::string display(const TotalKeyType& t) {
  return to_text([&](ast::TextSink& s) { fmt(s, t); });
}
std::string display(const TotalDictKeySpec& spec) {
  return to_text([&](ast::TextSink& s) { fmt(s, spec); });
}
std::string display(const PartialDictKeySpec& spec) {
  return to_text([&](ast::TextSink& s) { fmt(s, spec); });
}

void write_debug(ast::DebugOut& o, KeyScalarKind k) { o.unit(key_scalar_kind_name(k)); }
void write_debug(ast::DebugOut& o, const PartialKeyElement& e) {
  // The debug path has its own overload set, so a new alternative needs a write_element_debug too.
  std::visit([&](const auto& x) { write_element_debug(o, x); }, e.v);
}
void write_debug(ast::DebugOut& o, const TotalKeyElement& e) {
  std::visit([&](const auto& x) { write_element_debug(o, x); }, e.v);
}
void write_debug(ast::DebugOut& o, const PartialKeyType& t) { write_key_type_debug(o, t); }
void write_debug(ast::DebugOut& o, const TotalKeyType& t) { write_key_type_debug(o, t); }
void write_debug(ast::DebugOut& o, const DictKeyExpression& e) {
  o.record("DictKeyExpression").field("inner", e.inner).field("key_type", e.key_type).finish();
}
// A spec is wrapped in its variant name, so a key type of one natural element prints as
// `Type(Prim(Scalar(Natural)))` for a partial dictionary.
void write_debug(ast::DebugOut& o, const TotalDictKeySpec& s) { write_spec_debug(o, s); }
void write_debug(ast::DebugOut& o, const PartialDictKeySpec& s) { write_spec_debug(o, s); }

}  // namespace corvane::model
