// Helpers of the rule tests: declaring functions, reading tables back as
// plain rows, running rules to their fixed point, and capturing the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "sarvik/core-relations/tests/table_rows.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "sarvik/sarvik-bridge/rule_query.h"
#include "support/log.h"

namespace sarvik_bridge::rule_fixture {

using Row = std::vector<std::uint32_t>;

inline FunctionId add_fn(BackendEGraph& eg, const std::string& name, std::vector<ColumnTy> schema,
                         FunctionDefault def, MergeFn merge, bool can_subsume = false) {
  FunctionConfig config;
  config.schema = std::move(schema);
  config.name = name;
  config.default_val = def;
  config.merge = std::move(merge);
  config.can_subsume = can_subsume;
  return eg.add_table(std::move(config));
}

// Keys and value of every live row, in table order, with the flag 1 or 0
// appended when the function can subsume.
inline std::vector<Row> rows_of(const BackendEGraph& eg, FunctionId f) {
  std::vector<Row> out;
  const bool flag = eg.function_info(f).can_subsume;
  eg.for_each(f, [&](const FunctionRow& r) {
    Row row;
    for (Value v : r.vals) row.push_back(v.raw());
    if (flag) row.push_back(r.subsumed ? 1 : 0);
    out.push_back(std::move(row));
  });
  return out;
}

// Every row of a raw table (such as the union-find table), in scan order.
inline std::vector<Row> table_rows(const BackendEGraph& eg, TableId table) {
  return sarvik::table_rows::rows_of(eg.database(), table);
}

inline QueryEntry var(const Variable& v) { return QueryEntry::var(v); }
inline QueryEntry id_const(std::uint32_t v) { return QueryEntry::constant(Value(v), ColumnTy::id()); }

inline PanicMessage message(std::string text) {
  return [text] { return text; };
}

// Runs the rules until a run changes nothing; the number of runs. A
// failed run fails the test.
inline std::size_t run_to_fixed_point(BackendEGraph& eg, const std::vector<RuleId>& rules) {
  for (std::size_t iterations = 1;; ++iterations) {
    auto report = eg.run_rules(rules);
    if (!report) {
      ADD_FAILURE() << report.error().display_chain();
      return iterations;
    }
    if (!report.value().changed()) return iterations;
  }
}

// Records every log record while alive.
class LogCapture {
 public:
  using Record = std::tuple<corvane::LogLevel, std::string, std::string>;
  LogCapture() {
    previous_ = corvane::set_log_sink([this](corvane::LogLevel level, std::string_view target, std::string_view msg) {
      records_.emplace_back(level, std::string(target), std::string(msg));
    });
  }
  ~LogCapture() { corvane::set_log_sink(std::move(previous_)); }
  const std::vector<Record>& records() const { return records_; }

 private:
  corvane::LogSink previous_;
  std::vector<Record> records_;
};

}  // namespace sarvik_bridge::rule_fixture
