// The four enumeration classes, written once as a template over a table of
// member names: each class gets repr, int and a comparison that answers
// only == and != between two members of that class.
#include "corvane_python/expressions/enum_classes.h"

#include <array>
#include <string>
#include <string_view>

#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/stubs/class_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Builds four Python enumeration classes from one template and converts between their instances
// and the C++ enums. An instance holds only a number, which indexes the member-name table of its
// class, so the order of a table fixes both the names and the integer values. The class object is
// built on first use, and its attributes are factories that come back through member() to make the
// instances. The conversions at the end use two lookup tables for DataType, while the other three
// classes cast the number directly and depend on their tables following the C++ enumerators.
constexpr std::array<std::string_view, 4> kDataTypeMembers{"INTEGER", "FLOAT", "BINARY", "NATURAL"};
// Must stay in the order of model::DecisionVarKind, since the conversions below cast without a
// lookup: the kind numbered 3 prints as DecisionVarKind.SEMI_INTEGER.
constexpr std::array<std::string_view, 5> kDecisionVarKindMembers{"BINARY", "INTEGER", "CONTINUOUS", "SEMI_INTEGER",
                                                                  "SEMI_CONTINUOUS"};
constexpr std::array<std::string_view, 2> kProblemSenseMembers{"MINIMIZE", "MAXIMIZE"};
constexpr std::array<std::string_view, 3> kConstraintSenseMembers{"EQUAL", "LESS_THAN_EQUAL", "GREATER_THAN_EQUAL"};

// One enumeration class: `Name` its class name, `Members` its member names
// in number order.
template <const char* Name, const auto& Members, const char* Doc>
struct Enumeration {
  static PyClass& cls() {
    static PyClass c([] {
      // type_name() returns a static string, so the pointer from c_str() stays valid however long
      // the description keeps it.
      ClassDescription d = describe<std::uint8_t>(type_name().c_str(), Name, Doc, Borrow::Frozen);
      d.fixed.slots = slots;
      d.attributes = attributes();
      return d;
    }());
    return c;
  }

  static const std::string& type_name() {
    static const std::string name = std::string("corvane.") + Name;
    return name;
  }

  // Does no range check of its own; the callers that index a table or cast to an enum compare the
  // result with the table size first.
  static std::uint8_t number(PyObject* self) {
    BorrowHolder holder;
    return extract_frozen<std::uint8_t>(cls(), self, holder);
  }

  static PyObject* repr(PyObject* self) {
    return guard([&] {
      const std::uint8_t n = number(self);
      // Members[n] is unchecked, so the bound has to be tested first. With the two ProblemSense
      // names, 1 gives "ProblemSense.MAXIMIZE" and 2 throws.
      if (n >= Members.size()) throw InternalError(std::string("invalid ") + Name + " number " + std::to_string(n));
      std::string text = std::string(Name) + "." + std::string(Members[n]);
      return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    });
  }

  static PyObject* to_int(PyObject* self) {
    return guard([&] { return check(PyLong_FromLong(number(self))); });
  }

  static PyObject* richcompare(PyObject* self, PyObject* other, int op) {
    return guard([&]() -> PyRef {
      PyTypeObject* type = cls().type_object();
      const bool both = is_instance_of(self, type) && is_instance_of(other, type);
      // NotImplemented lets Python try the other operand. For DataType.FLOAT == 1 both sides
      // decline and Python falls back to identity, giving False; an ordering such as < ends in a
      // TypeError.
      if (!both || (op != Py_EQ && op != Py_NE)) return PyRef::new_ref(Py_NotImplemented);
      const bool equal = number(self) == number(other);
      // True when the equality found is the one asked for: equal numbers under != compare true
      // with false and give Py_False.
      return PyRef::new_ref((equal == (op == Py_EQ)) ? Py_True : Py_False);
    });
  }

  // Wraps the number instead of reading the class attribute, so callers should compare members
  // with ==, which looks at numbers, and not rely on identity.
  static PyRef member(std::uint8_t n) { return into_pyobject(cls(), n); }

  static std::span<const ClassAttribute> attributes() {
    static const auto table = [] {
      std::array<ClassAttribute, Members.size()> t{};
      make_attributes(t, std::make_index_sequence<Members.size()>{});
      return t;
    }();
    return table;
  }

