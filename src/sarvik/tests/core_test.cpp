// The core forms: term equality, query variables and atoms as expressions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "sarvik/front_end/core.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/internal_error.h"

namespace core_test {

using sarvik::AtomTerm;
using sarvik::Literal;
using sarvik::Span;

// Read only: the tests share it.
front_end_test_host::TestHost& host() {
  // Built on the first call and kept for the rest of the run, so every sort and type lookup here
  // goes to the same host.
  static front_end_test_host::TestHost shared;
  return shared;
}
sarvik::SortPtr sort(const char* name) { return host().sort(name); }
// The trailing false marks the variable as not global; the sort is i64 unless a row asks for
// another.
sarvik::ResolvedVar var(const char* name, const char* s = "i64") { return {name, sort(s), false}; }

TEST(Core, TermEquality) {
  // Same name and sort on both sides, so only the kind of term tells them apart.
  EXPECT_NE(AtomTerm::var(Span(), var("x")), AtomTerm::global(Span(), var("x")));
  // The span takes no part in equality: one term has none, the other a code position.
  EXPECT_EQ(AtomTerm::var(Span(), var("x")), AtomTerm::var(Span::code_at("F", 1, 1), var("x")));
  EXPECT_NE(AtomTerm::var(Span(), var("x")), AtomTerm::var(Span(), var("x", "f64")));
  // A plain comparison of doubles finds NaN unequal to itself, so literal equality must treat it
  // specially for terms holding NaN to match.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(AtomTerm::literal(Span(), Literal::floating(nan)), AtomTerm::literal(Span(), Literal::floating(nan)));
  EXPECT_NE(AtomTerm::literal(Span(), Literal::integer(1)), AtomTerm::literal(Span(), Literal::floating(1.0)));
  EXPECT_EQ(AtomTerm::literal(Span(), Literal::unit()), AtomTerm::literal(Span(), Literal::unit()));
}

TEST(Core, QueryVariablesAndSorts) {
  auto call = sarvik::ResolvedCall::func(sarvik::FuncType{"f", sarvik::DeclSubtype::Custom, {sort("i64")}, sort("i64")});
  sarvik::CoreQuery query;
  query.atoms.push_back({Span(), call, {AtomTerm::var(Span(), var("x")), AtomTerm::var(Span(), var("y"))}});
  // y comes a second time, and the literal and the global g must add nothing, which leaves z as
  // the only new variable of this atom.
  query.atoms.push_back({Span(), call,
                         {AtomTerm::var(Span(), var("y")), AtomTerm::literal(Span(), Literal::integer(1)),
                          AtomTerm::global(Span(), var("g")), AtomTerm::var(Span(), var("z"))}});
  std::vector<std::string> names;
  for (const auto& v : query.variables()) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z"}));

  const sarvik::TypeInfo& info = host().type_info();
  // A literal's sort follows from its own kind, while a variable gives the sort it carries.
  EXPECT_EQ(sarvik::atom_term_sort(info, AtomTerm::literal(Span(), Literal::string("s")))->name(), "String");
  EXPECT_EQ(sarvik::atom_term_sort(info, AtomTerm::var(Span(), var("x", "f64")))->name(), "f64");
}

TEST(Core, AtomToExpr) {
  using T = sarvik::GenericAtomTerm<std::string>;
  sarvik::GenericAtom<std::string, std::string> atom{
      Span(), "f", {T::var(Span(), "x"), T::literal(Span(), Literal::integer(3)), T::var(Span(), "y")}};
  // The last term of an atom stands for the call's result, so y is dropped and only x and 3 become
  // arguments.
  EXPECT_EQ(sarvik::atom_to_expr(atom).to_string(), "(f x 3)");
  // With no terms there is no result to drop, which is an internal error and not an empty call.
  atom.args.clear();
  EXPECT_THROW((void)sarvik::atom_to_expr(atom), corvane::InternalError);
}

}  // namespace core_test
