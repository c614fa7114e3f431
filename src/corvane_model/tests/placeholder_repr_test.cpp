// Tests of the text form of placeholders.
#include "corvane_model/key_type_argument.h"
#include "corvane_model/key_types.h"
#include "corvane_model/placeholder.h"
#include "corvane_model/tests/decl_fixtures.h"

namespace corvane::model {
namespace placeholder_repr_test {

using namespace decl_testing;

// Saves the dictionary rows from naming the nested variant types. The spec is moved in, so the
// caller gives it up.
PlaceholderRepr partial_dict(PartialDictKeySpec spec) { return PlaceholderRepr{PlaceholderRepr::PartialDict{std::move(spec)}}; }

// Builds the literal keys through the conversion that key arguments use, so its treatment of
// repeated texts is part of what the dictionary test sees.
PartialDictKeySpec literal_keys(std::vector<std::string> texts) {
  return key_type_from_spec(KeyElementArgument{key_argument::Literal{std::move(texts)}});
}

// Fields come in a fixed order: name, ndim, shape, dtype, jagged, latex. Shape and latex are left
// out when not set, and each field ends with a comma and a space, so the closing bracket follows a
// trailing ", ". The row E shows that a shape with one open axis still prints as shape=[:], unlike
// B, which has no shape at all.
TEST(PlaceholderRepr, ArrayForms) {
  struct Case {
    Placeholder placeholder;
    const char* text;
  };
  const PlaceholderDtype flt = PlaceholderDtype::scalar(ScalarKind::Float);
  std::vector<Case> cases = {
      {array_placeholder("f1", 0, std::nullopt, flt), "Placeholder(name=f1, ndim=0, dtype=Scalar(Float), jagged=false, )"},
      {array_placeholder("A", 2, std::vector<PlaceholderShapeEntry>{nat_expr("N"), std::nullopt},
                         PlaceholderDtype::scalar(ScalarKind::Integer)),
       "Placeholder(name=A, ndim=2, shape=[N, :], dtype=Scalar(Integer), jagged=false, )"},
      {array_placeholder("B", 2, std::nullopt, PlaceholderDtype::scalar(ScalarKind::Binary)),
       "Placeholder(name=B, ndim=2, dtype=Scalar(Binary), jagged=false, )"},
      {array_placeholder("J", 3, std::nullopt, PlaceholderDtype::scalar(ScalarKind::Natural), true),
       "Placeholder(name=J, ndim=3, dtype=Scalar(Natural), jagged=true, )"},
      {array_placeholder("E", 1, std::vector<PlaceholderShapeEntry>{std::nullopt}, flt),
       "Placeholder(name=E, ndim=1, shape=[:], dtype=Scalar(Float), jagged=false, )"},
      {array_placeholder("G", 1, std::nullopt,
                         PlaceholderDtype::tuple({PlaceholderDtype::category_label(sym("C")),
                                                  PlaceholderDtype::scalar(ScalarKind::Natural)})),
       "Placeholder(name=G, ndim=1, dtype=Tuple([CategoryLabel(\"C\"), Scalar(Natural)]), jagged=false, )"},
  };
  Placeholder latex = array_placeholder("x", 0, std::nullopt, flt);
  latex.custom_latex = "\\alpha";
  // The description is set only to show that it stays out of this form, whereas the latex text is
  // printed as it is, without quotes or escaping.
  latex.description = "never shown";
  cases.push_back({latex, "Placeholder(name=x, ndim=0, dtype=Scalar(Float), jagged=false, latex=\\alpha, )"});
  for (const Case& c : cases) EXPECT_EQ(c.placeholder.repr_text(), c.text);
}

// Only the start and the end are compared, because the middle is the debug form of a typed
// expression and changes with the layout of those nodes.
TEST(PlaceholderRepr, NaturalRangeShowsTheBoundsDebugForm) {
  const Placeholder p = array_placeholder("n", 0, std::nullopt, PlaceholderDtype::range_nat(nat_expr("N")));
  const std::string text = p.repr_text();
  EXPECT_EQ(text.rfind("Placeholder(name=n, ndim=0, dtype=RangeNat(StaticNaturalExpression(", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with("), jagged=false, )")) << text;
}

TEST(PlaceholderRepr, DictionaryForms) {
  const PlaceholderDtype flt = PlaceholderDtype::scalar(ScalarKind::Float);
  // A key argument first gives a partial spec. The step to a total one can fail, so the result is
  // checked before its value is moved out.
  auto total = partial_dict_key_spec_to_total(key_type_from_spec(KeyElementArgument{key_argument::Natural{0}}));
  ASSERT_TRUE(total.ok());
  const Placeholder d = dict_placeholder("d", PlaceholderRepr{PlaceholderRepr::TotalDict{std::move(total).value()}}, flt);
  // Dictionaries print `dict` and their keys where arrays print ndim and shape, but still show
  // jagged=false.
  EXPECT_EQ(d.repr_text(), "Placeholder(name=d, dict, dict_keys=0, dtype=Scalar(Float), jagged=false, )");
  const Placeholder k = dict_placeholder("k", partial_dict(literal_keys({"a", "b", "a"})), flt);
  // The repeated "a" is dropped and the first occurrence keeps its place, so "a", "b", "a" prints
  // as two keys.
  EXPECT_EQ(k.repr_text(),
            "Placeholder(name=k, dict, dict_keys=Literal[\"a\", \"b\"], dtype=Scalar(Float), jagged=false, )");
  // Key elements of a tuple print in round brackets in their given order, mixing an open kind,
  // String, with a bounded one, 3.
  const Placeholder t = dict_placeholder(
      "t",
      partial_dict(PartialDictKeySpec::from_type(PartialKeyType::tuple(
          {key_type_element_from_spec({key_argument::String{}}), key_type_element_from_spec({key_argument::Natural{3}})}))),
      flt);
  EXPECT_EQ(t.repr_text(), "Placeholder(name=t, dict, dict_keys=(String, 3), dtype=Scalar(Float), jagged=false, )");
}

// A sink that refuses every write after the first `budget` ones.
class LimitedSink final : public ast::TextSink {
 public:
  explicit LimitedSink(int budget) : budget_(budget) {}
  // The budget is tested before it is lowered. With a budget of 2 the first two calls see 2 and 1
  // and succeed, the third sees 0 and fails, and later ones see negative values and keep failing.
  bool write(std::string_view) override { return budget_-- > 0; }

 private:
  int budget_;
};

TEST(PlaceholderRepr, AFailedWriteIsReported) {
  const Placeholder p = array_placeholder("A", 2, std::vector<PlaceholderShapeEntry>{nat_expr("N"), std::nullopt},
                                          PlaceholderDtype::scalar(ScalarKind::Float));
  // Moves the first refused write from the 1st to the 12th, so a result ignored anywhere on that
  // path shows up as a wrong success. The placeholder must need at least 12 writes: if the text
  // were written in fewer, larger pieces, the higher budgets would suffice and this loop would
  // fail.
  for (int budget = 0; budget < 12; ++budget) {
    LimitedSink sink(budget);
    EXPECT_FALSE(p.fmt_repr(sink)) << budget;
  }
}

}  // namespace placeholder_repr_test
}  // namespace corvane::model
