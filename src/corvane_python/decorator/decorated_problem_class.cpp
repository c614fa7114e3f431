// corvane.DecoratedProblem: its members' parameter lists and conversions,
// and the fault every member ends in.
#include "corvane_python/decorator/decorated_problem_class.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/bool_argument.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/compiler/constraint_detection_config.h"
#include "corvane_python/compiler/fixed_variables_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/argument_converters.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/expressions/expression_arguments.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/model/decision_var_factories.h"
#include "corvane_python/model/dict_key_types.h"
#include "corvane_python/stubs/decorated_problem_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Every member except get_problem_schema ends in this fault once its own checks have passed, so
// the text reaches a caller only after the arguments and the borrow were accepted.
constexpr const char kUnreachable[] =
    "entered unreachable code: IMPOSSIBLE: method of DecoratedProblem should never be called directly!";
// Used by get_problem_schema alone; the other members throw kUnreachable.
constexpr const char kNotYet[] = "not yet implemented: FIXME: Implement after alpha release";

// How one parameter is converted; an absent optional parameter is skipped,
// and the kinds marked "or None" skip an explicit None too.
enum class Kind : std::uint8_t {
  Text,
  OptionalText,         // or None
  Flag,
  OptionalFlag,         // or None
  OptionalCount,        // or None
  Expression,
  OptionalExpression,   // or None
  PlaceholderShape,     // or None
  ShapeSequence,        // or None
  VariableShape,        // or None
  KeyTypes,
  OptionalKeyTypes,     // or None
  DataType,
  VariableKeys,         // or None
  Bound,
  VariableKind,
  InstanceData,
  FixedValues,          // or None
  Detection,            // or None
  // Object takes whatever is given: convert returns without looking at the value, so no argument
  // of this kind can fail.
  Object,
  OptionalSeed,         // or None
};

// Decides whether an explicit None counts as absent. It must agree with the kinds marked "or None"
// above. The default branch answers false, so a new kind left out of this list has its None handed
// to convert, and the compiler does not warn about the omission.
bool skips_none(Kind k) {
  switch (k) {
    case Kind::OptionalText:
    case Kind::OptionalFlag:
    case Kind::OptionalCount:
    case Kind::OptionalExpression:
    case Kind::PlaceholderShape:
    case Kind::ShapeSequence:
    case Kind::VariableShape:
    case Kind::OptionalKeyTypes:
    case Kind::VariableKeys:
    case Kind::FixedValues:
    case Kind::Detection:
    case Kind::OptionalSeed:
      return true;
    // For these kinds None is an ordinary value. `dtype=None`, for example, is passed on to
    // extract_type_annotation, and it is that function which accepts or refuses it.
    default:
      return false;
  }
}

// Checks that the value is a sequence first, then that each item can be read as an expression. The
// first item that fails ends the walk, and an empty sequence passes.
void shape_sequence(PyObject* value) {
  require_vec_sequence(value);
  // The length is read once, before the items. PySequence_Size can run a Python `__len__` that
  // raises, which shows as a negative result with the exception already set.
  const Py_ssize_t n = PySequence_Size(value);
  if (n < 0) throw PythonErrorSet{};
  for (Py_ssize_t i = 0; i < n; ++i) {
    // PySequence_GetItem returns a new reference, which the PyRef releases at the end of each
    // turn. Should the sequence shrink during the walk, the lookup fails with a Python exception
    // instead of reading past the end.
    PyRef item = check(PySequence_GetItem(value, i));
    (void)extract_expression_like(item.get());
  }
}

// Requires a dict whose keys all pass extract_string. The values are not examined, so {"n":
// object()} gets through while {1: 2} depends on what extract_string says of the integer key. An
// empty dict passes.
void instance_data(PyObject* value) {
  if (!PyDict_Check(value)) {
    PyErr_Format(PyExc_TypeError, "'%.200s' object cannot be converted to 'PyDict'", Py_TYPE(value)->tp_name);
    throw PythonErrorSet{};
  }
  // PyDict_Next keeps its place in `pos`, which must start at 0, and hands out borrowed
  // references, so nothing is released here.
  Py_ssize_t pos = 0;
  PyObject* key = nullptr;
  PyObject* item = nullptr;
  while (PyDict_Next(value, &pos, &key, &item)) (void)extract_string(key);
}

