// The expression-building module functions. Named parameters are converted
// in signature order, each failure reported as the argument error of its
// name; the node comes from the shared bodies (expression_bodies.h) or, for
// range, product, count, genarray and gendict, from the steps here.
#include "corvane_python/expressions/expression_functions.h"

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_python/binding/module_registry.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/argument_converters.h"
#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/expression_arguments.h"
#include "corvane_python/expressions/expression_bodies.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/stubs/expression_docs.h"

namespace corvane::python {
namespace {

using ast::Expr;
using ast::LaTeXMetadata;
using ast::LExpr;
using ast::Located;
using ast::SrcSpan;

// Parameter and function names, as objects that templates can refer to.
constexpr std::string_view kExpr = "expr";
// These texts are also the keyword names a caller may write, as in `keys(dictionary=d)`.
// one_operand gives the same object to the signature and to expression_argument, so changing a
// text changes both the accepted keyword and the name used for a failed conversion.
constexpr std::string_view kOperand = "operand";
constexpr std::string_view kDictionary = "dictionary";
constexpr std::string_view kArray = "array";

// A string literal cannot be a template argument, and a reference parameter needs an object with
// static storage, so each function name gets a constant of its own. The method table below spells
// the same text again as the exposed name; the two have to agree, since the signature knows only
// this one.
#define CORVANE_NAME(id, text) constexpr std::string_view id = text;
CORVANE_NAME(kAbs, "abs")
CORVANE_NAME(kCeil, "ceil")
CORVANE_NAME(kFloor, "floor")
CORVANE_NAME(kLog2, "log2")
CORVANE_NAME(kLog10, "log10")
CORVANE_NAME(kLn, "ln")
CORVANE_NAME(kCos, "cos")
CORVANE_NAME(kSin, "sin")
CORVANE_NAME(kTan, "tan")
CORVANE_NAME(kCosh, "cosh")
CORVANE_NAME(kSinh, "sinh")
CORVANE_NAME(kTanh, "tanh")
CORVANE_NAME(kAcos, "acos")
CORVANE_NAME(kAsin, "asin")
CORVANE_NAME(kAtan, "atan")
CORVANE_NAME(kAcosh, "acosh")
CORVANE_NAME(kAsinh, "asinh")
CORVANE_NAME(kAtanh, "atanh")
CORVANE_NAME(kExp, "exp")
CORVANE_NAME(kNeg, "neg")
CORVANE_NAME(kSqrt, "sqrt")
CORVANE_NAME(kBnot, "bnot")
CORVANE_NAME(kSet, "set")
CORVANE_NAME(kRows, "rows")
CORVANE_NAME(kIndices, "indices")
CORVANE_NAME(kEnumerate, "enumerate")
CORVANE_NAME(kUnique, "unique")
CORVANE_NAME(kNDEnumerate, "ndenumerate")
CORVANE_NAME(kKeys, "keys")
CORVANE_NAME(kValues, "values")
CORVANE_NAME(kItems, "items")
CORVANE_NAME(kBand, "band")
CORVANE_NAME(kBor, "bor")
CORVANE_NAME(kXor, "xor")
CORVANE_NAME(kDiff, "diff")
#undef CORVANE_NAME

// One-operand bodies, as plain functions of the operand.
template <ast::UnaryNumericOp Op>
LExpr unary(LExpr operand) {
  // The operator is a template argument so that `&unary<Op::Ln>` has the plain type `LExpr
  // (*)(LExpr)` that one_operand takes as its Body. A lambda capturing the operator would not
  // convert to that pointer.
  return unary_numeric_body(Op, std::move(operand));
}
template <ViewKind Kind>
LExpr view(LExpr operand) {
  return view_body(Kind, std::move(operand));
}
template <ast::DictOpKind Kind>
LExpr dict_view(LExpr operand) {
  // keys, values and items share this body and differ only in Kind.
  return dict_view_body(Kind, std::move(operand));
}

// name(param): the one parameter converted as expression-like.
template <LExpr (*Body)(LExpr), const std::string_view& Name, const std::string_view& Param>
PyObject* one_operand(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  // Conversion and node building report failure by throwing, and a C++ exception must not unwind
  // through the interpreter's C frames. Binding, conversion and wrapping therefore all stay inside
  // the lambda handed to guard.
  return guard([&] {
    // Each instantiation has its own signature, a compile-time constant, so a call pays only for
    // the binding.
    static constexpr Signature<1> signature{Name, {required(Param)}};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    // For `ln(x)` this converts x under the name "expr", lets `unary<Op::Ln>` build the node, and
    // wraps it in a new Expression.
    return expression_into_pyobject(Body(expression_argument(Param, bound[0])));
  });
}

// name(lhs, rhs) of the logical operators and `diff`.
template <ast::BinaryLogicalOp Op, const std::string_view& Name>
PyObject* binary_logical(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> signature{Name, {required("lhs"), required("rhs")}};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    // The operands are converted in separate statements because C++ leaves the evaluation order of
    // call arguments open. Written inside the call below, two bad operands could be reported as a
    // failure of rhs first.
    LExpr lhs = expression_argument("lhs", bound[0]);
    LExpr rhs = expression_argument("rhs", bound[1]);
    return expression_into_pyobject(binary_logical_body(Op, std::move(lhs), std::move(rhs)));
  });
}

