// Storing a problem's named expressions as named functions: scalars,
// tensors and dictionaries, the order of names, expressions not marked for
// the instance, a second run on the same compiler, and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/namespaces/named_function_registry.h"
#include "corvane_zelqa_compiler/tests/compiler_test_util.h"

namespace corvane::compiler {
namespace register_named_functions_test {

using namespace compiler_testing;
using testing_data::L;
using testing_data::NumF;
using testing_data::S;

// Declares a named expression through the model's checked declaration.
void declare(ModelBuilder& m, const std::string& name, LExpr definition, bool save = true,
             std::optional<std::string> description = std::nullopt) {
  // Going through `define_named_expr` applies the same checks a real declaration meets. The last
  // test needs an expression these checks refuse, and so inserts it into the namespace directly.
  model::NamedExprArgs args;
  args.name = name;
  args.definition = std::move(definition);
  args.save_in_zelqa = save;
  args.description = std::move(description);
  // A refused declaration throws instead of using a gtest assertion, because a fatal assertion in
  // a helper returns from the helper alone and the test would carry on with an incomplete model.
  if (!model::define_named_expr(m.problem, std::move(args), SrcSpan()).ok())
    throw InternalError("test named expression refused: " + name);
}

// Ids follow the row-major layout of `grid_model`: x[i, j] has id 3 * i + j, so x[1, 2] is
// `var(5)`.
zelqa::Function var(std::uint64_t id) { return zelqa::Function::variable(zelqa::VariableID(id)); }
zelqa::Function constant(double c) { return zelqa::Function::from_f64(c).value(); }

// One named function as the tests compare it.
struct Record {
  std::uint64_t id;
  std::optional<std::string> name;
  // For a tensor element this is its index; for a dictionary entry it is the entry's position,
  // since a key need not be an integer.
  std::vector<std::int64_t> subscripts;
  // The expected text under the "subscripts" parameter. It is where a dictionary's key can be
  // read, for example ["a"] for the entry at position 0.
  std::string subscripts_parameter;
  std::optional<std::string> description;
  zelqa::Function function;
};

// Compares the stored functions with `want` pair by pair in the map's own order, so `want` has to
// list its records by ascending id.
void expect_records(const zelqa::NamedFunctionMap& got, const std::vector<Record>& want) {
  // The sizes must agree before the loop, which advances `it` once for each wanted record and
  // would otherwise run past the end of a shorter map.
  ASSERT_EQ(got.size(), want.size());
  auto it = got.begin();
  for (const Record& w : want) {
    const zelqa::NamedFunction& f = (it++)->second;
    EXPECT_EQ(f.id, zelqa::NamedFunctionID(w.id));
    EXPECT_EQ(f.name, w.name) << w.id;
    EXPECT_EQ(f.subscripts, w.subscripts) << w.id;
    // The whole parameter map is compared, so an additional parameter fails the test as well as a
    // wrong "subscripts" text.
    EXPECT_EQ(f.parameters, (zelqa::Parameters{{"subscripts", w.subscripts_parameter}})) << w.id;
    EXPECT_EQ(f.description, w.description) << w.id;
    EXPECT_EQ(f.function, w.function) << w.id;
  }
}

// x: continuous [2, 3] (ids 0 to 5).
ModelBuilder grid_model() {
  ModelBuilder m;
  m.variable("x", {u_int(2), u_int(3)});
  return m;
}

TEST(RegisterNamedFunctions, AScalarIsOneFunctionWithoutSubscripts) {
  ModelBuilder m = grid_model();
  // x[1, 2] has id 1 * 3 + 2 = 5, which gives the expected function var(5) + 2.5.
  declare(m, "nf_scalar", u_arith(BinaryNumericOp::Add, u_subscript(u_var("x"), {u_int(1), u_int(2)}), u_float(2.5)),
          true, "one number");
  CompilerPtr c = built(m, DataBuilder());
  // Registration works on a compiler already built from the same problem: it looks up the value
  // the compiler holds for each named expression. The last test shows what happens when that value
  // is absent.
  ASSERT_TRUE(register_named_functions(*c, m.problem).ok());

  const zelqa::Function expected = zelqa::Function::add(var(5), constant(2.5)).value();
  expect_records(c->named_functions.to_instance_functions(),
                 {{0, "nf_scalar", {}, "[]", "one number", expected}});
  // The lookup by name answers with pairs of a subscript and an id. A scalar has one pair, and its
  // subscript is empty.
  const auto ids = c->named_functions.ids_by_name("nf_scalar");
  ASSERT_TRUE(ids.has_value());
  ASSERT_EQ(ids->size(), 1u);
  EXPECT_EQ((*ids)[0].first, Subscript());
  EXPECT_EQ((*ids)[0].second, 0u);
}

TEST(RegisterNamedFunctions, ATensorIsOneFunctionPerElementInRowMajorOrder) {
  ModelBuilder m = grid_model();
  // The definition is the variable itself, so each element's function is a single variable and the
  // ids of functions and variables run in step: element [1, 0] is function 3 and holds `var(3)`.
  declare(m, "T", u_var("x"));
  CompilerPtr c = built(m, DataBuilder());
  ASSERT_TRUE(register_named_functions(*c, m.problem).ok());

  expect_records(c->named_functions.to_instance_functions(), {
                                                                 {0, "T", {0, 0}, "[0,0]", std::nullopt, var(0)},
                                                                 {1, "T", {0, 1}, "[0,1]", std::nullopt, var(1)},
                                                                 {2, "T", {0, 2}, "[0,2]", std::nullopt, var(2)},
                                                                 {3, "T", {1, 0}, "[1,0]", std::nullopt, var(3)},
                                                                 {4, "T", {1, 1}, "[1,1]", std::nullopt, var(4)},
                                                                 {5, "T", {1, 2}, "[1,2]", std::nullopt, var(5)},
                                                             });
  const auto ids = c->named_functions.ids_by_name("T");
  ASSERT_TRUE(ids.has_value());
  ASSERT_EQ(ids->size(), 6u);
  // Position 4 in row-major order is [1, 1], as 1 * 3 + 1 = 4. The lookup lists its pairs in the
  // same order as the ids.
  EXPECT_EQ((*ids)[4].first, Subscript({ki(1), ki(1)}));
  EXPECT_EQ((*ids)[4].second, 4u);
}

TEST(RegisterNamedFunctions, ADictionaryIsOneFunctionPerEntryByPositionWithItsKeyAsParameter) {
  ModelBuilder m = grid_model();
  m.label("C");
  // The body ignores the key and reads x[0, 1], which has id 0 * 3 + 1 = 1. Both entries therefore
  // have the same function, and the records differ in id, position and key alone.
  declare(m, "nf_dict", u_gendict(u_labels("C"), u_lam(u_subscript(u_var("x"), {u_int(0), u_int(1)}))));
  // The second label contains quotes and a line break, to show that the key is escaped when it is
  // written into the parameter.
  CompilerPtr c = built(m, std::move(DataBuilder().add("C", L({S("a"), S("say \"hi\"\nbye")}))));
  ASSERT_TRUE(register_named_functions(*c, m.problem).ok());

  // In the raw strings the backslashes are characters of the expected text: the stored parameter
  // holds a backslash before each inner quote and a backslash followed by n in place of the line
  // break.
  expect_records(c->named_functions.to_instance_functions(),
                 {
                     {0, "nf_dict", {0}, R"(["a"])", std::nullopt, var(1)},
                     {1, "nf_dict", {1}, R"(["say \"hi\"\nbye"])", std::nullopt, var(1)},
                 });
  const auto ids = c->named_functions.ids_by_name("nf_dict");
  ASSERT_TRUE(ids.has_value());
  ASSERT_EQ(ids->size(), 2u);
  // The lookup keeps the key itself, with a real quote and a real line break, and not its position
  // or its escaped text.
  EXPECT_EQ((*ids)[1].first, Subscript({ks("say \"hi\"\nbye")}));
  EXPECT_EQ((*ids)[1].second, 1u);
}

TEST(RegisterNamedFunctions, NamesGoInSymbolOrderAndUnmarkedOnesAreLeftOut) {
  // Interned here first, so the symbols ascend in this order, which is not
  // the order of declaration.
  for (const char* name : {"nf_order_zeta", "nf_order_alpha", "nf_order_unsaved"}) Symbol::intern(name);
  ModelBuilder m = grid_model();
  // Declared in the order unsaved, alpha, zeta, the reverse of the interning order above, so ids
  // given out by declaration order would fail the checks below.
  declare(m, "nf_order_unsaved", u_float(1.0), false);
  declare(m, "nf_order_alpha", u_var("x"));
  declare(m, "nf_order_zeta", u_float(7.0), true, "z");
  CompilerPtr c = built(m, DataBuilder());
  ASSERT_TRUE(register_named_functions(*c, m.problem).ok());

  const zelqa::NamedFunctionMap records = c->named_functions.to_instance_functions();
  // One function for zeta and six for the elements of alpha make seven; the unmarked expression
  // adds none.
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records.at(zelqa::NamedFunctionID(0)).name, std::optional<std::string>("nf_order_zeta"));
  EXPECT_EQ(records.at(zelqa::NamedFunctionID(0)).function, constant(7.0));
  // Zeta took id 0, so the elements of alpha are shifted by one: function 1 holds `var(0)` and
  // function 6 holds `var(5)`.
  for (std::uint64_t id = 1; id <= 6; ++id) {
    EXPECT_EQ(records.at(zelqa::NamedFunctionID(id)).name, std::optional<std::string>("nf_order_alpha"));
    EXPECT_EQ(records.at(zelqa::NamedFunctionID(id)).function, var(id - 1));
  }
  // Besides having no record, an unmarked name is unknown to the lookups, which answer with an
  // empty optional and not with an empty list.
  EXPECT_FALSE(c->named_functions.contains("nf_order_unsaved"));
  EXPECT_FALSE(c->named_functions.ids_by_name("nf_order_unsaved").has_value());
}

