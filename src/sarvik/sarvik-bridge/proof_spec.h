// What a proof-recording e-graph keeps about why rows hold: the kinds of
// reason (the base reason, id 0, for terms that term constructors create;
// one per rule, from its syntax), the reason tables that give each (kind,
// arguments) one reason id, and the term tables that give each
// function row one term id. With tracing off only the base reason exists.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <variant>

#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sarvik-bridge/rule_syntax.h"

namespace sarvik {
class Table;
}  // namespace sarvik

namespace sarvik_bridge {

class ReasonSpec {
 public:
  // A term made by a term constructor: keyed by the kind and the atom's
  // proof.
  struct Base {};
  // A rule fired: keyed by the kind and the values of its syntax's
  // variables.
  struct Rule {
    RuleSyntax syntax;
    RuleId rule;
  };

  ReasonSpec() : node_(Base{}) {}
  explicit ReasonSpec(Rule rule) : node_(std::move(rule)) {}

  const Rule* rule() const { return std::get_if<Rule>(&node_); }
  // The key columns of its reason table.
  std::size_t arity() const;

 private:
  std::variant<Base, Rule> node_;
};

// A reason table of `arity` keys: the kind's id, then its arguments, then
// the reason id. A key keeps the reason it was given first.
std::unique_ptr<sarvik::Table> make_reason_table(std::size_t arity);

// A term table for functions of `keys` key columns: the function's id and
// the row's keys, then the term id and the reason id. Two ids met for one
// row keep the smaller; the pair is staged into the proof union table at
// the clock's current time.
std::unique_ptr<sarvik::Table> make_term_table(std::size_t keys, TableId proof_uf_table,
                                                           CounterId ts_counter);

}  // namespace sarvik_bridge
