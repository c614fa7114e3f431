// The standard detection settings and their preparation for detection.
#include "corvane_zelqa_compiler/assembly/detection_settings.h"

#include <utility>

namespace corvane::detection {

// Builds the standard detection records around one shared hint set, and turns a record into the
// settings detection reads, or into nothing when it is disabled. Changing this set changes both
// enabled forms.
ConstraintHintSet default_hint_set() { return {ConstraintHintName::OneHot, ConstraintHintName::Sos1}; }

std::vector<ConstraintHintName> default_hints() {
  // The set is ordered by member, so its walk is already sorted.
  const ConstraintHintSet set = default_hint_set();
  return {set.begin(), set.end()};
}

ConstraintDetectionConfig ConstraintDetectionConfig::constructor_defaults() {
  // Values are matched to members by position; max_iter and max_hints have the same type, so
  // swapping the first two would still compile.
  return ConstraintDetectionConfig{kConstructorMaxIter, std::nullopt, default_hints(), kDefaultMatchLimit,
                                   kDefaultBanLength, false};
}

ConstraintDetectionConfig ConstraintDetectionConfig::default_settings() {
  const ConstraintHintSet set = default_hint_set();
  return ConstraintDetectionConfig{kDefaultMaxIter, std::nullopt, {set.begin(), set.end()}, kDefaultMatchLimit,
                                   kDefaultBanLength, false};
}

ConstraintDetectionConfig ConstraintDetectionConfig::disabled_settings() {
  return ConstraintDetectionConfig{std::nullopt, std::nullopt, {}, kDefaultMatchLimit, kDefaultBanLength, true};
}

std::optional<DetectionSettings> DetectionSettings::from_config(ConstraintDetectionConfig config) {
  // Only the flag decides this: an enabled record with an empty hint list still yields settings.
  if (config.disabled) return std::nullopt;
  // deepest_expression stays empty here, since the record carries no such measurement.
  DetectionSettings settings;
  settings.max_hints = config.max_hints;
  settings.max_iter = config.max_iter;
  // For example, {Sos1, OneHot, Sos1} becomes {OneHot, Sos1}; an empty list stays empty, without
  // falling back to the defaults.
  settings.constraint_hints = ConstraintHintSet(config.constraint_hints.begin(), config.constraint_hints.end());
  settings.match_limit = config.match_limit;
  settings.ban_length = config.ban_length;
  return settings;
}

}  // namespace corvane::detection
