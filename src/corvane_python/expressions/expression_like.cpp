// The conversion of Python values into located expressions. Containers are
// walked with an explicit stack of frames, so a list, tuple or dictionary
// nested to any depth converts without recursion on the C stack; only a
// callable (which runs Python code) re-enters the conversion through
// Python itself.
#include "corvane_python/expressions/expression_like.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/binding/type_name.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_helpers.h"
#include "support/nonce.h"

namespace corvane::python {
namespace {

// Constant-initialised, so registrations from other files' static
// initialisers may run in any order relative to this file's.
std::array<ExpressionLikeHook, 4> hooks{};

const ExpressionLikeHook& hook_of(ExpressionLikeClass which) { return hooks[static_cast<std::size_t>(which)]; }

PyTypeObject* hook_type(ExpressionLikeClass which) noexcept {
  const ExpressionLikeHook& hook = hook_of(which);
  if (hook.cls == nullptr) return nullptr;
  try {
    return hook.cls().type_object();
  } catch (...) {
    PyErr_Clear();
    return nullptr;
  }
}

ast::UserExpr at_caller(ast::LExpr value) {
  value.src_span = current_source_span();
  return ast::UserExpr(std::move(value));
}

ast::LExpr make_node_at_caller(ast::Expr node) { return ast::LExpr(std::move(node), current_source_span()); }

[[noreturn]] void raise_not_an_expression(PyObject* object) {
  std::optional<std::string> name = type_name_or_nothing(object);
  const TemplateField fields[] = {{"type_name", name ? *name : std::string(Py_TYPE(object)->tp_name)}};
  raise_python_layer_error(PythonLayerError::NotAnExpression, fields);
}

[[noreturn]] void raise_invalid_tuple_element(PyObject* element, std::size_t index) {
  const TemplateField fields[] = {{"index", std::to_string(index)},
                                  {"type_name", type_name_or_nothing(element).value_or("<unknown>")}};
  raise_python_layer_error(PythonLayerError::InvalidTupleOfExpressions, fields);
}

// A NumPy array of one or more dimensions converts as the sequence it is,
// never through the scalar conversion its size-one instances also offer.
bool is_multi_dimensional_array(PyObject* object) {
  std::string_view name = Py_TYPE(object)->tp_name;
  if (name != "numpy.ndarray") return false;
  PyRef ndim = PyRef::steal(PyObject_GetAttrString(object, "ndim"));
  if (!ndim) {
    PyErr_Clear();
    return false;
  }
  long n = PyLong_AsLong(ndim.get());
  if (n == -1 && PyErr_Occurred()) PyErr_Clear();
  return n > 0;
}

// The reference of a model object at the caller's span, when the object is
// an instance of that class and can be read.
std::optional<ast::UserExpr> model_reference_at_caller(ExpressionLikeClass which, PyObject* object) {
  std::optional<ast::UserExpr> reference = model_reference(which, object);
  if (!reference) return std::nullopt;
  return at_caller(std::move(*reference).take());
}

bool is_model_instance(PyObject* object) {
  for (auto which : {ExpressionLikeClass::CategoryLabel, ExpressionLikeClass::DecisionVar, ExpressionLikeClass::NamedExpr,
                     ExpressionLikeClass::Placeholder}) {
    if (is_expression_like_instance(which, object)) return true;
  }
  return false;
}

// Where the tests of one value start: at the first, at the dictionary test
// (after a failed sequence reading), or at the callable test (after a
// failed slice reading).
enum class FirstTest : std::uint8_t { Expression, Dict, Callable };

// What a step hands to the frame below it, or what a frame asks for.
struct Outcome {
  enum class Kind : std::uint8_t { Value, Failure, Child, Retry } kind;
  ast::LExpr value;    // Value
  PyRef object;        // Child: the object to convert; Retry: the object to convert again
  FirstTest from = FirstTest::Expression;  // Retry

  static Outcome done(ast::LExpr v) { return Outcome{Kind::Value, std::move(v), {}, FirstTest::Expression}; }
  static Outcome failure() { return Outcome{Kind::Failure, {}, {}, FirstTest::Expression}; }
  static Outcome child(PyRef o) { return Outcome{Kind::Child, {}, std::move(o), FirstTest::Expression}; }
  static Outcome retry(PyRef o, FirstTest from) { return Outcome{Kind::Retry, {}, std::move(o), from}; }
};

// One container or callable whose conversion is under way.
struct Frame {
  enum class Kind : std::uint8_t { Tuple, Sequence, Dict, Slice, Callable };
  Frame(Kind k, PyRef o) : kind(k), object(std::move(o)), identity(object.get()) {}

