// Codes, internal flags and texts of DecodeError, its own variants and the
// lifted model, namespace and typing errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_protobuf/decode_error.h"
#include "corvane_protobuf/encode_error.h"

namespace corvane::protobuf {
namespace decode_error_test {

using model::ModelError;
using model::NamespaceError;

// Takes a TypeError, or any variant that converts to one, through typing_error and
// error_drop_call_stack, so the rows below can name just the variant.
DecodeError typing(typing::TypeError e) { return error_drop_call_stack(typing::typing_error(std::move(e))); }

// One table for both properties of an error, its code and its internal flag. Own variants have
// E-PE codes, while a lifted error keeps the code family it came with: E-MD, E-IE or E-TE. The
// flag doesn't follow from the family: among the typing errors, a type mismatch is not internal
// but a dangling bound variable is.
TEST(DecodeError, CodesAndInternalFlags) {
  struct Case {
    const char* what;
    DecodeError error;
    const char* code;
    bool internal;
  };
  // The temporary vector lives until the loop ends, so binding `c` by reference is fine.
  for (const Case& c : std::vector<Case>{
           {"own first", {dec::InvalidExpressionReference{3}}, "E-PE0000", false},
           {"own last", {dec::InvalidAxisExpression{"-1"}}, "E-PE0009", false},
           {"namespace: name taken", DecodeError::from_namespace_error(NamespaceError{model::nse::ConflictingName{
                                         Symbol::intern("x"), model::NamespaceItemKind::Placeholder, std::nullopt}}),
            "E-MD0101", false},
           {"namespace: undefined label",
            DecodeError::from_namespace_error(NamespaceError{model::nse::UndefinedCategoryLabel{Symbol::intern("C"), {}}}),
            "E-MD0102", false},
           {"model error", DecodeError::from_model_error(ModelError{model::me::ConflictingDecisionVariableParameters{Symbol::intern("x")}}),
            "E-MD0002", false},
           {"e-graph error", DecodeError::from_model_error(ModelError{model::me::SarvikError{3, "boom"}}), "E-IE0003", true},
           {"type mismatch", typing(typing::te::TypeMismatch{"natural", "float", {}}), "E-TE0004", false},
           {"dangling bound variable", typing(typing::te::DanglingBoundVar{{1, 0}, {}}), "E-TE0000", true},
           {"impossible", typing(typing::te::Impossible{"no"}), "E-TE0022", true},
           {"conversion inside typing", typing(typing::TypeError(typing::ConversionError::could_not_convert("a", "b"))),
            "E-TE0500", false},
       }) {
    // EXPECT rather than ASSERT, so a failing row prints its `what` and the remaining rows still
    // run.
    EXPECT_EQ(decode_error_code(c.error).text(), c.code) << c.what;
    EXPECT_EQ(decode_error_is_internal(c.error), c.internal) << c.what;
  }
}

TEST(DecodeError, TextsOfOwnVariants) {
  // The three numbers are the version found, then the lowest and highest supported ones, as the
  // text shows.
  EXPECT_EQ((DecodeError{dec::UnsupportedSchemaVersion{3, 1, 2}}.message()),
            "Unsupported schema version 3: this Corvane supports versions 1 to 2.\n\nPossible fix: if the version is "
            "above the supported range, update corvane; otherwise re-export the model with a supported Corvane "
            "release.");
  // The last argument is inserted as written, so its backticks and the "or" come from the caller.
  EXPECT_EQ((DecodeError{dec::InvalidVariant{"KeyType.Type", "Str", "`RangeNat`, `Variants`, or `CatLabel`"}}.message()),
            "Enum `KeyType.Type` has the invalid variant `Str`; only `RangeNat`, `Variants`, or `CatLabel` are valid");
  // A lifted error prints its own text and nothing else.
  const ModelError held{model::me::ConflictingDecisionVariableParameters{Symbol::intern("x")}};
  // Compared with the held error's own message, not a literal, so rewording the model error
  // doesn't break this test.
  EXPECT_EQ(DecodeError::from_model_error(held).message(), held.message());
}

// The flag differs within one code family: a dependency cycle is not internal, the other two are.
TEST(EncodeError, CodesAndInternalFlags) {
  // The same text serialize_expr passes for a Sig.
  const EncodeError unsupported{enc::SerializationUnsupported{"Expression::Sig"}};
  const EncodeError cycle{enc::DependencyCycle{}};
  const EncodeError capacity{enc::InsufficientBufferCapacity{{23, 10}}};
  EXPECT_EQ(unsupported.code().text(), "E-PE0100");
  EXPECT_EQ(cycle.code().text(), "E-PE0101");
  EXPECT_EQ(capacity.code().text(), "E-PE0102");
  EXPECT_TRUE(unsupported.is_internal());
  EXPECT_FALSE(cycle.is_internal());
  EXPECT_TRUE(capacity.is_internal());
}

}  // namespace decode_error_test
}  // namespace corvane::protobuf
