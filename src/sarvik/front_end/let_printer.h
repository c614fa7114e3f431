// Term printing with shared-term bindings: a stored term as line-broken
// text in which every large sub-term that occurs more than once is bound
// once by a (let NAME TEXT) line and then referred to by NAME.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "sarvik/front_end/termdag.h"
#include "sarvik/sarvik-ast/symbol_gen.h"

namespace sarvik {

struct SharingInfo {
  // Child positions holding each term over the distinct reachable terms,
  // plus one for the root.
  std::unordered_map<TermId, std::size_t> references;
  // Tree sizes, a shared sub-term counted once per occurrence.
  std::unordered_map<TermId, std::size_t> sizes;
};

SharingInfo sharing_info(const TermDag& dag, TermId root);

// The stem of a bound name, from the head of the bound term (none for a
// literal or variable).
using LetStem = std::function<std::string(std::optional<std::string_view> head)>;

class LetPrinter {
 public:
  LetPrinter(const TermDag& dag, SymbolGen& symbol_gen, TermId root, std::string& let_text, LetStem stem);

  // The printed text of the root, its large shared sub-terms bound.
  std::string print(TermId root);

 private:
  // A term's one-line form, kept only while it is narrow enough for a
  // line: a wider one can never be printed flat, nor can any term around
  // it.
  struct Flat {
    std::string text;
    std::size_t chars;
  };
  struct Rendered {
    std::optional<Flat> flat;
    bool has_newline;
  };
  static std::optional<Flat> flat_of(std::string text);
  // Appends the term's printed form to out_; with may_bind, a large shared
  // term is bound and its name is appended instead. Each term is written
  // once, in place: building every sub-term's text and copying it into
  // its parent's had copied a deep proof's text once per level.
  Rendered render(TermId id, bool may_bind, std::size_t indent);

  const TermDag& dag_;
  SymbolGen& symbol_gen_;
  SharingInfo sharing_;
  std::unordered_map<TermId, std::string> bound_;
  std::string& let_text_;
  LetStem stem_;
  std::string out_;
};

// The let lines, a line feed, then the root's text; names from `stem`.
std::string to_string_with_lets(const TermDag& dag, SymbolGen& symbol_gen, TermId root, std::string_view stem);
// The root's text; the let lines go to the caller's `let_text`, named
// prop for equalities, prf for proof steps, t otherwise.
std::string to_string_with_proof_lets(const TermDag& dag, SymbolGen& symbol_gen, TermId root, std::string& let_text);
std::string proof_let_stem(std::optional<std::string_view> head);

}  // namespace sarvik
