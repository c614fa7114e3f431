// Comprehension services of the decorator API.
#include "corvane_python/decorator/decorator_comprehension.h"

#include <algorithm>
#include <utility>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/python_layer_error.h"

namespace corvane::python {
namespace {

// The error's span: the node's lines as they are, its byte columns (which
// are 0-based already), a missing end replaced by the start.
[[noreturn]] void raise_at(const ComprehensionContext& context, PythonLayerError variant,
                           std::vector<TemplateField> fields, const AstRange& range) {
  const AstRange r = closed(range);
  // Negative positions become 0. Cast directly to an unsigned type, -1 would turn into
  // 18446744073709551615.
  const auto u = [](long v) { return static_cast<std::uint64_t>(std::max(v, 0L)); };
  ast::SrcSpan span = ast::SrcSpan::real(context.source_file, ast::SrcLoc{u(r.line), u(r.column)},
                                         ast::SrcLoc{u(r.end_line), u(r.end_column)});
  raise_python_layer_error(variant, fields, span);
}

std::vector<TemplateField> construct_field(const char* construct) { return {TemplateField{"construct", construct}}; }

BoundName bound_name(PyObject* name) {
  return BoundName{extract_string(attribute_of(name, "id").get()), range_of(name)};
}

// Keeps the first of several equal names, with its location, because Python does not allow a
// lambda to repeat a parameter. The search is linear, which is enough for loop targets.
void add_name(std::vector<BoundName>& names, BoundName name) {
  for (const BoundName& existing : names) {
    if (existing.id == name.id) return;
  }
  names.push_back(std::move(name));
}

bool is_async(PyObject* clause) {
  PyRef flag = attribute_of(clause, "is_async");
  return check_status(PyObject_IsTrue(flag.get())) == 1;
}

// CPython gives a clause no location: it spans from its target to its
// last condition, or to its iterable when it has none.
AstRange clause_range(PyObject* clause) {
  PyRef target = attribute_of(clause, "target");
  PyRef ifs = list_field(clause, "ifs");
  Py_ssize_t n = PyList_GET_SIZE(ifs.get());
  PyRef last = n > 0 ? PyRef::new_ref(PyList_GET_ITEM(ifs.get(), n - 1)) : attribute_of(clause, "iter");
  return spanning(range_of(target.get()), range_of(last.get()));
}

// Takes a strong reference to each item, so the caller can go on using them after the list has
// changed or been released.
std::vector<PyRef> items(PyObject* list) {
  std::vector<PyRef> out;
  out.reserve(static_cast<std::size_t>(PyList_GET_SIZE(list)));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) out.push_back(PyRef::new_ref(PyList_GET_ITEM(list, i)));
  return out;
}

}  // namespace

// Builds the nodes for `alias.function(args...)`, where the alias is the name in the context. The
// name, the attribute and the call all get the same range, so an error in the generated code
// points at the source it came from.
PyRef make_module_call(const ComprehensionContext& context, const char* function, std::vector<PyRef> args,
                       const AstRange& range) {
  PyRef module = ast_name(context.ast, context.alias, range);
  PyRef callee = ast_attribute(context.ast, std::move(module), function, range);
  return ast_call(context.ast, std::move(callee), std::move(args), {}, range);
}

PyRef make_index_lambda(const ComprehensionContext& context, const std::vector<BoundName>& names, PyRef body) {
  // Read before the body is moved: in one call expression the order of evaluation is not fixed,
  // and range_of could be given an empty reference.
  const AstRange range = range_of(body.get());
  return ast_lambda(context.ast, names, std::move(body), range);
}

// Accepts a single name or a flat tuple of names. A nested tuple as in `for a, (b, c) in x`, a
// starred name, an attribute or a list target raises at the offending node. The order of the names
// is kept, as they become the lambda's parameters.
std::vector<BoundName> loop_target_names(const ComprehensionContext& context, PyObject* target) {
  const AstModule& ast = context.ast;
  if (ast.is(target, ast.name_type)) return {bound_name(target)};
  if (!ast.is(target, ast.tuple_type)) {
    raise_at(context, PythonLayerError::InvalidComprehensionLoopTarget, {}, range_of(target));
  }
  std::vector<BoundName> names;
  PyRef elements = list_field(target, "elts");
  for (const PyRef& element : items(elements.get())) {
    if (!ast.is(element.get(), ast.name_type)) {
      raise_at(context, PythonLayerError::InvalidComprehensionLoopTarget, {}, range_of(element.get()));
    }
    add_name(names, bound_name(element.get()));
  }
  return names;
}

