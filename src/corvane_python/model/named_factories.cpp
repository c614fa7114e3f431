// Problem.NamedExpr, Problem.DependentVar and Problem.CategoryLabel: each
// converts its arguments under an exclusive borrow of the problem, declares
// the item, and hands back a new object standing for it.
#include "corvane_python/model/named_factories.h"

#include <optional>
#include <string>

#include "corvane_model/named_declarations.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/bool_argument.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/expressions/named_expr_class.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::python {
namespace {

// Three factories follow one path: bind the call to its signature, borrow the problem exclusively,
// convert the arguments one by one, declare the item in the model, and wrap the result in a new
// Python object. NamedExpr and DependentVar fill the same argument struct and end in
// declare_named_expr, while CategoryLabel calls the model itself. A failed conversion ends the
// call before the model is touched. The method table joins the Problem class through a static
// registration object.
constexpr Signature<5> kNamedExpr{"Problem.NamedExpr",
                                  {required("name", ParamKind::PositionalOnly),
                                   required("definition", ParamKind::PositionalOnly), keyword_only("save_in_zelqa"),
                                   keyword_only("description"), keyword_only("latex")}};
// There is no save_in_zelqa here, so description and latex sit at positions 2 and 3, against 3 and
// 4 in kNamedExpr. The factory's indices into bound must follow this order.
constexpr Signature<4> kDependentVar{"Problem.DependentVar",
                                     {required("name", ParamKind::PositionalOnly),
                                      required("definition", ParamKind::PositionalOnly), keyword_only("description"),
                                      keyword_only("latex")}};
// Unlike in the two signatures above, name may also be passed by keyword, and latex comes before
// description.
constexpr Signature<3> kCategoryLabel{"Problem.CategoryLabel",
                                      {required("name"), keyword_only("latex"), keyword_only("description")}};

// Only a ModelError is raised without a traceback. The namespace error arrives in a wrapper, so
// its inner error is what gets raised.
[[noreturn]] void raise_declaration_error(const model::NamedExprDeclarationError& error) {
  std::visit(Overloaded{
                 [](const typing::TypingError& e) { raise_with_traceback(e); },
                 [](const model::ModelError& e) { raise_without_traceback(e); },
                 [](const model::NamespaceErrorWithStack& e) { raise_with_traceback(e.error); },
             },
             error.v);
  // Reached only if one of the raising calls returned; the function is declared noreturn and must
  // not fall off its end.
  throw InternalError("a declaration error was not raised");
}

// Declares the named expression and wraps it; the span is the caller's.
PyRef declare_named_expr(model::Problem& problem, model::NamedExprArgs args) {
  const ast::SrcSpan span = current_source_span();
  // Failure comes back as a value, not as an exception, so ok() has to be tested before value() is
  // taken.
  auto declared = model::define_named_expr(problem, std::move(args), span);
  if (!declared.ok()) raise_declaration_error(declared.error());
  return named_expr_object(std::move(declared).value());
}

PyObject* named_expr_factory(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kNamedExpr.bind(CallArgs{args, nargs, kwnames});
    // Declared outside the conversions so that the borrow lasts through the declaration. While it
    // is held, Python code run by a conversion cannot read the same problem through problem_ref.
    BorrowHolder holder;
    model::Problem& problem = problem_mut(self, holder);
    model::NamedExprArgs a;
    a.name = extract_argument("name", [&] { return extract_string(bound[0]); });
    a.definition = extract_argument("definition", [&] { return extract_expression_like(bound[1]); }).take();
    // An empty optional counts as false, so leaving save_in_zelqa out is the same as passing
    // False.
    a.save_in_zelqa = extract_argument("save_in_zelqa", [&] { return extract_optional_bool(bound[2]); }).value_or(false);
    a.description = extract_argument("description", [&] { return extract_optional_string(bound[3]); });
    a.latex = extract_argument("latex", [&] { return extract_optional_string(bound[4]); });
    return declare_named_expr(problem, std::move(a));
  });
}

PyObject* dependent_var_factory(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kDependentVar.bind(CallArgs{args, nargs, kwnames});
    BorrowHolder holder;
    model::Problem& problem = problem_mut(self, holder);
    // save_in_zelqa is not set for this factory and keeps the default of NamedExprArgs.
    model::NamedExprArgs a;
    a.name = extract_argument("name", [&] { return extract_string(bound[0]); });
    a.definition = extract_argument("definition", [&] { return extract_expression_like(bound[1]); }).take();
    a.description = extract_argument("description", [&] { return extract_optional_string(bound[2]); });
    a.latex = extract_argument("latex", [&] { return extract_optional_string(bound[3]); });
    // Attributed to the caller's line; under warnings turned into errors it
    // ends the call before anything is declared.
    check_status(PyErr_WarnEx(PyExc_DeprecationWarning, "DependentVar is deprecated, use NamedExpr instead", 1));
    // From here on the call is the same as NamedExpr: the result is a named expression object, not
    // one of a class of its own, and errors are raised in the same way.
    return declare_named_expr(problem, std::move(a));
  });
}

PyObject* category_label_factory(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kCategoryLabel.bind(CallArgs{args, nargs, kwnames});
    BorrowHolder holder;
    model::Problem& problem = problem_mut(self, holder);
    std::string name = extract_argument("name", [&] { return extract_string(bound[0]); });
    std::optional<std::string> latex = extract_argument("latex", [&] { return extract_optional_string(bound[1]); });
    std::optional<std::string> description =
        extract_argument("description", [&] { return extract_optional_string(bound[2]); });
    // The strings are moved into the model, so the locals must not be read after this call. No
    // source span is passed, unlike for named expressions.
    auto declared = model::define_category_label(problem, std::move(name), std::move(latex), std::move(description));
    if (!declared.ok()) raise_with_traceback(declared.error().error);
    return category_label_object(std::move(declared).value());
  });
}

// The entry with a null name ends the table for CPython. The table has static storage because the
// method objects Python makes from it keep pointing at its entries.
PyMethodDef methods[] = {
    {"NamedExpr", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&named_expr_factory)),
     METH_FASTCALL | METH_KEYWORDS, kProblemNamedExprDoc},
    {"DependentVar", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&dependent_var_factory)),
     METH_FASTCALL | METH_KEYWORDS, kProblemDependentVarDoc},
    {"CategoryLabel", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&category_label_factory)),
     METH_FASTCALL | METH_KEYWORDS, kProblemCategoryLabelDoc},
    {nullptr, nullptr, 0, nullptr},
};

MethodBlock block{methods, nullptr, nullptr};
// Runs during static initialisation. It stands after methods and block because objects in one file
// are initialised in the order of their definition.
const RegisterBlock register_block(problem_class(), block);

}  // namespace

void link_named_factories() {}

}  // namespace corvane::python
