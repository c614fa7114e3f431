// Tests of typed free-variable nodes.
#include "corvane_model/typed_free_var.h"

#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"

namespace corvane::model {
namespace typed_free_var_test {

TEST(TypedFreeVar, RecordsTypeAndMetadataUnchanged) {
  using ast::LType;
  const ast::Type natural = typing::scalar(ast::Stage::Static, ast::ScalarKind::Natural);
  const ast::Type pair = typing::tuple_of({LType(natural), LType(natural)});
  ast::LExpr node = typed_free_var(Symbol::intern("i"), pair, ast::LaTeXMetadata());
  EXPECT_TRUE(node.src_span.is_none());
  EXPECT_EQ(ast::display(node), "i");
  // A tuple type stays one type; it is not split into components.
  EXPECT_EQ(ast::display(ast::expr_type(node.inner)), ast::display(pair));
  const auto* with_type = ast::get_if<ast::WithType>(&ast::node_extension(node.inner));
  ASSERT_NE(with_type, nullptr);
  EXPECT_EQ(ast::debug(with_type->inner), ast::debug(ast::LaTeXMetadata()));
}

}  // namespace typed_free_var_test
}  // namespace corvane::model
