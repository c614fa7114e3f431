// Front-end throughput: the reader and the grammar on a generated program
// of about 10 MB (a datatype of 20 constructors, rewrites, rules of 3 to 5
// facts, global lets and extracts), desugaring of its commands, the whole
// front end (parse, desugar, type check on the tests' host, global removal
// and rule lowering) on a 1 MB program of the same mix, a 10^5-level
// expression parsed, printed and dropped, the type check of a call chain
// 10^5 and 10^6 deep, and the term DAG interning 10^6 applications and
// printing a 10^6-node term.
#include <benchmark/benchmark.h>

#include <string>

#include "sarvik/front_end/command_typecheck.h"
#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/expression_typecheck.h"
#include "sarvik/front_end/remove_globals.h"
#include "sarvik/front_end/rule_lowering.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"

namespace {

// The size is tested only before each group of four commands, so the text ends on a whole group
// and passes the target by less than one group. The index i goes into every rule and global name,
// which keeps them distinct across the program.
std::string front_end_program(std::size_t target_bytes) {
  std::string text = "(datatype Math";
  for (int c = 0; c < 20; ++c) text += " (C" + std::to_string(c) + " Math Math)";
  text += " (Num i64))\n";
  for (std::size_t i = 0; text.size() < target_bytes; ++i) {
    const std::string n = std::to_string(i);
    // The constructor on the right is the next one round the ring of 20: i = 0 rewrites C0 to C1,
    // and i = 19 rewrites C19 back to C0.
    text += "(rewrite (C" + std::to_string(i % 20) + " a (Num " + n + ")) (C" + std::to_string((i + 1) % 20) +
            " (Num " + n + ") a) :ruleset r)\n";
    text += "(rule ((= e (C1 a b)) (= a (Num x)) (= b (Num y))";
    // Adds 0, 1 or 2 facts to the three fixed ones. For i = 2 the rule gains (C0 b a) and (C1 b a)
    // and so has five.
    for (std::size_t k = 0; k < i % 3; ++k) text += " (C" + std::to_string(k) + " b a)";
    text += ") ((union e (Num " + n + "))) :name \"rule" + n + "\")\n";
    text += "(let $g" + n + " (C2 (Num " + n + ") (Num 1)))\n";
    text += "(extract $g" + n + " 2)\n";
  }
  return text;
}

// Built on the first call and kept for the process. Callers take the reference before their timed
// loop, so generating the text is never part of a measurement.
const std::string& front_end_text() {
  static const std::string text = front_end_program(10u << 20);
  return text;
}

void BM_ReadAllSexps(benchmark::State& state) {
  const std::string& text = front_end_text();
  std::size_t count = 0;
  for (auto _ : state) {
    auto source = sarvik::SrcFile::make(std::nullopt, text);
    auto sexps = sarvik::read_all_sexps(source);
    count = sexps.value().size();
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  // count holds the last iteration's figure. Multiplying it by the iterations gives the total
  // because every iteration reads the same text.
  state.counters["commands/s"] =
      benchmark::Counter(static_cast<double>(count * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAllSexps)->Unit(benchmark::kMillisecond);

void BM_ParseProgram(benchmark::State& state) {
  const std::string& text = front_end_text();
  std::size_t count = 0;
  for (auto _ : state) {
    sarvik::Parser parser;
    auto commands = sarvik::parse_program(parser, std::nullopt, text);
    count = commands.value().size();
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["commands/s"] =
      benchmark::Counter(static_cast<double>(count * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseProgram)->Unit(benchmark::kMillisecond);

// The rate counts the commands that come out of desugaring, not those parsed, while the time
// covers both steps.
void BM_ParseAndDesugar(benchmark::State& state) {
  const std::string& text = front_end_text();
  std::size_t count = 0;
  for (auto _ : state) {
    sarvik::Parser parser;
    auto commands = sarvik::parse_program(parser, std::nullopt, text);
    count = 0;
    for (auto& command : commands.value()) {
      // Desugaring consumes the parsed command, so each iteration has to parse the text again.
      auto desugared = sarvik::desugar_command(std::move(command), parser.symbol_gen(), false);
      count += desugared.value().size();
    }
    benchmark::DoNotOptimize(count);
  }
  state.counters["commands/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAndDesugar)->Unit(benchmark::kMillisecond);

void BM_WholeFrontEnd(benchmark::State& state) {
  static const std::string text = front_end_program(1u << 20);
  std::size_t count = 0;
  for (auto _ : state) {
    // A new host for each iteration, since the same datatype, rules and globals are checked again
    // every time round. Its construction is inside the timed region.
    front_end_test_host::TestHost host;
    sarvik::Parser parser;
    auto commands = sarvik::parse_program(parser, std::nullopt, text);
    count = 0;
    for (auto& command : commands.value()) {
      // Fresh names come from the host's generator here, not the parser's, so desugaring, global
      // removal and rule lowering all draw on the same one.
      auto desugared = sarvik::desugar_command(std::move(command), host.symbol_gen(), false);
      for (const auto& one : desugared.value()) {
        // Commands are checked one by one in program order, because later ones use the
        // constructors and globals that earlier ones declare.
        auto checked = sarvik::typecheck_command(host, one);
        auto removed = sarvik::remove_globals_cmd(std::move(checked).value(), host.symbol_gen(), host.type_info());
        for (const auto& done : removed) {
          if (!done.is<sarvik::ResolvedCommand::Rule>()) continue;
          auto lowered = sarvik::lower_rule(done.as<sarvik::ResolvedCommand::Rule>(), host.type_info(),
                                            host.symbol_gen(), host.constructor_unions_as_sets());
          benchmark::DoNotOptimize(lowered.value());
        }
        // Counts desugared commands before global removal, whether or not they yield a rule to
        // lower.
        ++count;
      }
    }
  }
  state.counters["commands/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeFrontEnd)->Unit(benchmark::kMillisecond);

void BM_DeepExpression(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "(f ";
  text += "x";
  text.append(100000, ')');
  for (auto _ : state) {
    sarvik::Parser parser;
    auto expr = parser.parse_expr_from_text(std::nullopt, text);
    std::string printed = expr.value().to_string();
    benchmark::DoNotOptimize(printed.data());
  }
}
BENCHMARK(BM_DeepExpression)->Unit(benchmark::kMillisecond);

// (f (f … (f 1) …)) with f of (i64) i64, built as the prelude builds its
// chains; the check solves one constraint problem over every level.
void BM_DeepTypecheck(benchmark::State& state) {
  const auto depth = state.range(0);
  sarvik::Expr chain = sarvik::Expr::lit(sarvik::Span(), sarvik::Literal::integer(1));
  for (std::int64_t i = 0; i < depth; ++i) {
    std::vector<sarvik::Expr> args;
    // The chain so far is moved in as the only argument of the next call, so depth 3 gives (f (f
    // (f 1))).
    args.push_back(std::move(chain));
    chain = sarvik::Expr::call(sarvik::Span(), "f", std::move(args));
  }
  for (auto _ : state) {
    // Declaring f in a new host is kept out of the timing, but must come before the check, which
    // looks f up in that host.
    state.PauseTiming();
    front_end_test_host::TestHost host;
    sarvik::Parser parser;
    auto declared = sarvik::parse_program(parser, std::nullopt, "(function f (i64) i64 :no-merge)");
    auto desugared = sarvik::desugar_command(declared.value().front(), host.symbol_gen(), false);
    (void)sarvik::typecheck_command(host, desugared.value().front()).value();
    // The clock then runs to the end of the loop body, so destroying the checked expression and
    // the host is timed too.
    state.ResumeTiming();
    auto checked = sarvik::typecheck_expr(host.type_info(), host.symbol_gen(), chain, {});
    benchmark::DoNotOptimize(checked.value());
  }
}
BENCHMARK(BM_DeepTypecheck)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TermDagIntern(benchmark::State& state) {
  for (auto _ : state) {
    sarvik::TermDag dag;
    sarvik::TermId leaf = dag.lit(sarvik::Literal::integer(0));
    sarvik::TermId last = leaf;
    // Each application takes the previous one as its first child, so no two are equal and every
    // call adds a new node.
    for (int i = 0; i < 1000000; ++i) last = dag.app(i % 2 == 0 ? "f" : "g", {last, leaf});
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_TermDagIntern)->Unit(benchmark::kMillisecond);

// The DAG is built once before the loop, so only printing and releasing the string are timed.
void BM_TermDagToString(benchmark::State& state) {
  sarvik::TermDag dag;
  sarvik::TermId chain = dag.var("x");
  for (int i = 0; i < 1000000; ++i) chain = dag.app("s", {chain});
  for (auto _ : state) {
    std::string text = dag.to_string(chain);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_TermDagToString)->Unit(benchmark::kMillisecond);

}  // namespace

// Stays outside the unnamed namespace because it defines main, which runs the benchmarks
// registered above.
BENCHMARK_MAIN();
