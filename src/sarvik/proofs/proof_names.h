// ProofNames: the names the term encoding declares and refers to. The
// seventeen built-in names are drawn once, when an e-graph is created, so
// that they get the un-numbered forms ("@ProofList", "@Ast", ...); the
// per-sort and per-function names are drawn on first use and cached, so a
// name stays the same for the life of the e-graph. Every cache keeps the
// order of first use, which is the order generated declarations name them.
#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "sarvik/sarvik-ast/symbol_gen.h"

namespace sarvik {

struct ProofNames {
  using NameCache = tsl::ordered_map<std::string, std::string>;

  // The sorts, proof constructors and rule sets of the encoding, in the
  // order they are drawn.
  std::string proof_list;
  std::string ast;
  std::string proof;
  std::string fiat;
  std::string rule;
  std::string merge;
  std::string trans;
  std::string sym;
  std::string congr;
  std::string single_parent;
  // Not a rule set: the hint each sort's index rule is named after, drawn
  // with the built-in names so that the rule names stay numbered
  // ("singleparent@uf_function_index1").
  std::string uf_function_index;
  std::string pcons;
  std::string pnil;
  std::string parent;
  std::string rebuilding;
  std::string rebuilding_cleanup;
  std::string delete_subsume_ruleset;
  // Whether a rule of the clean-up rule set was declared: a custom
  // function's merge has one, and a constructor's congruence search (with
  // proofs, and the rule uniting the pairs it records). A run of the empty rule set,
  // once per rebuild pass, finds nothing at the cost of a run.
  bool cleanup_rules = false;
  // Whether a custom function's merge rules were declared.
  bool merge_rules = false;

  // Sort name -> union-find constructor, union-find index function and
  // proof function of the union-find edges; then sort name -> proof
  // function of its terms, and function name -> view, view proof function,
  // delete-request and subsume-request tables.
  NameCache uf_names;
  NameCache uf_function_names;
  NameCache uf_proof_names;
  NameCache proof_func_names;
  NameCache view_names;
  NameCache view_proof_names;
  NameCache to_delete_names;
  NameCache to_subsume_names;

  // Proof mode only: Ast wrapper -> the rule steps of one and of two
  // premises over terms of the wrapper's sort. Most rules have one or two
  // atoms, and such a step takes its premises and its terms as its own
  // arguments: a list of premises and a wrapper per term it made had been
  // two rows per match (a closure's step rule made half a million of
  // each). Drawn from the hints "RuleOne" and "RuleTwo" alone, so no
  // user's sort name reaches a proof head.
  NameCache rule_one_heads;
  NameCache rule_two_heads;

  // Proof mode only: sort name -> its Ast wrapper constructor, and
  // function name -> the sort whose wrapper stands for its terms.
  NameCache sort_to_ast_constructor;
  NameCache function_to_sort;
  // The sorts declared as not unionable (a relation's sort), and the
  // constructors over literals into them: their terms get no self edge,
  // and with proofs their view proofs are keyed by the row's term alone.
  tsl::ordered_set<std::string> non_unionable_sorts;
  tsl::ordered_set<std::string> literal_relations;
  // The constructors whose output ids no other row holds and no rule
  // reads: views, delete and subsume requests, union-find edges, pending
  // congruences and merge clean-up pairs. Two ids made for one of their
  // rows can only be the same row made twice in one run, so the table
  // keeps the smaller without a union.
  tsl::ordered_set<std::string> unheld_outputs;
  // Without proofs, the hidden term constructors that the rebuild also
  // writes at the leaders of a moved row's inputs, so that an action
  // making a term over those leaders finds the row's term rather than
  // making a fresh one; two terms met at one key keep the smaller, and
  // the merge unites them in the encoding's union-find, so these views
  // need no congruence rule.
  tsl::ordered_set<std::string> rebuilt_terms;
  // The rules moving a view's rows to the leaders of their columns: each
  // matches one view row and its columns' parents, keyed by each column
  // alone, and is planned by covers (see EGraph::add_resolved_rule).
  tsl::ordered_set<std::string> rebuild_rules;

  static constexpr std::size_t kBuiltinCount = 17;

  // The built-in names drawn from `symbol_gen`, caches empty.
  static ProofNames builtin_names(SymbolGen& symbol_gen);
  // The built-in names in drawing order.
  std::array<std::string_view, kBuiltinCount> builtin() const;

  const std::string& uf_name(SymbolGen& symbol_gen, const std::string& sort);
  const std::string& uf_function_name(SymbolGen& symbol_gen, const std::string& sort);
  const std::string& uf_proof_name(SymbolGen& symbol_gen, const std::string& sort);
  const std::string& proof_func_name(SymbolGen& symbol_gen, const std::string& sort);
  const std::string& view_name(SymbolGen& symbol_gen, const std::string& function);
  const std::string& view_proof_name(SymbolGen& symbol_gen, const std::string& function);
  const std::string& to_delete_name(SymbolGen& symbol_gen, const std::string& function);
  const std::string& to_subsume_name(SymbolGen& symbol_gen, const std::string& function);
};

}  // namespace sarvik
