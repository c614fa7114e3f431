// Debug forms of the typing layer's values: every variant of Type, the
// set-iteration evidence, the binary numeric evidence, the rows shape, the
// operator enumerations, the LaTeX document nodes and the collection
// evidence records. Long forms are compared by their head (the variant
// and its first field name), short ones whole.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/latex_doc.h"
#include "corvane_typing/array_evidence.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/collection_evidence.h"
#include "corvane_typing/tests/collection_fixtures.h"

namespace corvane::typing::testing {
namespace typing_debug_forms_test {

// A row written as a plain pair of strings leaves `whole` at its default of true and is compared
// in full; rows built through `head` set it to false.
struct Row {
  std::string got;
  std::string want;
  bool whole = true;  // false: `want` is the head of `got`
};

// Checks with EXPECT rather than ASSERT, so one wrong form does not hide the rows after it. Rows
// carry no name or index, and a failure is recognised by the two texts it prints.
void check_rows(const std::vector<Row>& rows) {
  for (const auto& r : rows) {
    if (r.whole) {
      EXPECT_EQ(r.got, r.want);
    } else {
      // Cuts `got` to the length of `want` and compares the two, so "Tensor { spec: " looks at the
      // first 15 characters only. A `got` shorter than `want` is returned by substr as it is and
      // fails as a mismatch instead of throwing. The full form is streamed because the comparison
      // itself shows just the cut text.
      EXPECT_EQ(r.got.substr(0, r.want.size()), r.want) << r.got;
    }
  }
}

// Builds a prefix row. What follows the prefix is not compared, so `want` has to reach far enough
// to tell the variant apart, here through its first field name.
Row head(std::string got, std::string want) { return {std::move(got), std::move(want), false}; }

TEST(TypingDebugForms, Types) {
  // Upper bound for the range row. That row's head ends at "upper_bound: ", so how this variable
  // itself prints is not checked there.
  const LExpr n = var("N", nat());
  check_rows({
      {debug(bool_()), "Bool"},
      {debug(str()), "String"},
      head(debug(lit({"a"})), "LiteralString { variants: "),
      head(debug(label("L")), "CategoryLabel { name: "),
      {debug(dyn(ScalarKind::Float)), "Scalar { mode: Dynamic, kind: Float }"},
      {debug(nat()), "Scalar { mode: Static, kind: Natural }"},
      head(debug(vec_n(flt())), "Tensor { spec: "),
      head(debug(jagged({any_dim()}, int_())), "Jagged { spec: "),
      head(debug(tup({nat()})), "Tuple { components: ["),
      head(debug(set(nat())), "Set { element: "),
      head(debug(arr(nat(), flt())), "Arrow { domain: "),
      head(debug(cmp(nat(), flt())), "Comparison { lhs: "),
      head(debug(rng(n)), "RangeNat { upper_bound: "),
      head(debug(elem(var("S", set(flt())))), "ElementOf { set: "),
      {debug(slice()), "Slice"},
      {debug(bottom()), "Bottom"},
      head(debug(pdict(nat(), flt())), "PartialDict { key: "),
      head(debug(tdict(nat(), flt())), "TotalDict { key: "),
      // A located type is the record Located; a box prints as its content.
      head(debug(L(nat())), "Located { inner: Scalar { mode: Static, kind: Natural }, src_span: "),
  });
}

TEST(TypingDebugForms, EvidenceRecords) {
  // Declared as the variant SetDict, not as the bare alternative, so the same two values can be
  // printed alone and also nested in the product, filter, flat-map, enumerate and unique records
  // below. The nested rows then expect exactly the text of the standalone ones.
  const SetDict natural = set_dict::FromNatural{};
  const SetDict floats = set_dict::Set{flt()};
  // The result of `of` is dereferenced without a check, so the type given here has to be one it
  // accepts. The rows that use it expect "Tensor(" right after the field name, which shows the
  // kind of array the spec holds.
  const auto spec = *TensorLikeSpec::of(vec_n(flt()));
  check_rows({
      {debug(floats), "Set(Scalar { mode: Static, kind: Float })"},
      {debug(natural), "FromNatural"},
      head(debug(SetDict(set_dict::RangeNat{var("N", nat())})), "RangeNat("),
      head(debug(SetDict(set_dict::TensorLike{spec, flt()})), "TensorLike { spec: Tensor("),
      {debug(SetDict(set_dict::Product{{natural, floats}})),
       "Product { component_dicts: [FromNatural, Set(Scalar { mode: Static, kind: Float })] }"},
      head(debug(SetDict(set_dict::Dict{nat(), flt()})), "Dict { key_type: Scalar"),
      {debug(BinaryNumericDict{binary_numeric_dict::Scalar{}}), "Scalar"},
      {debug(RowsShape::ZeroDim), "ZeroDim"},
      {debug(RowsShape::OneDim), "OneDim"},
      {debug(RowsShape::AtLeastTwoDim), "AtLeastTwoDim"},
      {debug(FilterDict{natural}), "FilterDict { domain_to_set: FromNatural }"},
      {debug(FlatMapDict{natural, floats}),
       "FlatMapDict { domain_to_set: FromNatural, codomain_to_set: Set(Scalar { mode: Static, kind: Float }) }"},
      {debug(EnumerateDict{floats}), "EnumerateDict { inner: Set(Scalar { mode: Static, kind: Float }) }"},
      {debug(UniqueDict{natural}), "UniqueDict { inner: FromNatural }"},
      // Through the evidence node, as a typed node's dictionary shows it.
      {debug(make_evidence(UniqueDict{natural})), "UniqueDict { inner: FromNatural }"},
      head(debug(IndicesDict{spec}), "IndicesDict { original_array: Tensor("),
      head(debug(NDEnumerateDict{spec}), "NDEnumerateDict { original_array: Tensor("),
      head(debug(RowsDict{RowsShape::OneDim, spec}), "RowsDict { shape: OneDim, original_array: Tensor("),
  });
}

TEST(TypingDebugForms, OperatorEnumerations) {
  // Prints the enumerators with values 0 to count - 1, joined by single spaces. `first` only
  // supplies the enumeration type and its value is never read. The expected texts therefore fix
  // the numeric order as well as the names: swapping two enumerators fails the test, while one
  // appended past `count` goes unnoticed until the count is raised.
  auto names = [](auto first, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += " ";
      out += debug(static_cast<decltype(first)>(i));
    }
    return out;
  };
  // Value 0 must print Keys, 1 Values and 2 Items.
  EXPECT_EQ(names(DictOpKind{}, 3), "Keys Values Items");
  EXPECT_EQ(names(OverloadedFoldOp{}, 4), "Sum Prod Min Max");
  EXPECT_EQ(names(UnaryNumericOp{}, 21),
            "Neg Abs Sqrt Sin Cos Tan Asin Acos Atan Sinh Cosh Tanh Asinh Acosh Atanh Exp Ln Log10 Log2 Ceil Floor");
  EXPECT_EQ(names(BinaryLogicalOp{}, 4), "And Or Xor Diff");
  // Min and Max are values 6 and 7 here but 2 and 3 in OverloadedFoldOp, so a value of one
  // enumeration cannot be cast to the other by number.
  EXPECT_EQ(names(BinaryNumericOp{}, 8), "Add Sub Mul Div Rem Pow Min Max");
}

TEST(TypingDebugForms, LaTeXNodes) {
  // Makes the shared, immutable child that the wrapping nodes take. Their expected forms show the
  // child's content in place, as in Group(Text("x")), with no trace of the pointer.
  auto text = [](const char* t) { return std::make_shared<const LaTeX>(latex::Text{t}); };
  check_rows({
      {debug(LaTeX(latex::Raw{"x"})), "Raw(\"x\")"},
      {debug(LaTeX(latex::Text{"x"})), "Text(\"x\")"},
      head(debug(LaTeX(latex::Command{"frac", {}})), "Command { name: \"frac\", args: []"),
      head(debug(LaTeX(latex::Environment{"align", {}, text("x")})), "Environment { name: \"align\", args: [], body: "),
      {debug(LaTeX(latex::Group{text("x")})), "Group(Text(\"x\"))"},
      {debug(LaTeX(latex::Math{text("x")})), "Math(Text(\"x\"))"},
      {debug(LaTeX(latex::DisplayMath{text("x")})), "DisplayMath(Text(\"x\"))"},
      {debug(LaTeX(latex::Superscript{text("x"), text("2")})), "Superscript(Text(\"x\"), Text(\"2\"))"},
      {debug(LaTeX(latex::Subscript{text("x"), text("i")})), "Subscript(Text(\"x\"), Text(\"i\"))"},
      {debug(LaTeX(latex::Concat{{latex::Text{"x"}}})), "Concat([Text(\"x\")])"},
      {debug(LaTeX(latex::LineBreak{})), "LineBreak"},
  });
}

}  // namespace typing_debug_forms_test
}  // namespace corvane::typing::testing
