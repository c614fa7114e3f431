// Evaluation of a compiler-phase variable set into decision-variable ids.
#include <string>
#include <utility>

#include "corvane_ast/instantiate.h"
#include "corvane_ast/pattern_ops.h"
#include "corvane_ast/print_context.h"
#include "corvane_ast/print_expr.h"
#include "corvane_ast/print_sink.h"
#include "corvane_constraint_detection/mapping/direct_variable_term.h"
#include "corvane_constraint_detection/mapping/variables_collection.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/compile_error_lifts.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/eval/ext_value.h"
#include "corvane_zelqa_compiler/operations/lambda_pattern.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"

namespace corvane::detection {

using compiler::CompileError;
using compiler::DecisionVarId;

// Takes the bindings by value so that each value and type can be moved into its Ext node. The
// position in the result is what matters to the caller: term i replaces the bound variable with
// offset i when the list goes to instantiate.
std::vector<ast::LExpr> bound_value_terms(compiler::PatternBindings bindings) {
  std::vector<ast::LExpr> terms;
  terms.reserve(bindings.size());
  for (compiler::PatternBinding& b : bindings) {
    terms.emplace_back(
        ast::Expr::make(ast::node::Ext{compiler::make_ext_value(std::move(b.value), std::move(b.type))}));
  }
  return terms;
}

// Two steps can fail, the evaluation and the conversion of the value to a function, and either
// failure is returned. An empty optional is a success: the expression did evaluate, but to
// something other than one lone variable, and the callers decide what that means.
Result<std::optional<DecisionVarId>, CompileError> eval_as_decision_var(const compiler::Compiler& compiler,
                                                                        const ast::LExpr& expr) {
  compiler::EvalResult<compiler::EvalValue> value = compiler::eval_expr_traced(compiler, expr);
  if (!value.ok()) return err(std::move(value).error());
  compiler::EvalResult<compiler::ArithmeticFunction> f = compiler::into_zelqa_function(std::move(value).value());
  if (!f.ok()) return err(std::move(f).error());
  if (const DecisionVarId* id = f.value().as_dec_var()) return std::optional<DecisionVarId>(*id);
  return std::optional<DecisionVarId>();
}

namespace {

// Called only once a term has failed in strict mode, so the printing costs nothing on the normal
// path. The term is shown as it stands after any family's values were substituted into it.
CompileError not_a_decision_var(const ast::LExpr& expr) {
  std::string text;
  ast::StringSink sink(text);
  ast::print_expr(expr.inner, ast::PrintContext(), sink);
  return compiler::compile_error(
      compiler::CompilerError::impossible("Expected compiler to evaluate " + text + " to a decision variable"));
}

// One walk of a tree, adding to a collection owned by the caller; both references must outlive the
// walk. The caller sets `lenient` beforehand, and it decides whether an unfit variable term or an
// unknown set is noted or fails. After a failure the ids met so far stay in the collection.
class Collector {
 public:
  Collector(const compiler::Compiler& compiler, VariableCollection& out) : compiler_(compiler), out_(out) {}

  Result<Unit, CompileError> collect(const VariablesExpr& tree) {
    check_hint_tree_stack("evaluate");
    using V = VariablesExpr;
    const V::Variant& v = tree.variant();
    if (const auto* x = std::get_if<V::Var>(&v)) {
      return variable_term(ast::LExpr(ast::Expr::make(ast::node::FVar{x->id, x->ext})));
    }
    if (const auto* x = std::get_if<V::SubscriptedVar>(&v)) {
      // Tries to find the id without building an expression. Getting nothing here is not a
      // failure: the term is then rebuilt as a subscript node and evaluated in full, and that
      // result decides between an id, an unfit term and an error.
      if (std::optional<DecisionVarId> id = direct_variable_term(compiler_, x->id, x->subscripts, x->ext)) {
        out_.insert(*id);
        return Unit{};
      }
      ast::LExpr base(ast::Expr::make(ast::node::FVar{x->id, x->var_ext}));
      return variable_term(ast::LExpr(ast::Expr::make(ast::node::Subscript{
          std::move(base), ast::Located<ast::SubscriptList>(ast::SubscriptList(x->subscripts)), x->ext})));
    }
    if (const auto* x = std::get_if<V::ExprItem>(&v)) {
      Result<std::optional<DecisionVarId>, CompileError> id = eval_as_decision_var(compiler_, x->expr);
      if (!id.ok()) return err(std::move(id).error());
      // Unlike variable_term, this marks a non-variable as unfit in strict mode too and never
      // fails for it.
      if (id.value())
        out_.insert(*id.value());
      else
        out_.unfit = true;
      return Unit{};
    }
    if (const auto* x = std::get_if<V::Union>(&v)) {
      // Both sides add to the same collection, so a variable named on the left and again on the
      // right leaves one id and sets `repeated`.
      Result<Unit, CompileError> left = collect(*x->left);
      if (!left.ok()) return left;
      return collect(*x->right);
    }
    if (const auto* x = std::get_if<V::Set>(&v)) {
      Result<const compiler::DecisionVarEntry*, compiler::DVarNamespaceError> entry =
          compiler_.dvar_namespace.lookup(x->id);
      if (!entry.ok()) {
        if (out_.lenient) {
          out_.unfit = true;
          return Unit{};
        }
        return err(compiler::from_dvar_namespace_error(std::move(entry).error()));
      }
      // The range is half open: first_id 4 and end_id 7 insert 4, 5 and 6. Equal bounds insert
      // nothing and do not make the member unfit.
      for (std::uint64_t id = entry.value()->first_id.value; id < entry.value()->end_id.value; ++id) {
        out_.insert(DecisionVarId(id));
      }
      return Unit{};
    }
    return family(std::get<V::Family>(v));
  }

