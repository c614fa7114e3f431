// Evaluation of the binding forms: lambdas become closures that are
// applied by substitution (the argument's parts enter the body as stored
// values), or, for a small body that keeps no part of its tree in a value,
// by running the body's steps with the argument (or its pattern's
// bindings) read by slot; applications and
// apply_function_value, signatures, stored values (Ext) and the bound
// variables that no application replaced.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/children.h"
#include "corvane_ast/instantiate.h"
#include "corvane_ast/pattern_ops.h"
#include "corvane_typing/pattern_dict.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/eval/apply_to_items.h"
#include "corvane_zelqa_compiler/eval/body_program.h"
#include "corvane_zelqa_compiler/eval/eval_nodes.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/eval/ext_value.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "corvane_zelqa_compiler/operations/lambda_pattern.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "support/deep_stack.h"

namespace corvane::compiler::eval_nodes {

namespace {

// Bodies larger than this are not examined for direct evaluation, so the
// check stays bounded however deep the body is.
constexpr std::size_t kDirectBodyNodes = 64;

// Whether a lambda's body can be run as steps with its `count` variables
// read by slot rather than substituted: every node is one whose
// evaluation keeps no part of the tree in the value it makes (only a
// failure's frames name the tree, and a failure is evaluated again by
// substitution), and every bound variable is one of the lambda's own.
// Stuck logical operations keep their right operand, and lambdas,
// collections and generated containers keep sub-trees, so bodies holding
// them are applied by substitution.
bool direct_body(const LExpr& body, std::uint64_t count) {
  std::vector<const LExpr*> todo{&body};
  std::size_t seen = 0;
  while (!todo.empty()) {
    const ast::Expr& e = todo.back()->inner;
    todo.pop_back();
    if (++seen > kDirectBodyNodes) return false;
    switch (e.kind()) {
      case ast::ExprKind::BVar: {
        const ast::BoundVar& var = e.as<ast::node::BVar>().index;
        if (var.binder_index != 0 || var.var_offset >= count) return false;
        break;
      }
      case ast::ExprKind::Literal:
      case ast::ExprKind::FVar:
      case ast::ExprKind::Ext:
      case ast::ExprKind::Sig:
      case ast::ExprKind::OverloadedBinaryNumeric:
      case ast::ExprKind::OverloadedUnaryNumeric:
      case ast::ExprKind::OverloadedComparison:
      case ast::ExprKind::Subscript:
        break;
      default:
        return false;
    }
    ast::append_children(e, todo);
  }
  return true;
}

// The free names of a direct body that are placeholder data or decision
// variables, each once, with their values in `c`. Any other name (a named
// value, or one the compiler does not know) is left to the lookup at each
// element, so that it fails where and as it always did.
std::vector<ResolvedName> resolve_data_names(const Compiler& c, const LExpr& body) {
  std::vector<ResolvedName> out;
  std::vector<const LExpr*> todo{&body};
  while (!todo.empty()) {
    const ast::Expr& e = todo.back()->inner;
    todo.pop_back();
    if (const auto* v = e.dyn<ast::node::FVar>()) {
      bool seen = false;
      for (const ResolvedName& r : out) seen = seen || r.name == v->name;
      if (!seen) {
        if (std::optional<EvalValue> value = data_name_value(c, v->name))
          out.push_back(ResolvedName{v->name, std::move(*value)});
      }
    }
    ast::append_children(e, todo);
  }
  return out;
}

// Values that hold no part of the tree that made them: a plain value, or
// a comparison whose sides are plain values (a constraint-family element).
// A value of any other kind from a direct evaluation is made again by
// substitution.
bool plain(const EvalValue& v) {
  switch (v.kind()) {
    case ValueKind::Constant:
    case ValueKind::Bool:
    case ValueKind::String:
    case ValueKind::Function:
    case ValueKind::Neutral:
      return true;
    default:
      return false;
  }
}

bool settled(const EvalValue& v) {
  if (const ComparisonValue* c = v.get_if<ValueKind::Comparison>()) return plain(c->node->lhs) && plain(c->node->rhs);
  return plain(v);
}

// The closure of a lambda value: the binding plan (the Lam node's pattern
// evidence), the body, the compiler and the number of variables the
// pattern binds. The body and the plan are shared with the tree and never
// changed. A body evaluated directly has its data names resolved once, when
// the lambda value is made, in the compiler that evaluates it. The compiler
// is held weakly: a lambda stored in one of the compiler's own named-value
// cells would otherwise keep its owner alive.
//
// Besides the value-only call every closure has (a failure comes back as
// an error value), it answers with a failure directly; the evaluator's own
// applications use that, so a failure is never boxed and copied out again
// at each enclosing application.
class EvaluatorClosure final : public Closure {
 public:
  EvaluatorClosure(const Compiler& owner, ast::Evidence plan, LExpr body, CompilerWeak compiler, std::uint64_t count)
      : plan_(std::move(plan)),
        body_(std::move(body)),
        compiler_(std::move(compiler)),
        count_(count),
        one_variable_(count_ == 1 && one_variable(plan_record(plan_))),
        flat_tuple_(flat_tuple(plan_record(plan_), count_)),
        direct_(count_ >= 1 && direct_body(body_, count_)),
        names_(direct_ ? resolve_data_names(owner, body_) : std::vector<ResolvedName>{}),
        program_(direct_ ? BodyProgram::compile(body_, count_, names_) : std::nullopt),
        kernel_(program_ && one_variable_ ? program_->linear_term_kernel(names_) : std::nullopt),
        names_owner_(&owner) {}