// The callable reaches map_body as a Python object, not yet as a lambda expression; only `arg` is
// converted here.
PyObject* map_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> signature{"map", {required("func"), required("arg")}};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    // The PyRef stays in scope until map_body has returned, so the raw pointer taken from it below
    // remains valid even while Python code runs.
    PyRef func = callable_argument("func", bound[0]);
    LExpr arg = expression_argument("arg", bound[1]);
    return expression_into_pyobject(map_body(func.get(), std::move(arg)));
  });
}

PyObject* flat_map_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> signature{"flat_map", {required("func"), required("arg")}};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    // Taken before `arg`, so a call with two unusable arguments fails on func.
    PyRef func = callable_argument("func", bound[0]);
    LExpr arg = expression_argument("arg", bound[1]);
    return expression_into_pyobject(flat_map_body(func.get(), std::move(arg)));
  });
}

PyObject* filter_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> signature{"filter", {required("predicate"), required("operand")}};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    // As in map, the callable comes first in the signature and is passed on unconverted, but the
    // parameters are named predicate and operand, and those are the names a failed conversion
    // reports.
    PyRef predicate = callable_argument("predicate", bound[0]);
    LExpr operand = expression_argument("operand", bound[1]);
    return expression_into_pyobject(filter_body(predicate.get(), std::move(operand)));
  });
}

template <ast::OverloadedFoldOp Op>
PyObject* min_max_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    // The trailing true admits further positional arguments, which land in `bound.extra`. `max(x,
    // y, axis=0)` gives extra = {x, y} and bound[0] = 0, so index 0 is the axis and not the first
    // operand.
    static constexpr Signature<1> signature{Op == ast::OverloadedFoldOp::Max ? "max" : "min", {keyword_only("axis")},
                                            true};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    // The axis is converted before min_max_body sees the operands, which it receives as raw Python
    // objects and whose number is not looked at here.
    Axes axes = axes_argument(bound[0]);
    return expression_into_pyobject(min_max_body(Op, bound.extra, axes));
  });
}

// sum(operand, *args, axis=None) and prod: the fold of the operand, or with
// a callable the fold of the callable mapped over set(operand). Any other
// extra argument, a second one, and an axis beside a callable are refused
// rather than dropped.
template <ast::OverloadedFoldOp Op>
PyObject* fold_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    constexpr std::string_view name = Op == ast::OverloadedFoldOp::Sum ? "sum" : "prod";
    // The operand is bound by name and anything positional after it goes to `bound.extra`: `sum(x,
    // f)` gives bound[0] = x and extra = {f}.
    static constexpr Signature<2> signature{name, {required("operand"), keyword_only("axis")}, true};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    LExpr operand = expression_argument("operand", bound[0]);
    Axes axes = axes_argument(bound[1]);
    // This return handles the plain fold, the one form in which an axis is accepted. It also
    // guarantees that `extra[0]` exists for the test that follows.
    if (bound.extra.empty()) return expression_into_pyobject(numeric_fold_body(Op, std::move(operand), std::move(axes)));
    const bool callable = PyCallable_Check(bound.extra[0]) != 0;
    // With a callable f, `sum(x, 3)` fails the first test, `sum(x, f, g)` the second and `sum(x,
    // f, axis=0)` the third. Past this block there is exactly one extra argument, it is callable,
    // and no axis was given.
    if (!callable || bound.extra.size() > 1 || axes) {
      const TemplateField function{"function", std::string(name)};
      raise_python_layer_error(PythonLayerError::UnexpectedExtraArguments, {&function, 1});
    }
    // `sum(x, f)` is built from the inside out: first set(x), then the map of f over it, then the
    // sum of that. The operand can be moved here because the other use of it has already returned.
    LExpr set = view_body(ViewKind::ToSet, std::move(operand));
    LExpr mapped = map_body(bound.extra[0], std::move(set));
    // No axis can be present at this point, so the fold is given an explicit nullopt.
    return expression_into_pyobject(numeric_fold_body(Op, std::move(mapped), std::nullopt));
  });
}

