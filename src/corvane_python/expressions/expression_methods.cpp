// The method tables of the expression-like classes, generated from one
// template per receiver rule: `Expression` hands over a copy of its value,
// the model classes the reference that names them, located where they were
// declared. Each method converts its arguments and calls the shared body.
#include "corvane_python/expressions/expression_methods.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_python/binding/py_class.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/decision_var_class.h"
#include "corvane_python/expressions/expression_arguments.h"
#include "corvane_python/expressions/expression_bodies.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/expressions/named_expr_class.h"
#include "corvane_python/expressions/placeholder_class.h"
#include "corvane_python/stubs/expression_docs.h"

namespace corvane::python {
namespace {

using ast::LExpr;

// Receiver rules: `class_name` names the class in argument-matching
// messages; `reference(self)` is the receiver's expression value, or the
// binding layer's TypeError naming the class for an object of another one.
struct ExpressionReceiver {
  static constexpr std::string_view class_name = "Expression";
  // Returns by value, so the body can consume the tree while the Python object keeps its own.
  static LExpr reference(PyObject* self) { return expression_receiver(self).get(); }
};

// Turns a model object into its reference expression in two steps. The downcast result is dropped
// because the call is made only for its TypeError on an object of another class. Once that has
// passed, an empty answer from model_reference can only mean that the object could not be read.
template <ExpressionLikeClass Which, PyClass& (*Class)()>
LExpr model_receiver(PyObject* self) {
  (void)downcast(Class(), self);
  std::optional<ast::UserExpr> reference = model_reference(Which, self);
  if (!reference) {
    // The hook reports an unreadable object with no Python error pending, so one has to be set
    // before PythonErrorSet is thrown, as that exception promises a pending error.
    PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
    throw PythonErrorSet{};
  }
  return std::move(*reference).take();
}

struct NamedExprReceiver {
  static constexpr std::string_view class_name = "NamedExpr";
  static LExpr reference(PyObject* self) {
    // The tag and the accessor must name the same class. With a mismatched pair the downcast would
    // accept the object, model_reference would give nothing, and the caller would see the borrow
    // error instead of a type error.
    return model_receiver<ExpressionLikeClass::NamedExpr, &named_expr_class>(self);
  }
};

struct PlaceholderReceiver {
  static constexpr std::string_view class_name = "Placeholder";
  static LExpr reference(PyObject* self) {
    return model_receiver<ExpressionLikeClass::Placeholder, &placeholder_class>(self);
  }
};

struct DecisionVarReceiver {
  static constexpr std::string_view class_name = "DecisionVar";
  static LExpr reference(PyObject* self) {
    return model_receiver<ExpressionLikeClass::DecisionVar, &decision_var_class>(self);
  }
};

struct CategoryLabelReceiver {
  static constexpr std::string_view class_name = "CategoryLabel";
  // For a label the reference is an IterCategoryLabels node, not the FVar that stands for the
  // other model classes.
  static LExpr reference(PyObject* self) {
    return model_receiver<ExpressionLikeClass::CategoryLabel, &category_label_class>(self);
  }
};

// "Class.method", how argument-matching messages name a method.
std::string qualified_name(std::string_view class_name, std::string_view method) {
  // For example, "Expression" and "diff" give "Expression.diff".
  std::string text(class_name);
  text += '.';
  text += method;
  return text;
}

// The methods of one receiver rule R.
template <class R>
struct Methods {
  // The operation is a template argument because a method table entry holds only a function
  // pointer, so each operation needs a function of its own. METH_NOARGS has the interpreter reject
  // arguments itself and pass null as the second parameter, which is why nothing is bound here.
  // All work happens inside guard, since the interpreter calls this as a C function and no C++
  // exception may reach it.
  template <ast::UnaryNumericOp Op>
  static PyObject* unary(PyObject* self, PyObject*) {
    return guard([&] { return expression_into_pyobject(unary_numeric_body(Op, R::reference(self))); });
  }

  static PyObject* bnot(PyObject* self, PyObject*) {
    return guard([&] { return expression_into_pyobject(bnot_body(R::reference(self))); });
  }

  template <ViewKind Kind>
  static PyObject* view(PyObject* self, PyObject*) {
    return guard([&] { return expression_into_pyobject(view_body(Kind, R::reference(self))); });
  }

  template <ast::DictOpKind Kind>
  static PyObject* dict_view(PyObject* self, PyObject*) {
    return guard([&] { return expression_into_pyobject(dict_view_body(Kind, R::reference(self))); });
  }

