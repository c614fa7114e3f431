// sarvik-run [--threads N] FILE: runs an engine program on a default
// e-graph and prints what it prints, for the golden-program tests and the
// big-number check. A line ";;--" cuts the file into parts that run in turn
// on the same e-graph; each part prints its commands' outputs, or, when one
// of its commands fails, only the error's display and a line feed, and the
// next part runs as usual. Spans keep the file's own line numbers.
//
// Exit status: 0 when every part succeeded, 1 when some part failed, 2 for
// bad arguments or an unreadable FILE, 3 for an internal error (the run
// stops there: the e-graph may be inconsistent).
#include <iostream>

#include "sarvik/driver/egraph.h"
#include "sarvik/tools/program_parts.h"

namespace {

int usage() {
  std::cerr << "usage: sarvik-run [--threads N] FILE\n"
               "  N: the engine's worker thread count, 1 to 256 (default: CORVANE_ENGINE_THREADS or the core count)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = sarvik::program_parts::parse_arguments(argc, argv);
  if (!args) return usage();
  return sarvik::program_parts::run_file("sarvik-run", *args, [] { return sarvik::EGraph::make_default(); });
}