  // Offered only when apply_result would run the steps, of which the
  // kernel is a copy: with the names resolved in the live compiler.
  const LinearTermKernel* linear_term_kernel() const override {
    if (!kernel_) return nullptr;
    const std::shared_ptr<const Compiler> compiler = compiler_.lock();
    return runs_steps_in(compiler.get()) ? &*kernel_ : nullptr;
  }

  EvalValue apply(EvalValue argument) const override {
    EvalResult<EvalValue> r = apply_result(std::move(argument));
    if (r.ok()) return std::move(r).value();
    return error_value(std::move(r).error());
  }

  // The argument bound to the pattern, each part put into the body as a
  // span-less stored value in place of the innermost binder's variable, and
  // the body evaluated; a failure gets the frame of the instantiated body.
  // The instantiated body is released before returning.
  //
  // A body that holds nothing the value or a success could show of the
  // instantiated tree is first run as its steps (body_program.h), resolved
  // when the lambda value was made, with the argument or its pattern's
  // bindings read by slot, without building that tree; a failure, or a
  // value of a kind that could hold parts of the tree, is made again by
  // substitution of the same bindings, so its frames and texts are the
  // instantiated body's. A one-variable lambda binds the argument itself;
  // any other pattern is bound once.
  EvalResult<EvalValue> apply_result(EvalValue argument) const {
    std::shared_ptr<const Compiler> compiler = compiler_.lock();
    if (!compiler) expired();
    const bool direct = runs_steps_in(compiler.get());
    if (direct && one_variable_) {
      if (std::optional<EvalValue> v = run_settled(*compiler, BoundSlots{.one = &argument})) [[likely]]
        return std::move(*v);
    }
    // `lambda i, j` over a tuple with at least as many items: variable k is
    // item k, as the pattern walk would bind it, read where it lies.
    bool tried = false;
    if (direct && flat_tuple_) {
      const TupleValue* tuple = argument.get_if<ValueKind::Tuple>();
      if (tuple != nullptr && tuple->items().size() >= count_) {
        tried = true;
        if (std::optional<EvalValue> v = run_settled(*compiler, BoundSlots{.items = tuple->items()})) [[likely]]
          return std::move(*v);
      }
    }
    auto bound = bind_lambda_pattern(std::move(argument), count_, plan_record(plan_));
    if (!bound.ok()) return err(std::move(bound).error());
    if (direct && !one_variable_ && !tried) {
      if (std::optional<EvalValue> v = run_settled(*compiler, BoundSlots{.many = bound.value()})) [[likely]]
        return std::move(*v);
    }
    return substitute(*compiler, std::move(bound).value());
  }

  // The steps of the flat-tuple branch below as a family's row, when that
  // branch would run them.
  std::optional<FamilyRowKernel> family_row_kernel() const {
    if (!flat_tuple_) return std::nullopt;
    const std::shared_ptr<const Compiler> compiler = compiler_.lock();
    if (!runs_steps_in(compiler.get())) return std::nullopt;
    std::optional<FamilyRowKernel> k = program_->family_row_kernel(names_);
    if (k) k->require_items(count_);
    return k;
  }

