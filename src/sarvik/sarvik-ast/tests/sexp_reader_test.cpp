// The reader, its atom rule and the s-expression accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sarvik/sarvik-ast/sexp.h"
#include "support/internal_error.h"

namespace sexp_reader_test {

using sarvik::Literal;
using sarvik::Sexp;
using sarvik::SrcFile;

// Checks the reader from raw text to s-expressions: how atoms are classified, what spans lists and
// their items carry, what the accessors accept and how spans are displayed. The helper read_one
// reads from offset 0, returns the first s-expression and ignores what follows. It throws on a
// reader error, so a row that should have been readable ends its test at once. The atom table goes
// through classify, which names the kind and value of what read_one returns, while the display
// tests build spans directly from byte offsets.
Sexp read_one(std::string_view text) {
  sarvik::SexpReader reader(SrcFile::make(std::nullopt, text), 0);
  auto sexp = reader.next_sexp();
  if (!sexp.ok()) throw std::runtime_error(sexp.error().to_string());
  return std::move(sexp).value();
}

// The reader's classification of one atom: its kind and printed value.
std::string classify(std::string_view atom) {
  // Meant for one atom or literal: the code below has no branch for a list.
  Sexp sexp = read_one(atom);
  if (sexp.is_atom()) return "atom " + sexp.as_atom();
  const Literal& lit = sexp.as_literal();
  switch (lit.kind()) {
    case Literal::Kind::Int:
      return "int " + lit.to_string();
    case Literal::Kind::Float:
      return "float " + lit.to_string();
    case Literal::Kind::String:
      // Uses the string's contents, not its printed form, so the rows show what the escapes
      // became.
      return "string " + lit.as_string();
    case Literal::Kind::Bool:
      return "bool " + lit.to_string();
    case Literal::Kind::Unit:
      return "unit";
  }
  // Reached only if no case matched, and no row expects an empty result.
  return "";
}

TEST(SexpReader, AtomRule) {
  // The first rows sit at the edges of a signed 64-bit integer: 2^63-1 is still an int, one more
  // becomes a float. A number too large for a double, 1e400, stays an atom, but 1e-400 rounds to
  // 0.0. Spelling is exact: NaN and inf are floats, while nan, NAN and infinity are atoms.
  const std::pair<const char*, const char*> rows[] = {
      {"9223372036854775807", "int 9223372036854775807"},
      {"-9223372036854775808", "int -9223372036854775808"},
      {"9223372036854775808", "float 9223372036854776000"},
      {"+3", "int 3"},
      {"007", "int 7"},
      {"1e400", "atom 1e400"},
      {"1e-400", "float 0.0"},
      {"infinity", "atom infinity"},
      {"nan", "atom nan"},
      {"NAN", "atom NAN"},
      {"NaN", "float NaN"},
      {"inf", "float inf"},
      {"-inf", "float -inf"},
      {"+", "atom +"},
      {"-", "atom -"},
      {".", "atom ."},
      {"1.", "float 1.0"},
      {"1e", "atom 1e"},
      {"1abc", "atom 1abc"},
      {"1_000", "atom 1_000"},
      {"0x10", "atom 0x10"},
      {"a\"b", "atom a\"b"},
      {"true", "bool true"},
      {"True", "atom True"},
      {"\"a\\\\b\\\"c\\nd\\te\"", "string a\\b\"c\nd\te"},
      {"\"raw\nbreak\"", "string raw\nbreak"},
  };
  for (const auto& [atom, expected] : rows) EXPECT_EQ(classify(atom), expected) << atom;
}

TEST(SexpReader, ListsSpansAndComments) {
  Sexp list = read_one("(f 1 -2 +3 2.5 1e3 .5 true x)");
  ASSERT_TRUE(list.is_list());
  EXPECT_EQ(list.as_list().size(), 9u);
  // Printing uses the values read, so +3 becomes 3 and 1e3 becomes 1000.0, while the span below
  // quotes the source as written.
  EXPECT_EQ(list.to_string(), "(f 1 -2 3 2.5 1000.0 0.5 true x)");
  EXPECT_EQ(list.span().to_string(), "In 1:1-29: (f 1 -2 +3 2.5 1e3 .5 true x)");
  // The item at index 8 is x in column 28, just before the closing parenthesis at 29.
  EXPECT_EQ(list.as_list()[8].span().to_string(), "In 1:28-28: x");

  EXPECT_EQ(read_one("(a ; comment ) still comment\n b)").to_string(), "(a b)");
  // The reader keeps `()` as an empty list, and it becomes the unit literal only when parsed as an
  // expression.
  EXPECT_TRUE(read_one("()").is_list());
  EXPECT_TRUE(read_one("()").as_list().empty());

  auto source = SrcFile::make(std::nullopt, "  ; nothing here\n  ");
  auto none = sarvik::read_all_sexps(source);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().empty());
  auto two = sarvik::read_all_sexps(SrcFile::make(std::nullopt, "(a) (b)"));
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two.value().size(), 2u);
}

