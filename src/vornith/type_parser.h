// What the definition parser shares with the type parser: the failure
// report, the token cursor, and the type parser at a token position.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vornith/token.h"
#include "vornith/type_expr.h"

namespace vornith {

// Throws corvane::InternalError naming the token's byte offset.
[[noreturn]] void parse_failure(const Token& at, std::string_view what);

// Reading position in a token list that ends with an End token, which is
// never passed.
class TokenCursor {
 public:
  TokenCursor(const std::vector<Token>& tokens, std::size_t& pos) : tokens_(tokens), pos_(pos) {}

  const Token& peek(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  const Token& take() {
    const Token& t = peek();
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  bool eat(std::string_view punct) {
    if (!peek().is_punct(punct)) return false;
    take();
    return true;
  }
  void expect(std::string_view punct) {
    if (!eat(punct)) parse_failure(peek(), "expected `" + std::string(punct) + "`");
  }

 private:
  const std::vector<Token>& tokens_;
  std::size_t& pos_;
};

// Parses one type starting at tokens[pos] and leaves pos after it.
TypeExpr parse_type_at(const std::vector<Token>& tokens, std::size_t& pos);

}  // namespace vornith
