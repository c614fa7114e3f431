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
#include <optional>
#include <string>
#include <string_view>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/egraph.h"
#include "sarvik/tools/program_parts.h"

namespace {

struct Arguments {
  std::optional<std::size_t> threads;
  std::string file;
};

int usage() {
  std::cerr << "usage: sarvik-run [--threads N] FILE\n"
               "  N: the engine's worker thread count, 1 to 256 (default: CORVANE_ENGINE_THREADS or the core count)\n";
  return 2;
}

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
    // A second file or an unknown option is refused.
    if (file || (arg.size() > 1 && arg.front() == '-')) return std::nullopt;
    file = std::string(arg);
  }
  if (!file) return std::nullopt;
  args.file = std::move(*file);
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = parse_arguments(argc, argv);
  if (!args) return usage();
  std::optional<sarvik::ScopedThreadCount> threads;
  if (args->threads) threads.emplace(*args->threads);
  return sarvik::program_parts::run_file("sarvik-run", args->file, [] { return sarvik::EGraph::make_default(); });
}