TEST(SexpReader, Accessors) {
  // Gives the number or the error message as text, so that both outcomes can be compared in the
  // same way.
  auto uint_error = [](std::string_view text, unsigned bits) {
    auto r = read_one(text).expect_uint("count", bits);
    return r.ok() ? std::to_string(r.value()) : r.error().message;
  };
  // 3.0 is refused although its value is whole, because it was read as a float.
  EXPECT_EQ(uint_error("3.0", 64), "expected count to be a nonnegative integer literal");
  EXPECT_EQ(uint_error("-1", 64), "expected count to be a nonnegative integer literal");
  EXPECT_EQ(uint_error("4294967296", 64), "4294967296");
  // The same number, 2^32, passes with 64 bits above. With 32 bits the largest accepted value is
  // 4294967295.
  EXPECT_EQ(uint_error("4294967296", 32), "expected count to be a nonnegative integer literal");
  EXPECT_EQ(uint_error("4294967295", 32), "4294967295");

  // A call needs an atom as its head: here the head is a literal, and in the next line there is
  // none.
  EXPECT_EQ(read_one("(1 2)").expect_call("thing").error().message, "expected thing");
  EXPECT_EQ(read_one("()").expect_call("thing").error().message, "expected thing");
  auto call = read_one("(f)").expect_call("thing");
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(std::get<0>(call.value()), "f");
  EXPECT_TRUE(std::get<1>(call.value()).empty());
  EXPECT_EQ(read_one("x").expect_string("name").error().message, "expected name to be a string literal");
  EXPECT_EQ(read_one("\"x\"").expect_atom("name").error().message, "expected name");
  EXPECT_EQ(read_one("x").expect_list("items").error().message, "expected items");
}

TEST(Span, Display) {
  auto file = SrcFile::make(std::nullopt, "(f x)");
  // Offsets count bytes from 0 and exclude the end, while columns count from 1 and include it, so
  // bytes 3 to 4 show as 4-4.
  EXPECT_EQ(sarvik::Span::text(file, 3, 4).to_string(), "In 1:4-4: x");
  EXPECT_EQ(sarvik::Span::text(file, 0, 5).to_string(), "In 1:1-5: (f x)");
  // An empty span at the end of the text shows the column after the last character.
  EXPECT_EQ(sarvik::Span::text(file, 5, 5).to_string(), "In 1:6-6: ");
  auto named = SrcFile::make("dir/prog.txt", "(f x)");
  EXPECT_EQ(sarvik::Span::text(named, 3, 4).to_string(), "In 1:4-4 of prog.txt: x");
  EXPECT_EQ(sarvik::Span::text(SrcFile::make("prog.txt", "(f x)"), 3, 4).to_string(), "In 1:4-4 of prog.txt: x");
  // A trailing slash is ignored, so the last component is `dir`. A path ending in `..` has no such
  // name and is shown whole.
  EXPECT_EQ(sarvik::Span::text(SrcFile::make("dir/", "ab"), 0, 1).to_string(), "In 1:1-1 of dir: a");
  EXPECT_EQ(sarvik::Span::text(SrcFile::make("a/..", "ab"), 0, 1).to_string(), "In 1:1-1 of a/..: a");
  EXPECT_EQ(sarvik::Span::text(SrcFile::make(std::nullopt, "(a\n b)"), 0, 6).to_string(), "In 1:1-2:3: (a\n b)");
  // A multi-byte character is one column; a carriage return is a column of
  // the old line.
  EXPECT_EQ(sarvik::Span::text(SrcFile::make(std::nullopt, "\u00e9\u00e9x"), 4, 5).to_string(), "In 1:3-3: x");
  EXPECT_EQ(sarvik::Span::text(SrcFile::make(std::nullopt, "a\r\nb"), 1, 4).to_string(), "In 1:2-2:1: \r\nb");
  EXPECT_EQ(sarvik::Span::code_at("F", 238, 58).to_string(), "At 238:58 of F");
  // Offset 1 falls inside the two-byte character, so taking the text must throw instead of
  // returning half of it.
  EXPECT_THROW((void)sarvik::Span::text(SrcFile::make(std::nullopt, "\u00e9"), 1, 2).string(),
               corvane::InternalError);
}

}  // namespace sexp_reader_test
