// RuleTranslator: core queries and core actions as bridge rule-builder
// steps. One rule variable per distinct variable and one constant per
// distinct literal for the whole rule; a call head addresses its
// function's table or its primitive's external function.
#pragma once

#include <tsl/ordered_map.h>

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/engine_error.h"
#include "sarvik/front_end/core.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-bridge/base_value_constant.h"
#include "sarvik/sarvik-bridge/rule_builder.h"

namespace sarvik {

// A literal's value as the backend's base-value registry interns it.
sarvik_bridge::LiteralValue literal_base_value(const Literal& lit);
// The interned value of a literal, the one base_value_constant gives it,
// taken from the literal itself, for callers that want the value alone:
// a constant entry also copies each string literal and looks its base
// type's id up a second time. A type never registered faults as
// base_value_constant does, those that intern nothing (bool, unit)
// included.
Value literal_value(const BaseValues& values, const Literal& lit);
// The bridge column of a sort's values.
sarvik_bridge::ColumnTy column_ty_of(const Sort& sort, const sarvik_bridge::BackendEGraph& backend);

class RuleTranslator {
 public:
  RuleTranslator(sarvik_bridge::RuleBuilder& builder, sarvik_bridge::BackendEGraph& backend,
                 const tsl::ordered_map<std::string, Function>& functions, const TypeInfo& type_info)
      : builder_(&builder), backend_(&backend), functions_(&functions), type_info_(&type_info) {}

  // The entry of a variable or literal, made once; a global is an
  // internal fault (globals are tables by now).
  sarvik_bridge::QueryEntry entry(const AtomTerm& term);
  // Table atoms (subsumed rows only when `include_subsumed`) and primitive
  // constraints, in order. The first "unstable-fn" call that cannot be
  // resolved ends the translation with its error.
  EngineResult<corvane::Unit> add_query(const std::vector<CanonicalAtom>& atoms, bool include_subsumed);
  // The first failure (a subsume of a function that cannot be subsumed)
  // ends the translation; the steps before it stay in the builder.
  EngineResult<corvane::Unit> add_actions(const std::vector<CoreAction>& actions);

 private:
  const Function& function(const ResolvedCall& head) const;
  // The value the query read from the row that `row` (keys, then value)
  // writes, when the function is idle when rewritten and a query atom
  // read that row by the same keys; else null.
  const sarvik_bridge::QueryEntry* held_value(const Function& func,
                                              std::span<const sarvik_bridge::QueryEntry> row) const;
  // Whether `row` writes, into a function idle when rewritten, a term the
  // actions bound by a constructor's lookup as its own value.
  bool writes_made_term_itself(const Function& func, std::span<const sarvik_bridge::QueryEntry> row) const;
  // The term whose proof `row` writes into a function that every maker of
  // a term writes (Function::written_by_term_maker, view_proof_of): a term
  // the actions bound by a constructor's lookup, its own proof, its self
  // edge's or its view row's over the lookup's arguments; else null.
  const sarvik_bridge::QueryEntry* made_term_proved(const Function& func,
                                                   std::span<const sarvik_bridge::QueryEntry> row) const;
  // The row whose proof `row` writes into a function that every maker of
  // such a row writes (Function::proves_rows_of): a view row or an edge
  // the actions bound by a lookup over the keys of `row`; else none.
  std::optional<sarvik_bridge::Variable> made_row_proved(const Function& func,
                                                         std::span<const sarvik_bridge::QueryEntry> row) const;
  // Whether `row` writes, into a function whose every term has its entry,
  // the smaller of two terms as the larger's parent: the union of a term
  // with itself writes that term as its own.
  bool unites_ordered_pair(const Function& func, std::span<const sarvik_bridge::QueryEntry> row) const;
  std::vector<sarvik_bridge::QueryEntry> entries(const std::vector<AtomTerm>& terms);
  // The argument entries of a primitive call; the name of an
  // "unstable-fn" call becomes the constant of its resolved function.
  EngineResult<std::vector<sarvik_bridge::QueryEntry>> primitive_call_args(const SpecializedPrimitive& prim,
                                                                           const std::vector<AtomTerm>& args);
  sarvik_bridge::ColumnTy column_of(const SortPtr& sort) const { return column_ty_of(*sort, *backend_); }

  sarvik_bridge::RuleBuilder* builder_;
  sarvik_bridge::BackendEGraph* backend_;
  const tsl::ordered_map<std::string, Function>* functions_;
  const TypeInfo* type_info_;
  // Looked up only, never iterated. Variables by name alone: checking
  // gives a name one sort in a rule.
  // Open addressing over one array of entries: a long rule's lookups and
  // its teardown touch no node per variable.
  tsl::ordered_map<std::string, sarvik_bridge::QueryEntry> variables_;
  std::unordered_map<AtomTerm, sarvik_bridge::QueryEntry, AtomTermHash<ResolvedVar>> literals_;
  // The query's atoms over functions idle when rewritten (keys, then the
  // value read), for the writes back to the rows they read.
  std::vector<std::pair<const Function*, std::vector<sarvik_bridge::QueryEntry>>> read_rows_;
  // The variables the actions bound to a constructor's term, which the
  // lookup makes when its table holds none, with the constructor and the
  // lookup's arguments.
  struct MadeTerm {
    sarvik_bridge::Variable var;
    const Function* constructor;
    std::vector<sarvik_bridge::QueryEntry> args;
  };
  std::vector<MadeTerm> made_terms_;
  // Whether the actions follow a query: a rule's, not a top-level action.
  bool queried_ = false;
  // The variables the actions bound to the larger or the smaller of two
  // variables, by the ordering's result: whether the larger, and the two.
  struct Ordered {
    bool larger;
    std::uint32_t first;
    std::uint32_t second;
  };
  std::unordered_map<std::uint32_t, Ordered> ordered_;
};

}  // namespace sarvik
