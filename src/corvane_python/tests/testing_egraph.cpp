// The test entries of the road through the e-graph
// (python/tests/test_egraph_round_trip.py):
//   egraph_round_trip(expression, *, seed, threads=1) -> (back, term_text)
//   egraph_decode(term_text) -> expression
// and `api`, this module's own is_same and expression functions. Each
// extension module has its own classes, so the expressions these entries
// read and return are this module's: tests declare their problems through
// problem_class() and build with api.sum, api.map, ... and compare with
// api.is_same.
#include <Python.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_model/model_error.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/module_registry.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_functions.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/model/is_same.h"
#include "corvane_sarvik/ast/conversion_env.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/cvexpr_to_expression.h"
#include "corvane_sarvik/node_decoding.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/tests/term_store.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/sarvik-ast/parser.h"
#include "support/internal_error.h"
#include "support/nonce.h"

namespace corvane::python {
namespace {

using sarvik_ast::AnalysisUniverse;
using sarvik_conversion::SarvikConversionError;

// Raised as the model error that carries it: CompileError, code "IE" and
// the variant's number.
[[noreturn]] void raise_conversion_error(const SarvikConversionError& error) {
  raise_without_traceback(model::ModelError{model::me::SarvikError{error.number(), error.message()}});
  throw PythonErrorSet{};
}

template <class T>
T value_or_raise(sarvik_conversion::ConversionResult<T> result) {
  if (!result.ok()) raise_conversion_error(result.error());
  return std::move(result).value();
}

// The 32 nonce bytes of a seed: four splitmix64 words, little-endian, so
// that every seed (0 included) gives a usable generator state.
Nonce nonce_of_seed(std::uint64_t seed) {
  Nonce nonce;
  std::uint64_t state = seed;
  for (std::size_t word = 0; word < 4; ++word) {
    const std::uint64_t w = splitmix64(state);
    for (std::size_t b = 0; b < 8; ++b) nonce.bytes[word * 8 + b] = static_cast<std::uint8_t>(w >> (8 * b));
  }
  return nonce;
}

// An analysis environment whose generator starts from `seed`; the process's
// nonce source is restored before it returns.
sarvik_ast::ConversionEnv seeded_env(std::uint64_t seed) {
  struct Restore {
    std::optional<Nonce> previous;
    ~Restore() { set_nonce_source_for_testing(previous); }
  } restore{set_nonce_source_for_testing(nonce_of_seed(seed))};
  return sarvik_ast::ConversionEnv::default_env();
}

std::string text_argument(PyObject* object, const char* name) {
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "%s must be a str", name);
    throw PythonErrorSet{};
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (data == nullptr) throw PythonErrorSet{};
  return std::string(data, static_cast<std::size_t>(size));
}

PyRef text_object(const std::string& text) {
  return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

struct RoundTrip {
  ast::Expr back;
  std::string term_text;
};

// The engine's leg: the encoded expression added to a fresh instance and
// its cheapest term extracted. The instance dies before the term is read
// back, and the encoding once it is added, so that a long expression's
// stages do not all sit in memory at once.
sarvik::CheapestTerm through_an_instance(sarvik::Expr encoded) {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  auto declared = sarvik_conversion::declare_analysis_universe(egraph);
  if (!declared.ok()) throw InternalError("the analysis universe was refused: " + declared.error().message());
  auto added = egraph.eval_expr(encoded);
  if (!added.ok()) throw InternalError("the engine refused the encoded expression: " + added.error().to_string());
  { [[maybe_unused]] const sarvik::Expr drop = std::move(encoded); }
  auto best = egraph.extract_cheapest_term(added.value().first, added.value().second);
  if (!best.ok()) throw InternalError("extraction failed: " + best.error().to_string());
  return std::move(best).value();
}

// Encoding, the engine and the road back; touches no Python object. The
// nodes die once encoded, the extracted term once decoded.
RoundTrip through_the_engine(sarvik_ast::CVExpr<AnalysisUniverse> node, std::size_t threads) {
  sarvik::ScopedThreadCount scoped(threads);
  sarvik::Expr encoded = sarvik_conversion::to_expr(node);
  { [[maybe_unused]] const auto drop = std::move(node); }
  sarvik::CheapestTerm term = through_an_instance(std::move(encoded));
  std::string text = term.termdag.term_to_expr(term.term, sarvik::Span{}).to_string();
  auto decoded = sarvik_conversion::cvexpr_from_term<AnalysisUniverse>(term.termdag, term.term);
  { [[maybe_unused]] const sarvik::TermDag drop = std::move(term.termdag); }
  if (!decoded.ok()) throw decoded.error();
  auto back = sarvik_conversion::cvexpr_to_expression_deep(decoded.value());
  if (!back.ok()) throw back.error();
  return RoundTrip{std::move(back).value(), std::move(text)};
}

constexpr Signature<3> kRoundTrip{"egraph_round_trip",
                                  {required("expression"), keyword_only("seed", true), keyword_only("threads")}};

PyObject* egraph_round_trip(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&]() -> PyRef {
    auto bound = kRoundTrip.bind(CallArgs{args, nargs, kwnames});
    const ast::UserExpr expression = extract_expression_like(bound[0]);
    const std::uint64_t seed = PyLong_AsUnsignedLongLongMask(bound[1]);
    if (PyErr_Occurred()) throw PythonErrorSet{};
    std::size_t threads = 1;
    if (bound[2] != nullptr) {
      const long n = PyLong_AsLong(bound[2]);
      if (n == -1 && PyErr_Occurred()) throw PythonErrorSet{};
      if (n < 1) {
        PyErr_SetString(PyExc_ValueError, "threads must be at least 1");
        throw PythonErrorSet{};
      }
      threads = static_cast<std::size_t>(n);
    }
    auto node = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(*expression, seeded_env(seed), nullptr);
    std::optional<RoundTrip> result;
    try {
      result = through_the_engine(std::move(node), threads);
    } catch (const SarvikConversionError& error) {
      raise_conversion_error(error);
    }
    PyRef back = expression_into_pyobject(ast::LExpr(std::move(result->back), ast::SrcSpan()));
    PyRef text = text_object(result->term_text);
    return check(PyTuple_Pack(2, back.get(), text.get()));
  });
}

