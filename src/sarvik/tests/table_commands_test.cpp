// print-function, input and output through the command loop: the printed
// listings and CSV records, files read and refused, at 1 and 15 worker
// threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/tests/program_text.h"

namespace sarvik {
namespace {

using program_text::run;

// Every "{dir}" of a text replaced by the test's own directory.
std::string in_dir(std::string text, const std::string& dir) {
  // The search resumes past the inserted path, so a directory whose own name held the placeholder
  // could not make the loop run forever. The 5 is the length of "{dir}".
  for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + dir.size())) {
    text.replace(at, 5, dir);
  }
  return text;
}

// Binary mode keeps line endings as written, so callers compare exact bytes. A file that cannot be
// opened reads as the empty string, with no error raised.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct File {
  const char* name;
  const char* text;
};

// A program run in parts on one e-graph: each part's outputs or error,
// in turn.
struct TableCase {
  const char* name;
  std::vector<File> files;
  // An error ends only its own part. The next part runs on the same e-graph, which is how a case
  // shows what a refused command left behind.
  std::vector<const char*> parts;
  const char* expected;
};

// Two names double as keys: the test loop picks a looser comparison for names starting with "a
// missing file" or "a directory", so renaming those cases changes how they are checked. In the
// first case the merge keeps the larger value: 3, then 7, then 5 leaves 7, and a row limit of 1
// prints that row alone. In the CSV case a string field already carries its quotation marks, so
// "a,b" has them doubled and is wrapped in another pair.
const TableCase kCases[] = {
    {"a merged function and its row limit",
     {},
     {"(function best (i64) i64 :merge (max old new))\n(set (best 1) 3)\n(set (best 1) 7)\n(set (best 1) 5)\n"
      "(set (best 2) 1)\n(print-function best)\n(print-function best 1)\n(print-size best)"},
     "(\n   (best 1) -> 7\n   (best 2) -> 1\n)\n(\n   (best 1) -> 7\n)\n2\n"},
    {"CSV quotes a field with a comma or a quotation mark",
     {},
     {"(function name (i64) String :no-merge)\n(set (name 1) \"a,b\")\n(set (name 2) \"c\")\n"
      "(print-function name :mode csv)\n(print-function name 0)"},
     "name,1,\"\"\"a,b\"\"\"\nname,2,\"\"\"c\"\"\"\n(\n)\n"},
    {"an input without a term prints as Unextractable",
     {},
     {"(datatype M (U :unextractable))\n(function g (M) i64 :no-merge)\n(set (g (U)) 1)\n(print-function g)"},
     "(\n   (g Unextractable) -> 1\n)\n"},
    {"print-function writes its listing to a file",
     {},
     {"(function f (i64) i64 :no-merge)\n(set (f 1) 2)\n(print-function f :file \"{dir}/p.txt\")"},
     ""},
    {"input accepts carriage returns",
     {{"f.tsv", "1\t2\r\n3\t4\n"}},
     {"(function f (i64) i64 :no-merge)\n(input f \"{dir}/f.tsv\")\n(print-function f)"},
     "(\n   (f 1) -> 2\n   (f 3) -> 4\n)\n"},
    {"a trailing tab refuses the file and inserts nothing",
     {{"f.tsv", "5\t6\n1\t2\t\n"}},
     {"(function f (i64) i64 :no-merge)\n(input f \"{dir}/f.tsv\")", "(print-size f)"},
     "error: Incorrect format in file '{dir}/f.tsv'.\n0\n"},
    {"three fields for two keys and a unit output, blanks trimmed",
     {{"u.tsv", " +7 \t x \t anything\n"}, {"short.tsv", "7\tx\n"}},
     {"(function u (i64 String) Unit :no-merge)\n(input u \"{dir}/u.tsv\")\n(print-function u)\n(print-function u :mode csv)",
      "(input u \"{dir}/short.tsv\")"},
     "(\n   (u 7 \"x\")\n)\nu,7,\"\"\"x\"\"\"\nerror: Incorrect format in file '{dir}/short.tsv'.\n"},
    {"a constructor reads keys only and keeps existing ids",
     {{"n.tsv", "1\n2\n\n"}, {"s.tsv", "\n"}},
     {"(datatype M (Num i64) (Name String))\n(let $one (Num 1))\n(input Num \"{dir}/n.tsv\")", "(print-size Num)",
      "(input Name \"{dir}/s.tsv\")\n(print-function Name)"},
     // The empty line of n.tsv is no integer; s.tsv's is the empty string.
     "error: Incorrect format in file '{dir}/n.tsv'.\n1\n(\n   (Name \"\") -> (Name \"\")\n)\n"},
    {"input refuses sorts it cannot read, before opening the file",
     {},
     {"(function g (i64) f64 :no-merge)\n(input g \"{dir}/none.tsv\")",
      "(datatype M (Num i64))\n(function h (M) i64 :no-merge)\n(input h \"{dir}/none.tsv\")",
      "(input nope \"{dir}/none.tsv\")"},
     "error: Unsupported type f64 for input\nerror: Unsupported type M for input\n"
     "error: Unrecognized function name nope\n"},
    {"a missing file is an I/O error at the command",
     {},
     {"(function f (i64) i64 :no-merge)\n(input f \"{dir}/none.tsv\")"},
     "error: In 2:1-"},
    {"a directory is no input file",
     {},
     {"(function f (i64) i64 :no-merge)\n(input f \"{dir}\")"},
     "error: In 2:1-"},
    {"print-function of an undeclared name",
     {},
     {"(print-function g)"},
     "error: In 1:1-18: (print-function g)\nUnbound function g\n"},
};

