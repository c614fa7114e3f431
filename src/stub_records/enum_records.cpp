// The records of the five enumeration classes, members in declaration order.
#include "stub_records/record_helpers.h"

namespace corvane::python::stubs {
namespace {

constexpr StubEnumMember kConstraintSenseMembers[] = {{"EQUAL", ""}, {"LESS_THAN_EQUAL", ""}, {"GREATER_THAN_EQUAL", ""}};
constexpr StubEnumMember kProblemSenseMembers[] = {{"MINIMIZE", ""}, {"MAXIMIZE", ""}};
constexpr StubEnumMember kDataTypeMembers[] = {{"INTEGER", ""}, {"FLOAT", ""}, {"BINARY", ""}, {"NATURAL", ""}};
constexpr StubEnumMember kDecisionVarKindMembers[] = {
    {"BINARY", ""}, {"INTEGER", ""}, {"CONTINUOUS", ""}, {"SEMI_INTEGER", ""}, {"SEMI_CONTINUOUS", ""}};
constexpr StubEnumMember kConstraintHintNameMembers[] = {
    {"OneHot", "Exactly one of a set of binary variables is 1."}, {"Sos1", ""}};

constexpr StubEnum kEnums[] = {
    {"corvane.ConstraintSense", "ConstraintSense", kConstraintSenseDoc, kConstraintSenseMembers, kCoreModule},
    {"corvane.ProblemSense", "ProblemSense", kProblemSenseDoc, kProblemSenseMembers, kCoreModule},
    {"corvane.DataType", "DataType", kDataTypeDoc, kDataTypeMembers, kCoreModule},
    {"corvane.DecisionVarKind", "DecisionVarKind", kDecisionVarKindDoc, kDecisionVarKindMembers, kCoreModule},
    {"corvane.ConstraintHintName", "ConstraintHintName", kConstraintHintNameDoc, kConstraintHintNameMembers,
     kMainModule}};

const StubArrayRegistration registrations{kEnums};

}  // namespace
}  // namespace corvane::python::stubs
