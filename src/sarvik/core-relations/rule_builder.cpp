// The emitters of action programs and finishing a rule.
#include "sarvik/core-relations/rule_builder.h"

#include <memory>
#include <string>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/distinct_rows.h"
#include "sarvik/core-relations/rule_set.h"

namespace sarvik {
namespace rule_builder_detail {

// Turns calls on a rule under construction into a list of instructions, then into a plan and
// action program stored in a rule set. An emitter with an argument count to check does so first,
// then marks the variables it reads, then appends its instruction. The state they share is the
// query's variable table, whose `used` and `defined` flags the final build step reads to work out
// what the program needs from each match. Operand spans are copied into the instruction, so the
// caller's arrays need only live for the call.
Entries copy(std::span<const QueryEntry> entries) { return Entries(entries.begin(), entries.end()); }

}  // namespace rule_builder_detail

using rule_builder_detail::copy;

const TableSpec& RuleBuilder::spec_of(TableId table) { return q_.rules_->database().get_table_info(table).spec; }

// Counts key columns only. For a table of 2 keys and 1 value column, `got` must be 2 here but 3 in
// `check_row`.
corvane::Result<corvane::Unit, QueryError> RuleBuilder::check_keys(TableId table, std::size_t got) {
  const std::size_t n_keys = spec_of(table).n_keys;
  if (got != n_keys) return corvane::err(QueryError{QueryError::KeyArityMismatch{table, n_keys, got}});
  return corvane::Unit{};
}

corvane::Result<corvane::Unit, QueryError> RuleBuilder::check_row(TableId table, std::size_t got) {
  const std::size_t arity = spec_of(table).arity();
  if (got != arity) return corvane::err(QueryError{QueryError::TableArityMismatch{table, arity, got}});
  return corvane::Unit{};
}

// Constants have no entry in the variable table and are skipped. Marking a variable twice is
// harmless, so the same one may appear in several operands.
void RuleBuilder::mark_used(std::span<const QueryEntry> entries) {
  for (const QueryEntry& e : entries) {
    if (!e.is_var()) continue;
    VariableInfo* info = q_.vars_.get(e.as_var());
    if (info == nullptr) throw corvane::InternalError("all variables must be bound in current query");
    info->used = true;
  }
}

Variable RuleBuilder::new_output() { return q_.vars_.push(VariableInfo{}); }

// Instructions stand in the program in the order the emitters were called.
void RuleBuilder::push(Instr::Op op) { q_.instrs_->push_back(Instr{std::move(op)}); }

// `out` must come from `new_output` on this same query, as its entry is dereferenced without a
// test. Setting `defined` keeps the variable out of the program's inputs even when a later
// instruction reads it.
Variable RuleBuilder::push(Instr::Op op, Variable out) {
  push(std::move(op));
  q_.vars_.get(out)->defined = true;
  return out;
}

// Each emitter marks its reads before it creates its output, so that a
// variable foreign to the query faults before anything changes.

RuleBuilder::VarResult RuleBuilder::lookup_or_insert(TableId table, std::span<const QueryEntry> keys,
                                                     std::span<const WriteVal> defaults, ColumnId dst_col) {
  CORVANE_TRY(check_keys(table, keys.size()));
  // `check_keys` has already fixed the number of keys, so this test fixes the number of defaults.
  // With arity 3 and 2 keys, one default passes, while two give an error with 3 expected and 4
  // got.
  const std::size_t arity = spec_of(table).arity();
  // A short row would be fatal when the table merges it.
  if (keys.size() + defaults.size() != arity) {
    return corvane::err(QueryError{QueryError::TableArityMismatch{table, arity, keys.size() + defaults.size()}});
  }
  mark_used(keys);
  // A default that holds an `Entry` may name a variable, which is then read like a key; the other
  // kinds are passed on unmarked.
  for (const WriteVal& d : defaults) {
    if (const auto* e = std::get_if<WriteVal::Entry>(&d.val)) mark_used(e->entry);
  }
  const Variable out = new_output();
  return push(Instr::LookupOrInsert{table, copy(keys), {defaults.begin(), defaults.end()}, dst_col, out}, out);
}

RuleBuilder::VarResult RuleBuilder::lookup_or_default(TableId table, std::span<const QueryEntry> keys,
                                                      QueryEntry fallback, ColumnId dst_col) {
  CORVANE_TRY(check_keys(table, keys.size()));
  mark_used(keys);
  mark_used(fallback);
  const Variable out = new_output();
  return push(Instr::LookupWithDefault{table, copy(keys), dst_col, fallback, out}, out);
}

RuleBuilder::VarResult RuleBuilder::lookup(TableId table, std::span<const QueryEntry> keys, ColumnId dst_col) {
  CORVANE_TRY(check_keys(table, keys.size()));
  mark_used(keys);
  const Variable out = new_output();
  return push(Instr::Lookup{table, copy(keys), dst_col, out}, out);
}

// Just the key count is checked against the table; `func_args` may have any length and goes into
// the instruction as given.
RuleBuilder::VarResult RuleBuilder::lookup_with_fallback(TableId table, std::span<const QueryEntry> keys,
                                                         ColumnId dst_col, ExternalFunctionId func,
                                                         std::span<const QueryEntry> func_args) {
  CORVANE_TRY(check_keys(table, keys.size()));
  mark_used(keys);
  mark_used(func_args);
  const Variable out = new_output();
  return push(Instr::LookupWithFallback{table, copy(keys), func, copy(func_args), dst_col, out}, out);
}

RuleBuilder::UnitResult RuleBuilder::insert(TableId table, std::span<const QueryEntry> vals) {
  CORVANE_TRY(check_row(table, vals.size()));
  mark_used(vals);
  push(Instr::Insert{table, copy(vals)});
  return corvane::Unit{};
}

// `l` and `r` are operands of the instruction beside the row, so they are marked even when neither
// appears in `vals`.
RuleBuilder::UnitResult RuleBuilder::insert_if_eq(TableId table, QueryEntry l, QueryEntry r,
                                                  std::span<const QueryEntry> vals) {
  CORVANE_TRY(check_row(table, vals.size()));
  mark_used(l);
  mark_used(r);
  mark_used(vals);
  push(Instr::InsertIfEq{table, l, r, copy(vals)});
  return corvane::Unit{};
}

RuleBuilder::UnitResult RuleBuilder::insert_if_ne(TableId table, QueryEntry l, QueryEntry r,
                                                  std::span<const QueryEntry> vals) {
  CORVANE_TRY(check_row(table, vals.size()));
  mark_used(l);
  mark_used(r);
  mark_used(vals);
  push(Instr::InsertIfNe{table, l, r, copy(vals)});
  return corvane::Unit{};
}

// `drawn` is wrapped as an entry so that it passes the same bound-variable test as the row's
// values.
RuleBuilder::UnitResult RuleBuilder::insert_if_drawn(TableId table, Variable drawn,
                                                     std::span<const QueryEntry> vals) {
  CORVANE_TRY(check_row(table, vals.size()));
  mark_used(QueryEntry::var(drawn));
  mark_used(vals);
  push(Instr::InsertIfDrawn{table, drawn, copy(vals)});
  return corvane::Unit{};
}

// Takes a key rather than a whole row, hence `check_keys` where the inserts use `check_row`.
RuleBuilder::UnitResult RuleBuilder::remove(TableId table, std::span<const QueryEntry> keys) {
  CORVANE_TRY(check_keys(table, keys.size()));
  mark_used(keys);
  push(Instr::Remove{table, copy(keys)});
  return corvane::Unit{};
}

Variable RuleBuilder::call_external(ExternalFunctionId func, std::span<const QueryEntry> args) {
  mark_used(args);
  const Variable out = new_output();
  return push(Instr::CallExternal{func, copy(args), out}, out);
}

// Both argument lists travel in the one instruction, so the variables of both are marked,
// whichever function ends up being called.
Variable RuleBuilder::call_external_with_fallback(ExternalFunctionId func, std::span<const QueryEntry> args,
                                                  ExternalFunctionId fallback,
                                                  std::span<const QueryEntry> fallback_args) {
  mark_used(args);
  mark_used(fallback_args);
  const Variable out = new_output();
  return push(Instr::CallExternalWithFallback{func, copy(args), fallback, copy(fallback_args), out}, out);
}

void RuleBuilder::assert_eq(QueryEntry l, QueryEntry r) {
  mark_used(l);
  mark_used(r);
  push(Instr::AssertEq{l, r});
}

void RuleBuilder::assert_ne(QueryEntry l, QueryEntry r) {
  mark_used(l);
  mark_used(r);
  push(Instr::AssertNe{l, r});
}

RuleBuilder::UnitResult RuleBuilder::assert_any_ne(std::span<const QueryEntry> l, std::span<const QueryEntry> r) {
  if (l.size() != r.size()) return corvane::err(QueryError{QueryError::MultiComparisonMismatch{l.size(), r.size()}});
  mark_used(l);
  mark_used(r);
  // Both sides share one list, split at `l.size()`: {a, b} against {c, d} is stored as {a, b, c,
  // d} with 2, so r[i] sits at 2 + i. Equal lengths, checked above, make that one number enough.
  Entries ops = copy(l);
  ops.insert(ops.end(), r.begin(), r.end());
  push(Instr::AssertAnyNe{std::move(ops), l.size()});
  return corvane::Unit{};
}

Variable RuleBuilder::read_counter(CounterId counter) {
  const Variable out = new_output();
  return push(Instr::ReadCounter{counter, out}, out);
}

// Consumes the builder: its instructions and atoms are moved out and its variables cleared. The
// names are gathered first because they need the atoms still in place.
RuleId RuleBuilder::build_with_description(std::string_view description) && {
  RuleSetBuilder& rules = *q_.rules_;
  Database& db = rules.database();
  RuleNames names;
  for (const auto& [id, atom] : q_.atoms_) {
    const TableInfo& info = db.get_table_info(atom.table);
    if (info.name) names.atoms.insert(id, info.name);
  }
  ActionProgram program;
  for (const auto& [v, info] : q_.vars_) {
    if (info.name) names.vars.insert(v, info.name);
    // A variable that an instruction defines is left out, since the match does not supply it. If x
    // comes from an atom, a lookup on x yields y and an insert reads both, `used` holds x alone.
    if (info.used && !info.defined) program.used.push_back(v);
  }
  program.instrs = std::make_shared<const std::vector<Instr>>(q_.instrs_.take());
  // Must run before `build_plan`, which takes the atoms away by move.
  std::optional<std::pair<AtomId, AtomId>> distinct = find_distinct_rows(q_.vars_, q_.atoms_, *program.instrs, db);
  // The program is stored before planning because `build_plan` needs its id; the rule below
  // records the same id.
  q_.action_ = rules.rules().actions.push(std::move(program));
  Plan plan = build_plan(q_.vars_, std::move(q_.atoms_), q_.action_, q_.strategy_);
  plan.distinct_rows = distinct;
  q_.vars_.clear();
  auto text = std::make_shared<const std::string>(description);
  return rules.rules().rules.push(
      CompiledRule{std::move(plan), std::move(text), std::make_shared<const RuleNames>(std::move(names)), q_.action_});
}

}  // namespace sarvik
