// Questions answered together, group by group.
#include "corvane_latex/engine/shared_run.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <absl/container/flat_hash_set.h>

#include "corvane_latex/engine/membership_engine.h"
#include "corvane_latex/engine/run_steps.h"
#include "corvane_latex/engine/set_kinds.h"
#include "corvane_sarvik/ast/node_depth.h"
#include "corvane_sarvik/kept_egraphs.h"
#include "corvane_sarvik/node_nesting.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/schedule_spec.h"
#include "corvane_sarvik/node_decoding.h"
#include "corvane_sarvik/sets/comprehension_term.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "sarvik/extraction/extract.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"

namespace corvane::latex_engine {
namespace shared_run_detail {

namespace ex = sarvik_ast::expr;
using X = sarvik_ast::LaTeXUniverse;
using Type = sarvik_ast::CVType<X>;

// One question with what its run needs.
struct QueuedQuestion {
  const DisplayQuestion* question;
  MembershipSets sets;
  // Each distinct set, with its last fact's type (none without a fact).
  std::vector<std::pair<LaTeXExpr, std::optional<Type>>> typed_sets;
};

std::vector<std::pair<LaTeXExpr, std::optional<Type>>> typed_sets(const MembershipSets& sets,
                                                                  const DisplayQuestion& q) {
  std::vector<std::pair<LaTeXExpr, std::optional<Type>>> out;
  for (const LaTeXExpr& s : sets.all_sets()) {
    if (std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.first == s; })) continue;
    std::optional<Type> last;
    for (const auto& entry : q.facts) {
      if (entry.expr == s) last = entry.cvtype();
    }
    out.emplace_back(s, std::move(last));
  }
  return out;
}

// The sets of a group with their types; looked up only.
class GroupSets {
 public:
  bool agrees(const QueuedQuestion& p) const {
    for (const auto& [set, type] : p.typed_sets) {
      auto it = by_hash_.find(set.hash());
      if (it == by_hash_.end()) continue;
      for (const auto& [other, other_type] : it->second) {
        if (other == set && other_type != type) return false;
      }
    }
    return true;
  }
  void add(const QueuedQuestion& p) {
    for (const auto& [set, type] : p.typed_sets) by_hash_[set.hash()].emplace_back(set, type);
  }

 private:
  absl::flat_hash_map<std::uint64_t, std::vector<std::pair<LaTeXExpr, std::optional<Type>>>> by_hash_;
};

// The type each expression was last given in one run. A fact that gives
// an expression the type it already has changes nothing (`type_of` keeps
// the newest value, and the type's term is in already), so questions of a
// group that share their sets enter those facts once.
class EnteredFacts {
 public:
  using Entry = sarvik_ast::TypeTableEntry<X>;
  bool repeats(const Entry& entry) const {
    auto it = last_.find(entry.expr.hash());
    if (it == last_.end()) return false;
    for (const auto& [expr, type] : it->second) {
      if (expr == entry.expr) return type == entry.cvtype();
    }
    return false;
  }
  void enter(const Entry& entry) {
    auto& bucket = last_[entry.expr.hash()];
    for (auto& [expr, type] : bucket) {
      if (expr == entry.expr) {
        type = entry.cvtype();
        return;
      }
    }
    bucket.emplace_back(entry.expr, entry.cvtype());
  }

 private:
  // By the expression's hash; looked up only, never iterated.
  absl::flat_hash_map<std::uint64_t, std::vector<std::pair<LaTeXExpr, Type>>> last_;
};

// The facts of a group entered in as few one-off rules as give the table
// that entering them one by one gives: an expression is set at most once
// per rule (by its engine form), so which of two writes lands last never
// depends on the order of a run. A fact that does not check fails the
// batch.
class FactBatch {
 public:
  explicit FactBatch(sarvik::EGraph& egraph) : egraph_(egraph) {}

