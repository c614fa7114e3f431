// Evidence records of set iteration and of the array-like operations:
// equality, hashing and debug forms; the element type of set evidence; and
// stripping identity set conversions.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/array_evidence.h"
#include "corvane_typing/set_conversion.h"
#include "corvane_typing/set_dict.h"
#include "corvane_typing/unary_logical_dict.h"
#include "fixtures.h"

namespace corvane::typing {
namespace evidence_records_test {

using namespace testing;
namespace sd = set_dict;

// Starts from a fresh Hasher, so the result depends on nothing but what the record feeds in. The
// evidence is dereferenced, so it must hold a record; an empty Evidence must not be passed.
std::uint64_t hash_of(const ast::Evidence& e) {
  Hasher h;
  e->hash(h);
  return h.finish();
}

// A tensor spec with one inferred dimension and an element without a span, which is why the debug
// texts below show InferredFromData and NoSrcSpan.
TensorSpec vec_spec(Type element) { return tensor_spec({DimensionSpec::inferred()}, L(std::move(element))); }

// Pins the exact text of each debug form. Wrapping a SetDict as evidence adds no name of its own,
// and FunctorDict prints only its variant, as in Set(FromNatural), whereas TensorLikeDict prints
// its own name around the spec.
TEST(EvidenceRecords, DebugForms) {
  const TensorLikeSpec t = TensorLikeSpec::tensor(vec_spec(flt()));
  const TensorLikeSpec j = TensorLikeSpec::jagged(JaggedSpec{{}, L(nat())});
  const std::string tensor_text =
      "Tensor(TensorSpec { shape: [InferredFromData], element: Located { inner: Scalar { mode: Static, kind: Float "
      "}, src_span: NoSrcSpan } })";
  const std::string nat_text = "Scalar { mode: Static, kind: Natural }";
  // The RangeNat row compares just the first 29 characters, which end right after "Lit", so the
  // inner form of the literal expression is not fixed by this test. The other rows compare the
  // whole text.
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {ast::debug(make_evidence(SetDict(sd::FromNatural{}))), "FromNatural"},
      {ast::debug(make_evidence(SetDict(sd::Set{str()}))), "Set(String)"},
      {ast::debug(SetDict(sd::RangeNat{int_lit(2)})).substr(0, 29), "RangeNat(Located { inner: Lit"},
      {ast::debug(SetDict(sd::TensorLike{t, flt()})),
       "TensorLike { spec: " + tensor_text + ", element: Scalar { mode: Static, kind: Float } }"},
      {ast::debug(SetDict(sd::Product{{SetDict(sd::FromNatural{}), SetDict(sd::Set{str()})}})),
       "Product { component_dicts: [FromNatural, Set(String)] }"},
      {ast::debug(SetDict(sd::Dict{str(), flt()})),
       "Dict { key_type: String, value_type: Scalar { mode: Static, kind: Float } }"},
      {ast::debug(make_evidence(TensorLikeDict{t})), "TensorLikeDict(" + tensor_text + ")"},
      {ast::debug(make_evidence(TensorLikeDict{j})),
       "TensorLikeDict(Jagged(JaggedSpec { shape: [], element: Located { inner: " + nat_text +
           ", src_span: NoSrcSpan } }))"},
      {ast::debug(make_evidence(FunctorDict{t})), "TensorLike(" + tensor_text + ")"},
      {ast::debug(make_evidence(FunctorDict{SetDict(sd::FromNatural{})})), "Set(FromNatural)"},
      {ast::debug(make_evidence(RowsDict{RowsShape::AtLeastTwoDim, t})),
       "RowsDict { shape: AtLeastTwoDim, original_array: " + tensor_text + " }"},
      {ast::debug(RowsShape::ZeroDim), "ZeroDim"},
      {ast::debug(RowsShape::OneDim), "OneDim"},
      {ast::debug(make_evidence(IndicesDict{t})), "IndicesDict { original_array: " + tensor_text + " }"},
      {ast::debug(make_evidence(NDEnumerateDict{t})), "NDEnumerateDict { original_array: " + tensor_text + " }"},
      {ast::debug(make_evidence(UnaryLogicalDict::Bool)), "Bool"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Each group holds records that differ pairwise; every record equals a
// rebuilt copy of itself (spans aside) and hashes alike.
TEST(EvidenceRecords, EqualityAndHashing) {
  // Builds all records anew on each call, so equality between two calls cannot come from sharing
  // the same objects. The span s goes into t2, j and the variables N and M; everything else is the
  // same whatever s is.
  auto groups = [](SrcSpan s) {
    // t and t2 have the same element and differ in shape alone, one inferred dimension against
    // none, while t and j share the shape and differ in being tensor or jagged.
    const TensorLikeSpec t = TensorLikeSpec::tensor(vec_spec(flt()));
    const TensorLikeSpec t2 = TensorLikeSpec::tensor(tensor_spec({}, L(flt(), s)));
    const TensorLikeSpec j = TensorLikeSpec::jagged(JaggedSpec{{DimensionSpec::inferred()}, L(flt(), s)});
    return std::vector<std::vector<ast::Evidence>>{
        {
            make_evidence(SetDict(sd::FromNatural{})),
            make_evidence(SetDict(sd::Set{nat()})),
            make_evidence(SetDict(sd::Set{flt()})),
            make_evidence(SetDict(sd::RangeNat{var("N", nat(), s)})),
            make_evidence(SetDict(sd::RangeNat{var("M", nat(), s)})),
            make_evidence(SetDict(sd::TensorLike{t, flt()})),
            make_evidence(SetDict(sd::TensorLike{j, flt()})),
            make_evidence(SetDict(sd::Product{{}})),
            make_evidence(SetDict(sd::Product{{SetDict(sd::FromNatural{})}})),
            make_evidence(SetDict(sd::Product{{SetDict(sd::Set{nat()})}})),
            make_evidence(SetDict(sd::Dict{str(), flt()})),
            make_evidence(SetDict(sd::Dict{flt(), str()})),
        },
        {make_evidence(TensorLikeDict{t}), make_evidence(TensorLikeDict{t2}), make_evidence(TensorLikeDict{j})},
        {make_evidence(FunctorDict{t}), make_evidence(FunctorDict{j}),
         make_evidence(FunctorDict{SetDict(sd::FromNatural{})})},
        {make_evidence(RowsDict{RowsShape::OneDim, t}), make_evidence(RowsDict{RowsShape::ZeroDim, t}),
         make_evidence(RowsDict{RowsShape::OneDim, j})},
        {make_evidence(IndicesDict{t}), make_evidence(IndicesDict{j}), make_evidence(NDEnumerateDict{t}),
         make_evidence(NDEnumerateDict{j})},
        {make_evidence(UnaryLogicalDict::Bool), make_evidence(BinaryLogicalDict::Bool)},
    };
  };
  const auto a = groups(SrcSpan());
  // The second build puts a real span where the first has none, so the comparison below fails if
  // equality or hashing takes spans into account. Both builds have the same layout, which lets one
  // pair of indices address both.
  const auto b = groups(span(7));
  for (std::size_t g = 0; g < a.size(); ++g) {
    for (std::size_t i = 0; i < a[g].size(); ++i) {
      SCOPED_TRACE(ast::debug(a[g][i]));
      EXPECT_TRUE(a[g][i] == b[g][i]);
      // Equal records must hash alike. Hashes of differing records are not compared, since a
      // collision between them is allowed.
      EXPECT_EQ(hash_of(a[g][i]), hash_of(b[g][i]));
      // Compares in both orders, as i and k each run over the whole group, so an equality that is
      // not symmetric is caught too. Some groups mix record types with equal contents, such as
      // IndicesDict and NDEnumerateDict over the same spec, or the two Bool records; these must
      // differ by type alone.
      for (std::size_t k = 0; k < a[g].size(); ++k) {
        if (k == i) continue;
        EXPECT_FALSE(a[g][i] == a[g][k]) << ast::debug(a[g][k]);
      }
    }
  }
}

// The reference form of dynamic_cast throws std::bad_cast if the record is not an
// IndexEvidenceNode, so these lines also check that set evidence derives from it. Reading a record
// back yields null both for another record type and for empty evidence.
TEST(EvidenceRecords, IdentityHookAndReadBack) {
  const ast::Evidence set_ev = make_evidence(SetDict(sd::Set{nat()}));
  const ast::Evidence nat_ev = make_evidence(SetDict(sd::FromNatural{}));
  EXPECT_TRUE(dynamic_cast<const IndexEvidenceNode&>(*set_ev).is_identity_set());
  EXPECT_FALSE(dynamic_cast<const IndexEvidenceNode&>(*nat_ev).is_identity_set());
  // Fatal because the next line dereferences the pointer.
  ASSERT_NE(evidence_record<SetDict>(nat_ev), nullptr);
  EXPECT_EQ(evidence_record<SetDict>(nat_ev)->variant_name(), "FromNatural");
  EXPECT_EQ(evidence_record<RowsDict>(nat_ev), nullptr);
  EXPECT_EQ(evidence_record<SetDict>(ast::Evidence()), nullptr);
}

// The element type is worked out from the evidence alone. A range keeps its bound, giving the
// range type of N and not plain natural, a dictionary yields its value type and not its key, and a
// product maps its components in order into a tuple, so an empty product gives the empty tuple.
TEST(EvidenceRecords, SetDictElementType) {
  const TensorLikeSpec t = TensorLikeSpec::tensor(vec_spec(flt()));
  const LExpr n = var("N", nat());
  struct Case {
    const char* name;
    SetDict dict;
    Type want;
  } cases[] = {
      {"set", SetDict(sd::Set{str()}), str()},
      {"from natural is static", SetDict(sd::FromNatural{}), nat()},
      {"range", SetDict(sd::RangeNat{n}), rng(n)},
      {"tensor-like", SetDict(sd::TensorLike{t, flt()}), flt()},
      {"dict gives the value", SetDict(sd::Dict{str(), flt()}), flt()},
      {"product", SetDict(sd::Product{{SetDict(sd::FromNatural{}), SetDict(sd::Set{str()})}}), tup({nat(), str()})},
      {"product of two naturals", SetDict(sd::Product{{SetDict(sd::FromNatural{}), SetDict(sd::FromNatural{})}}),
       tup({nat(), nat()})},
      {"empty product", SetDict(sd::Product{{}}), tup({})},
  };
  for (const auto& c : cases) {
    // Compared by structure, because the type is built from the evidence and need not be the same
    // node as the expected one.
    EXPECT_TRUE(ast::structural_eq(set_dict_element_type(c.dict), c.want))
        << c.name << ": " << ast::debug(set_dict_element_type(c.dict));
  }
}

// set(x) typed with the given evidence.
LExpr typed_to_set(LExpr x, Type type, SetDict d, SrcSpan s = {}) {
  return LExpr(Expr::make(node::ToSet{std::move(x), WithTypeAndDictionary{std::move(type), make_evidence(std::move(d)), {}}}),
               s);
}

// An identity conversion may be dropped only when what lies beneath is already typed as a set.
// Dropping it over x would change the visible type from Set[natural] to ElementOf[SS], so that
// conversion has to stay although its evidence is an identity.
TEST(StripIdentityToSet, Cases) {
  const LExpr S = set_var("S", nat());
  const LExpr n = var("n", nat());
  const LExpr SS = set_var("SS", set(nat()));
  const LExpr elem_of_ss = var("x", elem(SS));  // an element of SS: itself a set, but typed ElementOf[SS]
  const LExpr once = typed_to_set(S, set(nat()), SetDict(sd::Set{nat()}), span(1));
  // Wraps the first conversion in a second one, so stripping must repeat until it reaches S;
  // removing a single layer would return the node of once.
  const LExpr twice = typed_to_set(once, set(nat()), SetDict(sd::Set{nat()}), span(2));
  const LExpr from_nat = typed_to_set(n, set(nat()), SetDict(sd::FromNatural{}));
  const LExpr over_element = typed_to_set(elem_of_ss, set(nat()), SetDict(sd::Set{nat()}));
  struct Case {
    const char* name;
    LExpr input;
    LExpr want;
  } cases[] = {
      {"identity over a set is stripped", once, S},
      {"two identities are stripped", twice, S},
      {"from natural stays", from_nat, from_nat},
      {"identity over ElementOf[SS] with SS: Set[Set[natural]] stays", over_element, over_element},
      {"a set name is returned as it is", S, S},
  };
  for (const auto& c : cases) {
    // Node identity is checked, so the result must be the existing inner expression, or the input
    // itself when nothing is stripped, and not an equal copy. Both functions are held to the same
    // answer.
    EXPECT_TRUE(strip_identity_to_set(c.input).inner.same_node(c.want.inner)) << c.name;
    EXPECT_TRUE(strip_identity_to_set_ref(c.input).inner.same_node(c.want.inner)) << c.name;
  }
}

}  // namespace evidence_records_test
}  // namespace corvane::typing
