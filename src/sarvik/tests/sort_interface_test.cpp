// The sort interface as the base sorts answer it: registration order and
// base-value ids, the primitive entries each sort adds, a taken name, the
// leaf terms, the fixed internal-error texts, and the validators.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sarvik/front_end/call_resolution.h"
#include "sarvik/front_end/type_constraint.h"
#include "sarvik/sort/base_sort.h"
#include "sarvik/sort/i64.h"
#include "sarvik/tests/sort_eval.h"

namespace {

using sarvik::ColumnType;
using sarvik::Literal;
using sarvik::SortPtr;
using sarvik::TermDag;
using sarvik::Value;
using sort_test_host::SortTestHost;

// Measures the sort interface by registering base sorts with a test host and comparing what
// changed or was answered with fixed expectations. The entry count summed here is taken before and
// after a registration, so a difference belongs to the sort just added. Later tests start from a
// host that already holds the built-in sorts: they resolve a primitive by head and argument sorts,
// then ask its constraints or its validator, or ask a sort for leaf terms. Terms go into a TermDag
// local to the test, so equal terms can be compared by id. Error cases compare the text of the
// thrown or returned error.
std::size_t entry_count(const sarvik::TypeInfo& info) {
  std::size_t n = 0;
  for (const auto& [name, entries] : info.primitives()) n += entries.size();
  return n;
}

TEST(SortInterface, BuiltinSortsInEngineOrderWithTheirEntries) {
  // The host starts without the built-in sorts because the loop registers them itself and needs a
  // count before each one.
  SortTestHost host(false);
  // The numbers count entries, not names: "+" is one name, yet five of these sorts each add an
  // entry under it.
  const std::pair<const char*, std::size_t> expected[] = {{"Unit", 0}, {"String", 2}, {"bool", 6}, {"i64", 26},
                                                          {"f64", 17}, {"BigInt", 26}, {"BigRat", 23}};
  const std::vector<SortPtr> sorts = sarvik::builtin_base_sorts();
  ASSERT_EQ(sorts.size(), std::size(expected));
  for (std::size_t i = 0; i < sorts.size(); ++i) {
    // Taken inside the loop, so each difference covers one sort. Unit, String and bool leave 0 + 2
    // + 6 = 8 entries, and i64 must then raise the total to 34.
    const std::size_t before = entry_count(host.type_info());
    SortTestHost::must(host.add_arcsort(sorts[i], sarvik::Span()));
    EXPECT_EQ(sorts[i]->name(), expected[i].first);
    EXPECT_EQ(entry_count(host.type_info()) - before, expected[i].second) << sorts[i]->name();
    // Value types are registered in this order: ids 0 to 6.
    EXPECT_EQ(sorts[i]->column_type(host.db().base_values()),
              ColumnType::base(sarvik::BaseValueId(static_cast<std::uint32_t>(i))));
    EXPECT_FALSE(sorts[i]->is_eq_sort());
    EXPECT_FALSE(sorts[i]->is_container_sort());
    EXPECT_FALSE(sorts[i]->contains_eq_sort());
  }
  EXPECT_EQ(host.sort("i64")->debug_string(), "BaseSortImpl(I64Sort)");

  // "+" in installation order.
  const auto& plus = *host.type_info().get_prims("+");
  // An assertion that stops the test, because the loops below use the index of each entry to read
  // owners.
  ASSERT_EQ(plus.size(), 5u);
  const char* owners[] = {"String", "i64", "f64", "BigInt", "BigRat"};
  for (std::size_t i = 0; i < plus.size(); ++i) {
    // Each of the five entries is tried against each of the five sorts, so an entry that accepts a
    // foreign sort fails as surely as one that rejects its own.
    for (const char* sort : owners) {
      const bool fits = sarvik::primitive_accepts(plus[i], sort_eval::sorts_of(host, {sort, sort, sort}),
                                                  host.type_info());
      // This compares pointers, not text. It works because both sides come from the owners array,
      // so they are equal exactly when they are the same element.
      EXPECT_EQ(fits, sort == owners[i]) << i << " " << sort;
    }
  }
}

// The constraints of one fixed-signature template over two sorts: the same
// facts in the same order, only the sorts differ.
TEST(SortInterface, FixedSignatureConstraintsDifferOnlyInTheirSorts) {
  SortTestHost host;
  const sarvik::Span span;
  const auto shown = [&](const char* sort, std::vector<const char*> names) {
    // The entry is resolved with three sorts whatever the length of names, so the constraint can
    // also be asked about a term list that does not fit its signature.
    const auto& entry = sort_eval::resolve(host, "+", {sort, sort, sort});
    const std::unique_ptr<sarvik::TypeConstraint> c = entry.primitive->get_type_constraints(span);
    EXPECT_NE(dynamic_cast<const sarvik::SimpleTypeConstraint*>(c.get()), nullptr) << sort;
    std::vector<sarvik::PlainAtomTerm> terms;
    for (const char* n : names) terms.push_back(sarvik::PlainAtomTerm::var(span, n));
    std::string out;
    for (const auto& fact : c->get(terms, host.type_info())) out += fact->pretty() + "; ";
    return out;
  };
  // The second list has two names for a signature of three sorts, so the facts given for a wrong
  // argument count are compared as well.
  for (const std::vector<const char*>& names : {std::vector<const char*>{"a", "b", "r"}, {"a", "r"}}) {
    std::string i64 = shown("i64", names);
    const std::string f64 = shown("f64", names);
    // Without this check two empty fact lists would compare equal and prove nothing.
    ASSERT_FALSE(i64.empty());
    // Replaces the three characters "I64" and leaves "Sort" in place. The loop ends because
    // "F64Sort" no longer matches the search.
    for (std::string::size_type at; (at = i64.find("I64Sort")) != std::string::npos;) i64.replace(at, 3, "F64");
    EXPECT_EQ(i64, f64);
  }
  // The unedited texts must differ, which shows that the sort names do appear in the facts and
  // that the replacement above had work to do.
  EXPECT_NE(shown("i64", {"a", "b", "r"}), shown("f64", {"a", "b", "r"}));
}

TEST(SortInterface, ATakenNameRegistersNothing) {
  SortTestHost host;
  const std::size_t before = entry_count(host.type_info());
  // A new sort object with a name the host took in its constructor: the clash is one of names, not
  // of objects.
  auto result = host.add_arcsort(sarvik::make_base_sort<sarvik::I64Sort>(), sarvik::Span());
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().to_string().find("Sort i64 already declared."), std::string::npos);
  // An equal count shows that the refused sort left none of its primitives behind.
  EXPECT_EQ(entry_count(host.type_info()), before);
}

