// The placeholder factories of Problem: the arguments are converted under
// an exclusive borrow of the problem, in the order of the signature; the
// declared keys are resolved against the problem's declarations; the
// placeholder is declared through the model's entry point, and a new
// Placeholder object stands for it.
#include "corvane_python/model/placeholder_factories.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_model/key_type_argument.h"
#include "corvane_model/problem.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/bool_argument.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/argument_converters.h"
#include "corvane_python/expressions/expression_arguments.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/expressions/placeholder_class.h"
#include "corvane_python/model/dict_key_types.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"

namespace corvane::python {
namespace {

// Parameter positions shared by every factory's argument list.
enum Arg : std::size_t {
  // The values index ArgTable, so the rows built in factory() must list their entries in exactly
  // this order.
  Name,
  Dtype,
  // Filled for Natural, Length and Dim only; the other rows leave it null.
  LessThan,
  Ndim,
  Shape,
  Jagged,
  DictKeys,
  // Shares its name with a Form value without a clash, since Form is a scoped enum and Arg is not.
  PartialDict,
  Latex,
  Description,
  // Gives the table its size, ten. It must stay last, and a new position also needs a place in
  // each row in factory().
  ArgCount
};
using ArgTable = std::array<PyObject*, ArgCount>;

// Where a factory's element type and fixed arguments come from.
enum class Form : std::uint8_t {
  General,      // Placeholder: dtype given
  Integer,      // the shorthands of one scalar kind
  Float,
  Binary,
  Natural,      // Natural: less_than or the natural kind
  Length,       // Length, Dim: as Natural, ndim 0 when omitted
  PartialDict,  // dtype and dict_keys given, partial
  TotalDict,    // dtype and dict_keys given, total
  Graph,        // a pair of vertices, one axis
};

// Has no less_than, so ndim is bound at position 2 here but stored at Ndim, which is 3.
constexpr Signature<9> kPlaceholder{"Problem.Placeholder",
                                    {required("name"), keyword_only("dtype", true), keyword_only("ndim"),
                                     keyword_only("shape"), keyword_only("jagged"), keyword_only("dict_keys"),
                                     keyword_only("partial_dict"), keyword_only("latex"),
                                     keyword_only("description")}};

constexpr Signature<8> scalar_signature(std::string_view function_name) {
  return {function_name,
          {required("name"), keyword_only("ndim"), keyword_only("shape"), keyword_only("jagged"),
           keyword_only("dict_keys"), keyword_only("partial_dict"), keyword_only("latex"),
           keyword_only("description")}};
}
// These are named constants, not temporaries, because factory() takes its signature as a reference
// template argument, which needs an object with static storage.
constexpr Signature<8> kInteger = scalar_signature("Problem.Integer");
constexpr Signature<8> kFloat = scalar_signature("Problem.Float");
constexpr Signature<8> kBinary = scalar_signature("Problem.Binary");

constexpr Signature<9> natural_signature(std::string_view function_name) {
  return {function_name,
          {required("name"), keyword_only("less_than"), keyword_only("ndim"), keyword_only("shape"),
           keyword_only("jagged"), keyword_only("dict_keys"), keyword_only("partial_dict"), keyword_only("latex"),
           keyword_only("description")}};
}
constexpr Signature<9> kNatural = natural_signature("Problem.Natural");
constexpr Signature<9> kLength = natural_signature("Problem.Length");
// Differs from kLength only in the name it carries; both run as Form::Length.
constexpr Signature<9> kDim = natural_signature("Problem.Dim");

// Both dtype and dict_keys are required, so define() can pass them to their converters without a
// null test.
constexpr Signature<5> dict_signature(std::string_view function_name) {
  return {function_name,
          {required("name"), keyword_only("dtype", true), keyword_only("dict_keys", true), keyword_only("latex"),
           keyword_only("description")}};
}
constexpr Signature<5> kPartialDict = dict_signature("Problem.PartialDict");
constexpr Signature<5> kTotalDict = dict_signature("Problem.TotalDict");

// dtype may be omitted, and element_type then chooses the vertex type.
constexpr Signature<4> kGraph{"Problem.Graph",
                              {required("name"), keyword_only("dtype"), keyword_only("latex"),
                               keyword_only("description")}};

// Treats an explicit None like an omitted argument. Code that must tell the two apart tests for
// null instead.
bool given(PyObject* value) { return value != nullptr && value != Py_None; }

// A single entry becomes a list of one, so shape=n and shape=(n,) declare the same single axis.
std::vector<model::ShapeEntry> shape_entries(PyObject* value) {
  PlaceholderShapeArgument shape = extract_shape(value);
  if (auto* one = std::get_if<model::ShapeEntry>(&shape.v)) return {std::move(*one)};
  return std::move(std::get<std::vector<model::ShapeEntry>>(shape.v));
}

model::DtypeAnnotation dtype_argument(PyObject* value) {
  return extract_argument("dtype", [&] { return extract_type_annotation(value); });
}

// The element type of the forms that do not read a bound.
model::DtypeAnnotation element_type(Form form, const ArgTable& a) {
  switch (form) {
    case Form::Integer:
      return model::DtypeAnnotation{ast::ScalarKind::Integer};
    case Form::Float:
      return model::DtypeAnnotation{ast::ScalarKind::Float};
    case Form::Binary:
      return model::DtypeAnnotation{ast::ScalarKind::Binary};
    case Form::Graph: {
      // An omitted vertex type is natural; an explicit None goes to the
      // conversion and fails there.
      model::DtypeAnnotation vertex =
          a[Dtype] == nullptr ? model::DtypeAnnotation{ast::ScalarKind::Natural} : dtype_argument(a[Dtype]);
      // Both ends of an edge share one vertex type: without dtype the element is a (Natural,
      // Natural) tuple, and with it the given type is used twice.
      return model::DtypeAnnotation{model::DtypeAnnotation::Tuple{{vertex, vertex}}};
    }
    // Covers Placeholder, PartialDict and TotalDict, whose signatures require dtype, so the value
    // is not null. Natural and Length never get here, because define() skips this function for
    // them.
    default:
      return dtype_argument(a[Dtype]);
  }
}

std::optional<std::uint64_t> ndim_argument(Form form, PyObject* value) {
  // Only omission makes a length a scalar: Length("n") gives ndim 0, while Length("n", ndim=None)
  // goes on to the next line and leaves ndim unset.
  if (form == Form::Length && value == nullptr) return 0;
  if (!given(value)) return std::nullopt;
  return extract_argument("ndim", [&] { return extract_axis_index(value); });
}

// Raises the parameter conflict of `args` if there is one; the keys stand
// in as given while their own conversion has not run yet.
void refuse_conflicting_parameters(model::PlaceholderArgs& args) {
  // The check only needs to see that keys are present, so any valid key type will do; a string key
  // is put in for its duration. It is removed again before the error is raised or the real keys
  // are stored.
  args.dict_keys = model::key_type_from_spec(model::KeyElementArgument{model::key_argument::String{}});
  std::optional<model::ModelErrorWithStack> conflict = model::placeholder_parameter_conflict(args);
  args.dict_keys.reset();
  if (conflict) raise_with_traceback(*conflict);
}

model::PartialDictKeySpec resolve_keys(const model::Problem& problem, model::KeyTypeArgument keys) {
  // The context is built from the problem's current declarations, so names used in a key have to
  // be declared before the placeholder.
  typing::TypingContext ctx = model::typing_context_from_namespace(problem.namespace_);
  auto resolved = model::key_type_argument_to_key_type(std::move(keys), ctx);
  if (!resolved.ok()) raise_with_traceback(resolved.error());
  return std::move(resolved).value();
}

// Shared body of all the factories. It reads the normalised table in signature order, lets form
// decide which entries count, checks for conflicts, resolves the keys, and only then changes the
// problem. An error in any earlier step leaves the problem without the new placeholder.
PyRef define(PyObject* self, const ArgTable& a, Form form) {
  BorrowHolder holder;
  model::Problem& problem = problem_mut(self, holder);
  model::PlaceholderArgs args;
  args.name = extract_argument("name", [&] { return extract_string(a[Name]); });
  std::optional<model::DtypeAnnotation> dtype;
  std::optional<ast::LExpr> less_than;
  // These two forms carry an optional bound in place of an element type: dtype stays empty for
  // them, and less_than stays empty for the rest.
  const bool natural = form == Form::Natural || form == Form::Length;
  if (natural) {
    // less_than=None means no bound, the same as leaving it out.
    if (given(a[LessThan])) {
      less_than = extract_argument("less_than", [&] { return extract_expression_like(a[LessThan]); }).take();
    }
  } else {
    dtype = element_type(form, a);
  }
  const bool dict_form = form == Form::PartialDict || form == Form::TotalDict;
  if (form == Form::Graph) {
    // A graph is a one-axis list of edges. Its signature has no shape or jagged, so those keep the
    // defaults of PlaceholderArgs.
    args.ndim = 1;
  } else if (!dict_form) {
    args.ndim = ndim_argument(form, a[Ndim]);
    if (given(a[Shape])) args.shape = extract_argument("shape", [&] { return shape_entries(a[Shape]); });
    // Tests for null and not with given(), so jagged=None reaches the conversion instead of
    // counting as omitted.
    if (a[Jagged] != nullptr) args.jagged = extract_argument("jagged", [&] { return extract_bool(a[Jagged]); });
  }
  std::optional<model::KeyTypeArgument> keys;
  // For PartialDict and TotalDict a None is also sent to the converter, since keys are mandatory
  // there. In the other forms None simply means no keys.
  if (dict_form || given(a[DictKeys])) {
    keys = extract_argument("dict_keys", [&] { return extract_dict_key_types(a[DictKeys]); });
  }
  if (dict_form) {
    // The form itself fixes this flag; the dictionary signatures offer no partial_dict argument
    // that could contradict it.
    args.partial_dict = form == Form::PartialDict;
  } else if (given(a[PartialDict])) {
    // Read whether or not keys were given. Without keys the conflict check below does not run, and
    // the flag goes to the model's define call as it is.
    args.partial_dict = extract_argument("partial_dict", [&] { return extract_bool(a[PartialDict]); });
  }
  args.latex = extract_argument("latex", [&] { return extract_optional_string(a[Latex]); });
  args.description = extract_argument("description", [&] { return extract_optional_string(a[Description]); });

  const ast::SrcSpan span = current_source_span();
  if (keys) {
    // Must run before the keys are resolved: if a call has both conflicting parameters and keys
    // that do not resolve, the conflict is the error raised.
    refuse_conflicting_parameters(args);
    args.dict_keys = resolve_keys(problem, std::move(*keys));
  }
  // Only the chosen branch is evaluated, so args is moved once and dtype is dereferenced only for
  // the forms that set it above.
  auto declared = natural ? problem.define_natural_placeholder(std::move(args), std::move(less_than), span)
                          : problem.define_placeholder(std::move(args), std::move(*dtype), span);
  if (!declared.ok()) raise_with_traceback(declared.error());
  return placeholder_object(std::move(declared).value());
}

// Each pair of signature and form makes a separate function, which gives every Python method its
// own address for the table below while the logic stays in define().
template <const auto& S, Form F>
PyObject* factory(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    // PyVectorcall_NARGS clears the flag bit that a vectorcall count may carry, leaving the plain
    // number of positional arguments.
    const auto b = S.bind(CallArgs{args, PyVectorcall_NARGS(nargs), kwnames});
    ArgTable table{};
    // The signatures bind different numbers of values, so the choice is made at compile time: a
    // row using b[8] is never instantiated for a signature of five. Entries a form does not take
    // are null, which define() reads as omitted.
    if constexpr (F == Form::General) {
      table = {b[0], b[1], nullptr, b[2], b[3], b[4], b[5], b[6], b[7], b[8]};
    } else if constexpr (F == Form::Integer || F == Form::Float || F == Form::Binary) {
      // With Integer("a", ndim=2), b[1] holds the 2 and lands in slot 3, Ndim; the nulls before it
      // are Dtype and LessThan.
      table = {b[0], nullptr, nullptr, b[1], b[2], b[3], b[4], b[5], b[6], b[7]};
    } else if constexpr (F == Form::Natural || F == Form::Length) {
      table = {b[0], nullptr, b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]};
    } else if constexpr (F == Form::PartialDict || F == Form::TotalDict) {
      // Keys move from b[2] to slot 6, DictKeys. PartialDict stays null because define() sets that
      // flag from the form.
      table = {b[0], b[1], nullptr, nullptr, nullptr, nullptr, b[2], nullptr, b[3], b[4]};
    } else {
      table = {b[0], b[1], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b[2], b[3]};
    }
    return define(self, table, F);
  });
}

