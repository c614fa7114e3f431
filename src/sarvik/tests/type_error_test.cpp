// The messages of type errors, each kind with its exact text.
#include <gtest/gtest.h>

#include <memory>

#include "sarvik/front_end/type_error.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/internal_error.h"

namespace type_error_test {

using sarvik::TypeError;
using K = sarvik::TypeError::Kind;

// The shared host with the declared sort R; read only.
front_end_test_host::TestHost& host() {
  // Built once, on the first call; the lambda is there because adding R takes a statement whose
  // result must be checked. If it throws, the static stays uninitialised and the next call tries
  // again.
  static front_end_test_host::TestHost shared = [] {
    front_end_test_host::TestHost made;
    // Only the non-unionable row needs R: the sorts in the other rows are already in a new host.
    if (!made.add_arcsort(std::make_shared<sarvik::EqSort>("R"), sarvik::Span()).ok()) {
      throw corvane::InternalError("the sort R was refused");
    }
    return made;
  }();
  return shared;
}
sarvik::SortPtr sort(const char* name) { return host().sort(name); }

TEST(TypeError, Messages) {
  sarvik::Parser parser;
  // No file name is passed, and the expected displays accordingly start with line and columns
  // alone.
  auto commands = sarvik::parse_program(parser, std::nullopt, "(f x 1)");
  ASSERT_TRUE(commands.ok());
  // A bare expression at top level parses as an action command holding an expression node, hence
  // the two unwrapping steps.
  const sarvik::Expr call = commands.value()[0].as<sarvik::Command::Action>().action.as<sarvik::Action::ExprNode>().expr;
  // This is the span of x, which sits at offset 3 of the text. Displays count columns from one and
  // include the last, giving 1:4-4, while the debug form prints the half-open range 3..4.
  const sarvik::Span span = call.as_call().args[0].span();
  // The order matters, since entries 2, 3 and 24 are used by index below. The "In" line quotes the
  // source under the span, while the message uses the name passed in, so the nested UndefinedSort
  // row shows x above and y below. Function type mismatches and the alternatives' headline have no
  // span line. An empty input list leaves two spaces before the arrow, and each alternative is
  // indented on its first line only and ends with a line feed.
  const std::pair<TypeError, std::string> rows[] = {
      {TypeError::arity(call, 2), "In 1:1-7: (f x 1)\nArity mismatch, expected 2 args: (f x 1)"},
      {TypeError::mismatch(call, sort("i64"), sort("f64")),
       "In 1:1-7: (f x 1)\n Expect expression (f x 1) to have type i64, but get type f64"},
      {TypeError::named(K::Unbound, "x", span), "In 1:4-4: x\nUnbound symbol x"},
      {TypeError::named(K::Ungrounded, "x", span), "In 1:4-4: x\nVariable x is ungrounded"},
      {TypeError::named(K::UndefinedSort, "x", span), "In 1:4-4: x\nUndefined sort x"},
      {TypeError::named(K::UnboundFunction, "x", span), "In 1:4-4: x\nUnbound function x"},
      {TypeError::named(K::ProveExistsRequiresConstructor, "x", span),
       "In 1:4-4: x\nprove-exists requires constructor function, but x is not a constructor"},
      {TypeError::named(K::FunctionAlreadyBound, "x", span), "In 1:4-4: x\nFunction already bound x"},
      {TypeError::named(K::SortAlreadyBound, "x", span), "In 1:4-4: x\nSort x already declared."},
      {TypeError::named(K::PrimitiveAlreadyBound, "x", span), "In 1:4-4: x\nPrimitive x already declared."},
      {TypeError::function_type_mismatch(sort("i64"), {}, sort("f64"), {}),
       "Function type mismatch: expected  => i64, actual  => f64"},
      {TypeError::function_type_mismatch(sort("i64"), {sort("i64"), sort("String")}, sort("f64"), {sort("bool")}),
       "Function type mismatch: expected i64, String => i64, actual bool => f64"},
      {TypeError::named(K::PresortNotFound, "x", span), "In 1:4-4: x\nPresort x not found."},
      {TypeError::inference_failure(call), "In 1:1-7: (f x 1)\nFailed to infer a type for: (f x 1)"},
      {TypeError::named(K::AlreadyDefined, "x", span), "In 1:4-4: x\nVariable x was already defined"},
      {TypeError::named(K::ConstructorOutputNotSort, "x", span),
       "In 1:4-4: x\nThe output type of constructor function x must be sort"},
      {TypeError::named(K::LookupInRuleDisallowed, "x", span),
       "In 1:4-4: x\nValue lookup of non-constructor function x in rule is disallowed."},
      {TypeError::named(K::SetConstructorDisallowed, "x", span),
       "In 1:4-4: x\nCannot set constructor x. Use `union` instead or declare x as a function."},
      {TypeError::all_alternative_failed({}), "All alternative definitions considered failed\n"},
      {TypeError::all_alternative_failed(
           {TypeError::named(K::Unbound, "x", span), TypeError::named(K::UndefinedSort, "y", span)}),
       "All alternative definitions considered failed\n  In 1:4-4: x\nUnbound symbol x\n  In 1:4-4: x\nUndefined sort y\n"},
      {TypeError::sort_union(K::NonEqsortUnion, sort("i64"), span), "In 1:4-4: x\nCannot union values of sort i64"},
      {TypeError::sort_union(K::NonUnionableSort, sort("R"), span),
       "In 1:4-4: x\nCannot union values of sort R because it is marked as non-unionable (e.g. from a relation)"},
      {TypeError::named(K::TermConstructorNoInputs, "x", span),
       "In 1:4-4: x\nView table x with :term-constructor must have at least one input (the e-class)."},
      {TypeError::named(K::NonGlobalPrefixed, "$x", span), "In 1:4-4: x\nNon-global variable `$x` must not start with `$`."},
      {TypeError::named(K::GlobalMissingPrefix, "x", span), "In 1:4-4: x\nGlobal `x` must start with `$`."},
  };
  // The debug form names the kind and its fields, which tells a failing row apart when the texts
  // are close.
  for (const auto& [error, message] : rows) EXPECT_EQ(error.to_string(), message) << error.debug_string();
  // The separator goes between entries only, so the list does not end with a line feed.
  EXPECT_EQ(sarvik::fmt_type_error_list({rows[2].first, rows[3].first}, "\n"),
            "In 1:4-4: x\nUnbound symbol x\nIn 1:4-4: x\nVariable x is ungrounded");
  // Debug forms come in two styles: this kind prints its fields by position, the one on the next
  // check prints them by name.
  EXPECT_EQ(rows[2].first.debug_string(), "Unbound(\"x\", Text(3..4))");
  EXPECT_EQ(rows[24].first.debug_string(), "GlobalMissingPrefix { name: \"x\", span: Text(3..4) }");
  // An arity error is made from a call and an expected count, which a name and a span cannot
  // supply, so asking for that kind here is an internal error.
  EXPECT_THROW((void)TypeError::named(K::Arity, "x", span), corvane::InternalError);
}

}  // namespace type_error_test
