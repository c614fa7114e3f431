// A detection run at 1 and 15 worker threads: the same outcome and the
// same report counts at both.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/tests/detection_run_fixtures.h"
#include "sarvik/concurrency/worker_pool.h"

namespace corvane::detection {
namespace detection_run_threads_test {

// The iteration count and the matches of the run's report.
std::string report_counts(std::size_t threads) {
  sarvik::ScopedThreadCount count(threads);
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("detection_threads_" + std::to_string(::getpid()) + "_" +
                                      std::to_string(threads) + ".json");
  DetectionSettings settings = *DetectionSettings::from_config(ConstraintDetectionConfig::default_settings());
  settings.report_path = path.string();
  const ast::Located<model::Problem> problem(detection_fixtures::sample_problem());
  auto rows = detect_constraint_hints(problem, settings);
  EXPECT_TRUE(rows.ok());
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::filesystem::remove(path);
  // The times differ from run to run; what is counted does not.
  std::string counts;
  const std::string json = text.str();
  for (std::size_t at = json.find("\"num_matches_per_rule\""); at != std::string::npos && at < json.size();) {
    const std::size_t end = json.find('}', at);
    counts += json.substr(at, end - at);
    at = json.find("\"num_matches_per_rule\"", end);
  }
  return std::to_string(rows.ok() ? rows.value().row_count() : 99) + counts;
}

TEST(DetectionRunThreads, OneAndFifteenWorkersAgree) { EXPECT_EQ(report_counts(1), report_counts(15)); }

}  // namespace detection_run_threads_test
}  // namespace corvane::detection
