// The rule builder's variables, table atoms and query primitives, and the
// entry conversion every lowering step goes through.
#include "sarvik/sarvik-bridge/rule_builder.h"

#include <fmt/format.h>

#include <utility>

#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

namespace {

// "[a, b]" of the items' debug forms.
template <class T>
std::string bracketed(std::span<const T> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += items[i].debug();
  }
  return out + "]";
}

}  // namespace

std::string debug(std::span<const QueryEntry> entries) { return bracketed(entries); }

std::string debug(std::span<const ColumnTy> schema) { return bracketed(schema); }

// Constants need no mapping. A variable gives whatever operand its slot holds at this moment, so
// the result depends on which steps have already run: after query_prim rebinds a result, later
// conversions see the call's output.
sarvik::QueryEntry LoweringState::convert(const QueryEntry& entry) const {
  if (!entry.is_var()) return sarvik::QueryEntry::constant(entry.val);
  const sarvik::QueryEntry* mapped = mapping.get(entry.variable.id);
  if (mapped == nullptr) {
    throw corvane::InternalError(fmt::format("{} has no core variable", entry.variable.debug()));
  }
  return *mapped;
}

// Operands keep the order of the entries, since both table columns and call arguments are matched
// by position.
CoreEntries LoweringState::convert_entries(std::span<const QueryEntry> entries) const {
  CoreEntries out;
  out.reserve(entries.size());
  for (const QueryEntry& e : entries) out.push_back(convert(e));
  return out;
}

// build_cached_plan fills next_ts from its counter read only after every atom is converted, so an
// empty value means the caller ran too early.
sarvik::QueryEntry LoweringState::ts() const {
  if (!next_ts) throw corvane::InternalError("ts_var should only be used in RHS of the rule");
  return *next_ts;
}

RuleBuilder::RuleBuilder(BackendEGraph& egraph, Query query, std::shared_ptr<const std::string> name)
    : egraph_(&egraph), query_(std::move(query)), name_(std::move(name)) {}

const VarInfo& RuleBuilder::info_of(const Variable& v) const {
  const VarInfo* info = query_.vars.get(v.id);
  if (info == nullptr) throw corvane::InternalError(fmt::format("{} is not a variable of this rule", v.debug()));
  return *info;
}

// The id is read before the push because the variable must carry the id of the slot it is stored
// in. term_var starts as the variable itself.
Variable RuleBuilder::new_var(ColumnTy ty) {
  const VariableId id = query_.vars.next_id();
  Variable v{id, std::nullopt};
  query_.vars.push(VarInfo{ty, std::nullopt, v});
  return v;
}

// Constants stand for themselves, and so does a variable until proof mode points its term_var at a
// row's proof.
QueryEntry RuleBuilder::term_entry(const QueryEntry& entry) const {
  if (!entry.is_var()) return entry;
  return QueryEntry::var(info_of(entry.variable).term_var);
}

// The name only labels the core variable; lookups go by id, so two variables may share a name and
// stay distinct.
QueryEntry RuleBuilder::new_var_named(ColumnTy ty, std::string_view name) {
  const VariableId id = query_.vars.next_id();
  Variable v{id, std::string(name)};
  query_.vars.push(VarInfo{ty, std::string(name), v});
  return QueryEntry::var(std::move(v));
}

// Both checks come before add_table_atom, so a refused call has made no variable and no atom. Two
// entries over a three-column schema give arity_mismatch(3, 2).
RuleBuilder::BuildResult<AtomId> RuleBuilder::query_table(FunctionId func, std::span<const QueryEntry> entries,
                                                          std::optional<bool> is_subsumed) {
  const FunctionInfo& info = egraph_->function_info(func);
  if (entries.size() != info.schema.size()) {
    return corvane::err(BridgeError(RuleBuilderError::arity_mismatch(info.schema.size(), entries.size()))
                            .context(fmt::format("query_table: mismatch between {} and {}", debug(entries),
                                                 debug(std::span<const ColumnTy>(info.schema)))));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Only variables are compared with the column type; the type of a constant is left to the
    // caller.
    if (!entries[i].is_var()) continue;
    const ColumnTy& var_ty = info_of(entries[i].variable).ty;
    if (var_ty == info.schema[i]) continue;
    return corvane::err(BridgeError(RuleBuilderError::type_mismatch(var_ty, info.schema[i]))
                            .context(fmt::format("query_table: mismatch between {} and {}", entries[i].debug(),
                                                 info.schema[i].debug())));
  }
  // Left empty, the flag is unconstrained; false matches rows whose flag is 0, true those with 1.
  std::optional<QueryEntry> subsume_entry;
  if (is_subsumed) subsume_entry = QueryEntry::constant(Value(*is_subsumed ? 1 : 0), ColumnTy::id());
  return add_table_atom(info.table, func, std::move(subsume_entry), entries);
}

