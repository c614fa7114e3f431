// Whole detection runs on small models, with model analysis supplying the
// types and bounds: the rows of hint_detected that the run lists, as
// engine terms.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/tests/detection_run_fixtures.h"

namespace corvane::detection {
namespace detected_hints_test {

using namespace detection_fixtures;

// The rows at the default settings; the random nonces of bound variables
// are written as _.
std::vector<std::string> rows_of(const model::Problem& p) {
  auto rows = detect_constraint_hints(ast::Located<model::Problem>(p),
                                      *DetectionSettings::from_config(ConstraintDetectionConfig::default_settings()));
  if (!rows.ok()) return {rows.error().error.message()};
  std::vector<std::string> out;
  for (const DetectedHintRows::Row& row : rows.value().rows()) {
    out.push_back(std::regex_replace(row.termdag->term_to_expr(row.term, sarvik::Span()).to_string(),
                                     std::regex("MkNonce -?[0-9]+"), "MkNonce _"));
  }
  return out;
}

LExpr times(LExpr a, LExpr b) { return u_arith(BinaryNumericOp::Mul, std::move(a), std::move(b)); }

// Binary x and y, continuous c and d in [0, 5], then the constraints.
model::Problem with_xycd(const std::function<void(model::Problem&)>& constraints) {
  ModelBuilder m;
  m.variable("x", {}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  m.variable("y", {}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  m.variable("c", {}, u_float(0), u_float(5));
  m.variable("d", {}, u_float(0), u_float(5));
  model::Problem p = m.problem;
  constraints(p);
  return p;
}

model::Problem summed_array(model::DecisionVarKind kind) {
  ModelBuilder m;
  m.variable("X", {u_int(3)}, u_float(0), u_float(1), kind);
  model::Problem p = m.problem;
  add(p, single(p, "k", u_eq(u_sum(u_var("X")), u_int(1))));
  return p;
}

// row: lambda i: sum over j < 3 of x2[i, j] == 1, for i < 2.
model::Problem one_hot_rows() {
  ModelBuilder m;
  m.variable("x2", {u_int(2), u_int(3)}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  model::Problem p = m.problem;
  LExpr row = u_sum(u_map(u_lam(u_at("x2", {u_bvar(1, 0), u_bvar(0, 0)})), u_to_set(u_int(3))));
  add(p, family(p, "row", u_int(2), u_lam(u_eq(row, u_int(1)))));
  return p;
}

// A sum keeps the first of its forms that the predicates reach: the
// algebra has added y + x beside x + y by then, and the rows name the
// variables in that order (the instance's records list ids ascending).
const std::string kYX = "(VarsUnion (VarsVar \"y\" (NilExprs )) (VarsVar \"x\" (NilExprs )))";
const std::string kBinaryBin = "(Sos1 (set-of (MkConstraintSource \"bin\" (Single ))) (ConstrsEmpty ) " + kYX + ")";

TEST(DetectedHints, SmallModels) {
  struct Case {
    std::string what;
    model::Problem problem;
    std::vector<std::string> rows;
  };
  const LExpr x_plus_y = u_add(u_var("x"), u_var("y"));
  auto big_m = [&](std::int64_t m) {
    return [=](model::Problem& p) {
      add(p, single(p, "bin", u_le(x_plus_y, u_int(1))));
      add(p, single(p, "bc", u_le(u_var("c"), times(u_int(m), u_var("x")))));
      add(p, single(p, "bd", u_le(u_var("d"), times(u_int(5), u_var("y")))));
    };
  };
  const std::vector<Case> cases = {
      {"x + y == 1", with_xycd([&](model::Problem& p) { add(p, single(p, "k", u_eq(x_plus_y, u_int(1)))); }),
       {"(OneHot (set-of (MkConstraintSource \"k\" (Single ))) " + kYX + ")"}},
      {"x + y <= 1", with_xycd([&](model::Problem& p) { add(p, single(p, "bin", u_le(x_plus_y, u_int(1)))); }),
       {kBinaryBin}},
      {"a continuous term",
       with_xycd([&](model::Problem& p) { add(p, single(p, "k", u_eq(u_add(u_var("x"), u_var("c")), u_int(1)))); }),
       {}},
      {"a binary array summed whole", summed_array(model::DecisionVarKind::Binary),
       {"(OneHot (set-of (MkConstraintSource \"k\" (Single ))) (VarsSet \"X\"))"}},
      // Its values lie in [0, 1], but its type is no binary one.
      {"an integer array summed whole", summed_array(model::DecisionVarKind::Integer), {}},
      {"big-M partners of both binaries", with_xycd(big_m(5)),
       {kBinaryBin,
        "(Sos1 (set-of (MkConstraintSource \"bin\" (Single ))) (ConstrsUnion (ConstrsInstance (MkConstraintInstance "
        "\"bd\" (NilExprs ))) (ConstrsInstance (MkConstraintInstance \"bc\" (NilExprs )))) (VarsUnion (VarsVar \"d\" "
        "(NilExprs )) (VarsVar \"c\" (NilExprs ))))"}},
      {"a coefficient other than the declared bound", with_xycd(big_m(10)), {kBinaryBin}},
      {"a family of one-hot rows", one_hot_rows(),
       {"(OneHot (set-of (MkConstraintSource \"row\" (Family (Call (PSet ) (ConsExprs (Scalar 2.0) (NilExprs ))) (Var "
        "(MkVar \"x\" 0 (MkNonce _)))))) (VarsFamily (ConsConditions (BelongTo (Var (MkVar \"x\" 1 (MkNonce _))) "
        "(Scalar 3.0) (MkNoExt )) (NilConditions )) (VarsVar \"x2\" (ConsExprs (Var (MkVar \"x\" 0 (MkNonce _))) "
        "(ConsExprs (Var (MkVar \"x\" 1 (MkNonce _))) (NilExprs ))))))"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rows_of(c.problem), c.rows);
  }
}

}  // namespace detected_hints_test
}  // namespace corvane::detection
