// Type expressions: every form reads and prints back, the debug form is
// structural, bad texts fail with their byte offset, and million-deep
// chains parse, copy, compare, walk, print and drop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/internal_error.h"
#include "vornith/parse.h"
#include "vornith/walk_type_mut.h"

namespace vornith {
namespace type_expr_test {

// Covers paths, qualified paths, tuples, references, pointers, arrays, slices, functions and trait
// types. Each text is already in the printer's own spacing, so it can serve as both input and
// expected output.
TEST(TypeExpr, EveryFormPrintsBackAsWritten) {
  const char* texts[] = {
      "i64",
      "Symbol",
      "Box<Self>",
      "Vec<Condition<X>>",
      "OrderedFloat<f64>",
      "X::XBelongTo",
      "::std::vec::Vec<T>",
      "Self::Assoc",
      "Option<Box<Self>>",
      "HashMap<String, Vec<(i64, Self)>>",
      "Iterator<Item = Self>",
      "Foo<'a, T, 3>",
      "Vec::<T>",
      "Fn(Self, i64) -> Self",
      "FnMut()",
      "<T as Trait>::Output",
      "<T as ::a::Trait<U>>::Output::More",
      "<Self>::Assoc",
      "()",
      "(Self,)",
      "(i64, Self)",
      "(Self)",
      "&Self",
      "&'a mut Self",
      "*const Self",
      "*mut [Self]",
      "[Self; 3]",
      "[Self; N * 2]",
      "[Self]",
      "fn(Self, i64) -> Self",
      "fn()",
      "!",
      "_",
      "impl Iterator<Item = Self> + 'a",
      "dyn Fn(i64) -> Self + Send",
      "Box<dyn Fn() -> Vec<Self>>",
  };
  for (const char* text : texts) {
    TypeExpr t = parse_type(text);
    EXPECT_EQ(t.to_string(), text);
    // Parsing the printed form again also compares the trees, which would reveal a difference that
    // the printed text does not show.
    EXPECT_EQ(parse_type(t.to_string()), t) << text;
  }
  // Spacing and trailing commas are not kept.
  EXPECT_EQ(parse_type("Vec < Box<T,> >").to_string(), "Vec<Box<T>>");
  EXPECT_EQ(parse_type("fn(A,)->B").to_string(), "fn(A) -> B");
}

// The expected strings are exact, so a renamed field, a changed order or different spacing in the
// debug form fails here.
TEST(TypeExpr, DebugFormNamesEveryNodeAndField) {
  EXPECT_EQ(parse_type("Box<T>").debug_string(),
            "Path { qself: None, leading_colon: false, segments: [Segment { ident: \"Box\", args: Angle { turbofish: "
            "false, args: [Type(Path { qself: None, leading_colon: false, segments: [Segment { ident: \"T\", args: "
            "None }] })] } }] }");
  // The array length is held as text, hence the quotes around 2.
  EXPECT_EQ(parse_type("&'a [!; 2]").debug_string(),
            "Reference { lifetime: Some('a), mutable: false, elem: Array { elem: Never, len: \"2\" } }");
  // The position counts the path segments that belong to the trait: in `<_ as T>::A` the trait is
  // the single segment `T`, so it is 1 and `A` follows it.
  EXPECT_EQ(parse_type("<_ as T>::A").debug_string(),
            "Path { qself: Some(QSelf { ty: Infer, position: 1 }), leading_colon: false, segments: [Segment { ident: "
            "\"T\", args: None }, Segment { ident: \"A\", args: None }] }");
  // Distinguishes an empty tuple as an input from a tuple of one element as the output.
  EXPECT_EQ(parse_type("fn(()) -> (_,)").debug_string(),
            "Function { inputs: [Tuple { elems: [] }], output: Some(Tuple { elems: [Infer] }) }");
}

TEST(TypeExpr, EqualityIsStructural) {
  EXPECT_EQ(parse_type("Vec<Box<Self>>"), parse_type("Vec< Box< Self > >"));
  // Each pair differs in one detail that equality must notice. For example, `(Self)` is a type in
  // parentheses while `(Self,)` is a tuple of one, and `::a::B` differs from `a::B` just by its
  // leading colons.
  const char* different[][2] = {
      {"Vec<Self>", "Vec<Self, A>"}, {"&Self", "&mut Self"}, {"(Self)", "(Self,)"},
      {"<T>::A", "T::A"},            {"[T; 2]", "[T; 3]"},   {"Fn(A)", "Fn(A) -> A"},
      {"::a::B", "a::B"},            {"Foo<'a>", "Foo<'b>"}, {"*const T", "*mut T"},
  };
  for (const auto& pair : different) EXPECT_FALSE(parse_type(pair[0]) == parse_type(pair[1])) << pair[0];
}

TEST(TypeExpr, UnparsableTextsNameTheirByteOffset) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Text that ends too early is reported at its length, so `Vec<Self` fails at 8. An unterminated
  // string is reported at its opening quote instead, at 4 in `Vec<"x>`.
  const Case cases[] = {
      {"Vec<Self", "cannot read type definition at byte 8: expected `>`"},
      {"", "cannot read type definition at byte 0: expected a type"},
      {"Vec<Self>>", "cannot read type definition at byte 9: unexpected text after the type"},
      {"*Self", "cannot read type definition at byte 1: expected `const` or `mut` after `*`"},
      {"[T; 3", "cannot read type definition at byte 5: unterminated array type"},
      {"<T as Tr::A", "cannot read type definition at byte 11: expected `>` after the trait of a qualified path"},
      {"Vec<\"x>", "cannot read type definition at byte 4: unterminated string literal"},
      {"Vec<$>", "cannot read type definition at byte 4: expected a type"},
      {"A \x01", "cannot read type definition at byte 2: unexpected character 0x01"},
  };
  for (const Case& c : cases) {
    try {
      parse_type(c.text);
      ADD_FAILURE() << c.text;
    } catch (const corvane::InternalError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

// The callback sees a node before its children, and the children are taken from the node as the
// callback left it.
TEST(TypeExpr, WalkVisitsParentsFirstAndTheReplacedNodesChildren) {
  TypeExpr t = parse_type("(A, Vec<B>, &C)");
  std::vector<std::string> seen;
  walk_type_mut(t, [&](TypeExpr& node) {
    // The text is recorded before the replacement, so the list shows `B` and not the type that
    // takes its place.
    seen.push_back(node.to_string());
    // Replacing B by a type with children: those children are walked.
    if (node.to_string() == "B") node = parse_type("Box<D>");
  });
  // After `B` comes `D`: the new `Box<D>` is not handed to the callback itself, but its child is.
  EXPECT_EQ(seen, (std::vector<std::string>{"(A, Vec<B>, &C)", "A", "Vec<B>", "B", "D", "&C", "C"}));
  EXPECT_EQ(t.to_string(), "(A, Vec<Box<D>>, &C)");
}

// Reserving the full size first avoids repeated reallocation while the long inputs are built.
std::string repeat(std::string_view part, std::size_t n) {
  std::string out;
  out.reserve(part.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += part;
  return out;
}

// At this depth, one call frame per level would be likely to exhaust the stack, so each operation
// is exercised on such a chain.
TEST(TypeExpr, MillionDeepChainsParseCopyCompareWalkPrintAndDrop) {
  constexpr std::size_t kDepth = 1'000'000;
  const std::string refs = repeat("&", kDepth) + "Self";
  const std::string boxes = repeat("Box<", kDepth) + "Self" + std::string(kDepth, '>');
  // The two chains nest in different ways, one through references and one through generic
  // arguments, and both end in `Self`.
  for (const std::string* text : {&refs, &boxes}) {
    TypeExpr t = parse_type(*text);
    TypeExpr copy = t;
    EXPECT_TRUE(copy == t);
    std::size_t nodes = 0;
    walk_type_mut(copy, [&](TypeExpr& node) {
      ++nodes;
      // Each `Box` level is a path too, so the identifier is tested as well; just the innermost
      // node matches and is replaced.
      if (node.is_path() && node.segments().back().ident == "Self") node = TypeExpr::path("Other");
    });
    // One million wrappers and the innermost `Self` make 1,000,001 visits.
    EXPECT_EQ(nodes, kDepth + 1);
    // The walk changed the copy alone: the original still holds `Self`, and the next check
    // confirms that it prints as the input text.
    EXPECT_FALSE(copy == t);
    EXPECT_EQ(t.to_string(), *text);
    EXPECT_EQ(t.debug_string().size() > kDepth, true);
    // Assigning a node its own descendant detaches the rest safely.
    TypeExpr inner = std::move(copy.children()[0]);
    copy = std::move(inner);
  }
}

}  // namespace type_expr_test
}  // namespace vornith
