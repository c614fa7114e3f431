// Arithmetic functions: building with folding and flattening, the numbers'
// maximum and minimum, equality, hashing and debug forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "corvane_zelqa_compiler/functions/normalize_comparison.h"

namespace corvane::compiler {
namespace arithmetic_function_test {

using AF = ArithmeticFunction;
using ast::BinaryNumericOp;
using ast::UnaryNumericOp;

// Checks arithmetic functions mostly by comparing debug text, equality and hash of a built
// function with those of an expected one. Short helpers make variables and constants, and the
// tables of rows run through one loop per test. Later tests pin down that the compact storage
// forms, a scaled variable and a sum buffer, cannot be told from the plain nodes they stand for.
// The last two compare normalised comparisons with their expected form and with the directly
// converted difference.
AF x(std::uint64_t id) { return AF::dec_var(DecisionVarId(id)); }
AF c(std::int64_t i) { return AF::constant(Number(i)); }
AF f(double d) { return AF::constant(Number(d)); }
std::string dbg(const AF& a) { return ast::debug(a); }

// Starts a new hasher on each call, so two results depend on their functions alone and can be
// compared.
std::uint64_t hash_of(const AF& a) {
  Hasher h;
  hash_function(h, a);
  return h.finish();
}

AF must(Result<AF, typing::ConversionError> r) {
  // The message is read only for a failed result, as a successful one has no error to ask for.
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return std::move(r).value();
}

// Rows are compared as debug text because equality is too coarse here: the integer 1 and the float
// 1.0 are equal, while the text shows which kind folding produced.
TEST(ArithmeticFunctionBuild, FoldingAndFlatteningRows) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* what;
    AF built;
    const char* debug;
  };
  // Adding 1 to this wraps to the least integer. Doubling it gives 2^64 - 2, which wraps to -2.
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  Row rows[] = {
      {"integer and float fold to a float", AF::add(c(2), f(0.5)), "Constant(Float(2.5))"},
      {"integer sum wraps", AF::add(c(kMax), c(1)), "Constant(Integer(-9223372036854775808))"},
      {"integer product wraps", AF::mul(c(kMax), c(2)), "Constant(Integer(-2))"},
      {"no identity is removed", AF::add(x(1), c(0)),
       "AssocOp(Add, [DecVar(DecisionVarId(1)), Constant(Integer(0))])"},
      {"constants among non-constants stay apart", AF::add(AF::add(x(1), c(1)), c(2)),
       "AssocOp(Add, [DecVar(DecisionVarId(1)), Constant(Integer(1)), Constant(Integer(2))])"},
      {"a right sum is spliced", AF::add(x(1), AF::add(x(2), x(3))),
       "AssocOp(Add, [DecVar(DecisionVarId(1)), DecVar(DecisionVarId(2)), DecVar(DecisionVarId(3))])"},
      {"two sums are spliced in order", AF::add(AF::add(x(1), x(2)), AF::add(x(3), x(4))),
       "AssocOp(Add, [DecVar(DecisionVarId(1)), DecVar(DecisionVarId(2)), DecVar(DecisionVarId(3)), "
       "DecVar(DecisionVarId(4))])"},
      {"a sum inside a product stays nested", AF::mul(AF::add(x(1), x(2)), x(3)),
       "AssocOp(Mul, [AssocOp(Add, [DecVar(DecisionVarId(1)), DecVar(DecisionVarId(2))]), DecVar(DecisionVarId(3))])"},
      {"a minimum inside a maximum stays nested", AF::max(AF::min(x(1), x(2)), x(3)),
       "AssocOp(Max, [AssocOp(Min, [DecVar(DecisionVarId(1)), DecVar(DecisionVarId(2))]), DecVar(DecisionVarId(3))])"},
      {"subtraction never flattens",
       must(AF::binary_op(BinaryNumericOp::Sub, must(AF::binary_op(BinaryNumericOp::Sub, x(1), x(2))), x(3))),
       "NonAssocBinary(Sub, NonAssocBinary(Sub, DecVar(DecisionVarId(1)), DecVar(DecisionVarId(2))), "
       "DecVar(DecisionVarId(3)))"},
      {"max of integer and float constants", AF::max(c(2), f(3.5)), "Constant(Float(3.5))"},
      {"max with a variable", AF::max(x(1), c(2)), "AssocOp(Max, [DecVar(DecisionVarId(1)), Constant(Integer(2))])"},
      {"max of two integers stays an integer", AF::max(c(2), c(5)), "Constant(Integer(5))"},
      {"min ignores NaN", AF::min(f(nan), f(1.0)), "Constant(Float(1.0))"},
      {"abs of an integer constant", AF::unary_op(c(-3), UnaryNumericOp::Abs), "Constant(Integer(3))"},
      {"unary of a variable", AF::unary_op(x(1), UnaryNumericOp::Neg), "Unary(Neg, DecVar(DecisionVarId(1)))"},
      {"ceil of NaN saturates to 0", AF::unary_op(f(nan), UnaryNumericOp::Ceil), "Constant(Integer(0))"},
      {"sqrt of -1 folds to NaN", AF::unary_op(f(-1.0), UnaryNumericOp::Sqrt), "Constant(Float(NaN))"},
      {"7 / 2 is a float", must(AF::binary_op(BinaryNumericOp::Div, c(7), c(2))), "Constant(Float(3.5))"},
      {"2 ** -1 is a float", must(AF::binary_op(BinaryNumericOp::Pow, c(2), c(-1))), "Constant(Float(0.5))"},
      {"2 + 3 folds", must(AF::binary_op(BinaryNumericOp::Add, c(2), c(3))), "Constant(Integer(5))"},
      {"least integer % -1 is 0",
       must(AF::binary_op(BinaryNumericOp::Rem, c(std::numeric_limits<std::int64_t>::min()), c(-1))),
       "Constant(Integer(0))"},
      {"each operator builds its node", must(AF::binary_op(BinaryNumericOp::Pow, x(1), c(2))),
       "NonAssocBinary(Pow, DecVar(DecisionVarId(1)), Constant(Integer(2)))"},
      {"min through binary_op", must(AF::binary_op(BinaryNumericOp::Min, x(1), x(2))),
       "AssocOp(Min, [DecVar(DecisionVarId(1)), DecVar(DecisionVarId(2))])"},
      {"an empty associative node prints an empty list", AF::assoc(AssocOpKind::Add, {}), "AssocOp(Add, [])"},
      // A fold's starting constant meets the first element and stays when
      // that element is not a constant.
      {"a sum from 0 over x", AF::add(c(0), x(1)), "AssocOp(Add, [Constant(Integer(0)), DecVar(DecisionVarId(1))])"},
      {"a product from 1 over 2, x, 3", AF::mul(AF::mul(AF::mul(c(1), c(2)), x(1)), c(3)),
       "AssocOp(Mul, [Constant(Integer(2)), DecVar(DecisionVarId(1)), Constant(Integer(3))])"},
      {"a minimum over x, 4, y", AF::min(AF::min(x(1), c(4)), x(2)),
       "AssocOp(Min, [DecVar(DecisionVarId(1)), Constant(Integer(4)), DecVar(DecisionVarId(2))])"},
  };
  for (const auto& row : rows) EXPECT_EQ(dbg(row.built), row.debug) << row.what;
}

