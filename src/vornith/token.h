// Token: one lexical unit of the declaration syntax, with its byte offset in
// the definition text so that a failure can say where it happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vornith {

struct Token {
  enum class Kind : std::uint8_t { Ident, Lifetime, Str, Number, Char, Punct, End };
  Kind kind = Kind::End;
  // Ident: the name; Lifetime: with its quote ('a); Str: the decoded value;
  // Number and Char: the source text; Punct: the punctuation (`::`, `->`
  // and single characters; `>` always alone, so `>>` closes two lists).
  std::string text;
  // The literal as written (quotes and escapes included), for Str and Char.
  std::string raw;
  std::size_t offset = 0;

  bool is(Kind k, std::string_view t) const { return kind == k && text == t; }
  bool is_punct(std::string_view t) const { return is(Kind::Punct, t); }
  bool is_ident(std::string_view t) const { return is(Kind::Ident, t); }
  friend bool operator==(const Token& a, const Token& b) {
    return a.kind == b.kind && a.text == b.text && a.raw == b.raw;
  }
};

// Splits `text` into tokens ending with one End token. Whitespace and
// comments go; a `///` line becomes the four tokens of `#[doc = "line"]`.
// Throws corvane::InternalError naming the byte offset of a character that
// starts no token or of an unterminated literal.
std::vector<Token> tokenize(std::string_view text);

}  // namespace vornith
