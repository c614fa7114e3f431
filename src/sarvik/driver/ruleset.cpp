// Rule sets and the depth-first collection of their rules, on an explicit
// stack so that deeply nested combined sets cannot exhaust the call stack.
#include "sarvik/driver/ruleset.h"

#include <unordered_set>
#include <utility>

#include "support/internal_error.h"

namespace sarvik {

const Ruleset::Rules& Ruleset::rules() const {
  if (is_combined()) throw corvane::InternalError("a combined ruleset has no rules of its own");
  const std::shared_ptr<Rules>& rules = std::get<std::shared_ptr<Rules>>(node_);
  // Only a set moved from has none.
  if (!rules) {
    static const Rules kNone;
    return kNone;
  }
  return *rules;
}

Ruleset::Rules& Ruleset::rules() {
  if (is_combined()) throw corvane::InternalError("a combined ruleset has no rules of its own");
  std::shared_ptr<Rules>& rules = std::get<std::shared_ptr<Rules>>(node_);
  // A count of one cannot go up meanwhile: only a copy of this set could
  // share its rules, and this set is being written.
  if (!rules) {
    rules = std::make_shared<Rules>();
  } else if (rules.use_count() > 1) {
    rules = std::make_shared<Rules>(std::as_const(*rules));
  }
  return *rules;
}

const std::vector<std::string>& Ruleset::members() const {
  if (!is_combined()) throw corvane::InternalError("a plain ruleset has no members");
  return std::get<std::vector<std::string>>(node_);
}

namespace {

// The depth-first walk both collections share; `visit(rule_name, rule)`
// sees the rules in run order. A step asks only for the ids, and copying
// every rule's name (its whole text when unnamed) to drop it again had
// been a heap block per rule per step.
template <class Visit>
EngineResult<corvane::Unit> walk_rules(const std::string& name, const RulesetTable& table, const Span& span,
                                       Visit&& visit) {
  // One frame per combined set under expansion: its name and the next
  // member to visit. `on_path` holds exactly the frames' names; it is only
  // searched, never iterated.
  struct Frame {
    const std::string* name;
    const std::vector<std::string>* members;
    std::size_t next;
  };
  std::vector<Frame> stack;
  std::unordered_set<std::string> on_path;

  // Plain sets are appended at once; combined ones get a frame.
  auto enter = [&](const std::string& set_name) -> EngineResult<corvane::Unit> {
    auto it = table.find(set_name);
    if (it == table.end()) return corvane::err(Error(Error::NoSuchRuleset{set_name, span}));
    const Ruleset& set = it->second;
    if (!set.is_combined()) {
      for (const auto& [rule_name, rule] : set.rules()) visit(rule_name, rule);
      return corvane::Unit{};
    }
    if (!on_path.insert(set_name).second) {
      return corvane::err(Error(Error::BackendError{"Combined ruleset " + set_name + " contains itself"}));
    }
    stack.push_back(Frame{&it->first, &set.members(), 0});
    return corvane::Unit{};
  };

  CORVANE_TRY(enter(name));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.members->size()) {
      on_path.erase(*top.name);
      stack.pop_back();
      continue;
    }
    const std::string& member = (*top.members)[top.next++];
    CORVANE_TRY(enter(member));
  }
  return corvane::Unit{};
}

}  // namespace

EngineResult<corvane::Unit> collect_rules(const std::string& name, const RulesetTable& table,
                                          std::vector<CollectedRule>& out, const Span& span) {
  return walk_rules(name, table, span, [&](const std::string& rule_name, const RulesetRule& rule) {
    out.push_back(CollectedRule{rule_name, &rule});
  });
}

EngineResult<corvane::Unit> collect_rule_ids(const std::string& name, const RulesetTable& table,
                                             std::vector<RuleId>& out, const Span& span) {
  return walk_rules(name, table, span, [&](const std::string&, const RulesetRule& rule) { out.push_back(rule.id); });
}

}  // namespace sarvik
