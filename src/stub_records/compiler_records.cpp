// The records of Namespace, Compiler, ConstraintDetectionConfig, Type and
// the four exception classes.
#include "corvane_python/stubs/compiler_docs.h"
#include "stub_records/record_helpers.h"

namespace corvane::python::stubs {
namespace {

using namespace texts;
using defaults::kFalse;
using defaults::kNone;
using defaults::kTen;

// A class record holds the class's own facts: module, name and key, with a docstring, bases or
// flags where it has them. Its methods come in separate blocks that repeat the key, so
// kNamespaceKey here and in kNamespaceBlock must stay the same constant. Fields left out of the
// braces take the defaults of StubClass.
constexpr StubClass kNamespace{.module = kMainModule, .name = "Namespace", .key = kNamespaceKey};
constexpr StubParameter p_problem[] = {arg("problem", problem)};
constexpr StubParameter p_label[] = {arg("label", category_label)};
constexpr StubParameter p_placeholder[] = {arg("placeholder", placeholder)};
constexpr StubParameter p_var[] = {arg("var", decision_var)};
// Shared beyond Namespace: type_of and both Compiler lookups by name take this list, and
// eval_function takes p_expr just as infer does. A change to either list alters the signatures of
// both classes.
constexpr StubParameter p_name[] = {arg("name", str)};
constexpr StubParameter p_expr[] = {arg("expr", expression_like)};
// dtype has no default, so a caller must give it by keyword, while the five entries after it may
// be left out: Placeholder("d", dtype=...) is the shortest call.
constexpr StubParameter p_declare[] = {arg("name", str),
                                       kwarg("dtype", dtype_in),
                                       kwarg("ndim", optional_int, kNone),
                                       kwarg("shape", namespace_shape, kNone),
                                       kwarg("jagged", bool_, kFalse),
                                       kwarg("latex", optional_str, kNone),
                                       kwarg("description", optional_str, kNone)};
// A bare {} stands where a method takes no parameters but still has to name its kind. type_of is
// declared with the optional type and infer with the plain one, so a type checker asks for a None
// test after type_of alone.
constexpr StubMethod kNamespaceMethods[] = {
    method("__new__", {}, namespace_, MethodKind::Constructor),
    method("from_problem", p_problem, namespace_, MethodKind::Static),
    documented(method("add_category_label", p_label, none), kNamespaceAddCategoryLabelDoc),
    method("add_placeholder", p_placeholder, none),
    method("Placeholder", p_declare, placeholder),
    method("add_decision_var", p_var, none),
    method("type_of", p_name, optional_type),
    method("infer", p_expr, type)};
constexpr StubMethodBlock kNamespaceBlock{.class_key = kNamespaceKey, .methods = kNamespaceMethods};

// The record is constexpr, so without_signature runs at compile time and must remain usable in a
// constant expression.
constexpr StubClass kCompiler{
    .module = kMainModule, .name = "Compiler", .doc = without_signature(kCompilerDoc), .key = kCompilerKey};
constexpr StubParameter p_new[] = {arg("namespace", namespace_), arg("instance_data", instance_data_in),
                                   kwarg("fixed_variables", fixed_variables, kNone)};
// The same list as p_new with the problem in place of the namespace; a parameter added to one
// construction path usually belongs in the other too.
constexpr StubParameter p_from_problem[] = {arg("problem", problem), arg("instance_data", instance_data_in),
                                            kwarg("fixed_variables", fixed_variables, kNone)};
constexpr StubMethod kConstruction[] = {
    method("__new__", p_new, compiler, MethodKind::Constructor),
    documented(method("from_problem", p_from_problem, compiler, MethodKind::Static), kCompilerFromProblemDoc)};
constexpr StubMethodBlock kConstructionBlock{.class_key = kCompilerKey, .methods = kConstruction};

// The lambda captures nothing and builds its text when called, so the constant holds a callable
// and no strings. The second argument lists the imports; the third ties the bare name Problem in
// the text to the main module.
constexpr TypeProducer compiled_problem = [] {
  return fixed("Problem", {"zelqa.v1", "builtins"}, {{"Problem", kMainModule}});
};
// The text needs builtins alone, yet zelqa.v1 is listed as well: the imports are those of the
// whole eval_problem declaration, not of this one type.
constexpr TypeProducer compiled_bool = [] { return fixed("builtins.bool", {"zelqa.v1", "builtins"}); };
constexpr StubParameter p_constraint[] = {arg("constraint", constraint)};
constexpr StubParameter p_eval_problem[] = {arg("problem", compiled_problem),
                                            kwarg("prune_unused_dec_vars", compiled_bool, kFalse),
                                            kwarg("constraint_detection", detection, kNone)};
// subscript is an arg with a default, so it may be passed by position or left out, unlike the
// keyword options of eval_problem.
constexpr StubParameter p_decision_variable[] = {arg("name", compiler_str), arg("subscript", subscript, kNone)};
constexpr StubMethod kCompilation[] = {
    documented(method("eval_constraints", p_constraint, zelqa_constraints), kCompilerEvalConstraintsDoc),
    documented(method("eval_problem", p_eval_problem, zelqa_instance), kCompilerEvalProblemDoc),
    documented(method("eval_function", p_expr, zelqa_function), kCompilerEvalFunctionDoc),
    documented(method("get_decision_variable_by_name", p_decision_variable, zelqa_decision_variable),
               kCompilerGetDecisionVariableByNameDoc)};
// Several blocks may carry one key. Compiler is put together from three of them: 2 construction
// methods, these 4 and the 2 lookups make 8.
constexpr StubMethodBlock kCompilationBlock{.class_key = kCompilerKey, .methods = kCompilation};
// The two lookups differ in their result: the one for named functions is declared as an optional
// dict, the one for constraints as a plain dict.
constexpr StubMethod kLookups[] = {
    documented(method("get_named_function_id_by_name", p_name, optional_dict), kCompilerGetNamedFunctionIdByNameDoc),
    documented(method("get_constraint_id_by_name", p_name, dict), kCompilerGetConstraintIdByNameDoc)};
constexpr StubMethodBlock kLookupsBlock{.class_key = kCompilerKey, .methods = kLookups};

constexpr StubClass kDetectionConfig{.module = kMainModule,
                                     .name = "ConstraintDetectionConfig",
                                     .doc = without_signature(kConstraintDetectionConfigDoc),
                                     .key = kConstraintDetectionConfigKey};
// Every setting is a keyword with a default, so the constructor may be called with no arguments.
// max_iter falls back to kTen rather than kNone, but its type is optional, so an explicit None
// type-checks as well.
constexpr StubParameter p_config[] = {kwarg("max_iter", optional_int, kTen), kwarg("max_hints", optional_int, kNone),
                                      kwarg("constraint_hints", optional_hint_names, kNone),
                                      kwarg("match_limit", optional_int, kNone),
                                      kwarg("ban_length", optional_int, kNone)};
constexpr StubMethod kConfigConstruction[] = {
    method("__new__", p_config, detection_config, MethodKind::Constructor),
    documented(method("disable", {}, detection_config, MethodKind::Static), kDetectionConfigDisableDoc),
    documented(method("default_hints", {}, hint_names, MethodKind::Static), kDetectionConfigDefaultHintsDoc)};
constexpr StubMethodBlock kConfigConstructionBlock{.class_key = kConstraintDetectionConfigKey,
                                                   .methods = kConfigConstruction};
// Recorded as methods; the class exposes them as read-only properties.
constexpr StubMethod kSettings[] = {
    documented(method("disabled", bool_), kDetectionConfigDisabledDoc),
    documented(method("constraint_hints", hint_names), kDetectionConfigConstraintHintsDoc),
    documented(method("max_iter", optional_int), kDetectionConfigMaxIterDoc),
    documented(method("max_hints", optional_int), kDetectionConfigMaxHintsDoc),
    documented(method("match_limit", int_), kDetectionConfigMatchLimitDoc),
    documented(method("ban_length", int_), kDetectionConfigBanLengthDoc)};
// Types differ between constructor and getter: match_limit, ban_length and constraint_hints accept
// None going in but are declared without it when read, whereas max_iter and max_hints stay
// optional on both sides.
constexpr StubMethodBlock kSettingsBlock{.class_key = kConstraintDetectionConfigKey, .methods = kSettings};

// Type alone among these class records sets defines_equality, and none of the blocks below carries
// kTypeKey.
constexpr StubClass kType{.module = kMainModule, .name = "Type", .key = kTypeKey, .defines_equality = true};

// An array even for one base, since a record takes a list. At namespace scope it has static
// storage and so outlives every record that exception_record returns.
constexpr TypeProducer kExceptionBase[] = {exception};
// Both views must refer to text that lasts as long as the record; the four calls pass string
// literals, which live for the whole program.
constexpr StubClass exception_record(std::string_view name, std::string_view key) {
  return {.module = kMainModule, .name = name, .bases = kExceptionBase, .key = key, .subclassable = true};
}
constexpr StubClass kModelingError = exception_record("ModelingError", "corvane._corvane.ModelingError");
constexpr StubClass kProtobufError = exception_record("ProtobufError", "corvane._corvane.ProtobufError");
// Shares its name with Python's built-in TypeError; the module and the full key tell the two
// apart.
constexpr StubClass kTypeError = exception_record("TypeError", "corvane._corvane.TypeError");
constexpr StubClass kCompileError = exception_record("CompileError", "corvane._corvane.CompileError");

// The records have internal linkage, so no other source file can name them: they leave this one
// through the registration objects. A new class record has to be added here, and its blocks to the
// list below.
const StubRegistration<StubClass> class_registrations[] = {
    StubRegistration<StubClass>{kNamespace},     StubRegistration<StubClass>{kCompiler},
    StubRegistration<StubClass>{kDetectionConfig}, StubRegistration<StubClass>{kType},
    StubRegistration<StubClass>{kModelingError}, StubRegistration<StubClass>{kProtobufError},
    StubRegistration<StubClass>{kTypeError},     StubRegistration<StubClass>{kCompileError}};
// A list of its own because the template argument differs. It holds one block for Namespace, three
// for Compiler and two for ConstraintDetectionConfig.
const StubRegistration<StubMethodBlock> block_registrations[] = {
    StubRegistration<StubMethodBlock>{kNamespaceBlock},   StubRegistration<StubMethodBlock>{kConstructionBlock},
    StubRegistration<StubMethodBlock>{kCompilationBlock}, StubRegistration<StubMethodBlock>{kLookupsBlock},
    StubRegistration<StubMethodBlock>{kConfigConstructionBlock}, StubRegistration<StubMethodBlock>{kSettingsBlock}};

}  // namespace
}  // namespace corvane::python::stubs
