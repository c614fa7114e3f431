// Small problems for the detection run's tests, declared through the
// compiler tests' model builder.
#pragma once

#include <string>

#include "corvane_zelqa_compiler/tests/problem_test_util.h"

namespace corvane::detection::detection_fixtures {

using namespace compiler::problem_testing;

// Binary x of shape [3], y continuous in [0, 10], and the constraints
// "c": x[0] + x[1] <= 1 and "d": x[2] + y == 1.
inline model::Problem sample_problem() {
  ModelBuilder m;
  m.variable("x", {u_int(3)}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  m.variable("y", {}, u_float(0), u_float(10));
  model::Problem p = m.problem;
  add(p, single(p, "c", u_le(u_add(u_at("x", {u_int(0)}), u_at("x", {u_int(1)})), u_int(1))));
  add(p, single(p, "d", u_eq(u_add(u_at("x", {u_int(2)}), u_var("y")), u_int(1))));
  return p;
}

// Binary z of shape [2] and the constraint "e": z[1] <= 1.
inline model::Problem other_problem() {
  ModelBuilder m;
  m.variable("z", {u_int(2)}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  model::Problem p = m.problem;
  add(p, single(p, "e", u_le(u_at("z", {u_int(1)}), u_int(1))));
  return p;
}

}  // namespace corvane::detection::detection_fixtures
