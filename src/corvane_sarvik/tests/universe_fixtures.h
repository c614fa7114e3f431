// Instances with a universe declared, for the universe tests.
#pragma once

#include <stdexcept>

#include "corvane_sarvik/term/universe.h"
#include "sarvik-experimental/extended_egraph.h"

namespace corvane::sarvik_conversion::testing {

using sarvik::EGraph;
using sarvik::experimental::new_experimental;

// Builds a new engine instance on each call, declares one universe in it and hands it over by
// value, so callers share no rows. A refused declaration becomes an exception.
inline EGraph analysis() {
  EGraph egraph = new_experimental();
  auto declared_universe = declare_analysis_universe(egraph);
  if (!declared_universe.ok()) throw std::runtime_error(declared_universe.error().message());
  return egraph;
}

// Throws because the ASSERT macros cannot be used in a function that returns a value.
inline EGraph latex() {
  EGraph egraph = new_experimental();
  auto declared_universe = declare_latex_universe(egraph);
  if (!declared_universe.ok()) throw std::runtime_error(declared_universe.error().message());
  return egraph;
}

}  // namespace corvane::sarvik_conversion::testing
