#include "corvane_constraint_detection/run/decoded_hints.h"

#include <string>
#include <utility>

#include "corvane_constraint_detection/vocabulary/detected_hint_terms.h"
#include "support/log.h"

namespace corvane::detection {

std::vector<ConstraintHint> decoded_hints(const DetectedHintRows& rows) {
  std::vector<ConstraintHint> hints;
  for (const DetectedHintRows::Row& row : rows.rows()) {
    auto hint = sarvik_conversion::Term<ConstraintHint>::from_term(*row.termdag, row.term);
    if (hint.ok()) {
      hints.push_back(std::move(hint).value());
      continue;
    }
    log_lazy(LogLevel::Debug, "corvane_constraint_detection", [&] {
      return "skipped a detected hint that does not decode: " + row.termdag->to_string(row.term) + ": " +
             hint.error().message();
    });
  }
  return hints;
}

}  // namespace corvane::detection