  // The flat-tuple branch above, over items that are not in a tuple.
  std::optional<EvalValue> apply_items(std::span<const EvalValue> items) const {
    if (!flat_tuple_ || items.size() < count_) return std::nullopt;
    const std::shared_ptr<const Compiler> compiler = compiler_.lock();
    if (!runs_steps_in(compiler.get())) return std::nullopt;
    return run_settled(*compiler, BoundSlots{.items = items});
  }

 private:
  // Whether the steps stand for the body in `compiler`: they were resolved
  // in it, and the reference evaluation is off.
  bool runs_steps_in(const Compiler* compiler) const {
    return program_ && !reference_evaluation() && compiler != nullptr && names_owner_ == compiler;
  }

  // The body's steps run over `slots`, when they settle the value.
  std::optional<EvalValue> run_settled(const Compiler& compiler, BoundSlots slots) const {
    std::optional<EvalValue> v = program_->run(compiler, slots, names_);
    if (v && settled(*v)) [[likely]]
      return v;
    return std::nullopt;
  }

  static const typing::PatternDict& plan_record(const ast::Evidence& plan) {
    const auto* record = typing::evidence_record<typing::PatternDict>(plan);
    if (record == nullptr) missing_evidence("Lam", typing::PatternDict::kRecordName);
    return *record;
  }

  // The pattern is the whole argument written to the one variable.
  static bool one_variable(const typing::PatternDict& plan) {
    const auto* w = plan.dyn<typing::pattern_dict::WriteTo>();
    return w != nullptr && w->var_offset == 0;
  }

  // A tuple pattern of `count` variables whose k-th component is variable k.
  static bool flat_tuple(const typing::PatternDict& plan, std::uint64_t count) {
    const auto* t = plan.dyn<typing::pattern_dict::Tuple>();
    if (t == nullptr || t->components.size() != count) return false;
    for (std::size_t k = 0; k < t->components.size(); ++k) {
      const auto* w = t->components[k].dyn<typing::pattern_dict::WriteTo>();
      if (w == nullptr || w->var_offset != k) return false;
    }
    return true;
  }

  [[noreturn, gnu::noinline, gnu::cold]] static void expired() {
    throw InternalError("a lambda was applied after the compiler that made it was released");
  }

  // The body with each binding put in as a span-less stored value in place
  // of its variable, evaluated; a failure gets the frame
  // of the instantiated body, which is released before returning.
  [[gnu::noinline]] EvalResult<EvalValue> substitute(const Compiler& compiler, PatternBindings bindings) const {
    std::vector<LExpr> terms;
    terms.reserve(bindings.size());
    for (PatternBinding& b : bindings)
      terms.emplace_back(ast::Expr::make(ast::node::Ext{make_ext_value(std::move(b.value), std::move(b.type))}));
    bindings.clear();
    LExpr body = ast::instantiate(body_, 0, terms);
    EvalResult<EvalValue> r = eval_expr(compiler, body);
    if (!r.ok()) [[unlikely]]
      r.error().push(compiler_frame::EvalExpr{std::move(body)});
    return r;
  }

  const ast::Evidence plan_;
  const LExpr body_;
  const CompilerWeak compiler_;
  const std::uint64_t count_;
  const bool one_variable_;
  const bool flat_tuple_;
  const bool direct_;
  const std::vector<ResolvedName> names_;
  // The body's steps, run at each application in place of the evaluator.
  const std::optional<BodyProgram> program_;
  // The steps as a linear term, for sums over the lambda's applications.
  const std::optional<LinearTermKernel> kernel_;
  // The compiler the names were resolved in; only compared, never used.
  const Compiler* const names_owner_;
};

// The display name of a lambda: its one variable's hint; with several
// variables, when any has a hint, every variable's hint (or "x" and its
// position) joined by "_"; none otherwise.
Symbol display_name(const ast::Pattern& pattern) {
  const auto vars = ast::vars_by_offset(pattern);
  if (vars.size() == 1) return vars.front() ? vars.front()->inner.name : Symbol();
  bool any_hint = false;
  for (const auto& v : vars) any_hint = any_hint || (v && !v->inner.name.is_none());
  if (!any_hint) return Symbol();
  std::string name;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    if (i > 0) name += '_';
    if (vars[i] && !vars[i]->inner.name.is_none()) {
      name += vars[i]->inner.name.str();
    } else {
      name += "x" + std::to_string(i);
    }
  }
  return Symbol::intern(name);
}

const ValueExtNode& stored_value(const ast::node::Ext& n) {
  const auto* node = dynamic_cast<const ValueExtNode*>(n.value.get());
  if (node == nullptr) throw InternalError("an Ext node that holds no evaluated value");
  return *node;
}

// By the kind of the head held in r: a lambda is applied to the argument,
// a stuck head records the application, an error value is passed on, and
// anything else is refused before the argument is evaluated.
[[gnu::noinline]] void finish_app(const Compiler& c, const LExpr& e, const ast::node::App& n,
                                  EvalResult<EvalValue>& r) {
  switch (r.value().kind()) {
    case ValueKind::Lam: {
      EvalResult<EvalValue> argument = eval_expr_traced(c, n.rhs);
      if (!argument.ok()) {
        r = std::move(argument);
        return;
      }
      const Lambda head = r.value().as<ValueKind::Lam>();
      r = apply_function_value(head, std::move(argument).value());
      return;
    }
    case ValueKind::Neutral: {
      EvalResult<EvalValue> argument = eval_expr_traced(c, n.rhs);
      if (!argument.ok()) {
        r = std::move(argument);
        return;
      }
      r = EvalValue::neutral(fv::app(std::move(r).value(), std::move(argument).value()));
      return;
    }
    case ValueKind::Error:
      // A failure carried as a value is passed on, as every operation does.
      r = err(CompileError(error_of(r.value().as<ValueKind::Error>())));
      return;
    default:
      r = err(compile_error(CompilerError::invalid_application(std::move(r).value(), e.src_span)));
      return;
  }
}

}  // namespace