TEST(RegisterNamedFunctions, ASecondRunOnTheSameCompilerGivesTheSameFunctionsIdsAndLookups) {
  ModelBuilder m = grid_model();
  declare(m, "T", u_var("x"));
  declare(m, "nf_twice", u_float(3.0), true, "d");
  CompilerPtr c = built(m, DataBuilder());
  ASSERT_TRUE(register_named_functions(*c, m.problem).ok());
  // Held as a value and not as a reference, so that the second run cannot change what it is
  // compared with.
  const zelqa::NamedFunctionMap first = c->named_functions.to_instance_functions();
  const auto first_ids = c->named_functions.ids_by_name("T");

  ASSERT_TRUE(register_named_functions(*c, m.problem).ok());
  const zelqa::NamedFunctionMap second = c->named_functions.to_instance_functions();
  // Six elements of `T` and one scalar. Had the second run added to the first instead of replacing
  // it, there would be more.
  ASSERT_EQ(second.size(), 7u);
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [id, f] : first) {
    // `at` throws when the id is absent, so the second run has to use the very same ids as the
    // first.
    const zelqa::NamedFunction& g = second.at(id);
    EXPECT_EQ(f.name, g.name) << id.value;
    EXPECT_EQ(f.function, g.function) << id.value;
    EXPECT_EQ(f.subscripts, g.subscripts) << id.value;
    EXPECT_EQ(f.parameters, g.parameters) << id.value;
    EXPECT_EQ(f.description, g.description) << id.value;
  }
  // The counter stands at 7 and not at 14: a second run starts numbering at 0 again, which keeps
  // the ids stable.
  EXPECT_EQ(c->named_functions.next_id(), 7u);
  EXPECT_EQ(c->named_functions.ids_by_name("T"), first_ids);
}