AtomId RuleBuilder::add_table_atom(TableId table, std::optional<FunctionId> func,
                                   std::optional<QueryEntry> subsume_entry, std::span<const QueryEntry> entries) {
  std::vector<QueryEntry> row(entries.begin(), entries.end());
  bool has_subsume = subsume_entry.has_value();
  if (func) {
    const FunctionInfo& info = egraph_->function_info(*func);
    if (info.schema.size() != entries.size()) {
      throw corvane::InternalError(fmt::format("an atom of {} entries over a function of {} columns",
                                               entries.size(), info.schema.size()));
    }
    // For a function its own table layout decides, so a flag given for one that cannot subsume is
    // dropped below.
    has_subsume = info.can_subsume;
  }
  // Checked before any variable is made, so that a fault leaves the rule
  // as it was.
  const AtomId id = AtomId::from_usize(query_.atoms.size());

  RowVals<QueryEntry> tail;
  // Each atom gets its own timestamp variable, so atoms are not joined on time and the semi-naive
  // copies can constrain each one separately.
  tail.ts = QueryEntry::var(new_var(ColumnTy::id()));
  std::optional<Variable> proof;
  if (query_.tracing) {
    proof = new_var(ColumnTy::id());
    tail.proof_id = QueryEntry::var(*proof);
  }
  if (has_subsume) {
    // Without a given flag the atom matches subsumed and live rows alike.
    tail.subsume = subsume_entry ? *subsume_entry : QueryEntry::var(new_var(ColumnTy::id()));
  }
  // Three entries with proofs off and a flag column make a row of five: the entries at 0 to 2, the
  // timestamp at 3, the flag at 4.
  const SchemaMath math{query_.tracing, has_subsume, entries.size()};
  math.write_table_row(row, tail);
  if (proof) {
    // The row's value stands for its term in proofs, and a function row's
    // term is its proof; the union-find table's value is no term.
    if (!entries.empty() && entries.back().is_var() && table != query_.uf_table) {
      // If several atoms share a value variable, the last one added supplies its term.
      VarInfo* value = query_.vars.get(entries.back().variable.id);
      if (value == nullptr) {
        throw corvane::InternalError(fmt::format("{} is not a variable of this rule", entries.back().variable.debug()));
      }
      value->term_var = *proof;
    }
    // Pushed for union-find atoms too, so the proofs stay in step with the atoms when
    // build_with_syntax hands them to the ReasonBuilder.
    query_.atom_proofs.push_back(*proof);
  }
  query_.atoms.push_back(QueryAtom{std::move(row), table, math});
  return id;
}

// Only records a step, which owns its entries because the caller's span may be gone when the rule
// is lowered. Steps replay in recording order, so a primitive that reads another's result must be
// added after it.
void RuleBuilder::query_prim(ExternalFunctionId func, std::span<const QueryEntry> entries, ColumnTy /*ret_ty*/) {
  std::vector<QueryEntry> owned(entries.begin(), entries.end());
  query_.actions.push_back([func, owned = std::move(owned)](LoweringState& state, sarvik::RuleBuilder& rb)
                               -> corvane::Result<corvane::Unit, BridgeError> {
    // Checked at lowering, and first, because the size minus one and back() below need at least
    // one entry.
    if (owned.empty()) throw corvane::InternalError("must specify a return value");
    // Converting the still unbound result works too, as build_cached_plan maps every variable up
    // front.
    const CoreEntries converted = state.convert_entries(owned);
    // Entries x, y, z call func on x and y and leave z for the result; a single entry calls it
    // with no arguments.
    const sarvik::Variable out = rb.call_external(func, std::span(converted).first(converted.size() - 1));
    const QueryEntry& result = owned.back();
    // A new variable is defined by the call; a known value filters on it.
    if (result.is_var() && !state.grounded.contains(result.variable.id)) {
      // Both updates are needed: the mapping lets later steps read the output, and grounded makes
      // a second primitive with the same result compare instead of rebinding it.
      state.mapping.insert(result.variable.id, sarvik::QueryEntry::var(out));
      state.grounded.insert(result.variable.id);
      return corvane::Unit{};
    }
    rb.assert_eq(sarvik::QueryEntry::var(out), converted.back());
    return corvane::Unit{};
  });
}

}  // namespace sarvik_bridge
