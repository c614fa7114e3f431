// Whole programs written through the rule builder, shared by the run tests
// and the bridge benchmark: transitive closure of a cycle or of chains, and
// AC saturation of a left-nested sum. Each comes with its data loaded and
// its rules built, ready for run_rules.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "sarvik/sarvik-bridge/table_action.h"

namespace sarvik_bridge::rule_workloads {

struct Program {
  BackendEGraph eg;
  std::vector<FunctionId> funcs;
  std::vector<RuleId> rules;
};

inline FunctionId declare(BackendEGraph& eg, std::string name, std::vector<ColumnTy> schema, FunctionDefault def,
                          MergeFn merge) {
  FunctionConfig config;
  config.schema = std::move(schema);
  config.name = std::move(name);
  config.default_val = def;
  config.merge = std::move(merge);
  return eg.add_table(std::move(config));
}

inline QueryEntry entry(const Variable& v) { return QueryEntry::var(v); }

// edge and path over [i64, i64, Unit] with the given edges; funcs are
// (edge, path), rules path(a, b) <- edge(a, b) and path(a, c) <- path(a,
// b), edge(b, c).
inline Program closure_of(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges) {
  Program p;
  BackendEGraph& eg = p.eg;
  const ColumnTy i64 = ColumnTy::base(eg.database().base_values().register_type<std::int64_t>());
  const ColumnTy unit = ColumnTy::base(BaseValueId(1));
  const std::vector<ColumnTy> schema{i64, i64, unit};
  const FunctionId edge = declare(eg, "edge", schema, FunctionDefault::fail(), MergeFn::assert_eq());
  const FunctionId path = declare(eg, "path", schema, FunctionDefault::fail(), MergeFn::assert_eq());
  p.funcs = {edge, path};
  const QueryEntry none = QueryEntry::constant(Value(0), unit);
  {
    sarvik::ExecutionState state(eg.database());
    TableAction table(eg, edge);
    const sarvik::BaseValues& bv = eg.database().base_values();
    for (const auto& [from, to] : edges) {
      table.insert(state, std::vector{bv.get<std::int64_t>(from), bv.get<std::int64_t>(to), Value(0)});
    }
  }
  eg.flush_updates();

  RuleBuilder base = eg.new_rule("path from edge", true);
  const Variable a = base.new_var(i64);
  const Variable b = base.new_var(i64);
  const Variable u = base.new_var(unit);
  (void)base.query_table(edge, std::vector{entry(a), entry(b), entry(u)}, std::nullopt).value();
  base.set(path, std::vector{entry(a), entry(b), none});

  RuleBuilder step = eg.new_rule("path step", true);
  const QueryEntry sa = step.new_var_named(i64, "a");
  const QueryEntry sb = step.new_var_named(i64, "b");
  const QueryEntry sc = step.new_var_named(i64, "c");
  const Variable u1 = step.new_var(unit);
  const Variable u2 = step.new_var(unit);
  (void)step.query_table(path, std::vector{sa, sb, entry(u1)}, std::nullopt).value();
  (void)step.query_table(edge, std::vector{sb, sc, entry(u2)}, std::nullopt).value();
  step.set(path, std::vector{sa, sc, none});

  p.rules = {std::move(base).build(), std::move(step).build()};
  return p;
}

// The closure of the cycle i -> i+1 mod n.
inline Program cycle_closure(std::uint32_t n) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  for (std::uint32_t i = 0; i < n; ++i) edges.emplace_back(i, (i + 1) % n);
  return closure_of(edges);
}

// The closure of `chains` disjoint chains of `length` nodes: each
// iteration's new paths end in thousands of distinct nodes.
inline Program chains_closure(std::uint32_t chains, std::uint32_t length) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  for (std::uint32_t c = 0; c < chains; ++c) {
    for (std::uint32_t i = 1; i < length; ++i) edges.emplace_back(c * length + i - 1, c * length + i);
  }
  return closure_of(edges);
}

// Num [i64, Id] and Add [Id, Id, Id] with fresh ids and union merges;
// funcs are (Num, Add), rules the sum of Num 0 .. n-1 nested to the left,
// commutativity and associativity.
inline Program ac_saturation(std::uint32_t n) {
  Program p;
  BackendEGraph& eg = p.eg;
  const ColumnTy id = ColumnTy::id();
  const ColumnTy i64 = ColumnTy::base(eg.database().base_values().register_type<std::int64_t>());
  const FunctionId num = declare(eg, "Num", {i64, id}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId add = declare(eg, "Add", {id, id, id}, FunctionDefault::fresh_id(), MergeFn::union_id());
  p.funcs = {num, add};
  const sarvik::BaseValues& bv = eg.database().base_values();
  const QueryEntry live = QueryEntry::constant(Value(0), id);
  auto fails = [](const char* name) { return [name] { return std::string("lookup of ") + name + " failed"; }; };

  RuleBuilder sum = eg.new_rule("sum", true);
  auto number = [&](std::uint32_t i) {
    return entry(sum.lookup(num, std::vector{QueryEntry::constant(bv.get<std::int64_t>(i), i64)}, live, fails("Num")));
  };
  QueryEntry total = number(0);
  for (std::uint32_t i = 1; i < n; ++i) total = entry(sum.lookup(add, std::vector{total, number(i)}, live, fails("Add")));

  RuleBuilder comm = eg.new_rule("commute", true);
  const Variable a = comm.new_var(id), b = comm.new_var(id), c = comm.new_var(id);
  (void)comm.query_table(add, std::vector{entry(a), entry(b), entry(c)}, std::nullopt).value();
  comm.unite(entry(c), entry(comm.lookup(add, std::vector{entry(b), entry(a)}, live, fails("Add"))));

  RuleBuilder assoc = eg.new_rule("associate", true);
  const Variable x = assoc.new_var(id), y = assoc.new_var(id), z = assoc.new_var(id);
  const Variable xy = assoc.new_var(id), xyz = assoc.new_var(id);
  (void)assoc.query_table(add, std::vector{entry(x), entry(y), entry(xy)}, std::nullopt).value();
  (void)assoc.query_table(add, std::vector{entry(xy), entry(z), entry(xyz)}, std::nullopt).value();
  const Variable yz = assoc.lookup(add, std::vector{entry(y), entry(z)}, live, fails("Add"));
  assoc.unite(entry(xyz), entry(assoc.lookup(add, std::vector{entry(x), entry(yz)}, live, fails("Add"))));

  p.rules = {std::move(sum).build(), std::move(comm).build(), std::move(assoc).build()};
  return p;
}

}  // namespace sarvik_bridge::rule_workloads
