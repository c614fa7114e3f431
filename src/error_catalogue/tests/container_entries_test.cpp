// The catalogue entries of the delayed containers give their errors' own
// messages, titles and codes.
#include <gtest/gtest.h>

#include "corvane_model/delayed_array_error.h"
#include "support/error_catalogue.h"
#include "support/internal_error.h"

namespace corvane {
namespace container_entries_test {

// Walks the whole catalogue and returns the object the list points to, not a copy. A missing entry
// throws InternalError with the code's text, so a caller never has to test for null and the
// failing test names the code.
const ErrorCatalogueEntry& entry(std::string_view prefix, std::uint32_t number) {
  for (const ErrorCatalogueEntry* e : error_catalogue())
    if (e->prefix == prefix && e->number == number) return *e;
  throw InternalError("no catalogue entry " + ErrorCode{prefix, number}.text());
}

TEST(ContainerEntries, DelayedArrayErrorTemplatesGiveTheMessages) {
  using model::DelayedArrayError;
  // `positional` holds the shapes as they must read in the message, written by hand, so the
  // rendering of the error is checked along with the template. An empty shape reads as an empty
  // text.
  struct Case {
    DelayedArrayError error;
    std::vector<std::string> positional;
  };
  const std::vector<Case> cases = {
      {DelayedArrayError::shape_mismatch({2, 3}, {3, 2}), {"2, 3", "3, 2"}},
      {DelayedArrayError::shape_mismatch({}, {4}), {"", "4"}},
      {DelayedArrayError::shape_error("the outer array changed"), {"the outer array changed"}},
  };
  for (const Case& c : cases) {
    // The number comes from the error, so an error answering with another variant's number is held
    // against the wrong entry and fails below.
    const ErrorCatalogueEntry& e = entry("CE", c.error.code().number);
    EXPECT_EQ(fill_template(e.template_, {}, c.positional), c.error.message());
    EXPECT_EQ(e.title, c.error.title());
    EXPECT_EQ(e.internal, c.error.is_internal());
    EXPECT_EQ(e.variant_name, c.error.variant_name());
  }
}

}  // namespace container_entries_test
}  // namespace corvane
