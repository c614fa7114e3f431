// Models and instance data for the compiler's tests: a problem whose
// items are declared through the model's own checked declarations
// (expressions written in the user phase and typed against the items
// declared before them), instance data read through Python-like sources or
// from converted values, and readers of construction results.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/named_declarations.h"
#include "corvane_model/placeholder_decl.h"
#include "corvane_model/problem.h"
#include "corvane_typing/tests/collection_fixtures.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/construction/converted_value_source.h"
#include "corvane_zelqa_compiler/tests/instance_data_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler::compiler_testing {

using namespace typing::testing;
using testing_data::Data;
using testing_data::DataSource;

inline Symbol sym(const std::string& name) { return Symbol::intern(name); }

// A problem's namespace, filled in declaration order. Every declaration
// that the model refuses is an internal error of the test.
class ModelBuilder {
 public:
  model::Problem problem = model::Problem::create("p", model::ProblemSense::Minimize, std::nullopt);
  const model::Namespace& ns() const { return problem.namespace_; }

  // An array placeholder (ndim 0: a scalar); shape entries are user-phase
  // expressions, nullopt for an open axis.
  ModelBuilder& placeholder(const std::string& name, model::DtypeAnnotation dtype, std::optional<std::uint64_t> ndim,
                            std::optional<std::vector<std::optional<LExpr>>> shape = std::nullopt,
                            bool jagged = false) {
    model::PlaceholderArgs args;
    args.name = name;
    args.ndim = ndim;
    if (shape) {
      std::vector<model::ShapeEntry> entries;
      for (auto& e : *shape) entries.push_back(e ? model::ShapeEntry::of(std::move(*e)) : model::ShapeEntry::open());
      args.shape = std::move(entries);
    }
    args.jagged = jagged;
    check(problem.define_placeholder(std::move(args), std::move(dtype), SrcSpan()), name);
    return *this;
  }
  ModelBuilder& scalar(const std::string& name, ScalarKind kind) {
    return placeholder(name, model::DtypeAnnotation{kind}, 0);
  }
  // A one-axis float array of the given length expression.
  ModelBuilder& vector(const std::string& name, LExpr length, ScalarKind kind = ScalarKind::Float) {
    return placeholder(name, model::DtypeAnnotation{kind}, 1, std::vector<std::optional<LExpr>>{std::move(length)});
  }
  // A natural placeholder below an optional bound.
  ModelBuilder& natural(const std::string& name, std::optional<LExpr> less_than = std::nullopt) {
    model::PlaceholderArgs args;
    args.name = name;
    args.ndim = 0;
    check(problem.define_natural_placeholder(std::move(args), std::move(less_than), SrcSpan()), name);
    return *this;
  }
  // A placeholder record entered as it is, for declarations the checked
  // path would not make.
  ModelBuilder& raw_placeholder(model::Placeholder p) {
    must(problem.namespace_.insert_placeholder(ast::Located<model::Placeholder>(std::move(p))), "placeholder");
    return *this;
  }
  ModelBuilder& variable(const std::string& name, std::vector<LExpr> shape, LExpr lower = u_float(0),
                         LExpr upper = u_float(10), model::DecisionVarKind kind = model::DecisionVarKind::Continuous) {
    model::DecisionVarArgs args;
    args.name = name;
    args.kind = kind;
    args.shape = std::move(shape);
    args.lower_bound = std::move(lower);
    args.upper_bound = std::move(upper);
    check(problem.define_decision_var(std::move(args), SrcSpan()), name);
    return *this;
  }
  ModelBuilder& dict_variable(const std::string& name, LExpr keys) {
    model::DecisionVarArgs args;
    args.name = name;
    args.dict_keys = std::move(keys);
    args.lower_bound = u_float(0);
    args.upper_bound = u_float(10);
    check(problem.define_decision_var(std::move(args), SrcSpan()), name);
    return *this;
  }
  ModelBuilder& named(const std::string& name, LExpr definition) {
    model::NamedExprArgs args;
    args.name = name;
    args.definition = std::move(definition);
    auto r = model::define_named_expr(problem, std::move(args), SrcSpan());
    if (!r.ok()) throw InternalError("test named expression refused: " + name);
    return *this;
  }
  // A named expression whose typed definition is entered as it is (it may
  // mention names declared later, or itself).
  ModelBuilder& raw_named(const std::string& name, LExpr typed_definition) {
    must(problem.namespace_.insert_named_expr(ast::Located<model::NamedExpr>(
             model::NamedExpr{sym(name), std::move(typed_definition), std::nullopt, std::nullopt, false})),
         name);
    return *this;
  }
  ModelBuilder& label(const std::string& name) {
    must(model::define_category_label(problem, name, std::nullopt, std::nullopt), name);
    return *this;
  }

 private:
  template <class T>
  static void check(Result<T, model::ModelErrorWithStack> r, const std::string& name) {
    if (!r.ok()) throw InternalError("test declaration of " + name + " refused: " + r.error().error.message());
  }
  template <class T>
  static void must(Result<T, model::NamespaceErrorWithStack> r, const std::string& name) {
    if (!r.ok()) throw InternalError("test declaration of " + name + " refused: " + r.error().error.message());
  }
};

// Instance data in the order it is added.
class DataBuilder {
 public:
  // Read as the Python readers read objects.
  DataBuilder& add(const std::string& name, Data d) {
    input_.insert_or_assign(sym(name), InstanceDataItem{SrcSpan(), DataSource::make(std::move(d))});
    return *this;
  }
  // Read back from converted data.
  DataBuilder& add_value(const std::string& name, model::PlaceholderValue v) {
    input_.insert_or_assign(sym(name), InstanceDataItem{SrcSpan(), ConvertedValueSource::make(std::move(v))});
    return *this;
  }
  InstanceDataInput take() { return std::move(input_); }

 private:
  InstanceDataInput input_;
};

inline Result<CompilerPtr, CompileError> build(const ModelBuilder& m, DataBuilder data,
                                               FixedVariables fixed = FixedVariables()) {
  return Compiler::create(m.ns(), data.take(), std::move(fixed));
}
inline CompilerPtr built(const ModelBuilder& m, DataBuilder data, FixedVariables fixed = FixedVariables()) {
  auto r = build(m, std::move(data), std::move(fixed));
  if (!r.ok()) throw InternalError("test compiler refused: " + r.error().error.message());
  return std::move(r).value();
}
// The message of a failed construction, or "ok".
inline std::string outcome(const Result<CompilerPtr, CompileError>& r) {
  return r.ok() ? std::string("ok") : r.error().error.message();
}
// The frames' variant names, innermost first.
inline std::vector<std::string> frame_names(const CompileError& e) {
  std::vector<std::string> out;
  for (const CompilerCallstackItem& f : e.call_stack.frames) out.emplace_back(compiler_frame_name(f));
  return out;
}

// Fixed values: a number for a whole variable, or numbers by subscript.
inline FixedValue fixed_at(std::vector<std::pair<std::vector<SubscriptElement>, double>> entries) {
  FixedValueMap map;
  for (auto& [s, v] : entries) map.insert_or_assign(Subscript(std::move(s)), v);
  return FixedValue::dict(std::move(map));
}
inline SubscriptElement ki(std::int64_t i) { return SubscriptElement::integer(i); }
inline SubscriptElement ks(const char* s) { return SubscriptElement::string(s); }

}  // namespace corvane::compiler::compiler_testing
