// Equality, display and hashing of resolved names, and the conversions of
// checked syntax back to plain names.
#include "sarvik/front_end/resolved.h"

#include "support/internal_error.h"
#include "support/print_quote.h"

namespace sarvik {

namespace {

// Lists match only position by position. The length test comes first because the loop indexes `b`
// by the length of `a`; two empty lists, as for functions without inputs, are equal.
bool resolved_same_sorts(const std::vector<SortPtr>& a, const std::vector<SortPtr>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_sort(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

// Subtype counts: a constructor and a custom function with the same name and sorts are different
// types.
bool operator==(const FuncType& a, const FuncType& b) {
  return a.name == b.name && a.subtype == b.subtype && same_sort(a.output, b.output) &&
         resolved_same_sorts(a.input, b.input);
}

// The reference points into the type object the head shares, so it must not outlive the last head
// holding that object. An empty head has no sort to refer to and throws.
const SortPtr& ResolvedCall::output_sort() const {
  if (is_func()) return as_func().output;
  if (is_primitive()) return as_primitive().output;
  throw corvane::InternalError("the output sort of an empty call head was asked for");
}

// Unlike `output_sort`, an empty head does not throw here; it displays as an empty string.
std::string ResolvedCall::display() const {
  if (is_func()) return as_func().name;
  if (is_primitive()) return as_primitive().prim_with_id.primitive->name();
  return {};
}

bool operator==(const ResolvedCall& a, const ResolvedCall& b) {
  if (a.node_.index() != b.node_.index()) return false;
  // Heads copied from one another share one FuncType, so comparing addresses settles that case
  // without walking names and sorts.
  if (a.is_func()) return &a.as_func() == &b.as_func() || a.as_func() == b.as_func();
  // Two specialisations with the same id are equal even when their input or output sorts differ.
  if (a.is_primitive()) return a.as_primitive().prim_with_id.id == b.as_primitive().prim_with_id.id;
  // The indices already agree, so what is left here is two empty heads.
  return true;
}

std::size_t ResolvedVarHash::operator()(const ResolvedVar& var) const {
  corvane::Hasher h;
  h.str(var.name);
  return static_cast<std::size_t>(h.finish());
}

ResolvedVar fresh_from_display(SymbolGen& symbol_gen, const ResolvedCall& call) {
  return ResolvedVar{symbol_gen.fresh(call.display()), call.output_sort(), false};
}

void append_name(std::string& out, const ResolvedVar& var) { out += var.name; }

void append_name_debug(std::string& out, const ResolvedVar& var) {
  out += "ResolvedVar { name: ";
  corvane::quote_debug_string(out, var.name);
  out += ", sort: " + var.sort->debug_string() + ", is_global_ref: " + (var.is_global_ref ? "true" : "false") + " }";
}

// Feeds the two parts that `operator==` compares, so equal variables hash alike; `is_global_ref`
// must stay out, since variables differing only in it are equal.
void hash_name(corvane::Hasher& h, const ResolvedVar& var) {
  h.str(var.name);
  h.str(var.sort->name());
}

void append_name(std::string& out, const ResolvedCall& call) { out += call.display(); }

void append_name_debug(std::string& out, const ResolvedCall& call) {
  if (call.is_func()) {
    const FuncType& f = call.as_func();
    out += "Func(FuncType { name: ";
    corvane::quote_debug_string(out, f.name);
    out += f.subtype == DeclSubtype::Constructor ? ", subtype: Constructor, input: [" : ", subtype: Custom, input: [";
    for (std::size_t i = 0; i < f.input.size(); ++i) {
      if (i > 0) out += ", ";
      out += f.input[i]->debug_string();
    }
    out += "], output: " + f.output->debug_string() + " })";
    return;
  }
  if (call.is_primitive()) {
    const SpecializedPrimitive& p = call.as_primitive();
    out += "Primitive(SpecializedPrimitive { prim_with_id: Prim(" + p.prim_with_id.primitive->name() + "), input: [";
    for (std::size_t i = 0; i < p.input.size(); ++i) {
      if (i > 0) out += ", ";
      out += p.input[i]->debug_string();
    }
    out += "], output: " + p.output->debug_string() + " })";
    return;
  }
  // An empty head is written as a pair of quotes, so it stays visible in debug text.
  out += "\"\"";
}

// The leading byte, 0 for a function and 1 for a primitive, keeps the two kinds apart; an empty
// head adds nothing. A primitive feeds its id alone because equality looks at nothing else:
// hashing its sorts too would give equal heads different hashes.
void hash_name(corvane::Hasher& h, const ResolvedCall& call) {
  if (call.is_func()) {
    const FuncType& f = call.as_func();
    h.byte(0);
    h.str(f.name);
    h.byte(static_cast<std::uint8_t>(f.subtype));
    h.str(f.output->name());
    for (const auto& s : f.input) h.str(s->name());
    return;
  }
  if (call.is_primitive()) {
    h.byte(1);
    h.u32(call.as_primitive().prim_with_id.id.raw());
  }
}

Expr to_untyped(ResolvedExpr expr) { return to_plain(expr); }

Fact to_untyped(ResolvedFact fact) { return to_plain(fact); }

// The header declares this instantiation extern, so the units including it rely on the one emitted
// here.
template Command to_command(const ResolvedCommand& command);

}  // namespace sarvik
