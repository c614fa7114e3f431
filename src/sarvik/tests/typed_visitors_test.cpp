// Typed expressions back to plain ones, and the search for an action that
// reads a custom function.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sarvik/front_end/desugared_command.h"
#include "sarvik/front_end/typed_visitors.h"
#include "support/tests/deep_depth.h"

namespace typed_visitors_test {

using sarvik::DeclSubtype;
using sarvik::ResolvedAction;
using sarvik::ResolvedCall;
using sarvik::ResolvedCommand;
using sarvik::ResolvedExpr;
using sarvik::Span;

// The fixture gives this sort to every variable, input and output, so only names, subtypes and
// spans differ between nodes.
const sarvik::SortPtr kSort = std::make_shared<sarvik::EqSort>("M");

// A text span per node, so the search's answer can be told apart.
struct Fixture {
  // Each character is its own offset, so the text under at(2) is "2" and a found span can be
  // compared as a digit.
  std::shared_ptr<const sarvik::SrcFile> file = sarvik::SrcFile::make(std::nullopt, "0123456789");
  sarvik::TypeInfo type_info;
  // This entry is what makes $g a declared global. Its call is built as a custom function like f,
  // so the search can tell them apart only through the type info.
  Fixture() { type_info.global_sorts().insert({"$g", kSort}); }

