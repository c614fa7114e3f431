// Making single constraints and families against a problem's namespace,
// reading them back, and registering them under their names.
#include <functional>

#include <gtest/gtest.h>

#include "corvane_model/tests/problem_fixtures.h"

namespace corvane::model::testing {
namespace problem_constraint_test {

// A span that the other nodes in these tests do not use, so finding it again proves that it came
// from the operator.
SrcSpan op_span() { return span(7); }

// Wraps a body in a lambda over a pair pattern. The pattern binds two variables, which is what
// makes a family built from it count two subscripts, even if the body uses neither.
LExpr tuple_lambda(LExpr body) {
  return u_lam_pattern(LPattern(Pattern::tuple({LPattern(Pattern::bvar(0)), LPattern(Pattern::bvar(1))})),
                       std::move(body));
}

// A domain with the single element (1, 2), matching the two-part pattern of tuple_lambda.
LExpr pairs() { return u_list({u_tuple({u_int(1), u_int(2)})}); }

// Each row must fail with its code and leave the problem as it was. The expressions are untyped,
// so typing errors (E-TE) and model errors (E-MD) both surface through the same call.
TEST(SingleConstraint, Refusals) {
  struct Case {
    const char* what;
    LExpr expression;
    const char* code;
    const char* message_part;
  };
  Problem p = sample_problem();
  // Adds a scalar whose data type is a category label, needed by the row that compares labels: the
  // operator == is allowed there, but the operand type is not.
  must(p.namespace_.insert_placeholder(
      Located<Placeholder>(Placeholder{Symbol::intern("lab"),
                                       PlaceholderRepr{PlaceholderRepr::Array{Located<std::uint64_t>(0), std::nullopt, false}},
                                       PlaceholderDtype::category_label(Symbol::intern("C")), std::nullopt, std::nullopt})));
  // `!=` and `<` are refused for their operator, although both operands are fine. A nested
  // comparison is refused on either side. The dictionary with an array as its value contains no
  // nested comparison, yet gives the same code and text, so that message alone does not tell which
  // case occurred.
  const Case cases[] = {
      {"not a comparison", u_add(u_var("x"), u_int(1)), "E-MD0007",
       "A constraint must be defined by a comparison expression such as `x + y <= b`, but got `x + 1`."},
      {"not equal", u_cmp(ComparisonOp::Neq, u_var("x"), u_int(1)), "E-TE0504",
       "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `!=`"},
      {"less than", u_cmp(ComparisonOp::Lt, u_var("x"), u_int(1)), "E-TE0504", "but got `<`"},
      {"jagged arrays", u_le(u_var("J"), u_var("J")), "E-MD0004", ""},
      {"a side that is a comparison", u_le(u_le(u_var("x"), u_int(1)), u_int(1)), "E-MD0003",
       "Nested comparisons are not supported in constraints yet."},
      {"a right side that is a comparison", u_le(u_int(1), u_cmp(ComparisonOp::Eql, u_var("x"), u_int(1))),
       "E-MD0003", ""},
      {"a dictionary of arrays", u_le(u_dict({{u_int(1), u_var("v")}}), u_int(1)), "E-MD0003",
       "Nested comparisons are not supported in constraints yet."},
      {"labels compared", u_cmp(ComparisonOp::Eql, u_var("lab"), u_var("lab")), "E-TE0506", ""},
      {"unknown name", u_le(u_var("w"), u_int(1)), "E-TE0005", "w"},
  };
  const std::string before = debug_of(p);
  for (const Case& c : cases) {
    auto r = p.single_constraint("c", c.expression, std::nullopt);
    // ASSERT ends the whole test, not just the row, because reading the error of a successful
    // result must be avoided.
    ASSERT_FALSE(r.ok()) << c.what;
    const ModelErrorWithStack& e = r.error();
    EXPECT_EQ(e.error.code().text(), c.code) << c.what << ": " << e.error.message();
    EXPECT_NE(e.error.message().find(c.message_part), std::string::npos) << c.what << ": " << e.error.message();
    // The unknown name is exempt from the check for an empty stack. All other rows must report
    // their error without frames.
    if (std::string(c.code) != "E-TE0005") {
      EXPECT_TRUE(e.call_stack.frames.empty()) << c.what;
    }
    EXPECT_EQ(debug_of(p), before) << c.what;
  }
}

TEST(SingleConstraint, RecordsSenseSidesAndShape) {
  Problem p = sample_problem();
  Constraint c = single(p, "c", u_compare(ComparisonOp::Geq, u_var("v"), u_int(0)));
  // `s` refers to data inside `c`, so `c` must outlive it. The pointer is dereferenced directly
  // because `c` was built as a single constraint.
  const SimpleComparison& s = *c.body.simple();
  EXPECT_EQ(s.sense.inner, ConstraintSense::GreaterThanEq);
  // The array v has type Array[N; float!] and is compared with the scalar 0, hence the mixed
  // shape.
  EXPECT_EQ(s.shape.variant_name(), "TensorLikeVsScalar");
  EXPECT_EQ(display(type_of(s.left)), "Array[N; float!]");
  EXPECT_EQ(c.sense().inner, ConstraintSense::GreaterThanEq);
  // Comparing the inner nodes leaves the spans of the sides out of the check.
  EXPECT_EQ(c.left().inner, s.left.inner);
  EXPECT_EQ(c.right().inner, s.right.inner);
  // The rebuilt comparison node: the operator of the sense, a comparison type.
  LExpr node = s.to_comparison();
  // The local variable `node` does not hide the namespace `node` here, since a name before `::` is
  // looked up only among namespaces and types.
  const auto& cmp_node = node.inner.as<node::OverloadedComparison>().comparison;
  EXPECT_EQ(cmp_node.op.inner, ComparisonOp::Geq);
  // The expected type is computed from the two stored sides, so the rebuilt node must be typed by
  // the same rule as a comparison that was checked directly.
  EXPECT_EQ(display(type_of(node)), display(comparison(L(type_of(s.left)), L(type_of(s.right)))));
}

TEST(SingleConstraint, OperatorSpanIsKept) {
  Problem p = sample_problem();
  // The node is assembled by hand to place a span on the operator. It has to survive into the
  // stored sense and back into the rebuilt comparison.
  LExpr e(Expr::make(node::OverloadedComparison{Comparison{Located<ComparisonOp>(ComparisonOp::Eql, op_span()),
                                                           u_var("x"), u_var("y"), LaTeXMetadata{}}}));
  Constraint c = single(p, "c", e);
  EXPECT_EQ(c.sense().src_span, op_span());
  EXPECT_EQ(c.body.simple()->to_comparison().inner.as<node::OverloadedComparison>().comparison.op.src_span, op_span());
}

TEST(ConstraintFamily, SubscriptTypeRefusal) {
  Problem p = sample_problem();
  // The list [x] is an acceptable set, but its element type `float!` belongs to a decision
  // variable and cannot serve as a subscript.
  auto r = p.constraint_family("c", u_list({u_var("x")}), u_lam(u_le(u_v(), u_int(1))), std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(), "`Constraint subscript` is not supported for type `float!`");
  EXPECT_TRUE(r.error().call_stack.frames.empty());
  // A domain that is not a set fails before the body is looked at.
  auto r2 = p.constraint_family("c", u_var("x"), u_int(3), std::nullopt);
  // The body 3 is not a function and could not be accepted either. The non-empty stack, in
  // contrast to the subscript error above, shows that the failure arose while the domain was being
  // typed.
  ASSERT_FALSE(r2.ok());
  EXPECT_FALSE(r2.error().call_stack.frames.empty());
  // A body that is not a comparison fails after the subscript test.
  auto r3 = p.constraint_family("c", u_var("N"), u_lam(u_add(u_v(), u_int(1))), std::nullopt);
  // N as a domain stands for a set of naturals, so the subscript type is accepted and the sum in
  // the body is what gets refused.
  ASSERT_FALSE(r3.ok());
  EXPECT_EQ(r3.error().error.message().find("Constraint subscript"), std::string::npos);
}

TEST(ConstraintFamily, SidesAreLambdasOverThePattern) {
  Problem p = sample_problem();
  LExpr cmp_expr(Expr::make(node::OverloadedComparison{
      Comparison{Located<ComparisonOp>(ComparisonOp::Geq, op_span()), u_subscript(u_var("v"), {u_v()}), u_int(2),
                 LaTeXMetadata{}}}));
  // This is v[i] >= 2 for i in N. Reading a side must turn the stored comparison body into a
  // function of i again.
  Constraint c = family(p, "c", u_var("N"), u_lam(cmp_expr));
  EXPECT_EQ(c.sense().inner, ConstraintSense::GreaterThanEq);
  EXPECT_EQ(c.sense().src_span, op_span());
  EXPECT_EQ(c.body.family()->subscript_count(), 1u);
  // Both sides get the same structural checks, the constant right side included: it is still a
  // lambda although it ignores its subscript.
  for (const LExpr& side : {c.left(), c.right()}) {
    ASSERT_TRUE(side.inner.is<node::Lam>());
    const Type& t = type_of(side);
    ASSERT_TRUE(t.is<ty::Arrow>());
    // The arrow type is put together when the side is read, so its codomain has no place in the
    // source.
    EXPECT_EQ(t.as<ty::Arrow>().codomain.src_span, SrcSpan());
  }
  EXPECT_EQ(display(type_of(c.left()).as<ty::Arrow>().codomain), "float!");
  // The body of a side is the operand of the stored comparison, unchanged. Its bound variables
  // stay valid because the new lambda has the same pattern around it.
  EXPECT_EQ(c.left().inner.as<node::Lam>().body.inner, Constraint::comparison(c.body.family()->body).comparison.lhs.inner);
  EXPECT_EQ(c.right().inner.as<node::Lam>().body.inner, Constraint::comparison(c.body.family()->body).comparison.rhs.inner);
  Constraint pairs_family = family(p, "d", pairs(), tuple_lambda(u_le(u_var("x"), u_int(1))));
  // The count follows the parts of the pattern and not the number of lambda arguments, which is
  // one for this family too.
  EXPECT_EQ(pairs_family.body.family()->subscript_count(), 2u);
  // A tuple pattern is kept whole, and so is the domain of the arrow.
  const LExpr side = pairs_family.left();
  EXPECT_EQ(ast::debug(side.inner.as<node::Lam>().pattern),
            ast::debug(Constraint::comparison(pairs_family.body.family()->body).pattern));
  // Taken over from the type of the whole function, so both sides accept exactly the subscripts
  // that the comparison accepts.
  EXPECT_EQ(type_of(side).as<ty::Arrow>().domain.inner,
            type_of(pairs_family.body.family()->body.function().expr()).as<ty::Arrow>().domain.inner);
}

TEST(ConstraintFamily, SidesKeepTheTypeHint) {
  Problem p = sample_problem();
  // The lambda x <= i declares its argument as natural. That hint belongs to the function, so
  // splitting it into two sides has to copy it to each of them.
  LExpr body = u_lam(u_le(u_var("x"), u_bvar(0, 0)), L(nat()));
  Constraint c = family(p, "c", u_var("N"), body);
  const auto& hint = Constraint::comparison(c.body.family()->body).type_hint;
  // Checked on the stored function first: the loop dereferences the hint, and an empty optional
  // must not be dereferenced.
  ASSERT_TRUE(hint.has_value());
  for (const LExpr& side : {c.left(), c.right()}) {
    ASSERT_TRUE(side.inner.as<node::Lam>().type_hint.has_value());
    EXPECT_EQ(side.inner.as<node::Lam>().type_hint->inner, hint->inner);
  }
}

TEST(Registration, SameSingleConstraintTwiceKeepsBoth) {
  Problem p = sample_problem();
  Constraint c = single(p, "c", u_le(u_var("x"), u_int(1)));
  // Two spans are involved: the one in Located says where the constraint was defined, the other
  // belongs to the act of adding it.
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(c, span(1)), span(2)).ok());
  // Equal up to spans: a separately built x <= 1.
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(single(p, "c", u_le(u_var("x", span(9)), u_int(1))), span(3)), span(4)).ok());
  // An identical definition is accepted but not merged, so the list under the name grows to two.
  ASSERT_EQ(p.constraint_map.at("c").size(), 2u);
  // The stored entry keeps its definition span 3, not the span 4 of the adding call.
  EXPECT_EQ(p.constraint_map.at("c")[1].src_span, span(3));
}

