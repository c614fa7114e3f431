// Named-value cells in the compiler: one run of the computation for every
// lookup and every copy of the compiler that shares the cells, a failure
// kept as a value, and a cell that reaches itself stopped. The cell's own
// locking is tested with the once-computed value it is.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace named_value_cell_test {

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
    EXPECT_STREQ(e.what(), "a once-computed value was forced from within its own computation");
  }
}

}  // namespace named_value_cell_test
}  // namespace corvane::compiler