PyObject* roll_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    // Unlike the Axes of the folds and of min and max, the axis here is a single optional index.
    static constexpr Signature<3> signature{"roll", {required("operand"), required("shift"), keyword_only("axis")}};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    LExpr operand = expression_argument("operand", bound[0]);
    const std::optional<std::uint64_t> axis = roll_axis_argument(bound[2]);
    // The shift goes on as the raw Python object, so roll_body deals with it after the operand and
    // the axis have been converted.
    return expression_into_pyobject(roll_body(std::move(operand), bound[1], axis));
  });
}

PyObject* range_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    // There are no named parameters: every argument is positional and the meaning of each depends
    // on how many there are.
    static constexpr Signature<0> signature{"range", {}, true};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    const SrcSpan span = current_source_span();
    // One to three arguments are accepted; `range()` and `range(1, 2, 3, 4)` are refused before
    // anything is converted. The choice of form below relies on this, since its last branch reads
    // parts[2] without a further test.
    if (bound.extra.empty() || bound.extra.size() > 3) {
      raise_python_layer_error(PythonLayerError::RangeArgumentCount, {});
    }
    std::vector<LExpr> parts;
    // These arguments have no parameter name to report, so they skip expression_argument and a
    // conversion error is raised unchanged.
    for (PyObject* item : bound.extra) parts.push_back(extract_expression_like(item).take());
    // `range(5)` becomes To{5}, `range(2, 8)` FromTo{2, 8} and `range(2, 8, 3)` FromToStep{2, 8,
    // 3}. Each arm is wrapped in RangeSpec because the three forms are different types and a
    // conditional needs a common one. Only the chosen arm runs, so no part is moved twice.
    ast::RangeSpec spec = parts.size() == 1   ? ast::RangeSpec(ast::range::To{std::move(parts[0])})
                          : parts.size() == 2 ? ast::RangeSpec(ast::range::FromTo{std::move(parts[0]), std::move(parts[1])})
                                              : ast::RangeSpec(ast::range::FromToStep{
                                                    std::move(parts[0]), std::move(parts[1]), std::move(parts[2])});
    return expression_into_pyobject(LExpr(Expr::make(ast::node::Range{std::move(spec), LaTeXMetadata()}), span));
  });
}

PyObject* product_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<0> signature{"product", {}, true};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    // Any number of arguments is taken: `product()` gives the set of an empty tuple, and
    // `product(a)` the set of a one-element tuple, not the set of a itself.
    std::vector<LExpr> sets;
    for (PyObject* item : bound.extra) sets.push_back(extract_expression_like(item).take());
    const SrcSpan span = current_source_span();
    // `product(a, b)` is expressed with existing nodes as ToSet of Tuple{a, b}. Both nodes carry
    // the same span, so either one points to the call.
    LExpr tuple(Expr::make(ast::node::Tuple{std::move(sets), LaTeXMetadata()}), span);
    return expression_into_pyobject(LExpr(Expr::make(ast::node::ToSet{std::move(tuple), LaTeXMetadata()}), span));
  });
}

PyObject* count_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<1> signature{"count", {required("category_label")}};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    // The downcast runs inside extract_argument so that an object of another class is reported
    // against category_label.
    PyObject* label = extract_argument("category_label", [&] { return downcast(category_label_class(), bound[0]); });
    const model::CategoryLabel* record = category_label_of(label);
    // The class was checked just above, so a missing record is an internal inconsistency and not a
    // caller's mistake; hence InternalError rather than an argument error.
    if (record == nullptr) throw InternalError("a CategoryLabel object without its record");
    return expression_into_pyobject(category_label_count_body(record->name));
  });
}