TEST(Registration, Conflicts) {
  struct Case {
    const char* what;
    // Constraints are built by functions because each must be made against the problem of its own
    // row, which does not exist yet when the table is filled.
    std::function<Constraint(const Problem&)> first;
    std::function<Constraint(const Problem&)> second;
    const char* code;
  };
  // A name may hold either single constraints that are equal up to spans or families with the same
  // number of subscripts. Mixing the two kinds is a conflict in either order. Two families that
  // disagree on the count get a code of their own, E-MD0006.
  const Case cases[] = {
      {"different single", [](const Problem& p) { return single(p, "c", u_le(u_var("x"), u_int(1))); },
       [](const Problem& p) { return single(p, "c", u_le(u_var("x"), u_int(2))); }, "E-MD0005"},
      {"other sense", [](const Problem& p) { return single(p, "c", u_le(u_var("x"), u_int(1))); },
       [](const Problem& p) { return single(p, "c", u_cmp(ComparisonOp::Geq, u_var("x"), u_int(1))); }, "E-MD0005"},
      {"single then family", [](const Problem& p) { return single(p, "c", u_le(u_var("x"), u_int(1))); },
       [](const Problem& p) { return family(p, "c", u_var("N"), u_lam(u_le(u_var("x"), u_int(1)))); }, "E-MD0005"},
      {"family then single", [](const Problem& p) { return family(p, "c", u_var("N"), u_lam(u_le(u_var("x"), u_int(1)))); },
       [](const Problem& p) { return single(p, "c", u_le(u_var("x"), u_int(1))); }, "E-MD0005"},
      {"families of 1 and 2 subscripts",
       [](const Problem& p) { return family(p, "c", u_var("N"), u_lam(u_le(u_var("x"), u_int(1)))); },
       [](const Problem& p) { return family(p, "c", pairs(), tuple_lambda(u_le(u_var("x"), u_int(1)))); }, "E-MD0006"},
  };
  for (const Case& c : cases) {
    Problem p = sample_problem();
    ASSERT_TRUE(p.add_constraint(Located<Constraint>(c.first(p)), {}).ok()) << c.what;
    // Taken after the first constraint is in, so the comparison below isolates the effect of the
    // refused second one.
    const std::string before = debug_of(p);
    auto r = p.add_constraint(Located<Constraint>(c.second(p)), span(5));
    ASSERT_FALSE(r.ok()) << c.what;
    const ModelErrorWithStack& e = r.error();
    EXPECT_EQ(e.error.code().text(), c.code) << c.what;
    // Exactly one frame is added, naming the constraint and carrying the span of the adding call,
    // 5, not that of the definition.
    ASSERT_EQ(e.call_stack.frames.size(), 1u) << c.what;
    EXPECT_EQ(model_frame_text(e.call_stack.frames[0]), "adding constraint `c`");
    EXPECT_EQ(model_frame_span(e.call_stack.frames[0]), span(5));
    EXPECT_EQ(debug_of(p), before) << c.what;
  }
  // A different family with as many subscripts joins the first.
  Problem p = sample_problem();
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(family(p, "c", u_var("N"), u_lam(u_le(u_var("x"), u_int(1))))), {}).ok());
  // x <= 1 and y <= 3 over the same domain differ in their bodies, which would be a conflict for
  // single constraints but is allowed for families.
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(family(p, "c", u_var("N"), u_lam(u_le(u_var("y"), u_int(3))))), {}).ok());
  EXPECT_EQ(p.constraint_map.at("c").size(), 2u);
}