// Converts `value` as `kind` and drops the result.
void convert(Kind kind, PyObject* value) {
  // There is no default branch, so a compiler that checks enum switches can point out a kind that
  // has no conversion. Failures leave as exceptions from the extractors; a normal return means
  // that the value was accepted.
  switch (kind) {
    case Kind::Text:
    case Kind::OptionalText:
      (void)extract_string(value);
      return;
    case Kind::Flag:
    case Kind::OptionalFlag:
      (void)extract_bool(value);
      return;
    // Counts and seeds go through the same extractor, so both accept the same range of integers
    // and fail in the same way.
    case Kind::OptionalCount:
    case Kind::OptionalSeed:
      (void)extract_axis_index(value);
      return;
    case Kind::Expression:
    case Kind::OptionalExpression:
      (void)extract_expression_like(value);
      return;
    case Kind::PlaceholderShape:
      (void)extract_shape(value);
      return;
    case Kind::ShapeSequence:
      shape_sequence(value);
      return;
    case Kind::VariableShape:
      (void)extract_dvar_shape(value);
      return;
    case Kind::KeyTypes:
    case Kind::OptionalKeyTypes:
      (void)extract_dict_key_types(value);
      return;
    case Kind::DataType:
      (void)extract_type_annotation(value);
      return;
    // Keys and bounds share one extractor and differ in the type name passed to it. None has been
    // skipped for keys before this point, but not for bounds.
    case Kind::VariableKeys:
      (void)extract_expression_field(value, "PyTotalDictKeySpec");
      return;
    case Kind::Bound:
      (void)extract_expression_field(value, "PyDecisionVarBound");
      return;
    case Kind::VariableKind:
      (void)extract_decision_var_kind(value);
      return;
    case Kind::InstanceData:
      instance_data(value);
      return;
    case Kind::FixedValues:
      (void)collect_fixed_variables(value);
      return;
    case Kind::Detection:
      (void)extract_constraint_detection(value);
      return;
    case Kind::Object:
      return;
  }
}

// Describes one method as data for the `member` template. `params` and `kinds` run in parallel:
// entry i of one belongs to entry i of the other, and `kinds` must be at least as long, because
// the loop in `member` indexes it by the size of `params`.
struct Member {
  std::string_view function_name;
  // True takes the exclusive borrow of the receiver, false the shared one.
  bool write;
  std::span<const Param> params;
  std::span<const Kind> kinds;
};

// The cast to ProtocolObject holds because the class is created with exactly
// sizeof(ProtocolObject) as its size and adds no fields of its own. The downcast comes first, so
// an object of a foreign type does not get as far as its borrow flag.
ProtocolObject* receiver(PyObject* self) {
  return reinterpret_cast<ProtocolObject*>(downcast(decorated_problem_class(), self));
}

// Takes the borrow into a holder that belongs to the caller, so it lasts as long as the caller's
// scope and not just this call. A borrow that is refused throws PythonErrorSet, which in_place
// relies on.
void borrow(PyObject* self, bool write, BorrowHolder& holder) {
  ProtocolObject* o = receiver(self);
  if (write) {
    borrow_exclusive(self, o->borrow_flag, holder);
  } else {
    borrow_shared(self, o->borrow_flag, holder);
  }
}

