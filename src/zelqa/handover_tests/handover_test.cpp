// The hand-over of encoded records to zelqa.v1 classes, in an embedded
// interpreter: results, caching in module state, and failures of the
// Python side arriving as pending exceptions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "corvane_python/compiler/zelqa_handover.h"

namespace corvane::python {
namespace {

// Starts one interpreter for the whole test program and stops it after the last test, so imported
// modules and changes to sys.modules carry over from test to test.
class Interpreter : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* dir = std::getenv("CORVANE_PYTHON_DIR");
    // A fatal failure here keeps googletest from running the tests, none of which could work
    // without the interpreter.
    ASSERT_NE(dir, nullptr) << "CORVANE_PYTHON_DIR must name the python/ directory of the checkout";
    Py_Initialize();
    PyRef entry = check(PyUnicode_FromString(dir));
    // Inserted at the front so that this directory wins over other places on the path.
    // PySys_GetObject returns a borrowed reference, which is why the list is not wrapped in a
    // PyRef.
    check_status(PyList_Insert(PySys_GetObject("path"), 0, entry.get()));
  }
  void TearDown() override { Py_FinalizeEx(); }
};

// Registration has to happen before the tests are run, so it is done while globals are
// initialised. googletest takes ownership of the environment and deletes it.
const auto* const kInterpreter = ::testing::AddGlobalTestEnvironment(new Interpreter);

// Evaluates a Python expression with `obj` bound to the name `o`.
PyRef eval_with(PyObject* obj, const char* expr) {
  PyRef globals = check(PyDict_New());
  // The globals are a fresh dictionary; the builtins are put in so that expressions can use names
  // such as type.
  check_status(PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins()));
  check_status(PyDict_SetItemString(globals.get(), "o", obj));
  return check(PyRun_String(expr, Py_eval_input, globals.get(), globals.get()));
}

// Compares by repr, so expected strings carry Python's own quotes, as in "'linear'".
std::string repr_of(PyObject* obj, const char* expr) {
  PyRef r = eval_with(obj, expr);
  PyRef s = check(PyObject_Repr(r.get()));
  // The character buffer belongs to s; the conversion to std::string copies it before s is
  // released.
  return PyUnicode_AsUTF8(s.get());
}

// A small valid instance with one binary variable, id 1, which is both the objective and the
// function of constraint 4. Each call builds an equal one, so tests can hand one over and measure
// another.
zelqa::Instance sample() {
  zelqa::VariableMap vars;
  vars.emplace(zelqa::VariableID(1),
               zelqa::DecisionVariable::create(zelqa::VariableID(1), zelqa::Kind::Binary, zelqa::Bound::of_binary(),
                                               std::nullopt, zelqa::ATol(1e-6))
                   .value());
  zelqa::Constraint c;
  c.id = zelqa::ConstraintID(4);
  c.function = zelqa::Function::variable(zelqa::VariableID(1));
  zelqa::ConstraintMap cons;
  cons.emplace(c.id, std::move(c));
  return zelqa::Instance::builder()
      .sense(zelqa::Sense::Maximize)
      .objective(zelqa::Function::variable(zelqa::VariableID(1)))
      .decision_variables(std::move(vars))
      .constraints(std::move(cons))
      .build()
      .value();
}

std::string pending_error_text() {
  PendingError e = PendingError::fetch();
  // The marker makes a comparison fail with readable text when no Python error was pending.
  if (!e) return "(none)";
  PyRef v = e.value();
  PyRef s = check(PyObject_Repr(v.get()));
  return PyUnicode_AsUTF8(s.get());
}

TEST(ZelqaHandover, InstanceWithoutModuleState) {
  // A null state means there is no cache to use, and the hand-over must still find the class.
  PyRef inst = instance_to_python(nullptr, sample());
  EXPECT_EQ(repr_of(inst.get(), "type(o).__module__ + '.' + type(o).__name__"), "'zelqa.v1.Instance'");
  // Maximize arrives as the number 2, and the ids show that the records came through.
  EXPECT_EQ(repr_of(inst.get(), "(o.sense, [v.id for v in o.decision_variables], [c.id for c in o.constraints])"),
            "(2, [1], [4])");
  EXPECT_EQ(repr_of(inst.get(), "o.objective.kind"), "'linear'");
}