  bool add(const sarvik_ast::TypeTableEntry<X>& entry) {
    std::string key = sarvik_conversion::to_expr(entry.expr).to_string();
    if (keys_.contains(key) && !flush()) return false;
    // What running the fact's command does: its macro expansion, each
    // command prepared, actions into the batch and anything else run in
    // its place.
    auto expanded = sarvik::EGraph::expand_command_macros(
        egraph_.command_macros(), sarvik::Command(sarvik::Command::Action{sarvik_typing::type_of_action(entry)}),
        egraph_.parser(), egraph_.type_info());
    if (!expanded.ok()) return false;
    for (sarvik::Command& command : expanded.value()) {
      auto prepared = egraph_.prepare_command(std::move(command));
      if (!prepared.ok()) return false;
      for (sarvik::ResolvedCommand& resolved : prepared.value().to_run) {
        if (resolved.is<sarvik::ResolvedCommand::Action_>() &&
            resolved.as<sarvik::ResolvedCommand::Action_>().action.kind() != sarvik::ResolvedAction::Kind::Let) {
          actions_.push_back(std::move(resolved.as<sarvik::ResolvedCommand::Action_>().action));
          continue;
        }
        if (!flush() || !egraph_.run_command(std::move(resolved)).ok()) return false;
      }
    }
    keys_.insert(std::move(key));
    return true;
  }
  bool flush() {
    keys_.clear();
    if (actions_.empty()) return true;
    std::vector<sarvik::ResolvedAction> actions = std::move(actions_);
    actions_.clear();
    return egraph_.eval_actions(actions).ok();
  }

 private:
  sarvik::EGraph& egraph_;
  std::vector<sarvik::ResolvedAction> actions_;
  // Looked up only, never iterated.
  absl::flat_hash_set<std::string> keys_;
};

// A root, and its sort and value as adding it gave them.
struct AddedRoot {
  const sarvik::Expr* expr;
  sarvik::SortPtr sort;
  sarvik::Value value;
};

// The cheapest terms of a group's roots. The costs of an instance's
// classes are computed once per sort (a computation walks every class of
// the sort) and serve every root of that sort; each term is the one
// extract_cheapest_term gives.
class RootReader {
 public:
  explicit RootReader(sarvik::EGraph& egraph) : egraph_(egraph) {}

  // `root` is what adding the root gave before the run.
  sarvik_conversion::ConversionResult<LaTeXExpr> read(QuestionKind kind, const AddedRoot& root) {
    using sarvik_conversion::engine_result;
    // The run may have merged the root's class: its representative now is
    // what evaluating the root again would give. A container (no datatype
    // of the universe is one) is evaluated again.
    auto [sort, value] = root.sort->is_eq_sort()
                             ? std::pair{root.sort, egraph_.class_representative(root.value)}
                             : CORVANE_TRY(engine_result(egraph_.eval_expr(*root.expr)));
    const sarvik::Extractor& extractor = CORVANE_TRY(extractor_for(sort));
    sarvik::TermDag termdag;
    const std::optional<sarvik::CostedTerm> best = sarvik::extract_best(extractor, egraph_, termdag, value);
    if (!best) {
      return corvane::err(sarvik_conversion::SarvikConversionError::sarvik_error(
          "Unable to find any valid extraction (likely due to subsume or delete)"));
    }
    if (kind == QuestionKind::Comprehension) {
      LaTeXComprehension c = CORVANE_TRY(sarvik_conversion::Term<LaTeXComprehension>::from_term(termdag, best->term));
      return LaTeXExpr::make(ex::SetComprehension<X>{c.term, c.conditions});
    }
    return sarvik_conversion::cvexpr_from_term<X>(termdag, best->term);
  }

 private:
  sarvik_conversion::ConversionResult<const sarvik::Extractor*> extractor_for_ptr(const sarvik::SortPtr& sort) {
    for (auto& [known, extractor] : extractors_) {
      if (known == sort) return &extractor;
    }
    sarvik::Extractor built = CORVANE_TRY(sarvik_conversion::engine_result(sarvik::Extractor::compute_costs(
        egraph_, std::vector<sarvik::SortPtr>{sort}, std::make_unique<sarvik::CostTableModel>(),
        sarvik::ExtractionFilter{})));
    extractors_.emplace_back(sort, std::move(built));
    return &extractors_.back().second;
  }
  sarvik_conversion::ConversionResult<std::reference_wrapper<const sarvik::Extractor>> extractor_for(
      const sarvik::SortPtr& sort) {
    const sarvik::Extractor* e = CORVANE_TRY(extractor_for_ptr(sort));
    return std::cref(*e);
  }

  sarvik::EGraph& egraph_;
  // One per sort met; a deque keeps each in place.
  std::deque<std::pair<sarvik::SortPtr, sarvik::Extractor>> extractors_;
};

