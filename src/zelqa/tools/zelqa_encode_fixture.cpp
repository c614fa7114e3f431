// Writes the encoded bytes of a small sample instance to stdout: three
// variables, a quadratic objective, two constraints, a named function and a
// one-hot hint.
// The Python tests decode it with zelqa.v1.Instance.from_bytes.
#include <cstdio>
#include <iostream>

#include "zelqa/instance.h"

namespace {

zelqa::Function var(std::uint64_t id) { return zelqa::Function::variable(zelqa::VariableID(id)); }

// Unwraps the result at once, as `sum` and `product` do, so the calls nest into one expression;
// the inputs are fixed, so no error branch is written here.
zelqa::Function constant(double c) { return zelqa::Function::try_from_f64(c).value(); }

zelqa::Function sum(zelqa::Function a, zelqa::Function b) {
  return zelqa::Function::add(std::move(a), std::move(b)).value();
}

zelqa::Function product(zelqa::Function a, zelqa::Function b) {
  return zelqa::Function::mul(std::move(a), std::move(b)).value();
}

// Returns the process exit code. Both error branches return before the single write to stdout, so
// a failed build or a refused hint leaves stdout empty.
int run() {
  using namespace zelqa;
  VariableMap vars;
  for (std::uint64_t id : {1, 2}) {
    auto v =
        DecisionVariable::create(VariableID(id), Kind::Binary, Bound::of_binary(), std::nullopt, ATol::get_default());
    v.value().name = "x";
    // Zero-based position in "x": id 1 gets subscript 0, id 2 gets 1. The cast comes before the
    // subtraction to keep it signed.
    v.value().subscripts = {static_cast<std::int64_t>(id) - 1};
    vars.emplace(VariableID(id), std::move(v).value());
  }
  // Fractional bounds on an integer variable: the whole numbers inside them run from -2 to 10.
  auto y = DecisionVariable::create(VariableID(3), Kind::Integer, Bound{-2.5, 10.2}, std::nullopt, ATol::get_default());
  y.value().name = "y";
  vars.emplace(VariableID(3), std::move(y).value());

  // 2*x1*x2 + 3*x3 - 1
  Function objective =
      sum(sum(product(product(constant(2), var(1)), var(2)), product(constant(3), var(3))), constant(-1));

  ConstraintMap cons;
  Constraint one_hot;
  one_hot.id = ConstraintID(0);
  // x1 + x2 - 1 = 0: with binary variables, exactly one of the two is 1.
  one_hot.function = sum(sum(var(1), var(2)), constant(-1));
  one_hot.equality = Equality::EqualToZero;
  one_hot.name = "one_hot";
  cons.emplace(one_hot.id, std::move(one_hot));
  Constraint limit;
  limit.id = ConstraintID(5);
  // y - 4 <= 0, that is y <= 4. The right-hand side is folded into the function as a constant.
  limit.function = sum(var(3), constant(-4));
  limit.equality = Equality::LessThanOrEqualToZero;
  limit.name = "limit";
  limit.subscripts = {-1, 2};
  cons.emplace(limit.id, std::move(limit));

  NamedFunctionMap named;
  NamedFunction total;
  total.id = NamedFunctionID(1);
  total.function = sum(var(1), var(3));
  total.name = "total";
  total.subscripts = {7};
  total.parameters = {{"unit", "kg"}};
  named.emplace(total.id, std::move(total));

  auto built = Instance::builder()
                   .sense(Sense::Maximize)
                   .objective(std::move(objective))
                   .decision_variables(std::move(vars))
                   .constraints(std::move(cons))
                   .named_functions(std::move(named))
                   .build();
  if (!built.ok()) {
    std::cerr << built.error().message() << "\n";
    return 1;
  }
  Instance instance = std::move(built).value();
  v1::InstanceDescription description;
  description.set_description("sample instance");
  instance.description = std::move(description);
  ConstraintHints hints;
  // Must match constraint 0 above, whose function sums exactly variables 1 and 2; change them
  // together.
  hints.one_hot_constraints.push_back(OneHot{ConstraintID(0), {VariableID(1), VariableID(2)}});
  if (auto st = instance.set_constraint_hints(std::move(hints)); !st.ok()) {
    std::cerr << st.error().message() << "\n";
    return 1;
  }
  // Gives up `instance`, so anything to be encoded has to be set before this.
  std::string bytes = encode_to_vec(std::move(instance).to_message());
  // The length is passed explicitly because the encoded bytes may contain zeros.
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::exception& e) {
    std::cerr << "zelqa_encode_fixture: " << e.what() << "\n";
    return 1;
  }
}