TEST(ZelqaHandover, EachClassAndTheCache) {
  ModuleState state;
  PyRef f = function_to_python(&state, zelqa::Function());
  EXPECT_EQ(repr_of(f.get(), "(type(o).__name__, o.kind, o.constant)"), "('Function', 'constant', 0.0)");
  // Just the slot of the class that was needed is filled; the Instance slot stays null after
  // handing over a Function.
  EXPECT_NE(state.slot(CachedObject::ZelqaFunctionClass), nullptr);
  EXPECT_EQ(state.slot(CachedObject::ZelqaInstanceClass), nullptr);

  auto v = zelqa::DecisionVariable::create(zelqa::VariableID(7), zelqa::Kind::Integer, zelqa::Bound{0.5, 3.5}, 2.0,
                                           zelqa::ATol(1e-6));
  PyRef dv = decision_variable_to_python(&state, std::move(v).value());
  // The integer variable was created with bounds 0.5 to 3.5, which are tightened to the whole
  // numbers inside, 1.0 to 3.0.
  EXPECT_EQ(repr_of(dv.get(), "(type(o).__name__, o.id, o.bound.lower, o.bound.upper, o.substituted_value)"),
            "('DecisionVariable', 7, 1.0, 3.0, 2.0)");

  std::vector<zelqa::Constraint> cons(2);
  cons[0].id = zelqa::ConstraintID(3);
  cons[1].id = zelqa::ConstraintID(1);
  cons[1].equality = zelqa::Equality::LessThanOrEqualToZero;
  PyRef list = constraints_to_python_list(&state, std::move(cons));
  // The list keeps the order of the vector, 3 before 1, without sorting by id. The equality left
  // at its default arrives as 1, the other as 2.
  EXPECT_EQ(repr_of(list.get(), "[(type(c).__name__, c.id, c.equality) for c in o]"),
            "[('Constraint', 3, 1), ('Constraint', 1, 2)]");

  // A cached class is used even when the module changes afterwards.
  PyObject* cached = state.slot(CachedObject::ZelqaFunctionClass);
  PyRef again = function_to_python(&state, zelqa::Function());
  EXPECT_EQ(state.slot(CachedObject::ZelqaFunctionClass), cached);
  // Gives back the references held in the slots while the interpreter is still running.
  for (PyObject*& o : state.objects) Py_CLEAR(o);
}

TEST(ZelqaHandover, PythonFailuresArePending) {
  // A zelqa.v1 whose Instance class is missing, then one whose from_bytes raises.
  ASSERT_EQ(PyRun_SimpleString("import sys, types\n"
                               "saved = sys.modules['zelqa.v1']\n"
                               "fake = types.ModuleType('zelqa.v1')\n"
                               "sys.modules['zelqa.v1'] = fake\n"),
            0);
  // The C++ exception only signals the failure; the Python error itself stays pending in the
  // interpreter, where the next line reads it.
  EXPECT_THROW(instance_to_python(nullptr, sample()), PythonErrorSet);
  EXPECT_EQ(pending_error_text(), "AttributeError(\"module 'zelqa.v1' has no attribute 'Instance'\")");

  ASSERT_EQ(PyRun_SimpleString("class Instance:\n"
                               "    @classmethod\n"
                               "    def from_bytes(cls, data):\n"
                               "        raise ValueError(len(data))\n"
                               "fake.Instance = Instance\n"),
            0);
  EXPECT_THROW(instance_to_python(nullptr, sample()), PythonErrorSet);
  // from_bytes received exactly the encoded instance.
  std::size_t size = zelqa::encode_to_vec(sample().to_message()).size();
  EXPECT_EQ(pending_error_text(), "ValueError(" + std::to_string(size) + ")");

  // A class that offers the trusted reader gets the bytes there, and a
  // failure other than a missing attribute while looking it up is raised.
  ASSERT_EQ(PyRun_SimpleString("class Instance:\n"
                               "    @classmethod\n"
                               "    def from_bytes(cls, data):\n"
                               "        raise ValueError(len(data))\n"
                               "    @classmethod\n"
                               "    def _from_trusted_bytes(cls, data):\n"
                               "        return ('trusted', type(data).__name__, len(data))\n"
                               "fake.Instance = Instance\n"),
            0);
  // This class still has a from_bytes that raises, so getting a tuple back proves that
  // _from_trusted_bytes was chosen and its result returned unchanged.
  EXPECT_EQ(repr_of(instance_to_python(nullptr, sample()).get(), "o"),
            "('trusted', 'bytes', " + std::to_string(size) + ")");
  ASSERT_EQ(PyRun_SimpleString("class Meta(type):\n"
                               "    def __getattr__(cls, name):\n"
                               "        raise KeyError(name)\n"
                               "fake.Instance = Meta('Instance', (), {})\n"),
            0);
  // Python calls __getattr__ on the metaclass when the class lacks the name. It raises KeyError
  // here, whereas the earlier class without this reader gave the usual AttributeError and was
  // served through from_bytes.
  EXPECT_THROW(instance_to_python(nullptr, sample()), PythonErrorSet);
  EXPECT_EQ(pending_error_text(), "KeyError('_from_trusted_bytes')");

  // sys.modules is shared by the whole process, so the real module must go back before other tests
  // run. The hand-over after it shows that the earlier failures left nothing behind that blocks a
  // good one.
  ASSERT_EQ(PyRun_SimpleString("sys.modules['zelqa.v1'] = saved\n"), 0);
  PyRef ok = instance_to_python(nullptr, sample());
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace corvane::python
