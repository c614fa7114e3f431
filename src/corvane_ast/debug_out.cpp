// DebugOut: the shapes of every debug form (unit, record, tuple, list,
// set, map) in the one-line and the alternate layout, and the leaves.
#include <charconv>
#include <cmath>
#include <string>

#include "corvane_ast/debug.h"
#include "support/print_quote.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::ast {

// Writes text, inserting the indentation of the alternate layout before
// the first piece that follows a line break. After a failed write nothing
// more is written.
void DebugOut::pad(std::string_view s) {
  // Indentation is written in chunks from this constant run of spaces, so a level deeper than the
  // run can cover simply takes several writes.
  static constexpr std::string_view kSpaces = "                                                                ";
  while (!s.empty() && !failed_) {
    if (at_line_start_) {
      // The indentation is computed when the next text arrives, not when the break was written, so
      // a closing bracket that follows end_entry lands on the outer level. With indent_ at 2 this
      // gives 8 spaces; in the one-line layout indent_ stays 0 and nothing is added.
      std::size_t n = indent_ * 4;
      while (n > 0 && !failed_) {
        std::size_t k = std::min(n, kSpaces.size());
        failed_ = !sink_.write(kSpaces.substr(0, k));
        n -= k;
      }
      at_line_start_ = false;
      if (failed_) return;
    }
    // A piece runs up to and including its line break, so text such as "a\nb" has its second line
    // indented as well.
    std::size_t nl = s.find('\n');
    std::string_view piece = nl == std::string_view::npos ? s : s.substr(0, nl + 1);
    failed_ = !sink_.write(piece);
    if (nl == std::string_view::npos) return;
    at_line_start_ = true;
    s.remove_prefix(nl + 1);
  }
}

DebugOut& DebugOut::text(std::string_view s) {
  pad(s);
  return *this;
}

DebugOut::DepthGuard::DepthGuard(DebugOut& out) : out_(out) {
  ++out_.depth_;
  bool known = false;
  // The measured stack decides when its bounds are known. Otherwise the level count does: level
  // 2000 passes and level 2001 throws.
  bool low_stack = stack_nearly_exhausted(kStackReserve, &known);
  bool too_deep = known ? low_stack : out_.depth_ > kMaxDepth;
  if (too_deep) {
    // The destructor does not run for an object whose constructor throws, so the level is given
    // back here. The postfix form still yields the count that includes this level.
    std::size_t depth = out_.depth_--;
    throw InternalError("debug form: value nested too deeply to print (" + std::to_string(depth) +
                        " levels; the stack is nearly exhausted)");
  }
}

// Creating a builder writes nothing: the name or bracket waits for the first entry or for
// finish(), so finish() has to be called even on an empty form. Builders keep only a view of the
// name, which must outlive them.
DebugRecord DebugOut::record(std::string_view name) { return DebugRecord(*this, name); }
DebugTuple DebugOut::tuple(std::string_view name) { return DebugTuple(*this, name); }
DebugList DebugOut::list() { return DebugList(*this, false); }
DebugList DebugOut::set() { return DebugList(*this, true); }
DebugMap DebugOut::map() { return DebugMap(*this); }

// ---- compound forms -------------------------------------------------------

DebugCompound::DebugCompound(DebugOut& out, std::string_view open) : out_(out), open_(open) {}

// Only deepens the indentation. The caller has already written the opening text or separator, so
// the bracket stays on the outer level and the entry starts on the inner one.
void DebugCompound::begin_entry() {
  if (out_.alternate()) {
    ++out_.indent_;
  }
}

// The count goes up only after the entry is written, which is how the begin functions recognise
// the first entry and write the opening text.
void DebugCompound::end_entry() {
  if (out_.alternate()) {
    out_.text(",\n");
    --out_.indent_;
  }
  ++count_;
}

bool DebugCompound::close(std::string_view close_text, std::string_view bare_text, bool one_line_tuple_comma) {
  if (count_ == 0) {
    out_.text(bare_text);
    return out_.ok();
  }
  // The alternate layout has already put a comma after the last entry, so the extra one is needed
  // on one line only.
  if (one_line_tuple_comma && !out_.alternate()) out_.text(",");
  out_.text(close_text);
  return out_.ok();
}

// Two fields give "SrcLoc { line: 3, column: 7 }" on one line. In the alternate layout no
// separator is written here, because end_entry closed the previous field with a comma and a break.
void DebugRecord::begin_named(std::string_view name) {
  if (count_ == 0) {
    out_.text(name_);
    out_.text(out_.alternate() ? " {\n" : " { ");
  } else if (!out_.alternate()) {
    out_.text(", ");
  }
  begin_entry();
  out_.text(name);
  out_.text(": ");
}

bool DebugRecord::finish() { return close(out_.alternate() ? "}" : " }", name_, false); }

