// The composition rules of annotation texts, the composite texts that recur,
// and the defaults that are the repr of a value.
#include "stub_records/stub_texts.h"

#include <Python.h>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/generation/generation_options_argument.h"

namespace corvane::python::stubs {
namespace {

// Merges what a part needs, not what it says: text and defining_module are left alone, and the
// caller composes the text.
void add_parts(StubTypeText& into, const StubTypeText& part) {
  into.imports.insert(part.imports.begin(), part.imports.end());
  into.name_references.insert(part.name_references.begin(), part.name_references.end());
}

// The prefix brings its own opening bracket and only the closing one is added here.
// "typing.Mapping[" with the parts builtins.str and builtins.int gives
// "typing.Mapping[builtins.str, builtins.int]", importing both typing and builtins.
StubTypeText wrap(std::string_view prefix, std::vector<StubTypeText> parts, std::string_view import) {
  StubTypeText out;
  out.text = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.text += ", ";
    out.text += parts[i].text;
    add_parts(out, parts[i]);
  }
  out.text += "]";
  // `pair` passes an empty import, because its bare `tuple` needs none.
  if (!import.empty()) out.imports.emplace(import);
  return out;
}

// For "int" as input this gives "typing.Mapping[builtins.str, builtins.int] |
// typing.Literal['Unbounded']"; as output the mapping becomes builtins.dict.
StubTypeText bound(std::string_view number, bool output) {
  StubTypeText mapping =
      output ? mapping_out(builtin("str"), builtin(number)) : mapping_in(builtin("str"), builtin(number));
  return union_of({std::move(mapping), literal({"'Unbounded'"})});
}

// The range parameter of one kind of placeholder (sizes or values).
StubTypeText range_of(bool values) {
  std::string_view number = values ? "float" : "int";
  std::vector<StubTypeText> members;
  members.push_back(builtin("range"));
  members.push_back(pair(optional(builtin(number)), optional(builtin(number))));
  members.push_back(builtin("int"));
  // A single int is accepted for both kinds, a single float only for values.
  if (values) members.push_back(builtin("float"));
  members.push_back(plain("None"));
  members.push_back(mapping_in(builtin("str"), bound(number, false)));
  members.push_back(pair(bound(number, false), bound(number, false)));
  return union_of(std::move(members));
}

}  // namespace

// The text uses only the last component of the module, while the import keeps the full path:
// "corvane.generation.size" with name "X" gives "size.X". A module without a dot is used whole,
// and an empty last component leaves the bare name.
StubTypeText class_ref(std::string_view module, std::string_view name) {
  StubTypeText out;
  std::size_t dot = module.rfind('.');
  std::string_view last = dot == std::string_view::npos ? module : module.substr(dot + 1);
  out.text = last.empty() ? std::string(name) : std::string(last) + "." + std::string(name);
  out.defining_module = std::string(module);
  out.imports.emplace(module);
  out.name_references.emplace(name, module);
  return out;
}

// Nothing is derived from the text, so the caller must list the imports and name references that
// it relies on.
StubTypeText fixed(std::string_view text, std::initializer_list<std::string_view> imports,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> references) {
  StubTypeText out;
  out.text = text;
  for (std::string_view m : imports) out.imports.emplace(m);
  for (const auto& [name, module] : references) out.name_references.emplace(name, module);
  return out;
}

StubTypeText builtin(std::string_view name) { return fixed("builtins." + std::string(name), {"builtins"}); }
StubTypeText plain(std::string_view text) { return fixed(text, {}); }
StubTypeText any() { return fixed("typing.Any", {"typing"}); }

StubTypeText optional(StubTypeText inner) { return wrap("typing.Optional[", {std::move(inner)}, "typing"); }
// Inputs are typed as the abstract Sequence, so a tuple passes as well as a list; outputs name the
// concrete list. The mapping pair below follows the same split.
StubTypeText sequence_in(StubTypeText inner) { return wrap("typing.Sequence[", {std::move(inner)}, "typing"); }
StubTypeText sequence_out(StubTypeText inner) { return wrap("builtins.list[", {std::move(inner)}, "builtins"); }
StubTypeText mapping_in(StubTypeText key, StubTypeText value) {
  return wrap("typing.Mapping[", {std::move(key), std::move(value)}, "typing");
}
StubTypeText mapping_out(StubTypeText key, StubTypeText value) {
  return wrap("builtins.dict[", {std::move(key), std::move(value)}, "builtins");
}
StubTypeText pair(StubTypeText first, StubTypeText second) {
  return wrap("tuple[", {std::move(first), std::move(second)}, "");
}
// Values go in verbatim, so a string value must include its own quotes, as in "'Unbounded'".
StubTypeText literal(std::initializer_list<std::string_view> values) {
  std::vector<StubTypeText> parts;
  for (std::string_view v : values) parts.push_back(plain(v));
  return wrap("typing.Literal[", std::move(parts), "typing");
}
StubTypeText ndarray(StubTypeText element) { return wrap("numpy.typing.NDArray[", {std::move(element)}, "numpy.typing"); }