PyObject* genarray_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> signature{"genarray", {required("func"), required("shape")}};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    PyRef func = callable_argument("func", bound[0]);
    // The shape is converted before the callable is run, so an unusable shape fails without
    // executing any of the caller's function.
    DvarShapeArgument shape_argument = extract_argument("shape", [&] { return extract_dvar_shape(bound[1]); });
    std::vector<LExpr> shape;
    std::visit(
        [&](auto& value) {
          // The shape is either one expression or a list of them: `genarray(f, n)` gives {n} and
          // `genarray(f, (n, m))` gives {n, m}. The test must be `if constexpr`, because the loop
          // in the other branch would not compile for a single UserExpr.
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, ast::UserExpr>) {
            shape.push_back(std::move(value).take());
          } else {
            for (ast::UserExpr& entry : value) shape.push_back(std::move(entry).take());
          }
        },
        shape_argument.v);
    const SrcSpan span = current_source_span();
    // For a plain function, this conversion calls it once with a fresh variable per parameter and
    // turns the result into the lambda's body. It is not wrapped in extract_argument, so an
    // exception raised inside the function reaches the caller as it is.
    LExpr lambda = extract_expression_like(func.get()).take();
    return expression_into_pyobject(
        LExpr(Expr::make(ast::node::GenArray{std::move(lambda), std::move(shape), LaTeXMetadata()}), span));
  });
}

PyObject* gendict_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static constexpr Signature<2> signature{"gendict", {required("func"), required("keys")}};
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    PyRef func = callable_argument("func", bound[0]);
    // The keys are converted before the callable is run below, for the same reason as the shape in
    // genarray.
    LExpr keys = expression_argument("keys", bound[1]);
    const SrcSpan span = current_source_span();
    LExpr lambda = extract_expression_like(func.get()).take();
    // GenDict takes the keys first and the lambda second, the reverse of the Python parameters and
    // of GenArray. Both are LExpr, so swapping them would still compile.
    return expression_into_pyobject(
        LExpr(Expr::make(ast::node::GenDict{std::move(keys), std::move(lambda), LaTeXMetadata()}), span));
  });
}

