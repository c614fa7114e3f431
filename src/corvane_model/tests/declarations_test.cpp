// Declaring placeholders and decision variables on a problem: the order of
// the checks, their texts, and that a refusal changes nothing.
#include <gtest/gtest.h>

#include "corvane_model/tests/problem_fixtures.h"

namespace corvane::model::testing {
namespace declarations_test {

// Everything but the name keeps its default and counts as not given, which the conflict checks
// rely on.
PlaceholderArgs named(const char* name) {
  PlaceholderArgs a;
  a.name = name;
  return a;
}

// The bounds 0 and 10 are valid for a scalar and for any shape, so a test case replaces only the
// argument it wants refused.
DecisionVarArgs var_args(const char* name, std::optional<std::vector<LExpr>> shape = std::nullopt) {
  DecisionVarArgs a;
  a.name = name;
  a.shape = std::move(shape);
  a.lower_bound = u_int(0);
  a.upper_bound = u_int(10);
  return a;
}

DtypeAnnotation dtype(ScalarKind k) { return DtypeAnnotation{k}; }
DtypeAnnotation label_dtype(const char* name) { return DtypeAnnotation{DtypeAnnotation::CategoryLabel{Symbol::intern(name)}}; }

// String keys have no bound, so they suit a partial dictionary only. Without partial_dict the
// declaration is refused with E-TE0500.
PartialDictKeySpec string_keys() { return PartialDictKeySpec::from_type(PartialKeyType::prim(PartialKeyElement{key::String{}})); }

std::string item_type(const Problem& p, const char* name) {
  auto r = p.namespace_.type_of(Symbol::intern(name));
  if (!r.ok() || !r.value().type_) return "<none>";
  return display(*r.value().type_);
}

// All declarations go into one problem, so each needs a name that is not yet taken there.
TEST(DefinePlaceholder, Representations) {
  Problem p = sample_problem();
  ASSERT_TRUE(p.define_placeholder(named("s"), dtype(ScalarKind::Integer), span(1)).ok());
  EXPECT_EQ(item_type(p, "s"), "int");
  PlaceholderArgs two = named("a2");
  // With a dimension count and no shape every axis is open, so two axes print as `:, :`. The
  // jagged flag changes only the name in front of them.
  two.ndim = 2;
  two.jagged = true;
  ASSERT_TRUE(p.define_placeholder(two, dtype(ScalarKind::Integer), {}).ok());
  EXPECT_EQ(item_type(p, "a2"), "JaggedArray[:, :; int]");
  PlaceholderArgs shaped = named("f");
  // The number of axes is not given and follows from the two entries, one fixed at N and one open.
  shaped.shape = std::vector<ShapeEntry>{ShapeEntry::of(u_var("N")), ShapeEntry::open()};
  ASSERT_TRUE(p.define_placeholder(shaped, dtype(ScalarKind::Float), {}).ok());
  EXPECT_EQ(item_type(p, "f"), "Array[N, :; float]");
  // A single tuple-typed entry gives one axis per component.
  PlaceholderArgs tupled = named("t");
  tupled.shape = std::vector<ShapeEntry>{ShapeEntry::of(u_tuple({u_var("N"), u_int(3)}))};
  auto t = p.define_placeholder(tupled, dtype(ScalarKind::Float), {});
  ASSERT_TRUE(t.ok()) << t.error().error.message();
  const auto& repr = std::get<PlaceholderRepr::Array>(t.value().inner.repr.v);
  // The count is taken after the tuple is spread out: the shape has one entry, (N, 3), but two
  // axes.
  EXPECT_EQ(repr.ndim.inner, 2u);
  ASSERT_TRUE(repr.shape.has_value());
  EXPECT_EQ(repr.shape->inner.size(), 2u);
  // A partial dictionary given alone is ignored; a bound gives a range.
  PlaceholderArgs lone = named("lone");
  // Alone, the flag does not turn the placeholder into a dictionary, and the type stays a plain
  // int. Beside an array parameter it does count as given and causes a conflict, as the refusals
  // below show.
  lone.partial_dict = true;
  ASSERT_TRUE(p.define_placeholder(lone, dtype(ScalarKind::Integer), {}).ok());
  EXPECT_EQ(item_type(p, "lone"), "int");
  ASSERT_TRUE(p.define_natural_placeholder(named("r"), u_var("N"), span(4)).ok());
  ASSERT_TRUE(p.define_natural_placeholder(named("n2"), std::nullopt, span(4)).ok());
  EXPECT_EQ(item_type(p, "n2"), "natural");
  PlaceholderArgs partial = named("pd");
  // The same string keys are refused in the next test, where partial_dict is not set.
  partial.dict_keys = string_keys();
  partial.partial_dict = true;
  ASSERT_TRUE(p.define_placeholder(partial, dtype(ScalarKind::Float), {}).ok());
}

TEST(DefinePlaceholder, RefusalsInOrderAndNothingHalfAdded) {
  struct Case {
    const char* what;
    PlaceholderArgs args;
    DtypeAnnotation dtype;
    const char* code;
    const char* message;  // exact, or "" to skip
  };
  PlaceholderArgs jagged_partial = named("q");
  jagged_partial.jagged = true;
  // False still counts as given: the conflict check asks whether a parameter was passed, not what
  // its value is. The zero for ndim in the next case makes the same point.
  jagged_partial.partial_dict = false;
  PlaceholderArgs keys_ndim = named("q");
  keys_ndim.ndim = 0;
  keys_ndim.dict_keys = string_keys();
  // The message lists exactly the parameters that were given, in a fixed order within each group.
  // Here ndim is unset and is therefore missing from the array group.
  PlaceholderArgs all = named("p2");
  all.shape = std::vector<ShapeEntry>{ShapeEntry::of(u_int(3))};
  all.jagged = true;
  all.dict_keys = string_keys();
  all.partial_dict = true;
  PlaceholderArgs dims = named("a");
  // Three dimensions are declared against a shape of two entries. The row in the table adds an
  // undeclared label as a second fault, so the code that comes back tells which check ran first.
  dims.ndim = 3;
  dims.shape = std::vector<ShapeEntry>{ShapeEntry::open(), ShapeEntry::of(u_var("N"))};
  PlaceholderArgs unbounded = named("k");
  unbounded.dict_keys = string_keys();
  PlaceholderArgs bad_entry = named("b");
  // The entry is the decision variable x, whose value is not a natural known in advance, so it
  // cannot serve as an axis length.
  bad_entry.shape = std::vector<ShapeEntry>{ShapeEntry::of(u_var("x"))};
  const Case cases[] = {
      {"jagged with partial_dict", jagged_partial, dtype(ScalarKind::Integer), "E-MD0001",
       "Conflicting placeholder parameters for `q`.\n\nCannot specify both dict-related parameters (`partial_dict`) "
       "and array-related parameters (`jagged`)."},
      {"keys with ndim", keys_ndim, dtype(ScalarKind::Integer), "E-MD0001",
       "Conflicting placeholder parameters for `q`.\n\nCannot specify both dict-related parameters (`dict_keys`) "
       "and array-related parameters (`ndim`)."},
      {"all of them", all, dtype(ScalarKind::Integer), "E-MD0001",
       "Conflicting placeholder parameters for `p2`.\n\nCannot specify both dict-related parameters (`dict_keys`, "
       "`partial_dict`) and array-related parameters (`shape`, `jagged`)."},
      // The shape is checked before the element type.
      {"dimension against shape", dims, label_dtype("Undeclared"), "E-MD0000",
       "Dimension mismatch: placeholder `a` is declared to be of dimension 3, but given inconsistent shape [:, N]"},
      {"unbounded keys", unbounded, dtype(ScalarKind::Float), "E-TE0500",
       "Could not convert value from undeterminate String to bounded key"},
      {"shape entry not a natural", bad_entry, dtype(ScalarKind::Float), "E-TE0004", ""},
      // The element type is checked before the name.
      {"undeclared label under a taken name", named("N"), label_dtype("Undeclared"), "E-MD0102", ""},
      {"taken name", named("N"), dtype(ScalarKind::Natural), "E-MD0101",
       "The name `N` is already used by a placeholder of type `natural`.\n\nPossible fix: choose a different name."},
      {"taken by a label", named("C"), dtype(ScalarKind::Natural), "E-MD0101",
       "The name `C` is already used by a category label.\n\nPossible fix: choose a different name."},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh problem, so its outcome cannot depend on the cases before it.
    Problem p = sample_problem();
    // The debug text is taken before the call and compared after it, so an entry left behind by a
    // refused declaration would show as a difference.
    const std::string before = debug_of(p);
    auto r = p.define_placeholder(c.args, c.dtype, span(2));
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().error.code().text(), c.code) << c.what << ": " << r.error().error.message();
    if (*c.message) {
      EXPECT_EQ(r.error().error.message(), c.message) << c.what;
    }
    EXPECT_EQ(debug_of(p), before) << c.what;
  }
}

TEST(DefineDecisionVar, DeclaresAndRefuses) {
  // One problem serves the whole test, including the refusals at the end, because the array u1
  // declared on the way is used there as a bound.
  Problem p = sample_problem();
  auto w = p.define_decision_var(var_args("w"), span(3));
  ASSERT_TRUE(w.ok()) << w.error().error.message();
  EXPECT_EQ(w.value().src_span, span(3));
  EXPECT_EQ(item_type(p, "w"), "float!");
  DecisionVarArgs binary = var_args("b");
  binary.kind = DecisionVarKind::Binary;
  // The helper's upper bound of 10 is replaced, so that the binary variable is declared from 0 to
  // 1.
  binary.lower_bound = u_int(0);
  binary.upper_bound = u_int(1);
  ASSERT_TRUE(p.define_decision_var(binary, {}).ok());
  EXPECT_EQ(item_type(p, "b"), "binary!");
  EXPECT_EQ(p.namespace_.decision_vars().at(Symbol::intern("b")).inner.display(),
            "DecisionVariable(name=\"b\", kind=BINARY, shape=, lower_bound=0, upper_bound=1, )");
  PlaceholderArgs u1 = named("u1");
  // One axis is deliberately too few for the N by N variable below, which takes this array as its
  // upper bound.
  u1.ndim = 1;
  ASSERT_TRUE(p.define_placeholder(u1, dtype(ScalarKind::Float), {}).ok());

  struct Case {
    const char* what;
    DecisionVarArgs args;
    const char* code;
    const char* message;
  };
  DecisionVarArgs both = var_args("d", std::vector<LExpr>{u_var("N")});
  both.dict_keys = u_var("N");
  // The text would be refused as a bound, so receiving the conflict error shows that shape and
  // keys are compared before the bounds are read.
  both.lower_bound = u_str("not a bound");
  DecisionVarArgs bad_upper = var_args("m", std::vector<LExpr>{u_var("N"), u_var("N")});
  // The lower bound stays at the valid 0, so the check reaches the upper bound and the mismatch
  // reported is that of u1.
  bad_upper.upper_bound = u_var("u1");
  DecisionVarArgs bad_lower = var_args("m");
  bad_lower.lower_bound = u_var("x");
  bad_lower.upper_bound = u_str("also bad");
  const Case cases[] = {
      {"taken name", var_args("x"), "E-MD0101", ""},
      {"shape and keys, before the bounds", both, "E-MD0002",
       "Conflicting decision variable parameters for `d`.\n\nCannot specify both `dict_keys` and `shape`."},
      {"upper bound of too few axes", bad_upper, "E-TE0004",
       "Could not match actual type `Array[:; float]` with expected `A scalar value or array of dimension 2 "
       "containing no decision variables`"},
      {"lower bound first", bad_lower, "E-TE0004", ""},
      {"shape not a natural", var_args("m", std::vector<LExpr>{u_float(1.5)}), "E-TE0004", ""},
  };
  for (const Case& c : cases) {
    // The snapshot is taken anew for each case because the problem is shared. A refusal that left
    // something behind would fail at its own row.
    const std::string before = debug_of(p);
    auto r = p.define_decision_var(c.args, {});
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().error.code().text(), c.code) << c.what << ": " << r.error().error.message();
    if (*c.message) {
      EXPECT_EQ(r.error().error.message(), c.message) << c.what;
    }
    EXPECT_EQ(debug_of(p), before) << c.what;
  }
}

TEST(Declarations, PlaceholdersKeepDeclarationOrder) {
  // The names are declared against alphabetical order, so a container sorted by name would give
  // a_ord first and fail.
  Problem p = Problem::create("p", ProblemSense::Minimize, std::nullopt);
  ASSERT_TRUE(p.define_placeholder(named("b_ord"), dtype(ScalarKind::Natural), {}).ok());
  ASSERT_TRUE(p.define_placeholder(named("a_ord"), dtype(ScalarKind::Natural), {}).ok());
  Problem copy = p;
  // The copy is checked along with the source, since copying must keep the declaration order too.
  for (const Problem* q : {&p, &copy}) {
    std::vector<std::string> names;
    for (const auto& [name, _] : q->namespace_.placeholders()) names.push_back(name.to_string());
    EXPECT_EQ(names, (std::vector<std::string>{"b_ord", "a_ord"}));
  }
}

}  // namespace declarations_test
}  // namespace corvane::model::testing
