// Compiler::create: the record built from a namespace and one set of
// instance data. Steps, in order: category labels take their data; the
// remaining names must be placeholders; the items are put in dependency
// order (a cycle is an error); in that order each placeholder's data is
// converted, each decision variable registered and each named expression
// installed as a lazy cell; finally fixed values nobody took are refused.
// The first failure ends construction and nothing is kept.
#include <memory>
#include <utility>
#include <vector>

#include "corvane_typing/typing_depth.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/construction/category_label_source.h"
#include "corvane_zelqa_compiler/construction/compiler_item_steps.h"
#include "corvane_zelqa_compiler/construction/decision_var_registration.h"
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"
#include "corvane_zelqa_compiler/construction/instance_data_names.h"
#include "corvane_zelqa_compiler/construction/placeholder_data_spec.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::compiler {
namespace {

CompileError undefined_parameter(const Compiler& compiler, Symbol name) {
  return compile_error(CompilerError::namespace_error(compiler.ns.undefined_parameter(name)));
}

// Values made during construction hold the record weakly, so it is never
// shared while it is built; should a strong holder appear, the walk goes on
// with a copy and the holder keeps the state it saw.
void make_exclusive(CompilerPtr& compiler) {
  if (compiler.use_count() > 1) compiler = compiler->clone();
}

EvalResult<Unit> install_placeholder(Compiler& compiler, Symbol name, InstanceDataInput& data) {
  auto declared = compiler.ns.placeholders().find(name);
  if (declared == compiler.ns.placeholders().end()) return err(undefined_parameter(compiler, name));
  const ast::Located<model::Placeholder>& placeholder = declared->second;
  const compiler_frame::CheckPlaceholderValue frame{name, placeholder.src_span};

  auto entry = data.find(name);
  if (entry == data.end() || !entry.value().source) {
    return err(compile_error(CompilerError::missing_placeholder_value(name, placeholder.inner)).push(frame));
  }
  InstanceDataItem item = std::move(entry.value());
  // Order no longer matters once the names were checked; this erase is O(1).
  data.unordered_erase(entry);

  PlaceholderValueSpec spec = CORVANE_TRY(placeholder_data_spec(compiler, placeholder.inner));
  auto value = convert_placeholder_value(spec, compiler.category_label_values, std::move(item.source));
  if (!value.ok()) return err(compile_error(CompilerError::conversion(std::move(value).error())).push(frame));
  compiler.placeholder_values.insert_or_assign(name, PlaceholderEntry{item.span, std::move(value).value()});
  return Unit{};
}

// The fixed values by variable, each taken at most once; what is left is
// listed in the user's order. (Erasing from the ordered map would shift
// every later entry for each variable.)
struct FixedValuesToTake {
  FixedVariables values;
  std::vector<bool> taken;

  explicit FixedValuesToTake(FixedVariables v) : values(std::move(v)), taken(values.size(), false) {}

  std::optional<FixedValue> take(Symbol name) {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(it - values.begin());
    if (taken[index]) return std::nullopt;
    taken[index] = true;
    return std::move(it.value());
  }

