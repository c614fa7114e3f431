// The operator slots of the expression-like classes. Every slot runs one of
// four algorithms (binary, power, negation, comparison) with the rule of
// its class for turning an instance into an operand; the templates below
// only give each (class, operator) pair its own C function pointer.
#include "corvane_python/expressions/operator_slots.h"

#include <array>
#include <optional>
#include <utility>

#include "corvane_python/binding/source_span.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/expressions/operator_nodes.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

using ast::LExpr;
using ast::SrcSpan;

// How an instance of one class becomes an operand.
struct OperandRule {
  const char* class_name;
  bool (*is_instance)(PyObject* object) noexcept;
  // The instance's located expression, or nothing (no error pending) when
  // its value cannot be read at the moment.
  std::optional<ast::UserExpr> (*operand)(PyObject* object);
};

bool is_expression(PyObject* object) noexcept { return expression_value(object) != nullptr; }

std::optional<ast::UserExpr> expression_operand(PyObject* object) {
  const ast::UserExpr* value = expression_value(object);
  if (value == nullptr) return std::nullopt;
  return *value;
}

template <ExpressionLikeClass C>
bool is_model_instance(PyObject* object) noexcept {
  return is_expression_like_instance(C, object);
}

template <ExpressionLikeClass C>
std::optional<ast::UserExpr> model_operand(PyObject* object) {
  return model_reference(C, object);
}

template <OperandClass C>
constexpr OperandRule rule_of() {
  if constexpr (C == OperandClass::Expression) {
    return {"Expression", &is_expression, &expression_operand};
  } else if constexpr (C == OperandClass::NamedExpr) {
    return {"NamedExpr", &is_model_instance<ExpressionLikeClass::NamedExpr>,
            &model_operand<ExpressionLikeClass::NamedExpr>};
  } else if constexpr (C == OperandClass::Placeholder) {
    return {"Placeholder", &is_model_instance<ExpressionLikeClass::Placeholder>,
            &model_operand<ExpressionLikeClass::Placeholder>};
  } else if constexpr (C == OperandClass::DecisionVar) {
    return {"DecisionVar", &is_model_instance<ExpressionLikeClass::DecisionVar>,
            &model_operand<ExpressionLikeClass::DecisionVar>};
  } else {
    return {"CategoryLabel", &is_model_instance<ExpressionLikeClass::CategoryLabel>,
            &model_operand<ExpressionLikeClass::CategoryLabel>};
  }
}

using BinaryBuilder = LExpr (*)(LExpr lhs, LExpr rhs, SrcSpan span);

template <ast::BinaryNumericOp Op>
LExpr numeric_builder(LExpr lhs, LExpr rhs, SrcSpan span) {
  return binary_numeric_node(Op, std::move(lhs), std::move(rhs), span);
}

template <ast::BinaryLogicalOp Op>
LExpr logical_builder(LExpr lhs, LExpr rhs, SrcSpan span) {
  return binary_logical_node(Op, std::move(lhs), std::move(rhs), span);
}

PyRef not_implemented() { return PyRef::new_ref(Py_NotImplemented); }

PyRef wrap(LExpr value) { return expression_into_pyobject(std::move(value)); }

// The forward attempt (the left operand is the instance), then the
// reflected one. An operand that does not convert declines the attempt; a
// failure of the conversion is dropped, so that Python can go on to the
// other operand's class and finally raise its own TypeError.
PyObject* binary_slot(const OperandRule& rule, BinaryBuilder build, PyObject* a, PyObject* b) noexcept {
  return guard([&]() -> PyRef {
    if (rule.is_instance(a)) {
      if (std::optional<ast::UserExpr> rhs = try_extract_expression_like(b)) {
        if (std::optional<ast::UserExpr> lhs = rule.operand(a)) {
          return wrap(build(std::move(*lhs).take(), std::move(*rhs).take(), current_source_span()));
        }
      }
    }
    if (!rule.is_instance(b)) return not_implemented();
    std::optional<ast::UserExpr> lhs = try_extract_expression_like(a);
    if (!lhs) return not_implemented();
    std::optional<ast::UserExpr> rhs = rule.operand(b);
    if (!rhs) return not_implemented();
    return wrap(build(std::move(*lhs).take(), std::move(*rhs).take(), current_source_span()));
  });
}