// One function is generated for each Member. CPython passes a method callback no user data, so the
// description has to be part of the function itself; this is why M is a template parameter and
// each Member a constexpr object at namespace scope. The order is fixed: bind the arguments,
// borrow the receiver, convert the values, throw. A wrong argument list is therefore reported
// before a borrow conflict, and a borrow conflict before a value of the wrong type.
template <const Member& M>
PyObject* member(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  // The return type is spelled out because the lambda has no return statement to deduce it from;
  // it leaves by an exception on every path.
  return guard([&]() -> PyRef {
    // Must be at least as long as the longest parameter list, since the span below is cut from it
    // without a check. The longest lists now, those of Placeholder and Natural, have 9 entries.
    // Entries start as null, which marks an optional parameter that was not passed.
    std::array<PyObject*, 12> bound{};
    bind_arguments(M.function_name, M.params, false, CallArgs{args, nargs, kwnames},
                   std::span<PyObject*>(bound.data(), M.params.size()), nullptr);
    // Declared outside the loop so that the borrow is held during all conversions. These can run
    // Python code, and a call from there back into the same object then meets the borrow flag.
    BorrowHolder holder;
    borrow(self, M.write, holder);
    for (std::size_t i = 0; i < M.params.size(); ++i) {
      PyObject* value = bound[i];
      // For Placeholder(dtype=T, shape=None), entry 0 (name) is null and skipped, entry 1 (dtype)
      // is converted as DataType, and entry 3 (shape) is None of a kind that skips it. The
      // remaining entries are null, and the fault follows.
      if (value == nullptr || (value == Py_None && skips_none(M.kinds[i]))) continue;
      extract_argument(M.params[i].name, [&] { convert(M.kinds[i], value); });
    }
    // Reached once each argument given has been accepted. The exception unwinds through the holder
    // before guard handles it.
    throw InternalError(kUnreachable);
  });
}

// --- parameter lists ------------------------------------------------------

using K = Kind;
// Shared by most of the lists below. The name may be left out, and its kind is OptionalText there,
// so None means the same as leaving it out.
constexpr Param opt_name = optional("name");
constexpr Param kw(std::string_view n) { return keyword_only(n); }
// The second argument marks a keyword-only parameter that must be given. A missing one fails in
// bind_arguments, before the receiver is borrowed.
constexpr Param kw_required(std::string_view n) { return keyword_only(n, true); }

// In each pair of arrays below, the order of the parameters is also the order of conversion, so it
// decides which of two wrong arguments is reported. Insert or move an entry in both arrays at the
// same position; the compiler does not compare them.
constexpr Param kPlaceholderParams[] = {opt_name, kw_required("dtype"), kw("ndim"), kw("shape"), kw("jagged"),
                                        kw("dict_keys"), kw("partial_dict"), kw("latex"), kw("description")};
// `shape` is a ShapeSequence here and so has to be a sequence, whereas the scalar and natural
// lists below use PlaceholderShape, which goes through extract_shape.
constexpr Kind kPlaceholderKinds[] = {K::OptionalText, K::DataType, K::OptionalCount, K::ShapeSequence, K::Flag,
                                      K::OptionalKeyTypes, K::OptionalFlag, K::OptionalText, K::OptionalText};
constexpr Param kScalarParams[] = {opt_name, kw("ndim"), kw("shape"), kw("jagged"), kw("dict_keys"),
                                   kw("partial_dict"), kw("latex"), kw("description")};
constexpr Kind kScalarKinds[] = {K::OptionalText, K::OptionalCount, K::PlaceholderShape, K::Flag,
                                 K::OptionalKeyTypes, K::OptionalFlag, K::OptionalText, K::OptionalText};
constexpr Param kNaturalParams[] = {opt_name, kw("less_than"), kw("ndim"), kw("shape"), kw("jagged"),
                                    kw("dict_keys"), kw("partial_dict"), kw("latex"), kw("description")};
constexpr Kind kNaturalKinds[] = {K::OptionalText, K::OptionalExpression, K::OptionalCount, K::PlaceholderShape,
                                  K::Flag, K::OptionalKeyTypes, K::OptionalFlag, K::OptionalText, K::OptionalText};
constexpr Param kDictParams[] = {opt_name, kw_required("dict_keys"), kw_required("dtype"), kw("latex"),
                                 kw("description")};
