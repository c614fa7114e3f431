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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"

namespace {

constexpr std::string_view kPartSeparator = ";;--";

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

bool is_separator(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line == kPartSeparator;
}

// The parts of the program, each preceded by as many line feeds as lines
// came before it, so that error displays give the file's line numbers.
std::vector<std::string> split_parts(std::string_view text) {
  std::vector<std::string> parts;
  std::string current;
  std::size_t line_number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    ++line_number;
    if (is_separator(line)) {
      parts.push_back(std::move(current));
      current.assign(line_number, '\n');
    } else {
      current.append(text.substr(pos, next - pos));
    }
    pos = next;
  }
  parts.push_back(std::move(current));
  return parts;
}

// The whole file, or nothing with errno set (a directory reads as an error).
std::optional<std::string> read_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int saved = errno;
  std::fclose(file);
  if (failed) {
    errno = saved;
    return std::nullopt;
  }
  return text;
}

int run(const Arguments& args, std::string_view text) {
  std::optional<sarvik::ScopedThreadCount> threads;
  if (args.threads) threads.emplace(*args.threads);
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  bool failed = false;
  for (const std::string& part : split_parts(text)) {
    auto result = egraph.parse_and_run_program(std::nullopt, part);
    std::string out;
    if (result.ok()) {
      for (const sarvik::CommandOutput& output : result.value()) output.fmt(out);
    } else {
      failed = true;
      out = result.error().to_string();
      out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = parse_arguments(argc, argv);
  if (!args) return usage();
  const std::optional<std::string> text = read_file(args->file);
  if (!text) {
    std::cerr << "sarvik-run: cannot read " << args->file << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  try {
    return run(*args, *text);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::cerr << "sarvik-run: internal error: " << e.what() << "\n";
    return 3;
  }
}
