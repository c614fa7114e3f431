// Assembling queries.
#include "sarvik/core-relations/query_builder.h"

#include <memory>
#include <optional>
#include <string>

#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"

namespace sarvik {

// Builds a query's atoms and keeps two records of them in step: each atom's own column maps, and
// the occurrence lists of its variables. Variables come first, since add_atom accepts only those
// already in vars_. It then checks its input, has the database split the constraints, and writes
// to vars_ and atoms_ last. build consumes the builder.
Variable QueryBuilder::new_var() { return vars_.push(VariableInfo{}); }

Variable QueryBuilder::new_named_var(std::string_view name) {
  VariableInfo info;
  info.name = std::make_shared<const std::string>(name);
  return vars_.push(std::move(info));
}

corvane::Result<AtomId, QueryError> QueryBuilder::add_atom(TableId table, std::span<const QueryEntry> entries,
                                                           std::span<const ScanConstraint> constraints) {
  Database& db = rules_->database();
  const std::size_t arity = db.get_table_info(table).spec.arity();
  if (entries.size() != arity) return corvane::err(QueryError{QueryError::BadArity{table, arity, entries.size()}});
  std::vector<ScanConstraint> all(constraints.begin(), constraints.end());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].is_var()) all.push_back(ScanConstraint::eq_const(ColumnId::from_usize(i), entries[i].as_const()));
  }
  for (const ScanConstraint& c : all) {
    std::optional<std::size_t> bad;
    if (c.col().index() >= arity) {
      // r_col is read only for Eq: with arity 3, an Eq of columns 1 and 3 passes the first test
      // and reports 3.
      bad = c.col().index();
    } else if (c.kind() == ScanConstraint::Kind::Eq && c.r_col().index() >= arity) {
      bad = c.r_col().index();
    }
    if (bad) return corvane::err(QueryError{QueryError::InvalidConstraint{c, *bad, table, arity}});
  }
  // Every variable must belong to the query before anything changes.
  for (const QueryEntry& e : entries) {
    if (e.is_var() && !vars_.contains(e.as_var())) {
      throw corvane::InternalError("all variables must be bound in current query");
    }
  }

  Atom atom;
  atom.table = table;
  atom.constraints = db.constrained_subset(table, std::move(all));
  // Taken before the push because the occurrences store it; another push to atoms_ in between
  // would make them name the wrong atom.
  const AtomId id = atoms_.next_id();
  // The variables in order of first sight, each with its columns.
  std::vector<AtomColumns> seen;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].is_var()) continue;
    const Variable v = entries[i].as_var();
    const ColumnId col = ColumnId::from_usize(i);
    auto [it, fresh] = atom.var_to_column.try_emplace(v, col);
    if (!fresh) {
      // Neighbouring occurrences are chained: entries (x, y, x, x) add column 2 = column 0, then
      // column 3 = column 2. They go straight to the slow list because the split has already run.
      atom.constraints.slow.push_back(ScanConstraint::eq(col, it->second));
      it->second = col;
    }
    atom.column_to_var.insert(col, v);
    // AtomColumns holds no variable, so it is recovered through the first column, already in
    // column_to_var.
    auto pos = std::find_if(seen.begin(), seen.end(), [&](const AtomColumns& a) {
      return atom.column_to_var.get(a.columns[0])->raw() == v.raw();
    });
    if (pos == seen.end()) {
      seen.push_back(AtomColumns{id, {col}});
    } else {
      pos->columns.push_back(col);
    }
  }
  for (AtomColumns& occ : seen) {
    const Variable v = *atom.column_to_var.get(occ.columns[0]);
    vars_.get(v)->occurrences.push_back(std::move(occ));
  }
  atoms_.push(std::move(atom));
  return id;
}

RuleBuilder QueryBuilder::build() && { return RuleBuilder(std::move(*this)); }

}  // namespace sarvik
