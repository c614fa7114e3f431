// Finding the two atoms whose shared row a program rejects.
#include "sarvik/core-relations/free_join/distinct_rows.h"

#include <variant>
#include <vector>

#include "sarvik/core-relations/database.h"

namespace sarvik {
namespace {

// The two variables the instruction requires to differ, when it is a
// check of that alone.
std::optional<std::pair<Variable, Variable>> rejected_equal_pair(const Instr& instr, Database& db) {
  auto vars_of = [](const QueryEntry& l, const QueryEntry& r) -> std::optional<std::pair<Variable, Variable>> {
    if (!l.is_var() || !r.is_var() || l.as_var() == r.as_var()) return std::nullopt;
    return std::pair{l.as_var(), r.as_var()};
  };
  if (const auto* ne = std::get_if<Instr::AssertNe>(&instr.op)) return vars_of(ne->l, ne->r);
  const auto* call = std::get_if<Instr::CallExternal>(&instr.op);
  if (call == nullptr || call->args.size() != 2) return std::nullopt;
  if (!db.external_function(call->func).fails_on_equal_arguments()) return std::nullopt;
  return vars_of(call->args[0], call->args[1]);
}

// The variable's one column in `atom`, if it has exactly one there.
std::optional<ColumnId> only_column(const VariableInfo& info, AtomId atom) {
  for (const AtomColumns& occ : info.occurrences) {
    if (occ.atom == atom) {
      if (occ.columns.size() != 1) return std::nullopt;
      return occ.columns[0];
    }
  }
  return std::nullopt;
}

bool occurs_in(const VariableInfo& info, AtomId atom) {
  for (const AtomColumns& occ : info.occurrences) {
    if (occ.atom == atom) return true;
  }
  return false;
}

// Whether every variable sits in one column of each atom it is in, the
// same column in both when it is in two.
bool columns_line_up(const VarMap& vars) {
  for (const auto& [v, info] : vars) {
    for (const AtomColumns& occ : info.occurrences) {
      if (occ.columns.size() != 1) return false;
    }
    if (info.occurrences.size() == 2 && info.occurrences[0].columns[0] != info.occurrences[1].columns[0]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::pair<AtomId, AtomId>> find_distinct_rows(const VarMap& vars, const AtomMap& atoms,
                                                            std::span<const Instr> instrs, Database& db) {
  std::vector<AtomId> ids;
  for (const auto& [id, atom] : atoms) {
    if (!atom.constraints.slow.empty()) return std::nullopt;
    ids.push_back(id);
  }
  if (ids.size() != 2) return std::nullopt;
  const AtomId x = ids[0];
  const AtomId y = ids[1];
  if (atoms.get(x)->table != atoms.get(y)->table) return std::nullopt;
  if (!columns_line_up(vars)) return std::nullopt;
  // Reading a counter (a rule's clock) neither fails nor writes.
  std::size_t first = 0;
  while (first < instrs.size() && std::holds_alternative<Instr::ReadCounter>(instrs[first].op)) ++first;
  if (first == instrs.size()) return std::nullopt;
  const std::optional<std::pair<Variable, Variable>> pair = rejected_equal_pair(instrs[first], db);
  if (!pair) return std::nullopt;
  const VariableInfo* a = vars.get(pair->first);
  const VariableInfo* b = vars.get(pair->second);
  if (a == nullptr || b == nullptr) return std::nullopt;
  // One of the two in each atom and not in the other, in the same column.
  if (occurs_in(*a, y) || occurs_in(*b, x)) std::swap(a, b);
  if (occurs_in(*a, y) || occurs_in(*b, x)) return std::nullopt;
  const std::optional<ColumnId> ca = only_column(*a, x);
  const std::optional<ColumnId> cb = only_column(*b, y);
  if (!ca || !cb || *ca != *cb) return std::nullopt;
  return std::pair{x, y};
}

}  // namespace sarvik
