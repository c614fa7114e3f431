/*
 * Keeps the first domain made for each distinct set; a later insertion may invalidate the returned
 * reference.
 */
#include "corvane_constraint_detection/mapping/family_domains.h"

#include <utility>

namespace corvane::detection {

const ast::LExpr& FamilyDomains::share(const HintExpr& set, ast::LExpr made) {
  return domains_.try_emplace(set, std::move(made)).first->second;
}

}  // namespace corvane::detection