// Joining with " | " needs no typing import. One member comes back as its bare text, no members
// give an empty text, and repeated members are kept.
StubTypeText union_of(std::vector<StubTypeText> members) {
  StubTypeText out;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out.text += " | ";
    out.text += members[i].text;
    add_parts(out, members[i]);
  }
  return out;
}

namespace texts {

// Refers to the alias by name instead of expanding it. The union behind it mentions
// ExpressionLike, which mentions this alias again, so expanding both would never end.
StubTypeText expression_function_text() {
  return fixed("ExpressionFunction", {}, {{"ExpressionFunction", kCoreModule}});
}

StubTypeText expression_like_union() {
  // The containers hold ExpressionLike itself, so the alias is recursive and its name is recorded
  // as a reference to kCoreModule.
  auto container = [](std::string_view text) {
    return fixed(text, {"typing"}, {{"ExpressionLike", kCoreModule}});
  };
  return union_of({core_ref("Expression"), builtin("int"), builtin("float"), core_ref("DecisionVar"),
                   core_ref("NamedExpr"), core_ref("CategoryLabel"), core_ref("Placeholder"),
                   container("typing.List[ExpressionLike]"), container("typing.Tuple[ExpressionLike, ...]"),
                   expression_function_text(), container("typing.Dict[ExpressionLike, ExpressionLike]")});
}

// The parameter string grows by one each round: arity 1 gives "typing.Callable[[Expression],
// ExpressionLike]", arity 2 has "[Expression, Expression]", and so on up to 10. A function of 11
// expressions matches no member.
StubTypeText expression_function_union() {
  std::vector<StubTypeText> members;
  std::string parameters = "Expression";
  for (int arity = 1; arity <= 10; ++arity) {
    if (arity > 1) parameters += ", Expression";
    members.push_back(fixed("typing.Callable[[" + parameters + "], ExpressionLike]", {"typing"},
                            {{"Expression", kCoreModule}, {"ExpressionLike", kCoreModule}}));
  }
  return union_of(std::move(members));
}

StubTypeText instance_data_value() {
  return union_of({builtin("int"), builtin("float"), ndarray(fixed("numpy.float64", {"numpy"})),
                   ndarray(fixed("numpy.int64", {"numpy"})), plain("list"), plain("dict"), builtin("str")});
}

// Members common to both ranges, such as builtins.range, appear twice in the text, which does not
// change the meaning of the union.
StubTypeText generation_option() { return union_of({range_of(false), range_of(true)}); }
StubTypeText size_interval() { return mapping_out(builtin("str"), bound("int", true)); }
StubTypeText value_interval() { return mapping_out(builtin("str"), bound("float", true)); }

}  // namespace texts

namespace defaults {
namespace {

// The repr of the object `make` builds, under the interpreter lock; "..."
// when there is no interpreter or any step fails.
template <class Make>
std::string python_repr(Make make) {
  // Must come first, since PyGILState_Ensure may only be called with an initialized interpreter.
  if (!Py_IsInitialized()) return "...";
  PyGILState_STATE state = PyGILState_Ensure();
  std::string out = "...";
  // Both references are local to this block, so they are gone before the lock is released, on
  // success and on failure alike.
  try {
    PyRef object = make();
    PyRef repr = check(PyObject_Repr(object.get()));
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(repr.get(), &size);
    if (text == nullptr) throw PythonErrorSet{};
    // Copied at once, because the buffer belongs to the repr string object and dies with it.
    out.assign(text, static_cast<std::size_t>(size));
  } catch (...) {
    // A Python error left pending would surface in some unrelated later call. Since nothing is
    // rethrown, the release below is always reached.
    PyErr_Clear();
    out = "...";
  }
  PyGILState_Release(state);
  return out;
}

}  // namespace

std::string zero_text() {
  return python_repr([] { return check(PyLong_FromLong(0)); });
}
std::string ten_text() {
  return python_repr([] { return check(PyLong_FromLong(10)); });
}
// The text follows the repr of the enum object, so it is not spelled out here a second time.
std::string minimize_text() {
  return python_repr([] { return problem_sense_object(model::ProblemSense::Minimize); });
}
std::string natural_text() {
  return python_repr([] { return data_type_object(ast::ScalarKind::Natural); });
}
std::string generation_default_text() {
  return python_repr([] { return generation_options_to_py(compiler::GenerationOptions::standard()); });
}
std::optional<std::string> core_module() { return std::string(kCoreModule); }

}  // namespace defaults

}  // namespace corvane::python::stubs
