// Rule sets: compiled rules (a plan and an action program each) ready for
// one run of the database. The rule bridge compiles each of its rules once,
// lifts it out as a CachedPlan, and for every run adds the cached plans it
// wants to a fresh RuleSetBuilder with that run's extra constraints (those
// must be answerable from the table or an index).
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/free_join/plan.h"

namespace sarvik {

class Database;
class QueryBuilder;

using Name = std::shared_ptr<const std::string>;

// The names a rule's reports print: its named variables and its atoms over
// named tables.
struct RuleNames {
  DenseIdMap<Variable, Name> vars;
  DenseIdMap<AtomId, Name> atoms;
};

// Shared by every copy of a rule in every rule set.
using SharedRuleNames = std::shared_ptr<const RuleNames>;

struct ActionProgram {
  // The variables the program reads from each match, in Variable order.
  // Every copy that can match takes its own program, so up to eight are
  // held inline: most actions read more than four.
  absl::InlinedVector<Variable, 8> used;
  std::shared_ptr<const std::vector<Instr>> instrs;
};

// The action of a rule copy that cannot match (see add_cached_rule): it
// names no program of the set, and the copy is reported with no matches.
inline constexpr ActionId kNoAction{std::numeric_limits<std::uint32_t>::max()};

struct CompiledRule {
  Plan plan;
  Name description;
  SharedRuleNames names;
  ActionId action;
};

// Whether some initial subset of the plan is empty, so that a run of it
// matches nothing and need not be set up.
bool cannot_match(const Plan& plan);

// A compiled rule outside any rule set: stages, atoms and instructions are
// shared with every rule set it is added to.
struct CachedPlan {
  Plan plan;
  ActionProgram action;
  Name description;
  SharedRuleNames names;
};

struct RuleSet {
  // Faults with "rule must exist" or "action must exist".
  CachedPlan cached_plan(RuleId rule) const;
  bool empty() const { return rules.slot_count() == 0; }

  DenseIdMap<RuleId, CompiledRule> rules;
  DenseIdMap<ActionId, ActionProgram> actions;
};

// The tables must not change while rules are added: the initial subsets
// made for one rule serve the next that asks for the same.
class RuleSetBuilder {
 public:
  explicit RuleSetBuilder(Database& db) : db_(&db) {}
  // Room for `rules` rules, each with its action, on a builder with none
  // yet, so that a run's thousands of semi-naive copies do not regrow the
  // maps as they come.
  void reserve(std::size_t rules);

  // An empty query over this builder's database, planned with strategy 2.
  QueryBuilder new_rule();

  // Adds a rule from a cached plan; its atoms get fresh initial subsets
  // from the tables' current rows, and each extra (atom, constraint) an
  // initial subset of its own. A rule one of whose extra constraints its
  // table rules out at once (no row is that new) is added idle, with one
  // empty subset and nothing else: it is reported like any rule that found
  // nothing, and never joined; one an extra subset of which is empty keeps
  // only that subset, the cached plan's own not made. Neither has an action
  // program in the set: its action is kNoAction. Faults with "atom must
  // exist in plan", and with "Cached plans only support constraints with
  // a fast pushdown. Got: ... for table TableId(n)" for a constraint no
  // index answers.
  RuleId add_cached_rule(const CachedPlan& cached, std::span<const std::pair<AtomId, ScanConstraint>> extra);
  // Whether an idle copy keeps the plan's stages and atoms and the rule's
  // names (the default): a report of its plan shows them. Without them it
  // holds its description and its one subset only, and a report of it
  // shows no plan.
  void idle_copies_keep_plans(bool keep) { idle_plans_ = keep; }

  RuleSet build() && { return std::move(rules_); }

  Database& database() { return *db_; }
  RuleSet& rules() { return rules_; }

 private:
  // An initial subset by its table and constraints. The copies of one rule
  // in a semi-naive run, and the rules over one table, ask for the same
  // few again and again: the rows newer or older than the run's last
  // timestamp, the rows with one constant in a column.
  // Held inline, as a plan's subsets hold theirs: a run makes a key for
  // each new subset, with one or two constraints nearly always.
  struct PushdownKey {
    TableId table;
    FastConstraints constraints;
  };
  struct PushdownView {
    TableId table;
    std::span<const ScanConstraint> constraints;
  };
  struct PushdownHash {
    using is_transparent = void;
    std::size_t operator()(const PushdownView& key) const;
    std::size_t operator()(const PushdownKey& key) const { return (*this)(PushdownView{key.table, key.constraints}); }
  };
  struct PushdownEq {
    using is_transparent = void;
    static PushdownView view(const PushdownKey& key) { return {key.table, key.constraints}; }
    static PushdownView view(const PushdownView& key) { return key; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const PushdownView x = view(a);
      const PushdownView y = view(b);
      return x.table == y.table && std::equal(x.constraints.begin(), x.constraints.end(), y.constraints.begin(),
                                              y.constraints.end());
    }
  };
  struct Pushdown {
    FastConstraints fast;
    Subset subset;
  };

  // The initial subset of `fast` on `table` for `atom`, which must leave
  // nothing to test row by row; the fault shows `shown()`.
  // The body of add_cached_rule, on the copy's slot.
  void fill_cached_rule(CompiledRule& rule, const CachedPlan& cached,
                        std::span<const std::pair<AtomId, ScanConstraint>> extra);

  template <class Shown>
  InitialSubset pushdown(TableId table, AtomId atom, std::span<const ScanConstraint> fast, const Shown& shown);

  Database* db_;
  bool idle_plans_ = true;
  RuleSet rules_;
  absl::flat_hash_map<PushdownKey, Pushdown, PushdownHash, PushdownEq> pushdowns_;
};

}  // namespace sarvik