class TableCommands : public ::testing::TestWithParam<unsigned> {};

TEST_P(TableCommands, ProgramsReadAndPrintTables) {
  // Holds the thread count until the test body ends, so it covers each e-graph made in the loop.
  ScopedThreadCount threads(GetParam());
  // The process id and the thread count keep the two instances apart when they run at the same
  // time in separate processes.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("sarvik_tables_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
  for (const TableCase& c : kCases) {
    // Starting from an empty directory keeps one case's f.tsv from being found by a later case
    // that expects no file.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program reads it.
    for (const File& file : c.files) std::ofstream(dir / file.name, std::ios::binary) << file.text;
    EGraph egraph = EGraph::make_default();
    std::string out;
    for (const char* part : c.parts) {
      const std::string shown = run(egraph, in_dir(part, dir.string()));
      // Errors come back without a final newline. Adding one keeps the next part's output on its
      // own line, as in the refused file followed by the size 0.
      out += shown.starts_with("error: ") ? shown + "\n" : shown;
    }
    const std::string expected = in_dir(c.expected, dir.string());
    // The span's end column grows with the length of the directory's path, so only the start and
    // the end of the message are compared.
    if (std::string(c.name).starts_with("a missing file")) {
      EXPECT_TRUE(out.starts_with(expected)) << out;
      EXPECT_TRUE(out.ends_with("none.tsv: No such file or directory\n")) << out;
      continue;
    }
    if (std::string(c.name).starts_with("a directory")) {
      EXPECT_TRUE(out.starts_with(expected)) << out;
      EXPECT_TRUE(out.ends_with(": Is a directory\n")) << out;
      continue;
    }
    EXPECT_EQ(out, expected) << c.name;
  }
  std::filesystem::remove_all(dir);
}

// Runs once and not per thread count, since a plain TEST does not use the parameterized fixture of
// the same name.
TEST(TableCommands, PrintFunctionToAFileWritesItsListing) {
  const auto dir = std::filesystem::temp_directory_path() / ("sarvik_print_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EGraph egraph = EGraph::make_default();
  EXPECT_EQ(run(egraph, in_dir("(function f (i64) i64 :no-merge)\n(set (f 1) 2)\n(print-function f :file "
                               "\"{dir}/p.txt\")\n(print-function f :file \"{dir}/p.txt\" :mode csv)",
                               dir.string())),
            "");
  // Truncated each time: the second listing replaced the first.
  EXPECT_EQ(read_file(dir / "p.txt"), "f,1,2\n");
  // The function f is still declared from the run above, so the failure comes from opening the
  // path: the parent directories are not created.
  EXPECT_TRUE(run(egraph, in_dir("(print-function f :file \"{dir}/no/such/p.txt\")", dir.string()))
                  .ends_with("p.txt: No such file or directory"));
  std::filesystem::remove_all(dir);
}

// Both instances compare against the same expected texts, so a listing whose order depended on the
// thread count would fail one of them.
INSTANTIATE_TEST_SUITE_P(Threads, TableCommands, ::testing::Values(1u, 15u));

}  // namespace
}  // namespace sarvik
