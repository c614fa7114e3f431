// The term store: interning, printing, conversion back to expressions and
// sub-term collection, deep and shared terms included.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "sarvik/front_end/termdag.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace termdag_test {

using sarvik::AppHead;
using sarvik::Literal;
using sarvik::Term;
using sarvik::TermDag;
using sarvik::TermId;

TEST(TermDag, InterningAndPrinting) {
  TermDag dag;
  TermId x = dag.var("x");
  TermId one = dag.lit(Literal::integer(1));
  TermId f = dag.app("f", {x, one});
  EXPECT_EQ(dag.app("f", {x, one}), f);
  EXPECT_EQ(dag.size(), 3u);
  EXPECT_NE(dag.app("f", {one, x}), f);
  EXPECT_EQ(dag.to_string(f), "(f x 1)");
  EXPECT_EQ(dag.to_string(dag.app("g", {})), "(g)");
  EXPECT_EQ(dag.to_string(dag.app("h", {f, f})), "(h (f x 1) (f x 1))");
  TermId zero = dag.lit(Literal::floating(0.0));
  EXPECT_EQ(dag.lit(Literal::floating(-0.0)), zero);
  EXPECT_EQ(dag.to_string(zero), "0.0");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(dag.lit(Literal::floating(nan)), dag.lit(Literal::floating(-nan)));
  EXPECT_EQ(dag.to_string(dag.lit(Literal::string("a\"b"))), "\"a\"b\"");
  EXPECT_EQ(dag.lookup(sarvik::Term::var("x")), x);
  EXPECT_THROW((void)dag.get(1000), corvane::InternalError);
  EXPECT_THROW((void)dag.lookup(sarvik::Term::var("nope")), corvane::InternalError);
  try {
    (void)dag.to_string(1000);
    ADD_FAILURE();
  } catch (const corvane::InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "index out of bounds: the len is " + std::to_string(dag.size()) + " but the index is 1000");
  }
  EXPECT_EQ(dag.get(f).debug_string(), "App(\"f\", [0, 1])");

  sarvik::MultiExtractOutput multi{dag, {{f, x}, {}}};
  EXPECT_EQ(multi.to_string(), "(\n   (\n      (f x 1)\n      x\n   )\n   (\n   )\n)\n");
}

TEST(TermDag, ExpressionsAndSubterms) {
  TermDag dag;
  TermId x = dag.var("x");
  TermId g = dag.app("g", {x});
  TermId f = dag.app("f", {g, g, dag.lit(Literal::boolean(true))});
  sarvik::Expr e = dag.term_to_expr(f, sarvik::Span::code_at("F", 1, 2));
  EXPECT_EQ(e.to_string(), "(f (g x) (g x) true)");
  EXPECT_EQ(e.as_call().args[1].as_call().args[0].span().to_string(), "At 1:2 of F");
  tsl::ordered_set<TermId> out{f};
  dag.collect_subterms(f, out);
  EXPECT_EQ(std::vector<TermId>(out.begin(), out.end()), (std::vector<TermId>{f, g, x, 2}));
}

TEST(TermDag, DeepAndDoublyShared) {
  TermDag dag;
  // 64 levels, each using the level below twice: 2^64 paths, 65 terms.
  TermId t = dag.var("x");
  for (int i = 0; i < 64; ++i) t = dag.app("d", {t, t});
  tsl::ordered_set<TermId> out;
  dag.collect_subterms(t, out);
  EXPECT_EQ(out.size(), 65u);
  // A chain of the test depth interns, prints, converts and collects
  // without deep recursion.
  const auto depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  TermId chain = dag.var("y");
  for (std::size_t i = 0; i < depth; ++i) chain = dag.app("s", {chain});
  const std::string text = dag.to_string(chain);
  EXPECT_EQ(text.size(), depth * 4 + 1);
  EXPECT_EQ(dag.term_to_expr(chain, sarvik::Span()).depth(), depth + 1);
  tsl::ordered_set<TermId> chain_terms;
  dag.collect_subterms(chain, chain_terms);
  EXPECT_EQ(chain_terms.size(), depth + 1);
}