// base ** exponent and pow(base, exponent, modulo). Unlike the other binary
// operators, an operand that does not convert is an error here; only an
// instance in neither the base nor the exponent position declines.
PyObject* power_slot(const OperandRule& rule, PyObject* base, PyObject* exponent, PyObject* modulo) noexcept {
  return guard([&]() -> PyRef {
    const bool has_modulo = modulo != nullptr && modulo != Py_None;
    std::optional<ast::UserExpr> lhs;
    std::optional<ast::UserExpr> rhs;
    if (rule.is_instance(base) && (lhs = rule.operand(base))) {
      rhs = extract_expression_like(exponent);
    } else {
      if (!rule.is_instance(exponent)) return not_implemented();
      lhs = extract_expression_like(base);
      rhs = rule.operand(exponent);
      if (!rhs) return not_implemented();
    }
    std::optional<LExpr> mod;
    if (has_modulo) mod = extract_expression_like(modulo).take();
    return wrap(power_node(std::move(*lhs).take(), std::move(*rhs).take(), std::move(mod), current_source_span()));
  });
}

PyObject* negation_slot(const OperandRule& rule, PyObject* self) noexcept {
  return guard([&]() -> PyRef {
    std::optional<ast::UserExpr> arg = rule.operand(self);
    if (!arg) {
      PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
      throw PythonErrorSet{};
    }
    return wrap(negation_node(std::move(*arg).take(), current_source_span()));
  });
}

ast::ComparisonOp comparison_op(int code) {
  switch (code) {
    case Py_LT: return ast::ComparisonOp::Lt;
    case Py_LE: return ast::ComparisonOp::Leq;
    case Py_EQ: return ast::ComparisonOp::Eql;
    case Py_NE: return ast::ComparisonOp::Neq;
    case Py_GT: return ast::ComparisonOp::Gt;
    case Py_GE: return ast::ComparisonOp::Geq;
    default: throw InternalError("invalid compareop");
  }
}

// Serves one order only: Python itself mirrors the operator and swaps the
// operands when it falls back to the right operand's class (3 < x reaches
// here as x > 3). The other operand must convert: an equality test never
// falls back to identity.
PyObject* comparison_slot(const OperandRule& rule, PyObject* a, PyObject* b, int code) noexcept {
  return guard([&]() -> PyRef {
    const ast::ComparisonOp op = comparison_op(code);
    if (!rule.is_instance(a)) return not_implemented();
    std::optional<ast::UserExpr> lhs = rule.operand(a);
    if (!lhs) return not_implemented();
    ast::UserExpr rhs = extract_expression_like(b);
    return wrap(comparison_node(op, std::move(*lhs).take(), std::move(rhs).take(), current_source_span()));
  });
}

int refused_truth_test(const OperandRule& rule) noexcept {
  return guard_or(-1, [&]() -> int {
    const std::array<TemplateField, 1> fields{TemplateField{"type_name", rule.class_name}};
    raise_python_layer_error(PythonLayerError::BoolCastUnsupported, fields);
  });
}

PyObject* refused_iteration() noexcept {
  return guard([]() -> PyRef { raise_python_layer_error(PythonLayerError::ComprehensionOutsideDecoratorApi, {}); });
}

// One C function per (class, operator).
template <OperandClass C>
struct Slots {
  static constexpr OperandRule kRule = rule_of<C>();

  template <BinaryBuilder Build>
  static PyObject* binary(PyObject* a, PyObject* b) noexcept {
    return binary_slot(kRule, Build, a, b);
  }
  static PyObject* power(PyObject* a, PyObject* b, PyObject* m) noexcept { return power_slot(kRule, a, b, m); }
  static PyObject* negative(PyObject* self) noexcept { return negation_slot(kRule, self); }
  static PyObject* richcompare(PyObject* a, PyObject* b, int code) noexcept {
    return comparison_slot(kRule, a, b, code);
  }
  static int truth(PyObject*) noexcept { return refused_truth_test(kRule); }
  static PyObject* iter(PyObject*) noexcept { return refused_iteration(); }