// The group on one instance of the program of its mode. A refused fact
// fails the group, except for a comprehension alone, whose run goes on
// without it.
void run_group(bool approximate, const std::vector<const DisplayQuestion*>& group,
               std::vector<std::pair<DisplayQuestion, std::vector<LaTeXExpr>>>& out) {
  using sarvik_conversion::engine_result;
  sarvik_conversion::KeptEGraph lease = sarvik_conversion::lease_kept_egraph(kept_membership_program(approximate));
  sarvik::EGraph& egraph = lease.egraph();
  try {
    auto depth = [&] {
      std::size_t d = 0;
      for (const DisplayQuestion* q : group) d = std::max(d, sarvik_ast::node_depth(q->input));
      return d;
    };
    run_with_deep_stack(depth, sarvik_conversion::kNodeCodecStackBytesPerLevel, [&] {
      // The roots of each question, in order, one after the other, added
      // in one evaluation.
      std::vector<sarvik::Expr> roots;
      for (const DisplayQuestion* q : group) roots.insert(roots.end(), q->roots.begin(), q->roots.end());
      auto values = engine_result(egraph.eval_exprs(roots));
      if (!values.ok()) return;
      std::vector<AddedRoot> added;
      added.reserve(roots.size());
      for (std::size_t r = 0; r < roots.size(); ++r) {
        added.push_back(AddedRoot{&roots[r], std::move(values.value()[r].first), values.value()[r].second});
      }
      const bool lenient = group.size() == 1 && group.front()->kind == QuestionKind::Comprehension;
      EnteredFacts entered;
      // A lenient run goes on past a refused fact, as its commands one by
      // one would; the term encoding records every command it runs.
      const bool batched = !lenient && !egraph.proof_state().term_encoding &&
                           !egraph.proof_state().unencoded_egraph;
      FactBatch batch(egraph);
      for (const DisplayQuestion* q : group) {
        std::vector<sarvik::Action> actions;
        for (const auto& entry : q->facts) {
          if (entered.repeats(entry)) continue;
          entered.enter(entry);
          if (batched) {
            if (!batch.add(entry)) return;
          } else {
            actions.push_back(sarvik_typing::type_of_action(entry));
          }
        }
        // A failure ends the group, or (lenient) leaves no question after it.
        if (!batched && !sarvik_conversion::run_commands(egraph, std::move(actions)).ok() && !lenient) return;
      }
      if (!batch.flush()) return;
      if (!run_schedule_once(egraph, sarvik_conversion::membership_schedule(approximate)).ok()) return;
      RootReader reader(egraph);
      std::size_t next = 0;
      for (const DisplayQuestion* q : group) {
        std::vector<LaTeXExpr> copies;
        bool read = true;
        const std::size_t first = next;
        next += q->roots.size();
        for (std::size_t r = first; r < next; ++r) {
          auto copy = reader.read(q->kind, added[r]);
          if (!copy.ok()) {
            read = false;
            break;
          }
          copies.push_back(std::move(copy).value());
        }
        if (read) out.emplace_back(*q, std::move(copies));
      }
    });
  } catch (const corvane::InternalError&) {
    // Nested past the largest worker stack: the caller declines.
    lease.spoil();
  }
}

}  // namespace shared_run_detail

std::vector<std::pair<DisplayQuestion, std::vector<LaTeXExpr>>> answer_together(
    const std::vector<DisplayQuestion>& questions) {
  using namespace shared_run_detail;
  std::vector<std::pair<DisplayQuestion, std::vector<LaTeXExpr>>> out;
  std::vector<QueuedQuestion> queued;
  queued.reserve(questions.size());
  for (const DisplayQuestion& q : questions) {
    if (q.approximate) {
      run_group(true, {&q}, out);
      continue;
    }
    MembershipSets sets(q.input);
    auto typed = typed_sets(sets, q);
    queued.push_back(QueuedQuestion{&q, std::move(sets), std::move(typed)});
  }
  // The first group that agrees takes each question, in the order asked.
  std::vector<GroupSets> group_sets;
  std::vector<std::vector<const DisplayQuestion*>> groups;
  for (const QueuedQuestion& p : queued) {
    std::size_t g = 0;
    while (g < groups.size() && !group_sets[g].agrees(p)) ++g;
    if (g == groups.size()) {
      groups.emplace_back();
      group_sets.emplace_back();
    }
    groups[g].push_back(p.question);
    group_sets[g].add(p);
  }
  for (const auto& group : groups) run_group(false, group, out);
  return out;
}

DisplayAnswer answer_alone(const DisplayQuestion& question) {
  std::vector<std::pair<DisplayQuestion, std::vector<LaTeXExpr>>> out;
  shared_run_detail::run_group(question.approximate, {&question}, out);
  if (out.empty()) return std::nullopt;
  return std::move(out.front().second);
}

}  // namespace corvane::latex_engine
