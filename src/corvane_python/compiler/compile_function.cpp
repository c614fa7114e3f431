// The compilation of one expression from Python: instance data in, a
// zelqa.v1.Function out, every failure raised as its coded error.
#include "corvane_python/compiler/compile_function.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/run/detection_hooks.h"
#include "corvane_constraint_detection/run/engine_hint_detector.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/compiler/constraint_detection_config.h"
#include "corvane_python/compiler/fixed_variables_argument.h"
#include "corvane_python/compiler/instance_data_entries.h"
#include "corvane_python/compiler/instance_data_reader.h"
#include "corvane_python/compiler/zelqa_handover.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_typing/typing_context.h"
#include "corvane_typing/typing_depth.h"
#include "corvane_zelqa_compiler/assembly/problem_compilation.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/nonce.h"

namespace corvane::python {
namespace {

// The C stack one nesting level of an expression may take while it is
// evaluated (the evaluator's few frames per level; sanitizer builds have
// much larger frames), with room to spare: the worker's stack is reserved,
// not committed, so a generous figure costs nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kEvalStackBytesPerLevel = std::size_t{16} << 10;
#else
// The figure is in bytes: 4 << 10 is 4096, so an expression nested 1,000 levels deep accounts for
// about 4 MB of stack here and about 16 MB at the sanitizer figure. Code that adds frames or large
// locals to the evaluator's recursion must still fit one level into it.
constexpr std::size_t kEvalStackBytesPerLevel = std::size_t{4} << 10;
#endif

// The deepest expression a compilation of the constraint evaluates.
std::size_t constraint_depth(const model::Constraint& constraint) {
  // The larger side counts, not the sum, because nesting on one side adds nothing to the stack the
  // other needs: sides of depth 3 and 7 give 7.
  if (const model::SimpleComparison* simple = constraint.body.simple()) {
    return std::max(typing::typing_nesting_depth(simple->left), typing::typing_nesting_depth(simple->right));
  }
  // A body that is no simple comparison is taken to be a family, so the pointer is dereferenced
  // without a test. A further kind of body would need its own branch before this line.
  const model::ComparisonFamily& family = *constraint.body.family();
  // The domain is measured as well as the body, since a shallow body may range over a deeply
  // nested domain, and either one could exhaust a stack sized for the other alone.
  return std::max(typing::typing_nesting_depth(family.domain.expr()),
                  typing::typing_nesting_depth(family.body.function().expr()));
}

// The deepest expression a compilation of the problem evaluates: the
// objective, every side of every constraint and the named expressions it
// may store.
std::size_t problem_depth(const model::Problem& problem) {
  // Starting from the objective gives a problem without constraints or named expressions a depth
  // too; the loops below can only raise it.
  std::size_t depth = typing::typing_nesting_depth(problem.objective);
  for (const auto& [name, list] : problem.constraint_map) {
    // One name maps to a list of constraints, so each entry of the list is measured, not just one
    // per name.
    for (const ast::Located<model::Constraint>& constraint : list) {
      depth = std::max(depth, constraint_depth(constraint.inner));
    }
  }
  // With an objective of depth 2, constraints of depth 5 and a named definition of depth 9, the
  // result is 9: the stack is sized once for the whole run, so the deepest single expression
  // decides.
  for (const auto& [name, named] : problem.namespace_.named_exprs()) {
    depth = std::max(depth, typing::typing_nesting_depth(named.inner.definition));
  }
  return depth;
}

}  // namespace

// The order matters: the Python exception is set first, then PythonErrorSet is thrown as an empty
// signal that one is pending. Throwing it without a pending exception would leave the caller with
// a failure that has no cause.
void raise_compile_error(const compiler::CompileError& error) {
  raise_with_traceback(error);
  throw PythonErrorSet{};
}

compiler::CompilerPtr create_compiler(const model::Namespace& ns, compiler::InstanceDataInput instance_data,
                                      compiler::FixedVariables fixed_variables, const ast::SrcSpan& span) {
  // Both inputs are moved in, so they are consumed whether or not creation succeeds, and a caller
  // cannot retry with the same objects. The namespace is passed by reference and stays the
  // caller's.
  auto created = compiler::Compiler::create(ns, std::move(instance_data), std::move(fixed_variables));
  if (created.ok()) return std::move(created).value();
  compiler::CompileError error = std::move(created).error();
  // The frame has to be pushed before the raise, because raise_compile_error does not return and
  // what is added to the error later would not reach Python.
  error.push(compiler::compiler_frame::CreateCompiler{span});
  raise_compile_error(error);
}

compiler::CompilerPtr compiler_from_arguments(const model::Namespace& ns, PyObject* instance_data,
                                              PyObject* fixed_variables) {
  // The span is taken once and used twice, for the data entries and for the CreateCompiler frame,
  // so both kinds of error point at the same place in the user's source.
  const ast::SrcSpan span = current_source_span();
  compiler::InstanceDataInput input =
      extract_argument("instance_data", [&] { return collect_compiler_input(instance_data, span); });
  // Read after the instance data, so a call with both arguments wrong reports `instance_data`.
  // compile_function passes a null pointer here, which stands for an omitted argument.
  compiler::FixedVariables fixed =
      extract_argument("fixed_variables", [&] { return collect_fixed_variables(fixed_variables); });
  return create_compiler(ns, std::move(input), std::move(fixed), span);
}

compiler::Compiler& exclusive_compiler(compiler::CompilerPtr& compiler) {
  // An empty handle is an internal fault rather than a user error, and it must be ruled out before
  // the count is read: an empty handle has a use count of 0 and would otherwise go on to the clone
  // call.
  if (!compiler) throw InternalError("a compiler handle holds no compiler");
  // The parameter is a reference to the caller's handle, so the clone replaces what that handle
  // points to. With two handles on one record the count is 2: this one moves to the copy, and the
  // other keeps the old record unchanged. The returned reference is valid only while the caller's
  // handle keeps its record.
  if (compiler.use_count() != 1) compiler = compiler->clone();
  return *compiler;
}

PyRef compile_problem(compiler::CompilerPtr& compiler, const ast::Located<model::Problem>& problem,
                      bool prune_unused_dec_vars, detection::ConstraintDetectionConfig config) {
  // Done before the evaluation starts, because eval_problem writes into the record. A failed
  // compilation may therefore still have switched the caller's handle to a copy.
  compiler::Compiler& record = exclusive_compiler(compiler);
  // An empty optional means that detection is off; it is passed on as it is, and eval_problem gets
  // no settings to run with.
  std::optional<detection::DetectionSettings> settings = detection::DetectionSettings::from_config(std::move(config));
  // Measured once: detection, told the depth, measures no constraint again.
  const std::size_t depth = problem_depth(problem.inner);
  // Must happen before the lambda below runs, since the settings are moved into eval_problem there
  // and are not to be read afterwards.
  if (settings) settings->deepest_expression = depth;
  auto compiled = run_with_deep_stack([&] { return depth; }, kEvalStackBytesPerLevel, [&] {
    return compiler::eval_problem(record, problem, prune_unused_dec_vars, std::move(settings),
                                  detection::engine_hint_detector());
  });
  // The error is raised here and not inside the lambda: the lambda may run on another thread and
  // must leave Python alone, while this line is back on the calling thread.
  if (!compiled.ok()) raise_compile_error(compiled.error());
  // No module state: zelqa.v1 is imported on every call.
  return instance_to_python(nullptr, std::move(compiled).value());
}

PyRef compile_constraints(compiler::CompilerPtr& compiler, const model::Constraint& constraint) {
  // Registering the constraints changes the compiler's tables, so a shared record is separated
  // first, as for a whole problem.
  compiler::Compiler& record = exclusive_compiler(compiler);
  // Only this constraint is measured, so the stack does not depend on how deep the rest of its
  // problem is. The lambdas capture by reference, which holds because the result is back before
  // this function goes on.
  auto compiled = run_with_deep_stack([&] { return constraint_depth(constraint); }, kEvalStackBytesPerLevel,
                                      [&] { return compiler::eval_constraints(record, constraint); });
  if (!compiled.ok()) raise_compile_error(compiled.error());
  return constraints_to_python_list(nullptr, std::move(compiled).value());
}

ast::CompilerExpr check_function_expression(const compiler::Compiler& compiler, const ast::UserExpr& expr) {
  // The context comes from the compiler's own namespace, so names in the expression resolve
  // against the definitions the compiler was built from, even when the expression was written
  // beside another problem.
  typing::TypingContext ctx = model::typing_context_from_namespace(compiler.ns);
  auto typed = ctx.check_float(expr.get());
  // A typing error is a different type from CompileError, so it cannot go through
  // raise_compile_error; the same two steps, raise and then throw, are spelled out here.
  if (!typed.ok()) {
    raise_with_traceback(typed.error());
    throw PythonErrorSet{};
  }
  // The checked value is wrapped as a typed expression before its phase is converted, so only an
  // expression that passed the check reaches the evaluator.
  return ast::convert_phase(ast::TypedExpr(std::move(typed).value()));
}

zelqa::Function evaluate_function(const compiler::Compiler& compiler, const ast::CompilerExpr& expr) {
  const ast::LExpr& located = expr.get();
  // The compiler is taken as const, so a record shared by several handles is evaluated in place;
  // no call to exclusive_compiler is needed, unlike in the two functions that register
  // constraints.
  auto evaluated = run_with_deep_stack([&] { return typing::typing_nesting_depth(located); },
                                       kEvalStackBytesPerLevel,
                                       [&] { return compiler::eval_function(compiler, located); });
  if (!evaluated.ok()) raise_compile_error(evaluated.error());
  return std::move(evaluated).value();
}

PyRef function_object(zelqa::Function function) {
  // No module state: zelqa.v1 is imported on every call.
  return function_to_python(nullptr, std::move(function));
}

PyRef compile_function(PyObject* problem, PyObject* instance_data, PyObject* expr) {
  // The holder is declared before the reference it backs and lives to the end of the function, so
  // the Problem stays borrowed while its namespace is in use.
  BorrowHolder holder;
  const model::Problem& model_problem =
      extract_argument("problem", [&]() -> const model::Problem& { return problem_ref(problem, holder); });
  compiler::CompilerPtr built = compiler_from_arguments(model_problem.namespace_, instance_data, nullptr);
  // A null pointer means the argument was left out, Py_None that it was passed as None; both end
  // here. The test comes after the compiler is built, so bad instance data raises even when there
  // is nothing to evaluate.
  if (expr == nullptr || expr == Py_None) return PyRef::new_ref(PyBorrowed(Py_None));
  // The expression is read only now, so when both the instance data and the expression are bad,
  // the user sees the error of the instance data.
  ast::UserExpr user_expr = extract_argument("expr", [&] { return extract_expression_like(expr); });
  ast::CompilerExpr checked = check_function_expression(*built, user_expr);
  zelqa::Function function = evaluate_function(*built, checked);
  return function_object(std::move(function));
}

namespace {

// The order of the names fixes the indices of the bound values: bound[2] is `expr`, and it is null
// when the caller omits it.
constexpr Signature<3> kCompileFunctionSignature{
    "_compile_function", {required("problem"), required("instance_data"), optional("expr")}};

PyObject* compile_function_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&]() -> PyRef {
    auto bound = kCompileFunctionSignature.bind(CallArgs{args, nargs, kwnames});
    return compile_function(bound[0], bound[1], bound[2]);
  });
}