  Kind kind;
  PyRef object;
  PyObject* identity;  // the object, also after `object` was moved out
  // Tuple: the next index; Dict: the next key's index; Slice: the next part.
  Py_ssize_t next = 0;
  std::vector<ast::LExpr> items;
  PyRef current;  // Tuple: the element being converted; Dict: the value of the current key
  // Sequence
  PyRef iterator;
  // Dict
  PyRef keys;
  Py_ssize_t size = 0;
  bool at_value = false;
  ast::LExpr key;
  ast::DictEntries entries;
  // Slice
  std::array<std::optional<ast::LExpr>, 3> parts;
  // Callable
  std::vector<LambdaParam> params;
};

Outcome fail_now() { return Outcome::failure(); }

class Converter {
 public:
  ast::LExpr run(PyObject* root);

 private:
  Outcome begin(PyRef object, FirstTest from);
  Outcome advance(Frame& frame);
  Outcome feed(Frame& frame, Outcome child);
  Outcome begin_callable(PyRef object);
  Outcome finish_callable(Frame& frame, ast::LExpr body);

  Frame& push(Frame::Kind kind, PyRef object) {
    active_.insert(object.get());
    return stack_.emplace_back(kind, std::move(object));
  }
  void pop() {
    active_.erase(stack_.back().identity);
    stack_.pop_back();
  }

