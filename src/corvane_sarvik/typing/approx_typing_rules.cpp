// The rule set "approx_typing_rules" and its own rule.
#include <string>

#include "corvane_sarvik/typing/spanned_builders.h"
#include "corvane_sarvik/typing/typing_rules.h"

namespace corvane::sarvik_typing {

DeclareResult declare_approx_typing_rules(sarvik::EGraph& egraph) {
  const std::string name(kApproxTypingRules);
  CORVANE_TRY(run(egraph, ruleset(name)));
  // A length along an axis is a static natural, whatever the conversion
  // recorded for the call: `type_of` merges with the new value.
  CORVANE_TRY(run(egraph, rule(name, {eq(var("t"), call("Call", {call("PLenAt"), var("args")}))},
                               {set("type_of", {var("t")}, call("ScalarTy", {call("Natural"), call("Static")}))})));
  return corvane::Unit{};
}

}  // namespace corvane::sarvik_typing
