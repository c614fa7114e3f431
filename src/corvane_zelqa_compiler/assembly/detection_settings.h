// The settings of constraint detection, as problem compilation hands them
// on: the record a Python ConstraintDetectionConfig holds, its three
// standard forms, and the settings detection receives once a record is
// prepared for it. They live with problem compilation, which decides
// whether detection runs; the detector reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/errors/compiler_frame.h"

namespace corvane::detection {

using compiler::ConstraintHintName;

// The kinds of hint to look for; a kind asked for twice is asked for once.
using ConstraintHintSet = std::set<ConstraintHintName>;

// Both kinds.
ConstraintHintSet default_hint_set();
// The default set as a list in member order: OneHot, Sos1.
std::vector<ConstraintHintName> default_hints();

inline constexpr std::uint64_t kConstructorMaxIter = 10;
inline constexpr std::uint64_t kDefaultMaxIter = 5;
inline constexpr std::uint64_t kDefaultMatchLimit = 500;
inline constexpr std::uint64_t kDefaultBanLength = 2;

// What the user asked for. The list keeps order and repetitions as given;
// detection reads it as a set.
struct ConstraintDetectionConfig {
  std::optional<std::uint64_t> max_iter;   // none: until saturation or the bound of a saturating run
  std::optional<std::uint64_t> max_hints;  // none: no limit
  std::vector<ConstraintHintName> constraint_hints;
  std::uint64_t match_limit = kDefaultMatchLimit;  // matches a rule may produce before the scheduler bans it
  std::uint64_t ban_length = kDefaultBanLength;    // iterations a banned rule stays banned
  bool disabled = false;          // detection does not run at all

  // What the Python constructor gives when every argument is omitted:
  // 10 iterations, no hint limit, OneHot and Sos1, 500, 2, enabled.
  static ConstraintDetectionConfig constructor_defaults();
  // What compilation uses when the caller gives no settings (or True):
  // 5 iterations, no hint limit, the default set, 500, 2, enabled.
  static ConstraintDetectionConfig default_settings();
  // No detection: no iteration or hint limit, no hints, 500, 2, disabled.
  static ConstraintDetectionConfig disabled_settings();

  friend bool operator==(const ConstraintDetectionConfig&, const ConstraintDetectionConfig&) = default;
};

// The settings detection runs with.
struct DetectionSettings {
  std::optional<std::uint64_t> max_hints;
  std::optional<std::uint64_t> max_iter;  // none: until saturation or the bound
  std::optional<std::string> report_path;  // where the engine writes its run report; never set from Python
  ConstraintHintSet constraint_hints;
  std::uint64_t match_limit = kDefaultMatchLimit;
  std::uint64_t ban_length = kDefaultBanLength;
  // The nesting depth (typing_nesting_depth) of the problem's deepest
  // expression, among its objective, constraint sides and named
  // expressions, when the caller measured it for its own stack: when it is
  // within detection's bound, no constraint is left out for its depth,
  // and none is measured again.
  std::optional<std::size_t> deepest_expression;

  // Nothing for a disabled record (detection is skipped); otherwise its
  // limits with the hint list collapsed into a set and no report path.
  static std::optional<DetectionSettings> from_config(ConstraintDetectionConfig config);

  friend bool operator==(const DetectionSettings&, const DetectionSettings&) = default;
};

}  // namespace corvane::detection
