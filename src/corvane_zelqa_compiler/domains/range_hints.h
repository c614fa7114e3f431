// ValueRange and SizeRange: the range hints of random instance-data
// generation, two bounds each, with their interval text ("[1, 5)",
// "(-inf, 3]") and debug forms.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"

namespace corvane::compiler {

template <class T>
struct RangeBound {
  struct Included {
    T value;
  };
  struct Excluded {
    T value;
  };
  struct Unbounded {};
  std::variant<Included, Excluded, Unbounded> v;

  static RangeBound included(T value) { return {Included{value}}; }
  static RangeBound excluded(T value) { return {Excluded{value}}; }
  static RangeBound unbounded() { return {Unbounded{}}; }
};

// Float bounds: the values a generated scalar may take.
struct ValueRange {
  RangeBound<double> start;
  RangeBound<double> end;
};
// Natural bounds: the sizes a generated collection may have.
struct SizeRange {
  RangeBound<std::uint64_t> start;
  RangeBound<std::uint64_t> end;
};

// Interval notation: "[" or "(" and the lower end ("-inf" when unbounded),
// ", ", the upper end ("inf" when unbounded) and "]" or ")". Floats print
// in their shortest positional form (1.0 as 1). False when a write failed.
bool write_range(ast::TextSink& out, const ValueRange& r);
bool write_range(ast::TextSink& out, const SizeRange& r);
std::string range_text(const ValueRange& r);
std::string range_text(const SizeRange& r);

// ValueRange { start: Included(1.0), end: Unbounded }; SizeRange { .. }.
void write_debug(ast::DebugOut& o, const ValueRange& r);
void write_debug(ast::DebugOut& o, const SizeRange& r);

}  // namespace corvane::compiler
