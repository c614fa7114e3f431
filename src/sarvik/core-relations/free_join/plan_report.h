// A plan in report form: atoms and variables by the rule's names, or
// "@RAtomId(n)" and "@xVariable(n)" where it has none; stage i followed by
// stage i + 1; no statistics.
#pragma once

#include <string>

#include "sarvik/core-relations/rule_set.h"
#include "sarvik/sarvik-reports/rule_set_report.h"

namespace sarvik {

report::Plan to_report(const Plan& plan, const RuleNames& names);
// The report form's debug text.
std::string describe_plan(const Plan& plan, const RuleNames& names);

}  // namespace sarvik
