/*
 * Turns a tree of constraint instances into a sequence of constraint ids that the caller pulls one
 * at a time. Resolution recurses over the tree: an instance is evaluated and looked up at once, a
 * union chains the sequences of its two parts, and a family yields a sequence that comes back to
 * the resolver for the elements of its domain. Errors therefore travel in two ways: those met
 * while the sequence is being built fail the call, while those met inside a family member come out
 * as items and leave the sequence usable.
 */
#include "corvane_constraint_detection/mapping/constraint_instance_resolution.h"

#include <deque>
#include <utility>
#include <vector>

#include "corvane_ast/pattern_ops.h"
#include "corvane_constraint_detection/mapping/variables_collection.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/operations/lambda_pattern.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/subscript_items.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "support/internal_error.h"

namespace corvane::detection {

namespace {

using compiler::CompileError;
using compiler::ConstraintId;
using SequencePtr = std::unique_ptr<ConstraintIdSequence>;

// Items gathered before any is produced.
class GatheredIds final : public ConstraintIdSequence {
 public:
  void push(ConstraintIdItem item) { items_.push_back(std::move(item)); }
  std::optional<ConstraintIdItem> next() override {
    if (items_.empty()) return std::nullopt;
    ConstraintIdItem item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

 private:
  std::deque<ConstraintIdItem> items_;
};

class ConcatenatedIds final : public ConstraintIdSequence {
 public:
  ConcatenatedIds(SequencePtr left, SequencePtr right) : left_(std::move(left)), right_(std::move(right)) {}
  std::optional<ConstraintIdItem> next() override {
    if (left_) {
      // This asks whether there is an item, not whether it succeeded, so an error item of the left
      // part passes through and does not start the right part. With two items left and one right,
      // the calls give left, left, right, then nothing.
      if (std::optional<ConstraintIdItem> item = left_->next()) return item;
      left_.reset();
    }
    return right_->next();
  }

 private:
  SequencePtr left_;
  SequencePtr right_;
};

// One family member at a time: the element bound to the pattern, the body
// instantiated with the bound values and resolved, all of its items
// gathered, then produced in order.
class FamilyIds final : public ConstraintIdSequence {
 public:
  FamilyIds(const compiler::Compiler& compiler, ConstraintInstanceSet body, typing::PatternDict dict,
            std::uint64_t count, compiler::SetIterator elements)
      : compiler_(compiler),
        body_(std::move(body)),
        dict_(std::move(dict)),
        count_(count),
        elements_(std::move(elements)) {}

  std::optional<ConstraintIdItem> next() override {
    // Loops because a member may contribute no ids: when three members yield 2, 0 and 1 ids, the
    // empty one is passed over and the reader gets three items before the end.
    while (true) {
      if (current_) {
        if (std::optional<ConstraintIdItem> item = current_->next()) return item;
        current_.reset();
      }
      std::optional<compiler::EvalValue> element = elements_.next();
      if (!element) return std::nullopt;
      compiler::EvalResult<compiler::PatternBindings> bound =
          compiler::bind_lambda_pattern(std::move(*element), count_, dict_);
      // current_ is still null here, so the call after this error item takes the next element.
      if (!bound.ok()) return ConstraintIdItem(err(std::move(bound).error()));
      const std::vector<ast::LExpr> terms = bound_value_terms(std::move(bound).value());
      // body_ is kept and instantiated anew for each element. A family nested in the body has its
      // domain evaluated in this call, with the outer values in place, and a failure there becomes
      // one error item for this member.
      Result<SequencePtr, CompileError> member = resolve_constraint_instances(compiler_, body_.instantiate(0, terms));
      if (!member.ok()) return ConstraintIdItem(err(std::move(member).error()));
      auto gathered = std::make_unique<GatheredIds>();
      while (std::optional<ConstraintIdItem> item = member.value()->next()) gathered->push(std::move(*item));
      current_ = std::move(gathered);
    }
  }

