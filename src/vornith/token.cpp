// The tokenizer of the declaration syntax.
#include "vornith/token.h"

#include <fmt/format.h>

#include <cstdint>

#include "support/internal_error.h"

namespace vornith {
namespace {

// Turns definition text into a flat list of tokens in one forward scan over a string view. `Lexer`
// keeps a single cursor, `pos_`, and its loop alternates two steps: `skip_space` moves the cursor
// to the start of a token or to the end of the text, then `next` chooses a branch from the first
// few bytes and consumes the token. A branch either advances the cursor and pushes tokens or
// throws through `fail`, so the loop ends. The order of the two steps matters, because `next`
// relies on ordinary comments being gone.
bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
// Bytes from 0x80 up count as identifier characters, so a name in multi-byte UTF-8 stays in one
// token without being decoded.
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

[[noreturn]] void fail(std::size_t offset, std::string_view what) {
  throw corvane::InternalError(fmt::format("cannot read type definition at byte {}: {}", offset, what));
}

// The caller has already rejected surrogates and values above 0x10FFFF, so four bytes are enough.
// U+20AC takes the three-byte branch: 0x20AC >> 12 is 2, which gives 0xE2, then 0x82 and 0xAC
// follow.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // Good for one call per lexer, since the result is moved out and the cursor stays at the end of
  // the text.
  std::vector<Token> run() {
    while (true) {
      skip_space();
      if (pos_ >= text_.size()) break;
      next();
    }
    // The End token's offset is the text's length, so an error raised on it points just past the
    // last byte.
    out_.push_back(Token{Token::Kind::End, "", "", text_.size()});
    return std::move(out_);
  }

