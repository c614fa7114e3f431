// The catalogue entry of the jagged-array error gives its message, title,
// code and internal flag.
#include <gtest/gtest.h>

#include "corvane_model/jagged_array_error.h"
#include "support/error_catalogue.h"
#include "support/error_code_table.h"
#include "support/internal_error.h"

namespace corvane {
namespace jagged_array_entries_test {

TEST(JaggedArrayEntries, NonUniformDimensionsTemplateGivesTheMessage) {
  // The three lengths are not all equal, which is the situation the error describes. They must
  // appear in the message as `1, 2, 1`.
  const model::JaggedArrayError error = model::JaggedArrayError::non_uniform_dimensions({1, 2, 1});
  const ErrorCatalogueEntry* found = nullptr;
  // Searches by the text of the code, so prefix, padding and severity letter have to be right as
  // well for the entry to be found.
  for (const ErrorCatalogueEntry* e : error_catalogue())
    if (e->code().text() == "E-CE0500") found = e;
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(fill_template(found->template_, {}, std::vector<std::string>{"1, 2, 1"}), error.message());
  EXPECT_EQ(found->title, error.title());
  EXPECT_EQ(found->variant_name, error.variant_name());
  // States the flag outright. The table row is then compared with the error's own answer further
  // down, which ties all three together.
  EXPECT_TRUE(found->internal);
  const ErrorCodeRow* row = find_error_code_row("CE", 500);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->enum_name, "JaggedArrayError");
  EXPECT_EQ(row->internal, error.is_internal());
}

}  // namespace jagged_array_entries_test
}  // namespace corvane
