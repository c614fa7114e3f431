// The desugaring walk of the decorator API.
#include "corvane_python/decorator/decorator_desugar.h"

#include <utility>
#include <vector>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/decorator/decorator_comprehension.h"

namespace corvane::python {
namespace {

class Desugarer {
 public:
  Desugarer(const AstModule& ast, const NamingContext& naming, std::string alias, const std::string& source_file)
      : ast_(ast), naming_(naming), context_{ast, std::move(alias), source_file} {}

  const std::string& alias() const { return context_.alias; }

  void walk(PyObject* root) {
    std::vector<Frame> stack;
    stack.push_back(Frame{PyRef::new_ref(root), false});
    std::vector<PyRef> children;
    while (!stack.empty()) {
      Frame frame = std::move(stack.back());
      stack.pop_back();
      PyObject* node = frame.node.get();
      const bool rewritable = ast_.is(node, ast_.assign_type) || ast_.is(node, ast_.ann_assign_type) ||
                              ast_.is(node, ast_.call_type);
      if (frame.after_children) {
        rewrite(node);
        continue;
      }
      // An assignment or call met after an error is not even walked into.
      if (rewritable && !errors_.empty()) continue;
      if (rewritable) stack.push_back(Frame{std::move(frame.node), true});
      children.clear();
      collect_children(node, children);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(Frame{std::move(*it), false});
    }
  }

  PyRef last_error() const { return errors_.empty() ? PyRef() : errors_.back(); }

 private:
  struct Frame {
    PyRef node;
    bool after_children;
  };

  // The syntax nodes in the node's fields, in `_fields` order.
  void collect_children(PyObject* node, std::vector<PyRef>& out) {
    PyRef fields = attribute_of(reinterpret_cast<PyObject*>(Py_TYPE(node)), "_fields");
    if (!PyTuple_Check(fields.get())) return;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(fields.get()); ++i) {
      PyRef value = check(PyObject_GetAttr(node, PyTuple_GET_ITEM(fields.get(), i)));
      if (PyList_Check(value.get())) {
        for (Py_ssize_t k = 0; k < PyList_GET_SIZE(value.get()); ++k) {
          PyObject* item = PyList_GET_ITEM(value.get(), k);
          if (ast_.is_ast(item)) out.push_back(PyRef::new_ref(item));
        }
      } else if (ast_.is_ast(value.get())) {
        out.push_back(std::move(value));
      }
    }
  }

  bool is_comprehension(PyObject* node) const {
    return ast_.is(node, ast_.list_comp_type) || ast_.is(node, ast_.generator_exp_type);
  }

  void rewrite(PyObject* node) {
    if (ast_.is(node, ast_.call_type)) {
      collecting([&] { rewrite_call(node); });
    } else {
      rewrite_assignment(node);
    }
  }

  // Runs a rewrite; an error it raises is collected instead.
  template <class F>
  void collecting(F&& rewrite) {
    try {
      rewrite();
    } catch (const PythonErrorSet&) {
      PendingError pending = PendingError::fetch();
      errors_.push_back(pending.value());
    }
  }

