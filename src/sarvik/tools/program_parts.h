// What the program runners share: their arguments, reading a program
// file, cutting it into parts at the lines ";;--", and running the parts in
// turn on one e-graph.
// Each part prints its commands' outputs, or, when one of its commands
// fails, only the error's display and a line feed, and the next part runs
// as usual. Spans keep the file's own line numbers.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"

namespace sarvik::program_parts {

inline constexpr std::string_view kPartSeparator = ";;--";

// What every runner takes: the worker thread count and the file.
struct RunnerArguments {
  std::optional<std::size_t> threads;
  std::string file;
};

// A runner's own option at argv[i]: not one of its options, taken (i then
// at the option's last word), or refused (a missing or bad value, a
// repeat).
enum class OwnOption { NotOurs, Taken, Refused };
using OwnOptionParser = std::function<OwnOption(int argc, char** argv, int& i)>;

// "--threads N", the runner's own options, then one FILE; none for a
// missing file, a second one, a repeated or unknown option or a bad
// value.
inline std::optional<RunnerArguments> parse_arguments(int argc, char** argv, const OwnOptionParser& own = nullptr) {
  RunnerArguments args;
  std::optional<std::string> file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--threads") {
      if (args.threads || i + 1 >= argc) return std::nullopt;
      args.threads = parse_engine_threads(argv[++i]);
      if (!args.threads) return std::nullopt;
      continue;
    }
    const OwnOption taken = own ? own(argc, argv, i) : OwnOption::NotOurs;
    if (taken == OwnOption::Refused) return std::nullopt;
    if (taken == OwnOption::Taken) continue;
    if (file || (arg.size() > 1 && arg.front() == '-')) return std::nullopt;
    file = std::string(arg);
  }
  if (!file) return std::nullopt;
  args.file = std::move(*file);
  return args;
}

inline bool is_separator(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line == kPartSeparator;
}

// The parts of the program, each preceded by as many line feeds as lines
// came before it, so that error displays give the file's line numbers.
inline std::vector<std::string> split_parts(std::string_view text) {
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
inline std::optional<std::string> read_file(const std::string& path) {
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

// Runs every part on `egraph`, printing as it goes: 0 when every part
// succeeded, 1 when some part failed. Internal errors propagate.
inline int run_parts(EGraph& egraph, std::string_view text) {
  bool failed = false;
  for (const std::string& part : split_parts(text)) {
    auto result = egraph.parse_and_run_program(std::nullopt, part);
    std::string out;
    if (result.ok()) {
      for (const CommandOutput& output : result.value()) output.fmt(out);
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

// The exit status of running the file, with the thread count when given,
// on the e-graph `make` builds: that of run_parts, 2 for an unreadable
// file, 3 for an internal error (the run stops there: the e-graph may be
// inconsistent). Messages go to standard error under the tool's name.
inline int run_file(std::string_view tool, const RunnerArguments& args, const std::function<EGraph()>& make) {
  const std::optional<std::string> text = read_file(args.file);
  if (!text) {
    std::cerr << tool << ": cannot read " << args.file << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  std::optional<ScopedThreadCount> threads;
  if (args.threads) threads.emplace(*args.threads);
  try {
    EGraph egraph = make();
    return run_parts(egraph, *text);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::cerr << tool << ": internal error: " << e.what() << "\n";
    return 3;
  }
}

}  // namespace sarvik::program_parts
