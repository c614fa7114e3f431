// Debug-form conventions: unit, record, tuple, list, set and map forms in
// the one-line and the alternate layout; leaves (floats, strings,
// characters, integers with options); failing sinks.
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "support/print_quote.h"
#include "print_test_util.h"

namespace corvane::ast {
namespace debug_format_test {

using namespace testing;

// A record nested `depth` levels: Outer { inner: Outer { ... leaf: 1 } }.
struct Nest {
  // Number of Outer records still to come above the Leaf. It must not start negative: the writer
  // below stops at exactly zero.
  int depth;
};
// Recurses through field(), one record per level, so Nest{3} prints three Outer records around one
// Leaf whose value is 1. The tests below use it wherever they need nesting of a known depth.
void write_debug(DebugOut& o, const Nest& n) {
  if (n.depth == 0) {
    write_record(o, "Leaf", field("value", 1));
    return;
  }
  write_record(o, "Outer", field("inner", Nest{n.depth - 1}));
}

struct Empty {};
// A record without fields prints as its bare name with no braces, in the one-line and the
// alternate layout alike.
void write_debug(DebugOut& o, const Empty&) { write_record(o, "Empty"); }

TEST(DebugFormat, OneLineForms) {
  EXPECT_EQ(debug(SrcLoc{3, 7}), "SrcLoc { line: 3, column: 7 }");
  EXPECT_EQ(debug(std::optional<int>(3)), "Some(3)");
  EXPECT_EQ(debug(std::optional<int>()), "None");
  // The comma after a lone element tells a one-element tuple from a value in parentheses; the pair
  // below has no trailing comma.
  EXPECT_EQ(debug(std::tuple<int>(1)), "(1,)");
  EXPECT_EQ(debug(std::tuple<>()), "()");
  EXPECT_EQ(debug(std::pair<int, int>(1, 2)), "(1, 2)");
  EXPECT_EQ(debug(std::vector<int>{}), "[]");
  EXPECT_EQ(debug(std::vector<int>{1, 2}), "[1, 2]");
  EXPECT_EQ(debug(std::set<int>{}), "{}");
  EXPECT_EQ(debug(std::set<int>{2, 1}), "{1, 2}");
  EXPECT_EQ(debug(std::map<std::string, int>{{"a", 1}}), R"({"a": 1})");
  EXPECT_EQ(debug(Empty{}), "Empty");
  EXPECT_EQ(debug(Empty{}, true), "Empty");
  EXPECT_EQ(debug(std::vector<int>{}, true), "[]");
  EXPECT_EQ(debug(true), "true");
  EXPECT_EQ(debug(std::int64_t{-42}), "-42");
  // The largest 64-bit unsigned value; a detour through a signed type would print it as -1.
  EXPECT_EQ(debug(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(debug(Symbol::intern("a\"b")), R"("a\"b")");
}

TEST(DebugFormat, WithCallStack) {
  // write_with_call_stack writes to a DebugOut instead of returning text, so the lambda sets up a
  // sink of its own. The vector is empty, so its element type never shows in the result.
  EXPECT_EQ(([] {
              std::string s;
              StringSink sink(s);
              DebugOut out(sink);
              write_with_call_stack(out, std::string("boom"), std::vector<int>{});
              return s;
            }()),
            R"(WithCallStack { error: "boom", call_stack: CallStack([]) })");
}

TEST(DebugFormat, AlternateLayout) {
  // In this layout each element has its own line and ends with a comma, so the one-element tuple
  // needs no special comma here.
  EXPECT_EQ(debug(std::tuple<int>(1), true), "(\n    1,\n)");
  EXPECT_EQ(debug(std::vector<int>{1, 2}, true), "[\n    1,\n    2,\n]");
  EXPECT_EQ(debug(std::map<int, int>{{1, 2}}, true), "{\n    1: 2,\n}");
  EXPECT_EQ(debug(std::optional<int>(3), true), "Some(\n    3,\n)");
  EXPECT_EQ(debug(RealSrcSpan{Symbol::intern("a"), {3, 7}, {3, 12}}, true),
            "RealSrcSpan {\n"
            "    filename: \"a\",\n"
            "    start: SrcLoc {\n"
            "        line: 3,\n"
            "        column: 7,\n"
            "    },\n"
            "    end: SrcLoc {\n"
            "        line: 3,\n"
            "        column: 12,\n"
            "    },\n"
            "}");
  // Each level adds four spaces, so the Leaf's field, four records deep, is indented by sixteen.
  EXPECT_EQ(debug(Nest{3}, true),
            "Outer {\n"
            "    inner: Outer {\n"
            "        inner: Outer {\n"
            "            inner: Leaf {\n"
            "                value: 1,\n"
            "            },\n"
            "        },\n"
            "    },\n"
            "}");
  // A string never spans lines.
  EXPECT_EQ(debug(std::vector<std::string>{"a\nb"}, true), "[\n    \"a\\nb\",\n]");
}

TEST(DebugFormat, Floats) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    const char* text;
  };
  // The rows sit on both sides of the switch to exponent form: 1e15 is written out and 1e16 is
  // not, 0.0001 is written out and 9e-5 is not. Zero keeps its sign, whereas NaN loses it.
  for (const Case& c : std::vector<Case>{
           {1.0, "1.0"},
           {0.1, "0.1"},
           {0.5, "0.5"},
           {100.0, "100.0"},
           {1e15, "1000000000000000.0"},
           {1e16, "1e16"},
           {2.5e20, "2.5e20"},
           {1e300, "1e300"},
           {0.0001, "0.0001"},
           {9e-5, "9e-5"},
           {1.5e-5, "1.5e-5"},
           {1.5e-7, "1.5e-7"},
           {0.0, "0.0"},
           {-0.0, "-0.0"},
           {-2.5, "-2.5"},
           {nan, "NaN"},
           {-nan, "NaN"},
           {inf, "inf"},
           {-inf, "-inf"},
       })
    EXPECT_EQ(debug(c.x), c.text) << c.x;
  // Fixed formatting rounds to the given number of decimals, and it does not switch to an exponent
  // at 1e16 as the debug form above does.
  EXPECT_EQ(format_float_fixed(2.0 / 3.0, 3), "0.667");
  EXPECT_EQ(format_float_fixed(1e16, 1), "10000000000000000.0");
}

TEST(DebugFormat, LeafOptions) {
  // Takes any printable value and builds a fresh sink and DebugOut for each call, so options from
  // one check cannot leak into the next.
  auto with = [](auto value, DebugOptions opts) {
    std::string s;
    StringSink sink(s);
    DebugOut out(sink, opts);
    out.value(value);
    return s;
  };
  DebugOptions width;
  width.width = 5;
  // Without an explicit alignment a number is padded on the left and a bool on the right.
  EXPECT_EQ(with(42, width), "   42");
  EXPECT_EQ(with(true, width), "true ");
  EXPECT_EQ(with(std::string("ab"), width), "\"ab\"");  // strings ignore width
  DebugOptions plus;
  plus.sign_plus = true;
  EXPECT_EQ(with(2.5, plus), "+2.5");
  EXPECT_EQ(with(-2.5, plus), "-2.5");
  DebugOptions precision;
  precision.precision = 2;
  // A precision forces the written-out form even at a size where the plain debug form uses an
  // exponent.
  EXPECT_EQ(with(1e20, precision), "100000000000000000000.00");
  DebugOptions hex;
  hex.hex_lower = true;
  EXPECT_EQ(with(255, hex), "ff");
  // Cleared first so that the next check has just the upper-case flag set.
  hex.hex_lower = false;
  hex.hex_upper = true;
  EXPECT_EQ(with(255, hex), "FF");
  DebugOptions fill;
  fill.width = 6;
  fill.fill = U'*';
  fill.align = DebugOptions::Align::Center;
  // Width 6 less two digits leaves four fill characters, two on each side.
  EXPECT_EQ(with(42, fill), "**42**");
}

TEST(DebugFormat, StringsAndCharacters) {
  // Only the delimiter in use is escaped: an apostrophe stays bare inside a string and is escaped
  // in a character, and the double quote does the reverse.
  EXPECT_EQ(debug(std::string("\"\\'\n")), R"("\"\\'\n")");
  EXPECT_EQ(debug(U'\''), R"('\'')");
  EXPECT_EQ(debug(U'"'), R"('"')");
  // DEL and a combining accent have no visible form of their own, so both print as code point
  // escapes.
  EXPECT_EQ(debug(char32_t{0x7f}), R"('\u{7f}')");
  EXPECT_EQ(debug(char32_t{0x301}), R"('\u{301}')");
}

TEST(DebugFormat, FailingSinkWritesNothingMore) {
  for (bool alternate : {false, true}) {
    DebugOptions opts;
    opts.alternate = alternate;
    std::string full = debug(Nest{3}, alternate);
    // Cuts the output off at many different points, in both layouts, so that a refusal lands
    // inside names, fields and nested records.
    for (std::size_t budget = 0; budget < 40; ++budget) {
      FailingSink sink(budget);
      DebugOut out(sink, opts);
      out.value(Nest{3});
      // Written as an equivalence: it holds for a budget that lets the whole form through as well
      // as for one that does not. What did get out must be a prefix of the full text, with nothing
      // skipped or reordered.
      EXPECT_EQ(out.failed(), sink.text != full);
      EXPECT_EQ(full.substr(0, sink.text.size()), sink.text);
      EXPECT_EQ(sink.after_refusal(), 0u);
      // Failing before the end leaves the outer closing brace unwritten.
      if (out.failed()) {
        EXPECT_LT(sink.text.size(), full.size());
      }
    }
  }
}

}  // namespace debug_format_test
}  // namespace corvane::ast