TEST(Registration, ConflictTexts) {
  Problem p = sample_problem();
  // Both constraints are built before either is registered, so their texts can be compared with
  // the message afterwards.
  Constraint first = single(p, "c", u_le(u_var("x"), u_int(1)));
  Constraint second = single(p, "c", u_le(u_var("x"), u_int(2)));
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(first), {}).ok());
  auto r = p.add_constraint(Located<Constraint>(second), {});
  ASSERT_FALSE(r.ok());
  // Neither constraint was given a definition span, so both places print as unavailable. The
  // existing definition comes first and the new one second.
  EXPECT_EQ(r.error().error.message(),
            "Constraint `c` has a conflicting definition.\n\n  existing: " + constraint_text(first) +
                "\n      defined at: <location unavailable>\n  new: " + constraint_text(second) +
                "\n      defined at: <location unavailable>\n\nPossible fix: use a unique name or make the "
                "definitions identical.");
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(family(p, "f", u_var("N"), u_lam(u_le(u_var("x"), u_int(1))))), {}).ok());
  // Only the domain and the pattern differ from the first family: one subscript over N against two
  // over the pairs. The message gives these counts and not the definitions themselves.
  auto r2 = p.add_constraint(Located<Constraint>(family(p, "f", pairs(), tuple_lambda(u_le(u_var("x"), u_int(1))))), {});
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.error().error.message(),
            "Constraint `f` is defined again with a different number of subscripts.\n\nThe existing definition uses 1 "
            "subscript(s), but the new one uses 2.\n\nPossible fix: give every definition of `f` the same number of "
            "subscripts, or use a different constraint name.");
}

}  // namespace problem_constraint_test
}  // namespace corvane::model::testing