  // Covers one character, which holds for i from 0 to 9, the length of the file's text.
  Span at(std::size_t i) const { return Span::text(file, i, i + 1); }
  ResolvedCall head(const char* name, DeclSubtype subtype, std::size_t arity) const {
    return ResolvedCall::func(sarvik::FuncType{name, subtype, std::vector<sarvik::SortPtr>(arity, kSort), kSort});
  }
  ResolvedExpr var(const char* name) const { return ResolvedExpr::var(at(0), sarvik::ResolvedVar{name, kSort, false}); }
  ResolvedExpr call(const char* name, DeclSubtype subtype, std::vector<ResolvedExpr> args, std::size_t where) const {
    // The size is read in a statement of its own: in one call expression, args could be moved from
    // before its size was taken.
    auto h = head(name, subtype, args.size());
    return ResolvedExpr::call(at(where), std::move(h), std::move(args));
  }
  // C is a constructor, f a custom function, $g a declared global.
  ResolvedExpr C(ResolvedExpr a, std::size_t where = 1) const {
    // Filled with push_back because the elements of an initializer list are const and would be
    // copied instead of moved.
    std::vector<ResolvedExpr> args;
    args.push_back(std::move(a));
    return call("C", DeclSubtype::Constructor, std::move(args), where);
  }
  ResolvedExpr f(ResolvedExpr a, std::size_t where = 2) const {
    std::vector<ResolvedExpr> args;
    args.push_back(std::move(a));
    return call("f", DeclSubtype::Custom, std::move(args), where);
  }
  // A global is a call without arguments, not a variable.
  ResolvedExpr g() const { return call("$g", DeclSubtype::Custom, {}, 3); }
};

TEST(TypedVisitors, ToUntyped) {
  Fixture fx;
  EXPECT_EQ(sarvik::to_untyped(fx.g()).to_string(), sarvik::Expr::call(Span(), "$g", {}).to_string());
  const ResolvedExpr nested = fx.C(fx.f(fx.var("x")));
  const sarvik::Expr plain = sarvik::to_untyped(nested);
  // The expected side has default spans while the converted one has text spans, so equality does
  // not compare them. The next check shows separately that the span was kept: offset 1 is column
  // 2.
  EXPECT_EQ(plain, sarvik::Expr::call(Span(), "C", {sarvik::Expr::call(Span(), "f", {sarvik::Expr::var(Span(), "x")})}));
  EXPECT_EQ(plain.span().to_string(), "In 1:2-2: 1");
  const sarvik::ResolvedFact eq = sarvik::ResolvedFact::eq(fx.at(4), fx.var("x"), fx.g());
  // A call without arguments prints a space after its head, hence "($g )".
  EXPECT_EQ(sarvik::to_untyped(eq).to_string(), "(= x ($g ))");
  EXPECT_EQ(sarvik::to_untyped(sarvik::ResolvedFact::fact(fx.C(fx.var("y")))).to_string(), "(C y)");
}

TEST(TypedVisitors, FindCustomLookup) {
  Fixture fx;
  // Gives the digit under the found span, or "none". The digit is copied into a string, so the
  // result does not depend on the span once the lambda returns.
  auto found = [&](const ResolvedExpr& e) -> std::string {
    auto span = sarvik::find_custom_lookup(e, fx.type_info);
    return span ? std::string(span->string()) : "none";
  };
  EXPECT_EQ(found(fx.var("x")), "none");
  EXPECT_EQ(found(fx.C(fx.var("x"))), "none");
  // A declared global is looked through, and so are its arguments' calls.
  EXPECT_EQ(found(fx.g()), "none");
  EXPECT_EQ(found(fx.C(fx.g())), "none");
  // The answer is the span of the call to f itself, offset 2, and not that of its argument at 0.
  EXPECT_EQ(found(fx.f(fx.var("x"))), "2");
  // Nested under a constructor; the outermost custom call is the answer.
  EXPECT_EQ(found(fx.C(fx.f(fx.f(fx.var("x"), 5)))), "2");
}

TEST(TypedVisitors, ActionsReadingCustomFunctions) {
  Fixture fx;
  auto expr_action = [&](ResolvedExpr e) { return ResolvedAction(ResolvedAction::ExprNode{fx.at(0), std::move(e)}); };
  // The head comes first and the body second, and the rows depend on it: the same call to f counts
  // in the head and is ignored in the body.
  auto rule = [&](std::vector<ResolvedAction> head, std::vector<sarvik::ResolvedFact> body) {
    return ResolvedCommand(ResolvedCommand::Rule{fx.at(0), std::move(head), std::move(body), "r", ""});
  };
  struct Row {
    ResolvedCommand command;
    bool reads;
    const char* why;
  };
  // Rows are pushed one at a time so that the commands are moved in.
  std::vector<Row> rows;
  rows.push_back({rule({expr_action(fx.f(fx.var("x")))}, {}), true, "a custom call in an action"});
  rows.push_back({rule({expr_action(fx.C(fx.var("x")))}, {}), false, "a constructor call"});
  rows.push_back({rule({expr_action(fx.C(fx.var("x")))}, {sarvik::ResolvedFact::fact(fx.f(fx.var("x")))}), false,
                  "a custom call in the body"});
  rows.push_back({rule({expr_action(fx.g())}, {}), false, "a declared global"});
  rows.push_back({rule({expr_action(fx.C(fx.f(fx.var("x"))))}, {}), true, "nested in a constructor's arguments"});
  // An action outside a rule counts as well, and so does a custom call in either operand of a
  // union; here it is the second.
  rows.push_back({ResolvedCommand(ResolvedCommand::Action_{ResolvedAction(
                      ResolvedAction::UnionNode{fx.at(0), fx.var("x"), fx.f(fx.var("y"))})}),
                  true, "a top-level union"});
  // Built on its own first and then moved into the box that the fail command owns. The search has
  // to look inside that command to find the action.
  ResolvedCommand inner(ResolvedCommand::Action_{expr_action(fx.f(fx.var("x")))});
  rows.push_back({ResolvedCommand(ResolvedCommand::Fail{fx.at(0), sarvik::Box<ResolvedCommand>(std::move(inner))}), true,
                  "through fail"});
  // The extracted expression does call f, but the command holds no action, so the answer is false.
  rows.push_back({ResolvedCommand(ResolvedCommand::Extract{fx.at(0), fx.f(fx.var("x")), fx.var("n")}), false,
                  "not an action"});
  for (const auto& row : rows) EXPECT_EQ(sarvik::actions_read_custom_function(row.command, fx.type_info), row.reads) << row.why;
}

TEST(TypedVisitors, DeepChain) {
  // Puts the search, the conversion and the release of both trees through a nesting as deep as the
  // shared helper asks for.
  Fixture fx;
  ResolvedExpr chain = fx.var("z");
  const auto depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  // The chain is moved into each new call, so a step does not copy the levels built so far.
  for (std::size_t i = 0; i < depth; ++i) chain = fx.C(std::move(chain));
  // The custom call goes on the outside, so the answer is its own offset, 2, however long the
  // chain beneath it is.
  chain = fx.f(std::move(chain));
  EXPECT_EQ(sarvik::find_custom_lookup(chain, fx.type_info)->string(), "2");
  const sarvik::Expr plain = sarvik::to_untyped(chain);
  // The variable and the outer f add one level each to the calls of C: with a depth of 3 that
  // would be 1 + 3 + 1 = 5.
  EXPECT_EQ(plain.depth(), depth + 2);
}

}  // namespace typed_visitors_test
