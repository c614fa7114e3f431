// corvane-sarvik-run [OPTIONS] FILE: runs an engine program on the
// modelling side's e-graph (new_experimental) and prints what it prints,
// for the golden programs of the e-graph layer. The parts of FILE and the
// exit status are those of sarvik-run; the options prepare the e-graph
// before the file runs, in this order whatever their order on the line:
//   --universe analysis|latex   the universe's sorts and constructors
//   --typing                    the typing functions, relations and rules
//   --approx-typing             the approximate typing rules
//   --primitives                the float simplification primitives
//   --set-optimisation          the set-optimisation rules on the universe
//                               (implies --typing)
// --threads N sets the engine's worker thread count. An option whose layer
// this build lacks is refused with a message, before anything runs.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "corvane_sarvik/simplification/simplification_primitives.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/tools/program_parts.h"
#include "support/internal_error.h"

namespace {

constexpr std::string_view kTool = "corvane-sarvik-run";

enum class Universe { Analysis, LaTeX };

struct Arguments {
  std::optional<std::size_t> threads;
  std::optional<Universe> universe;
  bool typing = false;
  bool approx_typing = false;
  bool primitives = false;
  bool set_optimisation = false;
  std::string file;
};

// The preparations that take no value, in the order they are applied;
// `built` is false for those whose layer is not in this tree yet.
struct Flag {
  std::string_view name;
  bool Arguments::*field;
  bool built;
};
constexpr Flag kFlags[] = {
    {"--typing", &Arguments::typing, false},
    {"--approx-typing", &Arguments::approx_typing, false},
    {"--primitives", &Arguments::primitives, true},
    {"--set-optimisation", &Arguments::set_optimisation, false},
};
constexpr bool kUniversesBuilt = false;

int usage() {
  std::cerr << "usage: corvane-sarvik-run [--threads N] [--universe analysis|latex] [--typing] [--approx-typing]\n"
               "                          [--primitives] [--set-optimisation] FILE\n"
               "  N: the engine's worker thread count, 1 to 256 (default: CORVANE_ENGINE_THREADS or the core count)\n";
  return 2;
}

// An option this build does not provide yet, refused before anything runs.
int not_built(std::string_view option) {
  std::cerr << kTool << ": " << option << " is not built yet\n";
  return 2;
}

std::optional<Universe> parse_universe(std::string_view text) {
  if (text == "analysis") return Universe::Analysis;
  if (text == "latex") return Universe::LaTeX;
  return std::nullopt;
}

const Flag* find_flag(std::string_view arg) {
  for (const Flag& flag : kFlags) {
    if (flag.name == arg) return &flag;
  }
  return nullptr;
}

// An option given twice, an unknown one or a second file is refused.
std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments args;
  std::optional<std::string> file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--threads") {
      if (args.threads || i + 1 >= argc) return std::nullopt;
      args.threads = sarvik::parse_engine_threads(argv[++i]);
      if (!args.threads) return std::nullopt;
      continue;
    }
    if (arg == "--universe") {
      if (args.universe || i + 1 >= argc) return std::nullopt;
      args.universe = parse_universe(argv[++i]);
      if (!args.universe) return std::nullopt;
      continue;
    }
    if (const Flag* flag = find_flag(arg)) {
      if (args.*(flag->field)) return std::nullopt;
      args.*(flag->field) = true;
      continue;
    }
    if (file || (arg.size() > 1 && arg.front() == '-')) return std::nullopt;
    file = std::string(arg);
  }
  if (!file) return std::nullopt;
  args.file = std::move(*file);
  if (args.set_optimisation) args.typing = true;
  return args;
}

// The first option asked for that this build does not provide.
std::optional<std::string_view> first_unavailable(const Arguments& args) {
  if (args.universe && !kUniversesBuilt) return "--universe";
  for (const Flag& flag : kFlags) {
    if (args.*(flag.field) && !flag.built) return flag.name;
  }
  return std::nullopt;
}

template <class T, class E>
void must(const corvane::Result<T, E>& result, std::string_view step) {
  if (!result.ok()) {
    throw corvane::InternalError(std::string(step) + ": " + result.error().to_string());
  }
}

// The e-graph with the preparations asked for, in their fixed order.
sarvik::EGraph prepare(const Arguments& args) {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  if (args.primitives) must(corvane::sarvik_simplification::register_simplification_primitives(egraph), "--primitives");
  return egraph;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = parse_arguments(argc, argv);
  if (!args) return usage();
  if (auto option = first_unavailable(*args)) return not_built(*option);
  std::optional<sarvik::ScopedThreadCount> threads;
  if (args->threads) threads.emplace(*args->threads);
  return sarvik::program_parts::run_file(kTool, args->file, [&] { return prepare(*args); });
}