template <class F>
PyCFunction as_cfunction(F* function) {
  // PyMethodDef stores a two-parameter PyCFunction, while these functions take four. The flags in
  // the table tell the interpreter the real type, which it restores before calling. Going through
  // `void (*)()` keeps compilers from warning about the mismatched cast.
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// The flags must match the four-parameter form. Keyword values follow the positional ones in
// `args`: `max(x, axis=0)` arrives as args = {x, 0}, nargs = 1, kwnames = ("axis",).
constexpr int kFastcall = METH_FASTCALL | METH_KEYWORDS;
using Op = ast::UnaryNumericOp;
using Fold = ast::OverloadedFoldOp;

#define CORVANE_ELEMENTARY(id, op, text, what)                                                      \
  {text, as_cfunction(&one_operand<&unary<Op::op>, id, kExpr>), kFastcall,                          \
   CORVANE_ELEMENTARY_FUNCTION_DOC(text, what)}

// In the module's registration order.
PyMethodDef functions[] = {
    CORVANE_ELEMENTARY(kAbs, Abs, "abs", "the absolute value of"),
    CORVANE_ELEMENTARY(kCeil, Ceil, "ceil", "the ceiling of"),
    {"floor", as_cfunction(&one_operand<&unary<Op::Floor>, kFloor, kExpr>), kFastcall, "floor(expr)\n--\n\n"},
    CORVANE_ELEMENTARY(kLog2, Log2, "log2", "the binary logarithm of"),
    CORVANE_ELEMENTARY(kLog10, Log10, "log10", "the decimal logarithm of"),
    CORVANE_ELEMENTARY(kLn, Ln, "ln", "the natural logarithm of"),
    {"min", as_cfunction(&min_max_function<Fold::Min>), kFastcall, kMinFunctionDoc},
    {"max", as_cfunction(&min_max_function<Fold::Max>), kFastcall, kMaxFunctionDoc},
    {"map", as_cfunction(&map_function), kFastcall, kMapFunctionDoc},
    {"genarray", as_cfunction(&genarray_function), kFastcall, kGenarrayFunctionDoc},
    {"gendict", as_cfunction(&gendict_function), kFastcall, kGendictFunctionDoc},
    {"sum", as_cfunction(&fold_function<Fold::Sum>), kFastcall, kSumFunctionDoc},
    {"prod", as_cfunction(&fold_function<Fold::Prod>), kFastcall, "prod(operand, *args, axis=None)\n--\n\n"},
    CORVANE_ELEMENTARY(kCos, Cos, "cos", "the cosine of"),
    CORVANE_ELEMENTARY(kSin, Sin, "sin", "the sine of"),
    CORVANE_ELEMENTARY(kTan, Tan, "tan", "the tangent of"),
    CORVANE_ELEMENTARY(kCosh, Cosh, "cosh", "the hyperbolic cosine of"),
    CORVANE_ELEMENTARY(kSinh, Sinh, "sinh", "the hyperbolic sine of"),
    CORVANE_ELEMENTARY(kTanh, Tanh, "tanh", "the hyperbolic tangent of"),
    CORVANE_ELEMENTARY(kAcos, Acos, "acos", "the arccosine of"),
    CORVANE_ELEMENTARY(kAsin, Asin, "asin", "the arcsine of"),
    CORVANE_ELEMENTARY(kAtan, Atan, "atan", "the arctangent of"),
    CORVANE_ELEMENTARY(kAcosh, Acosh, "acosh", "the hyperbolic arccosine of"),
    CORVANE_ELEMENTARY(kAsinh, Asinh, "asinh", "the hyperbolic arcsine of"),
    CORVANE_ELEMENTARY(kAtanh, Atanh, "atanh", "the hyperbolic arctangent of"),
    CORVANE_ELEMENTARY(kExp, Exp, "exp", "the application of the exponential function on"),
    {"roll", as_cfunction(&roll_function), kFastcall, "roll(operand, shift, *, axis=None)\n--\n\n"},
    {"filter", as_cfunction(&filter_function), kFastcall, kFilterFunctionDoc},
    {"flat_map", as_cfunction(&flat_map_function), kFastcall, kFlatMapFunctionDoc},
    {"set", as_cfunction(&one_operand<&view<ViewKind::ToSet>, kSet, kOperand>), kFastcall, "set(operand)\n--\n\n"},
    {"rows", as_cfunction(&one_operand<&view<ViewKind::Rows>, kRows, kArray>), kFastcall, kRowsFunctionDoc},
    {"indices", as_cfunction(&one_operand<&view<ViewKind::Indices>, kIndices, kArray>), kFastcall, kIndicesFunctionDoc},
    {"enumerate", as_cfunction(&one_operand<&view<ViewKind::Enumerate>, kEnumerate, kOperand>), kFastcall,
     kEnumerateFunctionDoc},
    {"unique", as_cfunction(&one_operand<&view<ViewKind::Unique>, kUnique, kOperand>), kFastcall, kUniqueFunctionDoc},
    {"ndenumerate", as_cfunction(&one_operand<&view<ViewKind::NDEnumerate>, kNDEnumerate, kOperand>), kFastcall,
     kNdenumerateFunctionDoc},
    {"keys", as_cfunction(&one_operand<&dict_view<ast::DictOpKind::Keys>, kKeys, kDictionary>), kFastcall,
     kKeysFunctionDoc},
    {"values", as_cfunction(&one_operand<&dict_view<ast::DictOpKind::Values>, kValues, kDictionary>), kFastcall,
     kValuesFunctionDoc},
    {"items", as_cfunction(&one_operand<&dict_view<ast::DictOpKind::Items>, kItems, kDictionary>), kFastcall,
     kItemsFunctionDoc},
    {"product", as_cfunction(&product_function), kFastcall, kProductFunctionDoc},
    {"count", as_cfunction(&count_function), kFastcall, kCountFunctionDoc},
    {"diff", as_cfunction(&binary_logical<ast::BinaryLogicalOp::Diff, kDiff>), kFastcall, "diff(lhs, rhs)\n--\n\n"},
    {"range", as_cfunction(&range_function), kFastcall, "range(*args)\n--\n\n"},
    {"neg", as_cfunction(&one_operand<&unary<Op::Neg>, kNeg, kExpr>), kFastcall, "neg(expr)\n--\n\n"},
    CORVANE_ELEMENTARY(kSqrt, Sqrt, "sqrt", "the square root of"),
    {"band", as_cfunction(&binary_logical<ast::BinaryLogicalOp::And, kBand>), kFastcall, "band(lhs, rhs)\n--\n\n"},
    {"bor", as_cfunction(&binary_logical<ast::BinaryLogicalOp::Or, kBor>), kFastcall, "bor(lhs, rhs)\n--\n\n"},
    {"xor", as_cfunction(&binary_logical<ast::BinaryLogicalOp::Xor, kXor>), kFastcall, "xor(lhs, rhs)\n--\n\n"},
    {"bnot", as_cfunction(&one_operand<&bnot_body, kBnot, kExpr>), kFastcall, "bnot(expr)\n--\n\n"},
};
#undef CORVANE_ELEMENTARY

// A row lost or added by accident stops the build here. The table has no null terminator, because
// it is walked by its own size and not handed to the interpreter as a whole.
static_assert(std::size(functions) == 48);

}  // namespace

void add_expression_functions(PyObject* module) {
  // The loop variable is a reference because a Python function object keeps pointing to its
  // PyMethodDef. The address has to be that of the static table entry, not of a copy that ends
  // with the iteration.
  for (PyMethodDef& function : functions) module_add_function(module, &function);
}

}  // namespace corvane::python
