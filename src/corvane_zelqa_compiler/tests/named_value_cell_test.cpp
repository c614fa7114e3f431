// Named-value cells: one run of the computation for every caller and every
// copy of the compiler that shares the cells, a failure kept as a value,
// and no half state after a computation that throws.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "corvane_zelqa_compiler/compiler.h"
#include "corvane_zelqa_compiler/error_value.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace {

using testing_values::I;
using testing_values::text;

std::shared_ptr<NamedValueCell> counting_cell(std::atomic<int>& runs, EvalValue value) {
  return std::make_shared<NamedValueCell>([&runs, value](const Compiler&) {
    ++runs;
    return value;
  });
}

CompilerPtr compiler_with(const char* name, std::shared_ptr<NamedValueCell> cell) {
  auto c = std::make_shared<Compiler>();
  c->named_values->insert_or_assign(Symbol::intern(name), std::move(cell));
  return c;
}

TEST(NamedValueCell, RunsOnceForEveryLookupAndEveryCopy) {
  std::atomic<int> runs = 0;
  CompilerPtr original = compiler_with("s", counting_cell(runs, I(7)));
  // Copied before the first use: both records share the cell.
  CompilerPtr copy = original->clone();
  EXPECT_EQ(copy->named_values, original->named_values);
  EXPECT_FALSE(original->named_values->at(Symbol::intern("s"))->evaluated());

  for (const CompilerPtr& c : {copy, original, copy}) {
    auto found = c->lookup_value_by_id(Symbol::intern("s"));
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->ok());
    EXPECT_EQ(text(found->value()), "Constant(Integer(7))");
  }
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(copy->named_values->at(Symbol::intern("s"))->evaluated());
  EXPECT_FALSE(original->lookup_value_by_id(Symbol::intern("t")).has_value()) << "a name without a cell is absent";
}

TEST(NamedValueCell, AFailureIsKeptAndHandedOutAsAFailure) {
  std::atomic<int> runs = 0;
  CompileError failure = compile_error(CompilerError::impossible("no value"));
  failure.push(compiler_frame::CreateCompiler{ast::SrcSpan()});
  CompilerPtr c = compiler_with("s", counting_cell(runs, error_value(failure)));
  for (int i = 0; i < 2; ++i) {
    auto found = c->lookup_value_by_id(Symbol::intern("s"));
    ASSERT_TRUE(found.has_value());
    ASSERT_FALSE(found->ok());
    EXPECT_EQ(found->error().error.message(), failure.error.message());
    EXPECT_EQ(found->error().call_stack.frames.size(), 1u);
  }
  EXPECT_EQ(runs, 1);
}

TEST(NamedValueCell, AThrowingComputationLeavesNoHalfState) {
  int runs = 0;
  auto cell = std::make_shared<NamedValueCell>([&runs](const Compiler&) -> EvalValue {
    ++runs;
    throw InternalError("broken definition");
  });
  Compiler c;
  EXPECT_THROW(cell->force(c), InternalError);
  EXPECT_FALSE(cell->evaluated());
  // The computation was taken out before it ran: it never runs twice.
  try {
    cell->force(c);
    ADD_FAILURE() << "a second force succeeded";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "named value cell has no computation left to run");
  }
  EXPECT_EQ(runs, 1);
}

TEST(NamedValueCell, ForcingItselfIsAnInternalErrorNotADeadlock) {
  auto c = std::make_shared<Compiler>();
  const Symbol s = Symbol::intern("s");
  c->named_values->insert_or_assign(s, std::make_shared<NamedValueCell>([s](const Compiler& self) {
    auto inner = self.lookup_value_by_id(s);
    return inner && inner->ok() ? inner->value() : I(0);
  }));
  try {
    (void)c->lookup_value_by_id(s);
    ADD_FAILURE() << "a self-referring cell produced a value";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "named value cell forced from within its own computation");
  }
}

TEST(NamedValueCell, ConcurrentCallersWaitForTheOneRun) {
  std::atomic<int> runs = 0;
  auto cell = std::make_shared<NamedValueCell>([&runs](const Compiler&) {
    ++runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return I(3);
  });
  Compiler c;
  std::vector<std::thread> threads;
  std::vector<std::string> seen(8);
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] { seen[t] = text(cell->force(c)); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs, 1);
  for (const std::string& s : seen) EXPECT_EQ(s, "Constant(Integer(3))");
}

}  // namespace
}  // namespace corvane::compiler