// `dict_keys` is required here, and its kind is KeyTypes, not OptionalKeyTypes, so an explicit
// None is converted and not skipped.
constexpr Kind kDictKinds[] = {K::OptionalText, K::KeyTypes, K::DataType, K::OptionalText, K::OptionalText};
constexpr Param kGraphParams[] = {opt_name, kw("dtype"), kw("latex"), kw("description")};
// `dtype` may be left out, but DataType does not skip None: Graph() converts nothing, while
// Graph(dtype=None) sends None to extract_type_annotation.
constexpr Kind kGraphKinds[] = {K::OptionalText, K::DataType, K::OptionalText, K::OptionalText};
constexpr Param kDecisionVarParams[] = {opt_name, kw_required("kind"), kw("shape"), kw("dict_keys"),
                                        kw_required("lower_bound"), kw_required("upper_bound"), kw("latex"),
                                        kw("description")};
// Both bounds must be given, and a None for either is still converted. `shape` and `dict_keys` can
// each be None, and giving both at once is not refused here.
constexpr Kind kDecisionVarKinds[] = {K::OptionalText, K::VariableKind, K::VariableShape, K::VariableKeys,
                                      K::Bound, K::Bound, K::OptionalText, K::OptionalText};
constexpr Param kBinaryVarParams[] = {opt_name, kw("shape"), kw("dict_keys"), kw("latex"), kw("description")};
constexpr Kind kBinaryVarKinds[] = {K::OptionalText, K::VariableShape, K::VariableKeys, K::OptionalText,
                                    K::OptionalText};
constexpr Param kBoundedParams[] = {opt_name, kw("shape"), kw("dict_keys"), kw_required("lower_bound"),
                                    kw_required("upper_bound"), kw("latex"), kw("description")};
constexpr Kind kBoundedKinds[] = {K::OptionalText, K::VariableShape, K::VariableKeys, K::Bound, K::Bound,
                                  K::OptionalText, K::OptionalText};
constexpr Param kCategoryLabelParams[] = {opt_name, kw("latex"), kw("description")};
constexpr Kind kCategoryLabelKinds[] = {K::OptionalText, K::OptionalText, K::OptionalText};
constexpr Param kNamedExprParams[] = {opt_name, kw_required("definition"), kw("save_in_zelqa"), kw("description"),
                                      kw("latex")};
constexpr Kind kNamedExprKinds[] = {K::OptionalText, K::Expression, K::Flag, K::OptionalText, K::OptionalText};
constexpr Param kDependentVarParams[] = {opt_name, kw_required("definition"), kw("description"), kw("latex")};
constexpr Kind kDependentVarKinds[] = {K::OptionalText, K::Expression, K::OptionalText, K::OptionalText};
constexpr Param kConstraintParams[] = {required("name"), required("expression"), kw("domain"), kw("description")};
constexpr Kind kConstraintKinds[] = {K::Text, K::Expression, K::OptionalExpression, K::OptionalText};
constexpr Param kEvalParams[] = {required("instance_data"), kw("fixed_variables"), kw("constraint_detection")};
constexpr Kind kEvalKinds[] = {K::InstanceData, K::FixedValues, K::Detection};
constexpr Param kInferParams[] = {required("expr")};
constexpr Kind kInferKinds[] = {K::Expression};
constexpr Param kTypeOfParams[] = {required("name")};
constexpr Kind kTypeOfKinds[] = {K::Text};
constexpr Param kDatasetParams[] = {required("_default"), required("_options"), required("_seed")};
// All three arguments must be passed, but a seed of None is then skipped. Leaving `_seed` out is a
// binding error; `_seed=None` is not.
constexpr Kind kDatasetKinds[] = {K::Object, K::Object, K::OptionalSeed};
constexpr Param kInstanceParams[] = {required("_default"), required("_options"), required("_seed"),
                                     required("_hints")};
constexpr Kind kInstanceKinds[] = {K::Object, K::Object, K::OptionalSeed, K::Object};

