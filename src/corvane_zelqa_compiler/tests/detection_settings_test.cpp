// The standard detection settings and their preparation for detection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_zelqa_compiler/assembly/detection_settings.h"

namespace corvane::detection {
namespace detection_settings_test {

using H = ConstraintHintName;

TEST(DetectionSettings, StandardRecords) {
  struct Case {
    std::string name;
    ConstraintDetectionConfig config;
    ConstraintDetectionConfig expected;
  };
  // The two enabled records differ only in their first limit, 10 against 5. The disabled one also
  // drops that limit and the hints but keeps 500 and 2.
  const std::vector<Case> cases = {
      {"constructor defaults", ConstraintDetectionConfig::constructor_defaults(),
       {10, std::nullopt, {H::OneHot, H::Sos1}, 500, 2, false}},
      {"default settings", ConstraintDetectionConfig::default_settings(),
       {5, std::nullopt, {H::OneHot, H::Sos1}, 500, 2, false}},
      {"disabled settings", ConstraintDetectionConfig::disabled_settings(),
       {std::nullopt, std::nullopt, {}, 500, 2, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.config, c.expected) << c.name;
  EXPECT_EQ(default_hints(), (std::vector<H>{H::OneHot, H::Sos1}));
  // Written in the opposite order to the list above: the set compares equal by its members.
  EXPECT_EQ(default_hint_set(), (ConstraintHintSet{H::Sos1, H::OneHot}));
}

TEST(DetectionSettings, FromConfig) {
  // A disabled record is no settings, whatever its other fields say.
  ConstraintDetectionConfig disabled{7, 3, {H::Sos1}, 9, 4, true};
  // The record carries limits and a hint, so only its last field can be the reason for the empty
  // result.
  EXPECT_EQ(DetectionSettings::from_config(disabled), std::nullopt);
  EXPECT_EQ(DetectionSettings::from_config(ConstraintDetectionConfig::disabled_settings()), std::nullopt);

  struct Case {
    std::string name;
    ConstraintDetectionConfig config;
    DetectionSettings expected;
  };
  // The first two fields trade places on the way: the record {7, 3, ...} becomes settings that
  // begin {3, 7, ...}. Both are optional numbers, so the compiler would not notice a swap.
  const std::vector<Case> cases = {
      {"defaults", ConstraintDetectionConfig::default_settings(),
       {std::nullopt, 5, std::nullopt, {H::OneHot, H::Sos1}, 500, 2, std::nullopt}},
      {"repeats collapse, every limit copied", {7, 3, {H::Sos1, H::OneHot, H::Sos1}, 9, 4, false},
       {3, 7, std::nullopt, {H::OneHot, H::Sos1}, 9, 4, std::nullopt}},
      {"no hints, no limits: enabled all the same", {std::nullopt, std::nullopt, {}, 0, 0, false},
       {std::nullopt, std::nullopt, std::nullopt, {}, 0, 0, std::nullopt}},
  };
  for (const Case& c : cases) {
    const std::optional<DetectionSettings> settings = DetectionSettings::from_config(c.config);
    // ASSERT rather than EXPECT, since the lines below dereference the optional.
    ASSERT_TRUE(settings.has_value()) << c.name;
    EXPECT_EQ(*settings, c.expected) << c.name;
    EXPECT_EQ(settings->report_path, std::nullopt) << c.name;
    // No depth is known from a record: detection measures each constraint.
    EXPECT_EQ(settings->deepest_expression, std::nullopt) << c.name;
  }
}

}  // namespace detection_settings_test
}  // namespace corvane::detection
