// Constraint hints: parsing their messages against an instance and
// attaching them to it.
#include <fmt/format.h>

#include "support/log.h"
#include "zelqa/instance.h"

namespace zelqa {

using V = InstanceError::Variant;

namespace {

// Log target shared by both kinds of discarded hint, so that they can be filtered together.
constexpr std::string_view kHintTarget = "zelqa::constraint_hints";

// Builds the innermost error: which rule `id` broke, and the message and field it was read from.
// Outer levels are added by the callers with push_context, as ConstraintHints::parse does.
ParseError hint_error(V v, std::uint64_t id, const char* message, const char* field) {
  return ParseError(InstanceError::with_id(v, id), message, field);
}

// Each listed variable must be a decision variable and appear once.
Result<absl::btree_set<VariableID>, ParseError> parse_variables(
    const google::protobuf::RepeatedField<std::uint64_t>& ids, const HintContext& ctx, const char* message) {
  absl::btree_set<VariableID> out;
  for (auto raw : ids) {
    VariableID id(raw);
    // Existence is tested before uniqueness, so an unknown id listed twice is reported as
    // undefined at its first occurrence. With 3 known, the list 3, 3 passes here both times and
    // fails at the insert below.
    if (!ctx.decision_variables.contains(id))
      return corvane::err(hint_error(V::UndefinedVariableID, raw, message, "decision_variables"));
    // insert().second is false when the set already holds the id; a repeat is an error and is not
    // merged silently.
    if (!out.insert(id).second)
      return corvane::err(hint_error(V::NonUniqueVariableID, raw, message, "decision_variables"));
  }
  return out;
}

// Text of the big-M ids for the discard log: the ids in set order, separated by commas, inside
// braces. An empty set gives "{}".
std::string constraint_set_text(const absl::btree_set<ConstraintID>& ids) {
  std::string out = "{";
  bool first = true;
  for (auto id : ids) {
    if (!first) out += ", ";
    first = false;
    out += debug(id);
  }
  return out + "}";
}

// Whether every id the hints name is one the instance knows, so that their
// message would parse back as the hints themselves (their sets hold no
// repeats).
bool every_id_known(const ConstraintHints& hints, const HintContext& ctx) {
  // An empty set counts as known, just as parse_variables accepts an empty list.
  auto variables_known = [&](const absl::btree_set<VariableID>& ids) {
    for (VariableID id : ids)
      if (!ctx.decision_variables.contains(id)) return false;
    return true;
  };
  // These lookups must cover the same ids as OneHot::parse and Sos1::parse. If a check is added
  // there and not here, set_constraint_hints would store hints that parsing refuses.
  for (const auto& h : hints.one_hot_constraints) {
    if (!ctx.known(h.constraint_id) || !variables_known(h.decision_variables)) return false;
  }
  for (const auto& h : hints.sos1_constraints) {
    if (!ctx.known(h.binary_constraint_id) || !variables_known(h.decision_variables)) return false;
    for (ConstraintID id : h.big_m_constraint_ids)
      if (!ctx.known(id)) return false;
  }
  return true;
}

}  // namespace

// The constraint id is checked before the variables, so a hint with several faults reports the
// constraint first. Removed constraints are not looked at here; ConstraintHints::parse handles
// them once every hint has parsed.
Result<OneHot, ParseError> OneHot::parse(const v1::OneHot& message, const HintContext& ctx) {
  ConstraintID cid(message.constraint_id());
  if (!ctx.known(cid))
    return corvane::err(hint_error(V::UndefinedConstraintID, cid.value, "zelqa.v1.OneHot", "constraint_id"));
  auto vars = parse_variables(message.decision_variables(), ctx, "zelqa.v1.OneHot");
  // The error already names the message and field, so it is passed on unchanged.
  if (!vars.ok()) return corvane::err(std::move(vars).error());
  return OneHot{cid, std::move(vars).value()};
}

// Checks run in a fixed order: binary constraint, big-M constraints, then variables. The first
// failure ends the parse and becomes the reported error.
Result<Sos1, ParseError> Sos1::parse(const v1::Sos1& message, const HintContext& ctx) {
  ConstraintID bid(message.binary_constraint_id());
  if (!ctx.known(bid))
    return corvane::err(hint_error(V::UndefinedConstraintID, bid.value, "zelqa.v1.Sos1", "binary_constraint_id"));
  absl::btree_set<ConstraintID> big_m;
  for (auto raw : message.big_m_constraint_ids()) {
    ConstraintID id(raw);
    if (!ctx.known(id))
      return corvane::err(hint_error(V::UndefinedConstraintID, raw, "zelqa.v1.Sos1", "big_m_constraint_ids"));
    // Uniqueness is judged within the big-M list alone.
    if (!big_m.insert(id).second)
      return corvane::err(hint_error(V::NonUniqueConstraintID, raw, "zelqa.v1.Sos1", "big_m_constraint_ids"));
  }
  auto vars = parse_variables(message.decision_variables(), ctx, "zelqa.v1.Sos1");
  if (!vars.ok()) return corvane::err(std::move(vars).error());
  return Sos1{bid, std::move(big_m), std::move(vars).value()};
}

// Works in two passes: every hint is parsed first, and only then are those naming removed
// constraints dropped. A hint on a removed constraint therefore still fails the whole parse if,
// say, one of its variables is undefined.
Result<ConstraintHints, ParseError> ConstraintHints::parse(const v1::ConstraintHints& message, const HintContext& ctx) {
  ConstraintHints parsed;
  for (const auto& m : message.one_hot_constraints()) {
    auto h = OneHot::parse(m, ctx);
    if (!h.ok())
      return corvane::err(std::move(h).error().push_context("zelqa.v1.ConstraintHints", "one_hot_constraints"));
    parsed.one_hot_constraints.push_back(std::move(h).value());
  }
  for (const auto& m : message.sos1_constraints()) {
    auto h = Sos1::parse(m, ctx);
    // Adds the enclosing message and field to the path, so the report leads from ConstraintHints
    // down to the faulty field.
    if (!h.ok()) return corvane::err(std::move(h).error().push_context("zelqa.v1.ConstraintHints", "sos1_constraints"));
    parsed.sos1_constraints.push_back(std::move(h).value());
  }
  ConstraintHints kept;
  for (auto& h : parsed.one_hot_constraints) {
    // A removed constraint is no error in a message: the hint is logged and left out.
    // set_constraint_hints refuses the same hint instead.
    if (ctx.removed(h.constraint_id)) {
      corvane::log(corvane::LogLevel::Debug, kHintTarget,
                   fmt::format("Discarding OneHot hint referencing removed constraint (id={})", h.constraint_id));
      continue;
    }
    kept.one_hot_constraints.push_back(std::move(h));
  }
  for (auto& h : parsed.sos1_constraints) {
    bool removed = ctx.removed(h.binary_constraint_id);
    // One removed constraint is enough to drop the whole hint. With binary constraint 5 and big-M
    // constraints 6 and 7, removing only 7 discards it.
    for (auto id : h.big_m_constraint_ids) removed = removed || ctx.removed(id);
    if (removed) {
      corvane::log(corvane::LogLevel::Debug, kHintTarget,
                   fmt::format("Discarding Sos1 hint referencing removed constraint (binary_constraint_id={}, "
                               "big_m_constraint_ids={})",
                               h.binary_constraint_id, constraint_set_text(h.big_m_constraint_ids)));
      continue;
    }
    kept.sos1_constraints.push_back(std::move(h));
  }
  return kept;
}

// Replaces the instance's hints as a whole. The member is assigned only after every check has
// passed, so a refused call leaves the previous hints in place.
Result<corvane::Unit, Error> Instance::set_constraint_hints(ConstraintHints hints) {
  auto refused = [](std::string text) { return corvane::err(Error::message_only(std::move(text))); };
  // This has to come before any parsing: ConstraintHints::parse would quietly drop such hints, and
  // the caller would be told that they were set.
  for (const auto& h : hints.one_hot_constraints) {
    if (removed_constraints.contains(h.constraint_id))
      return refused(
          fmt::format("OneHot hint references removed constraint (id={}). Constraint hints can only "
                      "reference active constraints.",
                      h.constraint_id));
  }
  for (const auto& h : hints.sos1_constraints) {
    if (removed_constraints.contains(h.binary_constraint_id))
      return refused(
          fmt::format("Sos1 hint references removed constraint (binary_constraint_id={}). Constraint "
                      "hints can only reference active constraints.",
                      h.binary_constraint_id));
    // The ids are visited in set order, so the error names the first removed one in that order,
    // not in the order the caller listed them.
    for (auto id : h.big_m_constraint_ids) {
      if (removed_constraints.contains(id))
        return refused(
            fmt::format("Sos1 hint references removed constraint in big_m_constraint_ids (id={}). "
                        "Constraint hints can only reference active constraints.",
                        id));
    }
  }
  // No hint names a removed constraint now, so parsing would drop none: when
  // every id is known the round trip through the message (most of the cost
  // for 10^4 hints) gives the hints back unchanged. Otherwise it gives the
  // first failure with its path.
  if (every_id_known(hints, hint_context())) {
    constraint_hints = std::move(hints);
    return corvane::Unit{};
  }
  // to_message() consumes `hints`, so they must not be read after this line; the parsed copy takes
  // their place.
  auto parsed = ConstraintHints::parse(std::move(hints).to_message(), hint_context());
  if (!parsed.ok()) return corvane::err(Error(std::move(parsed).error()));
  constraint_hints = std::move(parsed).value();
  return corvane::Unit{};
}

// Both typed errors supply their own text. What remains is the plain string stored by
// message_only; std::get would throw std::bad_variant_access for any other alternative.
std::string Error::message() const {
  if (auto* e = std::get_if<InstanceError>(&inner_)) return e->message();
  if (auto* e = std::get_if<ParseError>(&inner_)) return e->message();
  return std::get<std::string>(inner_);
}

}  // namespace zelqa