PyObject* egraph_decode(PyObject*, PyObject* arg) {
  return guard([&]() -> PyRef {
    const std::string text = text_argument(arg, "term_text");
    sarvik::Parser parser;
    auto parsed = parser.parse_expr_from_text(std::nullopt, text);
    if (!parsed.ok()) {
      PyErr_Format(PyExc_ValueError, "unreadable term: %s", text.c_str());
      throw PythonErrorSet{};
    }
    sarvik::TermDag dag;
    const sarvik::TermId id = sarvik_conversion::testing::add_to_store(dag, parsed.value());
    auto node = value_or_raise(sarvik_conversion::cvexpr_from_term<AnalysisUniverse>(dag, id));
    ast::Expr back = value_or_raise(sarvik_conversion::cvexpr_to_expression_deep(node));
    return expression_into_pyobject(ast::LExpr(std::move(back), ast::SrcSpan()));
  });
}

PyMethodDef egraph_methods[] = {
    {"egraph_round_trip", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&egraph_round_trip)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"egraph_decode", &egraph_decode, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// A module object holding this module's is_same and the expression
// functions, under their public names.
PyRef expression_api() {
  PyRef api = check(PyModule_New("_corvane_testing.api"));
  module_add_function(api.get(), is_same_def());
  add_expression_functions(api.get());
  return api;
}

}  // namespace

// Adds the entries above and `api` to the test module; -1 with an
// exception set on failure.
int add_egraph_testing_entries(PyObject* module) {
  return guard_or(-1, [&] {
    check_status(PyModule_AddFunctions(module, egraph_methods));
    PyRef api = expression_api();
    check_status(PyModule_AddObjectRef(module, "api", api.get()));
    return 0;
  });
}

}  // namespace corvane::python
