// Source positions and Located<T>, the pairing of a value with the span of
// the Python code that built it.
//
// Spans are interned: a SrcSpan is a 32-bit id into a process-wide table
// (0 = NoSrcSpan). A Python loop builds millions of nodes from a handful of
// call sites, so the table stays small while every located value carries
// only four bytes of position.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "support/symbol.h"

namespace corvane::ast {

struct SrcLoc {
  std::uint64_t line = 0;    // counts from 1, as Python numbers lines
  std::uint64_t column = 0;  // counts from 0
  friend bool operator==(const SrcLoc&, const SrcLoc&) = default;
};

struct RealSrcSpan {
  Symbol filename;
  SrcLoc start;
  SrcLoc end;
  friend bool operator==(const RealSrcSpan&, const RealSrcSpan&) = default;
};

class SrcSpan {
 public:
  constexpr SrcSpan() = default;  // NoSrcSpan
  static constexpr SrcSpan none() { return SrcSpan(); }
  static SrcSpan real(const RealSrcSpan& span);
  static SrcSpan real(std::string_view filename, SrcLoc start, SrcLoc end) {
    return real(RealSrcSpan{Symbol::intern(filename), start, end});
  }

  bool is_real() const { return id_ != 0; }
  bool is_none() const { return id_ == 0; }
  // The span's data; only for a real span.
  const RealSrcSpan& get() const;
  std::uint32_t id() const { return id_; }

  // Spans compare as positions; note that Located values ignore them.
  friend bool operator==(SrcSpan a, SrcSpan b) { return a.id_ == b.id_; }

 private:
  std::uint32_t id_ = 0;
};

// A value with its span. Equality and hashing of located values look at
// `inner` only (see structural.h); `operator==` here follows that rule.
//
// `inner` may lend its tail padding to the span: a Subscript's index list
// and a literal's value end in a few unused bytes, and their nodes are the
// most numerous of a large model.
template <class T>
struct Located {
  [[no_unique_address]] T inner;
  SrcSpan src_span;

  Located() = default;
  Located(T v, SrcSpan s = SrcSpan()) : inner(std::move(v)), src_span(s) {}
  // From a located value of another type that T is built from (a vector of
  // indices into a Subscript node's index list).
  template <class U>
    requires(!std::is_same_v<U, T> && std::is_constructible_v<T, U &&>)
  Located(Located<U>&& o) : inner(std::move(o.inner)), src_span(o.src_span) {}

  friend bool operator==(const Located& a, const Located& b) { return a.inner == b.inner; }
};

template <class T>
Located<T> located(T v, SrcSpan s = SrcSpan()) {
  return Located<T>(std::move(v), s);
}

}  // namespace corvane::ast
