// The bridge's error values: the display of each cause, contexts shown
// outermost first with the cause at the end of the chain, and debug forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/sarvik-bridge/bridge_error.h"
#include "sarvik/sarvik-bridge/function_config.h"
#include "sarvik/sarvik-bridge/query_entry.h"

namespace sarvik_bridge {
namespace {

TEST(BridgeError, CausesDisplayUnderTheirContexts) {
  struct Case {
    const char* what;
    BridgeError error;
    // The expected messages run from the outermost context to the cause. An error without a
    // context has a single entry.
    std::vector<std::string> chain;
    std::string debug;
  };
  const Case cases[] = {
      {"type mismatch",
       BridgeError(RuleBuilderError::type_mismatch(ColumnTy::base(BaseValueId(3)), ColumnTy::id()))
           .context("query_table: mismatch between a and b"),
       {"query_table: mismatch between a and b", "type mismatch: expected Base(BaseValueId(3)), got Id"},
       "Error { context: \"query_table: mismatch between a and b\", source: TypeMismatch { expected: "
       "Base(BaseValueId(3)), got: Id } }"},
      {"arity mismatch", BridgeError(RuleBuilderError::arity_mismatch(3, 2)), {"arity mismatch: expected 3, got 2"},
       "ArityMismatch { expected: 3, got: 2 }"},
      {"query error under two contexts",
       BridgeError(sarvik::QueryError{sarvik::QueryError::TableArityMismatch{TableId(2), 4, 3}})
           .context("set")
           .context("rule r"),
       {"rule r", "set", "table TableId(2) has 4 columns but got 3"},
       "Error { context: \"rule r\", source: Error { context: \"set\", source: TableArityMismatch { table: "
       "TableId(2), expected: 4, got: 3 } } }"},
      {"panic", BridgeError(PanicError{"no \"x\""}), {"Panic: no \"x\""}, "PanicError(\"no \\\"x\\\"\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.error.chain(), c.chain);
    // display() shows the outermost layer alone, and cause_message() the innermost. With the
    // contexts "set" and then "rule r", display() gives "rule r" while the cause is still the
    // table's arity message. For an error without contexts both give the same text.
    EXPECT_EQ(c.error.display(), c.chain.front());
    EXPECT_EQ(c.error.cause_message(), c.chain.back());
    EXPECT_EQ(c.error.debug(), c.debug);
  }
  const BridgeError set_error =
      BridgeError(sarvik::QueryError{sarvik::QueryError::TableArityMismatch{TableId(2), 4, 3}}).context("set");
  // display_chain() joins every layer with ": ", the context first and the cause last.
  EXPECT_EQ(set_error.display_chain(), "set: table TableId(2) has 4 columns but got 3");
  // get_if looks past the context to the cause and tests its type, so callers can recognise a
  // query error however it was wrapped. Another type gives null.
  EXPECT_NE(set_error.get_if<sarvik::QueryError>(), nullptr);
  EXPECT_EQ(set_error.get_if<PanicError>(), nullptr);
}

TEST(BridgeError, EntriesAndVariablesPrintAsContextsQuoteThem) {
  // A variable without a name prints None; a named one prints its name in quotes inside Some.
  EXPECT_EQ(QueryEntry::var(Variable{VariableId(0), std::nullopt}).debug(),
            "Var(Variable { id: VariableId(0), name: None })");
  EXPECT_EQ(QueryEntry::var(Variable{VariableId(4), "x"}).debug(),
            "Var(Variable { id: VariableId(4), name: Some(\"x\") })");
  EXPECT_EQ(QueryEntry::constant(Value(1), ColumnTy::base(BaseValueId(2))).debug(),
            "Const { val: Value(1), ty: Base(BaseValueId(2)) }");
  // A default constant prints its value alone, whereas a constant entry above also prints its
  // column type.
  EXPECT_EQ(FunctionDefault::constant(Value(5)).debug(), "Const(Value(5))");
}

}  // namespace
}  // namespace sarvik_bridge