  static PyObject* diff(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&] {
      // Built on the first call and kept, one string for each receiver class, while the signature
      // object is made anew on every call.
      static const std::string name = qualified_name(R::class_name, "diff");
      const Signature<1> signature{name, {required("rhs")}};
      auto bound = signature.bind(call_args(args, nargs, kwnames));
      // The order decides which error the caller sees: first a mismatch of the arguments, then a
      // bad receiver, then a bad operand. Separate statements fix it, as C++ leaves the evaluation
      // order of function arguments open.
      LExpr receiver = R::reference(self);
      LExpr rhs = expression_argument("rhs", bound[0]);
      return expression_into_pyobject(
          binary_logical_body(ast::BinaryLogicalOp::Diff, std::move(receiver), std::move(rhs)));
    });
  }

  // map, flat_map and filter: `Name` is the parameter's name.
  template <LExpr (*Body)(PyObject*, LExpr), const std::string_view& Method, const std::string_view& Name>
  static PyObject* comprehension(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&] {
      static const std::string name = qualified_name(R::class_name, Method);
      // Name is also the keyword that callers may use: an Expression accepts filter(predicate=f),
      // a category label filter(func=f).
      const Signature<1> signature{name, {required(Name)}};
      auto bound = signature.bind(call_args(args, nargs, kwnames));
      LExpr receiver = R::reference(self);
      // Owns the callable until Body, which receives only a raw pointer, has returned.
      PyRef func = callable_argument(Name, bound[0]);
      return expression_into_pyobject(Body(func.get(), std::move(receiver)));
    });
  }

  static PyObject* roll(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&] {
      static const std::string name = qualified_name(R::class_name, "roll");
      // The slots follow the declaration order: bound[0] is shift, given by position or by name,
      // and bound[1] is axis, given by name only.
      const Signature<2> signature{name, {required("shift"), keyword_only("axis")}};
      auto bound = signature.bind(call_args(args, nargs, kwnames));
      LExpr receiver = R::reference(self);
      // The axis is read here while shift goes to roll_body as the bare Python object, so a bad
      // axis is reported before a bad shift. A roll takes at most one axis, unlike the folds with
      // their Axes.
      const std::optional<std::uint64_t> axis = roll_axis_argument(bound[1]);
      return expression_into_pyobject(roll_body(std::move(receiver), bound[0], axis));
    });
  }

  template <ast::OverloadedFoldOp Op>
  static PyObject* fold(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&] {
      // Any operation other than Sum would be called "prod" in messages, so this template fits Sum
      // and Prod only.
      static const std::string name =
          qualified_name(R::class_name, Op == ast::OverloadedFoldOp::Sum ? "sum" : "prod");
      // Unlike in roll, max and min, axis may be positional here: sum(0) and sum(axis=0) bind the
      // same slot.
      const Signature<1> signature{name, {optional("axis")}};
      auto bound = signature.bind(call_args(args, nargs, kwnames));
      LExpr receiver = R::reference(self);
      Axes axes = axes_argument(bound[0]);
      return expression_into_pyobject(numeric_fold_body(Op, std::move(receiver), std::move(axes)));
    });
  }

  // max and min: the receiver, as a new Expression object, heads the
  // operands that the body counts and converts.
  template <ast::OverloadedFoldOp Op>
  static PyObject* min_max(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&] {
      // Serves Max and Min only, as any other operation would be named "min".
      static const std::string name =
          qualified_name(R::class_name, Op == ast::OverloadedFoldOp::Max ? "max" : "min");
      // The final true lets further positional arguments through into bound.extra. That is why
      // axis must be given by name: in x.max(y, 0) the 0 is an operand, not an axis.
      const Signature<1> signature{name, {keyword_only("axis")}, true};
      auto bound = signature.bind(call_args(args, nargs, kwnames));
      LExpr receiver = R::reference(self);
      Axes axes = axes_argument(bound[0]);
      // The body takes Python objects, so the receiver is wrapped again. Passing self instead
      // would locate a model object at the caller's span, whereas converting an Expression keeps
      // the span it carries, here the declaration's. head must outlive the call, because operands
      // holds raw pointers.
      PyRef head = expression_into_pyobject(std::move(receiver));
      std::vector<PyObject*> operands{head.get()};
      // x.max(a, b) yields the operands x, a, b in that order, and x.max() yields x alone.
      operands.insert(operands.end(), bound.extra.begin(), bound.extra.end());
      return expression_into_pyobject(min_max_body(Op, operands, axes));
    });
  }
};

// These are named constants because comprehension takes its names as reference template arguments,
// which must refer to objects with static storage. A string literal cannot be passed there.
constexpr std::string_view kMap = "map";
constexpr std::string_view kFlatMap = "flat_map";
constexpr std::string_view kFilter = "filter";
constexpr std::string_view kFunc = "func";
constexpr std::string_view kPredicate = "predicate";

