// The collection kinds on awkward inputs: generated dictionaries over key
// sets that are not sets themselves, every kind over every kind of operand
// (a type error or a typed node, never an internal error), and inputs a
// million levels deep.
#include <gtest/gtest.h>

#include "corvane_typing/collection_evidence.h"
#include "corvane_typing/dict_key_check.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/tests/collection_fixtures.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace corvane::typing::testing {
namespace collection_robustness_test {

LExpr identity_lambda() { return u_lam(u_v()); }

// The key sets whose keys are elements of a conversion that is not the
// identity, and the label set.
struct KeySet {
  const char* name;
  LExpr expr;
};
std::vector<KeySet> awkward_key_sets() {
  return {
      {"B", u_var("B")},
      {"(range(N), range(M))", u_tuple({u_range(u_var("N")), u_range(u_var("M"))})},
      {"TD", u_var("TD")},
      {"k", u_var("k")},
      {"L", u_labels("L")},
  };
}

TypingContext key_set_context(std::vector<std::pair<const char*, Type>> extra = {}) {
  extra.emplace_back("TD", tdict(range_nat(var("N", nat())), nat()));
  return collections_context(std::move(extra));
}

TEST(GeneratedDictionaries, KeysOfNonSetKeySetsResolve) {
  for (const auto& ks : awkward_key_sets()) {
    SCOPED_TRACE(ks.name);
    try {
      TypingContext cx = key_set_context();
      const LExpr g = u_gendict(ks.expr, u_lam(u_float(1.5)));
      LExpr typed = success(cx.infer(g));
      const Type type = type_of(typed);
      const auto* dict = type.dyn<ty::TotalDict>();
      ASSERT_NE(dict, nullptr) << display(type);
      // Subscripting with a key gives the function's codomain, for the
      // dictionary as a name and as the generator expression itself.
      TypingContext with_key = key_set_context({{"G", type}, {"key", dict->key.inner}});
      EXPECT_EQ(printed(success(with_key.infer(u_subscript(u_var("G"), {u_var("key")})))), "float");
      EXPECT_EQ(printed(success(with_key.infer(u_subscript(g, {u_var("key")})))), "float");
      // It checks against its own type, is equivalent to itself and joins
      // with itself (the join meets the key sets, set(K) && set(K)).
      EXPECT_TRUE(cx.check(g, L(type)).ok());
      EXPECT_TRUE(equivalent(type, type));
      EXPECT_TRUE(join(type, type).has_value());
      // Its keys can be walked again: a type error at most (the elements of
      // a tuple of domains are no key type of their own).
      (void)with_key.infer(u_gendict(u_dict_op(DictOpKind::Keys, u_var("G")), u_lam(u_v())));
    } catch (const InternalError& e) {
      ADD_FAILURE() << "internal error: " << e.what();
    }
  }
  // The printed key types: the passes still read the conversion's operand.
  TypingContext cx = key_set_context();
  EXPECT_EQ(printed(success(cx.infer(u_gendict(u_var("B"), u_lam(u_float(1.5)))))),
            "TotalDict[ElementOf[set(B)]; float]");
  EXPECT_EQ(printed(success(cx.infer(u_gendict(u_labels("L"), u_lam(u_float(1.5)))))),
            "TotalDict[CategoryLabel(\"L\"); float]");
}

// Over the labels of L, also through identity conversions such as set(L),
// the key is the label type itself; over a name that is merely typed as a
// set of labels it stays an element of that set.
TEST(GeneratedDictionaries, LabelKeys) {
  TypingContext cx = key_set_context({{"SL", set(label("L"))}});
  const Type declared = tdict(label("L"), flt());
  for (LExpr keys : {u_labels("L"), u_to_set(u_labels("L")), u_to_set(u_to_set(u_labels("L")))}) {
    LExpr typed = success(cx.infer(u_gendict(keys, u_lam(u_float(1.5)))));
    EXPECT_EQ(printed(typed), "TotalDict[CategoryLabel(\"L\"); float]");
    EXPECT_TRUE(equivalent(type_of(typed), declared));
  }
  LExpr named = success(cx.infer(u_gendict(u_var("SL"), u_lam(u_float(1.5)))));
  EXPECT_EQ(printed(named), "TotalDict[ElementOf[set(SL)]; float]");
  EXPECT_FALSE(equivalent(type_of(named), declared));
}

struct PoolEntry {
  std::string name;
  Type type;
};

std::vector<PoolEntry> operand_pool() {
  const Type n_bound = rng(var("N", nat()));
  std::vector<PoolEntry> pool = {
      {"bool", bool_()},
      {"str", str()},
      {"literal string", lit({"a", "b"})},
      {"label", label("L")},
      {"empty tuple", tup({})},
      {"tuple", tup({nat(), flt()})},
      {"tuple of domains", tup({set(nat()), rng(var("N", nat()))})},
      {"set", set(flt())},
      {"set of sets", set(set(nat()))},
      {"set of tuples", set(tup({nat(), int_()}))},
      {"arrow", arr(nat(), nat())},
      {"comparison", cmp(flt(), flt())},
      {"range N", n_bound},
      {"range 2", rng(int_lit(2))},
      {"element of S", elem(var("S", set(flt())))},
      {"element of a set of sets", elem(var("SS", set(set(nat()))))},
      {"element of labels", elem(labels_of("L"))},
      {"slice", slice()},
      {"bottom", bottom()},
      {"partial dict", pdict(nat(), flt())},
      {"total dict", tdict(n_bound, flt())},
      {"label dict", tdict(label("L"), nat())},
      {"zero-axis array", tensor(std::vector<DimensionSpec>{}, flt())},
      {"array", vec_n(flt())},
      {"array of decisions", vec_n(dyn(ScalarKind::Float))},
      {"array of sets", vec_n(set(nat()))},
      {"jagged", jagged({any_dim()}, int_())},
      {"jagged 2", jagged({any_dim(), any_dim()}, flt())},
  };
  for (Stage stage : {Stage::Static, Stage::Dynamic}) {
    for (ScalarKind kind : {ScalarKind::Binary, ScalarKind::Natural, ScalarKind::Integer, ScalarKind::Float}) {
      pool.push_back({debug(scalar(stage, kind)), scalar(stage, kind)});
    }
  }
  TypingContext cx = key_set_context();
  for (const auto& ks : awkward_key_sets()) {
    pool.push_back({std::string("gendict over ") + ks.name,
                    type_of(success(cx.infer(u_gendict(ks.expr, u_lam(u_float(1.5))))))});
  }
  return pool;
}

// Every kind with `o` in each operand position it has.
std::vector<LExpr> kinds_over(const LExpr& o) {
  return {
      u_map(identity_lambda(), o),
      u_roll(o, u_int(1), 0),
      u_roll(o, u_int(1), std::nullopt),
      u_roll(u_var("A"), o, std::nullopt),
      u_filter(u_lam(u_compare(ComparisonOp::Geq, u_v(), u_v())), o),
      u_filter(identity_lambda(), o),
      u_flat_map(identity_lambda(), o),
      u_flat_map(u_lam(u_var("S")), o),
      u_rows(o),
      u_indices(o),
      u_enumerate(o),
      u_ndenumerate(o),
      u_subscript(o, {u_int(0)}),
      u_subscript(o, {u_int(0), u_int(0)}),
      u_subscript(o, {o}),
      u_subscript(u_var("A"), {o}),
      u_subscript(u_var("D"), {o}),
      u_subscript(u_var("J"), {o}),
      u_subscript(u_tuple({u_int(1), u_float(2.0)}), {o}),
      u_to_set(o),
      u_unique(o),
      u_dict_op(DictOpKind::Keys, o),
      u_dict_op(DictOpKind::Values, o),
      u_dict_op(DictOpKind::Items, o),
      u_range(o),
      u_range2(u_int(0), o),
      u_range3(u_int(0), u_int(10), o),
      u_genarray(u_lam(u_float(1.0)), {o}),
      u_genarray(identity_lambda(), {u_var("N"), o}),
      u_gendict(o, identity_lambda()),
      u_map(u_lam(u_subscript(o, {u_v()})), u_var("N")),
  };
}

TEST(CollectionRobustness, NoInternalErrorOverAnyOperand) {
  std::size_t typed = 0;
  std::size_t refused = 0;
  for (const auto& entry : operand_pool()) {
    TypingContext cx = key_set_context({{"o", entry.type}, {"SS", set(set(nat()))}});
    const std::vector<LExpr> exprs = kinds_over(u_var("o"));
    for (std::size_t i = 0; i < exprs.size(); ++i) {
      try {
        auto r = cx.infer(exprs[i]);
        if (r.ok()) {
          ++typed;
          continue;
        }
        ++refused;
        const TypeError& e = r.error().error;
        if (!e.is_internal()) continue;
        const bool expected = e.variant_name() == "CouldNotInferFunction" && entry.type.is<ty::Arrow>();
        EXPECT_TRUE(expected) << entry.name << ", kind #" << i << ": " << e.variant_name() << ": " << e.message();
      } catch (const InternalError& e) {
        ADD_FAILURE() << entry.name << " (" << display(entry.type) << "), kind #" << i << ": " << e.what();
      }
    }
  }
  // Both answers occur: the pool is not refused wholesale.
  EXPECT_GT(typed, 100u);
  EXPECT_GT(refused, 100u);
}

// set(x) and x.unique() agree on every operand: the same type, and the
// same walk inside UniqueDict; or both are refused.
TEST(CollectionRobustness, UniqueIsTheSetConversionWrapped) {
  for (const auto& entry : operand_pool()) {
    TypingContext cx = key_set_context({{"o", entry.type}, {"SS", set(set(nat()))}});
    auto as_set = cx.infer(u_to_set(u_var("o")));
    auto unique = cx.infer(u_unique(u_var("o")));
    ASSERT_EQ(as_set.ok(), unique.ok()) << entry.name;
    if (!as_set.ok()) {
      EXPECT_EQ(as_set.error().error.message(), unique.error().error.message()) << entry.name;
      continue;
    }
    EXPECT_EQ(type_of(as_set.value()), type_of(unique.value())) << entry.name;
    const auto& set_ext = ast::get<WithTypeAndDictionary>(ast::node_extension(as_set.value().inner));
    const auto& unique_ext = ast::get<WithTypeAndDictionary>(ast::node_extension(unique.value().inner));
    const SetDict* walk = evidence_record<SetDict>(set_ext.dictionary);
    const UniqueDict* wrapped = evidence_record<UniqueDict>(unique_ext.dictionary);
    ASSERT_TRUE(walk && wrapped) << entry.name;
    EXPECT_TRUE(*walk == wrapped->inner) << entry.name;
  }
}

// --- Deep inputs ----------------------------------------------------------

std::size_t depth() { return static_cast<std::size_t>(corvane::testing::deep_test_depth()); }

TEST(CollectionDeepInputs, SumOfSubscriptsChain) {
  TypingContext cx = collections_context({{"i", nat()}});
  LExpr e = u_subscript(u_var("A"), {u_var("i")});
  for (std::size_t d = 1; d < depth(); ++d) {
    e = u_arith(BinaryNumericOp::Add, std::move(e), u_subscript(u_var("A"), {u_var("i")}));
  }
  EXPECT_EQ(printed(success(cx.infer(e))), "float");
}

TEST(CollectionDeepInputs, NestedSubscripts) {
  TypingContext cx = collections_context();
  LExpr e = u_int(0);
  for (std::size_t d = 0; d < depth(); ++d) e = u_subscript(u_var("B"), {std::move(e)});
  EXPECT_EQ(printed(success(cx.infer(e))), "natural");
}

TEST(CollectionDeepInputs, NestedSetConversions) {
  TypingContext cx = collections_context();
  LExpr e = u_var("S");
  for (std::size_t d = 0; d < depth(); ++d) e = u_to_set(std::move(e));
  EXPECT_EQ(printed(success(cx.infer(e))), "Set[float]");
}

}  // namespace collection_robustness_test
}  // namespace corvane::typing::testing