// The qualified name is the one bind_arguments receives for its messages. The flag after it is
// false only for eval and the two generate_random members, which can therefore run while another
// shared borrow is held; the others need the object to themselves.
constexpr Member kPlaceholder{"DecoratedProblem.Placeholder", true, kPlaceholderParams, kPlaceholderKinds};
constexpr Member kInteger{"DecoratedProblem.Integer", true, kScalarParams, kScalarKinds};
constexpr Member kFloat{"DecoratedProblem.Float", true, kScalarParams, kScalarKinds};
constexpr Member kBinary{"DecoratedProblem.Binary", true, kScalarParams, kScalarKinds};
constexpr Member kNatural{"DecoratedProblem.Natural", true, kNaturalParams, kNaturalKinds};
constexpr Member kLength{"DecoratedProblem.Length", true, kNaturalParams, kNaturalKinds};
constexpr Member kDim{"DecoratedProblem.Dim", true, kNaturalParams, kNaturalKinds};
constexpr Member kPartialDict{"DecoratedProblem.PartialDict", true, kDictParams, kDictKinds};
constexpr Member kTotalDict{"DecoratedProblem.TotalDict", true, kDictParams, kDictKinds};
constexpr Member kGraph{"DecoratedProblem.Graph", true, kGraphParams, kGraphKinds};
constexpr Member kDecisionVar{"DecoratedProblem.DecisionVar", true, kDecisionVarParams, kDecisionVarKinds};
constexpr Member kBinaryVar{"DecoratedProblem.BinaryVar", true, kBinaryVarParams, kBinaryVarKinds};
constexpr Member kIntegerVar{"DecoratedProblem.IntegerVar", true, kBoundedParams, kBoundedKinds};
constexpr Member kSemiIntegerVar{"DecoratedProblem.SemiIntegerVar", true, kBoundedParams, kBoundedKinds};
constexpr Member kContinuousVar{"DecoratedProblem.ContinuousVar", true, kBoundedParams, kBoundedKinds};
constexpr Member kSemiContinuousVar{"DecoratedProblem.SemiContinuousVar", true, kBoundedParams, kBoundedKinds};
constexpr Member kCategoryLabel{"DecoratedProblem.CategoryLabel", true, kCategoryLabelParams, kCategoryLabelKinds};
constexpr Member kNamedExpr{"DecoratedProblem.NamedExpr", true, kNamedExprParams, kNamedExprKinds};
constexpr Member kDependentVar{"DecoratedProblem.DependentVar", true, kDependentVarParams, kDependentVarKinds};
constexpr Member kConstraint{"DecoratedProblem.Constraint", true, kConstraintParams, kConstraintKinds};
constexpr Member kEval{"DecoratedProblem.eval", false, kEvalParams, kEvalKinds};
constexpr Member kInfer{"DecoratedProblem.infer", true, kInferParams, kInferKinds};
constexpr Member kTypeOf{"DecoratedProblem.type_of", true, kTypeOfParams, kTypeOfKinds};
constexpr Member kDataset{"DecoratedProblem.generate_random_dataset", false, kDatasetParams, kDatasetKinds};
constexpr Member kInstance{"DecoratedProblem.generate_random_instance", false, kInstanceParams, kInstanceKinds};

// Takes no arguments, so it does without `member`. The borrow comes first, so an object that is
// exclusively borrowed reports that conflict and not the fault.
PyObject* get_problem_schema(PyObject* self, PyObject*) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    borrow(self, false, holder);
    throw InternalError(kNotYet);
  });
}

// Serves every attribute in getsets. The closure pointer is null for all of them, so the function
// cannot tell which attribute was read, and does not need to.
PyObject* getter(PyObject* self, void*) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    borrow(self, false, holder);
    throw InternalError(kUnreachable);
  });
}