 private:
  // A term that must be exactly one decision variable.
  Result<Unit, CompileError> variable_term(const ast::LExpr& expr) {
    Result<std::optional<DecisionVarId>, CompileError> id = eval_as_decision_var(compiler_, expr);
    // An evaluation failure is returned even in lenient mode; leniency covers only a term that
    // evaluates to something other than one variable.
    if (!id.ok()) return err(std::move(id).error());
    if (id.value()) {
      out_.insert(*id.value());
      return Unit{};
    }
    if (out_.lenient) {
      out_.unfit = true;
      return Unit{};
    }
    return err(not_a_decision_var(expr));
  }

  // Runs the body once per element of the domain. Failures of the domain, of its iteration or of a
  // binding are returned in both modes. An empty domain adds nothing and succeeds.
  Result<Unit, CompileError> family(const VariablesExpr::Family& f) {
    compiler::EvalResult<compiler::EvalValue> domain = compiler::eval_expr_traced(compiler_, f.head->domain);
    if (!domain.ok()) return err(std::move(domain).error());
    compiler::EvalResult<compiler::SetValue> set = compiler::into_set(std::move(domain).value());
    if (!set.ok()) return err(std::move(set).error());
    compiler::EvalResult<compiler::SetIterator> elements = compiler::iter(std::move(set).value());
    if (!elements.ok()) return err(std::move(elements).error());
    // Binding an element needs the dict. The test stands before the loop, so an untyped family is
    // caught even when its domain is empty.
    if (!f.head->dict) throw InternalError("a variable-set family evaluated before it was typed");
    const std::uint64_t count = ast::bound_var_count(f.head->pattern.inner);
    // The body's variable and shape are the same for every element: only
    // the element's position is read per element.
    const auto* direct = std::get_if<VariablesExpr::SubscriptedVar>(&f.body->variant());
    // Looked up once for the whole loop. When it is null, every element goes through substitution
    // and the general walk below.
    const compiler::DecisionVarEntry* entry =
        direct != nullptr ? direct_variable_entry(compiler_, direct->id, direct->subscripts, direct->ext) : nullptr;
    while (std::optional<compiler::EvalValue> element = elements.value().next()) {
      compiler::EvalResult<compiler::PatternBindings> bound =
          compiler::bind_lambda_pattern(std::move(*element), count, *f.head->dict);
      if (!bound.ok()) return err(std::move(bound).error());
      if (entry != nullptr) {
        // Must come before bound_value_terms, which moves the values out: when the direct read
        // gives nothing, the bindings are still whole for the general path.
        if (std::optional<DecisionVarId> id = direct_variable_element(*entry, direct->subscripts, bound.value())) {
          out_.insert(*id);
          continue;
        }
      }
      const std::vector<ast::LExpr> terms = bound_value_terms(std::move(bound).value());
      // Binder 0 is this family's own. Substitution also reaches the domain of a family nested in
      // the body, so an inner domain that depends on this element already holds its value when it
      // is evaluated.
      Result<Unit, CompileError> r = collect(f.body->instantiate(0, terms));
      if (!r.ok()) return r;
    }
    return Unit{};
  }

  const compiler::Compiler& compiler_;
  VariableCollection& out_;
};

}  // namespace

Result<Unit, CompileError> VariablesExpr::collect_decision_vars(const compiler::Compiler& compiler,
                                                                std::set<DecisionVarId>& out) const {
  VariableCollection collection;
  Result<Unit, CompileError> r = Collector(compiler, collection).collect(*this);
  // The ids are merged before the result is looked at, so after a failure `out` holds those met up
  // to that point. `repeated` and `unfit` are dropped: this caller wants only the set.
  out.insert(collection.ids.begin(), collection.ids.end());
  return r;
}

// Success does not mean the member is usable; the caller still has to ask fit(). On an error the
// partly filled collection is discarded.
Result<VariableCollection, CompileError> collect_member_variables(const compiler::Compiler& compiler,
                                                                  const VariablesExpr& tree) {
  VariableCollection collection;
  collection.lenient = true;
  Result<Unit, CompileError> r = Collector(compiler, collection).collect(tree);
  if (!r.ok()) return err(std::move(r).error());
  return collection;
}

}  // namespace corvane::detection