 private:
  // Lookahead past the end yields a NUL, which equals none of the characters it is compared with,
  // so callers need no bounds check of their own.
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  void skip_space() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
        continue;
      }
      // Exactly three slashes start a documentation line, which is left for `next`; two, or four
      // and more, are an ordinary comment. The newline is not consumed here but goes as whitespace
      // on the next pass.
      if (c == '/' && at(pos_ + 1) == '/' && !(at(pos_ + 2) == '/' && at(pos_ + 3) != '/')) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        continue;
      }
      if (c == '/' && at(pos_ + 1) == '*') {
        std::size_t start = pos_;
        std::size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) fail(start, "unterminated comment");
        pos_ = end + 2;
        continue;
      }
      return;
    }
  }

  void push(Token::Kind kind, std::string text, std::size_t offset, std::string raw = {}) {
    out_.push_back(Token{kind, std::move(text), std::move(raw), offset});
  }

  // The text after the slashes is taken verbatim, leading space included: `/// Id` yields the
  // value " Id". All the tokens made here carry the offset of the first slash.
  void doc_line() {
    std::size_t start = pos_;
    pos_ += 3;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string line(text_.substr(pos_, end - pos_));
    // With CRLF line endings the search for the newline leaves a carriage return at the end of the
    // line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos_ = end;
    push(Token::Kind::Punct, "#", start);
    push(Token::Kind::Punct, "[", start);
    push(Token::Kind::Ident, "doc", start);
    push(Token::Kind::Punct, "=", start);
    push(Token::Kind::Str, line, start, "\"" + line + "\"");
    push(Token::Kind::Punct, "]", start);
  }

  // A quoted string from the opening quote; escapes are decoded.
  void string_literal() {
    std::size_t start = pos_;
    std::string value;
    ++pos_;
    while (true) {
      if (pos_ >= text_.size()) fail(start, "unterminated string literal");
      char c = text_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        value += c;
        continue;
      }
      if (pos_ >= text_.size()) fail(start, "unterminated string literal");
      char e = text_[pos_++];
      switch (e) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case '0': value += '\0'; break;
        case '\\': value += '\\'; break;
        case '"': value += '"'; break;
        case '\'': value += '\''; break;
        // A backslash before a newline joins lines: the newline and the blanks and newlines after
        // it add nothing to the value.
        case '\n':
          while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n')) ++pos_;
          break;
        case 'u': {
          if (at(pos_) != '{') fail(pos_ - 2, "malformed unicode escape");
          std::size_t close = text_.find('}', pos_);
          // The cursor is on the brace, so `close` may be at most seven bytes on, which allows one
          // to six digits. Six hex digits also keep `cp` well within 32 bits.
          if (close == std::string_view::npos || close == pos_ + 1 || close > pos_ + 7) {
            fail(pos_ - 2, "malformed unicode escape");
          }
          std::uint32_t cp = 0;
          for (std::size_t i = pos_ + 1; i < close; ++i) {
            char h = text_[i];
            int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (digit < 0) fail(i, "malformed unicode escape");
            cp = cp * 16 + static_cast<std::uint32_t>(digit);
          }
          if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail(pos_ - 2, "malformed unicode escape");
          append_utf8(value, cp);
          pos_ = close + 1;
          break;
        }
        default: fail(pos_ - 2, "unknown escape in string literal");
      }
    }
    push(Token::Kind::Str, std::move(value), start, std::string(text_.substr(start, pos_ - start)));
  }

  // r"…" or r#"…"#, from the `r`.
  void raw_string_literal() {
    // The `r`, the hashes and both quotes belong to the token's raw text, so the start is kept for
    // the final substring.
    std::size_t start = pos_;
    ++pos_;
    std::size_t hashes = 0;
    while (at(pos_) == '#') {
      ++hashes;
      ++pos_;
    }
    if (at(pos_) != '"') fail(start, "malformed raw string literal");
    ++pos_;
    // The closing quote must be followed by as many hashes as opened the literal. In `r#"a"b"#`
    // the inner quote is followed by `b`, so the value is `a"b`.
    std::string close = "\"" + std::string(hashes, '#');
    std::size_t end = text_.find(close, pos_);
    if (end == std::string_view::npos) fail(start, "unterminated raw string literal");
    std::string value(text_.substr(pos_, end - pos_));
    pos_ = end + close.size();
    push(Token::Kind::Str, std::move(value), start, std::string(text_.substr(start, pos_ - start)));
  }

  void next() {
    std::size_t start = pos_;
    char c = text_[pos_];
    if (c == '/' && at(pos_ + 1) == '/' && at(pos_ + 2) == '/') return doc_line();
    // Tested before identifiers, because `r` could start one. `r#` followed by a letter does not
    // match and goes on to the identifier branch.
    if (c == 'r' && (at(pos_ + 1) == '"' || (at(pos_ + 1) == '#' && (at(pos_ + 2) == '"' || at(pos_ + 2) == '#')))) {
      return raw_string_literal();
    }
    if (is_ident_start(c)) {
      while (pos_ < text_.size() && is_ident_char(text_[pos_])) ++pos_;
      return push(Token::Kind::Ident, std::string(text_.substr(start, pos_ - start)), start);
    }
    // Letters, underscores and dots are taken along with the digits, so `0x1F`, `1.5` and
    // `10usize` are each one token; the form of the number is not checked.
    if (c >= '0' && c <= '9') {
      while (pos_ < text_.size() && (is_ident_char(text_[pos_]) || text_[pos_] == '.')) ++pos_;
      return push(Token::Kind::Number, std::string(text_.substr(start, pos_ - start)), start);
    }
    if (c == '"') return string_literal();
    if (c == '\'') {
      // 'a is a lifetime; 'x' (or an escape) a character literal.
      if (is_ident_start(at(pos_ + 1)) && at(pos_ + 2) != '\'') {
        ++pos_;
        while (pos_ < text_.size() && is_ident_char(text_[pos_])) ++pos_;
        return push(Token::Kind::Lifetime, std::string(text_.substr(start, pos_ - start)), start);
      }
      std::size_t end = pos_ + 1;
      // For an escape, both the backslash and the character after it are stepped over before the
      // search for the closing quote, so `'\''` ends at its last quote and not at the escaped one.
      if (at(end) == '\\') ++end;
      ++end;
      while (end < text_.size() && text_[end] != '\'') ++end;
      if (end >= text_.size()) fail(start, "unterminated character literal");
      pos_ = end + 1;
      std::string raw(text_.substr(start, pos_ - start));
      return push(Token::Kind::Char, raw, start, raw);
    }
    // The two-character forms come before the single ones, since `:` and `-` are also in
    // `kSingles`.
    if (c == ':' && at(pos_ + 1) == ':') {
      pos_ += 2;
      return push(Token::Kind::Punct, "::", start);
    }
    if (c == '-' && at(pos_ + 1) == '>') {
      pos_ += 2;
      return push(Token::Kind::Punct, "->", start);
    }
    static constexpr std::string_view kSingles = "#[](){}<>,;:=&*!+-.?@|^%/~$";
    if (kSingles.find(c) != std::string_view::npos) {
      ++pos_;
      return push(Token::Kind::Punct, std::string(1, c), start);
    }
    fail(start, fmt::format("unexpected character 0x{:02x}", static_cast<unsigned char>(c)));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Token> out_;
};

}  // namespace

// The tokens own their strings, so `text` need only live until this returns.
std::vector<Token> tokenize(std::string_view text) { return Lexer(text).run(); }

}  // namespace vornith
