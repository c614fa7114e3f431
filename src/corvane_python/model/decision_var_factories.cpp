// Problem.DecisionVar and its shorthands: the arguments are converted under
// an exclusive borrow of the problem, the variable is declared through the
// model's one entry point, and a new DecisionVar object stands for it.
#include "corvane_python/model/decision_var_factories.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane_model/problem.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/argument_converters.h"
#include "corvane_python/expressions/decision_var_class.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"

namespace corvane::python {
namespace {

using model::DecisionVarKind;

// Parameter positions shared by every factory's argument list.
enum Arg : std::size_t { Name, Kind, Shape, DictKeys, LowerBound, UpperBound, Latex, Description, ArgCount };

// This order equals the order of Arg, so the bound values can be copied to the table position by
// position. The parameters marked true, like name, are read by define without a test for null.
constexpr Signature<8> kDecisionVar{"Problem.DecisionVar",
                                    {required("name"), keyword_only("kind", true), keyword_only("shape"),
                                     keyword_only("dict_keys"), keyword_only("lower_bound", true),
                                     keyword_only("upper_bound", true), keyword_only("latex"),
                                     keyword_only("description")}};

// One layout for the four factories with a fixed kind and free bounds. It lacks "kind", so
// everything after the name sits one position lower than in Arg.
constexpr Signature<7> bounded_signature(std::string_view function_name) {
  return {function_name,
          {required("name"), keyword_only("shape"), keyword_only("dict_keys"), keyword_only("lower_bound", true),
           keyword_only("upper_bound", true), keyword_only("latex"), keyword_only("description")}};
}
// These constants are also used as template arguments by reference, which requires them to be
// objects with static storage and not locals.
constexpr Signature<7> kIntegerVar = bounded_signature("Problem.IntegerVar");
constexpr Signature<7> kContinuousVar = bounded_signature("Problem.ContinuousVar");
constexpr Signature<7> kSemiIntegerVar = bounded_signature("Problem.SemiIntegerVar");
constexpr Signature<7> kSemiContinuousVar = bounded_signature("Problem.SemiContinuousVar");
constexpr Signature<5> kBinaryVar{"Problem.BinaryVar",
                                  {required("name"), keyword_only("shape"), keyword_only("dict_keys"),
                                   keyword_only("latex"), keyword_only("description")}};

// The call's arguments laid out by Arg; null where a factory has no such
// parameter or the optional one is absent.
using ArgTable = std::array<PyObject*, ArgCount>;

// A user-phase integer literal without a span.
ast::LExpr integer_literal(std::int64_t n) {
  return ast::LExpr(ast::Expr::make(ast::node::Literal{ast::Located<ast::Literal>(ast::Literal::integer(n)),
                                                       ast::LaTeXMetadata()}));
}

// Brings both accepted forms to one list: a lone expression becomes a list of one element, and a
// sequence keeps its order and length.
std::vector<ast::LExpr> shape_expressions(PyObject* object) {
  DvarShapeArgument shape = extract_dvar_shape(object);
  std::vector<ast::LExpr> out;
  if (auto* one = std::get_if<ast::UserExpr>(&shape.v)) {
    out.push_back(std::move(*one).take());
    return out;
  }
  for (ast::UserExpr& e : std::get<std::vector<ast::UserExpr>>(shape.v)) out.push_back(std::move(e).take());
  return out;
}

// Converts the arguments in parameter order, declares the variable and
// wraps it. `kind` is the factory's own kind, or absent for DecisionVar,
// which reads it from its argument. BinaryVar has no bound arguments: its
// bounds are the literals 0 and 1 without a span.
PyRef define(PyObject* self, const ArgTable& a, std::optional<DecisionVarKind> kind) {
  BorrowHolder holder;
  // The reference comes from the borrow in holder, so the holder is declared first and lives until
  // define returns.
  model::Problem& problem = problem_mut(self, holder);
  model::DecisionVarArgs args;
  args.name = extract_argument("name", [&] { return extract_string(a[Name]); });
  args.kind = kind ? *kind : extract_argument("kind", [&] { return extract_decision_var_kind(a[Kind]); });
  // An explicit None is treated like a missing argument, here and for dict_keys; the field then
  // keeps its default.
  if (a[Shape] != nullptr && a[Shape] != Py_None) {
    args.shape = extract_argument("shape", [&] { return shape_expressions(a[Shape]); });
  }
  if (a[DictKeys] != nullptr && a[DictKeys] != Py_None) {
    args.dict_keys = extract_argument(
        "dict_keys", [&] { return extract_expression_field(a[DictKeys], "PyTotalDictKeySpec"); }).take();
  }
  // Tests the factory's own kind, not args.kind. DecisionVar passes no kind, and an empty optional
  // never equals a value, so DecisionVar called with the binary kind still reads both bounds from
  // its arguments.
  if (kind == DecisionVarKind::Binary) {
    args.lower_bound = integer_literal(0);
    args.upper_bound = integer_literal(1);
  } else {
    args.lower_bound = extract_argument(
        "lower_bound", [&] { return extract_expression_field(a[LowerBound], "PyDecisionVarBound"); }).take();
    args.upper_bound = extract_argument(
        "upper_bound", [&] { return extract_expression_field(a[UpperBound], "PyDecisionVarBound"); }).take();
  }
  args.latex = extract_argument("latex", [&] { return extract_optional_string(a[Latex]); });
  args.description = extract_argument("description", [&] { return extract_optional_string(a[Description]); });
  const ast::SrcSpan span = current_source_span();
  // The only step that changes the problem. It comes after all conversions, so a bad argument
  // throws while the problem is still as it was.
  auto declared = problem.define_decision_var(std::move(args), span);
  if (!declared.ok()) raise_with_traceback(declared.error());
  return decision_var_object(std::move(declared).value());
}

PyObject* decision_var_factory(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto b = kDecisionVar.bind(CallArgs{args, nargs, kwnames});
    // Both layouts agree here, so index i of the call goes to index i of the table.
    const ArgTable table{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]};
    return define(self, table, std::nullopt);
  });
}

