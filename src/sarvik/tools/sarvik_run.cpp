// sarvik-run [--threads N] [--proofs | --term-encoding] FILE: runs an engine
// program on a default e-graph and prints what it prints, for the
// golden-program tests and the big-number check. --term-encoding runs
// every program in the term encoding; --proofs also records a proof for
// every row. A line ";;--" cuts the file into parts that run in turn on
// the same e-graph; each part prints its commands' outputs, or, when one
// of its commands fails, only the error's display and a line feed, and the
// next part runs as usual. Spans keep the file's own line numbers.
//
// Exit status: 0 when every part succeeded, 1 when some part failed, 2 for
// bad arguments (both mode flags among them) or an unreadable FILE, 3 for
// an internal error (the run stops there: the e-graph may be
// inconsistent).
#include <iostream>
#include <string_view>

#include "sarvik/driver/egraph.h"
#include "sarvik/tools/program_parts.h"

namespace {

int usage() {
  std::cerr << "usage: sarvik-run [--threads N] [--proofs | --term-encoding] FILE\n"
               "  N: the engine's worker thread count, 1 to 256 (default: CORVANE_ENGINE_THREADS or the core count)\n"
               "  --term-encoding: run in the term encoding; --proofs: the term encoding recording proofs\n";
  return 2;
}

enum class Mode { Plain, TermEncoding, Proofs };

}  // namespace

int main(int argc, char** argv) {
  using sarvik::program_parts::OwnOption;
  Mode mode = Mode::Plain;
  const auto args = sarvik::program_parts::parse_arguments(argc, argv, [&](int, char** av, int& i) {
    const std::string_view arg = av[i];
    const Mode wanted = arg == "--proofs" ? Mode::Proofs : arg == "--term-encoding" ? Mode::TermEncoding : Mode::Plain;
    if (wanted == Mode::Plain) return OwnOption::NotOurs;
    if (mode != Mode::Plain) return OwnOption::Refused;
    mode = wanted;
    return OwnOption::Taken;
  });
  if (!args) return usage();
  return sarvik::program_parts::run_file("sarvik-run", *args, [mode] {
    if (mode == Mode::Plain) return sarvik::EGraph::make_default();
    return sarvik::EGraph::make_term_encoded(mode == Mode::Proofs);
  });
}
