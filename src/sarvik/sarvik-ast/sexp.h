// Sexp: the reader's s-expression (literal, atom or list), the accessors
// through which the grammar inspects it, and ParseError, the one error of
// all parsing. Lists nest as deep as the text does, so copying, destroying,
// comparing and printing use explicit stacks.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "sarvik/sarvik-ast/literal.h"
#include "sarvik/sarvik-ast/span.h"
#include "support/result.h"

namespace sarvik {

struct ParseError {
  Span span;
  std::string message;

  // "<span>\nparse error: <message>"
  std::string to_string() const;
  std::string debug_string() const;
  friend std::ostream& operator<<(std::ostream& os, const ParseError& e) { return os << e.to_string(); }
};

template <class T>
using ParseResult = corvane::Result<T, ParseError>;

inline corvane::Err<ParseError> parse_error(Span span, std::string message) {
  return corvane::Err<ParseError>{ParseError{std::move(span), std::move(message)}};
}

class Sexp {
 public:
  enum class Kind : std::uint8_t { Literal, Atom, List };

  static Sexp literal(sarvik::Literal lit, Span span) { return Sexp(Node(LiteralNode{std::move(lit)}), std::move(span)); }
  static Sexp atom(std::string text, Span span) { return Sexp(Node(AtomNode{std::move(text)}), std::move(span)); }
  static Sexp list(std::vector<Sexp> items, Span span) { return Sexp(Node(ListNode{std::move(items)}), std::move(span)); }

  Sexp(const Sexp& other);
  Sexp(Sexp&&) noexcept = default;
  Sexp& operator=(const Sexp& other) {
    if (this != &other) *this = Sexp(other);
    return *this;
  }
  Sexp& operator=(Sexp&& other) noexcept {
    Sexp old(std::move(*this));
    node_ = std::move(other.node_);
    span_ = std::move(other.span_);
    return *this;
  }
  ~Sexp();

  Kind kind() const { return static_cast<Kind>(node_.index()); }
  bool is_atom() const { return kind() == Kind::Atom; }
  bool is_list() const { return kind() == Kind::List; }
  bool is_literal() const { return kind() == Kind::Literal; }
  const sarvik::Literal& as_literal() const { return std::get<LiteralNode>(node_).lit; }
  const std::string& as_atom() const { return std::get<AtomNode>(node_).text; }
  const std::vector<Sexp>& as_list() const { return std::get<ListNode>(node_).items; }
  // Whether this is the atom `text`.
  bool is_atom(std::string_view text) const { return is_atom() && as_atom() == text; }

  const Span& span_ref() const { return span_; }
  Span span() const { return span_; }

  // "expected {what}" unless an atom.
  ParseResult<std::string> expect_atom(std::string_view what) const;
  // A non-empty list whose first item is an atom: (head, the other items,
  // the list's span).
  ParseResult<std::tuple<std::string, std::span<const Sexp>, Span>> expect_call(std::string_view what) const;
  ParseResult<std::span<const Sexp>> expect_list(std::string_view what) const;
  // A non-negative integer literal that fits `bits` (64 or 32) bits.
  ParseResult<std::uint64_t> expect_uint(std::string_view what, unsigned bits = 64) const;
  ParseResult<std::string> expect_string(std::string_view what) const;

  // Literals in their printed form, atoms as they are, lists in
  // parentheses separated by blanks.
  std::string to_string() const;
  // Structural; spans are ignored.
  friend bool operator==(const Sexp& a, const Sexp& b);
  friend std::ostream& operator<<(std::ostream& os, const Sexp& s) { return os << s.to_string(); }

 private:
  struct LiteralNode {
    sarvik::Literal lit;
  };
  struct AtomNode {
    std::string text;
  };
  struct ListNode {
    std::vector<Sexp> items;
  };
  using Node = std::variant<LiteralNode, AtomNode, ListNode>;
  Sexp(Node node, Span span) : node_(std::move(node)), span_(std::move(span)) {}

  Node node_;
  Span span_;
};

// Reads the s-expressions of one text, one at a time.
class SexpReader {
 public:
  SexpReader(std::shared_ptr<const SrcFile> source, std::size_t index) : source_(std::move(source)), index_(index) {}

  // The next complete s-expression; afterwards the index stands after it
  // and after the whitespace and comments that follow.
  ParseResult<Sexp> next_sexp();
  // Moves past whitespace and comments.
  void skip_blanks();
  bool at_end() const { return index_ >= source_->contents().size(); }
  std::size_t index() const { return index_; }

 private:
  std::shared_ptr<const SrcFile> source_;
  std::size_t index_;
};

// Every s-expression of the text from `start` on, or the first error.
ParseResult<std::vector<Sexp>> read_all_sexps(const std::shared_ptr<const SrcFile>& source, std::size_t start = 0);

// Whether the code point is White_Space in Unicode.
bool is_sexp_whitespace(char32_t c);

}  // namespace sarvik