 private:
  const compiler::Compiler& compiler_;
  const ConstraintInstanceSet body_;
  const typing::PatternDict dict_;
  const std::uint64_t count_;
  compiler::SetIterator elements_;
  // Null before the first member and between members; next() takes a new element only while it is
  // null.
  SequencePtr current_;
};

// Evaluates the subscripts in order and stops at the first failure; an instance without subscripts
// is looked up with an empty one.
Result<SequencePtr, CompileError> resolve_instance(const compiler::Compiler& compiler,
                                                   const ConstraintInstanceSet::Instance& instance) {
  compiler::ConstraintSubscript subscript;
  subscript.reserve(instance.subscripts.size());
  for (const ast::LExpr& e : instance.subscripts) {
    compiler::EvalResult<compiler::EvalValue> value = compiler::eval_expr_traced(compiler, e);
    if (!value.ok()) return err(std::move(value).error());
    compiler::EvalResult<compiler::SubscriptItem> item =
        compiler::subscript_item_from_eval_value(std::move(value).value());
    if (!item.ok()) return err(std::move(item).error());
    subscript.push_back(std::move(item).value());
  }
  const std::string name = instance.name.to_string();
  std::optional<ConstraintId> id = compiler.constraint_namespace.lookup(name, subscript);
  if (!id) {
    return err(compiler::compile_error(
        compiler::CompilerError::constraint_namespace(compiler::ConstraintNamespaceError::unknown_name(name))));
  }
  auto out = std::make_unique<GatheredIds>();
  out->push(*id);
  return SequencePtr(std::move(out));
}

// A failure of the domain is returned, not produced as an item, since without the elements there
// is no sequence to go on with.
Result<SequencePtr, CompileError> resolve_family(const compiler::Compiler& compiler,
                                                 ConstraintInstanceSet::Family family) {
  compiler::EvalResult<compiler::EvalValue> domain = compiler::eval_expr_traced(compiler, family.conditions->domain);
  if (!domain.ok()) return err(std::move(domain).error());
  compiler::EvalResult<compiler::SetValue> set = compiler::into_set(std::move(domain).value());
  if (!set.ok()) return err(std::move(set).error());
  compiler::EvalResult<compiler::SetIterator> elements = compiler::iter(std::move(set).value());
  if (!elements.ok()) return err(std::move(elements).error());
  // Binding an element reads the dict, so it must be set before resolution; a missing one is a
  // broken call order and throws instead of becoming a CompileError. The check follows the domain,
  // so a failing domain is reported first.
  if (!family.conditions->dict) throw InternalError("a constraint-instance family resolved before it was typed");
  const std::uint64_t count = ast::bound_var_count(family.conditions->pattern.inner);
  return SequencePtr(std::make_unique<FamilyIds>(compiler, std::move(*family.body), *family.conditions->dict, count,
                                                 std::move(elements).value()));
}

}  // namespace

Result<SequencePtr, CompileError> resolve_constraint_instances(const compiler::Compiler& compiler,
                                                               ConstraintInstanceSet set) {
  check_hint_tree_stack("resolve");
  ConstraintInstanceSet::Variant v = std::move(set).take_variant();
  if (const auto* i = std::get_if<ConstraintInstanceSet::Instance>(&v)) return resolve_instance(compiler, *i);
  if (auto* u = std::get_if<ConstraintInstanceSet::Union>(&v)) {
    Result<SequencePtr, CompileError> left = resolve_constraint_instances(compiler, std::move(*u->left));
    if (!left.ok()) return left;
    // Resolved before any item of the left part is read, so a failure here fails the whole union
    // even though the left part resolved.
    Result<SequencePtr, CompileError> right = resolve_constraint_instances(compiler, std::move(*u->right));
    if (!right.ok()) return right;
    return SequencePtr(std::make_unique<ConcatenatedIds>(std::move(left).value(), std::move(right).value()));
  }
  if (auto* f = std::get_if<ConstraintInstanceSet::Family>(&v)) return resolve_family(compiler, std::move(*f));
  // The remaining case gives a sequence that ends at once, not an error.
  return SequencePtr(std::make_unique<GatheredIds>());
}

}  // namespace corvane::detection
