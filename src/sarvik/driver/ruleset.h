// Ruleset: a plain rule set (its rules by name, in the order they were
// added, each lowered rule with its id in the rule bridge) or a combined
// one (the names of its member rule sets). The collection of a set's
// rules expands combined sets depth first, member by member, without
// de-duplication: a rule reached through two members runs twice.
//
// A copy of a plain set shares its rules until one of the two adds to
// them: saving an instance's state copies every set, and each run of a
// kept instance saved and restored all the rules of the sets it never
// changed, their names among them.
#pragma once

#include <tsl/ordered_map.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/driver/engine_error.h"
#include "sarvik/front_end/core.h"

namespace sarvik {

struct RulesetRule {
  CanonicalCoreRule rule;
  RuleId id;
};

class Ruleset {
 public:
  using Rules = tsl::ordered_map<std::string, RulesetRule>;

  // `span` is the declaring command's, shown when a later declaration of
  // the same name is refused.
  static Ruleset plain(Span span = Span::code()) { return Ruleset(std::make_shared<Rules>(), std::move(span)); }
  static Ruleset combined(std::vector<std::string> members, Span span = Span::code()) {
    return Ruleset(std::move(members), std::move(span));
  }

  bool is_combined() const { return node_.index() == 1; }
  // Fault on a combined set. The mutable form first takes a copy of rules
  // another set still shares.
  const Rules& rules() const;
  Rules& rules();
  // Fault on a plain set.
  const std::vector<std::string>& members() const;
  const Span& span() const { return span_; }

 private:
  Ruleset(std::shared_ptr<Rules> rules, Span span) : node_(std::move(rules)), span_(std::move(span)) {}
  Ruleset(std::vector<std::string> members, Span span) : node_(std::move(members)), span_(std::move(span)) {}
  // Null only in a plain set moved from, which reads as empty.
  std::variant<std::shared_ptr<Rules>, std::vector<std::string>> node_;
  Span span_;
};

using RulesetTable = tsl::ordered_map<std::string, Ruleset>;

struct CollectedRule {
  std::string name;
  const RulesetRule* rule;
};

// Appends the rules of `name` in run order. A name missing from `table`
// (directly or as a member) fails with NoSuchRuleset at `span`; a combined
// set met again while its own expansion is under way fails with
// BackendError "Combined ruleset NAME contains itself" (reaching one set
// through two different paths is legal). On failure `out` may hold a
// prefix of the rules.
EngineResult<corvane::Unit> collect_rules(const std::string& name, const RulesetTable& table,
                                          std::vector<CollectedRule>& out, const Span& span);
// The same walk, keeping only the bridge ids.
EngineResult<corvane::Unit> collect_rule_ids(const std::string& name, const RulesetTable& table,
                                             std::vector<RuleId>& out, const Span& span);

}  // namespace sarvik
