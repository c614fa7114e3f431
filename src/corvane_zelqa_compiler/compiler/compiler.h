// Compiler: the evaluated form of one model namespace together with one set
// of instance data. Construction (compiler_construction.cpp) converts every
// placeholder's data, registers every decision variable and installs every
// named expression as a lazily evaluated cell; evaluation (expr_eval.h,
// typed_eval.h) then only reads the record, apart from filling those cells.
//
// Ownership. The record lives behind a std::shared_ptr. Values that outlive
// one evaluation (lambda closures, lazy containers built over them) hold it
// weakly (weak_handle()): a value stored inside the record (a named cell's
// value, a lazily read bound) would otherwise keep its own owner alive and
// the record would never be freed. While construction runs, only the
// construction code holds the record, so it mutates it in place; after that,
// a holder that wants to change it copies it first when the handle is
// shared (copy-on-write, clone()).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <tsl/ordered_map.h>

#include "corvane_ast/src_span.h"
#include "corvane_model/dependency_graph.h"
#include "corvane_model/namespace.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_zelqa_compiler/compiler/instance_data_source.h"
#include "corvane_zelqa_compiler/compiler/placeholder_value_spec.h"
#include "corvane_zelqa_compiler/domains/fixed_values.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/namespaces/constraint_namespace.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_namespace.h"
#include "corvane_zelqa_compiler/namespaces/named_function_registry.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/named_value_cell.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::compiler {

// An item of the dependency order: a decision variable, a placeholder or a
// named expression, by name.
using ItemRef = model::ParameterRef;

// One entry of the user's instance data: the span of the call that handed
// it over and a source that reads the value (a Python object in the binding
// layer, a converted value in C++ tests).
struct InstanceDataItem {
  ast::SrcSpan span;
  SourcePtr source;
};
// In the order the user gave the names.
using InstanceDataInput = tsl::ordered_map<Symbol, InstanceDataItem>;
// Fixed values of decision variables by the variable's name, in the order
// the user gave them.
using FixedVariables = tsl::ordered_map<Symbol, FixedValue>;

// A placeholder's converted data with the span that came with it.
struct PlaceholderEntry {
  ast::SrcSpan span;
  model::PlaceholderValue value;
};

class Compiler;
using CompilerPtr = std::shared_ptr<Compiler>;
using CompilerWeak = std::weak_ptr<const Compiler>;

class Compiler : public std::enable_shared_from_this<Compiler> {
 public:
  // The whole of construction (labels, names, item order, item walk,
  // unused fixed values). Consumes the instance data and fixed variables;
  // on failure nothing is kept. Errors carry the frames of the step that
  // failed (CheckPlaceholderValue, RegisterDVar, evaluation frames); the
  // caller adds CreateCompiler.
  static Result<CompilerPtr, CompileError> create(const model::Namespace& ns, InstanceDataInput instance_data,
                                                  FixedVariables fixed_variables);

  // A copy of every table behind a new handle; the label sets and the
  // named-value cells stay shared, so a named expression evaluated through
  // one copy is evaluated for all.
  CompilerPtr clone() const;

  // The handle values keep: locking it fails once the last owner is gone.
  // Copies hand out the handle of the record they were first made from,
  // which each copy keeps alive (clone()).
  CompilerWeak weak_handle() const { return root_ ? CompilerWeak(root_) : weak_from_this(); }

  // FVar lookup in named_values: nothing when the name has no cell; else
  // the cell's value, computed on first use. A stored Error value comes
  // back as its failure.
  std::optional<EvalResult<EvalValue>> lookup_value_by_id(Symbol name) const;
  // The labels of a category label; UndefinedCategoryLabel (a namespace
  // error, empty call stack) naming every label the compiler holds.
  EvalResult<std::shared_ptr<const model::CategoryLabelDef>> lookup_category_label(Symbol name) const;

  // The tables. Construction fills them; afterwards only problem assembly
  // changes them, on an exclusive copy.
  model::Namespace ns;  // a private copy of the model's four tables
  DecisionVarNamespace dvar_namespace;
  tsl::ordered_map<Symbol, PlaceholderEntry> placeholder_values;
  std::shared_ptr<NamedValues> named_values = std::make_shared<NamedValues>();
  CategoryLabelTable category_label_values;
  // Filled by problem assembly: the named functions it stores, with the
  // counters their ids and generated names come from.
  NamedFunctionRegistry named_functions;
  // Filled by problem assembly: every constraint instance it evaluated,
  // with its id; copies keep the ids handed out so far.
  ConstraintNamespace constraint_namespace;

 private:
  // Set on copies: the first record of the family. Values made through
  // any copy hold it weakly, so a value in the shared named-value cells
  // stays usable while any copy lives.
  std::shared_ptr<const Compiler> root_;
};

// The item order of a namespace: every item after everything its
// definition refers to. Roots are taken as decision variables, then
// placeholders, then named expressions, each in declaration order, and
// references are followed in edge order, so the order (and the decision
// variables' ids) is the same on every run. A cycle gives its members
// (Tarjan's component of the item where the walk met it).
struct DependencyCycle {
  std::vector<ItemRef> members;
};
Result<std::vector<ItemRef>, DependencyCycle> dependency_order(const model::DependencyGraph& graph);

}  // namespace corvane::compiler
