// The records of the module layout: the package docstring, the re-exports
// of the package modules, `__version__`, and the three type aliases.
#include "stub_records/record_helpers.h"
#include "support/error_addresses.h"

namespace corvane::python::stubs {
namespace {

using namespace texts;

// The base URL is joined in when the function runs, so the text cannot be a constant; kPackageDoc
// stores the function's address instead and stays constexpr.
std::string package_doc() {
  return "\n    The Corvane library. See [official documentation](" + std::string(kDocumentationBaseUrl) +
         "/en) for details.\n    ";
}
constexpr StubModuleDoc kPackageDoc{"corvane", &package_doc};

constexpr std::string_view kVersionName[] = {"__version__"};
// Only the first entry names an extra: a Python star import skips `__version__` because of its
// leading underscore. `corvane` draws on both kMainModule and kCoreModule, and kMainModule itself
// draws on kCoreModule.
constexpr StubReexport kReexports[] = {
    {.all_plus_names = true, .names = kVersionName, .target = "corvane", .source = kMainModule},
    {.target = "corvane", .source = kCoreModule},
    {.target = kMainModule, .source = kCoreModule},
    {.target = "corvane.generation", .source = kGenerationModule},
    {.target = "corvane.generation.size", .source = kSizeModule},
    {.target = "corvane.generation.value", .source = kValueModule}};

// Name and module must agree with the re-export entry that lists kVersionName.
constexpr StubModuleVariable kVersion{.name = "__version__", .module = kMainModule, .type = str};

constexpr StubTypeAlias kAliases[] = {
    {"DependentVar", kMainModule, named_expr, "\n    Deprecated alias for {py:class}`~corvane.NamedExpr`.\n    "},
    {"ExpressionLike", kCoreModule, expression_like_alias,
     "Anything that converts to an `Expression`: an `Expression`, a number, a decision variable, a named\n"
     "expression, a placeholder, a category label, a function of expressions, or a tuple, list or dictionary\n"
     "of these."},
    {"ExpressionFunction", kCoreModule, expression_function_alias,
     "A function that takes one or more expressions and returns an expression-like value."}};

// The records are constexpr and so complete before any dynamic initialization, whatever order the
// translation units start in.
const StubRegistration<StubModuleDoc> doc_registration{kPackageDoc};
const StubArrayRegistration reexport_registrations{kReexports};
const StubRegistration<StubModuleVariable> version_registration{kVersion};
const StubArrayRegistration alias_registrations{kAliases};

}  // namespace
}  // namespace corvane::python::stubs