  std::vector<Frame> stack_;
  // The containers and callables under conversion: one met again inside
  // itself (a list that holds itself) would never end.
  std::unordered_set<PyObject*> active_;
};

ast::LExpr Converter::run(PyObject* root) {
  Outcome next = begin(PyRef::new_ref(root), FirstTest::Expression);
  for (;;) {
    switch (next.kind) {
      case Outcome::Kind::Child:
        next = begin(std::move(next.object), FirstTest::Expression);
        continue;
      case Outcome::Kind::Retry:
        next = begin(std::move(next.object), next.from);
        continue;
      case Outcome::Kind::Value:
      case Outcome::Kind::Failure:
        if (stack_.empty()) {
          if (next.kind == Outcome::Kind::Failure) throw PythonErrorSet{};
          return std::move(next.value);
        }
        next = feed(stack_.back(), std::move(next));
        continue;
    }
  }
}

Outcome Converter::begin(PyRef object, FirstTest from) {
  PyObject* o = object.get();
  if (active_.contains(o)) {
    try {
      raise_not_an_expression(o);
    } catch (const PythonErrorSet&) {
      return fail_now();
    }
  }
  if (from == FirstTest::Expression) {
    // Numbers first: no class of the earlier tests derives from int or
    // float (they are all final), so the order is kept.
    if (PyLong_Check(o) || PyFloat_Check(o)) {
      try {
        return Outcome::done(extract_literal(o));
      } catch (const PythonErrorSet&) {
        PyErr_Clear();
      }
    }
    if (const ast::UserExpr* held = expression_value(o)) return Outcome::done(held->get());
    if (auto label = model_reference_at_caller(ExpressionLikeClass::CategoryLabel, o)) {
      return Outcome::done(std::move(*label).take());
    }
    if (!is_multi_dimensional_array(o) && !is_model_instance(o)) {
      try {
        return Outcome::done(extract_literal(o));
      } catch (const PythonErrorSet&) {
        PyErr_Clear();
      }
    }
    for (auto which : {ExpressionLikeClass::DecisionVar, ExpressionLikeClass::NamedExpr, ExpressionLikeClass::Placeholder}) {
      if (auto reference = model_reference_at_caller(which, o)) return Outcome::done(std::move(*reference).take());
    }
    if (PyTuple_Check(o)) {
      Frame& f = push(Frame::Kind::Tuple, std::move(object));
      f.items.reserve(static_cast<std::size_t>(PyTuple_GET_SIZE(f.object.get())));
      return advance(f);
    }
    if (!PyUnicode_Check(o) && PySequence_Check(o)) {
      PyRef iterator = PyRef::steal(PyObject_GetIter(o));
      if (iterator) {
        Py_ssize_t length = PyObject_Size(o);
        if (length < 0) PyErr_Clear();
        Frame& f = push(Frame::Kind::Sequence, std::move(object));
        f.iterator = std::move(iterator);
        // The length only sizes the result; a claimed length is not trusted
        // with an allocation of any size.
        f.items.reserve(static_cast<std::size_t>(std::clamp<Py_ssize_t>(length, 0, 1 << 16)));
        return advance(f);
      }
      PyErr_Clear();
    }
  }
  if (from != FirstTest::Callable) {
    if (PyDict_Check(o)) {
      PyRef keys = PyRef::steal(PyDict_Keys(o));
      if (!keys) return fail_now();
      Frame& f = push(Frame::Kind::Dict, std::move(object));
      f.keys = std::move(keys);
      f.size = PyDict_Size(f.object.get());
      return advance(f);
    }
    if (PySlice_Check(o)) {
      push(Frame::Kind::Slice, std::move(object));
      return advance(stack_.back());
    }
  }
  if (PyCallable_Check(o)) return begin_callable(std::move(object));
  try {
    raise_not_an_expression(o);
  } catch (const PythonErrorSet&) {
    return fail_now();
  }
}

Outcome Converter::advance(Frame& f) {
  switch (f.kind) {
    case Frame::Kind::Tuple: {
      if (f.next < PyTuple_GET_SIZE(f.object.get())) {
        f.current = PyRef::new_ref(PyTuple_GET_ITEM(f.object.get(), f.next));
        ++f.next;
        return Outcome::child(f.current);
      }
      ast::LExpr done = make_node_at_caller(ast::Expr::make(ast::node::Tuple{std::move(f.items), ast::LaTeXMetadata()}));
      pop();
      return Outcome::done(std::move(done));
    }
    case Frame::Kind::Sequence: {
      PyRef item = PyRef::steal(PyIter_Next(f.iterator.get()));
      if (item) return Outcome::child(std::move(item));
      if (PyErr_Occurred()) {
        PyErr_Clear();
        PyRef object = std::move(f.object);
        pop();
        return Outcome::retry(std::move(object), FirstTest::Dict);
      }
      ast::LExpr done = make_node_at_caller(ast::Expr::make(ast::node::List{std::move(f.items), ast::LaTeXMetadata()}));
      pop();
      return Outcome::done(std::move(done));
    }
    case Frame::Kind::Dict: {
      // A callable among the entries may change the dictionary: the walk
      // stops with an error rather than read a dictionary that moved.
      if (PyDict_Size(f.object.get()) != f.size) {
        PyErr_SetString(PyExc_RuntimeError, "dictionary changed size during iteration");
        pop();
        return fail_now();
      }
      if (f.next < PyList_GET_SIZE(f.keys.get())) {
        PyObject* key = PyList_GET_ITEM(f.keys.get(), f.next);
        PyObject* value = PyDict_GetItemWithError(f.object.get(), key);  // borrowed
        if (value == nullptr) {
          if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "dictionary keys changed during iteration");
          pop();
          return fail_now();
        }
        f.current = PyRef::new_ref(value);
        f.at_value = false;
        return Outcome::child(PyRef::new_ref(key));
      }
      ast::LExpr done = make_node_at_caller(ast::Expr::make(ast::node::Dict{std::move(f.entries), ast::LaTeXMetadata()}));
      pop();
      return Outcome::done(std::move(done));
    }
    case Frame::Kind::Slice: {
      auto* slice = reinterpret_cast<PySliceObject*>(f.object.get());
      while (f.next < 3) {
        PyObject* part = f.next == 0 ? slice->start : f.next == 1 ? slice->stop : slice->step;
        ++f.next;
        if (part != Py_None) return Outcome::child(PyRef::new_ref(part));
      }
      ast::SrcSpan span = current_source_span();
      ast::SliceSpec spec{std::move(f.parts[0]), std::move(f.parts[1]), std::move(f.parts[2])};
      ast::LExpr done(ast::Expr::make(ast::node::Slice{ast::Located<ast::SliceSpec>(std::move(spec), span),
                                                       ast::LaTeXMetadata()}),
                      span);
      pop();
      return Outcome::done(std::move(done));
    }
    case Frame::Kind::Callable:
      break;
  }
  throw InternalError("expression conversion: a frame asked for a child it does not have");
}

Outcome Converter::feed(Frame& f, Outcome child) {
  const bool failed = child.kind == Outcome::Kind::Failure;
  switch (f.kind) {
    case Frame::Kind::Tuple:
      if (failed) {
        PyErr_Clear();
        PyRef element = std::move(f.current);
        const auto index = static_cast<std::size_t>(f.next - 1);
        pop();
        try {
          raise_invalid_tuple_element(element.get(), index);
        } catch (const PythonErrorSet&) {
          return fail_now();
        }
      }
      f.items.push_back(std::move(child.value));
      return advance(f);
    case Frame::Kind::Sequence:
      if (failed) {
        PyErr_Clear();
        PyRef object = std::move(f.object);
        pop();
        return Outcome::retry(std::move(object), FirstTest::Dict);
      }
      f.items.push_back(std::move(child.value));
      return advance(f);
    case Frame::Kind::Dict:
      if (failed) {
        pop();
        return fail_now();
      }
      if (!f.at_value) {
        f.key = std::move(child.value);
        f.at_value = true;
        return Outcome::child(std::move(f.current));
      }
      f.entries.insert_or_assign(std::move(f.key), std::move(child.value));
      ++f.next;
      return advance(f);
    case Frame::Kind::Slice: {
      if (failed) {
        PyErr_Clear();
        PyRef object = std::move(f.object);
        pop();
        return Outcome::retry(std::move(object), FirstTest::Callable);
      }
      // The part just converted is the one before `next`.
      f.parts[static_cast<std::size_t>(f.next - 1)] = std::move(child.value);
      return advance(f);
    }
    case Frame::Kind::Callable:
      if (failed) {
        pop();
        return fail_now();
      }
      return finish_callable(f, std::move(child.value));
  }
  throw InternalError("expression conversion: a frame of an unknown kind");
}

// A plain Python function's parameter names read from its code object, in
// the order a signature lists them: positional, *args, keyword-only,
// **kwargs. Importing inspect costs the first lambda of a process about
// 10 ms, and each signature a few microseconds more; a model's lambdas are
// almost always plain functions. Anything inspect could answer otherwise
// (a __signature__ or __wrapped__ attribute, which it follows) takes the
// general path.
std::optional<std::vector<std::string>> plain_function_parameter_names(PyObject* callable) {
  if (!PyFunction_Check(callable)) return std::nullopt;
  PyObject* dict = reinterpret_cast<PyFunctionObject*>(callable)->func_dict;
  if (dict != nullptr && (PyDict_GetItemString(dict, "__signature__") != nullptr ||
                          PyDict_GetItemString(dict, "__wrapped__") != nullptr)) {
    return std::nullopt;
  }
  PyCodeObject* code = reinterpret_cast<PyCodeObject*>(PyFunction_GET_CODE(callable));
  PyRef varnames = check(PyCode_GetVarnames(code));
  if (!PyTuple_Check(varnames.get())) return std::nullopt;
  const Py_ssize_t positional = code->co_argcount;
  const Py_ssize_t keyword_only = code->co_kwonlyargcount;
  const bool var_positional = (code->co_flags & CO_VARARGS) != 0;
  const bool var_keyword = (code->co_flags & CO_VARKEYWORDS) != 0;
  const Py_ssize_t total = positional + keyword_only + (var_positional ? 1 : 0) + (var_keyword ? 1 : 0);
  if (PyTuple_GET_SIZE(varnames.get()) < total) return std::nullopt;
  auto name_at = [&](Py_ssize_t i) { return extract_string(PyTuple_GET_ITEM(varnames.get(), i)); };
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(total));
  for (Py_ssize_t i = 0; i < positional; ++i) names.push_back(name_at(i));
  if (var_positional) names.push_back(name_at(positional + keyword_only));
  for (Py_ssize_t i = positional; i < positional + keyword_only; ++i) names.push_back(name_at(i));
  if (var_keyword) names.push_back(name_at(positional + keyword_only + (var_positional ? 1 : 0)));
  return names;
}

