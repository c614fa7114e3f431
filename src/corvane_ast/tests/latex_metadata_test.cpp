// The LaTeX metadata of expression nodes: its default, custom renderings
// read back as their text form, and the debug forms of the document tree.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/latex_doc.h"
#include "corvane_ast/latex_metadata.h"

namespace corvane::ast {
namespace latex_metadata_test {

// What the `custom_latex` getter shows: nothing, or the text form.
std::optional<std::string> custom_text(const LaTeXMetadata& m) {
  // An absent rendering gives nullopt and not "", so no custom rendering stays distinct from one
  // that writes nothing.
  if (!m.custom_latex()) return std::nullopt;
  return m.custom_latex()->to_string();
}

TEST(LaTeXMetadataTest, DefaultIsEmpty) {
  LaTeXMetadata m;
  EXPECT_TRUE(m.is_default());
  EXPECT_EQ(custom_text(m), std::nullopt);
  EXPECT_EQ(debug(m), "LaTeXMetadata { custom_latex: None, set_style: None, subscript_styles: [] }");
}

TEST(LaTeXMetadataTest, CustomRenderingReadsBackUnescaped) {
  // The rendering is a Raw node, so the backslash, underscore and braces read back exactly as
  // given; a Text node would have returned them escaped.
  LaTeXMetadata m = LaTeXMetadata().with_custom_latex(LaTeX(latex::Raw{"\\alpha_{i}"}));
  EXPECT_EQ(custom_text(m), "\\alpha_{i}");
  // Removing it gives the default back.
  LaTeXMetadata cleared = m.with_custom_latex(std::nullopt);
  EXPECT_EQ(custom_text(cleared), std::nullopt);
  // Being default depends on the contents alone: metadata that once had a rendering counts as
  // default again after it is removed.
  EXPECT_TRUE(cleared.is_default());
}

TEST(LaTeXMetadataTest, CustomRenderingLeavesTheOtherFieldsAlone) {
  // Both other fields start with values that differ from the default; otherwise an update that
  // reset them would go unnoticed.
  LaTeXMetadata styled(LaTeXMetadata::Data{
      std::nullopt, SetStyle{LaTeX(latex::Raw{"i"}), SetKind::Natural}, {SubscriptStyle::Sup, SubscriptStyle::Bracket}});
  LaTeXMetadata m = styled.with_custom_latex(LaTeX(latex::Raw{"x"}));
  EXPECT_EQ(m.set_style(), styled.set_style());
  EXPECT_EQ(m.subscript_styles(), styled.subscript_styles());
  EXPECT_EQ(debug(m),
            R"(LaTeXMetadata { custom_latex: Some(Raw("x")), set_style: Some(SetStyle { element: )"
            R"(Some(Raw("i")), kind: Natural }), subscript_styles: [Sup, Bracket] })");
  EXPECT_EQ(debug(SetStyle{std::nullopt, SetKind::General}), "SetStyle { element: None, kind: General }");
}

TEST(LaTeXMetadataTest, ArgumentDebugForms) {
  // FixArg and OptArg carry one node in value. MOptArg carries its nodes in the list, and the
  // default LaTeX() in its value slot does not appear in the debug form.
  LaTeX cmd = latex::Command{
      "c",
      {LaTeXArg{LaTeXArg::Kind::FixArg, latex::Raw{"a"}}, LaTeXArg{LaTeXArg::Kind::OptArg, latex::Text{"b"}},
       LaTeXArg{LaTeXArg::Kind::MOptArg, LaTeX(), {latex::Raw{"c"}, latex::Raw{"d"}}}}};
  EXPECT_EQ(debug(cmd), R"(Command { name: "c", args: [FixArg(Raw("a")), OptArg(Text("b")), )"
                        R"(MOptArg([Raw("c"), Raw("d")])] })");
  EXPECT_EQ(debug(LaTeX(latex::Environment{"aligned", {}, std::make_shared<const LaTeX>(latex::LineBreak{})})),
            R"(Environment { name: "aligned", args: [], body: LineBreak })");
}

TEST(LaTeXMetadataTest, OptionalArgumentListsCompareByTheirItems) {
  auto mopt = [](std::vector<LaTeX> xs) { return LaTeXArg{LaTeXArg::Kind::MOptArg, LaTeX(), std::move(xs)}; };
  EXPECT_EQ(mopt({latex::Raw{"a"}}), mopt({latex::Raw{"a"}}));
  EXPECT_NE(mopt({latex::Raw{"a"}}), mopt({latex::Raw{"b"}}));
  // Both sides hold a default value and no items, so only the kind tells them apart. The extra
  // parentheses keep the macro from splitting the braced initializer at its comma.
  EXPECT_NE(mopt({}), (LaTeXArg{LaTeXArg::Kind::OptArg, LaTeX()}));
}

}  // namespace latex_metadata_test
}  // namespace corvane::ast