// Keeps one rule from step to step: an element of state.domain supplies the values of state.names,
// in that order. For `for i in A for j in B if i < j` the state starts as A with [i], becomes
// flat_map(lambda i: map(lambda j: (i, j), B), A) with [i, j], and ends as filter(lambda i, j: i <
// j, ...) around that.
ComprehensionState fold_comprehension_clauses(const ComprehensionContext& context,
                                              std::vector<ComprehensionClause> clauses, ComprehensionState state,
                                              const AstRange& range) {
  for (ComprehensionClause& clause : clauses) {
    // A clause with a condition is a filter, and its other fields are empty. The test takes the
    // names bound so far, so the position of a condition among the clauses matters.
    if (clause.condition) {
      const AstRange at = range_of(clause.condition.get());
      PyRef test = make_index_lambda(context, state.names, std::move(clause.condition));
      state.domain = make_module_call(context, "filter", {std::move(test), std::move(state.domain)}, at);
      continue;
    }
    std::vector<BoundName> names;
    for (const BoundName& name : state.names) {
      // A name bound again hides the earlier one and moves to the end: after `for i, j in A for i
      // in B` the names are [j, i].
      const bool shadowed = std::any_of(clause.names.begin(), clause.names.end(),
                                        [&](const BoundName& n) { return n.id == name.id; });
      if (!shadowed) names.push_back(name);
    }
    names.insert(names.end(), clause.names.begin(), clause.names.end());
    PyRef tuple = ast_name_tuple(context.ast, names, range_of(clause.iterable.get()));
    // Takes only the clause's own names. The older names in the tuple are free here and get their
    // values from the `step` lambda around it.
    PyRef pairing = make_index_lambda(context, clause.names, std::move(tuple));
    PyRef inner = make_module_call(context, "map", {std::move(pairing), std::move(clause.iterable)}, range);
    // Uses the names from before this clause, which lets the iterable refer to earlier loop
    // variables. state.names may therefore be replaced only after this.
    PyRef step = make_index_lambda(context, state.names, std::move(inner));
    state.domain = make_module_call(context, "flat_map", {std::move(step), std::move(state.domain)}, clause.range);
    state.names = std::move(names);
  }
  return state;
}

TranslatedComprehension desugar_comprehension(const ComprehensionContext& context, PyObject* comprehension) {
  const AstRange range = range_of(comprehension);
  PyRef generators = list_field(comprehension, "generators");
  std::vector<PyRef> clauses = items(generators.get());
  // Python's parser does not produce this, but a syntax tree built by hand can contain it.
  if (clauses.empty()) {
    PyErr_SetString(PyExc_ValueError, "a comprehension without a for-clause");
    throw PythonErrorSet{};
  }
  ComprehensionState state;
  std::vector<ComprehensionClause> rest;
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    PyObject* clause = clauses[i].get();
    // The first clause is reported at the whole comprehension, later ones at their own range.
    if (is_async(clause)) {
      raise_at(context, PythonLayerError::AsyncComprehension, {}, i == 0 ? range : clause_range(clause));
    }
    PyRef target = attribute_of(clause, "target");
    std::vector<BoundName> names = loop_target_names(context, target.get());
    PyRef iterable = attribute_of(clause, "iter");
    // The first iterable becomes the starting domain unwrapped, since no loop variable is in scope
    // for it yet.
    if (i == 0) {
      state = ComprehensionState{std::move(names), std::move(iterable)};
    } else {
      rest.push_back(ComprehensionClause{nullptr, std::move(names), std::move(iterable), clause_range(clause)});
    }
    PyRef ifs = list_field(clause, "ifs");
    // Conditions are queued right after their own for-clause, those of the first clause included,
    // so the fold sees everything in source order.
    for (PyRef& condition : items(ifs.get())) rest.push_back(ComprehensionClause{std::move(condition), {}, nullptr, {}});
  }
  state = fold_comprehension_clauses(context, std::move(rest), std::move(state), range);
  PyRef element = attribute_of(comprehension, "elt");
  return TranslatedComprehension{std::move(state.domain), make_index_lambda(context, state.names, std::move(element))};
}

PyRef desugar_reduction_argument(const ComprehensionContext& context, PyObject* comprehension) {
  TranslatedComprehension t = desugar_comprehension(context, comprehension);
  // Both ranges are taken before the nodes are moved into the calls. For `x[i] for i in A` the
  // result is map(lambda i: x[i], set(A)).
  const AstRange domain_range = range_of(t.domain.get());
  const AstRange lambda_range = range_of(t.lambda.get());
  PyRef set = make_module_call(context, "set", {std::move(t.domain)}, domain_range);
  return make_module_call(context, "map", {std::move(t.lambda), std::move(set)}, lambda_range);
}

// Builds construct(lambda names: element, iterable) from a comprehension with a single plain
// for-clause. `construct` is both the function called and the word put into the error messages.
// The iterable is passed on as it is, without the `set` call of desugar_reduction_argument.
PyRef desugar_generator(const ComprehensionContext& context, PyObject* comprehension, const char* construct) {
  const AstRange range = range_of(comprehension);
  PyRef generators = list_field(comprehension, "generators");
  if (PyList_GET_SIZE(generators.get()) != 1) {
    raise_at(context, PythonLayerError::MultipleForClauses, construct_field(construct), range);
  }
  PyObject* clause = PyList_GET_ITEM(generators.get(), 0);
  // The list item is a borrowed reference; this one keeps the clause alive during the attribute
  // lookups below.
  PyRef keep = PyRef::new_ref(clause);
  if (is_async(clause)) raise_at(context, PythonLayerError::AsyncComprehension, {}, range);
  if (PyList_GET_SIZE(list_field(clause, "ifs").get()) != 0) {
    raise_at(context, PythonLayerError::IfClauseNotSupported, construct_field(construct), clause_range(clause));
  }
  PyRef target = attribute_of(clause, "target");
  std::vector<BoundName> names = loop_target_names(context, target.get());
  PyRef element = attribute_of(comprehension, "elt");
  PyRef lambda = make_index_lambda(context, names, std::move(element));
  return make_module_call(context, construct, {std::move(lambda), attribute_of(clause, "iter")}, range);
}

}  // namespace corvane::python