TEST(ArithmeticFunctionBuild, RemainderOfConstantsByZeroFails) {
  // Both operands are constants, so folding has to compute the remainder at once and reports the
  // failure while building, not later.
  auto r = AF::binary_op(BinaryNumericOp::Rem, c(7), c(0));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), typing::ConversionErrorKind::DivideByZero);
  EXPECT_EQ(r.error().message(), "Division by zero: `7 / 0`");
  // A float remainder by zero is NaN, not a failure.
  EXPECT_EQ(dbg(must(AF::binary_op(BinaryNumericOp::Rem, f(7.0), c(0)))), "Constant(Float(NaN))");
}

// The rows fix an asymmetry: max gives NaN when either side is NaN, whereas min gives the other
// number. Mixed kinds yield a float even when the integer wins, so max(2, 1.5) is 2.0.
TEST(NumberMaxMin, NaNAndSignedZeros) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Wraps the number in a constant function to reuse the debug text, which separates -0.0 from 0.0
  // and can show NaN; comparing doubles could do neither.
  auto show = [](Number n) { return dbg(AF::constant(n)); };
  struct Row {
    Number a, b;
    const char* max;
    const char* min;
  };
  // The zero rows show which side wins a tie: max returns the second operand and min the first, so
  // max(0.0, -0.0) is -0.0 and min(0.0, -0.0) is 0.0.
  Row rows[] = {
      {Number(2), Number(5), "Constant(Integer(5))", "Constant(Integer(2))"},
      {Number(2), Number(1.5), "Constant(Float(2.0))", "Constant(Float(1.5))"},
      {Number(1.0), Number(nan), "Constant(Float(NaN))", "Constant(Float(1.0))"},
      {Number(nan), Number(1.0), "Constant(Float(NaN))", "Constant(Float(1.0))"},
      {Number(nan), Number(3), "Constant(Float(NaN))", "Constant(Float(3.0))"},
      {Number(3), Number(nan), "Constant(Float(NaN))", "Constant(Float(3.0))"},
      {Number(nan), Number(nan), "Constant(Float(NaN))", "Constant(Float(NaN))"},
      {Number(0.0), Number(-0.0), "Constant(Float(-0.0))", "Constant(Float(0.0))"},
      {Number(-0.0), Number(0.0), "Constant(Float(0.0))", "Constant(Float(-0.0))"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(show(Number::max(row.a, row.b)), row.max) << show(row.a) << " " << show(row.b);
    EXPECT_EQ(show(Number::min(row.a, row.b)), row.min) << show(row.a) << " " << show(row.b);
  }
}

