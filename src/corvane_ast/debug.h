// Debug forms: the structured text that names a record or variant and
// shows each field recursively. Internal-error reports and diagnostics show
// them; they are never parsed back.
//
// DebugOut streams to a DebugSink: a write may fail, after which nothing
// more is written and every builder reports failure. The alternate layout
// puts every field, element or entry on a line of its own, four spaces
// deeper per level, with a trailing comma.
//
// A type declares its debug form by an overload
//     void write_debug(DebugOut& out, const T& value);
// found by argument-dependent lookup; records use the builders:
//     out.record("SrcLoc").field("line", loc.line).field("column", loc.column).finish();
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/print_sink.h"
#include "support/rc.h"
#include "support/symbol.h"

namespace corvane::ast {

using DebugSink = TextSink;
using StringDebugSink = StringSink;

struct DebugOptions {
  enum class Align : std::uint8_t { Unset, Left, Center, Right };
  bool alternate = false;
  std::optional<std::size_t> width;  // booleans and numbers only
  char32_t fill = U' ';
  Align align = Align::Unset;            // unset: numbers right, booleans left
  std::optional<std::size_t> precision;  // floats only
  bool sign_plus = false;                // numbers only
  bool hex_lower = false;                // integers only
  bool hex_upper = false;
};

class DebugOut;
class DebugRecord;
class DebugTuple;
class DebugList;
class DebugMap;

class DebugOut {
 public:
  explicit DebugOut(DebugSink& sink, DebugOptions options = {}) : sink_(sink), options_(options) {}

  const DebugOptions& options() const { return options_; }
  bool alternate() const { return options_.alternate; }
  // Whether a write has failed; once it has, every write is a no-op.
  bool failed() const { return failed_; }
  bool ok() const { return !failed_; }

  // Raw text, indented on the fly in the alternate layout.
  DebugOut& text(std::string_view s);

  // The builders of the compound forms.
  DebugOut& unit(std::string_view name) { return text(name); }
  DebugRecord record(std::string_view name);
  DebugTuple tuple(std::string_view name);  // "" for an anonymous tuple
  DebugList list();
  DebugList set();
  DebugMap map();

  // Any value with a debug form.
  template <class T>
  DebugOut& value(const T& v);

  // The leaves.
  DebugOut& boolean(bool b);
  DebugOut& integer(std::int64_t x);
  DebugOut& unsigned_integer(std::uint64_t x);
  DebugOut& floating(double x);
  DebugOut& string(std::string_view s);
  DebugOut& character(char32_t c);

  // Nesting guard for recursive values (trees): throws
  // corvane::InternalError when the thread's stack runs low (less than
  // kStackReserve bytes left), or beyond kMaxDepth levels where the stack
  // bounds are unknown, rather than overflowing the stack.
  class DepthGuard {
   public:
    explicit DepthGuard(DebugOut& out);
    ~DepthGuard() { --out_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    DebugOut& out_;
  };
  static constexpr std::size_t kMaxDepth = 2000;
  static constexpr std::size_t kStackReserve = 512 * 1024;

 private:
  friend class DebugCompound;
  friend class DebugRecord;
  friend class DebugTuple;
  friend class DebugList;
  friend class DebugMap;
  void pad(std::string_view s);
  DebugOut& leaf_padded(std::string_view body, bool numeric);

  DebugSink& sink_;
  DebugOptions options_;
  bool failed_ = false;
  bool at_line_start_ = false;
  std::size_t indent_ = 0;
  std::size_t depth_ = 0;
};

// Shared machinery of the compound builders: the opening text, one entry
// at a time, the closing text.
class DebugCompound {
 public:
  bool ok() const { return out_.ok(); }

 protected:
  DebugCompound(DebugOut& out, std::string_view open);
  // Before an entry: ", " or the line break and deeper indentation.
  void begin_entry();
  void end_entry();
  // The closing text; `bare` is written instead when there were no entries.
  bool close(std::string_view close_text, std::string_view bare_text, bool one_line_tuple_comma);

  DebugOut& out_;
  std::string_view open_;
  std::size_t count_ = 0;
};

class DebugRecord : public DebugCompound {
 public:
  template <class T>
  DebugRecord& field(std::string_view name, const T& v) {
    return field_with(name, [&](DebugOut& o) { o.value(v); });
  }
  template <class F>
  DebugRecord& field_with(std::string_view name, F&& f) {
    begin_named(name);
    if (out_.ok()) f(out_);
    end_entry();
    return *this;
  }
  bool finish();

