// Lambdas, application, infer_arrow and the fresh names of binder opening.
#include <regex>

#include <gtest/gtest.h>

#include "corvane_typing/tests/spine_fixtures.h"
#include "support/nonce.h"

namespace corvane::typing::testing {
namespace lambda_test {

TEST(Lambdas, InferenceRules) {
  TypingContext cx;
  {
    // With neither a hint nor a pending argument there is nothing to take the domain from, so the
    // lambda fails at its own span.
    const TypingError& e = failure(cx.infer(u_lam(u_bvar(0, 0), std::nullopt, span(1))));
    EXPECT_EQ(error_as<te::CouldNotInferType>(e).loc, span(1));
  }
  EXPECT_EQ(printed(success(cx.infer(u_app(u_lam(u_bvar(0, 0)), u_int(3))))), "natural");
  EXPECT_EQ(printed(success(cx.infer(u_lam(u_bvar(0, 0), L(flt()))))), "float -> float");
  // The hint wins over the narrower argument: 3 is natural, but the body sees int and the result
  // is int.
  EXPECT_EQ(printed(success(cx.infer(u_app(u_lam(u_bvar(0, 0), L(int_())), u_int(3))))), "int");
  {
    // Float does not fit the hint natural. The mismatch is placed at the lambda, span 2, and not
    // at the argument.
    const TypingError& e = failure(cx.infer(u_app(u_lam(u_bvar(0, 0), L(nat()), span(2)), u_float(1.5))));
    const auto& m = error_as<te::TypeMismatch>(e);
    EXPECT_EQ(m.expected, "natural");
    EXPECT_EQ(m.actual, "float");
    EXPECT_EQ(m.loc, span(2));
  }
  // Curried: lambda x: lambda y: (x, y), applied to 3, then to 2.5.
  LExpr curried = u_lam(u_lam(u_tuple({u_bvar(1, 0), u_bvar(0, 0)})));
  EXPECT_EQ(printed(success(cx.infer(u_app(u_app(curried, u_int(3)), u_float(2.5))))), "Tuple[natural, float]");
  // Typed Lam records the domain used as its hint.
  LExpr typed = success(cx.infer(u_app(u_lam(u_bvar(0, 0)), u_int(3))));
  const auto& lam = typed.inner.as<node::App>().lhs.inner.as<node::Lam>();
  ASSERT_TRUE(lam.type_hint);
  EXPECT_EQ(display(*lam.type_hint), "natural");
  // The body was inferred with a fresh free variable in place of the bound one. The typed node
  // must be closed again, or that temporary name would escape.
  EXPECT_TRUE(lam.body.inner.is<node::BVar>());
}

TEST(Lambdas, TablesAreRestoredAfterSuccess) {
  TypingContext cx = context({{"n", nat()}});
  const std::vector<Symbol> before = cx.fvar_names();
  LPattern pair(Pattern::tuple({LPattern(Pattern::bvar(0, Located<IrrelevantName>({Symbol::intern("i")}))),
                                LPattern(Pattern::bvar(1))}));
  // The second index picks the slot within the pattern. The argument (3, 1.5) binds slot 0 to
  // natural and slot 1 to float, and the body swaps them before adding n.
  LExpr body = u_tuple({u_bvar(0, 1), u_bvar(0, 0), u_var("n")});
  LExpr e = u_app(u_lam_pattern(pair, body), u_tuple({u_int(3), u_float(1.5)}));
  EXPECT_EQ(printed(success(cx.infer(e))), "Tuple[float, natural, natural]");
  EXPECT_EQ(cx.fvar_names(), before);
  EXPECT_EQ(printed(success(cx.check(u_lam_pattern(pair, body), L(arr(tup({nat(), flt()}), tup({flt(), nat(), nat()})))))),
            "Tuple[natural, float] -> Tuple[float, natural, natural]");
  EXPECT_EQ(cx.fvar_names(), before);
}

TEST(Lambdas, PatternFailsBeforeTheBodyIsLookedAt) {
  TypingContext cx;
  const std::vector<Symbol> before = cx.fvar_names();
  LPattern pair(Pattern::tuple({LPattern(Pattern::bvar(0)), LPattern(Pattern::bvar(1))}));
  // The natural 3 cannot be split in two. Had the body been inferred first, its unbound name would
  // have been the error.
  const TypingError& e = failure(cx.infer(u_app(u_lam_pattern(pair, u_var("undefined")), u_int(3))));
  EXPECT_EQ(error_as<te::InstanceNotFound>(e).kind, "2-ary pattern-match");
  ASSERT_FALSE(e.call_stack.frames.empty());
  EXPECT_EQ(frames(e).front(), "CheckPattern");
  // The pattern fails without leaving names behind, unlike a failing body, whose binder entry
  // stays in the context.
  EXPECT_EQ(cx.fvar_names(), before);
}

TEST(Lambdas, FailingBodyNamesTheFreshVariable) {
  TypingContext cx;
  const TypingError& e = failure(cx.infer(u_app(u_lam(u_app(u_bvar(0, 0), u_int(1))), u_int(3))));
  error_as<te::ExpectedFunction>(e);
  // The Infer frame of the opened body: x0_ and the drawn number.
  const frame::Infer* opened = nullptr;
  // The application of the lambda itself has a Lam as its head, so only the opened body, whose
  // head is a free variable, matches.
  for (const auto& f : e.call_stack.frames) {
    if (const auto* i = std::get_if<frame::Infer>(&f); i && i->expression.inner.is<node::App>()) {
      if (i->expression.inner.as<node::App>().lhs.inner.is<node::FVar>()) opened = i;
    }
  }
  ASSERT_NE(opened, nullptr);
  const std::string name(opened->expression.inner.as<node::App>().lhs.inner.as<node::FVar>().name.str());
  EXPECT_TRUE(std::regex_match(name, std::regex("x0_[0-9]+"))) << name;
}

// Binder opening draws fresh names, which are given back with their last
// holder: at once after a success whose closed body names none, with the
// context that kept a failed binder's entry, and at most a few later when
// the typed nodes of their references sit in the per-thread node cache.
TEST(Lambdas, FreshNamesAreGivenBackWithTheirLastHolder) {
  const std::size_t before = live_fresh_symbol_count();
  {
    TypingContext cx;
    // The body 3 mentions no variable, so nothing holds the fresh name after the call and the
    // count is back at once.
    EXPECT_EQ(printed(success(cx.infer(u_app(u_lam(u_int(3)), u_float(2.5))))), "natural");
    EXPECT_EQ(live_fresh_symbol_count(), before);
    ASSERT_FALSE(cx.infer(u_app(u_lam(u_var("undefined")), u_int(3))).ok());
    EXPECT_EQ(live_fresh_symbol_count(), before + 1);
  }
  EXPECT_EQ(live_fresh_symbol_count(), before);
  LExpr curried = u_lam(u_lam(u_tuple({u_bvar(1, 0), u_bvar(0, 0)})));
  LExpr failing = u_app(u_lam(u_app(u_bvar(0, 0), u_int(1))), u_int(3));
  // Each round opens three binders, two in the curried lambda and one in the failing one, so 200
  // rounds draw 600 names. A name leaked per round would far exceed the bound of 16.
  for (int round = 0; round < 200; ++round) {
    // The context must be new in each round, because it keeps the entry of the failed binder until
    // it is destroyed.
    TypingContext cx;
    success(cx.infer(u_app(u_app(curried, u_int(3)), u_float(2.5))));
    ASSERT_FALSE(cx.infer(failing).ok());
  }
  // The per-thread cache of typed name nodes has 16 slots.
  EXPECT_LE(live_fresh_symbol_count(), before + 16);
}

TEST(Lambdas, InferArrow) {
  TypingContext cx = context({{"f", arr(nat(), flt())}});
  TypedArrow a = success(cx.infer_arrow(u_lam(u_tuple({u_bvar(0, 0)})), L(nat())));
  EXPECT_EQ(display(a.domain), "natural");
  EXPECT_EQ(display(a.codomain), "Tuple[natural]");
  // The declared domain is natural, but the arrow comes back with the requested binary, narrowed
  // as for a pending argument.
  TypedArrow named = success(cx.infer_arrow(u_var("f"), L(bin())));
  EXPECT_EQ(display(named.domain), "binary");
  {
    const TypingError& e = failure(cx.infer_arrow(u_var("undefined"), L(nat())));
    // Only one Infer frame appears under InferArrow, where a call of infer would give two.
    EXPECT_EQ(frames(e), (Frames{"Infer", "InferArrow"}));
  }
  {
    const TypingError& e = failure(cx.infer_arrow(u_int(2), L(nat())));
    EXPECT_EQ(error_as<te::ExpectedFunction>(e).got, "an expression of type `natural`");
    EXPECT_EQ(frames(e), (Frames{"InferSupertype", "Infer", "InferArrow"}));
  }
}

TEST(Lambdas, FreshNamesSkipTakenCandidates) {
  Nonce fixed;
  for (std::size_t i = 0; i < fixed.bytes.size(); ++i) fixed.bytes[i] = static_cast<std::uint8_t>(i + 1);
  // The source is global to the tests, so the previous one is kept and put back at the end. The
  // checks in between are EXPECT and not ASSERT, as an early return would skip that.
  const std::optional<Nonce> previous = set_nonce_source_for_testing(fixed);
  // This generator starts from the same fixed nonce as the contexts below and so predicts their
  // draws. Each candidate is the prefix followed by the upper 32 bits of one draw.
  Xoshiro256StarStar g = Xoshiro256StarStar::from_nonce(Nonce::fresh());
  const std::string first = "x0_" + std::to_string(g.next() >> 32);
  const std::string second = "x0_" + std::to_string(g.next() >> 32);
  TypingContext empty;
  EXPECT_EQ(empty.fresh_fvar("x0").str(), first);
  // The new context starts again from the fixed nonce and draws the first candidate, finds it
  // bound, and moves on to the second.
  TypingContext taken = context({{first.c_str(), nat()}});
  EXPECT_EQ(taken.fresh_fvar("x0").str(), second);
  set_nonce_source_for_testing(previous);
}

}  // namespace lambda_test
}  // namespace corvane::typing::testing
