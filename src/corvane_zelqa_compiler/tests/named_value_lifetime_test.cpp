// Named expressions of a constructed compiler: computed on first use
// through any copy and kept, failures included; fixed elements read as
// their values; and lambda values that outlive their compiler without
// keeping it alive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/tests/compiler_test_util.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace named_value_lifetime_test {

using namespace compiler_testing;
using testing_data::F;
using testing_data::I;
using testing_data::L;
using testing_values::text;

LExpr add(LExpr a, LExpr b) { return u_arith(BinaryNumericOp::Add, std::move(a), std::move(b)); }
LExpr at(const char* name, LExpr index) { return u_subscript(u_var(name), {std::move(index)}); }

EvalResult<EvalValue> lookup(const Compiler& c, const char* name) {
  auto found = c.lookup_value_by_id(sym(name));
  if (!found) throw InternalError(std::string("no named value ") + name);
  return std::move(*found);
}
// A numeric result, whichever numeric form the evaluator gave it.
std::string number_text(const EvalValue& v) {
  auto n = into_number(v);
  if (!n.ok()) return "not a number: " + text(v);
  return number_display(n.value());
}
bool evaluated(const Compiler& c, const char* name) { return c.named_values->at(sym(name))->evaluated(); }

TEST(NamedValues, ComputedOnFirstUseThroughAnyCopyAndKept) {
  ModelBuilder m;
  m.natural("N").vector("v", u_var("N")).natural("k");
  m.named("e", at("v", u_var("k")));
  m.named("w", add(at("v", u_int(0)), at("v", u_int(2))));
  m.named("twice", add(u_var("w"), u_var("w")));
  CompilerPtr c = built(m, std::move(DataBuilder().add("N", I(3)).add("v", L({F(1.5), F(0), F(-2)})).add("k", I(5))));
  EXPECT_FALSE(evaluated(*c, "e")) << "a failing definition fails only when used";
  CompilerPtr copy = c->clone();

  auto through_copy = lookup(*copy, "twice");
  ASSERT_TRUE(through_copy.ok());
  EXPECT_EQ(number_text(through_copy.value()), "-1");
  EXPECT_TRUE(evaluated(*c, "w")) << "forced through the copy, evaluated for the original";
  EXPECT_FALSE(evaluated(*c, "e"));

  auto first = lookup(*copy, "e");
  auto again = lookup(*c, "e");
  for (const auto* r : {&first, &again}) {
    ASSERT_FALSE(r->ok());
    EXPECT_EQ(r->error().error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
    ASSERT_FALSE(r->error().call_stack.frames.empty());
    const auto* outer = std::get_if<compiler_frame::EvalExpr>(&r->error().call_stack.frames.back());
    ASSERT_NE(outer, nullptr) << "the definition's own frame is the outermost";
    EXPECT_EQ(compiler_frame_text(r->error().call_stack.frames.back()), "evaluating expression `v[k]`");
  }
  EXPECT_EQ(first.error().call_stack.frames.size(), again.error().call_stack.frames.size());
}

TEST(NamedValues, FixedElementsReadAsTheirValues) {
  ModelBuilder m;
  m.variable("x", {u_int(3)});
  m.named("fixed", at("x", u_int(2)));
  m.named("free", at("x", u_int(1)));
  FixedVariables fixed;
  fixed.insert_or_assign(sym("x"), fixed_at({{{ki(2)}, 1.5}}));
  CompilerPtr c = built(m, DataBuilder(), std::move(fixed));
  EXPECT_EQ(text(lookup(*c, "fixed").value()), "Constant(Float(1.5))");
  EXPECT_EQ(text(lookup(*c, "free").value()), "Function(DecVar(DecisionVarId(1)))");
}

TEST(NamedValues, LambdaValuesDoNotKeepTheirCompilerAlive) {
  ModelBuilder m;
  m.natural("N");
  m.named("f", u_lam(add(u_v(), u_var("N")), typing::testing::L(nat())));
  std::vector<std::weak_ptr<Compiler>> released;
  std::optional<EvalValue> outliving;
  for (int i = 0; i < 1000; ++i) {
    CompilerPtr c = built(m, std::move(DataBuilder().add("N", I(i))));
    EvalValue f = lookup(*c, "f").value();
    ASSERT_EQ(f.kind(), ValueKind::Lam);
    if (i == 7) {
      auto applied = apply_function_value(f.as<ValueKind::Lam>(), EvalValue::constant(ast::Number(std::int64_t{2})));
      ASSERT_TRUE(applied.ok());
      EXPECT_EQ(number_text(applied.value()), "9");
    }
    if (i == 999) outliving = f;
    released.push_back(c);
  }
  // Every record went with its last outside handle, though its cell holds
  // a lambda made from it.
  for (const auto& w : released) EXPECT_TRUE(w.expired());
  ASSERT_TRUE(outliving.has_value());
  EXPECT_THROW((void)apply_function_value(outliving->as<ValueKind::Lam>(), EvalValue::constant(ast::Number(1.0))),
               InternalError);
}

TEST(NamedValues, LambdaForcedThroughACopyOutlivesThatCopy) {
  // The cells are shared by every copy, so a lambda stored there must stay
  // usable while any copy lives, whichever copy forced it.
  ModelBuilder m;
  m.natural("N");
  m.named("f", u_lam(add(u_v(), u_var("N")), typing::testing::L(nat())));
  CompilerPtr c = built(m, std::move(DataBuilder().add("N", I(4))));
  std::weak_ptr<Compiler> copy_gone;
  {
    CompilerPtr copy = c->clone();
    ASSERT_TRUE(lookup(*copy, "f").ok());
    copy_gone = copy;
  }
  EXPECT_TRUE(copy_gone.expired());
  EvalValue f = lookup(*c, "f").value();
  auto applied = apply_function_value(f.as<ValueKind::Lam>(), EvalValue::constant(ast::Number(std::int64_t{2})));
  ASSERT_TRUE(applied.ok());
  EXPECT_EQ(number_text(applied.value()), "6");

  // The other way round: the original goes first, a copy keeps the values
  // made through it usable.
  CompilerPtr copy = c->clone();
  std::weak_ptr<Compiler> original = c;
  c.reset();
  EvalValue g = lookup(*copy, "f").value();
  auto again = apply_function_value(g.as<ValueKind::Lam>(), EvalValue::constant(ast::Number(std::int64_t{3})));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(number_text(again.value()), "7");
  copy.reset();
  EXPECT_TRUE(original.expired()) << "nothing keeps the records once every copy is gone";
}

}  // namespace named_value_lifetime_test
}  // namespace corvane::compiler