  void rewrite_call(PyObject* call) {
    PyRef func = attribute_of(call, "func");
    PyRef args = list_field(call, "args");
    PyRef keywords = list_field(call, "keywords");
    const Py_ssize_t positional = PyList_GET_SIZE(args.get());
    const Py_ssize_t keyword_count = PyList_GET_SIZE(keywords.get());
    const CalleeClass callee = classify_callee(ast_, naming_, func.get());
    switch (callee) {
      case CalleeClass::Reduction: {
        if (positional != 1 || keyword_count != 0) return;
        PyObject* argument = PyList_GET_ITEM(args.get(), 0);
        if (!is_comprehension(argument)) return;
        PyRef replacement = desugar_reduction_argument(context_, argument);
        check_status(PyList_SetItem(args.get(), 0, replacement.release()));
        return;
      }
      case CalleeClass::Constraint: {
        if (positional != 2 || has_keyword(keywords.get(), "domain")) return;
        PyObject* argument = PyList_GET_ITEM(args.get(), 1);
        if (!is_comprehension(argument)) return;
        TranslatedComprehension t = desugar_comprehension(context_, argument);
        const AstRange domain_range = range_of(t.domain.get());
        PyRef domain = ast_keyword(ast_, "domain", std::move(t.domain), domain_range);
        check_status(PyList_SetItem(args.get(), 1, t.lambda.release()));
        check_status(PyList_Append(keywords.get(), domain.get()));
        return;
      }
      case CalleeClass::ArrayGenerator:
      case CalleeClass::DictGenerator: {
        if (positional != 1) return;
        PyObject* argument = PyList_GET_ITEM(args.get(), 0);
        if (!is_comprehension(argument)) return;
        const char* construct = callee == CalleeClass::ArrayGenerator ? "genarray" : "gendict";
        PyRef replacement = desugar_generator(context_, argument, construct);
        replace_call(call, replacement.get());
        return;
      }
      default:
        return;
    }
  }

  // The call node takes over the replacement's function, arguments,
  // keywords and range; its parent keeps pointing at it.
  void replace_call(PyObject* call, PyObject* replacement) {
    for (const char* field : {"func", "args", "keywords"}) {
      PyRef value = attribute_of(replacement, field);
      check_status(PyObject_SetAttrString(call, field, value.get()));
    }
    set_range(call, range_of(replacement));
  }

  static bool has_keyword(PyObject* keywords, const char* name) {
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(keywords); ++i) {
      PyRef arg = attribute_of(PyList_GET_ITEM(keywords, i), "arg");
      if (arg.get() != Py_None && PyUnicode_Check(arg.get()) && PyUnicode_CompareWithASCIIString(arg.get(), name) == 0) {
        return true;
      }
    }
    return false;
  }

  void rewrite_assignment(PyObject* statement) {
    const bool annotated = ast_.is(statement, ast_.ann_assign_type);
    PyRef target;
    if (annotated) {
      target = attribute_of(statement, "target");
    } else {
      PyRef targets = list_field(statement, "targets");
      if (PyList_GET_SIZE(targets.get()) != 1) return;
      target = PyRef::new_ref(PyList_GET_ITEM(targets.get(), 0));
    }
    if (!ast_.is(target.get(), ast_.name_type)) return;
    PyRef value = attribute_of(statement, "value");
    if (!ast_.is(value.get(), ast_.call_type)) return;
    PyRef func = attribute_of(value.get(), "func");
    const CalleeClass callee = classify_callee(ast_, naming_, func.get());
    if (!is_definition(callee)) return;
    PyRef args = list_field(value.get(), "args");
    const Py_ssize_t positional = PyList_GET_SIZE(args.get());
    const bool named_with_definition = !annotated && callee == CalleeClass::NamedDefinition && positional == 1;
    if (positional != 0 && !named_with_definition) return;
    PyRef id = attribute_of(target.get(), "id");
    PyRef name = ast_string(ast_, extract_string(id.get()), range_of(target.get()));
    check_status(PyList_Insert(args.get(), 0, name.get()));
  }

  const AstModule& ast_;
  const NamingContext& naming_;
  ComprehensionContext context_;
  std::vector<PyRef> errors_;
};

}  // namespace

PyRef desugar_function_definition(const AstModule& ast, const NamingContext& naming, const std::string& source_file,
                                  PyObject* definition, long first_line) {
  Desugarer desugarer(ast, naming, package_alias(naming), source_file);
  // The import comes first, at the definition's first line, before the
  // user's statements.
  PyRef body = list_field(definition, "body");
  PyRef import = ast_import_as(ast, "corvane", desugarer.alias(), AstRange{first_line, 0, first_line, 0});
  check_status(PyList_Insert(body.get(), 0, import.get()));
  desugarer.walk(definition);
  return desugarer.last_error();
}

}  // namespace corvane::python