TEST(RegisterNamedFunctions, AFailingElementStoresNothingOfItsExpressionAndKeepsEarlierOnes) {
  // Interning fixes the order of processing as first, bad, last, so there is one expression before
  // the failing one and one after it.
  for (const char* name : {"nf_fail_first", "nf_fail_bad", "nf_fail_last"}) Symbol::intern(name);
  ModelBuilder m = grid_model();
  m.placeholder("v", model::DtypeAnnotation{ScalarKind::Float}, 1);
  declare(m, "nf_fail_first", u_float(1.0));
  // Element 1 reads v[2], past the data's end: its value is an error.
  declare(m, "nf_fail_bad",
          u_genarray(u_lam(u_subscript(u_var("v"), {u_arith(BinaryNumericOp::Add, u_v(), u_int(1))})), {u_int(2)}));
  declare(m, "nf_fail_last", u_float(2.0));
  // `v` has two elements. Element 0 of `nf_fail_bad` reads v[0 + 1] = 2.0 and converts; element 1
  // reads v[1 + 1], and index 2 is outside the size of 2.
  CompilerPtr c = built(m, std::move(DataBuilder().add("v", NumF({2}, {1.0, 2.0}))));

  auto r = register_named_functions(*c, m.problem);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::IndexOutOfBound);
  EXPECT_EQ(r.error().error.message(), "Index 2 is out of bounds for axis 0, which has size 2");
  EXPECT_EQ(r.error().error.code().text(), "E-CE0008");
  EXPECT_EQ(frame_names(r.error()), (std::vector<std::string>{"EvalExpr"})) << "the element's own frames only";
  // The failure ends the run at the bad expression: what was stored before it stays, and the
  // expression after it is not reached.
  EXPECT_TRUE(c->named_functions.contains("nf_fail_first"));
  EXPECT_FALSE(c->named_functions.contains("nf_fail_bad")) << "element 0 converted but not stored";
  EXPECT_FALSE(c->named_functions.contains("nf_fail_last"));
  // Next to the one function of `nf_fail_first` no id is used up, not even for element 0 of the
  // failed expression, which had been converted.
  EXPECT_EQ(c->named_functions.next_id(), 1u);
}

