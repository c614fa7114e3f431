// The membership rules and the declarations of the membership program.
#include <string>

#include "corvane_latex/engine/membership_engine.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"
#include "support/internal_error.h"

namespace corvane::latex_engine {

using sarvik_typing::call;
using sarvik_typing::eq;
using sarvik_typing::fact;
using sarvik_typing::rule;
using sarvik_typing::run;
using sarvik_typing::var;

// The rule reads type_of, so the typing rules come before it in declare_membership_program. The
// kind is a variable and matches any kind; a membership that is natural already is united with
// itself, which changes nothing.
sarvik_conversion::DeclareResult declare_membership_rules(sarvik::EGraph& egraph) {
  const std::string name(kMembershipRules);
  CORVANE_TRY(run(egraph, sarvik_typing::ruleset(name)));
  // A set of natural-number type is the range below it: the membership
  // gains its natural form, which extraction prefers.
  CORVANE_TRY(run(egraph, rule(name,
                               {eq(var("t"), call("BelongTo", {var("elt"), var("set"), var("kind")})),
                                fact(call("is_natural", {call("type_of", {var("set")})}))},
                               {sarvik_typing::unite(var("t"), call("BelongTo", {var("elt"), var("set"),
                                                                                  call("SNatural")}))})));
  return corvane::Unit{};
}

// These rules work in a chain with the one of declare_membership_rules. Take i in n with the
// natural kind, and j in i: the first rule types i as a static natural, so the set of the second
// membership is now natural. That membership gains its natural form, and j is typed in turn.
sarvik_conversion::DeclareResult declare_approx_membership_typing_rules(sarvik::EGraph& egraph) {
  const std::string name(sarvik_typing::kApproxTypingRules);
  // An index below a natural is itself a static natural.
  CORVANE_TRY(run(egraph, rule(name, {eq(var("t"), call("BelongTo", {var("elt"), var("sets"), call("SNatural")}))},
                               {sarvik_typing::set("type_of", {var("elt")},
                                                   call("ScalarTy", {call("Natural"), call("Static")}))})));
  // An element of a set has the set's element type.
  CORVANE_TRY(run(egraph, rule(name,
                               {eq(var("t"), call("BelongTo", {var("elt"), var("sets"), var("kind")})),
                                eq(var("el_type"), call("element_of", {call("type_of", {var("sets")})}))},
                               {sarvik_typing::set("type_of", {var("elt")}, var("el_type"))})));
  return corvane::Unit{};
}

// The order matters: the universe supplies the constructors the rules are written in, and each
// group of membership rules follows the typing rules it builds on.
sarvik_conversion::DeclareResult declare_membership_program(bool approximate, sarvik::EGraph& egraph) {
  CORVANE_TRY(sarvik_conversion::declare_latex_universe(egraph));
  CORVANE_TRY(sarvik_typing::declare_typing_rules(egraph));
  CORVANE_TRY(declare_membership_rules(egraph));
  // An exact instance never gets these rules, so the flag is fixed when an instance is declared
  // and cannot be switched afterwards.
  if (approximate) {
    CORVANE_TRY(sarvik_typing::declare_approx_typing_rules(egraph));
    CORVANE_TRY(declare_approx_membership_typing_rules(egraph));
  }
  return corvane::Unit{};
}

namespace membership_rules_detail {

// Turns a failed declaration into an exception, so that the callers can hand out a plain instance.
sarvik::EGraph declared(bool approximate) {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  auto result = declare_membership_program(approximate, egraph);
  if (!result.ok()) {
    throw corvane::InternalError("the membership program did not declare on a fresh e-graph: " +
                                 result.error().message());
  }
  return egraph;
}

// A kept program holds a function without parameters, so the flag is bound here.
sarvik::EGraph declared_approximate() { return declared(true); }

}  // namespace membership_rules_detail

sarvik::EGraph prepare_membership_egraph() { return membership_rules_detail::declared(false); }

// Each flag has one static object, built on the first call, so the returned reference stays valid
// and is the same on every call.
const sarvik_conversion::KeptProgram& kept_membership_program(bool approximate) {
  static const sarvik_conversion::KeptProgram exact{"membership", &prepare_membership_egraph};
  static const sarvik_conversion::KeptProgram approx{"membership approximate",
                                                     &membership_rules_detail::declared_approximate};
  return approximate ? approx : exact;
}

}  // namespace corvane::latex_engine
