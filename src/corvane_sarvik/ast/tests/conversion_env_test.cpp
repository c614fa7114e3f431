// The conversion environment: suffixes along one line of copies, nonces
// from the shared generator, scopes and lookups.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_sarvik/ast/conversion_env.h"
#include "support/internal_error.h"

namespace corvane::sarvik_ast {
namespace conversion_env_test {

Symbol sym(const char* s) { return Symbol::intern(s); }

TEST(ConversionEnvTest, SuffixesFollowTheLineOfCopies) {
  ConversionEnv env = ConversionEnv::default_env();
  Variable i0 = env.fresh_variable(sym("i"));
  Variable i1 = env.fresh_variable(sym("i"));
  EXPECT_EQ(i0.suffix, 0u);
  EXPECT_EQ(i1.suffix, 1u);
  EXPECT_NE(i0.nonce, i1.nonce);

  // Two copies of one environment each start from its counter; the
  // original keeps its own.
  ConversionEnv base = ConversionEnv::default_env();
  ConversionEnv left = base;
  ConversionEnv right = base;
  Variable l = left.fresh_variable(sym("i"));
  Variable r = right.fresh_variable(sym("i"));
  EXPECT_EQ(l.suffix, 0u);
  EXPECT_EQ(r.suffix, 0u);
  EXPECT_NE(l.nonce, r.nonce);
  EXPECT_EQ(base.next_suffix(sym("i")), 0u);

  auto [after, x0] = base.with_fresh_variable(sym("x"));
  EXPECT_EQ(x0.suffix, 0u);
  EXPECT_EQ(base.next_suffix(sym("x")), 0u);
  EXPECT_EQ(after.with_fresh_variable(sym("x")).second.suffix, 1u);

  // A reserved global name pushes bound variables of that name to suffix 1.
  ConversionEnv reserved = ConversionEnv::default_env();
  reserved.bind_fresh(sym("N"));
  EXPECT_EQ(reserved.fresh_variable(sym("N")).suffix, 1u);
}

// A reserved name takes what a fresh variable of it would, a suffix and a
// nonce, from the family or from a local range alike, and a bound variable
// of that name is still found with its own nonce.
TEST(ConversionEnvTest, ReservedNamesTakeASuffixAndANonce) {
  ConversionEnv env = ConversionEnv::default_env().with_bound_fresh(sym("x"));
  const std::optional<Variable> bound = env.lookup(ast::BoundVar{0, 0});
  const std::uint64_t drawn = env.nonces_drawn();
  env.reserve_variable(sym("x"));
  env.reserve_variable(sym("x"));
  EXPECT_EQ(env.nonces_drawn(), drawn + 2);
  EXPECT_EQ(env.lookup(ast::BoundVar{0, 0}), bound);
  EXPECT_EQ(env.fresh_variable(sym("x")).suffix, 3u);

  const std::vector<Nonce> range = env.nonces_ahead(2);
  LocalNonces local(range);
  ConversionEnv drawing = env.drawing_from(local);
  drawing.reserve_variable(sym("y"));
  EXPECT_EQ(drawing.fresh_variable(sym("y")), (Variable{sym("y"), 1, range[1]}));
  EXPECT_EQ(env.nonces_drawn(), drawn + 3);
}

TEST(ConversionEnvTest, ScopesAndLookups) {
  ConversionEnv env = ConversionEnv::default_env().with_bound_fresh(sym("x"));
  std::optional<Variable> x = env.lookup(ast::BoundVar{0, 0});
  ASSERT_TRUE(x);
  EXPECT_EQ(x->name, sym("x"));
  EXPECT_EQ(env.lookup(ast::BoundVar{1, 0}), std::nullopt);

  ConversionEnv inner = env.with_bound_fresh(sym("y"));
  EXPECT_EQ(inner.lookup(ast::BoundVar{0, 0})->name, sym("y"));
  EXPECT_EQ(inner.lookup(ast::BoundVar{1, 0}), x);
  // An offset beyond its scope is an internal error, never another scope's variable.
  EXPECT_THROW((void)inner.lookup(ast::BoundVar{0, 1}), InternalError);

  // A scope of three variables; a gap in the pattern is named "x".
  ConversionEnv three = env.bind_variables({Variable{sym("a"), 0, Nonce{1}}, Variable{sym("x"), 3, Nonce{2}},
                                            Variable{sym("b"), 0, Nonce{3}}});
  EXPECT_EQ(three.lookup(ast::BoundVar{0, 1})->name, sym("x"));
  EXPECT_EQ(three.lookup(ast::BoundVar{0, 2})->name, sym("b"));
  EXPECT_EQ(three.lookup(ast::BoundVar{1, 0}), x);
}

TEST(ConversionEnvTest, IndexVariablesByPosition) {
  ConversionEnv env = ConversionEnv::default_env();
  std::vector<BinderTree> leaves = env.fresh_index_variables(8, 0, index_variable_names());
  const char* names[] = {"i", "j", "k", "l", "m", "n", "i", "i"};
  const std::uint64_t suffixes[] = {0, 0, 0, 0, 0, 0, 1, 2};
  ASSERT_EQ(leaves.size(), 8u);
  for (std::size_t j = 0; j < 8; ++j) {
    const Variable& v = std::get<Variable>(leaves[j].v);
    EXPECT_EQ(v.name, sym(names[j])) << j;
    EXPECT_EQ(v.suffix, suffixes[j]) << j;
  }
  // Starting past the table's end names every item "i".
  EXPECT_EQ(std::get<Variable>(env.fresh_index_variables(1, 6, index_variable_names())[0].v).suffix, 3u);
}

TEST(ConversionEnvTest, FamiliesDrawUnrelatedNonces) {
  ConversionEnv a = ConversionEnv::default_env();
  ConversionEnv b = ConversionEnv::default_env();
  Variable va = a.fresh_variable(sym("i"));
  Variable vb = b.fresh_variable(sym("i"));
  EXPECT_EQ(va.suffix, vb.suffix);
  EXPECT_NE(va.nonce, vb.nonce);
  // Raw names are shared by every copy of a family, and only by it.
  ConversionEnv copy = a;
  copy.mark_raw_name(sym("\\alpha"));
  EXPECT_TRUE(a.is_raw_name(sym("\\alpha")));
  EXPECT_FALSE(b.is_raw_name(sym("\\alpha")));
}

TEST(ConversionEnvTest, BindingAPatternEntersOneScope) {
  auto hinted = [](std::uint64_t offset, const char* hint) {
    return ast::LPattern(
        ast::Pattern::bvar(offset, ast::Located<ast::IrrelevantName>(ast::IrrelevantName{sym(hint)})));
  };
  struct Case {
    const char* what;
    ast::Pattern pattern;
    std::vector<std::pair<const char*, std::uint64_t>> scope;  // name, suffix
  };
  const Case cases[] = {
      {"a pattern binding no slot pushes an empty scope", ast::Pattern::fvar(sym("g")), {}},
      {"an empty tuple too", ast::Pattern::tuple({}), {}},
      {"two leaves hinted i take suffixes 0 and 1", ast::Pattern::tuple({hinted(0, "i"), hinted(1, "i")}),
       {{"i", 0}, {"i", 1}}},
      {"a lone leaf at offset 2 names the slots before it x",
       ast::Pattern::bvar(2, ast::Located<ast::IrrelevantName>(ast::IrrelevantName{sym("k")})),
       {{"x", 0}, {"x", 1}, {"k", 0}}},
  };
  for (const Case& c : cases) {
    const ConversionEnv base = ConversionEnv::default_env().with_bound_fresh(sym("outer"));
    const ConversionEnv env = base.bind_pattern(c.pattern);
    EXPECT_EQ(env.scope_count(), 2u) << c.what;
    EXPECT_EQ(base.scope_count(), 1u) << c.what;
    const std::vector<Variable> scope = env.innermost_scope();
    ASSERT_EQ(scope.size(), c.scope.size()) << c.what;
    for (std::size_t o = 0; o < scope.size(); ++o) {
      EXPECT_EQ(scope[o].name, sym(c.scope[o].first)) << c.what << " offset " << o;
      EXPECT_EQ(scope[o].suffix, c.scope[o].second) << c.what << " offset " << o;
      // Each slot resolves to its own variable, nonce and all.
      EXPECT_EQ(env.lookup(ast::BoundVar{0, o}), scope[o]) << c.what << " offset " << o;
    }
    // The receiver's counters are untouched.
    EXPECT_EQ(base.next_suffix(sym("i")), 0u) << c.what;
  }
  ConversionEnv twice = ConversionEnv::default_env().bind_pattern(ast::Pattern::tuple({hinted(0, "i"), hinted(1, "i")}));
  EXPECT_EQ(twice.next_suffix(sym("i")), 2u);
  const std::vector<Variable> both = twice.innermost_scope();
  EXPECT_NE(both[0].nonce, both[1].nonce);
}

}  // namespace conversion_env_test
}  // namespace corvane::sarvik_ast
