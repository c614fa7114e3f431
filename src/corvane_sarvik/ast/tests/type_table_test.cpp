// The type table: entries in insertion order, one per distinct node, where
// nodes that differ only by a bound variable's nonce (the loop variables
// of many sums of one name) are distinct keys.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_sarvik/ast/type_table.h"

namespace corvane::sarvik_ast {
namespace type_table_test {

using A = AnalysisUniverse;
using E = CVExpr<A>;
using T = CVType<A>;

E j(std::int64_t nonce) { return E::make(expr::Var{Variable{Symbol::intern("j"), 0, Nonce{nonce}}}); }
E x_at(const E& index) {
  return E::make(expr::Subscript<A>{E::make(expr::FVar{Symbol::intern("x")}), {index}, NoExt{}});
}
T scalar(ast::ScalarKind k) { return T::make(ty::Scalar{k, ast::Stage::Static}); }
ast::Type type_of(ast::ScalarKind k) { return ast::make_scalar(ast::Stage::Static, k); }

TEST(CVExprTypeTable, NodesApartOnlyByNoncesAreDistinctKeys) {
  CVExprTypeTable<A> table;
  constexpr int kRows = 300;
  // Each row's x[j] and j, the kinds alternating so a lookup that met
  // another row's entry would show.
  for (int r = 0; r < kRows; ++r) {
    const ast::ScalarKind k = r % 2 == 0 ? ast::ScalarKind::Binary : ast::ScalarKind::Natural;
    EXPECT_TRUE(table.try_insert(j(r), type_of(k), scalar(k)).second);
    EXPECT_TRUE(table.try_insert(x_at(j(r)), type_of(k), scalar(k)).second);
  }
  ASSERT_EQ(table.entries().size(), 2u * kRows);
  for (int r = 0; r < kRows; ++r) {
    const ast::ScalarKind k = r % 2 == 0 ? ast::ScalarKind::Binary : ast::ScalarKind::Natural;
    const TypeTableEntry<A>* found = table.find(x_at(j(r)));  // built anew: found by structure
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &table.entries()[2 * r + 1]);
    EXPECT_EQ(found->cvtype(), scalar(k));
  }
  EXPECT_EQ(table.find(j(kRows)), nullptr);
  // An equal node keeps its entry and its place, and takes the new pair.
  auto [entry, added] = table.try_insert(j(0), type_of(ast::ScalarKind::Float), scalar(ast::ScalarKind::Float));
  EXPECT_FALSE(added);
  EXPECT_EQ(entry, &table.entries()[0]);
  table.insert_or_assign(j(1), type_of(ast::ScalarKind::Float), scalar(ast::ScalarKind::Float));
  ASSERT_EQ(table.entries().size(), 2u * kRows);
  EXPECT_EQ(table.entries()[2].cvtype(), scalar(ast::ScalarKind::Float));
  EXPECT_EQ(table.entries()[0].cvtype(), scalar(ast::ScalarKind::Binary));
}

// An entry of a scalar borrows its table's own type and node: it must read
// them after its entry has moved (the entries' growth) and after the table
// has (a table is moved to where it is kept), an entry assigned another
// type must hold it alone, and a copy must keep its types after the table
// is gone. Under the address sanitizer a borrow of moved or freed storage
// fails here.
TEST(CVExprTypeTable, ScalarEntriesBorrowTheTablesPairAcrossMovesAndCopiesOwnTheirs) {
  constexpr int kRows = 1000;
  auto kind_of = [](int r) { return r % 2 == 0 ? ast::ScalarKind::Binary : ast::ScalarKind::Float; };
  std::optional<CVExprTypeTable<A>> first(std::in_place);
  for (int r = 0; r < kRows; ++r) EXPECT_TRUE(first->try_insert_scalar(j(r), kind_of(r), ast::Stage::Static).second);
  EXPECT_FALSE(first->try_insert_scalar(j(0), ast::ScalarKind::Float, ast::Stage::Static).second);
  CVExprTypeTable<A> table = std::move(*first);
  first.reset();
  ASSERT_EQ(table.entries().size(), std::size_t{kRows});
  for (int r = 0; r < kRows; ++r) {
    const TypeTableEntry<A>& entry = table.entries()[r];
    EXPECT_EQ(entry.type(), type_of(kind_of(r))) << r;
    EXPECT_EQ(entry.cvtype(), scalar(kind_of(r))) << r;
    EXPECT_TRUE(entry.cvtype().same_node(table.scalar_cvtype(kind_of(r), ast::Stage::Static))) << r;
  }
  std::vector<TypeTableEntry<A>> copies(table.entries().begin(), table.entries().begin() + 4);
  table.insert_or_assign(j(1), type_of(ast::ScalarKind::Natural), scalar(ast::ScalarKind::Natural));
  EXPECT_EQ(table.entries()[1].cvtype(), scalar(ast::ScalarKind::Natural));
  EXPECT_EQ(table.entries()[3].cvtype(), scalar(ast::ScalarKind::Float));
  { CVExprTypeTable<A> gone = std::move(table); }
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(copies[r].type(), type_of(kind_of(r))) << r;
    EXPECT_EQ(copies[r].cvtype(), scalar(kind_of(r))) << r;
  }
}

// The cvtype of an insertion is made only for a new entry, and one whose
// making throws leaves no half-linked entry behind: the node's next
// insertion and every lookup of its chain still work.
TEST(CVExprTypeTable, TryInsertWithMakesTheCvtypeOfANewEntryOnly) {
  CVExprTypeTable<A> table;
  int made = 0;
  auto make = [&](ast::ScalarKind k) {
    return [&made, k] {
      ++made;
      return scalar(k);
    };
  };
  EXPECT_TRUE(table.try_insert_with(j(0), type_of(ast::ScalarKind::Binary), make(ast::ScalarKind::Binary)).second);
  auto [entry, added] =
      table.try_insert_with(j(0), type_of(ast::ScalarKind::Float), make(ast::ScalarKind::Float));
  EXPECT_FALSE(added);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(entry, &table.entries()[0]);
  EXPECT_EQ(entry->cvtype(), scalar(ast::ScalarKind::Binary));

  EXPECT_THROW(table.try_insert_with(x_at(j(0)), type_of(ast::ScalarKind::Binary),
                                     []() -> T { throw std::runtime_error("refused"); }),
               std::runtime_error);
  ASSERT_EQ(table.entries().size(), 1u);
  EXPECT_EQ(table.find(x_at(j(0))), nullptr);
  EXPECT_TRUE(table.try_insert_with(x_at(j(0)), type_of(ast::ScalarKind::Natural), make(ast::ScalarKind::Natural))
                  .second);
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.find(x_at(j(0))), &table.entries()[1]);
  EXPECT_EQ(table.find(j(0)), &table.entries()[0]);
}

}  // namespace type_table_test
}  // namespace corvane::sarvik_ast