// Equal functions must hash alike or a hashed lookup would miss them. The second half asks more
// than a hash promises in general, since unequal values may collide; it holds for these chosen
// pairs.
TEST(ArithmeticFunctionCompare, EqualityAndHashAgree) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Pairs that must be equal and hash alike.
  std::vector<std::pair<AF, AF>> equal;
  // Numbers compare by value across kinds, so the hash may not depend on whether a number is
  // stored as an integer or a float.
  equal.emplace_back(c(1), f(1.0));
  // NaN equals NaN here whatever its sign, unlike the built-in comparison of doubles.
  equal.emplace_back(f(nan), f(-nan));
  equal.emplace_back(f(0.0), f(-0.0));
  // The same rule applied below the root: the operands 2 and 2.0 make equal sums.
  equal.emplace_back(AF::add(x(1), c(2)), AF::add(x(1), f(2.0)));
  equal.emplace_back(AF::unary_op(x(3), UnaryNumericOp::Sin), AF::unary_op(x(3), UnaryNumericOp::Sin));
  for (const auto& [a, b] : equal) {
    EXPECT_TRUE(a == b) << dbg(a) << " vs " << dbg(b);
    EXPECT_EQ(hash_of(a), hash_of(b)) << dbg(a);
  }
  // Pairs that differ in one place each.
  std::vector<std::pair<AF, AF>> unequal;
  unequal.emplace_back(f(nan), c(1));
  unequal.emplace_back(x(1), x(2));
  // Both carry the number 1, so only the node kind tells them apart.
  unequal.emplace_back(x(1), c(1));
  // Equality follows structure, not algebra: operands in another order make another function.
  unequal.emplace_back(AF::add(x(1), x(2)), AF::add(x(2), x(1)));
  unequal.emplace_back(AF::add(x(1), x(2)), AF::mul(x(1), x(2)));
  // The left side flattens to three operands of which the first two match the right side, so the
  // operand count must be part of the comparison and of the hash.
  unequal.emplace_back(AF::add(AF::add(x(1), x(2)), x(3)), AF::add(x(1), x(2)));
  unequal.emplace_back(must(AF::binary_op(BinaryNumericOp::Sub, x(1), x(2))),
                       must(AF::binary_op(BinaryNumericOp::Div, x(1), x(2))));
  unequal.emplace_back(AF::unary_op(x(3), UnaryNumericOp::Sin), AF::unary_op(x(3), UnaryNumericOp::Cos));
  for (const auto& [a, b] : unequal) {
    EXPECT_FALSE(a == b) << dbg(a) << " vs " << dbg(b);
    EXPECT_NE(hash_of(a), hash_of(b)) << dbg(a) << " vs " << dbg(b);
  }
}