TEST(SortInterface, LeafTerms) {
  SortTestHost host;
  const sarvik::BaseValues& bv = host.db().base_values();
  TermDag dag;
  auto leaf = [&](const char* sort, Value v) { return dag.to_string(host.sort(sort)->reconstruct_termdag_leaf(bv, v, dag)); };
  // The stored word need not be 1 to read as true; 7 does as well.
  EXPECT_EQ(leaf("bool", Value(7)), "true");
  EXPECT_EQ(leaf("bool", Value(0)), "false");
  EXPECT_EQ(leaf("Unit", Value(0)), "()");
  EXPECT_EQ(leaf("i64", sort_eval::box(host, std::int64_t{-5})), "-5");
  // 2^40 does not fit in 32 bits, so this covers an integer wider than a 32-bit word.
  EXPECT_EQ(leaf("i64", sort_eval::box(host, std::int64_t{1} << 40)), "1099511627776");
  EXPECT_EQ(leaf("String", sort_eval::box(host, std::string("a b"))), "\"a b\"");
  EXPECT_EQ(leaf("f64", sort_eval::box(host, sarvik::OrderedDouble(2.5))), "2.5");
  const Value minus_42 = bv.get(sarvik::BigInt(-42));
  EXPECT_EQ(leaf("BigInt", minus_42), "(from-string \"-42\")");
  // Here term ids are compared rather than text: rebuilding the leaf for an equal number must give
  // the term already in the dag.
  EXPECT_EQ(host.sort("BigInt")->reconstruct_termdag_leaf(bv, minus_42, dag),
            host.sort("BigInt")->reconstruct_termdag_leaf(bv, bv.get(sarvik::BigInt(-42)), dag));
  // The sign moves from the denominator to the numerator, so 3/-4 is shown as -3 over 4.
  EXPECT_EQ(leaf("BigRat", bv.get(sarvik::BigRat(mpz_class(3), mpz_class(-4)))),
            "(bigrat (from-string \"-3\") (from-string \"4\"))");
  // A whole number keeps its denominator of 1 in the term.
  EXPECT_EQ(leaf("BigRat", bv.get(sarvik::BigRat(mpz_class(5), mpz_class(1)))),
            "(bigrat (from-string \"5\") (from-string \"1\"))");
}

TEST(SortInterface, CallsTheDispatchNeverMakesStopWithTheirTexts) {
  SortTestHost host;
  const sarvik::BaseValues& bv = host.db().base_values();
  TermDag dag;
  // This sort is never added to the host; the calls below need just the object.
  const sarvik::EqSort eq("Math");
  // A call that does not throw yields "no error", so a missing failure shows up as a text
  // mismatch. Exceptions of another type pass through and fail the test.
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const corvane::InternalError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { host.sort("i64")->inner_sorts(); }), "inner_sort called on non-container sort: i64");
  EXPECT_EQ(message([&] { host.sort("i64")->reconstruct_termdag_container(host.db().container_values(), Value(0), dag, {}); }),
            "not yet implemented: reconstruct_termdag_container: i64");
  EXPECT_EQ(message([&] { eq.reconstruct_termdag_leaf(bv, Value(0), dag); }),
            "not yet implemented: reconstruct_termdag_leaf: Math");
  EXPECT_EQ(message([&] { eq.inner_sorts(); }), "inner_sort called on non-container sort: Math");
  // A sort of e-classes stores ids, unlike the base sorts, whose column type carries a base-value
  // id.
  EXPECT_EQ(eq.column_type(bv), ColumnType::id());
  EXPECT_EQ(eq.value_head_name(host.db().container_values(), Value(3)), "Math");
  // Asking a non-container for its inner values gives an empty list, while asking it for its inner
  // sorts throws, as checked above.
  EXPECT_TRUE(host.sort("f64")->inner_values(host.db().container_values(), Value(0)).empty());
}