// A METH_FASTCALL | METH_KEYWORDS function takes four parameters, PyCFunction two. The flags tell
// Python which signature to call, and the step through void (*)() keeps compilers from warning
// about the mismatched cast.
PyMethodDef compile_function_def = {
    "_compile_function", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&compile_function_entry)),
    METH_FASTCALL | METH_KEYWORDS,
    "_compile_function(problem, instance_data, expr=None)\n--\n\n"
    "The zelqa.v1.Function of `expr` compiled against the problem's namespace and the instance data; None when "
    "`expr` is None."};

// _set_numeric_bridge(enabled): whether this module reads numeric NumPy
// data through the numeric bridge; returns the previous setting. Tests
// compare compilations with the bridge on and off.
PyObject* set_numeric_bridge_entry(PyObject*, PyObject* enabled) {
  return guard([&]() -> PyRef {
    // PyObject_IsTrue runs the object's own truth test and returns -1 if that raises. Checking it
    // first leaves the setting untouched on failure.
    const int on = check_status(PyObject_IsTrue(enabled));
    // Read before the write, so that a test can pass the returned value back in to restore the
    // state it found.
    const bool was = numeric_bridge_enabled();
    set_numeric_bridge_enabled(on != 0);
    return PyRef::new_ref(PyBorrowed(was ? Py_True : Py_False));
  });
}