TEST(ArithmeticFunctionCopy, CopiesAreDeepAndIndependent) {
  // This is (x1 + exp(x2)) / 3, which puts a binary, an associative and a unary node above its
  // leaves, so the copy has to descend through all three.
  AF original = must(AF::binary_op(BinaryNumericOp::Div, AF::add(x(1), AF::unary_op(x(2), UnaryNumericOp::Exp)), c(3)));
  AF copy = original;
  EXPECT_TRUE(copy == original);
  EXPECT_EQ(dbg(copy), dbg(original));
  // Building on the copy leaves the original as it was.
  const std::string before = dbg(original);
  // The copy is moved in, so add may take over its nodes; a node shared with the original would
  // show up as a change in the original's text.
  AF grown = AF::add(std::move(copy), x(9));
  EXPECT_EQ(dbg(original), before);
  // Assigning a subtree of a tree to that tree keeps the subtree.
  AF tree = AF::add(x(1), AF::unary_op(x(2), UnaryNumericOp::Neg));
  // The operand lives inside the tree being replaced, so it is copied into a temporary first.
  tree = AF(tree.as_assoc()->operands[1]);
  EXPECT_EQ(dbg(tree), "Unary(Neg, DecVar(DecisionVarId(2)))");
  AF inner = AF::unary_op(AF::unary_op(x(5), UnaryNumericOp::Neg), UnaryNumericOp::Abs);
  // The harder case: the source is moved from where it sits, inside the node being assigned to.
  // The assignment must detach the source before it releases the old children. The cast is needed
  // because as_unary gives only const access.
  inner = std::move(*const_cast<AF*>(inner.as_unary()->operand.get()));
  EXPECT_EQ(dbg(inner), "Unary(Neg, DecVar(DecisionVarId(5)))");
}

// Every kind of node moved into every kind of node: leaves, nodes with
// children, a compact product and a sum buffer take different paths.
TEST(ArithmeticFunctionMove, EveryKindIntoEveryKind) {
  auto is_plain_leaf = [](const AF& a) { return a.kind() == AF::Kind::DecVar || a.kind() == AF::Kind::Constant; };
  using Make = AF (*)();
  // Factories rather than values, since the loops below consume their functions and need a fresh
  // one for each pairing.
  const Make makes[] = {
      [] { return x(3); },
      [] { return f(0.5); },
      [] { return AF::mul(c(3), x(1)); },
      [] { return AF::unary_op(x(2), UnaryNumericOp::Exp); },
      [] { return must(AF::binary_op(BinaryNumericOp::Sub, x(1), AF::unary_op(x(2), UnaryNumericOp::Neg))); },
      [] { return AF::min(x(1), AF::max(x(2), c(4))); },
      [] {
        // Growing a variable in place with a scaled variable and a constant is what yields a sum
        // buffer.
        AF s = x(1);
        s.add_in_place(AF::mul(x(2), f(2.5)));
        s.add_in_place(c(4));
        return s;
      },
  };
  // The two compact kinds are picked by position, so these indices must follow any change to the
  // list. Without the checks the loops could pass while never touching the compact forms.
  ASSERT_NE(makes[2]().as_scaled_var(), nullptr);
  ASSERT_NE(makes[6]().as_sum_buffer(), nullptr);
  for (Make make_src : makes) {
    const std::string expected = dbg(make_src());
    // Built before any move, as the reference for growing the moved function at the end of the
    // loop.
    const AF grown = AF::add(make_src(), x(9));
    // Seven kinds into seven gives 49 pairs, including a kind moved into its own kind.
    for (Make make_dst : makes) {
      AF src = make_src();
      AF dst = make_dst();
      dst = std::move(src);
      EXPECT_EQ(dbg(dst), expected);
      // The moved-from node is a leaf that can be read and reused.
      EXPECT_TRUE(is_plain_leaf(src)) << dbg(src);
      // Copying and comparing both read the moved-from node, so it must hold a valid state and not
      // merely be destructible.
      EXPECT_TRUE(AF(src) == src);
      // Assigning to the moved-from node must work like assigning to any other, whatever kind the
      // new content has.
      src = make_dst();
      EXPECT_EQ(dbg(src), dbg(make_dst()));
    }
    // Move construction is tested apart from the assignments above, as it has no old content to
    // release.
    AF src = make_src();
    AF moved(std::move(src));
    EXPECT_TRUE(is_plain_leaf(src)) << dbg(src);
    // A moved sum buffer still grows in place.
    moved.add_in_place(x(9));
    EXPECT_TRUE(moved == grown) << dbg(moved) << " vs " << dbg(grown);
  }
}

