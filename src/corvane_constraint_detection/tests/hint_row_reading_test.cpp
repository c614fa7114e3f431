// The read-back of hint_detected rows straight from the chosen rows, against
// the read-back that rebuilds every row's term: the same hints, in the same
// order, with the same log records, for every value kind the reader takes,
// the kinds it leaves to the terms, rows that do not decode, and chains
// 10^6 deep.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "corvane_constraint_detection/run/decoded_hints.h"
#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/vocabulary/detected_hint_terms.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/universe.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/driver/prelude.h"
#include "support/deep_stack.h"
#include "support/log.h"
#include "support/tests/deep_depth.h"

namespace corvane::detection {
namespace hint_row_reading_test {

// Gives a fresh instance that knows the hint vocabulary but has no hint_detected relation yet;
// each test declares that itself before it adds rows. The function returns the instance by value,
// so a failed declaration is thrown instead of asserted.
sarvik::EGraph analysis_instance() {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  auto declared = sarvik_conversion::declare_analysis_universe(egraph);
  if (!declared.ok()) throw std::runtime_error(declared.error().message());
  return egraph;
}

// What one read-back gives, in a form that two of them can be compared by. When the read-back
// fails, the hints stay empty and the count stays 0, and the failure stands among the records.
struct ReadBack {
  std::vector<ConstraintHint> hints;
  // Every log record of the read-back and the decoding, as
  // "target: message" in order.
  std::vector<std::string> records;
  // The rows that kept a term.
  std::size_t with_terms = 0;
};

ReadBack read_back(sarvik::EGraph& egraph, RowTerms row_terms) {
  ReadBack out;
  // The capture has to start before the rows are read and last until the hints are decoded, since
  // both steps may log and both logs are compared.
  ScopedLogCapture capture;
  auto rows = read_back_detected_hints(egraph, std::nullopt, row_terms);
  if (!rows.ok()) {
    // The failure is kept as a record instead of ending the test here, so a read-back that fails
    // on one road alone shows up as a difference.
    out.records.push_back("read-back failed: " + rows.error().to_string());
    return out;
  }
  out.with_terms = rows.value().rows().size();
  // Decoding comes before the captured records are copied out; the other way round, the records
  // written while decoding would be missing.
  out.hints = decoded_hints(rows.value());
  for (const LogRecord& record : capture.records()) out.records.push_back(record.target + ": " + record.message);
  return out;
}

// Both read-backs of the instance's rows: equal hints and records, and
// `read` rows taken from the chosen rows.
void expect_same_read_back(sarvik::EGraph& egraph, std::size_t rows, std::size_t read, std::size_t hints) {
  // The same instance is read twice. Keeping the terms gives the reference, and dropping them
  // gives the direct reading under test.
  const ReadBack terms = read_back(egraph, RowTerms::Kept);
  const ReadBack direct = read_back(egraph, RowTerms::Dropped);
  EXPECT_EQ(terms.with_terms, rows);
  // A row read directly keeps no term, so the terms that remain count the rows left over. With 5
  // rows of which 2 are read directly, 3 must remain. `read` must not exceed `rows`, as the
  // subtraction is unsigned.
  EXPECT_EQ(direct.with_terms, rows - read);
  // Both sizes are asserted before the loop indexes the two lists. A failed assertion leaves this
  // function but not the test that called it, so the next case still runs.
  ASSERT_EQ(terms.hints.size(), hints);
  ASSERT_EQ(direct.hints.size(), hints);
  for (std::size_t i = 0; i < hints; ++i) {
    EXPECT_TRUE(direct.hints[i] == terms.hints[i]) << "hint " << i << ": " << ast::debug(direct.hints[i]) << " vs "
                                                  << ast::debug(terms.hints[i]);
    // The printed forms are compared as well, so a difference that shows in the text fails even
    // where the hints compare equal.
    EXPECT_EQ(ast::debug(direct.hints[i]), ast::debug(terms.hints[i]));
  }
  EXPECT_EQ(direct.records, terms.records);
}

TEST(HintRowReading, AgreesWithTheTermsOnEveryValueKind) {
  // Two pieces of program text used again in the cases: x at the subscript 0.0, and a set that
  // holds the single source a. A case that needs other names or several sources writes its own.
  const std::string x0 = "(VarsVar \"x\" (ConsExprs (Scalar 0.0) (NilExprs)))";
  const std::string a = "(set-of (MkConstraintSource \"a\" (Single)))";
  struct Case {
    const char* what;
    std::string program;
    // `rows` counts the rows of the relation, with those that do not decode, and `hints` counts
    // those that do. In the last case there are 2 rows, 1 read directly and 1 hint: the row over
    // Hidden is counted but yields nothing.
    std::size_t rows;
    std::size_t read;  // from the chosen rows; the others from their terms
    std::size_t hints;
  };
  // Several cases use two rows so that values met in the first are met again in the second, in
  // another role or order; a value remembered under the wrong sort would then show in the second
  // hint. In the case with numbers at their limits, 2147483648 is one past the largest signed
  // 32-bit integer and 5e-324 is the smallest positive double. That case also holds a NaN, so the
  // hints' equality must accept two NaNs as equal for it to pass.
  const std::vector<Case> cases{
      {"a one-hot hint over one named set", "(hint_detected (OneHot " + a + " (VarsSet \"x\")))", 1, 1, 1},
      {"an SOS1 hint without big-M instances", "(hint_detected (Sos1 " + a + " (ConstrsEmpty) " + x0 + "))", 1, 1, 1},
      {"every leaf subscript: scalar, text, boolean, nothing, name, bound variable",
       "(hint_detected (OneHot " + a +
           " (VarsVar \"x\" (ConsExprs (Scalar -0.0) (ConsExprs (Str \"s\") (ConsExprs (Bool true) "
           "(ConsExprs (Nothing) (ConsExprs (FVar \"i\") (ConsExprs (Var (MkVar \"j\" 2 (MkNonce -7))) "
           "(NilExprs))))))))))",
       1, 1, 1},
      {"no sources, and sources over each domain kind, in their set order",
       "(hint_detected (OneHot (set-of) (VarsSet \"x\")))"
       "(hint_detected (OneHot (set-of (MkConstraintSource \"b\" (Single)) "
       "(MkConstraintSource \"a\" (Family (FVar \"D\") (FVar \"i\"))) "
       "(MkConstraintSource \"a\" (Instantiated (ConsExprs (Scalar 2.0) (NilExprs))))) (VarsSet \"x\")))",
       2, 2, 2},
      {"unions of instances and of variables, a part met twice",
       "(hint_detected (Sos1 " + a +
           " (ConstrsUnion (ConstrsUnion (ConstrsInstance (MkConstraintInstance \"m\" (ConsExprs (Scalar 1.0) "
           "(NilExprs)))) (ConstrsEmpty)) (ConstrsInstance (MkConstraintInstance \"m\" (ConsExprs (Scalar 1.0) "
           "(NilExprs))))) (VarsUnion (VarsUnion " +
           x0 + " (VarsSet \"y\")) " + x0 + ")))",
       1, 1, 1},
      {"rows sharing names and subscripts, read once for all of them",
       "(hint_detected (OneHot (set-of (MkConstraintSource \"c0\" (Single))) (VarsUnion (VarsVar \"x\" "
       "(ConsExprs (Scalar 0.0) (ConsExprs (Scalar 1.0) (NilExprs)))) (VarsVar \"y\" (ConsExprs (Scalar 1.0) "
       "(NilExprs))))))"
       "(hint_detected (OneHot (set-of (MkConstraintSource \"c1\" (Single))) (VarsUnion (VarsVar \"y\" "
       "(ConsExprs (Scalar 1.0) (ConsExprs (Scalar 0.0) (NilExprs)))) (VarsVar \"x\" (ConsExprs (Scalar 1.0) "
       "(NilExprs))))))",
       2, 2, 2},
      {"names met again across rows as variables', bound and free names, beside names new to each row",
       "(hint_detected (OneHot " + a +
           " (VarsFamily (ConsConditions (BelongTo (Var (MkVar \"j\" 0 (MkNonce 1))) (FVar \"k\") (MkNoExt)) "
           "(ConsConditions (Let (FVar \"l\") (FVar \"j\")) (NilConditions))) (VarsVar \"k\" (ConsExprs "
           "(Var (MkVar \"j\" 0 (MkNonce 1))) (ConsExprs (FVar \"l\") (NilExprs)))))))"
           "(hint_detected (OneHot " + a +
           " (VarsFamily (ConsConditions (BelongTo (Var (MkVar \"k\" 0 (MkNonce 2))) (FVar \"j\") (MkNoExt)) "
           "(ConsConditions (Let (FVar \"m\") (FVar \"k\")) (NilConditions))) (VarsVar \"j\" (ConsExprs "
           "(Var (MkVar \"l\" 0 (MkNonce 2))) (ConsExprs (FVar \"j\") (NilExprs)))))))",
       2, 2, 2},
      {"literals of several sorts under equal ids met again across rows, a zero and a negative zero among them",
       "(hint_detected (OneHot (set-of (MkConstraintSource \"x\" (Single))) (VarsVar \"x\" (ConsExprs (Scalar 0.0) "
       "(ConsExprs (Var (MkVar \"x\" 0 (MkNonce 0))) (ConsExprs (Str \"x\") (ConsExprs (Bool false) "
       "(NilExprs))))))))"
       "(hint_detected (OneHot (set-of (MkConstraintSource \"x\" (Single))) (VarsVar \"y\" (ConsExprs (Bool false) "
       "(ConsExprs (Str \"x\") (ConsExprs (Var (MkVar \"x\" 0 (MkNonce 0))) (ConsExprs (Scalar -0.0) "
       "(NilExprs))))))))",
       2, 2, 2},
      {"families of variables and of instances under each condition kind, a family inside a union",
       "(hint_detected (OneHot " + a +
           " (VarsFamily (ConsConditions (BelongTo (Var (MkVar \"j\" 0 (MkNonce 5))) (Scalar 10.0) (MkNoExt)) "
           "(ConsConditions (SuchThat (Bool true)) (ConsConditions (Let (FVar \"k\") (Scalar 1.0)) "
           "(NilConditions)))) (VarsVar \"x\" (ConsExprs (Var (MkVar \"j\" 0 (MkNonce 5))) (NilExprs))))))"
           "(hint_detected (Sos1 " + a +
           " (ConstrsUnion (ConstrsFamily (NilConditions) (ConstrsEmpty)) (ConstrsEmpty)) (VarsUnion (VarsSet \"y\") "
           "(VarsFamily (NilConditions) (VarsSet \"z\")))))",
       2, 2, 2},
      {"a subscript, a condition or a family's domain that nests is left to the terms, among rows read directly",
       "(hint_detected (OneHot " + a + " (VarsSet \"x\")))" +
           "(hint_detected (OneHot " + a +
           " (VarsVar \"x\" (ConsExprs (Tuple (ConsExprs (Scalar 1.0) (NilExprs))) (NilExprs)))))"
           "(hint_detected (OneHot " + a +
           " (VarsFamily (ConsConditions (SuchThat (Tuple (NilExprs))) (NilConditions)) " + x0 + ")))" +
           "(hint_detected (OneHot (set-of (MkConstraintSource \"a\" (Family (Tuple (NilExprs)) (FVar \"i\")))) "
           "(VarsSet \"x\")))"
           "(hint_detected (OneHot " + a + " (VarsSet \"z\")))",
       5, 2, 5},
      {"names of sources and instances new in every row, an empty one and one outside ASCII among them",
       "(hint_detected (Sos1 (set-of (MkConstraintSource \"\" (Single)) (MkConstraintSource \"c \u00e9\" (Single))) "
       "(ConstrsInstance (MkConstraintInstance \"m\u00bd\" (NilExprs))) " + x0 + "))" +
           "(hint_detected (Sos1 (set-of (MkConstraintSource \"c1\" (Single))) (ConstrsUnion (ConstrsInstance "
           "(MkConstraintInstance \"\" (NilExprs))) (ConstrsInstance (MkConstraintInstance \"n\" (NilExprs)))) " +
           x0 + "))",
       2, 2, 2},
      {"integers outside the inline range and floats at the ends of theirs, read from their interned values",
       "(hint_detected (OneHot " + a +
           " (VarsVar \"x\" (ConsExprs (Var (MkVar \"j\" 2147483648 (MkNonce -1))) (ConsExprs (Var (MkVar \"j\" "
           "9223372036854775807 (MkNonce -9223372036854775808))) (ConsExprs (Var (MkVar \"j\" 2147483647 "
           "(MkNonce 0))) (ConsExprs (Scalar NaN) (ConsExprs (Scalar -1.5e300) (ConsExprs (Scalar 5e-324) "
           "(NilExprs))))))))))",
       1, 1, 1},
      {"a row without a term does not decode on either road, and is skipped with its record",
       "(constructor Hidden () Variables :unextractable)"
       "(hint_detected (OneHot " + a + " (VarsSet \"x\")))" +
           "(hint_detected (OneHot " + a + " (Hidden)))",
       2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new instance for each case keeps the rows of one out of the counts of the next, and lets
    // the relation be declared anew each time.
    sarvik::EGraph egraph = analysis_instance();
    // The relation must be declared ahead of the case's own text, which adds rows to it at once.
    auto ran = egraph.parse_and_run_program(std::nullopt, "(relation hint_detected (ConstraintHint))" + c.program);
    ASSERT_TRUE(ran.ok()) << ran.error().to_string();
    expect_same_read_back(egraph, c.rows, c.read, c.hints);
  }
}

// A union chain deep_test_depth() deep, left-nested as a sum built by a loop
// is, read without a term and without recursion.
TEST(HintRowReading, ReadsAChainAMillionDeep) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  // The members alternate between an instance without subscripts and one with a subscript, so the
  // reader meets both forms along the chain and a swapped or skipped link changes the result.
  const std::vector<ConstraintInstances> members{
      ConstraintInstances::instance(ConstraintInstance{"m", {}}),
      ConstraintInstances::instance(ConstraintInstance{"n", {HintExpr::make(sarvik_ast::expr::Scalar{2.0})}})};
  ConstraintInstances chain = ConstraintInstances::empty();
  // Each union takes the chain so far as its left operand. Three steps give (((empty, m), n), m),
  // so the depth equals the number of steps.
  for (std::size_t i = 0; i < depth; ++i) chain = ConstraintInstances::union_of(chain, members[i % 2]);
  // The row is built as an expression from the inside out: the set's name, the three arguments of
  // Sos1 in the order sources, instances, variables, then the hint itself. Each list is moved into
  // the call that holds it. The set of sources is left empty, as the chain is what matters here.
  std::vector<sarvik::Expr> names;
  names.push_back(sarvik_conversion::Term<std::string>::to_expr("x"));
  std::vector<sarvik::Expr> args;
  args.push_back(sarvik_conversion::Term<ConstraintSources>::to_expr(ConstraintSources{}));
  args.push_back(sarvik_conversion::Term<ConstraintInstances>::to_expr(chain));
  args.push_back(sarvik::prelude::call("VarsSet", std::move(names)));
  std::vector<sarvik::Expr> row;
  row.push_back(sarvik::prelude::call("Sos1", std::move(args)));
  sarvik::EGraph egraph = analysis_instance();
  // The relation has to exist before the call below, since evaluating that call is what adds the
  // row.
  ASSERT_TRUE(egraph.parse_and_run_program(std::nullopt, "(relation hint_detected (ConstraintHint))").ok());
  auto inserted = egraph.eval_expr(sarvik::prelude::call("hint_detected", std::move(row)));
  ASSERT_TRUE(inserted.ok()) << inserted.error().to_string();
  const ReadBack terms = read_back(egraph, RowTerms::Kept);
  const ReadBack direct = read_back(egraph, RowTerms::Dropped);
  EXPECT_EQ(terms.with_terms, 1u);
  // A count of zero shows that the chain was read without a term; equal hints alone would not show
  // which road was taken.
  EXPECT_EQ(direct.with_terms, 0u);
  ASSERT_EQ(direct.hints.size(), 1u);
  ASSERT_EQ(terms.hints.size(), 1u);
  // The pointer is null when the hint is of another kind, so it is checked before use. It points
  // into direct.hints, which must stay unchanged while it is in use.
  const auto* sos1 = std::get_if<ConstraintHint::Sos1>(&direct.hints[0].v);
  ASSERT_NE(sos1, nullptr);
  // The chain is compared with the one built above and not just with the other read-back, so an
  // error common to both roads would still fail.
  EXPECT_TRUE(sos1->big_m_source == chain);
  EXPECT_TRUE(direct.hints[0] == terms.hints[0]);
  EXPECT_EQ(direct.records, terms.records);
}

// Runs f on a thread whose 1 MiB stack is below the margin a deep-stack
// run keeps, as a pool worker's is, and gives how many threads the
// deep-stack runs inside f started; nothing when the thread did not start.
std::optional<std::size_t> deep_stack_threads_on_small_stack(std::function<void()> f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{1} << 20);
  // The lambda captures nothing, so it converts to the plain function pointer that the thread call
  // takes, and the work travels through the void pointer. That pointer leads to the parameter f of
  // this function, which stays alive because the thread is joined before the return.
  auto run = [](void* p) -> void* {
    (*static_cast<std::function<void()>*>(p))();
    return nullptr;
  };
  // The counter runs on across tests, so it is read before the thread starts and the result is the
  // difference.
  const std::size_t before = deep_stack_threads_started();
  pthread_t t;
  const bool started = pthread_create(&t, &attr, run, &f) == 0;
  // The attributes serve only the creation of the thread, so they can be destroyed while it runs,
  // and they are released on the path where it did not start as well.
  pthread_attr_destroy(&attr);
  if (!started) return std::nullopt;
  // The join must come before the counter is read again; otherwise the thread might not have
  // finished its work, and the count could come out too low.
  pthread_join(t, nullptr);
  return deep_stack_threads_started() - before;
}

// A read-back on a stack that cannot hold a deep-stack run starts a thread
// for the decoding only where rows are left to their terms: rows read
// from their chosen rows leave their chunk nothing to decode, and a chunk
// that starts a thread for no rows costs each chunk on a pool worker a
// thread started and joined.
TEST(HintRowReading, StartsAThreadForTheDecodingOnlyWhenRowsAreLeftToTheirTerms) {
  const std::string a = "(set-of (MkConstraintSource \"a\" (Single)))";
  const std::string read = "(hint_detected (OneHot " + a + " (VarsSet \"x\")))";
  // The subscript is a tuple, which nests, so the direct reading leaves this row to its term. It
  // supplies the row that needs decoding beside one that does not.
  const std::string nested =
      "(hint_detected (OneHot " + a + " (VarsVar \"x\" (ConsExprs (Tuple (ConsExprs (Scalar 1.0) (NilExprs))) "
      "(NilExprs)))))";
  // `threads` is the exact number of threads expected, not a bound. The first and last cases run
  // the same program and differ only in whether terms are kept, so the change from 0 to 1 comes
  // from that choice alone.
  const struct {
    const char* what;
    std::string program;
    RowTerms row_terms;
    std::size_t threads;
  } cases[] = {
      {"every row read from its chosen rows", read, RowTerms::Dropped, 0},
      {"a row left to its term beside one read", read + nested, RowTerms::Dropped, 1},
      {"the terms kept, so every row is decoded from its term", read, RowTerms::Kept, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sarvik::EGraph egraph = analysis_instance();
    // The program runs on the test's own thread, before the counter is read, so threads it might
    // start are not counted.
    auto ran = egraph.parse_and_run_program(std::nullopt, "(relation hint_detected (ConstraintHint))" + c.program);
    ASSERT_TRUE(ran.ok()) << ran.error().to_string();
    bool decoded = false;
    // Reading and decoding both happen inside the function given to the small stack, as the
    // decoding is the step whose thread is counted. The outcome leaves through `decoded`, which is
    // read after the join, and the checks stay outside on the test's own thread.
    const std::optional<std::size_t> threads = deep_stack_threads_on_small_stack([&] {
      auto rows = read_back_detected_hints(egraph, std::nullopt, c.row_terms);
      // The rows are touched only when the read-back succeeded; on a failure the second half is
      // not evaluated and `decoded` is false.
      decoded = rows.ok() && !decoded_hints(rows.value()).empty();
    });
    ASSERT_TRUE(threads.has_value());
    // A read-back that failed or gave no hints could also start no thread, so without this check
    // the case that expects 0 could pass without any work done.
    EXPECT_TRUE(decoded);
    EXPECT_EQ(*threads, c.threads);
  }
}

}  // namespace hint_row_reading_test
}  // namespace corvane::detection