// The validator registered for the entry a call of these sorts resolves to.
const sarvik::PrimitiveValidator& validator(SortTestHost& host, const char* head, const std::vector<std::string>& sorts) {
  // Head and sorts pick a single entry, so the list must end with the result sort: "<" over two
  // i64 is given "Unit" last.
  const auto& entry = sort_eval::resolve(host, head, sorts);
  if (!entry.validator) throw corvane::InternalError(std::string("no validator for ") + head);
  // The first star opens the optional and the second the shared pointer. The caller gets a
  // reference to the validator, so the host has to outlive its use.
  return **entry.validator;
}

TEST(SortInterface, Validators) {
  SortTestHost host;
  TermDag dag;
  const sarvik::TermId two = dag.lit(Literal::integer(2));
  const sarvik::TermId three = dag.lit(Literal::integer(3));
  // Added before the size is read, so that validating 2 + 3 has an existing literal to find; the
  // unchanged size then shows that no term was added.
  const sarvik::TermId five = dag.lit(Literal::integer(5));
  const std::size_t size = dag.size();
  const sarvik::TermId args[] = {two, three};
  // The literal already held is reused.
  EXPECT_EQ(validator(host, "+", {"i64", "i64", "i64"}).validate(dag, args), std::optional<sarvik::TermId>(five));
  EXPECT_EQ(dag.size(), size);
  // Turns a missing result into "none", so that refusals and results can be compared in the same
  // way.
  auto text = [&](std::optional<sarvik::TermId> id) { return id ? dag.to_string(*id) : std::string("none"); };
  const sarvik::TermId one = dag.lit(Literal::integer(1));
  const sarvik::TermId one_two[] = {one, two};
  // 1 >= 2 is false, and this form reports that as a boolean literal. The "<" below reports
  // success as the unit term.
  EXPECT_EQ(text(validator(host, "bool->=", {"i64", "i64", "bool"}).validate(dag, one_two)), "false");
  EXPECT_EQ(text(validator(host, "<", {"i64", "i64", "Unit"}).validate(dag, one_two)), "()");
  // 2.7 tells truncation from rounding: the expected 2 would be 3 if the conversion rounded to
  // nearest.
  const sarvik::TermId f27[] = {dag.lit(Literal::floating(2.7))};
  EXPECT_EQ(text(validator(host, "to-i64", {"f64", "i64"}).validate(dag, f27)), "2");
  const sarvik::TermId t = dag.lit(Literal::boolean(true));
  // The second argument is an integer where a boolean is expected. This validator answers with no
  // value, whereas "+" over i64 throws for a literal of the wrong kind in the table below.
  const sarvik::TermId or_args[] = {t, dag.lit(Literal::integer(1))};
  EXPECT_EQ(text(validator(host, "or", {"bool", "bool", "bool"}).validate(dag, or_args)), "none");
  const sarvik::TermId concat_args[] = {dag.lit(Literal::string("a")), dag.lit(Literal::string("b"))};
  EXPECT_EQ(text(validator(host, "+", {"String", "String", "String"}).validate(dag, concat_args)), "\"ab\"");

  struct Failure {
    const char* head;
    std::vector<std::string> sorts;
    std::vector<sarvik::TermId> args;
    const char* message;
  };
  // An application is a term but not a literal, which sets off the "not a literal" message.
  const sarvik::TermId app = dag.app("f", {});
  // Argument numbers in the messages count from 0. The row with the string "2" followed by the
  // application has two bad arguments and reports argument 0, so the first bad one is named.
  const Failure failures[] = {
      {"/", {"f64", "f64", "f64"}, {dag.lit(Literal::floating(1.0)), dag.lit(Literal::floating(0.0))},
       "Primitive operation failed"},
      {"guard", {"bool", "Unit"}, {dag.lit(Literal::boolean(false))}, "Primitive operation failed"},
      {"+", {"i64", "i64", "i64"}, {two, app}, "Argument 1 is not a literal"},
      {"+", {"i64", "i64", "i64"}, {dag.lit(Literal::string("2")), app}, "Failed to extract literal for argument 0"},
      {"replace", {"String", "String", "String", "String"}, {concat_args[0], concat_args[1], two},
       "Failed to extract literal for argument 2"},
  };
  for (const Failure& f : failures) {
    try {
      validator(host, f.head, f.sorts).validate(dag, f.args);
      // Reached when validate returned normally, which for these rows is itself the failure.
      ADD_FAILURE() << f.head << ": no error";
    } catch (const corvane::InternalError& e) {
      EXPECT_STREQ(e.what(), f.message) << f.head;
    }
  }
}

}  // namespace
