// The display text and debug form of every engine error, and the proof
// refusal reasons' texts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sarvik/driver/engine_error.h"
#include "sarvik/sarvik-ast/parser.h"

namespace engine_error_test {

using sarvik::Error;
using sarvik::Span;
using sarvik::TypeError;
using sarvik::UnsupportedProofReason;

// "(ruleset r)\n(check (edge 2 1))": the first command spans 1:1-11, the
// second 2:1-18.
struct Source {
  // The spans below are initialised from this member, so it must stay declared before them. It is
  // made without a name, and the location lines expected in the tests accordingly start straight
  // at the line and column, as in "In 1:1-11:".
  std::shared_ptr<const sarvik::SrcFile> file = sarvik::SrcFile::make(std::nullopt, "(ruleset r)\n(check (edge 2 1))");
  // Offsets are half-open: 0 to 11 covers the 11 characters of "(ruleset r)". The display counts
  // columns from 1 and includes the last one, giving 1:1-11.
  Span first = Span::text(file, 0, 11);
  // Offset 11 is the line break, so the second command starts at 12; its 18 characters end at 30,
  // the length of the whole text. Changing the source text means recomputing both spans and the
  // expected strings in the tests.
  Span second = Span::text(file, 12, 30);
};

// Parses the text as a whole program, where a bare call becomes an action command holding an
// expression, and wraps that expression as a fact. The text must therefore start with a plain
// expression, not another kind of command; anything after the first command is ignored.
sarvik::Fact parse_fact(const char* text) {
  sarvik::Parser parser;
  auto commands = sarvik::parse_program(parser, std::nullopt, text);
  // ASSERT_TRUE cannot stand here, since it returns without a value and this function has to
  // return a fact.
  EXPECT_TRUE(commands.ok());
  // The expression is copied out of the parsed commands, so moving it into the fact leaves them
  // intact.
  sarvik::Expr e = commands.value()[0].as<sarvik::Command::Action>().action.as<sarvik::Action::ExprNode>().expr;
  return sarvik::Fact::fact(std::move(e));
}

// Compares the exact display text of each row, then proves that no variant was left out by marking
// the kinds met. Variants whose text depends on their contents, such as the proof errors, have
// more than one row.
TEST(EngineError, DisplayOfEveryVariant) {
  Source src;
  // Used both alone and inside a TypeErrors list, which shows that the list prints an error with
  // the same text, location line included, as it has by itself.
  const TypeError unbound = TypeError::named(TypeError::Kind::UnboundFunction, "g", src.first);
  sarvik::Fact edge = parse_fact("(edge 2 1)");
  // The equality reuses the edge call as its left side, so that call is printed twice in the check
  // failure. The equality's own span is not printed: the one location line there comes from the
  // check error.
  sarvik::Fact eq = sarvik::Fact::eq(src.second, edge.as_fact(), parse_fact("(h 1)").as_fact());
  // Some literals with hex escapes are split before a "b", because a hex escape takes in every hex
  // digit that follows and would swallow the letter.
  const std::pair<Error, std::string> rows[] = {
      {sarvik::ParseError{src.first, "unexpected end of file"}, "In 1:1-11: (ruleset r)\nparse error: unexpected end of file"},
      {Error::NotFoundError{{"proofs"}}, "Not found: proofs"},
      {unbound, "In 1:1-11: (ruleset r)\nUnbound function g"},
      // No errors: the header alone; one error: the header, then its text.
      {Error::TypeErrors{}, "Errors:\n"},
      {Error::TypeErrors{{unbound}}, "Errors:\nIn 1:1-11: (ruleset r)\nUnbound function g"},
      // A blank ends the "Check failed:" line; an equality prints as (= a b).
      {Error::CheckError{{edge, eq}, src.second},
       "In 2:1-18: (check (edge 2 1))\nCheck failed: \n(edge 2 1)\n(= (edge 2 1) (h 1))"},
      {Error::NoSuchRuleset{"nope", src.first}, "In 1:1-11: (ruleset r)\nNo such ruleset: nope"},
      {Error::CombinedRulesetError{"c", src.first},
       "In 1:1-11: (ruleset r)\nAttempted to add a rule to combined ruleset c. Combined rulesets may only depend on "
       "other rulesets."},
      // The bridge's text stands alone, without a span line.
      {Error::BackendError{"Panic: boom"}, "Panic: boom"},
      {Error::Pop{src.first}, "In 1:1-11: (ruleset r)\nTried to pop too much"},
      {Error::ExpectFail{src.first}, "In 1:1-11: (ruleset r)\nCommand should have failed."},
      {Error::IoError::from_code("missing.sarvik", std::make_error_code(std::errc::no_such_file_or_directory),
                                 src.first),
       "In 1:1-11: (ruleset r)\nIO error: missing.sarvik: No such file or directory"},
      // A path that is not UTF-8 shows its bad byte as U+FFFD.
      {Error::IoError{"a\xff" "b", "denied", src.first}, "In 1:1-11: (ruleset r)\nIO error: a\xEF\xBF\xBD" "b: denied"},
      {Error::SubsumeMergeError{"f", src.first}, "In 1:1-11: (ruleset r)\nCannot subsume function with merge: f"},
      // The message is quoted: a quotation mark, a tab and a bell escaped.
      {Error::ExtractError{"a\"b\tc\x07"}, "extraction failure: \"a\\\"b\\tc\\u{7}\""},
      {Error::ProofError{src.first, sarvik::ProveExistsError::query_did_not_match("Add")},
       "In 1:1-11: (ruleset r)\nCould not find a proof due to query not matching (constructor Add)."},
      {Error::ProofError{src.first, sarvik::ProveExistsError::requires_constructor()},
       "In 1:1-11: (ruleset r)\nprove-exists requires a constructor"},
      {Error::ProofError{src.first, sarvik::ProveExistsError::primitives_unsupported()},
       "In 1:1-11: (ruleset r)\nprove-exists does not support primitives"},
      {Error::Shadowing{"r", src.first, src.second},
       "In 1:1-11: (ruleset r)\nIn 2:1-18: (check (edge 2 1))\nShadowing is not allowed, but found r"},
      {Error::CommandAlreadyExists{"run-schedule", src.first},
       "In 1:1-11: (ruleset r)\nCommand already exists: run-schedule"},
      {Error::InputFileFormatError{"f.tsv"}, "Incorrect format in file 'f.tsv'."},
      {Error::UnsupportedProofCommand{"(input f \"f.tsv\")", UnsupportedProofReason::InputCommand},
       "Command is not supported by the current proof term encoding implementation.\nReason: input commands are "
       "not supported.\nThis typically means the command uses constructs that cannot yet be represented as proof "
       "terms.\nConsider disabling proof term encoding for this run or rewriting the command to avoid unsupported "
       "features.\nOffending command: (input f \"f.tsv\")"},
  };
  // One flag for each variant, indexed by the numeric value of its kind, 0 to 17. A new variant
  // needs both a larger size here and a row above, as the indexing below does no bounds check.
  std::vector<bool> seen(18, false);
  for (const auto& [error, text] : rows) {
    // The debug form is printed only on a mismatch, to tell which row failed. The loop goes on
    // after a failure, so one wrong text does not also report its variant as missing.
    EXPECT_EQ(error.to_string(), text) << error.debug_string();
    seen[static_cast<std::size_t>(error.kind())] = true;
  }
  // A variant without a row is reported by its number, which is its position among the kinds.
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_TRUE(seen[k]) << "variant " << k << " has no row";
}

// Debug forms give spans as raw half-open offsets, 0..11 where the display has 1:1-11, and quote
// and escape strings, so a line break shows as a backslash and an n.
TEST(EngineError, DebugForms) {
  Source src;
  // A selection of shapes, with no check that each variant appears. The not-found error prints its
  // name twice, once for the variant and once for the value it holds.
  const std::pair<Error, std::string> rows[] = {
      // The name comes before the span.
      {Error::NoSuchRuleset{"r", src.first}, "NoSuchRuleset(\"r\", Text(0..11))"},
      {Error::BackendError{"x\ny"}, "BackendError(\"x\\ny\")"},
      {Error::NotFoundError{{"t"}}, "NotFoundError(NotFoundError(\"t\"))"},
      {Error::Shadowing{"n", src.first, src.second}, "Shadowing(\"n\", Text(0..11), Text(12..30))"},
      // The two struct-like variants name their fields.
      {Error::ProofError{src.first, sarvik::ProveExistsError::query_did_not_match("Add")},
       "ProofError { span: Text(0..11), error: QueryDidNotMatch { constructor: \"Add\" } }"},
      {Error::ProofError{src.first, sarvik::ProveExistsError::primitives_unsupported()},
       "ProofError { span: Text(0..11), error: PrimitivesUnsupported }"},
      {Error::UnsupportedProofCommand{"(c)", UnsupportedProofReason::UserDefinedCommand},
       "UnsupportedProofCommand { command: \"(c)\", reason: UserDefinedCommand }"},
      {Error::TypeErrors{}, "TypeErrors([])"},
  };
  for (const auto& [error, text] : rows) EXPECT_EQ(error.debug_string(), text);
}

// Pins the two strings of each listed reason. The text is what the display of an unsupported proof
// command puts after "Reason: ", and the name is what its debug form puts after "reason: ".
TEST(UnsupportedProofReason, TextsAndNames) {
  // Each text carries its own final punctuation, since the display adds none: the first ends
  // without a full stop, the others with one. A new reason needs a row here, as the loop checks
  // only what is listed.
  const std::tuple<UnsupportedProofReason, const char*, const char*> rows[] = {
      {UnsupportedProofReason::PrimitiveWithoutValidator, "PrimitiveWithoutValidator",
       "primitive operation lacks a validator function"},
      {UnsupportedProofReason::FunctionLookupInAction, "FunctionLookupInAction",
       "action contains a function lookup. Finding the output of a function is only supported in queries."},
      {UnsupportedProofReason::SortWithPresort, "SortWithPresort",
       "sort has a presort (custom sort container implementation). Custom sorts are not supported by proof "
       "encoding."},
      {UnsupportedProofReason::SortWithUfAnnotation, "SortWithUfAnnotation",
       "sort has a :internal-uf annotation. The :internal-uf annotation is used internally by term encoding and "
       "cannot be specified manually in proof mode."},
      {UnsupportedProofReason::SortWithProofFuncAnnotation, "SortWithProofFuncAnnotation",
       "sort has a :internal-proof-func annotation. The :internal-proof-func annotation is used internally by proof "
       "encoding and cannot be specified manually in proof mode."},
      {UnsupportedProofReason::UserDefinedCommand, "UserDefinedCommand", "user-defined commands are not supported."},
      {UnsupportedProofReason::InputCommand, "InputCommand", "input commands are not supported."},
      {UnsupportedProofReason::NoMergeOnNonGlobalFunction, "NoMergeOnNonGlobalFunction",
       "missing merge function. All functions need to specify a :merge function."},
      {UnsupportedProofReason::LetBindingWithNonEqSort, "LetBindingWithNonEqSort",
       "let binding with a primitive in the body. For silly internal reasons, we don't support primitive bindings "
       "for proofs at the moment, sorry."},
  };
  for (const auto& [reason, name, text] : rows) {
    EXPECT_EQ(sarvik::reason_debug(reason), name);
    EXPECT_EQ(sarvik::reason_text(reason), text);
  }
}

}  // namespace engine_error_test
