// Short constructors for the stub records, so that a record file reads like
// the signatures it describes.
#pragma once

#include "corvane_python/stubs/class_docs.h"
#include "corvane_python/stubs/stub_registry.h"
#include "stub_records/stub_texts.h"

namespace corvane::python::stubs {

// A docstring as the stubs show it: without the text-signature header
// ("Name(...)\n--\n\n") that Python reads its signature from.
constexpr std::string_view without_signature(std::string_view doc) {
  constexpr std::string_view kSeparator = "\n--\n\n";
  // An index loop rather than find(): under the undefined-behaviour
  // sanitizer g++ 12 cannot evaluate find's null check in a constant
  // expression, and these records are constants.
  for (std::size_t at = 0; at + kSeparator.size() <= doc.size(); ++at) {
    bool match = true;
    for (std::size_t k = 0; match && k < kSeparator.size(); ++k) match = doc[at + k] == kSeparator[k];
    if (match) return doc.substr(at + kSeparator.size());
  }
  return doc;
}

constexpr StubParameter arg(std::string_view name, TypeProducer type, StubDefault d = {}) {
  return {name, ParameterKind::PositionalOrKeyword, type, d};
}
constexpr StubParameter kwarg(std::string_view name, TypeProducer type, StubDefault d = {}) {
  return {name, ParameterKind::KeywordOnly, type, d};
}
constexpr StubParameter posarg(std::string_view name, TypeProducer type, StubDefault d = {}) {
  return {name, ParameterKind::PositionalOnly, type, d};
}
constexpr StubParameter varargs(std::string_view name, TypeProducer type) {
  return {name, ParameterKind::VarPositional, type, {}};
}

constexpr StubMethod method(std::string_view name, std::span<const StubParameter> parameters, TypeProducer result,
                            MethodKind kind = MethodKind::Instance) {
  return {.name = name, .parameters = parameters, .result = result, .kind = kind};
}
constexpr StubMethod method(std::string_view name, TypeProducer result) { return {.name = name, .result = result}; }
constexpr StubMethod overload(std::string_view name, std::span<const StubParameter> parameters, TypeProducer result) {
  return {.name = name, .parameters = parameters, .result = result, .overload = true};
}
constexpr StubMethod deprecated(StubMethod m, const StubDeprecation& d) {
  m.deprecation = &d;
  return m;
}

constexpr StubProperty property(std::string_view name, TypeProducer type, const StubDeprecation* d = nullptr) {
  return {.deprecation = d, .name = name, .type = type};
}

// An entry with the docstring of its Python object: the one text the method
// or property table holds, here without its text-signature header.
constexpr StubMethod documented(StubMethod m, std::string_view doc) {
  m.doc = without_signature(doc);
  return m;
}
constexpr StubProperty documented(StubProperty p, std::string_view doc) {
  p.doc = without_signature(doc);
  return p;
}
constexpr StubFunction documented(StubFunction f, std::string_view doc) {
  f.doc = without_signature(doc);
  return f;
}

// The deprecated properties Problem and DecoratedProblem share.
extern const StubDeprecation kUsedPlaceholdersDeprecation;
extern const StubDeprecation kDependentVarsDeprecation;

// Module names with the class names they key.
inline constexpr std::string_view kExpressionKey = "corvane.Expression";
inline constexpr std::string_view kPlaceholderKey = "corvane.Placeholder";
inline constexpr std::string_view kDecisionVarKey = "corvane.DecisionVar";
inline constexpr std::string_view kNamedExprKey = "corvane.NamedExpr";
inline constexpr std::string_view kCategoryLabelKey = "corvane.CategoryLabel";
inline constexpr std::string_view kConstraintKey = "corvane.Constraint";
inline constexpr std::string_view kProblemKey = "corvane.Problem";
inline constexpr std::string_view kDecoratedProblemKey = "corvane.DecoratedProblem";
inline constexpr std::string_view kDesugaredProblemBuilderKey = "corvane.DesugaredProblemBuilder";
inline constexpr std::string_view kNamespaceKey = "corvane.Namespace";
inline constexpr std::string_view kCompilerKey = "corvane.Compiler";
inline constexpr std::string_view kConstraintDetectionConfigKey = "corvane.ConstraintDetectionConfig";
inline constexpr std::string_view kTypeKey = "corvane.Type";

}  // namespace corvane::python::stubs