PyMethodDef set_numeric_bridge_def = {"_set_numeric_bridge", &set_numeric_bridge_entry, METH_O,
                                      "_set_numeric_bridge(enabled)\n--\n\n"
                                      "Turns the numeric bridge of instance data on or off; returns the previous "
                                      "setting."};

// _set_reference_evaluation(enabled): whether the compiler evaluates through
// its general paths only; returns the previous setting. Tests compare the
// fast paths with them.
PyObject* set_reference_evaluation_entry(PyObject*, PyObject* enabled) {
  return guard([&]() -> PyRef {
    // The same order as for the numeric bridge: the truth test may fail, the old value is saved,
    // and only then is the switch changed.
    const int on = check_status(PyObject_IsTrue(enabled));
    const bool was = compiler::reference_evaluation();
    compiler::set_reference_evaluation(on != 0);
    return PyRef::new_ref(PyBorrowed(was ? Py_True : Py_False));
  });
}

PyMethodDef set_reference_evaluation_def = {"_set_reference_evaluation", &set_reference_evaluation_entry, METH_O,
                                            "_set_reference_evaluation(enabled)\n--\n\n"
                                            "Turns the compiler's general evaluation paths on or off; returns the "
                                            "previous setting."};

// _set_detection_fault(step, text) / _set_detection_fault(None): while set,
// the named step of every detection run of this module fails as if the
// engine had answered `text`. The test module's detection_fault hands its
// call here, since the runs it acts on are this module's. Returns None.
PyObject* set_detection_fault_entry(PyObject*, PyObject* args) {
  return guard([&]() -> PyRef {
    const char* step = nullptr;
    const char* text = "";
    // In this format `z` accepts a str or None and gives a null pointer for None, while `s` after
    // the bar is optional and accepts only a str. An omitted text keeps the empty default set
    // above.
    if (!PyArg_ParseTuple(args, "z|s:_set_detection_fault", &step, &text)) throw PythonErrorSet{};
    // A null step clears the fault, and a text given along with None is then ignored.
    if (step == nullptr) {
      detection::set_detection_fault_for_testing(std::nullopt);
    } else {
      detection::set_detection_fault_for_testing(detection::DetectionFault{step, text});
    }
    return PyRef::new_ref(PyBorrowed(Py_None));
  });
}

