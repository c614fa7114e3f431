// Function declarations: a checked declaration becomes a bridge table with
// its merge and its default for missing rows, recorded in `functions`.
// Rules become bridge rules registered in their rule set, and top-level
// actions run once as the one-off rule "eval_actions".
#include <string>
#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/rule_translator.h"
#include "sarvik/front_end/action_lowering.h"
#include "sarvik/front_end/rule_lowering.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "support/internal_error.h"
#include "support/log.h"

namespace sarvik {

namespace {

using sarvik_bridge::BackendEGraph;
using sarvik_bridge::MergeFn;

// The merge expression over old and new as a bridge merge tree. Built
// bottom-up on an explicit stack, so a merge nested 10^6 deep translates.
EngineResult<MergeFn> translate_merge(const ResolvedExpr& root, EGraph& egraph) {
  struct Frame {
    const ResolvedExpr* expr;
    std::size_t done = 0;
  };
  std::vector<Frame> stack{{&root}};
  std::vector<MergeFn> results;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const ResolvedExpr& expr = *frame.expr;
    if (expr.is_var()) {
      const std::string& name = expr.as_var().var.name;
      if (name == "old") {
        results.push_back(MergeFn::old());
      } else if (name == "new") {
        results.push_back(MergeFn::new_val());
      } else {
        return corvane::err(Error(TypeError::named(TypeError::Kind::Unbound, name, expr.span())));
      }
      stack.pop_back();
      continue;
    }
    if (expr.is_lit()) {
      results.push_back(MergeFn::constant(literal_value(egraph.backend().database().base_values(), expr.as_lit().lit)));
      stack.pop_back();
      continue;
    }
    const auto& call = expr.as_call();
    if (frame.done < call.args.size()) {
      const ResolvedExpr* next = &call.args[frame.done++];
      stack.push_back({next});
      continue;
    }
    std::vector<MergeFn> args(std::make_move_iterator(results.end() - call.args.size()),
                              std::make_move_iterator(results.end()));
    results.resize(results.size() - call.args.size());
    if (call.head.is_primitive()) {
      results.push_back(MergeFn::primitive(call.head.as_primitive().prim_with_id.id, std::move(args)));
    } else {
      const auto it = egraph.functions().find(call.head.as_func().name);
      if (it == egraph.functions().end()) {
        throw corvane::InternalError("merge expression calls an undeclared function: " + call.head.as_func().name);
      }
      results.push_back(MergeFn::function(it->second.backend_id, std::move(args)));
    }
    stack.pop_back();
  }
  return std::move(results.back());
}

// The merge of a constructor of the term encoding whose output ids no other
// row holds (a view, an edge, a request): the smaller of two ids made for
// one row, which a union would also have kept. United, the larger had
// been an edge of the engine's union-find that every later rebuild looked
// for in every table, though no row but the merged one ever held it: of
// an AC saturation's 465,000 edges, 420,000 were such pairs.
MergeFn smaller_of_two_made_ids(const TypeInfo& type_info) {
  const std::vector<PrimitiveEntry>* prims = type_info.get_prims("ordering-min");
  if (prims == nullptr || prims->size() != 1) throw corvane::InternalError("ordering-min must be one primitive");
  std::vector<MergeFn> args;
  args.push_back(MergeFn::old());
  args.push_back(MergeFn::new_val());
  return MergeFn::primitive(prims->front().id, std::move(args));
}

// The merge uniting two terms of `sort` met at one key in the encoding's
// union-find tables of that sort, which the sort's declaration made
// before any function into it.
MergeFn uniting_in_encoding(const ProofNames& names, const tsl::ordered_map<std::string, Function>& functions,
                            const std::string& sort) {
  auto backend_id = [&](const ProofNames::NameCache& cache) {
    const auto name = cache.find(sort);
    const auto function = name == cache.end() ? functions.end() : functions.find(name->second);
    if (function == functions.end()) {
      throw corvane::InternalError("the term encoding declared no union-find tables for sort " + sort);
    }
    return function->second.backend_id;
  };
  return MergeFn::unite(backend_id(names.uf_function_names));
}

// Whether `name` is the parent table of the encoding's union-find of `sort`.
bool is_parent_table(const ProofNames& names, const std::string& name, const std::string& sort) {
  const auto found = names.uf_function_names.find(sort);
  return found != names.uf_function_names.end() && found->second == name;
}

}  // namespace

