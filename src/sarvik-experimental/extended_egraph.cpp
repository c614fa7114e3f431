// The extended e-graph's registrations, in their fixed order.
#include "sarvik-experimental/extended_egraph.h"

#include <memory>
#include <string>

#include "sarvik-experimental/dynamic_cost.h"
#include "sarvik-experimental/fresh_macro.h"
#include "sarvik-experimental/get_size_primitive.h"
#include "sarvik-experimental/multi_extract.h"
#include "sarvik-experimental/rational_sort.h"
#include "sarvik-experimental/run_schedule_command.h"
#include "sarvik-experimental/with_ruleset_macro.h"
#include "sarvik/sarvik-ast/for_macro.h"
#include "support/internal_error.h"

namespace sarvik::experimental {

namespace {

// Builds the extended e-graph by applying registrations one after another to a default e-graph
// made for each call. Steps that return a result pass through this check, which turns a failure
// into an exception carrying the step's name and the engine's text, so a partly built e-graph is
// not returned. Steps without a result are called directly.
template <class T, class E>
void must(const corvane::Result<T, E>& result, const char* step) {
  if (!result.ok()) {
    throw corvane::InternalError(std::string("new_experimental: ") + step + ": " + result.error().to_string());
  }
}

}  // namespace

EGraph new_experimental() {
  EGraph egraph = EGraph::make_default();
  egraph.parser().add_command_macro(std::make_shared<ForMacro>());
  egraph.parser().add_command_macro(std::make_shared<WithRulesetMacro>());

  must(egraph.add_arcsort(make_rational_sort(), Span::code()), "Rational");

  egraph.parser().add_command_macro(std::make_shared<WithDynamicCostMacro>());
  egraph.parser().add_action_macro(std::make_shared<SetCostMacro>());
  must(egraph.add_command("extract", std::make_shared<DynamicExtractCommand>()), "extract");

  // The primitive is constructed from the sort objects of this very e-graph, so the lookup has to
  // follow make_default.
  const TypeInfo& types = egraph.type_info();
  egraph.add_primitive(
      std::make_shared<GetSizePrimitive>(types.get_sort_by_name("String"), types.get_sort_by_name("i64")),
      std::nullopt);

  // Registered on the e-graph and not on its parser, unlike the macros above: its expand needs the
  // type information too.
  egraph.add_command_macro(std::make_shared<FreshMacro>());

  must(egraph.add_command("run-schedule", std::make_shared<RunScheduleCommand>()), "run-schedule");

  must(egraph.add_command("multi-extract", std::make_shared<MultiExtractCommand>()), "multi-extract");
  return egraph;
}

}  // namespace sarvik::experimental
