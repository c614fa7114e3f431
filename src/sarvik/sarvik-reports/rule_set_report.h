// What one run of a rule set did: per rule name (in order of first
// appearance) a report per rule of that name with its time, its match count
// and, when plans are reported, its join plan in named form; whether the
// merge changed a table; and the times of the search and of the merge.
// Durations are whole seconds and nanoseconds from the steady clock, added
// with a checked carry.
#pragma once

#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>
#include <tsl/ordered_map.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace sarvik::report {

// The hash of a name in a map from names. A rule's name is its whole text,
// often hundreds of bytes, and every step hashes each rule's name several
// times over (its report entries, their merge into the schedule's): the
// library's byte-at-a-time string hash was most of what keeping the reports
// cost. Only lookups read it; the maps iterate in insertion order.
struct NameHash {
  // Through absl's own view type: a std::string_view, where the two differ,
  // would fall back to the library's hash.
  std::size_t operator()(const std::string& name) const {
    return absl::Hash<absl::string_view>{}(absl::string_view(name.data(), name.size()));
  }
};

// A map from names in order of first insertion, its entries kept in a
// vector: the ordered map's default store, a deque, allocates even when
// empty or moved from, and a saturation makes and moves several reports
// per iteration, most of them empty.
template <class V>
using NamedMap = tsl::ordered_map<std::string, V, NameHash, std::equal_to<std::string>,
                                  std::allocator<std::pair<std::string, V>>, std::vector<std::pair<std::string, V>>>;

class Duration {
 public:
  Duration() = default;
  // Faults when `nanos` is 10^9 or more.
  Duration(std::uint64_t secs, std::uint32_t nanos);
  static Duration from_nanos(std::uint64_t nanos);
  // The time since `start` on the steady clock.
  static Duration since(std::chrono::steady_clock::time_point start);

  std::uint64_t secs() const { return secs_; }
  std::uint32_t nanos() const { return nanos_; }
  bool is_zero() const { return secs_ == 0 && nanos_ == 0; }

  // Faults with "overflow when adding durations" when the seconds overflow.
  Duration& operator+=(const Duration& other);
  friend Duration operator+(Duration a, const Duration& b) { return a += b; }
  friend bool operator==(const Duration&, const Duration&) = default;

  // "Duration { secs: 1, nanos: 5 }"
  std::string debug() const;

 private:
  std::uint64_t secs_ = 0;
  std::uint32_t nanos_ = 0;
};

struct StageStats {
  std::uint64_t num_candidates = 0;
  std::uint64_t num_succeeded = 0;
  friend bool operator==(const StageStats&, const StageStats&) = default;
};

// (variable name, column)
using VarColumn = std::pair<std::string, std::int64_t>;

// One atom probed on the stage's variable.
struct SingleScan {
  std::string atom;
  VarColumn var;
  friend bool operator==(const SingleScan&, const SingleScan&) = default;
};

// One atom with the columns it binds or is probed on.
struct Scan {
  std::string atom;
  std::vector<VarColumn> columns;
  friend bool operator==(const Scan&, const Scan&) = default;
};

struct Intersect {
  std::vector<SingleScan> scans;
  friend bool operator==(const Intersect&, const Intersect&) = default;
};

struct FusedIntersect {
  Scan cover;
  std::vector<Scan> to_intersect;
  friend bool operator==(const FusedIntersect&, const FusedIntersect&) = default;
};

using Stage = std::variant<Intersect, FusedIntersect>;

// (stage, its statistics, the stages that follow it)
using StageEntry = std::tuple<Stage, std::optional<StageStats>, std::vector<std::uint64_t>>;

struct Plan {
  std::vector<StageEntry> stages;
  friend bool operator==(const Plan&, const Plan&) = default;
};

struct RuleReport {
  std::optional<Plan> plan;
  Duration search_and_apply_time;
  std::uint64_t num_matches = 0;
};

struct RuleSetReport {
  bool changed = false;
  NamedMap<std::vector<RuleReport>> rule_reports;
  Duration search_and_apply_time;
  Duration merge_time;
};

// The structural debug forms: "Plan { stages: [(Intersect { scans:
// [SingleScan(\"R\", (\"y\", 1))] }, None, [])] }".
std::string debug(const StageStats& s);
std::string debug(const Stage& s);
std::string debug(const Plan& p);
std::string debug(const RuleReport& r);
std::string debug(const RuleSetReport& r);

}  // namespace sarvik::report