 private:
  friend class DebugOut;
  DebugRecord(DebugOut& out, std::string_view name) : DebugCompound(out, name), name_(name) {}
  void begin_named(std::string_view name);
  std::string_view name_;
};

class DebugTuple : public DebugCompound {
 public:
  template <class T>
  DebugTuple& field(const T& v) {
    return field_with([&](DebugOut& o) { o.value(v); });
  }
  template <class F>
  DebugTuple& field_with(F&& f) {
    begin_item();
    if (out_.ok()) f(out_);
    end_entry();
    return *this;
  }
  bool finish();

 private:
  friend class DebugOut;
  DebugTuple(DebugOut& out, std::string_view name) : DebugCompound(out, name), name_(name) {}
  void begin_item();
  std::string_view name_;
};

class DebugList : public DebugCompound {
 public:
  template <class T>
  DebugList& entry(const T& v) {
    return entry_with([&](DebugOut& o) { o.value(v); });
  }
  template <class F>
  DebugList& entry_with(F&& f) {
    begin_item();
    if (out_.ok()) f(out_);
    end_entry();
    return *this;
  }
  template <class It>
  DebugList& entries(It first, It last) {
    for (; first != last && out_.ok(); ++first) entry(*first);
    return *this;
  }
  bool finish();

 private:
  friend class DebugOut;
  DebugList(DebugOut& out, bool braces) : DebugCompound(out, braces ? "{" : "["), braces_(braces) {}
  void begin_item();
  bool braces_;
};

class DebugMap : public DebugCompound {
 public:
  template <class K, class V>
  DebugMap& entry(const K& k, const V& v) {
    return entry_with([&](DebugOut& o) { o.value(k); }, [&](DebugOut& o) { o.value(v); });
  }
  template <class FK, class FV>
  DebugMap& entry_with(FK&& fk, FV&& fv) {
    begin_item();
    if (out_.ok()) fk(out_);
    out_.text(": ");
    if (out_.ok()) fv(out_);
    end_entry();
    return *this;
  }
  bool finish();