// A setter reports failure as -1, hence guard_or in place of guard. Unlike in `member`, the value
// is converted before the receiver is borrowed, so a bad expression is reported even while the
// object is in use.
int set_objective(PyObject* self, PyObject* value, void*) {
  return guard_or(-1, [&]() -> int {
    // Python calls the setter with a null value for `del obj.objective`. This has to be caught
    // before the conversion, which would otherwise be given the null.
    if (value == nullptr) {
      PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
      throw PythonErrorSet{};
    }
    extract_argument("objective", [&] { (void)extract_expression_like(value); });
    BorrowHolder holder;
    borrow(self, true, holder);
    throw InternalError(kUnreachable);
  });
}

// `+=` and `-=`: a receiver that cannot be borrowed answers NotImplemented;
// the right operand is not looked at.
PyObject* in_place(PyObject* self, PyObject*) {
  return guard([&]() -> PyRef {
    // Stands outside the try block, so a receiver of the wrong type still raises; only a failed
    // borrow becomes NotImplemented.
    ProtocolObject* o = receiver(self);
    BorrowHolder holder;
    try {
      borrow_exclusive(self, o->borrow_flag, holder);
    } catch (const PythonErrorSet&) {
      // The pending exception must go before a value is returned, because CPython treats a result
      // returned with an exception set as an error. After NotImplemented, Python goes on to try
      // the plain `+` or `-`.
      PyErr_Clear();
      return PyRef::new_ref(Py_NotImplemented);
    }
    throw InternalError(kUnreachable);
  });
}

// PyMethodDef stores each function as a PyCFunction, whatever its real signature. The step through
// void (*)() keeps compilers from warning about the mismatched cast. The call is correct only if
// the entry's flags are kCall, which tell CPython the true signature.
template <class F>
PyCFunction fastcall(F* f) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

constexpr int kCall = METH_FASTCALL | METH_KEYWORDS;

PyMethodDef methods[] = {
    {"eval", fastcall(&member<kEval>), kCall,
     "eval($self, instance_data, *, fixed_variables=None, constraint_detection=None)\n--\n\n"},
    {"Constraint", fastcall(&member<kConstraint>), kCall, kDecoratedProblemConstraintDoc},
    {"NamedExpr", fastcall(&member<kNamedExpr>), kCall,
     "NamedExpr($self, name=None, *, definition, save_in_zelqa=False, description=None, latex=None)\n--\n\n"},
    {"DependentVar", fastcall(&member<kDependentVar>), kCall,
     "DependentVar($self, name=None, *, definition, description=None, latex=None)\n--\n\n"},
    {"get_problem_schema", &get_problem_schema, METH_NOARGS, kDecoratedProblemGetProblemSchemaDoc},
    {"generate_random_dataset", fastcall(&member<kDataset>), kCall, kDecoratedProblemGenerateRandomDatasetDoc},
    {"generate_random_instance", fastcall(&member<kInstance>), kCall, kDecoratedProblemGenerateRandomInstanceDoc},
    {"type_of", fastcall(&member<kTypeOf>), kCall, kDecoratedProblemTypeOfDoc},
    {"infer", fastcall(&member<kInfer>), kCall, kDecoratedProblemInferDoc},
    {"Placeholder", fastcall(&member<kPlaceholder>), kCall, kDecoratedProblemPlaceholderDoc},
    {"Integer", fastcall(&member<kInteger>), kCall, kDecoratedProblemIntegerDoc},
    {"Float", fastcall(&member<kFloat>), kCall, kDecoratedProblemFloatDoc},
    {"Natural", fastcall(&member<kNatural>), kCall, kDecoratedProblemNaturalDoc},
    {"Length", fastcall(&member<kLength>), kCall, kDecoratedProblemLengthDoc},
    {"Dim", fastcall(&member<kDim>), kCall, kDecoratedProblemDimDoc},
    {"Binary", fastcall(&member<kBinary>), kCall, kDecoratedProblemBinaryDoc},
    {"PartialDict", fastcall(&member<kPartialDict>), kCall, kDecoratedProblemPartialDictDoc},
    {"TotalDict", fastcall(&member<kTotalDict>), kCall, kDecoratedProblemTotalDictDoc},
    {"Graph", fastcall(&member<kGraph>), kCall, kDecoratedProblemGraphDoc},
    {"DecisionVar", fastcall(&member<kDecisionVar>), kCall, kDecoratedProblemDecisionVarDoc},
    {"BinaryVar", fastcall(&member<kBinaryVar>), kCall, kDecoratedProblemBinaryVarDoc},
    {"IntegerVar", fastcall(&member<kIntegerVar>), kCall, kDecoratedProblemIntegerVarDoc},
    {"SemiIntegerVar", fastcall(&member<kSemiIntegerVar>), kCall, kDecoratedProblemSemiIntegerVarDoc},
    {"ContinuousVar", fastcall(&member<kContinuousVar>), kCall, kDecoratedProblemContinuousVarDoc},
    {"SemiContinuousVar", fastcall(&member<kSemiContinuousVar>), kCall, kDecoratedProblemSemiContinuousVarDoc},
    {"CategoryLabel", fastcall(&member<kCategoryLabel>), kCall, kDecoratedProblemCategoryLabelDoc},
    {nullptr, nullptr, 0, nullptr},
};