  // Fills one entry per member with a factory and creates no instance here. That matters because
  // attributes() runs inside the initializer of the static in cls(), and calling member() at that
  // point would re-enter it. data() serves as a C string because each view covers a whole literal;
  // a view of part of a string would lack the terminator.
  template <std::size_t... I>
  static void make_attributes(std::array<ClassAttribute, Members.size()>& t, std::index_sequence<I...>) {
    ((t[I] = ClassAttribute{Members[I].data(), [](PyTypeObject*) { return member(static_cast<std::uint8_t>(I)); }}),
     ...);
  }

  // Defining the comparison without a hash slot makes Python mark the class unhashable, so members
  // cannot be dictionary keys or set elements.
  static inline PyType_Slot slots[] = {{Py_tp_repr, reinterpret_cast<void*>(&repr)},
                                       {Py_nb_int, reinterpret_cast<void*>(&to_int)},
                                       {Py_tp_richcompare, reinterpret_cast<void*>(&richcompare)},
                                       {0, nullptr}};
};

// A template argument cannot point at a string literal, so each class name needs a named array.
constexpr const char kDataTypeName[] = "DataType";
constexpr const char kDecisionVarKindName[] = "DecisionVarKind";
constexpr const char kProblemSenseName[] = "ProblemSense";
constexpr const char kConstraintSenseName[] = "ConstraintSense";

using DataTypeEnum = Enumeration<kDataTypeName, kDataTypeMembers, kDataTypeDoc>;
using DecisionVarKindEnum = Enumeration<kDecisionVarKindName, kDecisionVarKindMembers, kDecisionVarKindDoc>;
using ProblemSenseEnum = Enumeration<kProblemSenseName, kProblemSenseMembers, kProblemSenseDoc>;
using ConstraintSenseEnum = Enumeration<kConstraintSenseName, kConstraintSenseMembers, kConstraintSenseDoc>;

// DataType number of each ast::ScalarKind (Binary, Natural, Integer, Float).
constexpr std::array<std::uint8_t, 4> kDataTypeOfScalarKind{2, 3, 0, 1};
// The inverse of the table above; change both together. Natural has index 1 there and maps to 3,
// and entry 3 here is Natural again.
constexpr std::array<ast::ScalarKind, 4> kScalarKindOfDataType{ast::ScalarKind::Integer, ast::ScalarKind::Float,
                                                               ast::ScalarKind::Binary, ast::ScalarKind::Natural};

}  // namespace

PyClass& data_type_class() { return DataTypeEnum::cls(); }
PyClass& decision_var_kind_class() { return DecisionVarKindEnum::cls(); }
PyClass& problem_sense_class() { return ProblemSenseEnum::cls(); }
PyClass& constraint_sense_class() { return ConstraintSenseEnum::cls(); }

PyRef data_type_object(ast::ScalarKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  if (index >= kDataTypeOfScalarKind.size()) throw InternalError("invalid scalar kind");
  return DataTypeEnum::member(kDataTypeOfScalarKind[index]);
}

// The class test comes first because number() would raise for a foreign object, where the caller
// expects a plain nullopt.
std::optional<ast::ScalarKind> data_type_of(PyObject* object) {
  if (!is_instance_of(object, data_type_class().type_object())) return std::nullopt;
  const std::uint8_t n = DataTypeEnum::number(object);
  if (n >= kScalarKindOfDataType.size()) throw InternalError("invalid DataType number " + std::to_string(n));
  return kScalarKindOfDataType[n];
}

PyRef decision_var_kind_object(model::DecisionVarKind kind) {
  return DecisionVarKindEnum::member(static_cast<std::uint8_t>(kind));
}

// The class check happens inside number(); the bound then limits the cast to the five named kinds,
// 0 to 4.
model::DecisionVarKind extract_decision_var_kind(PyObject* object) {
  const std::uint8_t n = DecisionVarKindEnum::number(object);
  if (n >= kDecisionVarKindMembers.size()) throw InternalError("invalid DecisionVarKind number " + std::to_string(n));
  return static_cast<model::DecisionVarKind>(n);
}

PyRef problem_sense_object(model::ProblemSense sense) { return ProblemSenseEnum::member(static_cast<std::uint8_t>(sense)); }

model::ProblemSense extract_problem_sense(PyObject* object) {
  const std::uint8_t n = ProblemSenseEnum::number(object);
  if (n >= kProblemSenseMembers.size()) throw InternalError("invalid ProblemSense number " + std::to_string(n));
  return static_cast<model::ProblemSense>(n);
}

PyRef constraint_sense_object(model::ConstraintSense sense) {
  return ConstraintSenseEnum::member(static_cast<std::uint8_t>(sense));
}

}  // namespace corvane::python