  static inline PyType_Slot arithmetic[] = {
      {Py_nb_negative, reinterpret_cast<void*>(&negative)},
      {Py_nb_add, reinterpret_cast<void*>(&binary<&numeric_builder<ast::BinaryNumericOp::Add>>)},
      {Py_nb_subtract, reinterpret_cast<void*>(&binary<&numeric_builder<ast::BinaryNumericOp::Sub>>)},
      {Py_nb_multiply, reinterpret_cast<void*>(&binary<&numeric_builder<ast::BinaryNumericOp::Mul>>)},
      {Py_nb_remainder, reinterpret_cast<void*>(&binary<&numeric_builder<ast::BinaryNumericOp::Rem>>)},
      {Py_nb_true_divide, reinterpret_cast<void*>(&binary<&numeric_builder<ast::BinaryNumericOp::Div>>)},
      {Py_nb_power, reinterpret_cast<void*>(&power)},
      {0, nullptr},
  };
  static inline PyType_Slot logical[] = {
      {Py_nb_and, reinterpret_cast<void*>(&binary<&logical_builder<ast::BinaryLogicalOp::And>>)},
      {Py_nb_or, reinterpret_cast<void*>(&binary<&logical_builder<ast::BinaryLogicalOp::Or>>)},
      {Py_nb_xor, reinterpret_cast<void*>(&binary<&logical_builder<ast::BinaryLogicalOp::Xor>>)},
      {0, nullptr},
  };
  // Comparisons build expressions, so instances are unhashable.
  static inline PyType_Slot comparison[] = {
      {Py_tp_richcompare, reinterpret_cast<void*>(&richcompare)},
      {Py_tp_hash, reinterpret_cast<void*>(&PyObject_HashNotImplemented)},
      {0, nullptr},
  };
  static inline PyType_Slot truth_refusal[] = {
      {Py_nb_bool, reinterpret_cast<void*>(&truth)},
      {0, nullptr},
  };
  static inline PyType_Slot iteration_refusal[] = {
      {Py_tp_iter, reinterpret_cast<void*>(&iter)},
      {0, nullptr},
  };

  static inline MethodBlock arithmetic_block{nullptr, nullptr, arithmetic};
  static inline MethodBlock logical_block{nullptr, nullptr, logical};
  static inline MethodBlock comparison_block{nullptr, nullptr, comparison};
  static inline MethodBlock truth_block{nullptr, nullptr, truth_refusal};
  static inline MethodBlock iteration_block{nullptr, nullptr, iteration_refusal};

  static void register_on(PyClass& cls) noexcept {
    if constexpr (C != OperandClass::CategoryLabel) cls.register_block(&arithmetic_block);
    if constexpr (C != OperandClass::DecisionVar) cls.register_block(&logical_block);
    cls.register_block(&comparison_block);
    cls.register_block(&truth_block);
    if constexpr (C != OperandClass::CategoryLabel) cls.register_block(&iteration_block);
  }
};

}  // namespace

RegisterOperators::RegisterOperators(PyClass& cls, OperandClass which) noexcept {
  switch (which) {
    case OperandClass::Expression: Slots<OperandClass::Expression>::register_on(cls); return;
    case OperandClass::NamedExpr: Slots<OperandClass::NamedExpr>::register_on(cls); return;
    case OperandClass::Placeholder: Slots<OperandClass::Placeholder>::register_on(cls); return;
    case OperandClass::DecisionVar: Slots<OperandClass::DecisionVar>::register_on(cls); return;
    case OperandClass::CategoryLabel: Slots<OperandClass::CategoryLabel>::register_on(cls); return;
  }
}

void defer_numpy_operations(PyClass& cls) {
  check_status(PyObject_SetAttrString(reinterpret_cast<PyObject*>(cls.type_object()), "__array_ufunc__", Py_None));
}

}  // namespace corvane::python