void DebugTuple::begin_item() {
  if (count_ == 0) {
    out_.text(name_);
    out_.text(out_.alternate() ? "(\n" : "(");
  } else if (!out_.alternate()) {
    out_.text(", ");
  }
  begin_entry();
}

bool DebugTuple::finish() {
  if (count_ == 0) return close("", name_.empty() ? "()" : name_, false);
  // A single unnamed element prints as "(x,)", which tells a one-element tuple from a
  // parenthesised value; a named one prints as "Some(x)".
  return close(")", "", name_.empty() && count_ == 1);
}

void DebugList::begin_item() {
  if (count_ == 0) {
    out_.text(open_);
    if (out_.alternate()) out_.text("\n");
  } else if (!out_.alternate()) {
    out_.text(", ");
  }
  begin_entry();
}

bool DebugList::finish() { return close(braces_ ? "}" : "]", braces_ ? "{}" : "[]", false); }

void DebugMap::begin_item() {
  if (count_ == 0) {
    out_.text("{");
    if (out_.alternate()) out_.text("\n");
  } else if (!out_.alternate()) {
    out_.text(", ");
  }
  begin_entry();
}

bool DebugMap::finish() { return close("}", "{}", false); }

// ---- leaves ---------------------------------------------------------------

namespace {

// Appends one to four bytes depending on the size of the code point; U+00E9 becomes C3 A9.
void append_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

// Width, fill and alignment apply to booleans and numbers only; numbers
// align right by default, booleans left.
DebugOut& DebugOut::leaf_padded(std::string_view body, bool numeric) {
  std::size_t len = 0;
  // Width is measured in code points: UTF-8 continuation bytes have the form 10xxxxxx and are not
  // counted.
  for (unsigned char ch : body) len += (ch & 0xC0) != 0x80;
  if (!options_.width || *options_.width <= len) return text(body);
  std::size_t pad_total = *options_.width - len;
  DebugOptions::Align a = options_.align;
  if (a == DebugOptions::Align::Unset) a = numeric ? DebugOptions::Align::Right : DebugOptions::Align::Left;
  // Centering puts the odd fill character on the right: "true" in width 7 has 3 to spread, 1
  // before and 2 after.
  std::size_t before = a == DebugOptions::Align::Right    ? pad_total
                       : a == DebugOptions::Align::Center ? pad_total / 2
                                                          : 0;
  std::string fill;
  append_utf8(fill, options_.fill);
  for (std::size_t i = 0; i < before; ++i) text(fill);
  text(body);
  for (std::size_t i = before; i < pad_total; ++i) text(fill);
  return *this;
}

DebugOut& DebugOut::boolean(bool b) { return leaf_padded(b ? "true" : "false", false); }

DebugOut& DebugOut::integer(std::int64_t x) {
  if (options_.hex_lower || options_.hex_upper) {
    // Hexadecimal shows the two's-complement bits, as a fixed-width integer.
    return unsigned_integer(static_cast<std::uint64_t>(x));
  }
  char buf[32];
  char* p = buf;
  // to_chars writes the minus sign itself but never a plus, so the plus goes in first; zero gets
  // one too.
  if (x >= 0 && options_.sign_plus) *p++ = '+';
  auto r = std::to_chars(p, buf + sizeof buf, x);
  return leaf_padded(std::string_view(buf, r.ptr - buf), true);
}

DebugOut& DebugOut::unsigned_integer(std::uint64_t x) {
  char buf[32];
  char* p = buf;
  if (options_.sign_plus) *p++ = '+';
  bool hex = options_.hex_lower || options_.hex_upper;
  auto r = std::to_chars(p, buf + sizeof buf, x, hex ? 16 : 10);
  if (options_.hex_upper) {
    // to_chars produces lowercase digits, so 255 arrives as "ff" and becomes "FF". Starting at p
    // skips the sign.
    for (char* q = p; q != r.ptr; ++q)
      if (*q >= 'a' && *q <= 'f') *q = static_cast<char>(*q - 'a' + 'A');
  }
  return leaf_padded(std::string_view(buf, r.ptr - buf), true);
}

DebugOut& DebugOut::floating(double x) {
  std::string s = options_.precision ? format_float_fixed(x, *options_.precision) : format_float_debug(x);
  // The sign bit is tested rather than x < 0, so -0.0 gets no plus while 0.0 does.
  if (options_.sign_plus && !std::isnan(x) && !std::signbit(x)) s.insert(s.begin(), '+');
  return leaf_padded(s, true);
}

DebugOut& DebugOut::string(std::string_view s) {
  std::string q;
  quote_debug_string(q, s, '"');
  return text(q);
}

DebugOut& DebugOut::character(char32_t c) {
  std::string utf8;
  append_utf8(utf8, c);
  // The character is quoted as a one-character string with single quotes, so it shares the
  // escaping code of strings.
  std::string q;
  quote_debug_string(q, utf8, '\'');
  return text(q);
}

}  // namespace corvane::ast