 private:
  friend class DebugOut;
  explicit DebugMap(DebugOut& out) : DebugCompound(out, "{") {}
  void begin_item();
};

// The field-list mechanism of records and tuples: one call per form.
//   write_record(o, "SrcLoc", field("line", l.line), field("column", l.column));
//   write_tuple(o, "Some", value);
template <class T>
struct DebugField {
  std::string_view name;
  const T& value;
};
template <class T>
DebugField<T> field(std::string_view name, const T& value) {
  return DebugField<T>{name, value};
}
template <class... T>
bool write_record(DebugOut& o, std::string_view name, const DebugField<T>&... fields) {
  auto r = o.record(name);
  (r.field(fields.name, fields.value), ...);
  return r.finish();
}
template <class... T>
bool write_tuple(DebugOut& o, std::string_view name, const T&... values) {
  auto t = o.tuple(name);
  (t.field(values), ...);
  return t.finish();
}

// Leaves and standard containers.
inline void write_debug(DebugOut& o, bool b) { o.boolean(b); }
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
           !std::is_same_v<T, char32_t>)
void write_debug(DebugOut& o, T x) {
  if constexpr (std::is_signed_v<T>) {
    o.integer(static_cast<std::int64_t>(x));
  } else {
    o.unsigned_integer(static_cast<std::uint64_t>(x));
  }
}
inline void write_debug(DebugOut& o, double x) { o.floating(x); }
inline void write_debug(DebugOut& o, float x) { o.floating(x); }
inline void write_debug(DebugOut& o, std::string_view s) { o.string(s); }
inline void write_debug(DebugOut& o, const std::string& s) { o.string(s); }
inline void write_debug(DebugOut& o, const LiteralText& s) { o.string(s.view()); }
inline void write_debug(DebugOut& o, const char* s) { o.string(s); }
inline void write_debug(DebugOut& o, char c) { o.character(static_cast<unsigned char>(c)); }
inline void write_debug(DebugOut& o, char32_t c) { o.character(c); }
// A name prints as the string it stands for.
inline void write_debug(DebugOut& o, Symbol s) { o.string(s.str()); }

template <class T>
void write_debug(DebugOut& o, const std::optional<T>& v) {
  if (!v) {
    o.unit("None");
    return;
  }
  write_tuple(o, "Some", *v);
}
template <class T, class A>
void write_debug(DebugOut& o, const std::vector<T, A>& v) {
  o.list().entries(v.begin(), v.end()).finish();
}
inline void write_debug(DebugOut& o, const SubscriptList& v) {
  o.list().entries(v.begin(), v.end()).finish();
}
template <class T, class C, class A>
void write_debug(DebugOut& o, const std::set<T, C, A>& v) {
  o.set().entries(v.begin(), v.end()).finish();
}
template <class K, class V, class C, class A>
void write_debug(DebugOut& o, const std::map<K, V, C, A>& m) {
  auto b = o.map();
  for (const auto& [k, v] : m) b.entry(k, v);
  b.finish();
}
template <class A, class B>
void write_debug(DebugOut& o, const std::pair<A, B>& p) {
  o.tuple("").field(p.first).field(p.second).finish();
}
template <class... Ts>
void write_debug(DebugOut& o, const std::tuple<Ts...>& t) {
  auto b = o.tuple("");
  std::apply([&](const auto&... xs) { (b.field(xs), ...); }, t);
  b.finish();
}
// References print as what they refer to.
template <class T>
void write_debug(DebugOut& o, const Rc<T>& p) {
  o.value(*p);
}
template <class T, class D>
void write_debug(DebugOut& o, const std::unique_ptr<T, D>& p) {
  o.value(*p);
}
template <class T>
void write_debug(DebugOut& o, const std::shared_ptr<T>& p) {
  o.value(*p);
}

// The tree: expressions, types, patterns, literals and their records.
void write_debug(DebugOut& o, const Expr& e);
void write_debug(DebugOut& o, const Type& t);
void write_debug(DebugOut& o, const Pattern& p);
void write_debug(DebugOut& o, const Literal& l);
void write_debug(DebugOut& o, const Comparison& c);
void write_debug(DebugOut& o, const SrcSpan& s);
void write_debug(DebugOut& o, const RealSrcSpan& s);
void write_debug(DebugOut& o, const SrcLoc& l);
void write_debug(DebugOut& o, const BoundVar& b);
void write_debug(DebugOut& o, const IrrelevantName& n);
void write_debug(DebugOut& o, const DictEntries& d);  // the `Dict` payload
void write_debug(DebugOut& o, const SliceSpec& s);
void write_debug(DebugOut& o, const RangeSpec& r);
void write_debug(DebugOut& o, const ShapeOp& s);
void write_debug(DebugOut& o, const Extension& x);
void write_debug(DebugOut& o, const WithType& w);
void write_debug(DebugOut& o, const WithTypeAndDictionary& w);
void write_debug(DebugOut& o, const Evidence& e);
void write_debug(DebugOut& o, const ExtValue& v);
void write_debug(DebugOut& o, const LaTeXMetadata& m);
void write_debug(DebugOut& o, const SetStyle& s);
void write_debug(DebugOut& o, SetKind k);
void write_debug(DebugOut& o, SubscriptStyle s);
void write_debug(DebugOut& o, const LaTeX& l);
void write_debug(DebugOut& o, const LaTeXArg& a);
void write_debug(DebugOut& o, const TensorSpec& s);
void write_debug(DebugOut& o, const JaggedSpec& s);
void write_debug(DebugOut& o, const DimensionSpec& d);
void write_debug(DebugOut& o, const Variants& v);
void write_debug(DebugOut& o, Stage s);
void write_debug(DebugOut& o, ScalarKind k);
void write_debug(DebugOut& o, UnaryNumericOp op);
void write_debug(DebugOut& o, UnaryLogicalOp op);
void write_debug(DebugOut& o, BinaryLogicalOp op);
void write_debug(DebugOut& o, BinaryNumericOp op);
void write_debug(DebugOut& o, ComparisonOp op);
void write_debug(DebugOut& o, OverloadedFoldOp op);
void write_debug(DebugOut& o, DictOpKind op);

template <class T>
void write_debug(DebugOut& o, const Located<T>& l) {
  o.record("Located").field("inner", l.inner).field("src_span", l.src_span).finish();
}

template <class T>
DebugOut& DebugOut::value(const T& v) {
  if (ok()) write_debug(*this, v);
  return *this;
}

// The record an error takes with the call stack it gathered on its way
// out: WithCallStack { error: ..., call_stack: CallStack([...]) }, frames
// in stored order. Every error family that collects call stacks uses it.
template <class E, class Frames>
bool write_with_call_stack(DebugOut& o, const E& error, const Frames& frames) {
  return o.record("WithCallStack")
      .field("error", error)
      .field_with("call_stack", [&](DebugOut& out) { write_tuple(out, "CallStack", frames); })
      .finish();
}

// The debug form of any value as a string.
template <class T>
std::string debug(const T& v, bool alternate = false) {
  std::string s;
  StringDebugSink sink(s);
  DebugOptions opts;
  opts.alternate = alternate;
  DebugOut out(sink, opts);
  out.value(v);
  return s;
}

}  // namespace corvane::ast