// The parameter names of a callable's signature, in order.
std::vector<std::string> signature_parameter_names(PyObject* callable) {
  if (std::optional<std::vector<std::string>> plain = plain_function_parameter_names(callable)) {
    return *std::move(plain);
  }
  PyRef inspect = check(PyImport_ImportModule("inspect"));
  PyRef signature = check(PyObject_CallMethod(inspect.get(), "signature", "O", callable));
  PyRef parameters = check(PyObject_GetAttrString(signature.get(), "parameters"));
  if (!PyMapping_Check(parameters.get())) {
    PyErr_SetString(PyExc_TypeError, "the parameters of a signature are not a mapping");
    throw PythonErrorSet{};
  }
  PyRef keys = check(PyMapping_Keys(parameters.get()));
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(PyList_GET_SIZE(keys.get())));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(keys.get()); ++i) {
    names.push_back(extract_string(PyList_GET_ITEM(keys.get(), i)));
  }
  return names;
}

Outcome Converter::begin_callable(PyRef object) {
  try {
    std::vector<std::string> names = signature_parameter_names(object.get());
    if (names.empty()) raise_python_layer_error(PythonLayerError::CallableWithoutArguments, {});
    Xoshiro256StarStar generator = Xoshiro256StarStar::from_nonce(Nonce::fresh());
    std::vector<LambdaParam> params;
    params.reserve(names.size());
    PyRef args = check(PyTuple_New(static_cast<Py_ssize_t>(names.size())));
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string fresh_text = names[i] + "_" + std::to_string(generator.next());
      LambdaParam param{HeldSymbol::fresh(fresh_text), Symbol::intern(names[i])};
      PyRef variable = expression_into_pyobject(ast::make_fvar(param.fresh));
      PyTuple_SET_ITEM(args.get(), static_cast<Py_ssize_t>(i), variable.release());
      params.push_back(param);
    }
    PyRef result = check(PyObject_Call(object.get(), args.get(), nullptr));
    Frame& f = push(Frame::Kind::Callable, std::move(object));
    f.params = std::move(params);
    return Outcome::child(std::move(result));
  } catch (const PythonErrorSet&) {
    return fail_now();
  }
}

