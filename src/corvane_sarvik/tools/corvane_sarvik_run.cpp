// corvane-sarvik-run [OPTIONS] FILE: runs an engine program on the
// modelling side's e-graph (new_experimental) and prints what it prints,
// for the golden programs of the e-graph layer. The parts of FILE and the
// exit status are those of sarvik-run; the options prepare the e-graph
// before the file runs, in this order whatever their order on the line:
//   --universe analysis|latex   the universe's sorts and constructors
//   --typing                    the typing functions, relations and rules
//   --approx-typing             the approximate typing rules
//   --primitives                the float simplification primitives
//   --set-optimisation          what a set-optimisation run declares on its
//                               universe: `focus`, `concludes`, the
//                               condition relations and the five rule sets
//                               (implies --typing)
// --threads N sets the engine's worker thread count.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "corvane_sarvik/sets/set_optimization_rules.h"
#include "corvane_sarvik/simplification/simplification_primitives.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/tools/program_parts.h"
#include "support/internal_error.h"

namespace {

using sarvik::program_parts::OwnOption;

constexpr std::string_view kTool = "corvane-sarvik-run";

enum class Universe { Analysis, LaTeX };

struct Preparations {
  std::optional<Universe> universe;
  bool typing = false;
  bool approx_typing = false;
  bool primitives = false;
  bool set_optimisation = false;
};

// The preparations that take no value, in the order they are applied.
struct Flag {
  std::string_view name;
  bool Preparations::*field;
};
constexpr Flag kFlags[] = {
    {"--typing", &Preparations::typing},
    {"--approx-typing", &Preparations::approx_typing},
    {"--primitives", &Preparations::primitives},
    {"--set-optimisation", &Preparations::set_optimisation},
};

int usage() {
  std::cerr << "usage: corvane-sarvik-run [--threads N] [--universe analysis|latex] [--typing] [--approx-typing]\n"
               "                          [--primitives] [--set-optimisation] FILE\n"
               "  N: the engine's worker thread count, 1 to 256 (default: CORVANE_ENGINE_THREADS or the core count)\n";
  return 2;
}

std::optional<Universe> parse_universe(std::string_view text) {
  if (text == "analysis") return Universe::Analysis;
  if (text == "latex") return Universe::LaTeX;
  return std::nullopt;
}

// One of the preparation options at argv[i]; a repeat is refused.
OwnOption parse_preparation(Preparations& p, int argc, char** argv, int& i) {
  const std::string_view arg = argv[i];
  if (arg == "--universe") {
    if (p.universe || i + 1 >= argc) return OwnOption::Refused;
    p.universe = parse_universe(argv[++i]);
    return p.universe ? OwnOption::Taken : OwnOption::Refused;
  }
  for (const Flag& flag : kFlags) {
    if (flag.name != arg) continue;
    if (p.*(flag.field)) return OwnOption::Refused;
    p.*(flag.field) = true;
    return OwnOption::Taken;
  }
  return OwnOption::NotOurs;
}

std::string describe(const sarvik::Error& error) { return error.to_string(); }
std::string describe(const corvane::sarvik_conversion::SarvikConversionError& error) { return error.message(); }

template <class T, class E>
void must(const corvane::Result<T, E>& result, std::string_view step) {
  if (!result.ok()) throw corvane::InternalError(std::string(step) + ": " + describe(result.error()));
}

// The e-graph with the preparations asked for, in their fixed order. A
// preparation the e-graph refuses (typing rules without a universe, say)
// is an internal error of the run.
sarvik::EGraph prepare(const Preparations& p) {
  namespace conversion = corvane::sarvik_conversion;
  namespace typing = corvane::sarvik_typing;
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  if (p.universe == Universe::Analysis) must(conversion::declare_analysis_universe(egraph), "--universe analysis");
  if (p.universe == Universe::LaTeX) must(conversion::declare_latex_universe(egraph), "--universe latex");
  if (p.typing) must(typing::declare_typing_rules(egraph), "--typing");
  if (p.approx_typing) must(typing::declare_approx_typing_rules(egraph), "--approx-typing");
  if (p.primitives) must(corvane::sarvik_simplification::register_simplification_primitives(egraph), "--primitives");
  if (p.set_optimisation) must(corvane::sarvik_sets::declare_set_optimization_program(egraph), "--set-optimisation");
  return egraph;
}

}  // namespace

int main(int argc, char** argv) {
  Preparations preparations;
  const auto args = sarvik::program_parts::parse_arguments(
      argc, argv, [&](int n, char** v, int& i) { return parse_preparation(preparations, n, v, i); });
  if (!args) return usage();
  if (preparations.set_optimisation) preparations.typing = true;
  return sarvik::program_parts::run_file(kTool, *args, [&] { return prepare(preparations); });
}
