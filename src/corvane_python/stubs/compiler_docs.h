// The docstrings of the members of Namespace, Compiler and
// ConstraintDetectionConfig, shared by their method and property tables and
// the type stubs' records (which show them without the text-signature header).
#pragma once

namespace corvane::python {

// Supplies the help text for building a compiler, compiling with it and looking up results, and
// for tuning constraint hint detection. Texts of callables open with a signature that CPython
// moves into `__text_signature__`; there `$self` marks the bound object, which `inspect.signature`
// leaves out for a bound method. Property texts carry no header, since CPython shows a property's
// text whole. The lookup texts depend on the compile texts: ids exist only once something has been
// compiled.
inline constexpr const char kNamespaceAddCategoryLabelDoc[] =
    "add_category_label($self, label)\n--\n\nAdd a new opaque category label to the namespace.";

// The header has no `$self`, so the signature lists just what the caller passes: the problem takes
// the place of the namespace in the Compiler constructor.
inline constexpr const char kCompilerFromProblemDoc[] =
    "from_problem(problem, instance_data, *, fixed_variables=None)\n--\n\n"
    "A compiler of the problem's definitions with the given instance data and fixed variables.";

// By default unused decision variables stay in the instance. `constraint_detection` takes either a
// settings object or a bool, which is why the text spells out what `False` does.
inline constexpr const char kCompilerEvalProblemDoc[] =
    "eval_problem($self, problem, *, prune_unused_dec_vars=False, constraint_detection=None)\n--\n\n"
    "Compiles the whole problem into a `zelqa.v1.Instance`.\n\n"
    "Args:\n"
    "    problem (Problem): The problem; its names are resolved against this compiler's definitions.\n"
    "    prune_unused_dec_vars (bool): Leave out the decision variables that neither the objective nor\n"
    "        any constraint uses.\n"
    "    constraint_detection (ConstraintDetectionConfig | bool, optional): The settings of constraint\n"
    "        hint detection; `False` turns it off.";

// A constraint over an index set of three elements gives three records. The recording step is what
// lets get_constraint_id_by_name find them later.
inline constexpr const char kCompilerEvalConstraintsDoc[] =
    "eval_constraints($self, constraint)\n--\n\n"
    "The `zelqa.v1.Constraint` records of one constraint, one per element of its index set, in order.\n"
    "Their names, subscripts and ids are recorded in this compiler.";

inline constexpr const char kCompilerEvalFunctionDoc[] =
    "eval_function($self, expr)\n--\n\n"
    "The numeric expression compiled into a `zelqa.v1.Function`.";

// The result is a mapping even for a constraint without subscripts, whose one id is found under
// the empty tuple.
inline constexpr const char kCompilerGetConstraintIdByNameDoc[] =
    "get_constraint_id_by_name($self, name)\n--\n\n"
    "The ids of the constraints compiled under `name`, by subscript tuple (`()` for a single\n"
    "constraint).";

inline constexpr const char kCompilerGetNamedFunctionIdByNameDoc[] =
    "get_named_function_id_by_name($self, name)\n--\n\n"
    "The ids of the named functions stored under `name`, by subscript tuple; `None` when none was\n"
    "stored.";

inline constexpr const char kCompilerGetDecisionVariableByNameDoc[] =
    "get_decision_variable_by_name($self, name, subscript=None)\n--\n\n"
    "The `zelqa.v1.DecisionVariable` of the decision variable `name` at `subscript` (a sequence of\n"
    "integers and strings; nothing for a variable without subscripts).";

inline constexpr const char kDetectionConfigDisabledDoc[] =
    "Whether constraint hint detection is turned off.";

inline constexpr const char kDetectionConfigConstraintHintsDoc[] =
    "The kinds of constraint hints to look for.";

// With `None` the run still ends: at saturation, after 1,000 iterations or at 10^7 rows, whichever
// is reached first.
inline constexpr const char kDetectionConfigMaxIterDoc[] =
    "The maximum number of detection iterations; `None` runs until saturation or the bound: 1,000 "
    "iterations or 10^7 rows in the e-graph, whichever comes first.";

inline constexpr const char kDetectionConfigMaxHintsDoc[] =
    "The maximum number of hints to detect; `None` means no limit.";

// Works together with the ban length: a rule that goes over this limit sits out that many
// iterations, then may match again. With a ban length of 5 it misses five iterations.
inline constexpr const char kDetectionConfigMatchLimitDoc[] =
    "How many matches one simplification rule may produce before it is banned for a while.";

inline constexpr const char kDetectionConfigBanLengthDoc[] =
    "For how many iterations a banned rule stays banned.";

// The empty parameter list has no `$self`, so the signature shown to users takes no arguments at
// all.
inline constexpr const char kDetectionConfigDisableDoc[] =
    "disable()\n--\n\nDisables automatic constraint hint detection.";

inline constexpr const char kDetectionConfigDefaultHintsDoc[] =
    "default_hints()\n--\n\nA default list of constraint hints to be detected.";

}  // namespace corvane::python