// Thousands of terms: each interns again to its id as the store grows,
// a term read stays where it is while others are added, and a copy holds
// the same ids and grows apart from its source.
TEST(TermDag, GrowingAndCopied) {
  TermDag dag;
  std::vector<TermId> ids;
  ids.push_back(dag.var("x"));
  for (int i = 1; i < 3000; ++i) {
    ids.push_back(i % 3 == 0 ? dag.lit(Literal::integer(i)) : dag.app(i % 3 == 1 ? "f" : "g", {ids[i - 1]}));
  }
  const sarvik::Term& read = dag.get(ids[100]);
  const std::string before = read.debug_string();
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(dag.lookup(dag.get(ids[i])), ids[i]) << i;
    EXPECT_EQ(ids[i], static_cast<TermId>(i)) << i;
  }
  TermDag copy = dag;
  const TermId added = copy.app("h", {ids[2999]});
  EXPECT_EQ(added, 3000u);
  EXPECT_EQ(copy.size(), 3001u);
  EXPECT_EQ(dag.size(), 3000u);
  for (int i = 0; i < 3000; i += 7) EXPECT_EQ(copy.lookup(dag.get(ids[i])), ids[i]) << i;
  EXPECT_THROW((void)dag.lookup(copy.get(added)), corvane::InternalError);
  for (int i = 0; i < 200; ++i) dag.var("v" + std::to_string(i));
  EXPECT_EQ(&dag.get(ids[100]), &read);
  EXPECT_EQ(read.debug_string(), before);
  copy = dag;
  EXPECT_EQ(copy.size(), 3200u);
  EXPECT_EQ(copy.to_string(ids[2999]), dag.to_string(ids[2999]));
}

// Applications appended unshared are new terms each time, by every
// constructor, and printed as before; the literals, variables and the
// applications stored before stay found once, across the index's growth
// (which must neither lose them nor take in an unshared one), in a copy
// too, which keeps appending unshared.
TEST(TermDag, UnsharedApplicationsBesideStoredLeaves) {
  TermDag dag;
  const TermId x = dag.var("x");
  const TermId stored = dag.app("f", {x});
  dag.append_applications_unshared();
  const TermId first = dag.app("f", {x});
  const AppHead f("f");
  const TermId second = dag.app_of(f, std::vector<TermId>{x});
  const TermId third = dag.app_of("f", std::vector<TermId>{x});
  EXPECT_EQ((std::vector<TermId>{stored, first, second, third}), (std::vector<TermId>{1, 2, 3, 4}));
  for (const TermId id : {first, second, third}) EXPECT_EQ(dag.to_string(id), "(f x)");
  EXPECT_EQ(dag.lookup(dag.get(first)), stored);
  EXPECT_THROW((void)dag.lookup(Term::app("g", std::vector<TermId>{x})), corvane::InternalError);
  std::vector<TermId> lits;
  std::vector<TermId> apps;
  for (int i = 0; i < 3000; ++i) {
    lits.push_back(dag.lit(Literal::integer(i)));
    apps.push_back(dag.app("g", {lits.back(), i == 0 ? x : apps.back()}));
  }
  EXPECT_EQ(dag.size(), 5u + 2 * 3000);
  EXPECT_EQ(dag.var("x"), x);
  EXPECT_EQ(dag.lookup(Term::app("f", std::vector<TermId>{x})), stored);
  EXPECT_EQ(dag.to_string(apps[1]), "(g 1 (g 0 x))");
  EXPECT_THROW((void)dag.lookup(dag.get(apps[5])), corvane::InternalError);
  TermDag copy = dag;
  for (int i = 0; i < 3000; i += 7) {
    EXPECT_EQ(dag.lit(Literal::integer(i)), lits[i]) << i;
    EXPECT_EQ(copy.lit(Literal::integer(i)), lits[i]) << i;
  }
  EXPECT_EQ(dag.size(), 5u + 2 * 3000);
  EXPECT_EQ(copy.app("g", {lits[0], x}), dag.size());
  EXPECT_EQ(copy.to_string(apps[2999]), dag.to_string(apps[2999]));
}

// app_of, by name or by a head hashed beforehand, finds what app stored
// and stores what app and a lookup then find, heads past the short-string
// length and empty children included, across the index's growth; a
// variable named as a head is another term.
TEST(TermDag, AppOfAgreesWithApp) {
  TermDag dag;
  const TermId x = dag.var("SetComprehension");
  const TermId one = dag.lit(Literal::integer(1));
  std::vector<TermId> made;
  for (int i = 0; i < 300; ++i) {
    const std::string head = i % 2 == 0 ? "f" : "ConsConditionsOfALongerName";
    const std::vector<TermId> children = i % 3 == 0 ? std::vector<TermId>{} : std::vector<TermId>{x, one, TermId(i)};
    const AppHead hashed(head);
    const TermId id = i % 4 < 2   ? dag.app(head, children)
                      : i % 4 == 2 ? dag.app_of(head, children)
                                   : dag.app_of(hashed, children);
    EXPECT_EQ(dag.app_of(head, children), id) << i;
    EXPECT_EQ(dag.app_of(hashed, children), id) << i;
    EXPECT_EQ(dag.app(head, children), id) << i;
    EXPECT_EQ(dag.lookup(Term::app(head, children)), id) << i;
    made.push_back(id);
  }
  const std::size_t size = dag.size();
  for (int i = 0; i < 300; ++i) {
    const std::string head = i % 2 == 0 ? "f" : "ConsConditionsOfALongerName";
    const std::vector<TermId> children = i % 3 == 0 ? std::vector<TermId>{} : std::vector<TermId>{x, one, TermId(i)};
    EXPECT_EQ(dag.app_of(head, children), made[i]) << i;
    EXPECT_EQ(dag.app_of(AppHead(head), children), made[i]) << i;
  }
  EXPECT_EQ(dag.size(), size);
  EXPECT_NE(dag.app_of("SetComprehension", {}), x);
  EXPECT_NE(dag.app_of(AppHead("SetComprehension"), {}), x);
  EXPECT_NE(dag.app_of("f", std::vector<TermId>{one, x}), dag.app_of("f", std::vector<TermId>{x, one}));
  EXPECT_NE(dag.app_of(AppHead("f"), std::vector<TermId>{one, x}), dag.app_of(AppHead("f"), std::vector<TermId>{x, one}));
  EXPECT_EQ(dag.to_string(dag.app_of("ConsConditionsOfALongerName", std::vector<TermId>{x, one})),
            "(ConsConditionsOfALongerName SetComprehension 1)");
}

