// The text Python's repr shows for a category label: the name as a quoted
// string with backslash escapes, printable non-ASCII text unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_model/category_label.h"

namespace corvane::model {
namespace category_label_text_test {

TEST(CategoryLabelText, EscapesInTheName) {
  struct Case {
    std::string name;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"x", R"(CategoryLabel(name="x"))"},
      {"a\"b", R"(CategoryLabel(name="a\"b"))"},
      {"a\nb", R"(CategoryLabel(name="a\nb"))"},
      {"back\\slash", R"(CategoryLabel(name="back\\slash"))"},
      {"t\tr\r", R"(CategoryLabel(name="t\tr\r"))"},
      {std::string("nul\0", 4), R"(CategoryLabel(name="nul\0"))"},
      {"bell\x07", R"(CategoryLabel(name="bell\u{7}"))"},
      {"e\xcc\x81", R"(CategoryLabel(name="e\u{301}"))"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "CategoryLabel(name=\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(category_label_text(Symbol::intern(c.name)), c.text) << c.text;
}

}  // namespace category_label_text_test
}  // namespace corvane::model
