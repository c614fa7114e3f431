// Range hints: interval text and debug forms.
#include "corvane_zelqa_compiler/domains/range_hints.h"

#include "support/print_quote.h"

namespace corvane::compiler {

namespace {

std::string end_value_text(double x) { return format_float_positional(x); }
std::string end_value_text(std::uint64_t x) { return std::to_string(x); }

template <class T>
bool write_interval(ast::TextSink& out, const RangeBound<T>& start, const RangeBound<T>& end) {
  using B = RangeBound<T>;
  bool ok = true;
  if (const auto* in = std::get_if<typename B::Included>(&start.v)) {
    ok = out.write("[") && out.write(end_value_text(in->value));
  } else if (const auto* ex = std::get_if<typename B::Excluded>(&start.v)) {
    ok = out.write("(") && out.write(end_value_text(ex->value));
  } else {
    ok = out.write("(-inf");
  }
  if (!ok || !out.write(", ")) return false;
  if (const auto* in = std::get_if<typename B::Included>(&end.v))
    return out.write(end_value_text(in->value)) && out.write("]");
  if (const auto* ex = std::get_if<typename B::Excluded>(&end.v))
    return out.write(end_value_text(ex->value)) && out.write(")");
  return out.write("inf)");
}

template <class T>
void write_bound_debug(ast::DebugOut& o, const RangeBound<T>& b) {
  using B = RangeBound<T>;
  if (const auto* in = std::get_if<typename B::Included>(&b.v)) {
    ast::write_tuple(o, "Included", in->value);
  } else if (const auto* ex = std::get_if<typename B::Excluded>(&b.v)) {
    ast::write_tuple(o, "Excluded", ex->value);
  } else {
    o.unit("Unbounded");
  }
}

template <class T>
struct BoundDebug {
  const RangeBound<T>& bound;
};
template <class T>
void write_debug(ast::DebugOut& o, const BoundDebug<T>& b) {
  write_bound_debug(o, b.bound);
}

template <class R>
std::string text_of(const R& r) {
  std::string text;
  ast::StringSink sink(text);
  write_range(sink, r);
  return text;
}

}  // namespace

bool write_range(ast::TextSink& out, const ValueRange& r) { return write_interval(out, r.start, r.end); }
bool write_range(ast::TextSink& out, const SizeRange& r) { return write_interval(out, r.start, r.end); }
std::string range_text(const ValueRange& r) { return text_of(r); }
std::string range_text(const SizeRange& r) { return text_of(r); }

void write_debug(ast::DebugOut& o, const ValueRange& r) {
  ast::write_record(o, "ValueRange", ast::field("start", BoundDebug<double>{r.start}),
                    ast::field("end", BoundDebug<double>{r.end}));
}

void write_debug(ast::DebugOut& o, const SizeRange& r) {
  ast::write_record(o, "SizeRange", ast::field("start", BoundDebug<std::uint64_t>{r.start}),
                    ast::field("end", BoundDebug<std::uint64_t>{r.end}));
}

}  // namespace corvane::compiler