EngineResult<corvane::Unit> EGraph::declare_function(const ResolvedFunctionDecl& decl) {
  ResolvedSchema schema;
  for (const std::string& name : decl.schema.input) {
    SortPtr sort = type_info_.get_sort_by_name(name);
    if (!sort) return corvane::err(Error(TypeError::named(TypeError::Kind::UndefinedSort, name, decl.span)));
    schema.input.push_back(std::move(sort));
  }
  schema.output = type_info_.get_sort_by_name(decl.schema.output);
  if (!schema.output) return corvane::err(Error(TypeError::named(TypeError::Kind::UndefinedSort, decl.schema.output, decl.span)));

  const bool constructor = decl.subtype == DeclSubtype::Constructor;
  MergeFn merge = constructor ? MergeFn::union_id() : MergeFn::assert_eq();
  if (!constructor && decl.merge) merge = CORVANE_TRY(translate_merge(*decl.merge, *this));
  if (constructor && proof_state_.term_encoding && proof_state_.names.unheld_outputs.contains(decl.name)) {
    merge = smaller_of_two_made_ids(type_info_);
  }
  // A hidden term the rebuild writes at its leaders keeps the smaller of
  // two met at one key, not the engine's union: that would also have
  // merged every other table's rows over them, which the encoding keeps
  // apart until its own union-find unites them. The two are one term, so
  // the merge unites them in the encoding's union-find of their sort: two
  // actions of one run making the term, or the rebuild writing a row's
  // term where another already is. The encoding then needs no congruence
  // search over these views, which had paired every such row with the
  // row of the term kept, a pass after the merge that could have seen it.
  if (constructor && proof_state_.term_encoding && proof_state_.names.rebuilt_terms.contains(decl.name)) {
    merge = uniting_in_encoding(proof_state_.names, functions_, schema.output->name());
  }

  bool idle_when_rewritten = false;
  bool every_term_entered = false;
  // Without proofs a term's parent lives in this table alone: a write
  // that lowers a parent leaves the old one, whose class must follow, as
  // an edge for the union-find rules to set in turn. Kept beside the
  // edges instead, every parent compression wrote had been an edge that
  // re-pointing read to find the term's one parent again.
  if (!constructor && proof_state_.term_encoding && !proof_state_.proofs &&
      is_parent_table(proof_state_.names, decl.name, schema.output->name())) {
    const auto edges = functions_.find(proof_state_.names.uf_names.at(schema.output->name()));
    if (edges == functions_.end()) throw corvane::InternalError("the term encoding declared no edges for " + decl.name);
    merge = MergeFn::link(edges->second.backend_id);
    idle_when_rewritten = true;
    every_term_entered = !proof_state_.names.non_unionable_sorts.contains(schema.output->name());
  }

  // With proofs the action making a term writes the term's proof and, in
  // a sort with union-find edges, its self edge's proof; nothing removes a
  // row of either, and both keep the old proof, so a rewrite writing them
  // for a term it found (most of its terms) stages and merges each write
  // for nothing.
  const bool keeps_old_proof = !constructor && proof_state_.term_encoding && proof_state_.proofs && decl.merge &&
                               decl.merge->is_var() && decl.merge->as_var().var.name == "old";
  bool written_by_term_maker = false;
  if (keeps_old_proof && !schema.input.empty()) {
    const std::string& sort = schema.input.front()->name();
    const ProofNames& names = proof_state_.names;
    const auto term_proof = names.proof_func_names.find(sort);
    const auto edge_proof = names.uf_proof_names.find(sort);
    written_by_term_maker =
        (schema.input.size() == 1 && term_proof != names.proof_func_names.end() && term_proof->second == decl.name) ||
        (schema.input.size() == 2 && schema.input[1]->name() == sort && !names.non_unionable_sorts.contains(sort) &&
         edge_proof != names.uf_proof_names.end() && edge_proof->second == decl.name);
  }
  // The constructor whose view rows this declares the proofs of, if it does.
  const std::string* viewed = nullptr;
  if (keeps_old_proof) {
    for (const auto& [constructor_name, name] : proof_state_.names.view_proof_names) {
      if (name != decl.name) continue;
      viewed = &constructor_name;
      break;
    }
  }
  // Likewise the proof of a constructor's view row over the term's inputs,
  // which its maker writes beside the term.
  std::optional<sarvik_bridge::FunctionId> view_proof_of;
  if (viewed != nullptr) {
    const auto made = functions_.find(*viewed);
    if (made != functions_.end() && made->second.decl.subtype == DeclSubtype::Constructor &&
        !proof_state_.names.literal_relations.contains(*viewed) &&
        made->second.schema.input.size() + 1 == schema.input.size()) {
      view_proof_of = made->second.backend_id;
    }
  }

  // The rows whose makers write these proofs at the rows' keys: a view's
  // rows, by each action making or moving one, and a sort's edges, by each
  // union, re-pointing and compression, each declared before its proofs.
  std::optional<sarvik_bridge::FunctionId> proves_rows_of;
  if (keeps_old_proof) {
    const ProofNames& names = proof_state_.names;
    const std::string* rows = viewed != nullptr ? &names.view_names.at(*viewed) : nullptr;
    for (const auto& [sort, name] : names.uf_proof_names) {
      if (name == decl.name && !names.non_unionable_sorts.contains(sort)) rows = &names.uf_names.at(sort);
    }
    if (rows != nullptr) {
      const auto made = functions_.find(*rows);
      if (made != functions_.end() && made->second.decl.subtype == DeclSubtype::Constructor &&
          made->second.schema.input.size() == schema.input.size()) {
        proves_rows_of = made->second.backend_id;
      }
    }
  }

  sarvik_bridge::FunctionConfig config;
  for (const SortPtr& sort : schema.input) config.schema.push_back(column_ty_of(*sort, backend_));
  config.schema.push_back(column_ty_of(*schema.output, backend_));
  config.name = decl.name;
  config.default_val = constructor ? sarvik_bridge::FunctionDefault::fresh_id() : sarvik_bridge::FunctionDefault::fail();
  config.merge = std::move(merge);
  // In the term encoding only a view is ever subsumed (by the rule of its
  // subsume requests), so the constructors the encoding declares beside
  // the views (terms, union-find edges, proof terms) carry no flag: in a
  // proof run it had been a column of millions of proof-term rows, and on
  // the union-find edges an index and a test per row of every search.
  const bool can_subsume = constructor && (!proof_state_.term_encoding || decl.term_constructor.has_value());
  config.can_subsume = can_subsume;

  if (functions_.contains(decl.name)) {
    throw corvane::InternalError("Typechecking should have caught function already bound: " + decl.name);
  }
  const sarvik_bridge::FunctionId backend_id = backend_.add_table(std::move(config));
  functions_.insert({decl.name, Function{decl, std::move(schema), backend_id, can_subsume, idle_when_rewritten,
                                         every_term_entered, written_by_term_maker,
                                         view_proof_of, proves_rows_of}});
  return corvane::Unit{};
}

