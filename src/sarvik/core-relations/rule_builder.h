// RuleBuilder: the action half of a rule being built. Each emitter checks
// its arguments against the table's shape, appends one instruction, marks
// the variables it reads as used and returns its output variable (a new
// one, in no atom). A failed check returns the error and changes nothing.
// `build_with_description` plans the query and adds the finished rule to
// its rule set.
#pragma once

#include <span>
#include <string_view>

#include "sarvik/core-relations/query_builder.h"

namespace sarvik {

class RuleBuilder {
 public:
  explicit RuleBuilder(QueryBuilder query) : q_(std::move(query)) {}

  using VarResult = corvane::Result<Variable, QueryError>;
  using UnitResult = corvane::Result<corvane::Unit, QueryError>;

  // Looks the key up; a missing row is made from the key and `defaults`
  // (exactly one per value column) and staged.
  VarResult lookup_or_insert(TableId table, std::span<const QueryEntry> keys, std::span<const WriteVal> defaults,
                             ColumnId dst_col);
  VarResult lookup_or_default(TableId table, std::span<const QueryEntry> keys, QueryEntry fallback, ColumnId dst_col);
  VarResult lookup(TableId table, std::span<const QueryEntry> keys, ColumnId dst_col);
  VarResult lookup_with_fallback(TableId table, std::span<const QueryEntry> keys, ColumnId dst_col,
                                 ExternalFunctionId func, std::span<const QueryEntry> func_args);
  UnitResult insert(TableId table, std::span<const QueryEntry> vals);
  UnitResult insert_if_eq(TableId table, QueryEntry l, QueryEntry r, std::span<const QueryEntry> vals);
  UnitResult insert_if_ne(TableId table, QueryEntry l, QueryEntry r, std::span<const QueryEntry> vals);
  UnitResult insert_if_drawn(TableId table, Variable drawn, std::span<const QueryEntry> vals);
  UnitResult remove(TableId table, std::span<const QueryEntry> keys);
  Variable call_external(ExternalFunctionId func, std::span<const QueryEntry> args);
  Variable call_external_with_fallback(ExternalFunctionId func, std::span<const QueryEntry> args,
                                       ExternalFunctionId fallback, std::span<const QueryEntry> fallback_args);
  void assert_eq(QueryEntry l, QueryEntry r);
  void assert_ne(QueryEntry l, QueryEntry r);
  // Keeps the matches where some l[i] differs from r[i].
  UnitResult assert_any_ne(std::span<const QueryEntry> l, std::span<const QueryEntry> r);
  Variable read_counter(CounterId counter);

  // Plans the query, adds the rule and its program to the rule set and
  // returns the rule's id.
  RuleId build_with_description(std::string_view description) &&;

  QueryBuilder& query() { return q_; }
  std::span<const Instr> instrs() const { return {q_.instrs_->data(), q_.instrs_->size()}; }

 private:
  const TableSpec& spec_of(TableId table);
  corvane::Result<corvane::Unit, QueryError> check_keys(TableId table, std::size_t got);
  corvane::Result<corvane::Unit, QueryError> check_row(TableId table, std::size_t got);
  void mark_used(std::span<const QueryEntry> entries);
  void mark_used(QueryEntry entry) { mark_used(std::span<const QueryEntry>(&entry, 1)); }
  Variable new_output();
  Variable push(Instr::Op op, Variable out);
  void push(Instr::Op op);

  QueryBuilder q_;
};

}  // namespace sarvik