PyObject* binary_var_factory(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto b = kBinaryVar.bind(CallArgs{args, nargs, kwnames});
    // The nulls mark Kind, LowerBound and UpperBound, which this factory does not accept. The rest
    // moves up around them: latex is b[3] in the call but lands in position 6, and description
    // goes from b[4] to position 7.
    const ArgTable table{b[0], nullptr, b[1], b[2], nullptr, nullptr, b[3], b[4]};
    return define(self, table, DecisionVarKind::Binary);
  });
}

// Signature and kind are template arguments, so each pair yields a plain function whose address
// can go in a method table. A callback that carried them as data would not fit CPython's
// signature.
template <const Signature<7>& S, DecisionVarKind K>
PyObject* bounded_factory(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto b = S.bind(CallArgs{args, nargs, kwnames});
    // The null stands for Kind, which define receives as K. Later values shift up by one, so the
    // lower bound moves from b[3] to position 4.
    const ArgTable table{b[0], nullptr, b[1], b[2], b[3], b[4], b[5], b[6]};
    return define(self, table, K);
  });
}

template <class F>
PyCFunction fastcall(F* f) {
  // The step through void (*)() converts between unlike function pointer types without a direct
  // cast. CPython still calls the function with its real signature because the table entries carry
  // the matching flags.
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

PyMethodDef methods[] = {
    {"DecisionVar", fastcall(&decision_var_factory), METH_FASTCALL | METH_KEYWORDS, kProblemDecisionVarDoc},
    {"BinaryVar", fastcall(&binary_var_factory), METH_FASTCALL | METH_KEYWORDS, kProblemBinaryVarDoc},
    {"IntegerVar", fastcall(&bounded_factory<kIntegerVar, DecisionVarKind::Integer>), METH_FASTCALL | METH_KEYWORDS,
     kProblemIntegerVarDoc},
    {"ContinuousVar", fastcall(&bounded_factory<kContinuousVar, DecisionVarKind::Continuous>),
     METH_FASTCALL | METH_KEYWORDS, kProblemContinuousVarDoc},
    {"SemiIntegerVar", fastcall(&bounded_factory<kSemiIntegerVar, DecisionVarKind::SemiInteger>),
     METH_FASTCALL | METH_KEYWORDS, kProblemSemiIntegerVarDoc},
    {"SemiContinuousVar", fastcall(&bounded_factory<kSemiContinuousVar, DecisionVarKind::SemiContinuous>),
     METH_FASTCALL | METH_KEYWORDS, kProblemSemiContinuousVarDoc},
    {nullptr, nullptr, 0, nullptr},
};

// Must precede register_block, whose constructor receives it: objects at namespace scope in a file
// are initialised in order of definition.
MethodBlock block{methods, nullptr, nullptr};
const RegisterBlock register_block(problem_class(), block);

}  // namespace

ast::UserExpr extract_expression_field(PyObject* object, const char* record) {
  try {
    return extract_expression_like(object);
  } catch (const PythonErrorSet&) {
    // Takes the conversion's error out of the interpreter before the TypeError is set, so that it
    // can be attached as the cause instead of being overwritten.
    PendingError conversion = PendingError::fetch();
    PyRef cause = conversion.value();
    PyErr_Format(PyExc_TypeError, "failed to extract field %s.0", record);
    if (cause) {
      // The new TypeError is fetched in turn because a cause is attached to an exception object,
      // not to the pending state.
      PendingError raised = PendingError::fetch();
      PyRef raised_value = raised.value();
      // PyException_SetCause takes over the reference, hence release(). If there is no exception
      // object, the cause stays with its PyRef and is freed there.
      if (raised_value) PyException_SetCause(raised_value.get(), cause.release());
      // Puts the TypeError back as the pending error. Without this the rethrown PythonErrorSet
      // would reach the caller with no Python exception behind it.
      raised.restore();
    }
    throw;
  }
}

void link_decision_var_factories() {}

}  // namespace corvane::python