EngineResult<corvane::Unit> EGraph::eval_actions(const std::vector<ResolvedAction>& actions) {
  ResolvedVarSet bound;
  LoweringContext<ResolvedCall, ResolvedVar> ctx{type_info_, bound, parser_.symbol_gen(), constructor_unions_as_sets()};
  LoweredActions<ResolvedCall, ResolvedVar> lowered = CORVANE_TRY(to_core_actions<false>(actions, ctx));
  sarvik_bridge::RuleBuilder builder = backend_.new_rule("eval_actions", false);
  RuleTranslator translator(builder, backend_, functions_, type_info_);
  auto translated = translator.add_actions(lowered.core);
  // Built even when the translation failed, so that freeing it returns
  // its id.
  const RuleId rule = std::move(builder).build();
  if (!translated.ok()) {
    backend_.free_rule(rule);
    return corvane::err(std::move(translated).error());
  }
  auto ran = backend_.run_rules(std::span<const RuleId>(&rule, 1));
  backend_.free_rule(rule);
  if (!ran.ok()) return corvane::err(Error(Error::BackendError{ran.error().display()}));
  return corvane::Unit{};
}

EngineResult<std::string> EGraph::add_resolved_rule(const ResolvedCommand::Rule& rule) {
  CanonicalCoreRule core =
      CORVANE_TRY(lower_rule(rule, type_info_, parser_.symbol_gen(), constructor_unions_as_sets()));
  sarvik_bridge::RuleBuilder builder = backend_.new_rule(rule.name, seminaive_);
  // A rebuild rule of the term encoding matches a view row and the parent
  // row of each of its columns, keyed by that column alone, and nearly
  // all its matches are new view rows. Planned a stage per column, those
  // rows had been indexed by one column after another and each index
  // intersected with the parents' keys, a third of the rule's time in an
  // AC saturation. The merge rules in their rule set, which pair two rows
  // of one view, keep a stage per variable.
  if (proof_state_.term_encoding && proof_state_.names.rebuild_rules.contains(rule.name)) builder.plan_by_covers();
  RuleTranslator translator(builder, backend_, functions_, type_info_);
  auto translated = translator.add_query(core.body.atoms, false);
  if (translated.ok()) translated = translator.add_actions(core.head);
  const RuleId id = std::move(builder).build();
  if (!translated.ok()) {
    backend_.free_rule(id);
    return corvane::err(std::move(translated).error());
  }
  const auto set = rulesets_.find(rule.ruleset);
  if (set == rulesets_.end()) {
    backend_.free_rule(id);
    return corvane::err(Error(Error::NoSuchRuleset{rule.ruleset, rule.span}));
  }
  if (set->second.is_combined()) {
    backend_.free_rule(id);
    return corvane::err(Error(Error::CombinedRulesetError{rule.ruleset, rule.span}));
  }
  // Asked of the rules as they are, so that a refused rule does not take a
  // copy of rules this set shares with a saved state.
  if (std::as_const(set->second).rules().contains(rule.name)) {
    // One rule per name: the first stays, the second is dropped.
    backend_.free_rule(id);
    corvane::log(corvane::LogLevel::Warn, "sarvik", "Rule " + rule.name + " was already present in its ruleset");
    return rule.name;
  }
  rulesets_.at(rule.ruleset).rules().insert({rule.name, RulesetRule{std::move(core), id}});
  return rule.name;
}

}  // namespace sarvik