// The alternate form puts each part on its own line, indents by four spaces per level and ends
// parts with a comma.
TEST(ArithmeticFunctionDebug, AlternateLayoutMatchesTheBuilders) {
  AF a = AF::add(x(3), AF::unary_op(x(4), UnaryNumericOp::Neg));
  EXPECT_EQ(ast::debug(a, true),
            "AssocOp(\n"
            "    Add,\n"
            "    [\n"
            "        DecVar(\n"
            "            DecisionVarId(\n"
            "                3,\n"
            "            ),\n"
            "        ),\n"
            "        Unary(\n"
            "            Neg,\n"
            "            DecVar(\n"
            "                DecisionVarId(\n"
            "                    4,\n"
            "                ),\n"
            "            ),\n"
            "        ),\n"
            "    ],\n"
            ")");
  // Nested inside another form, the function follows its indentation.
  std::vector<AF> list;
  // Inside the list the constant starts one level deeper, and its inner lines must shift with it.
  list.push_back(c(2));
  EXPECT_EQ(ast::debug(list, true),
            "[\n"
            "    Constant(\n"
            "        Integer(\n"
            "            2,\n"
            "        ),\n"
            "    ),\n"
            "]");
  EXPECT_EQ(ast::debug(DecisionVarId(7)), "DecisionVarId(7)");
  EXPECT_EQ(ast::debug(x(7)), "DecVar(DecisionVarId(7))");
}

// A constant times a variable is held without an operand list; it must read
// as the product node in every walk, and a product built on it must splice
// that node's operands.
TEST(ArithmeticFunctionCompact, ConstantTimesVariableReadsAsItsProductNode) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The built side goes through mul, which may choose the compact form; the node side is given its
  // operand list outright through assoc.
  struct Row {
    AF built;
    AF node;
  };
  auto mul = [](AF a, AF b) { return AF::mul(std::move(a), std::move(b)); };
  auto node = [](std::vector<AF> ops) { return AF::assoc(AssocOpKind::Mul, std::move(ops)); };
  // Pushes the operands one by one because an initializer list would copy them: its elements are
  // const and cannot be moved from.
  auto ops = [](auto... a) {
    std::vector<AF> v;
    (v.push_back(std::move(a)), ...);
    return v;
  };
  std::vector<Row> rows;
  rows.push_back({mul(c(3), x(1)), node(ops(c(3), x(1)))});
  rows.push_back({mul(x(1), f(2.5)), node(ops(x(1), f(2.5)))});
  // A NaN coefficient can be tested with equality only because NaN equals NaN for these functions.
  rows.push_back({mul(f(nan), x(4)), node(ops(f(nan), x(4)))});
  // Once x2 joins, the product has three operands, so the scaled variable 3*x1 must be taken apart
  // into 3 and x1 rather than kept as a nested product.
  rows.push_back({mul(mul(c(3), x(1)), x(2)), node(ops(c(3), x(1), x(2)))});
  // The compact product sits on the right here, and its operands must follow x2 in their own
  // order: x2, x1, -1.
  rows.push_back({mul(x(2), mul(x(1), c(-1))), node(ops(x(2), x(1), c(-1)))});
  // Both sides are compact. The constants 2 and 5 stay apart in the result and are not folded to
  // 10.
  rows.push_back({mul(mul(c(2), x(1)), mul(x(3), c(5))), node(ops(c(2), x(1), x(3), c(5)))});
  for (const Row& r : rows) {
    // The kind reported is that of the product node, so code that switches on it needs no case for
    // the compact form.
    EXPECT_EQ(r.built.kind(), AF::Kind::AssocOp);
    // Equality is asked in both directions because the two sides may be stored differently.
    EXPECT_TRUE(r.built == r.node) << dbg(r.node);
    EXPECT_TRUE(r.node == r.built) << dbg(r.node);
    EXPECT_EQ(hash_of(r.built), hash_of(r.node)) << dbg(r.node);
    EXPECT_EQ(dbg(r.built), dbg(r.node));
    EXPECT_EQ(ast::debug(r.built, true), ast::debug(r.node, true));
    const AF copy = r.built;
    EXPECT_TRUE(copy == r.node);
    // Inside a sum it is one operand, as the node is.
    AF sum = AF::add(x(9), r.built);
    sum.add_in_place(AF(r.built));
    const AF expected = AF::add(AF::add(x(9), AF(r.node)), AF(r.node));
    EXPECT_EQ(dbg(sum), dbg(expected));
    EXPECT_EQ(hash_of(sum), hash_of(expected));
  }
  // Confirms that mul does choose the compact form; otherwise the rows above would only compare
  // plain nodes with each other.
  EXPECT_NE(mul(c(3), x(1)).as_scaled_var(), nullptr);
  // The compact form has to remember whether the number came first, since 3*x1 and x1*3 are
  // different functions.
  EXPECT_FALSE(mul(c(3), x(1)) == mul(x(1), c(3)));
  EXPECT_FALSE(mul(c(3), x(1)) == mul(c(3), x(2)));
}