EvalResult<EvalValue> bvar(const LExpr& e, const ast::node::BVar& n) {
  return err(compile_error(CompilerError::dangling_bound_variable(n.index, e.src_span)));
}

EvalResult<EvalValue> sig(const Compiler& c, const ast::node::Sig& n) {
  // The signature was checked when the tree was typed; the frame of a
  // failure names the body.
  return eval_expr_traced(c, n.body);
}

EvalResult<EvalValue> lam(const Compiler& c, const ast::node::Lam& n) {
  const auto* typed = ast::get_if<ast::WithTypeAndDictionary>(&n.ext);
  if (typed == nullptr || typing::evidence_record<typing::PatternDict>(typed->dictionary) == nullptr)
    missing_evidence("Lam", typing::PatternDict::kRecordName);
  CompilerWeak handle = c.weak_handle();
  // Lambda values find their compiler again through its shared handle; one
  // not held by a handle could never be applied.
  const std::shared_ptr<const Compiler> owner = handle.lock();
  if (!owner) throw InternalError("lambdas are evaluated against a compiler that no shared handle owns");
  ClosureRef closure(new EvaluatorClosure(*owner, typed->dictionary, n.body, std::move(handle),
                                          ast::bound_var_count(n.pattern.inner)));
  return EvalValue::lam(std::move(closure), display_name(n.pattern.inner));
}

// The head is evaluated straight into the result, which the application's
// value then replaces (see finish_app).
EvalResult<EvalValue> app(const Compiler& c, const LExpr& e, const ast::node::App& n) {
  EvalResult<EvalValue> r = eval_expr_traced(c, n.lhs);
  if (r.ok()) finish_app(c, e, n, r);
  return r;
}

EvalResult<EvalValue> ext(const ast::node::Ext& n) { return stored_value(n).value(); }

}  // namespace corvane::compiler::eval_nodes

namespace corvane::compiler {

std::optional<EvalValue> apply_to_items(const Lambda& function, std::span<const EvalValue> items) {
  if (const auto* own = dynamic_cast<const eval_nodes::EvaluatorClosure*>(function.closure.get()))
    return own->apply_items(items);
  return std::nullopt;
}

std::optional<FamilyRowKernel> family_row_kernel(const Lambda& function) {
  if (const auto* own = dynamic_cast<const eval_nodes::EvaluatorClosure*>(function.closure.get()))
    return own->family_row_kernel();
  return std::nullopt;
}

EvalResult<EvalValue> apply_function_value(const Lambda& function, EvalValue argument) {
  if (const auto* own = dynamic_cast<const eval_nodes::EvaluatorClosure*>(function.closure.get()))
    return own->apply_result(std::move(argument));
  // Any other callable answers with a value; an error value is its failure.
  EvalResult<EvalValue> r(function.apply(std::move(argument)));
  if (const ErrorValue* e = r.value().get_if<ValueKind::Error>()) [[unlikely]]
    r = err(CompileError(error_of(*e)));
  return r;
}

}  // namespace corvane::compiler