// Only `objective` has a setter. For the others CPython itself raises AttributeError on
// assignment, without entering this code.
PyGetSetDef getsets[] = {
    {"name", &getter, nullptr, nullptr, nullptr},
    {"sense", &getter, nullptr, nullptr, nullptr},
    {"objective", &getter, &set_objective, nullptr, nullptr},
    {"description", &getter, nullptr, kDecoratedProblemDescriptionDoc, nullptr},
    {"constraints", &getter, nullptr, kDecoratedProblemConstraintsDoc, nullptr},
    {"used_placeholders", &getter, nullptr, nullptr, nullptr},
    {"decision_vars", &getter, nullptr, kDecoratedProblemDecisionVarsDoc, nullptr},
    {"placeholders", &getter, nullptr, kDecoratedProblemPlaceholdersDoc, nullptr},
    {"named_exprs", &getter, nullptr, kDecoratedProblemNamedExprsDoc, nullptr},
    {"dependent_vars", &getter, nullptr, kDecoratedProblemDependentVarsDoc, nullptr},
    {"category_labels", &getter, nullptr, kDecoratedProblemCategoryLabelsDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {{Py_nb_inplace_add, reinterpret_cast<void*>(&in_place)},
                       {Py_nb_inplace_subtract, reinterpret_cast<void*>(&in_place)},
                       {0, nullptr}};

// The type is read before the memory is freed, and released after it: an instance of a heap type
// owns a reference to its type, taken by tp_alloc. Nothing else is released, since the object
// holds only its header and the borrow flag.
void decorated_problem_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);
}

}  // namespace

// The description is built on the first call and kept for the life of the process. The base is
// given as a function, so py_protocol_class() is not called while the description is being filled
// in. The method, attribute and slot tables are static arrays, so the pointers in the block stay
// valid.
PyClass& decorated_problem_class() {
  static PyClass cls([] {
    ClassDescription d{"corvane.DecoratedProblem", "DecoratedProblem", kDecoratedProblemDoc, Borrow::Tracked,
                       static_cast<int>(sizeof(ProtocolObject)), &decorated_problem_dealloc};
    d.base = []() -> PyClass* { return &py_protocol_class(); };
    d.fixed = MethodBlock{methods, getsets, slots};
    return d;
  }());
  return cls;
}

// Goes through tp_alloc directly, because the class cannot be called from Python. tp_alloc also
// takes the reference to the type that decorated_problem_dealloc gives back.
PyRef new_decorated_problem() {
  PyTypeObject* type = decorated_problem_class().type_object();
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) throw PythonErrorSet{};
  // tp_alloc returns raw zeroed memory without running constructors, so the flag is constructed in
  // place, with 0 for not borrowed, before a member can read it.
  new (&reinterpret_cast<ProtocolObject*>(self)->borrow_flag) BorrowFlag(0);
  return PyRef::steal(self);
}

}  // namespace corvane::python