// A sum grown one leaf at a time is held as a flat buffer; every reader and
// every later operator meets the AssocOp(Add) node it stands for.
TEST(ArithmeticFunctionCompact, SumBufferReadsAsItsSumNode) {
  auto ops = [](auto... a) {
    std::vector<AF> v;
    (v.push_back(std::move(a)), ...);
    return v;
  };
  // 0 + 3*x1 + x2*2.5 + x1 + 4 + x2*x1 + products of a number and two
  // variables (the number first, between, last; the largest second id an
  // entry holds), as a fold builds it and as its node.
  constexpr std::uint64_t kLargest = AF::SumEntry::kMaxScaledPairId;
  // Returns a new buffer on each call. The leading 0 stays as an operand, because the first thing
  // added to it is not a constant.
  auto buffer = [] {
    AF s = c(0);
    s.add_in_place(AF::mul(c(3), x(1)));
    s.add_in_place(AF::mul(x(2), f(2.5)));
    s.add_in_place(x(1));
    // Comes after a variable, so it is kept as an entry of its own and is not folded into the
    // leading 0.
    s.add_in_place(c(4));
    s.add_in_place(AF::mul(x(2), x(1)));
    s.add_in_place(AF::mul(AF::mul(f(1.5), x(3)), x(4)));
    // Splicing gives x4, -2, x3, with the number between the variables; an entry has to keep that
    // position.
    s.add_in_place(AF::mul(x(4), AF::mul(c(-2), x(3))));
    s.add_in_place(AF::mul(AF::mul(x(1), x(2)), c(5)));
    // Combines the edge cases of an entry: the largest id it can hold, the same variable twice,
    // and a coefficient whose minus sign only the debug text reveals.
    s.add_in_place(AF::mul(AF::mul(x(kLargest), f(-0.0)), x(kLargest)));
    return s;
  };
  // The same ten operands in the same order, handed to assoc as a complete list, so that no
  // in-place growth is involved on this side.
  const AF node = AF::assoc(
      AssocOpKind::Add,
      ops(c(0), AF::mul(c(3), x(1)), AF::mul(x(2), f(2.5)), x(1), c(4), AF::assoc(AssocOpKind::Mul, ops(x(2), x(1))),
          AF::assoc(AssocOpKind::Mul, ops(f(1.5), x(3), x(4))), AF::assoc(AssocOpKind::Mul, ops(x(4), c(-2), x(3))),
          AF::assoc(AssocOpKind::Mul, ops(x(1), x(2), c(5))),
          AF::assoc(AssocOpKind::Mul, ops(x(kLargest), f(-0.0), x(kLargest)))));
  // Without this the comparisons below could pass on two plain nodes and prove nothing about the
  // buffer.
  ASSERT_NE(buffer().as_sum_buffer(), nullptr);
  EXPECT_EQ(buffer().kind(), AF::Kind::AssocOp);
  // Each reader on a buffer that no other reader has seen yet.
  EXPECT_TRUE(buffer() == node);
  EXPECT_TRUE(node == buffer());
  // The shorter sum matches the buffer's first two operands, so a comparison that stopped at the
  // shorter end would wrongly accept it.
  EXPECT_FALSE(buffer() == AF::assoc(AssocOpKind::Add, ops(c(0), AF::mul(c(3), x(1)))));
  EXPECT_EQ(hash_of(buffer()), hash_of(node));
  EXPECT_EQ(dbg(buffer()), dbg(node));
  EXPECT_EQ(ast::debug(buffer(), true), ast::debug(node, true));
  AF copy = buffer();
  const AF copied = copy;
  // Grows the function that was copied from, to show that the copy shares no entries with it.
  copy.add_in_place(x(5));
  EXPECT_TRUE(copied == node);
  // Later operators, on the buffer and on the node.
  using Op = AF (*)(AF);
  // Every operator takes its function by value, so the same list can run on a buffer and on a copy
  // of the node, and the two outcomes are compared.
  const Op later[] = {
      [](AF s) { return AF::add(std::move(s), x(7)); },
      [](AF s) { return AF::add(x(7), std::move(s)); },
      [](AF s) { return AF::add(AF(s), std::move(s)); },
      [](AF s) { return AF::add(std::move(s), AF::mul(x(1), x(2))); },
      [](AF s) { return AF::mul(std::move(s), c(2)); },
      [](AF s) { return AF::min(x(3), std::move(s)); },
      [](AF s) { return AF::non_assoc(NonAssocBinaryOp::Sub, std::move(s), x(1)); },
      [](AF s) {
        // The added function is itself a sum, so it is not a single entry to append.
        s.add_in_place(AF::add(x(8), x(9)));
        return s;
      },
      [](AF s) {
        // A product followed by a plain variable, to check that the sum still grows correctly
        // after a product was added.
        s.add_in_place(AF::mul(x(8), x(9)));
        s.add_in_place(x(8));
        return s;
      },
  };
  for (Op op : later) {
    // A new buffer for each operator, because the operator consumes it and an earlier one could
    // have changed how it is stored.
    const AF from_buffer = op(buffer());
    const AF from_node = op(AF(node));
    EXPECT_EQ(dbg(from_buffer), dbg(from_node));
    EXPECT_EQ(hash_of(from_buffer), hash_of(from_node)) << dbg(from_node);
    EXPECT_TRUE(from_buffer == from_node) << dbg(from_node);
  }
  // A second id beyond what an entry holds, two numbers or three variables
  // in a product: the sum becomes its node, equal to the node built alone.
  const AF odd_products[] = {
      AF::mul(AF::mul(c(2), x(1)), x(kLargest + 1)),
      AF::mul(AF::mul(c(2), x(1)), c(3)),
      AF::mul(AF::mul(x(1), x(2)), x(3)),
  };
  for (const AF& odd : odd_products) {
    AF s = buffer();
    s.add_in_place(AF(odd));
    // The null pointer shows that the sum has left the buffer form. The comparisons after it check
    // that no operand was lost or reordered on the way.
    EXPECT_EQ(s.as_sum_buffer(), nullptr) << dbg(odd);
    // The expected sum starts from the plain node and takes the same product, so the two sides
    // differ only in how they were stored before.
    AF expected = AF(node);
    expected.add_in_place(AF(odd));
    EXPECT_TRUE(s == expected) << dbg(odd);
    EXPECT_EQ(dbg(s), dbg(expected));
  }
  // Two constants still fold rather than start a buffer.
  AF constants = c(2);
  // Gives 2 + 0.5 = 2.5 as one constant, the same result as add.
  constants.add_in_place(f(0.5));
  EXPECT_EQ(dbg(constants), dbg(f(2.5)));
}