TEST(RegisterNamedFunctions, AValueTheInstanceCannotHoldIsAConversionErrorWithoutFrames) {
  struct Row {
    const char* what;
    LExpr definition;
    // Just the first line of the message is compared; the text after the first line break is left
    // open.
    std::string first_line;
  };
  std::vector<Row> rows;
  // The compiler is built with these values without trouble. NaN and infinity are refused later,
  // when a value is converted into a function for the instance.
  rows.push_back({"a scalar", u_float(std::nan("")),
                  "Invalid coefficient for the ZELQA instance: the coefficient is NaN."});
  rows.push_back({"a tensor element", u_genarray(u_lam(u_float(INFINITY)), {u_int(2)}),
                  "Invalid coefficient for the ZELQA instance: the coefficient is infinite."});
  // `row` is a mutable reference because its definition is moved into the model; after that `what`
  // and `first_line` are still used.
  for (Row& row : rows) {
    ModelBuilder m = grid_model();
    declare(m, "nf_unholdable", std::move(row.definition));
    CompilerPtr c = built(m, DataBuilder());
    auto r = register_named_functions(*c, m.problem);
    ASSERT_FALSE(r.ok()) << row.what;
    EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::ConversionError) << row.what;
    const std::string message = r.error().error.message();
    // If the message has no line break, `find` gives `npos` and `substr` returns the whole
    // message, so a one-line message passes too.
    EXPECT_EQ(message.substr(0, message.find('\n')), row.first_line) << row.what;
    EXPECT_EQ(r.error().error.code().text(), "E-TE0509") << row.what;
    EXPECT_TRUE(r.error().call_stack.frames.empty()) << row.what;
    // No group is left behind for the failed name, not even an empty one.
    EXPECT_TRUE(c->named_functions.groups().empty()) << row.what;
  }
}

TEST(RegisterNamedFunctions, InternalFaultsOfAModelTheDeclarationWouldRefuse) {
  // A stored expression whose type cannot be stored.
  ModelBuilder wrong_type = grid_model();
  {
    // The expression is typed and put into the namespace by hand, past the checks of
    // `define_named_expr`, which would turn a string down.
    typing::TypingContext ctx = model::typing_context_from_namespace(wrong_type.ns());
    auto typed = ctx.infer(u_str("text"));
    ASSERT_TRUE(typed.ok());
    ASSERT_TRUE(wrong_type.problem.namespace_
                    .insert_named_expr(ast::Located<model::NamedExpr>(model::NamedExpr{
                        sym("nf_text"), std::move(typed).value(), std::nullopt, std::nullopt, true}))
                    .ok());
  }
  CompilerPtr c = built(wrong_type, DataBuilder());
  // Broken internal assumptions are thrown as `InternalError`, while faults in a user's model come
  // back as an error result; hence the try blocks here and `r.ok()` in the tests above.
  try {
    (void)register_named_functions(*c, wrong_type.problem);
    // A non-fatal failure, so the second case below still runs.
    ADD_FAILURE() << "no fault";
  } catch (const InternalError& e) {
    // The backtick that opens each quoted name and the apostrophe that closes it belong to the
    // expected text.
    EXPECT_STREQ(e.what(),
                 "internal error: entered unreachable code: Non-storable named expression `nf_text' with type "
                 "`Literal[\"text\"]' should have been rejected at declaration time");
  }

  // A stored expression the compiler holds no value for (it was made from
  // another namespace).
  ModelBuilder other = grid_model();
  declare(other, "nf_elsewhere", u_float(1.0));
  // The compiler is built from a fresh `grid_model()` without `nf_elsewhere`, and is then given
  // the problem of `other`, which does declare it.
  CompilerPtr without = built(grid_model(), DataBuilder());
  try {
    (void)register_named_functions(*without, other.problem);
    ADD_FAILURE() << "no fault";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "named expr must be evaluable since it's in the namespace");
  }
  EXPECT_TRUE(without->named_functions.groups().empty());
}

}  // namespace register_named_functions_test
}  // namespace corvane::compiler
