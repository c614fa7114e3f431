// _corvane_testing entries for the writer's failures, which no model built
// through the public API reaches: a type-annotated expression (Sig), a
// cycle among parameters, a buffer too small for the message; and a probe
// of which C++ class backs a Python protobuf message.
#include <string>
#include <string_view>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "corvane_ast/builders.h"
#include "corvane_ast/type.h"
#include "corvane_model/problem.h"
#include "corvane_protobuf/encode_message.h"
#include "corvane_protobuf/serialize.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/compiler/zelqa_field_messages.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/protobuf_errors.h"

namespace corvane::python {

namespace {

using namespace ast;

LExpr sig_of(LExpr body) {
  return LExpr(Expr::make(node::Sig{std::move(body), LType(make_scalar(Stage::Static, ScalarKind::Float)), LaTeXMetadata()}));
}

// Placeholders a and b whose shapes name each other.
void add_shape_cycle(model::Namespace& ns) {
  for (auto [name, other] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
    model::PlaceholderRepr::Array array;
    array.ndim = Located<std::uint64_t>(1);
    array.shape = Located<std::vector<model::PlaceholderShapeEntry>>(
        {model::StaticNaturalExpression::trusted(make_fvar(other))});
    model::Placeholder p{Symbol::intern(name), model::PlaceholderRepr{std::move(array)},
                         model::PlaceholderDtype::scalar(ScalarKind::Float), std::nullopt, std::nullopt};
    auto inserted = ns.insert_placeholder(Located<model::Placeholder>(std::move(p)));
    if (!inserted.ok()) throw InternalError("the cycle's placeholders could not be entered");
  }
}

// encode_failure(case): raises the writer's error for the case, one of
// "sig_objective", "sig_deep" (a Sig below a sum and a product),
// "cycle", "cycle_and_sig" and "capacity" (Problem("p") into a buffer of
// 10 bytes, which must stay empty).
PyObject* encode_failure(PyObject*, PyObject* arg) {
  return guard([&]() -> PyRef {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(arg, &size);
    if (text == nullptr) throw PythonErrorSet{};
    const std::string_view which(text, static_cast<std::size_t>(size));
    model::Problem p = model::Problem::create("p", model::ProblemSense::Minimize, std::nullopt);
    if (which == "capacity") {
      protobuf::schema::Message message;
      message.version = protobuf::kWrittenSchemaVersion;
      auto problem = protobuf::problem_to_schema(p);
      if (!problem.ok()) raise_encode_error(problem.error());
      message.problem = std::move(problem).value();
      std::string out;
      auto encoded = protobuf::encode_message(message, out, 10);
      if (!out.empty()) {
        PyErr_SetString(PyExc_AssertionError, "a failed encoding appended bytes");
        throw PythonErrorSet{};
      }
      if (!encoded.ok()) raise_encode_error(encoded.error());
      return PyRef::new_ref(Py_None);
    }
    if (which == "sig_objective" || which == "cycle_and_sig") p.objective = sig_of(make_int(1));
    if (which == "sig_deep") {
      p.objective = make_binary(BinaryNumericOp::Add, make_int(1),
                                make_binary(BinaryNumericOp::Mul, make_int(2), sig_of(make_int(3))));
    }
    if (which == "cycle" || which == "cycle_and_sig") add_shape_cycle(p.namespace_);
    auto encoded = protobuf::serialize_problem(p);
    if (!encoded.ok()) raise_encode_error(encoded.error());
    return check(PyBytes_FromStringAndSize(encoded.value().data(), static_cast<Py_ssize_t>(encoded.value().size())));
  });
}

// message_is_compiled(msg): whether the Python protobuf message `msg` is
// backed by the compiled C++ class of its type. Protobuf uses the compiled
// class exactly when the type's descriptor comes from the pool of compiled
// descriptors; otherwise the message is a reflection-based one.
PyObject* message_is_compiled(PyObject*, PyObject* msg) {
  return guard([&]() -> PyRef {
    const google::protobuf::Message* message = message_behind(msg);
    if (message == nullptr) throw PythonErrorSet{};
    const bool compiled = message->GetDescriptor()->file()->pool() == google::protobuf::DescriptorPool::generated_pool();
    return PyRef::new_ref(compiled ? Py_True : Py_False);
  });
}

PyMethodDef protobuf_methods[] = {
    {"encode_failure", &encode_failure, METH_O, nullptr},
    {"message_is_compiled", &message_is_compiled, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

int add_protobuf_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, protobuf_methods); }

}  // namespace corvane::python
