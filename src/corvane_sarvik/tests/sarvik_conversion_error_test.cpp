// The conversion error's messages, debug forms and numbers, and the
// catalogue entries whose templates fill to the same messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/sarvik_conversion_error.h"
#include "support/error_catalogue.h"

namespace corvane::sarvik_conversion {
namespace sarvik_conversion_error_test {

using Error = SarvikConversionError;

// Checks each error against hand-written expectations, then checks that the error catalogue
// describes the same error. The cases function lists errors with their message, debug form and
// template fields; the test walks them in order, looks up the catalogue entry by the error's
// number and fills its template to compare with the message. The position of a case gives its
// expected number, so the list cannot be reordered freely. EngineFailure stands for an engine
// error and offers nothing but to_string, which is all the conversion from an engine error can
// draw on.
struct EngineFailure {
  std::string to_string() const { return "Unbound function nope"; }
};

struct Case {
  Error error;
  const char* message;
  const char* debug;
  // Named values for the catalogue template. Empty for errors without fields and for SarvikError,
  // whose text is passed by position.
  std::vector<TemplateField> fields;
};

// A new variant's case belongs at its number's place, and the cap of 5 in the test moves with the
// last number.
std::vector<Case> cases() {
  return {
      {Error::unexpected_type("Vec<Foo>"), "Internal error: unexpected type `Vec<Foo>` in the e-graph engine.",
       "UnexpectedType { type: \"Vec<Foo>\" }", {{"type", "Vec<Foo>"}}},
      {Error::arity_mismatch("MkVar", 3, 2),
       "Internal error: arity mismatch in the e-graph engine: term `MkVar` expects 3 arguments, got 2.",
       "ArityMismatch { node: \"MkVar\", expected: 3, actual: 2 }",
       {{"node", "MkVar"}, {"expected", "3"}, {"actual", "2"}}},
      {Error::unexpected_term("bool literal", "(Num 1)"),
       "Internal error: unexpected term in the e-graph engine: expected bool literal, got `(Num 1)`.",
       "UnexpectedTerm { expected: \"bool literal\", actual: \"(Num 1)\" }",
       {{"expected", "bool literal"}, {"actual", "(Num 1)"}}},
      {Error::nothing_on_non_optional(),
       "Internal error: an empty optional term appeared where an expression was required during constraint "
       "detection.",
       "NothingOnNonOptional", {}},
      {Error::type_mismatch("natural number literal", "2.5"),
       "Internal error: type mismatch in the e-graph engine: expected natural number literal, got 2.5.",
       "TypeMismatch { expected: \"natural number literal\", actual: \"2.5\" }",
       {{"expected", "natural number literal"}, {"actual", "2.5"}}},
      {Error::sarvik_error("m"), "Internal error: the e-graph engine failed during constraint detection.\n\nm",
       "SarvikError(\"m\")", {}},
      {Error::sarvik_error(""), "Internal error: the e-graph engine failed during constraint detection.\n\n",
       "SarvikError(\"\")", {}},
      {Error::from_engine_error(EngineFailure{}),
       "Internal error: the e-graph engine failed during constraint detection.\n\nUnbound function nope",
       "SarvikError(\"Unbound function nope\")", {}},
  };
}

// Numbers are matched together with the prefix, so an entry of another prefix with the same number
// is passed over. Gives nullptr when nothing matches.
const ErrorCatalogueEntry* entry(std::uint32_t number) {
  for (const ErrorCatalogueEntry* e : error_catalogue()) {
    if (e->prefix == "IE" && e->number == number) return e;
  }
  return nullptr;
}

TEST(SarvikConversionError, MessagesDebugFormsAndCatalogueTemplatesAgree) {
  std::uint32_t number = 0;
  for (const Case& c : cases()) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug_string(), c.debug);
    // The cases follow the variants in order; the last two repeat the last.
    EXPECT_EQ(c.error.number(), std::min<std::uint32_t>(number++, 5));
    const ErrorCatalogueEntry* e = entry(c.error.number());
    // An assertion, not an expectation, because the lines below dereference e; a missing entry
    // ends the test.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->variant_name, c.error.variant_name());
    EXPECT_EQ(e->enum_name, "SarvikConversionError");
    EXPECT_TRUE(e->internal);
    std::vector<std::string> positional;
    if (c.error.kind() == Error::Kind::SarvikError) positional.push_back(c.error.text());
    EXPECT_EQ(fill_template(e->template_, c.fields, positional), c.message);
  }
}

}  // namespace sarvik_conversion_error_test
}  // namespace corvane::sarvik_conversion
