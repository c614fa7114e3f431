// Registration of the operator blocks on the five expression-like classes.
#include "corvane_python/expressions/operator_registrations.h"

#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/decision_var_class.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/named_expr_class.h"
#include "corvane_python/expressions/operator_slots.h"
#include "corvane_python/expressions/placeholder_class.h"

namespace corvane::python {
namespace {

// The second argument selects the operand rule and must match the class. With the wrong one, the
// slots would not recognise the class's own instances and would answer NotImplemented.
const RegisterOperators expression_operators(expression_class(), OperandClass::Expression);
const RegisterOperators named_expr_operators(named_expr_class(), OperandClass::NamedExpr);
const RegisterOperators placeholder_operators(placeholder_class(), OperandClass::Placeholder);
const RegisterOperators decision_var_operators(decision_var_class(), OperandClass::DecisionVar);
// This class gets neither the arithmetic nor the iteration block, and DecisionVar goes without the
// logical one.
const RegisterOperators category_label_operators(category_label_class(), OperandClass::CategoryLabel);

}  // namespace

void defer_numpy_operations_of_expression_like_classes() {
  for (PyClass* cls : {&expression_class(), &named_expr_class(), &placeholder_class(), &decision_var_class(),
                         &category_label_class()}) {
    // With this attribute set to None, a NumPy array on the left declines array + x, and Python
    // then calls the reflected attempt of x's own slot.
    defer_numpy_operations(*cls);
  }
}

}  // namespace corvane::python
