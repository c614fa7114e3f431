// Python-facing conversions, timed inside an embedded interpreter.
//
// Each Python-side case runs as one call from a Python frame, so the
// capture inside extract_literal reads a real frame, as it does when a
// model is built from Python. Figures are per element or per capture.
//
// Measured (RelWithDebInfo, a loaded 15-core machine), per element:
//   extract_literal, list of 10^6 floats:        174 ns  (list.copy(): 3.7 ns, 47x)
//   extract_literal, float64 array by element:   219 ns  (list(array): 55 ns, 4x;
//                                                          array.copy(): 0.29 ns, 750x)
//   one capture at stack depth 1 / 50:            98 ns / 99 ns
//   one inspect.stack() at depth 1 / 50:          0.58 ms / 13.9 ms (6,000x / 140,000x)
//   convert_expr_phase, 10^6-node typed tree:     0.28 s, 280 ns per node
// About half of extract_literal is the capture (position table, interning
// of the span); the rest is the node's allocation and the float read.
// The capture cost does not grow with the depth of the stack; inspect.stack()
// reads a source line per frame and does.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "corvane_ast/phase_conversion.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/binding/source_span.h"

namespace {

using corvane::python::PyRef;
constexpr Py_ssize_t kElements = 1'000'000;

// extract_literal on every element of an iterable; returns the count.
PyObject* extract_all(PyObject*, PyObject* iterable) {
  try {
    PyRef it = corvane::python::check(PyObject_GetIter(iterable));
    long n = 0;
    while (PyObject* item = PyIter_Next(it.get())) {
      PyRef owned = PyRef::steal(item);
      corvane::ast::LExpr e = corvane::python::extract_literal(item);
      benchmark::DoNotOptimize(e);
      ++n;
    }
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLong(n);
  } catch (const corvane::python::PythonErrorSet&) {
    return nullptr;
  }
}

// n captures of the calling frame's span.
PyObject* capture_n(PyObject*, PyObject* count) {
  long n = PyLong_AsLong(count);
  for (long i = 0; i < n; ++i) benchmark::DoNotOptimize(corvane::python::current_source_span());
  Py_RETURN_NONE;
}

PyMethodDef bench_methods[] = {
    {"extract_all", &extract_all, METH_O, nullptr},
    {"capture_n", &capture_n, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
PyModuleDef bench_module = {PyModuleDef_HEAD_INIT, "_convert_bench", nullptr, -1, bench_methods,
                            nullptr, nullptr, nullptr, nullptr};
PyObject* init_bench_module() { return PyModule_Create(&bench_module); }

PyObject* globals = nullptr;

void run(const char* code) {
  PyRef result = PyRef::steal(PyRun_String(code, Py_file_input, globals, globals));
  if (!result) {
    PyErr_Print();
    std::abort();
  }
}

// Times one Python statement; its state comes from the set-up code run once.
void bench_python(benchmark::State& state, const char* statement, std::int64_t items) {
  for (auto _ : state) run(statement);
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_ExtractLiteralFloatList(benchmark::State& s) { bench_python(s, "b.extract_all(floats)", kElements); }
void BM_ListCopy(benchmark::State& s) { bench_python(s, "floats.copy()", kElements); }
void BM_ExtractLiteralArrayElements(benchmark::State& s) { bench_python(s, "b.extract_all(array)", kElements); }
void BM_ListOfArray(benchmark::State& s) { bench_python(s, "list(array)", kElements); }
void BM_ArrayCopy(benchmark::State& s) { bench_python(s, "array.copy()", kElements); }

constexpr int kCaptures = 100'000;
void BM_CaptureAtDepth1(benchmark::State& s) { bench_python(s, "at_depth(1, lambda: b.capture_n(100000))", kCaptures); }
void BM_CaptureAtDepth50(benchmark::State& s) { bench_python(s, "at_depth(50, lambda: b.capture_n(100000))", kCaptures); }
void BM_InspectStackAtDepth1(benchmark::State& s) { bench_python(s, "at_depth(1, inspect.stack)", 1); }
void BM_InspectStackAtDepth50(benchmark::State& s) { bench_python(s, "at_depth(50, inspect.stack)", 1); }

// e + x[i], 10^6 levels, every node typed.
corvane::ast::LExpr typed_chain() {
  using namespace corvane::ast;
  auto ext = [] { return Extension(WithType{make_scalar(Stage::Dynamic, ScalarKind::Float), LaTeXMetadata()}); };
  auto fvar = [&](const char* name) { return LExpr(Expr::make(node::FVar{corvane::Symbol::intern(name), ext()})); };
  LExpr x = fvar("x");
  LExpr i = fvar("i");
  auto sub = [&] {
    return LExpr(Expr::make(node::Subscript{x, Located<std::vector<LExpr>>({i}), ext()}));
  };
  LExpr e = fvar("e");
  for (int k = 0; k < 500'000; ++k) {
    e = LExpr(Expr::make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(BinaryNumericOp::Add), e, sub(), ext()}));
  }
  return e;  // 1 + 500,000 × (sum + subscript) nodes, the x and i leaves shared
}

void BM_ConvertExprPhaseMillionNodes(benchmark::State& state) {
  corvane::ast::LExpr tree = typed_chain();
  for (auto _ : state) {
    corvane::ast::Expr user = corvane::ast::convert_expr_phase(tree.inner);
    benchmark::DoNotOptimize(user);
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}

BENCHMARK(BM_ExtractLiteralFloatList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractLiteralArrayElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOfArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureAtDepth1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureAtDepth50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectStackAtDepth1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectStackAtDepth50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertExprPhaseMillionNodes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  PyImport_AppendInittab("_convert_bench", &init_bench_module);
  Py_Initialize();
  PyRef main_module = PyRef::new_ref(PyImport_AddModule("__main__"));
  globals = PyModule_GetDict(main_module.get());
  run("import inspect\n"
      "import _convert_bench as b\n"
      "floats = [float(i) + 0.5 for i in range(1_000_000)]\n"
      "try:\n"
      "    import numpy\n"
      "    array = numpy.arange(1_000_000, dtype=numpy.float64) + 0.5\n"
      "except ImportError:\n"
      "    array = floats\n"
      "def at_depth(depth, f):\n"
      "    return f() if depth <= 1 else at_depth(depth - 1, f)\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The interpreter is left to the process exit: finalising it with the
  // module state above alive gains nothing in a benchmark.
  return 0;
}
