// Storability of named-expression types in the instance format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_model/zelqa_storable.h"

namespace corvane::model {
namespace zelqa_storable_test {

using namespace corvane::ast;

// Builds types by hand, attaches each to a definition and checks whether is_zelqa_storable accepts
// it. The wrappers for tensors and dictionaries take any element type, so the table can nest them
// and change one property at a time.
Type scalar(Stage stage, ScalarKind kind) { return make_scalar(stage, kind); }
LType l(Type t) { return LType(std::move(t)); }
Type tensor(Type element) {
  // Both axis sizes are left inferred, so the tensor cases in the table differ only in their
  // element type.
  return Type::make(ty::Tensor{TensorSpec{{DimensionSpec::inferred(), DimensionSpec::inferred()}, l(std::move(element))}});
}
Type total(Type value) { return Type::make(ty::TotalDict{l(make_string()), l(std::move(value))}); }
Type partial(Type value) { return Type::make(ty::PartialDict{l(make_string()), l(std::move(value))}); }

// A definition whose inferred type is t.
TypedExpr typed(Type t) {
  // The type goes straight into the variable's WithType extension, so no inference runs and types
  // can be tried without an expression that produces them.
  return TypedExpr(LExpr(Expr::make(node::FVar{Symbol::intern("d"), WithType{std::move(t), LaTeXMetadata()}})));
}

TEST(ZelqaStorable, TypesAtMostDynamicFloatAndTheirTensorsAndTotalDictionaries) {
  const Type float_dyn = scalar(Stage::Dynamic, ScalarKind::Float);
  const Type int_dyn = scalar(Stage::Dynamic, ScalarKind::Integer);
  const Type binary_dyn = scalar(Stage::Dynamic, ScalarKind::Binary);
  const Type float_static = scalar(Stage::Static, ScalarKind::Float);
  const Type label = Type::make(ty::CategoryLabel{Located<Symbol>(Symbol::intern("C"))});
  struct Case {
    std::string name;
    Type type;
    bool storable;
  };
  // Close pairs show the limits: total and partial dictionaries hold the same float! but only the
  // total one passes, and a tensor of float! tensors fails because the element itself must be a
  // scalar. A container never makes an unstorable element acceptable, as strings and labels show.
  const std::vector<Case> cases = {
      {"float!", float_dyn, true},
      {"int! is below float!", int_dyn, true},
      {"static float", float_static, true},
      {"tensor of binary!", tensor(binary_dyn), true},
      {"total dict of float!", total(float_dyn), true},
      {"partial dict of float!", partial(float_dyn), false},
      {"tuple", Type::make(ty::Tuple{{l(float_dyn), l(float_dyn)}}), false},
      {"set", Type::make(ty::Set{l(int_dyn)}), false},
      {"string", make_string(), false},
      {"bool", make_bool(), false},
      {"category label", label, false},
      {"tensor of strings", tensor(make_string()), false},
      {"total dict of labels", total(label), false},
      {"tensor of tensors", tensor(tensor(float_dyn)), false},
  };
  // The name is streamed so that a failure identifies its table row.
  for (const Case& c : cases) EXPECT_EQ(is_zelqa_storable(typed(c.type)), c.storable) << c.name;
}

}  // namespace zelqa_storable_test
}  // namespace corvane::model
