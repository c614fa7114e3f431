// The PE entries: thirteen, internal only on 100 and 102, and each template
// filled with a variant's fields gives that variant's own message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_protobuf/decode_error.h"
#include "corvane_protobuf/encode_error.h"
#include "support/error_catalogue.h"
#include "support/internal_error.h"

namespace corvane {
namespace serialisation_entries_test {

using namespace protobuf;

// Checks the registered PE entries against the errors they describe. One test walks the whole
// catalogue and compares the number lists; the other fills each template and compares the text
// with what the error object itself prints. Both read the entries through error_catalogue(), so
// they see only what was registered at load. The lookup here scans for prefix and number together,
// because numbers may repeat under another prefix, and throws on a miss so that the gap is named.
const ErrorCatalogueEntry& pe_entry(std::uint32_t number) {
  for (const ErrorCatalogueEntry* e : error_catalogue()) {
    if (e->prefix == "PE" && e->number == number) return *e;
  }
  throw InternalError("no entry E-PE" + std::to_string(number));
}

TEST(SerialisationEntries, ThirteenEntriesTwoInternal) {
  std::vector<std::uint32_t> numbers, internal;
  for (const ErrorCatalogueEntry* e : error_catalogue()) {
    if (e->prefix != "PE") continue;
    numbers.push_back(e->number);
    if (e->internal) internal.push_back(e->number);
  }
  // Vector equality also compares order and length, so a duplicate, a gap or entries walked in
  // another order fails here.
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101, 102}));
  EXPECT_EQ(internal, (std::vector<std::uint32_t>{100, 102}));
}

TEST(SerialisationEntries, FilledTemplatesAreTheMessages) {
  struct Case {
    // The number picks the entry, and message comes from a real error object, so no expected text
    // is written out by hand.
    std::uint32_t number;
    std::string message;
    std::vector<TemplateField> named;
    std::vector<std::string> positional;
  };
  const std::vector<Case> cases = {
      {0, DecodeError{dec::InvalidExpressionReference{7}}.message(), {}, {"7"}},
      {1, DecodeError{dec::UnsupportedSchemaVersion{3, 1, 2}}.message(),
       {{"version", "3"}, {"minimum", "1"}, {"maximum", "2"}}, {}},
      {2, DecodeError{dec::UnspecifiedVariant{"kind", "DictOp"}}.message(),
       {{"enum_name", "kind"}, {"message_name", "DictOp"}}, {}},
      {3, DecodeError{dec::MissingField{"name", "Problem"}}.message(),
       {{"expected_field_name", "name"}, {"message_name", "Problem"}}, {}},
      {4, DecodeError{dec::InvalidVariant{"E", "V", "`A` or `B`"}}.message(),
       {{"enum_type", "E"}, {"variant", "V"}, {"expected", "`A` or `B`"}}, {}},
      {5, DecodeError{dec::NoObjectiveFunction{}}.message(), {}, {}},
      {6, DecodeError{dec::EmptyBody{}}.message(), {}, {}},
      {7, DecodeError{dec::InvalidProtobufMessage{}}.message(), {}, {}},
      {8, DecodeError{dec::ConflictingAxesFields{}}.message(), {}, {}},
      {9, DecodeError{dec::InvalidAxisExpression{"-1"}}.message(), {{"actual", "-1"}}, {}},
      {100, EncodeError{enc::SerializationUnsupported{"Expression::Sig"}}.message(), {}, {"Expression::Sig"}},
      {101, EncodeError{enc::DependencyCycle{}}.message(), {}, {}},
      {102, EncodeError{enc::InsufficientBufferCapacity{{23, 10}}}.message(), {},
       {BufferCapacityError{23, 10}.message()}},
  };
  for (const Case& c : cases) {
    // For 102 the positional text is itself a message, that of BufferCapacityError{23, 10}. A
    // mismatch prints the number and the loop goes on to the next case.
    EXPECT_EQ(fill_template(pe_entry(c.number).template_, c.named, c.positional), c.message) << c.number;
  }
}

}  // namespace serialisation_entries_test
}  // namespace corvane