// A greater-or-equal swaps its sides so that the result still reads as at most zero: x1 >= 5
// becomes 5 - x1 <= 0. The other two senses keep left minus right. In the last row 1 minus the
// least integer wraps to -9223372036854775807.
TEST(NormalizeComparison, SidesMoveLeftOfZero) {
  using model::ConstraintSense;
  struct Row {
    ConstraintSense sense;
    AF lhs, rhs;
    const char* debug;
  };
  Row rows[] = {
      {ConstraintSense::GreaterThanEq, x(1), c(5),
       "(LessThanOrEqualToZero, NonAssocBinary(Sub, Constant(Integer(5)), DecVar(DecisionVarId(1))))"},
      {ConstraintSense::LessThanEq, x(1), c(5),
       "(LessThanOrEqualToZero, NonAssocBinary(Sub, DecVar(DecisionVarId(1)), Constant(Integer(5))))"},
      {ConstraintSense::Equal, c(2), c(3), "(EqualToZero, Constant(Integer(-1)))"},
      {ConstraintSense::Equal, c(2), f(0.5), "(EqualToZero, Constant(Float(1.5)))"},
      {ConstraintSense::GreaterThanEq, c(std::numeric_limits<std::int64_t>::min()), c(1),
       "(LessThanOrEqualToZero, Constant(Integer(-9223372036854775807)))"},
  };
  // The rows are taken by non-const reference because their sides are moved into the call.
  for (auto& row : rows) {
    auto [eq, fn] = normalize_comparison(row.sense, std::move(row.lhs), std::move(row.rhs));
    // Printing the pair checks the sense and the function in one string.
    EXPECT_EQ(ast::debug(std::make_pair(eq, fn)), row.debug);
  }
}

