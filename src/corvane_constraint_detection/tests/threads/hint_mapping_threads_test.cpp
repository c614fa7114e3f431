// Lists of hints long enough that they are prepared and freed in chunks
// on the engine's pool map alike at 1 and 15 worker threads: the same
// records in the same order, repeats dropped at their first occurrence,
// and of several failures the first in hint order, with its text and
// frames, and no thread started for a deeper stack.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/mapping/map_constraint_hints.h"
#include "corvane_constraint_detection/tests/hint_mapping_fixtures.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/deep_stack.h"

namespace corvane::detection {
namespace hint_mapping_threads_test {

using namespace hint_fixtures;

// The records, or the failure's code, message and frames. Every list here
// is shallow, so its mapping on this thread's stack and its preparation on
// the workers' own start no thread for a deeper stack; a preparation that
// had converted its terms on the workers started one per chunk.
std::vector<std::string> mapped_at(std::size_t threads, const compiler::Compiler& compiler,
                                   const std::vector<ConstraintHint>& hints) {
  sarvik::ScopedThreadCount count(threads);
  const std::size_t started = deep_stack_threads_started();
  auto mapped = map_constraint_hints(compiler, hints);
  EXPECT_EQ(deep_stack_threads_started(), started) << threads << " threads";
  if (mapped.ok()) return records(mapped.value());
  const compiler::CompileError& e = mapped.error();
  std::vector<std::string> out{std::string(e.error.code().text()), e.error.message()};
  for (const auto& frame : e.call_stack.frames) out.push_back(compiler::compiler_frame_text(frame));
  return out;
}

constexpr std::size_t kHints = 1200;

std::vector<ConstraintHint> listed(const std::function<ConstraintHint(std::size_t)>& hint) {
  std::vector<ConstraintHint> out;
  for (std::size_t i = 0; i < kHints; ++i) out.push_back(hint(i));
  return out;
}

// A family's bound variable drawn fresh, as each row's lambda draws its
// own: it differs from every other row's by its nonce.
HintExpr h_fresh(const char* name, std::size_t row) {
  return HintExpr::make(
      sarvik_ast::expr::Var{sarvik_ast::Variable{Symbol::intern(name), 0, {static_cast<std::int64_t>(row)}}});
}

HintExpr h_float(double v) { return h_expr(u_float(v)); }

// The sum over `index` in range(n) of `body`.
Variables v_sum(const HintExpr& index, std::int64_t n, Variables body) {
  return Variables::family({h_in(index, h_expr(u_range(u_int(n))))}, std::move(body));
}

TEST(HintMapping, LongListsMapAlikeAtOneAndFifteenWorkers) {
  struct Row {
    const char* what;
    std::vector<ConstraintHint> hints;
    std::vector<std::string> expected;
  };
  const std::string frame = "evaluating detected `one-hot` constraint hint";
  const Row rows[] = {
      {"a single constraint and a family, each repeated, kept once",
       listed([](std::size_t i) {
         return i % 2 == 0 ? one_hot(single_source("s"), x_all())
                           : one_hot(family_source("f", 3, "i"), v_or(x_at("i"), v_var("y")));
       }),
       {"one-hot c6 {0,1,2}", "one-hot c0 {0,3}", "one-hot c1 {1,3}", "one-hot c2 {2,3}"}},
      {"instantiated members and SOS1 over single sources, in first-occurrence order",
       listed([](std::size_t i) {
         const std::int64_t k = static_cast<std::int64_t>(i % 3);
         return i % 2 == 0 ? one_hot(instantiated_source("f", {h_int(k)}), v_or(v_var("x", {h_int(k)}), v_var("y")))
                           : sos1(single_source("s"), c_at("m", {h_int(k)}), x_all());
       }),
       {"one-hot c0 {0,3}", "one-hot c2 {2,3}", "one-hot c1 {1,3}", "sos1 c6 {4} {0,1,2}", "sos1 c6 {3} {0,1,2}",
        "sos1 c6 {5} {0,1,2}"}},
      {"single rows read by their term shapes, numbers first met in later chunks",
       listed([](std::size_t i) {
         const HintExpr alternate = h_int(static_cast<std::int64_t>(i % 2));
         if (i < 300) return one_hot(single_source("s"), v_or(v_var("x", {alternate}), v_var("y")));
         if (i < 600) return one_hot(single_source("s"), v_or(v_var("x", {h_int(2)}), v_var("x", {alternate})));
         if (i < 900)
           return one_hot(single_source("s"), v_or(v_var("w", {h_int(1), alternate}), v_var("x", {h_int(0)})));
         if (i % 7 == 0) return one_hot(single_source("s"), v_or(v_var("x", {h_int(1)}), v_var("x", {h_int(1)})));
         return one_hot(single_source("s"), v_or(v_var("x", {h_expr(u_add(u_int(1), u_int(1)))}), v_var("y")));
       }),
       // w[1, 1] is fixed, and x[1] twice is a repeat: both left out.
       {"one-hot c6 {0,3}", "one-hot c6 {1,3}", "one-hot c6 {0,2}", "one-hot c6 {1,2}", "one-hot c6 {0,6}",
        "one-hot c6 {2,3}"}},
      {"integral floats, -0.0 among them, read as their integers' holes, first met in later chunks",
       listed([](std::size_t i) {
         if (i < 400) return one_hot(single_source("s"), v_or(v_var("x", {h_int(0)}), v_var("x", {h_int(1)})));
         if (i < 800) return one_hot(single_source("s"), v_or(v_var("x", {h_float(-0.0)}), v_var("x", {h_float(2.0)})));
         return one_hot(single_source("s"), v_or(v_var("x", {h_float(1.0)}), v_var("x", {h_int(2)})));
       }),
       {"one-hot c6 {0,1}", "one-hot c6 {0,2}", "one-hot c6 {1,2}"}},
      {"a fraction first met in a later chunk is no hole, and fails as in order",
       listed([](std::size_t i) {
         const HintExpr k = i == 1000 ? h_float(0.5) : h_int(static_cast<std::int64_t>(i % 2));
         return one_hot(single_source("s"), v_or(v_var("x", {k}), v_var("x", {h_int(2)})));
       }),
       {"E-TE0004", "Could not match actual type `float` with expected `natural`",
        "checking if type `Array[3; binary!]` can be subscripted with (0.5): (float)",
        "inferring the type of expression `x[0.5]`", "inferring the type of expression `x[0.5]`", frame}},
      {"rows that each sum over a lambda of their own, read by their term shapes",
       listed([](std::size_t i) {
         const HintExpr a = h_fresh("a", i);
         if (i % 2 == 0) return one_hot(single_source("s"), v_sum(a, 3, v_var("x", {a})));
         return one_hot(single_source("s"), v_or(v_sum(a, 2, v_var("x", {a})), v_var("y")));
       }),
       {"one-hot c6 {0,1,2}", "one-hot c6 {0,1,3}"}},
      {"an unregistered member ends the mapping before a later term that does not convert",
       listed([](std::size_t i) {
         if (i == 700) return one_hot(single_source("nowhere"), x_all());
         if (i == 900) return one_hot(single_source("s"), Variables::family({}, x_at("j")));
         return one_hot(single_source("s"), x_all());
       }),
       {"E-CE0400", "Internal error: the subscript `[]` for constraint `nowhere` is out of domain.", frame}},
      {"a term that does not convert ends the mapping before a later unregistered member",
       listed([](std::size_t i) {
         if (i == 1100) return one_hot(single_source("nowhere"), x_all());
         if (i == 800) return one_hot(single_source("s"), Variables::family({}, x_at("j")));
         return one_hot(family_source("f", 3, "i"), v_or(x_at("i"), v_var("y")));
       }),
       {"E-IE0002",
        "Internal error: unexpected term in the e-graph engine: expected at least one condition, got `empty "
        "conditions`.",
        frame}},
  };
  // Binary z of shape [2, 2] (z[a, b] has id 2a + b) and the single
  // constraint "g" (id 0).
  ModelBuilder grid;
  grid.variable("z", {u_int(2), u_int(2)}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  add(grid.problem, single(grid.problem, "g", u_eq(u_at("z", {u_int(0), u_int(0)}), u_int(1))));
  const compiler::CompilerPtr grid_compiler = built(grid, DataBuilder(), {});
  ok_of(eval_problem(*grid_compiler, ast::Located<model::Problem>(grid.problem), false, std::nullopt,
                     compiler::no_hint_detector()));
  const Row grid_rows[] = {
      {"rows whose families nest: z[a, b] and z[b, a] over a in range(2), b in range(1) differ by the families "
       "their subscripts cross, and an inner name equal to the outer one is the inner variable",
       listed([](std::size_t i) {
         const HintExpr a = h_fresh("a", i);
         const HintExpr b = h_fresh("b", i);
         switch (i % 3) {
           case 0:
             return one_hot(single_source("g"), v_sum(a, 2, v_sum(b, 1, v_var("z", {a, b}))));
           case 1:
             return one_hot(single_source("g"), v_sum(a, 2, v_sum(b, 1, v_var("z", {b, a}))));
           default:
             return one_hot(single_source("g"), v_sum(a, 1, v_sum(a, 2, v_var("z", {h_int(1), a}))));
         }
       }),
       {"one-hot c0 {0,2}", "one-hot c0 {0,1}", "one-hot c0 {2,3}"}},
  };
  CompiledProblem problem;
  using Table = std::pair<const compiler::Compiler*, std::span<const Row>>;
  for (const auto& [compiler, table] : {Table(problem.compiler.get(), rows), Table(grid_compiler.get(), grid_rows)}) {
    for (const Row& row : table) {
      SCOPED_TRACE(row.what);
      const std::vector<std::string> one = mapped_at(1, *compiler, row.hints);
      EXPECT_EQ(one, row.expected);
      EXPECT_EQ(mapped_at(15, *compiler, row.hints), one);
    }
  }
}

}  // namespace hint_mapping_threads_test
}  // namespace corvane::detection
