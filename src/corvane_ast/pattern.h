// Pattern: the parameter pattern of a lambda. `BVar` leaves bind slots of
// the lambda (their var_offset); `FVar` leaves name free variables and bind
// nothing; `Tuple` destructures a tuple argument.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "corvane_ast/extension.h"
#include "corvane_ast/src_span.h"
#include "support/symbol.h"

namespace corvane::ast {

// A symbol used only as a display hint; it takes no part in equality.
struct IrrelevantName {
  Symbol name;
};

struct Pattern;
using LPattern = Located<Pattern>;

namespace pat {
struct BVar {
  std::uint64_t var_offset = 0;
  std::optional<Located<IrrelevantName>> name_hint;
  Extension ext;
};
struct FVar {
  HeldSymbol var;
  Extension ext;
};
struct Tuple {
  std::vector<LPattern> patterns;
  Extension ext;
};
}  // namespace pat

// Variant order: BVar, FVar, Tuple.
struct Pattern {
  std::variant<pat::BVar, pat::FVar, pat::Tuple> v;

  const Extension& ext() const;
  static Pattern bvar(std::uint64_t offset, std::optional<Located<IrrelevantName>> hint = std::nullopt,
                      Extension ext = {}) {
    return {pat::BVar{offset, std::move(hint), std::move(ext)}};
  }
  static Pattern fvar(Symbol var, Extension ext = {}) { return {pat::FVar{var, std::move(ext)}}; }
  static Pattern tuple(std::vector<LPattern> patterns, Extension ext = {}) {
    return {pat::Tuple{std::move(patterns), std::move(ext)}};
  }
};

}  // namespace corvane::ast
