// The evidence records of filter, flat_map, enumerate and unique: equality
// and hashing ignore spans inside the walks they hold and tell the records
// apart by kind and content; a typed node's record reads back.
#include <gtest/gtest.h>

#include "corvane_ast/structural.h"
#include "corvane_typing/collection_evidence.h"
#include "corvane_typing/tests/collection_fixtures.h"

namespace corvane::typing::testing {
namespace collection_evidence_test {

std::uint64_t hash_of(const ast::Evidence& e) {
  Hasher h;
  e->hash(h);
  return h.finish();
}

TEST(CollectionEvidence, SpanBlindEqualityAndHashing) {
  // The same records built with and without spans in the bounds they hold.
  auto records = [](SrcSpan s) {
    const SetDict range = set_dict::RangeNat{var("N", nat(), s)};
    const SetDict natural = set_dict::FromNatural{};
    return std::vector<ast::Evidence>{
        make_evidence(FilterDict{range}),
        make_evidence(FilterDict{natural}),
        make_evidence(FlatMapDict{range, natural}),
        make_evidence(FlatMapDict{natural, range}),
        make_evidence(EnumerateDict{range}),
        make_evidence(EnumerateDict{natural}),
        make_evidence(UniqueDict{range}),
        make_evidence(UniqueDict{natural}),
        make_evidence(SetDict(range)),
    };
  };
  const auto a = records(SrcSpan());
  const auto b = records(span(3));
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(debug(a[i]));
    EXPECT_TRUE(a[i] == b[i]);
    EXPECT_EQ(hash_of(a[i]), hash_of(b[i]));
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (k == i) continue;
      EXPECT_FALSE(a[i] == a[k]) << debug(a[k]);
    }
  }
}

TEST(CollectionEvidence, ReadBackFromTypedNodes) {
  TypingContext cx = collections_context();
  auto dictionary = [&](const LExpr& e) {
    LExpr typed = success(cx.infer(e));
    return ast::get<WithTypeAndDictionary>(ast::node_extension(typed.inner)).dictionary;
  };
  const auto filter = dictionary(u_filter(u_lam(u_compare(ComparisonOp::Geq, u_v(), u_float(0.0))), u_var("S")));
  ASSERT_NE(evidence_record<FilterDict>(filter), nullptr);
  EXPECT_EQ(evidence_record<UniqueDict>(filter), nullptr);
  EXPECT_TRUE(evidence_record<FilterDict>(filter)->domain_to_set == SetDict(set_dict::Set{flt()}));
  const auto enumerate = dictionary(u_enumerate(u_var("N")));
  ASSERT_NE(evidence_record<EnumerateDict>(enumerate), nullptr);
  EXPECT_TRUE(evidence_record<EnumerateDict>(enumerate)->inner == SetDict(set_dict::FromNatural{}));
}

}  // namespace collection_evidence_test
}  // namespace corvane::typing::testing