// Fits a four-parameter function into the two-parameter pointer type of PyMethodDef. The step
// through void (*)() avoids the compiler's warning about mismatched function types. The
// interpreter picks the real call form from the flags, so each use must be paired with kFastcall.
template <class F>
PyCFunction as_cfunction(F* function) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// Arguments arrive as a C array: nargs positional values first, then the keyword values, whose
// names are in the kwnames tuple, null when there are none.
constexpr int kFastcall = METH_FASTCALL | METH_KEYWORDS;
// Python finds the end of a method table by its null name, so every table must close with this
// entry.
constexpr PyMethodDef kEnd{nullptr, nullptr, 0, nullptr};

// The method groups of one receiver rule, as static tables and blocks.
template <class R>
struct Tables {
  using M = Methods<R>;
  using Op = ast::UnaryNumericOp;

// The word template is required because M depends on R.
#define CORVANE_UNARY(name, op, doc) \
  {name, &M::template unary<Op::op>, METH_NOARGS, doc}
  // The tables are static because Python's method descriptors keep pointers to the entries for as
  // long as the class lives. Each receiver rule has its own set.
  static inline PyMethodDef elementwise[] = {
      CORVANE_UNARY("abs", Abs, kAbsMethodDoc),
      CORVANE_UNARY("sqrt", Sqrt, kSqrtMethodDoc),
      CORVANE_UNARY("sin", Sin, kSinMethodDoc),
      CORVANE_UNARY("cos", Cos, kCosMethodDoc),
      CORVANE_UNARY("tan", Tan, kTanMethodDoc),
      CORVANE_UNARY("asin", Asin, kAsinMethodDoc),
      CORVANE_UNARY("acos", Acos, kAcosMethodDoc),
      CORVANE_UNARY("atan", Atan, kAtanMethodDoc),
      CORVANE_UNARY("sinh", Sinh, kSinhMethodDoc),
      CORVANE_UNARY("cosh", Cosh, kCoshMethodDoc),
      CORVANE_UNARY("tanh", Tanh, kTanhMethodDoc),
      CORVANE_UNARY("asinh", Asinh, kAsinhMethodDoc),
      CORVANE_UNARY("acosh", Acosh, kAcoshMethodDoc),
      CORVANE_UNARY("atanh", Atanh, kAtanhMethodDoc),
      CORVANE_UNARY("exp", Exp, kExpMethodDoc),
      CORVANE_UNARY("ln", Ln, kLnMethodDoc),
      CORVANE_UNARY("log10", Log10, kLog10MethodDoc),
      CORVANE_UNARY("log2", Log2, kLog2MethodDoc),
      CORVANE_UNARY("ceil", Ceil, kCeilMethodDoc),
      {"floor", &M::template unary<Op::Floor>, METH_NOARGS, "floor($self)\n--\n\n"},
      kEnd};
#undef CORVANE_UNARY

  // Python reads a documentation string of the form "name(...)\n--\n\n" as the method's text
  // signature, so these two entries offer a signature but no description.
  static inline PyMethodDef logical[] = {
      {"bnot", &M::bnot, METH_NOARGS, "bnot($self)\n--\n\n"},
      {"diff", as_cfunction(&M::diff), kFastcall, "diff($self, rhs)\n--\n\n"},
      kEnd};

  static inline PyMethodDef sequences[] = {
      {"rows", &M::template view<ViewKind::Rows>, METH_NOARGS, kRowsMethodDoc},
      {"indices", &M::template view<ViewKind::Indices>, METH_NOARGS, kIndicesMethodDoc},
      {"enumerate", &M::template view<ViewKind::Enumerate>, METH_NOARGS, kEnumerateMethodDoc},
      {"ndenumerate", &M::template view<ViewKind::NDEnumerate>, METH_NOARGS, kNdenumerateMethodDoc},
      {"unique", &M::template view<ViewKind::Unique>, METH_NOARGS, kUniqueMethodDoc},
      kEnd};

  static inline PyMethodDef dict_views[] = {
      {"keys", &M::template dict_view<ast::DictOpKind::Keys>, METH_NOARGS, kKeysMethodDoc},
      {"values", &M::template dict_view<ast::DictOpKind::Values>, METH_NOARGS, kValuesMethodDoc},
      {"items", &M::template dict_view<ast::DictOpKind::Items>, METH_NOARGS, kItemsMethodDoc},
      kEnd};

  // The attribute name, the constant used in messages and the signature text are separate strings,
  // so renaming a method or its parameter means changing all of them together.
  static inline PyMethodDef comprehensions[] = {
      {"map", as_cfunction(&M::template comprehension<&map_body, kMap, kFunc>), kFastcall, kMapMethodDoc},
      {"filter", as_cfunction(&M::template comprehension<&filter_body, kFilter, kPredicate>), kFastcall,
       kFilterMethodDoc},
      {"flat_map", as_cfunction(&M::template comprehension<&flat_map_body, kFlatMap, kFunc>), kFastcall,
       kFlatMapMethodDoc},
      kEnd};