  std::vector<Symbol> left() const {
    std::vector<Symbol> names;
    std::size_t index = 0;
    for (const auto& entry : values) {
      if (!taken[index++]) names.push_back(entry.first);
    }
    return names;
  }
};

EvalResult<Unit> install_decision_variable(CompilerPtr& compiler, Symbol name, FixedValuesToTake& fixed_values) {
  std::optional<FixedValue> fixed = fixed_values.take(name);
  auto declared = compiler->ns.decision_vars().find(name);
  if (declared == compiler->ns.decision_vars().end()) return err(undefined_parameter(*compiler, name));
  // A copy: the table it comes from belongs to the record, which the
  // registration may replace.
  const model::DecisionVariable dvar = declared->second.inner;
  make_exclusive(compiler);
  return register_decision_variable(*compiler, dvar, std::move(fixed));
}

// Below this much stack, a named value forced from inside another
// evaluation moves to a fresh stack: well above the evaluator's own reserve
// plus the frames between two cells.
constexpr std::size_t kCellStackReserve = std::size_t{1} << 20;
// Stack asked for per nesting level of a definition on that fresh stack,
// as generous as the evaluator's largest figure (only address space).
constexpr std::size_t kCellStackBytesPerLevel = std::size_t{16} << 10;

// The value of a named expression's definition. Each cell forced while
// another is being evaluated nests one more evaluation, and every nested
// evaluation shares the stack the outermost one was sized for; a chain of
// named values, each defined by the previous one, would exhaust it. So when
// little of it is left, the definition runs on a worker stack of its own
// (the caller blocks meanwhile), sized for the definition's nesting.
EvalValue eval_named_definition(const Compiler& compiler, const ast::LExpr& definition) {
  bool known = true;
  const std::size_t remaining = stack_bytes_remaining(&known);
  // Where the stack's extent is unknown the evaluator's own depth guard is
  // all there is.
  if (!inside_deep_stack_run() || !known || remaining >= kCellStackReserve) {
    return eval_deferred_expr(compiler, definition);
  }
  auto run = [&] { return eval_deferred_expr(compiler, definition); };
  using Job = deep_stack_detail::WorkerJob<decltype(run), EvalValue>;
  Job job{&run, {}};
  const std::size_t needed =
      deep_stack_detail::stack_needed(typing::typing_nesting_depth(definition), kCellStackBytesPerLevel);
  deep_stack_detail::run_on_worker(needed, &Job::run, &job);
  if (job.outcome.error) std::rethrow_exception(job.outcome.error);
  if (!job.outcome.value) throw InternalError("a named value's evaluation ended without a value");
  return std::move(*job.outcome.value);
}

EvalResult<Unit> install_named_expr(CompilerPtr& compiler, Symbol name) {
  auto declared = compiler->ns.named_exprs().find(name);
  if (declared == compiler->ns.named_exprs().end()) return err(undefined_parameter(*compiler, name));
  // The cell owns a copy of the definition and no handle on the record: it
  // is handed the record each time it is forced.
  auto cell = std::make_shared<NamedValueCell>(
      [definition = declared->second.inner.definition](const Compiler& c) { return eval_named_definition(c, definition); });
  make_exclusive(compiler);
  if (compiler->named_values.use_count() > 1) {
    compiler->named_values = std::make_shared<NamedValues>(*compiler->named_values);
  }
  compiler->named_values->insert_or_assign(name, std::move(cell));
  return Unit{};
}

}  // namespace

Result<CompilerPtr, CompileError> Compiler::create(const model::Namespace& ns, InstanceDataInput instance_data,
                                                    FixedVariables fixed_variables) {
  auto labels = take_category_label_data(ns, instance_data);
  if (!labels.ok()) return err(compile_error(std::move(labels).error()));
  if (auto refused = check_instance_data_names(ns, instance_data)) return err(compile_error(std::move(*refused)));

  auto order = dependency_order(model::dependency_graph(ns));
  if (!order.ok()) return err(compile_error(CompilerError::cyclic_parameter_dependency(std::move(order).error().members)));

  auto compiler = std::make_shared<Compiler>();
  compiler->ns = ns;
  compiler->category_label_values = std::move(labels).value();
  compiler->placeholder_values.reserve(instance_data.size());

  FixedValuesToTake fixed_values(std::move(fixed_variables));
  for (const ItemRef& item : order.value()) {
    switch (item.kind) {
      case ItemRef::Kind::Placeholder:
        // Converted data holds no handle on the record, so nothing can
        // share it here.
        if (compiler.use_count() > 1) throw InternalError("compiler record shared while placeholder data is stored");
        CORVANE_TRY(install_placeholder(*compiler, item.name, instance_data));
        break;
      case ItemRef::Kind::DecisionVar:
        CORVANE_TRY(install_decision_variable(compiler, item.name, fixed_values));
        break;
      case ItemRef::Kind::NamedExpr:
        CORVANE_TRY(install_named_expr(compiler, item.name));
        break;
    }
  }

  if (std::vector<Symbol> names = fixed_values.left(); !names.empty()) {
    return err(compile_error(CompilerError::undefined_fixed_variable(std::move(names))));
  }
  return compiler;
}

EvalResult<Unit> register_item_decision_variable(CompilerPtr& compiler, Symbol name) {
  FixedValuesToTake none{FixedVariables{}};
  return install_decision_variable(compiler, name, none);
}

EvalResult<Unit> register_item_named_expr(CompilerPtr& compiler, Symbol name) { return install_named_expr(compiler, name); }

}  // namespace corvane::compiler