// A head is its own text wherever it is viewed from: one buffer rewritten
// in place between calls (the same address and length, other text) gives
// other terms, and a copy of the text elsewhere finds the same ones.
TEST(TermDag, HeadsAreTheirTextWhereverViewed) {
  TermDag dag;
  const TermId x = dag.var("x");
  std::string buffer = "a_head_longer_than_short_strings_a";
  const std::string first = buffer;
  std::vector<std::string> texts;
  std::vector<TermId> ids;
  for (const char last : {'a', 'b', 'c', 'b', 'a'}) {
    buffer.back() = last;
    const std::vector<TermId> children = last == 'c' ? std::vector<TermId>{} : std::vector<TermId>{x};
    ids.push_back(last == 'b' ? dag.app_of(buffer, children) : dag.app_of(AppHead(buffer), children));
    texts.push_back(buffer);
    EXPECT_EQ(dag.get(ids.back()).name(), buffer) << last;
  }
  EXPECT_EQ(dag.get(ids[0]).name(), first);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_EQ(ids[3], ids[1]);
  EXPECT_EQ(ids[4], ids[0]);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string copy = texts[i];
    const std::vector<TermId> children = copy.back() == 'c' ? std::vector<TermId>{} : std::vector<TermId>{x};
    EXPECT_EQ(dag.app_of(AppHead(copy), children), ids[i]) << i;
    EXPECT_EQ(dag.to_string(ids[i]), children.empty() ? "(" + copy + ")" : "(" + copy + " x)") << i;
  }
  EXPECT_EQ(dag.size(), 4u);
}

// Children lists of every length, some longer than the store keeps in one
// block, read back exactly while later terms are added, and from a copy
// and a moved-to store once the store they came from is gone.
TEST(TermDag, ChildrenAndHeadsOutliveGrowthCopyAndMove) {
  std::vector<std::vector<TermId>> lists;
  std::vector<std::string> heads;
  std::vector<TermId> ids;
  std::string printed;
  TermDag moved;
  {
    auto source = std::make_unique<TermDag>();
    const TermId leaf = source->var("x");
    for (std::size_t i = 0; i < 400; ++i) {
      const std::size_t length = i % 50 == 7 ? 1500 + i : i % 9;
      std::vector<TermId> children;
      for (std::size_t k = 0; k < length; ++k) children.push_back(k % 2 == 0 ? leaf : ids.empty() ? leaf : ids.back());
      heads.push_back((i % 2 == 0 ? "a_head_longer_than_short_strings_" : "h") + std::to_string(i % 5));
      ids.push_back(source->app_of(heads.back(), children));
      lists.push_back(std::move(children));
    }
    printed = source->to_string(ids.back());
    TermDag copy = *source;
    source.reset();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const sarvik::Term& term = copy.get(ids[i]);
      EXPECT_EQ(term.name(), heads[i]) << i;
      EXPECT_TRUE(std::ranges::equal(term.children(), lists[i])) << i;
      EXPECT_EQ(copy.app_of(heads[i], lists[i]), ids[i]) << i;
    }
    EXPECT_EQ(copy.to_string(ids.back()), printed);
    moved = std::move(copy);
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(moved.get(ids[i]).name(), heads[i]) << i;
    EXPECT_TRUE(std::ranges::equal(moved.get(ids[i]).children(), lists[i])) << i;
  }
  EXPECT_EQ(moved.to_string(ids.back()), printed);
  EXPECT_EQ(moved.get(moved.lit(Literal::integer(3))).name(), "");
}

}  // namespace termdag_test