// The instance function of a comparison, made from both sides where they
// are, is the conversion of the normalised node: the same function, or the
// same first failure (the minuend's before the subtrahend's).
TEST(NormalizeComparison, InstanceFunctionIsTheConvertedDifference) {
  using model::ConstraintSense;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* what;
    ConstraintSense sense;
    AF lhs, rhs;
  };
  // In the rows refused on both sides the order shows: for less-or-equal the minuend is the left
  // side, so the NaN failure must come first, and for greater-or-equal it is the right side, so
  // the infinity does.
  Row rows[] = {
      {"a difference against an integer", ConstraintSense::GreaterThanEq, AF::add(x(1), AF::mul(c(-1), x(2))), c(3)},
      {"less or equal", ConstraintSense::LessThanEq, AF::add(x(1), x(2)), c(0)},
      {"equal, a float side", ConstraintSense::Equal, f(2.5), AF::mul(f(0.5), x(4))},
      {"terms that cancel", ConstraintSense::GreaterThanEq, AF::add(x(1), c(1)), AF::add(x(1), c(1))},
      {"a constant below the zero threshold", ConstraintSense::LessThanEq, x(3), f(1e-300)},
      {"a quadratic side", ConstraintSense::GreaterThanEq, AF::mul(x(1), x(2)), AF::add(x(1), f(0.25))},
      {"two constants", ConstraintSense::GreaterThanEq, c(2), f(0.5)},
      {"refused on both sides, the minuend's first", ConstraintSense::LessThanEq, AF::mul(f(nan), x(1)),
       AF::mul(f(inf), x(2))},
      {"refused on both sides, swapped", ConstraintSense::GreaterThanEq, AF::mul(f(nan), x(1)),
       AF::mul(f(inf), x(2))},
      {"a refused constant side", ConstraintSense::GreaterThanEq, x(1), f(nan)},
  };
  // Reduces success and failure to one string, so a row needs no flag for whether it should fail,
  // and two failures count as the same only if their messages match.
  auto text = [](const FunctionConversionResult& r) {
    return r.ok() ? r.value().to_string() : "failure: " + r.error().message();
  };
  for (const Row& row : rows) {
    // The sides are passed without moving, since both routes need them.
    auto [node_equality, node] = normalize_comparison(row.sense, row.lhs, row.rhs);
    auto [equality, function] = normalized_instance_function(row.sense, row.lhs, row.rhs);
    EXPECT_EQ(equality, node_equality) << row.what;
    // The expected text comes from converting the difference node, so the rows carry no expected
    // output of their own.
    EXPECT_EQ(text(function), text(into_zelqa_function(node))) << row.what;
  }
}

}  // namespace arithmetic_function_test
}  // namespace corvane::compiler