  // A category label names the predicate of `filter` `func`, and its
  // comprehension methods carry no documentation text.
  static inline PyMethodDef label_comprehensions[] = {
      {"map", as_cfunction(&M::template comprehension<&map_body, kMap, kFunc>), kFastcall, "map($self, func)\n--\n\n"},
      {"filter", as_cfunction(&M::template comprehension<&filter_body, kFilter, kFunc>), kFastcall,
       "filter($self, func)\n--\n\n"},
      {"flat_map", as_cfunction(&M::template comprehension<&flat_map_body, kFlatMap, kFunc>), kFastcall,
       "flat_map($self, func)\n--\n\n"},
      kEnd};

  static inline PyMethodDef reductions[] = {
      {"roll", as_cfunction(&M::roll), kFastcall, "roll($self, shift, *, axis=None)\n--\n\n"},
      {"sum", as_cfunction(&M::template fold<ast::OverloadedFoldOp::Sum>), kFastcall, kSumMethodDoc},
      {"prod", as_cfunction(&M::template fold<ast::OverloadedFoldOp::Prod>), kFastcall,
       "prod($self, axis=None)\n--\n\n"},
      {"max", as_cfunction(&M::template min_max<ast::OverloadedFoldOp::Max>), kFastcall, kMaxMethodDoc},
      {"min", as_cfunction(&M::template min_max<ast::OverloadedFoldOp::Min>), kFastcall, kMinMethodDoc},
      kEnd};

  // Registration passes on only the address of a block, so the blocks have static storage like the
  // tables they wrap.
  static inline MethodBlock elementwise_block{elementwise};
  static inline MethodBlock logical_block{logical};
  static inline MethodBlock sequences_block{sequences};
  static inline MethodBlock dict_views_block{dict_views};
  static inline MethodBlock comprehensions_block{comprehensions};
  static inline MethodBlock label_comprehensions_block{label_comprehensions};
  static inline MethodBlock reductions_block{reductions};
};

// The groups a class takes.
enum Group : unsigned {
  // One bit for each table, so that groups can be combined with | and removed with & ~.
  kElementwise = 1u << 0,
  kLogical = 1u << 1,
  kSequences = 1u << 2,
  kDictViews = 1u << 3,
  kComprehensions = 1u << 4,
  kLabelComprehensions = 1u << 5,
  kReductions = 1u << 6,
};
// Omits kLabelComprehensions, which defines map, filter and flat_map a second time; a class takes
// one of the two comprehension groups. The value is 1 + 2 + 4 + 8 + 16 + 64 = 95, and without
// kLogical it is 93.
constexpr unsigned kEveryExpressionMethod =
    kElementwise | kLogical | kSequences | kDictViews | kComprehensions | kReductions;

// Holds no data: constructing an instance is the whole effect, and it happens during static
// initialisation.
template <class R>
struct RegisterExpressionMethods {
  RegisterExpressionMethods(PyClass& cls, unsigned groups) noexcept {
    using T = Tables<R>;
    // These are run-time tests, so all the tables are instantiated for every receiver rule, and a
    // new method must compile for each of them, even for a class that does not take its group.
    if (groups & kElementwise) cls.register_block(&T::elementwise_block);
    if (groups & kLogical) cls.register_block(&T::logical_block);
    if (groups & kSequences) cls.register_block(&T::sequences_block);
    if (groups & kDictViews) cls.register_block(&T::dict_views_block);
    if (groups & kComprehensions) cls.register_block(&T::comprehensions_block);
    if (groups & kLabelComprehensions) cls.register_block(&T::label_comprehensions_block);
    if (groups & kReductions) cls.register_block(&T::reductions_block);
  }
};

const RegisterExpressionMethods<ExpressionReceiver> expression_methods(expression_class(), kEveryExpressionMethod);
const RegisterExpressionMethods<NamedExprReceiver> named_expr_methods(named_expr_class(), kEveryExpressionMethod);
const RegisterExpressionMethods<PlaceholderReceiver> placeholder_methods(placeholder_class(), kEveryExpressionMethod);
// A decision variable has no logical methods; a category label only the
// comprehensions and the logical ones.
const RegisterExpressionMethods<DecisionVarReceiver> decision_var_methods(decision_var_class(),
                                                                           kEveryExpressionMethod & ~kLogical);
// The mask is 32 + 2 = 34, so the label gets five methods: map, filter, flat_map, bnot and diff.
const RegisterExpressionMethods<CategoryLabelReceiver> category_label_methods(category_label_class(),
                                                                               kLabelComprehensions | kLogical);

}  // namespace

// Empty on purpose: a call from elsewhere makes the linker keep this object file when it sits in a
// static library. The registration objects above have internal linkage, so nothing outside can
// refer to them, and without such a reference their constructors might never be linked in.
void link_expression_methods() {}

}  // namespace corvane::python