template <class F>
PyCFunction fastcall(F* f) {
  // The detour through void (*)() avoids the compiler warning about casting between unlike
  // function types. The call is still made correctly because METH_FASTCALL | METH_KEYWORDS tells
  // CPython the real parameter list, so the flags and the signature of factory() must change
  // together.
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// Each entry has to pair a signature with the form whose row in factory() matches its order. Dim
// is the one method that borrows another's form, Length.
PyMethodDef methods[] = {
    {"Placeholder", fastcall(&factory<kPlaceholder, Form::General>), METH_FASTCALL | METH_KEYWORDS,
     kProblemPlaceholderDoc},
    {"Integer", fastcall(&factory<kInteger, Form::Integer>), METH_FASTCALL | METH_KEYWORDS, kProblemIntegerDoc},
    {"Float", fastcall(&factory<kFloat, Form::Float>), METH_FASTCALL | METH_KEYWORDS, kProblemFloatDoc},
    {"Natural", fastcall(&factory<kNatural, Form::Natural>), METH_FASTCALL | METH_KEYWORDS, kProblemNaturalDoc},
    {"Binary", fastcall(&factory<kBinary, Form::Binary>), METH_FASTCALL | METH_KEYWORDS, kProblemBinaryDoc},
    {"Length", fastcall(&factory<kLength, Form::Length>), METH_FASTCALL | METH_KEYWORDS, kProblemLengthDoc},
    {"Dim", fastcall(&factory<kDim, Form::Length>), METH_FASTCALL | METH_KEYWORDS, kProblemDimDoc},
    {"PartialDict", fastcall(&factory<kPartialDict, Form::PartialDict>), METH_FASTCALL | METH_KEYWORDS,
     kProblemPartialDictDoc},
    {"TotalDict", fastcall(&factory<kTotalDict, Form::TotalDict>), METH_FASTCALL | METH_KEYWORDS, kProblemTotalDictDoc},
    {"Graph", fastcall(&factory<kGraph, Form::Graph>), METH_FASTCALL | METH_KEYWORDS, kProblemGraphDoc},
    {nullptr, nullptr, 0, nullptr},
};

MethodBlock block{methods, nullptr, nullptr};
// Adds the block to the Problem class during static initialisation, and so needs methods and block
// defined above it.
const RegisterBlock register_block(problem_class(), block);

}  // namespace

void link_placeholder_factories() {}

}  // namespace corvane::python
