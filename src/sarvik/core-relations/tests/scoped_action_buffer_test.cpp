// A search task's chunks (ScopedActionBuffer::run_chunks) run on the
// workers at once, chunks nesting chunks and some failing, and their log
// still reads in chunk order and stops at the first failure in that order.
// Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/scoped_action_buffer.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/core-relations/tests/rule_set_fixture.h"

namespace sarvik {
namespace scoped_action_buffer_test {

using namespace rule_set_test;

struct Read {
  std::vector<Row> matches;
  std::string error;
};

// 64 chunks, each logging (chunk, k) for k < chunk % 5; every eighth
// chunk cuts its work into 16 chunks of its own, logging (chunk, 100 + j).
// Chunk `fail_at` (if any) throws after its first match, and so does the
// fourth inner chunk of chunk `fail_inner_at`.
Read run_chunks(std::size_t threads, int fail_at, int fail_inner_at) {
  ScopedThreadCount count(threads);
  Database db;
  const TableId r = add_relation(db, 2);
  RuleSetBuilder builder(db);
  add_rule(builder, "r", {{r, {0, 1}}}, insert_into(r, {0, 1}));
  const RuleSet rules = std::move(builder).build();
  const ActionId action = (*rules.rules.begin()).second.action;
  const ActionProgram& program = *rules.actions.get(action);
  if (program.used.size() != 2) {
    ADD_FAILURE() << "the program reads " << program.used.size() << " variables";
    return {};
  }
  MatchLog log(2);
  ExecutionState root(db);
  auto push = [&](ActionBuffer& buffer, std::uint32_t a, std::uint32_t b) {
    DenseIdMap<Variable, Value> bindings;
    bindings.insert(program.used[0], Value(a));
    bindings.insert(program.used[1], Value(b));
    ExecutionState state = root.clone();
    buffer.push_bindings(action, bindings, state);
  };
  {
    TaskScope scope;
    ScopedActionBuffer top(scope, rules, log);
    push(top, 1000, 0);
    top.run_chunks(64, [&](std::size_t i, ActionBuffer& buffer) {
      const auto c = static_cast<std::uint32_t>(i);
      for (std::uint32_t k = 0; k < c % 5; ++k) {
        push(buffer, c, k);
        if (static_cast<int>(i) == fail_at) throw std::runtime_error("chunk " + std::to_string(i));
      }
      if (i % 8 != 0) return;
      buffer.run_chunks(16, [&](std::size_t j, ActionBuffer& inner) {
        push(inner, c, 100 + static_cast<std::uint32_t>(j));
        if (static_cast<int>(i) == fail_inner_at && j == 3) throw std::runtime_error("inner " + std::to_string(i));
      });
    });
    push(top, 1001, 0);
    scope.wait();
  }
  Read out;
  std::exception_ptr error = log.read([&](std::span<const Value> v) {
    out.matches.push_back({v[0].raw(), v[1].raw()});
    return true;
  });
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::runtime_error& e) {
      out.error = e.what();
    }
  }
  return out;
}

TEST(ScopedActionBufferStress, ChunksReadInChunkOrderAndStopAtTheFirstFailure) {
  struct Case {
    int fail_at, fail_inner_at;
    std::string error;
  };
  // No failure; a chunk failing; an inner chunk failing before an outer
  // chunk that fails later in chunk order.
  for (const Case& c : {Case{-1, -1, ""}, Case{33, -1, "chunk 33"}, Case{41, 16, "inner 16"}}) {
    SCOPED_TRACE(c.error);
    const Read serial = run_chunks(1, c.fail_at, c.fail_inner_at);
    EXPECT_EQ(serial.error, c.error);
    if (c.error.empty()) {
      ASSERT_FALSE(serial.matches.empty());
      EXPECT_EQ(serial.matches.front(), (Row{1000, 0}));
      EXPECT_EQ(serial.matches.back(), (Row{1001, 0}));
    }
    for (int round = 0; round < 20; ++round) {
      const Read parallel = run_chunks(15, c.fail_at, c.fail_inner_at);
      ASSERT_EQ(parallel.error, serial.error) << "round " << round;
      ASSERT_EQ(parallel.matches, serial.matches) << "round " << round;
    }
  }
}

}  // namespace scoped_action_buffer_test
}  // namespace sarvik
