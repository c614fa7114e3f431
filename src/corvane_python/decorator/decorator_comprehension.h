// The translation of one comprehension of a decorated function into calls
// of the package's `map`, `filter`, `flat_map` and `set` with lambdas,
// which build expressions instead of iterating: the shared services of the
// reductions, `Constraint`, `genarray` and `gendict`.
//
// A failure raises its "SE" error (PythonErrorSet, the exception pending),
// located in the function's own source file.
#pragma once

#include <string>
#include <vector>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/decorator/py_ast_builders.h"

namespace corvane::python {

struct ComprehensionContext {
  const AstModule& ast;
  std::string alias;        // the package's name in the rewritten body
  std::string source_file;  // of the decorated function, for error spans
};

// `<alias>.<function>(args...)`; the name, attribute and call nodes all
// carry `range`.
PyRef make_module_call(const ComprehensionContext& context, const char* function, std::vector<PyRef> args,
                       const AstRange& range);
// A lambda over `names` with `body`, located at the body's range.
PyRef make_index_lambda(const ComprehensionContext& context, const std::vector<BoundName>& names, PyRef body);

// The names a loop target binds: a name, or a tuple of names (a repeated
// name kept once). Anything else raises E-SE0001 at the offending node.
std::vector<BoundName> loop_target_names(const ComprehensionContext& context, PyObject* target);

// A clause after the first for-clause: a condition, or a for-clause with
// its names, iterable and range.
struct ComprehensionClause {
  PyRef condition;  // set for an if-clause
  std::vector<BoundName> names;
  PyRef iterable;
  AstRange range;
};

// The names bound so far and the domain of index values still in play.
struct ComprehensionState {
  std::vector<BoundName> names;
  PyRef domain;
};

// Folds the clauses into the state: an if-clause filters the domain, a
// for-clause flat-maps it into tuples of all names bound so far (a later
// name shadows an earlier one of the same identifier). `range` is the
// whole comprehension's.
ComprehensionState fold_comprehension_clauses(const ComprehensionContext& context,
                                              std::vector<ComprehensionClause> clauses, ComprehensionState state,
                                              const AstRange& range);

struct TranslatedComprehension {
  PyRef domain;
  PyRef lambda;  // over the final names, with the element as body
};

// A list comprehension or generator expression as domain and lambda; an
// async clause raises E-SE0003.
TranslatedComprehension desugar_comprehension(const ComprehensionContext& context, PyObject* comprehension);

// The argument a reduction gets instead: `map(lambda, set(domain))`.
PyRef desugar_reduction_argument(const ComprehensionContext& context, PyObject* comprehension);

// The call that replaces `genarray(<comprehension>)` or
// `gendict(<comprehension>)` (`construct` names which): exactly one
// for-clause (E-SE0002), not async (E-SE0003), no condition (E-SE0004).
PyRef desugar_generator(const ComprehensionContext& context, PyObject* comprehension, const char* construct);

}  // namespace corvane::python
