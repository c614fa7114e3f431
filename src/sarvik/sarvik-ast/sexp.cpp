// The s-expression reader, the atom rule and the accessors.
#include "sarvik/sarvik-ast/sexp.h"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "support/print_quote.h"

namespace sarvik {

namespace {

// Decodes the character at `i`; invalid bytes count as one character each
// (the entry points refuse invalid UTF-8 before the reader runs).
char32_t sexp_decode(std::string_view text, std::size_t i, std::size_t* length) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // The high bits of the lead byte give the length: 0xC3 starts two bytes and 0xE2 three. A
  // continuation byte such as 0x80 matches no pattern and gives 0.
  std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // Reporting a length of 1 for bad bytes guarantees that loops stepping by the length always
  // advance.
  if (n == 0 || i + n > text.size()) {
    *length = 1;
    return 0xFFFD;
  }
  char32_t c = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      *length = 1;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  *length = n;
  return c;
}

// A double quote is not a delimiter, so a"b is read as one atom; a quote opens a string only at
// the start of a value.
bool sexp_is_delimiter(char32_t c) { return c == '(' || c == ')' || c == ';' || is_sexp_whitespace(c); }

// The decimal floating form: [sign] (digits [. digits*] | . digits) [(e|E) [sign] digits].
bool sexp_is_decimal_float(std::string_view t) {
  // This check runs before from_chars, which by itself would also accept spellings such as
  // "infinity" or "nan". "1.", ".5" and "2e-3" pass; ".", "e5" and "1e" do not, and remain atoms.
  std::size_t i = 0;
  auto digits = [&]() {
    std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t before = digits();
  std::size_t after = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    after = digits();
  }
  if (before == 0 && after == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == t.size();
}

// The nearest double of a decimal float text, when it is finite.
bool sexp_parse_float(std::string_view text, double* value) {
  // from_chars does not accept a leading plus sign.
  std::string_view body = !text.empty() && text.front() == '+' ? text.substr(1) : text;
  double parsed = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), parsed);
  if (ec == std::errc() && end == body.data() + body.size()) {
    *value = parsed;
    return std::isfinite(parsed);
  }
  if (ec != std::errc::result_out_of_range) return false;
  // Out of range covers underflow too, where the nearest double is a zero
  // (or a subnormal); strtod tells the two apart.
  std::string copy(body);
  errno = 0;
  parsed = std::strtod(copy.c_str(), nullptr);
  // "1e400" becomes an infinity here and is refused, so it ends up as an atom, while "1e-400"
  // becomes 0 and is accepted.
  if (!std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

Sexp sexp_from_atom(std::string_view text, Span span) {
  if (text == "true") return Sexp::literal(Literal::boolean(true), std::move(span));
  if (text == "false") return Sexp::literal(Literal::boolean(false), std::move(span));
  std::int64_t integer = 0;
  // Integers are tried before floats because plain digits also fit the float form.
  // 9223372036854775808 is one too large for the integer type, so it falls through and becomes a
  // float.
  if (parse_i64_literal(text, &integer)) return Sexp::literal(Literal::integer(integer), std::move(span));
  if (text == "NaN") return Sexp::literal(Literal::floating(std::numeric_limits<double>::quiet_NaN()), std::move(span));
  if (text == "inf") return Sexp::literal(Literal::floating(std::numeric_limits<double>::infinity()), std::move(span));
  if (text == "-inf") return Sexp::literal(Literal::floating(-std::numeric_limits<double>::infinity()), std::move(span));
  double number = 0;
  if (sexp_is_decimal_float(text) && sexp_parse_float(text, &number)) {
    return Sexp::literal(Literal::floating(number), std::move(span));
  }
  return Sexp::atom(std::string(text), std::move(span));
}

}  // namespace

bool is_sexp_whitespace(char32_t c) {
  switch (c) {
    // Several of these take more than one byte in UTF-8, so callers must pass a decoded character
    // and not a single byte.
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string ParseError::to_string() const { return span.to_string() + "\nparse error: " + message; }

std::string ParseError::debug_string() const {
  return "ParseError(" + span.debug_string() + ", " + corvane::quoted(message) + ")";
}

// Stops at the first character that is neither blank nor inside a comment, or at the end of the
// text. A comment runs to the next newline, and one that is cut off by the end of the text is
// accepted.
void SexpReader::skip_blanks() {
  std::string_view text = source_->contents();
  bool in_comment = false;
  while (index_ < text.size()) {
    std::size_t length = 1;
    char32_t c = sexp_decode(text, index_, &length);
    if (in_comment) {
      if (c == '\n') in_comment = false;
    } else if (c == ';') {
      in_comment = true;
    } else if (!is_sexp_whitespace(c)) {
      return;
    }
    index_ += length;
  }
}

ParseResult<Sexp> SexpReader::next_sexp() {
  std::string_view text = source_->contents();
  struct OpenList {
    std::size_t start;
    std::vector<Sexp> items;
  };
  // Lists still waiting for their ")" are kept here instead of on the call stack, so deep nesting
  // in the text cannot exhaust it. For "(a (b))" the stack grows to two entries; the inner list is
  // then added to the items of the outer one, which is returned when the stack is empty.
  std::vector<OpenList> stack;
  while (true) {
    skip_blanks();
    // This is also reached when the text ends inside an open list. The error then points at the
    // end of the text, not at the "(".
    if (at_end()) return parse_error(Span::text(source_, index_, index_), "unexpected end of file");
    const std::size_t t = index_;
    std::size_t length = 1;
    char32_t c = sexp_decode(text, t, &length);
    std::optional<Sexp> value;
    if (c == '"') {
      std::string body;
      std::size_t i = t + 1;
      bool closed = false;
      while (i < text.size()) {
        // Strings can be scanned byte by byte because no byte of a multi-byte UTF-8 character
        // equals a quote or a backslash; such characters are copied unchanged.
        char ch = text[i];
        if (ch == '"') {
          closed = true;
          ++i;
          break;
        }
        if (ch == '\\') {
          // A backslash as the last byte has nothing to escape. Moving to the end with `closed`
          // still false leads to the missing quote error below.
          if (i + 1 >= text.size()) {
            i = text.size();
            break;
          }
          std::size_t escaped_length = 1;
          // The whole character is decoded so that the error message shows it intact rather than
          // only its first byte.
          char32_t escaped = sexp_decode(text, i + 1, &escaped_length);
          switch (escaped) {
            case '"': body += '"'; break;
            case '\\': body += '\\'; break;
            case 'n': body += '\n'; break;
            case 't': body += '\t'; break;
            default:
              return parse_error(Span::text(source_, t, i + 1),
                                 fmt::format("unrecognized escape character {}", text.substr(i + 1, escaped_length)));
          }
          i += 1 + escaped_length;
          continue;
        }
        body += ch;
        ++i;
      }
      if (!closed) return parse_error(Span::text(source_, t, text.size()), "string is missing end quote");
      index_ = i;
      Span span = Span::text(source_, t, index_);
      // Blanks are skipped after the span is made, so the span covers the value alone. Every kind
      // of value does this, so index_ is at the next item or at the end when the reader returns.
      skip_blanks();
      value = Sexp::literal(Literal::string(std::move(body)), std::move(span));
    } else if (c == '(') {
      index_ = t + 1;
      skip_blanks();
      stack.push_back({t, {}});
      continue;
    } else if (c == ')') {
      index_ = t + 1;
      if (stack.empty()) return parse_error(Span::text(source_, t, index_), "unexpected `)`");
      Span span = Span::text(source_, stack.back().start, index_);
      skip_blanks();
      value = Sexp::list(std::move(stack.back().items), std::move(span));
      stack.pop_back();
    } else {
      // skip_blanks and the tests above rule out a delimiter at `t`, so the atom has at least one
      // character and the reader moves forward.
      std::size_t i = t;
      while (i < text.size()) {
        std::size_t n = 1;
        if (sexp_is_delimiter(sexp_decode(text, i, &n))) break;
        i += n;
      }
      index_ = i;
      Span span = Span::text(source_, t, i);
      skip_blanks();
      value = sexp_from_atom(text.substr(t, i - t), std::move(span));
    }
    // A value outside any open list is the result; otherwise it joins the innermost list and
    // reading goes on.
    if (stack.empty()) return std::move(*value);
    stack.back().items.push_back(std::move(*value));
  }
}

ParseResult<std::vector<Sexp>> read_all_sexps(const std::shared_ptr<const SrcFile>& source, std::size_t start) {
  SexpReader reader(source, start);
  std::vector<Sexp> out;
  while (true) {
    // next_sexp treats the end of the text as an error, so blanks and comments must be skipped
    // before at_end can tell a clean end from a broken one.
    reader.skip_blanks();
    if (reader.at_end()) return out;
    auto next = reader.next_sexp();
    if (!next) return corvane::Err<ParseError>{std::move(next).error()};
    out.push_back(std::move(next).value());
  }
}

// Default destruction would recurse once per level of nesting and could overflow the stack on deep
// input. The items are moved to a flat worklist instead, so each node is already without children
// when it is destroyed.
Sexp::~Sexp() {
  auto* list = std::get_if<ListNode>(&node_);
  if (list == nullptr || list->items.empty()) return;
  std::vector<Sexp> pending = std::move(list->items);
  while (!pending.empty()) {
    Sexp last = std::move(pending.back());
    pending.pop_back();
    if (auto* inner = std::get_if<ListNode>(&last.node_)) {
      for (auto& item : inner->items) pending.push_back(std::move(item));
      inner->items.clear();
    }
  }
}

// Copies without recursion, for the same reason as the destructor. `done` holds finished copies,
// with the children of an open list at its end in order. For "(a (b c))" it grows to a, b, c;
// closing the inner list turns b and c into one element, and closing the outer list takes both
// that are left.
Sexp::Sexp(const Sexp& other) : node_(AtomNode{}), span_(other.span_) {
  if (!other.is_list()) {
    node_ = other.node_;
    return;
  }
  struct Frame {
    const Sexp* source;
    std::size_t next;
  };
  std::vector<Frame> stack{{&other, 0}};
  std::vector<Sexp> done;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto& items = frame.source->as_list();
    if (frame.next < items.size()) {
      const Sexp& item = items[frame.next++];
      if (item.is_list()) {
        stack.push_back({&item, 0});
      } else {
        done.push_back(Sexp(item.node_, item.span_));
      }
      continue;
    }
    // By now each item of this list has left exactly one copy, so its children are the last
    // items.size() elements.
    auto first = done.end() - static_cast<std::ptrdiff_t>(items.size());
    std::vector<Sexp> copied(std::make_move_iterator(first), std::make_move_iterator(done.end()));
    done.erase(first, done.end());
    done.push_back(Sexp(Node(ListNode{std::move(copied)}), frame.source->span_));
    // The pop comes last because the line above still reads the span through `frame`.
    stack.pop_back();
  }
  node_ = std::move(done.back().node_);
}

// Compares structure and values with a worklist of pairs and ignores spans, so the same text read
// from two places is equal.
bool operator==(const Sexp& a, const Sexp& b) {
  std::vector<std::pair<const Sexp*, const Sexp*>> stack{{&a, &b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (x->kind() != y->kind()) return false;
    switch (x->kind()) {
      case Sexp::Kind::Literal:
        if (!(x->as_literal() == y->as_literal())) return false;
        break;
      case Sexp::Kind::Atom:
        if (x->as_atom() != y->as_atom()) return false;
        break;
      case Sexp::Kind::List: {
        const auto& xs = x->as_list();
        const auto& ys = y->as_list();
        // The sizes must agree before the pairs are made, since ys is indexed by the length of xs.
        if (xs.size() != ys.size()) return false;
        for (std::size_t i = 0; i < xs.size(); ++i) stack.emplace_back(&xs[i], &ys[i]);
        break;
      }
    }
  }
  return true;
}

// Writes one space between items whatever the source had, so comments and layout are lost. A frame
// per open list replaces recursion.
std::string Sexp::to_string() const {
  std::string out;
  struct Frame {
    const std::vector<Sexp>* items;
    std::size_t next;
  };
  std::vector<Frame> stack;
  auto open = [&](const Sexp& s) {
    switch (s.kind()) {
      case Kind::Literal:
        s.as_literal().append_to(out);
        return;
      case Kind::Atom:
        out += s.as_atom();
        return;
      case Kind::List:
        out += '(';
        stack.push_back({&s.as_list(), 0});
        return;
    }
  };
  open(*this);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.items->size()) {
      out += ')';
      stack.pop_back();
      continue;
    }
    if (frame.next > 0) out += ' ';
    // The position is advanced before open runs, because open may push a frame and leave `frame`
    // dangling.
    const Sexp& item = (*frame.items)[frame.next++];
    open(item);
  }
  return out;
}

ParseResult<std::string> Sexp::expect_atom(std::string_view what) const {
  if (is_atom()) return as_atom();
  return parse_error(span_, fmt::format("expected {}", what));
}

ParseResult<std::tuple<std::string, std::span<const Sexp>, Span>> Sexp::expect_call(std::string_view what) const {
  // The head must be an atom, so "()", "(1 2)" and "((f) x)" are all refused. The returned
  // arguments are a view into this Sexp and are valid only while it lives unchanged; the head and
  // the span are copies.
  if (is_list() && !as_list().empty() && as_list().front().is_atom()) {
    const auto& items = as_list();
    return std::tuple<std::string, std::span<const Sexp>, Span>{items.front().as_atom(),
                                                                std::span<const Sexp>(items).subspan(1), span_};
  }
  return parse_error(span_, fmt::format("expected {}", what));
}

ParseResult<std::span<const Sexp>> Sexp::expect_list(std::string_view what) const {
  if (is_list()) return std::span<const Sexp>(as_list());
  return parse_error(span_, fmt::format("expected {}", what));
}

ParseResult<std::uint64_t> Sexp::expect_uint(std::string_view what, unsigned bits) const {
  if (is_literal() && as_literal().kind() == Literal::Kind::Int) {
    std::int64_t v = as_literal().as_int();
    // Shifting a 64-bit value by 64 is undefined, so that width gets its limit directly. With 8
    // bits the limit is 255, so 255 passes and 256 is refused.
    std::uint64_t limit = bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    // The sign is tested before the cast, which would turn -1 into the largest unsigned value.
    if (v >= 0 && static_cast<std::uint64_t>(v) <= limit) return static_cast<std::uint64_t>(v);
  }
  return parse_error(span_, fmt::format("expected {} to be a nonnegative integer literal", what));
}

ParseResult<std::string> Sexp::expect_string(std::string_view what) const {
  if (is_literal() && as_literal().kind() == Literal::Kind::String) return as_literal().as_string();
  return parse_error(span_, fmt::format("expected {} to be a string literal", what));
}

}  // namespace sarvik