Outcome Converter::finish_callable(Frame& f, ast::LExpr body) {
  ast::Expr lam = f.params.size() == 1 ? lambda_of_param(f.params[0], std::nullopt, std::move(body))
                                       : lambda_of_params(f.params, std::nullopt, std::move(body));
  pop();
  return Outcome::done(make_node_at_caller(std::move(lam)));
}

}  // namespace

void register_expression_like(ExpressionLikeClass which, ExpressionLikeHook hook) noexcept {
  hooks[static_cast<std::size_t>(which)] = hook;
}

bool is_expression_like_instance(ExpressionLikeClass which, PyObject* object) noexcept {
  PyTypeObject* type = hook_type(which);
  return type != nullptr && PyObject_TypeCheck(object, type);
}

std::optional<ast::UserExpr> model_reference(ExpressionLikeClass which, PyObject* object) {
  if (!is_expression_like_instance(which, object)) return std::nullopt;
  const ExpressionLikeHook& hook = hook_of(which);
  if (hook.reference == nullptr) return std::nullopt;
  return hook.reference(object);
}

ast::UserExpr extract_expression_like(PyObject* object) {
  // The common operands first: an Expression and a plain number.
  if (const ast::UserExpr* held = expression_value(object)) return *held;
  Converter converter;
  return ast::UserExpr(converter.run(object));
}

std::optional<ast::UserExpr> try_extract_expression_like(PyObject* object) {
  try {
    return extract_expression_like(object);
  } catch (const PythonErrorSet&) {
    PyErr_Clear();
    return std::nullopt;
  }
}

ast::Located<ast::SliceSpec> extract_slice(PyObject* slice) {
  if (!PySlice_Check(slice)) {
    PyErr_Format(PyExc_TypeError, "'%.200s' object cannot be converted to 'PySlice'", Py_TYPE(slice)->tp_name);
    throw PythonErrorSet{};
  }
  auto* s = reinterpret_cast<PySliceObject*>(slice);
  auto part = [](PyObject* value) -> std::optional<ast::LExpr> {
    if (value == Py_None) return std::nullopt;
    return extract_expression_like(value).take();
  };
  ast::SliceSpec spec;
  spec.start = part(s->start);
  spec.stop = part(s->stop);
  spec.step = part(s->step);
  return ast::Located<ast::SliceSpec>(std::move(spec), current_source_span());
}

}  // namespace corvane::python