PyMethodDef set_detection_fault_def = {"_set_detection_fault", &set_detection_fault_entry, METH_VARARGS,
                                       "_set_detection_fault(step, text=\"\")\n--\n\n"
                                       "Makes the named step of every detection run fail with `text`; None "
                                       "clears it."};

// The 32 nonce bytes of a trace's seed: four splitmix64 outputs, little
// endian.
Nonce seed_nonce(std::uint64_t seed) {
  Nonce nonce;
  for (std::size_t word = 0; word < 4; ++word) {
    const std::uint64_t value = splitmix64(seed);
    // Byte b of a word lands at word * 8 + b, lowest byte first: for word 2 and b 3 that is index
    // 19, holding bits 24 to 31 of the third value. The last index is 3 * 8 + 7 = 31, so all 32
    // bytes are filled.
    for (std::size_t b = 0; b < 8; ++b) nonce.bytes[word * 8 + b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
  return nonce;
}

// Every Nonce::fresh of the scope gives the seed's bytes.
class SeededNonces {
 public:
  // Setting the source returns the one in force before, which is kept for the destructor. Scopes
  // can therefore nest, provided they end in reverse order, as local objects do.
  explicit SeededNonces(std::uint64_t seed) : previous_(set_nonce_source_for_testing(seed_nonce(seed))) {}
  ~SeededNonces() { set_nonce_source_for_testing(previous_); }
  // A copy would run the destructor a second time and could put back an outdated source after
  // another one had been set.
  SeededNonces(const SeededNonces&) = delete;
  SeededNonces& operator=(const SeededNonces&) = delete;

 private:
  std::optional<Nonce> previous_;
};

PyRef string_list(const std::vector<std::string>& texts) {
  PyRef list = check(PyList_New(0));
  // PyList_Append takes a reference of its own, so the temporary string may drop its reference at
  // the end of the statement without leaving the list a dead item.
  for (const std::string& text : texts) check_status(PyList_Append(list.get(), string_object(text).get()));
  return list;
}

std::vector<std::string> table_names(PyObject* tables) {
  std::vector<std::string> names;
  // Only an omitted argument gives no tables; None is not iterable, so it fails in the next step
  // with a TypeError.
  if (tables == nullptr) return names;
  PyRef items = check(PySequence_Fast(tables, "tables must be a sequence of table names"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(items.get());
  // The item is a borrowed reference, kept alive by `items`, which must outlive the loop.
  for (Py_ssize_t k = 0; k < n; ++k) names.push_back(extract_string(PySequence_Fast_GET_ITEM(items.get(), k)));
  return names;
}

// The trace as a dict: "commands" (list of str), "rule_sets" (rule set
// name to its rule names), "tables" (table name to its printed rows) and
// "report" (str).
PyRef trace_object(const detection::DetectionTrace& trace, const std::vector<std::string>& tables) {
  PyRef rule_sets = check(PyDict_New());
  for (const auto& [name, rules] : trace.rule_sets) {
    check_status(PyDict_SetItem(rule_sets.get(), string_object(name).get(), string_list(rules).get()));
  }
  PyRef printed = check(PyDict_New());
  // Names and printed tables are matched by position, and the loop stops at the shorter list: with
  // three names and two printed tables the third name has no entry. A name asked for twice keeps
  // one entry, with the later table.
  for (std::size_t k = 0; k < tables.size() && k < trace.tables.size(); ++k) {
    check_status(PyDict_SetItem(printed.get(), string_object(tables[k]).get(), string_object(trace.tables[k]).get()));
  }
  PyRef result = check(PyDict_New());
  check_status(PyDict_SetItemString(result.get(), "commands", string_list(trace.commands).get()));
  check_status(PyDict_SetItemString(result.get(), "rule_sets", rule_sets.get()));
  check_status(PyDict_SetItemString(result.get(), "tables", printed.get()));
  check_status(PyDict_SetItemString(result.get(), "report", string_object(trace.report_json).get()));
  return result;
}

constexpr Signature<4> kDetectionTraceSignature{
    "_detection_trace",
    {required("problem"), optional("constraint_detection"), optional("tables"), optional("seed")}};

// _detection_trace(problem, constraint_detection=None, tables=(), seed=0):
// one detection run with the settings a compilation would use, its nonces
// drawn from `seed`, traced; None when those settings run no detection.
// The test module's detection_trace hands its call here.
PyObject* detection_trace_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&]() -> PyRef {
    auto bound = kDetectionTraceSignature.bind(CallArgs{args, nargs, kwnames});
    BorrowHolder holder;
    const ProblemValue& problem = extract_argument("problem", [&]() -> const ProblemValue& {
      return extract_ref<ProblemValue>(problem_class(), bound[0], holder);
    });
    if (!problem.problem) throw InternalError("a Problem object holds no problem");
    detection::ConstraintDetectionConfig config = constraint_detection_argument(bound[1]);
    const std::vector<std::string> tables = extract_argument("tables", [&] { return table_names(bound[2]); });
    std::uint64_t seed = 0;
    // An omitted seed leaves 0 in place. A false result from the conversion means that a Python
    // exception is already set, so only the signal is thrown.
    if (bound[3] != nullptr && !extract_u64(bound[3], seed)) throw PythonErrorSet{};
    std::optional<detection::DetectionSettings> settings = detection::DetectionSettings::from_config(std::move(config));
    // This comes after all arguments are read, so a malformed `tables` or `seed` raises even when
    // the settings would run no detection.
    if (!settings) return PyRef::new_ref(PyBorrowed(Py_None));
    const ast::Located<model::Problem> located(*problem.problem, problem.span);
    detection::DetectionTracer tracer(tables);
    // The lambda is called at once and exists to bound the seeded nonces: the earlier source is
    // back before an error is raised or the trace is turned into Python objects. Without that
    // scope the seed would stay in force until the entry returns.
    auto traced = [&] {
      SeededNonces nonces(seed);
      return run_with_deep_stack([&] { return problem_depth(located.inner); }, kEvalStackBytesPerLevel,
                                 [&] { return detection::detect_constraint_hints(located, *settings, &tracer); });
    }();
    // A detection failure has its own error type and is converted first, so that it is raised the
    // same way as a failure of a compilation.
    if (!traced.ok()) raise_compile_error(detection::to_compile_error(std::move(traced).error()));
    return trace_object(tracer.take(), tables);
  });
}

PyMethodDef detection_trace_def = {
    "_detection_trace", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&detection_trace_entry)),
    METH_FASTCALL | METH_KEYWORDS,
    "_detection_trace(problem, constraint_detection=None, tables=(), seed=0)\n--\n\n"
    "One traced detection run: the commands sent, the rule sets' rule names, the asked tables' rows and the "
    "run report; None when the settings run no detection."};

void add_private_function(PyObject* module, PyMethodDef* def) {
  // PyCFunction_New keeps the pointer to the definition instead of copying it, so each PyMethodDef
  // passed here must have static storage, as the ones in this namespace do.
  PyRef function = check(PyCFunction_New(def, nullptr));
  check_status(PyObject_SetAttrString(module, def->ml_name, function.get()));
}

}  // namespace

// Each step throws on failure, so a module whose setup fails midway may already carry the
// functions added before.
void add_compile_function(PyObject* module) {
  add_private_function(module, &compile_function_def);
  add_private_function(module, &set_numeric_bridge_def);
  add_private_function(module, &set_reference_evaluation_def);
  add_private_function(module, &set_detection_fault_def);
  add_private_function(module, &detection_trace_def);
}

}  // namespace corvane::python
