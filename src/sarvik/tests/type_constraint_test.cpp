// The constraints each kind of primitive gives for a call, in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sarvik/front_end/type_constraint.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/internal_error.h"

namespace type_constraint_test {

using sarvik::PlainAtomTerm;
using sarvik::SortPtr;
using sarvik::Span;

// A term built here carries a default Span, which its debug form prints as Panic; shown() cuts
// that part out again.
PlainAtomTerm v(const char* name) { return PlainAtomTerm::var(Span(), name); }
PlainAtomTerm str(const char* text) { return PlainAtomTerm::literal(Span(), sarvik::Literal::string(text)); }

// Joins the pretty forms with "; " in the order get() returns them, so an expected row pins the
// order of the constraints as well as their content.
std::string shown(const sarvik::TypeConstraint& c, const std::vector<PlainAtomTerm>& terms,
                  const sarvik::TypeInfo& info) {
  std::string out;
  for (const auto& constraint : c.get(terms, info)) {
    if (!out.empty()) out += "; ";
    out += constraint->pretty();
  }
  // Shorter rows: the terms' debug forms without the span.
  for (std::string::size_type at; (at = out.find("Var(Panic, ")) != std::string::npos;) out.replace(at, 11, "Var(");
  // The counts are the lengths of the searched texts, 11 for the Var form and 15 for the Literal
  // form, and must change with them. Each replacement lacks the searched text, so every pass
  // removes one match and the loop ends.
  for (std::string::size_type at; (at = out.find("Literal(Panic, ")) != std::string::npos;) out.replace(at, 15, "Lit(");
  return out;
}

// The smallest function sort the constraint accepts: a fixed input list and output, shown by its
// name Fn in the expected rows.
class FnSort final : public sarvik::FunctionSortBase {
 public:
  FnSort(std::vector<SortPtr> inputs, SortPtr output) : inputs_(std::move(inputs)), output_(std::move(output)) {}
  std::string name() const override { return "Fn"; }
  bool is_eq_sort() const override { return false; }
  const std::vector<SortPtr>& inputs() const override { return inputs_; }
  const SortPtr& output() const override { return output_; }

 private:
  std::vector<SortPtr> inputs_;
  SortPtr output_;
};

TEST(TypeConstraint, SimpleAndSameSort) {
  front_end_test_host::TestHost host;
  const sarvik::TypeInfo& info = host.type_info();
  SortPtr i64 = host.sort("i64");
  SortPtr unit = host.sort("Unit");
  // The list covers the output too: two arguments and the result make three sorts, so a call with
  // a and r alone is reported as expecting 3.
  sarvik::SimpleTypeConstraint simple("+", {i64, i64, i64}, Span());
  using Same = sarvik::SameSortTypeConstraint;
  struct Row {
    std::string got;
    const char* want;
  };
  // The last term of a row is the call's output. With an output sort set, that term is bound first
  // and only the others are equated with the first term; without one, the output joins the
  // equalities. With a single term and an output sort there is nothing left to equate, so one
  // constraint remains.
  const Row rows[] = {
      {shown(simple, {v("a"), v("b"), v("r")}, info), "Var(\"a\") = i64; Var(\"b\") = i64; Var(\"r\") = i64"},
      {shown(simple, {v("a"), v("r")}, info), "ArityMismatch { atom: +(Var(\"a\"), Var(\"r\")), expected: 3 }"},
      {shown(Same("!=", Span()).with_exact_length(3).with_output_sort(unit), {v("a"), v("b"), v("r")}, info),
       "Var(\"r\") = Unit; Var(\"b\") = Var(\"a\")"},
      {shown(Same("ordering-max", Span()), {v("a"), v("b"), v("r")}, info),
       "Var(\"b\") = Var(\"a\"); Var(\"r\") = Var(\"a\")"},
      {shown(Same("vec-of", Span()).with_all_arguments_sort(i64), {v("a"), v("r")}, info),
       "Var(\"a\") = i64; Var(\"r\") = i64"},
      {shown(Same("vec-of", Span()).with_output_sort(unit), {v("r")}, info), "Var(\"r\") = Unit"},
      {shown(Same("!=", Span()).with_exact_length(3).with_output_sort(unit), {v("a"), v("r")}, info),
       "ArityMismatch { atom: !=(Var(\"a\"), Var(\"r\")), expected: 3 }"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want);
  // Even a call without arguments has an output term, so an empty list is an internal error and
  // not an arity mismatch.
  EXPECT_THROW((void)Same("or", Span()).get({}, info), corvane::InternalError);
}

TEST(TypeConstraint, FunctionValues) {
  front_end_test_host::TestHost host;
  sarvik::TypeInfo& info = host.type_info();
  SortPtr i64 = host.sort("i64");
  SortPtr string = host.sort("String");
  // The function sort below takes one String and returns i64. A call on a two-input function must
  // therefore supply the leading i64 itself and leave the String open. f fits this, g differs from
  // it only in its output, and h has no input to leave open.
  info.func_types().emplace("f", sarvik::FuncType{"f", sarvik::DeclSubtype::Custom, {i64, string}, i64});
  info.func_types().emplace("g", sarvik::FuncType{"g", sarvik::DeclSubtype::Custom, {i64, string}, host.sort("f64")});
  info.func_types().emplace("h", sarvik::FuncType{"h", sarvik::DeclSubtype::Custom, {}, i64});
  auto fn = std::make_shared<FnSort>(std::vector{string}, i64);
  sarvik::FunctionValueTypeConstraint c("unstable-fn", fn, Span());
  struct Row {
    std::vector<PlainAtomTerm> terms;
    const char* want;
  };
  // Terms are the function's name, the supplied arguments and the result. For f the expected count
  // is 1 name + (2 - 1) supplied inputs + 1 result = 3. A variable or an unknown name gives no
  // signature to check, so only the name and the result are constrained and x gets nothing.
  const Row rows[] = {
      {{str("f"), v("x"), v("r")}, "Var(\"r\") = Fn; Var(\"x\") = i64"},
      {{str("g"), v("x"), v("r")},
       "FunctionMismatch { expected_output: i64, expected_input: [String], actual_output: f64, actual_input: "
       "[String] }"},
      {{str("f"), v("r")}, "ArityMismatch { atom: unstable-fn(Lit(String(\"f\")), Var(\"r\")), expected: 3 }"},
      {{v("f"), v("x"), v("r")}, "Var(\"f\") = String; Var(\"r\") = Fn"},
      {{str("nothing"), v("r")}, "Lit(String(\"nothing\")) = String; Var(\"r\") = Fn"},
      {{v("r")}, "ArityMismatch { atom: unstable-fn(Var(\"r\")), expected: 2 }"},
      // Fewer declared inputs than the function sort has: no call fits.
      {{str("h"), v("r")},
       "FunctionMismatch { expected_output: i64, expected_input: [String], actual_output: i64, actual_input: [] }"},
  };
  for (const Row& row : rows) EXPECT_EQ(shown(c, row.terms, info), row.want);
}

}  // namespace type_constraint_test
