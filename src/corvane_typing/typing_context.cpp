// The typing context's tables and the entry points of inference and
// checking.
#include "corvane_typing/typing_context.h"

#include <algorithm>

#include <string>

#include "corvane_typing/checker_internal.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/nonce.h"

namespace corvane::typing {

TypingContext::TypingContext()
    : declared_(std::make_shared<const FreeVarTypes>()), labels_(std::make_shared<const CategoryLabels>()) {}

TypingContext::TypingContext(std::shared_ptr<const FreeVarTypes> declared,
                             std::shared_ptr<const CategoryLabels> labels)
    : declared_(declared ? std::move(declared) : std::make_shared<const FreeVarTypes>()),
      labels_(labels ? std::move(labels) : std::make_shared<const CategoryLabels>()),
      declared_count_(declared_->size()),
      label_count_(labels_->size()) {}

TypingContext::TypingContext(FreeVarTypes declared, CategoryLabels labels)
    : declared_(std::make_shared<const FreeVarTypes>(std::move(declared))),
      labels_(std::make_shared<const CategoryLabels>(std::move(labels))),
      declared_count_(declared_->size()),
      label_count_(labels_->size()) {}

const Type* TypingContext::declared_type(Symbol name) const {
  auto it = declared_->find(name);
  if (it == declared_->end()) return nullptr;
  if (static_cast<std::size_t>(it - declared_->begin()) >= declared_count_) return nullptr;
  return &it->second;
}

std::optional<Type> TypingContext::fvar_type(Symbol name) const {
  if (auto it = overlay_.find(name); it != overlay_.end()) return it->second;
  if (const Type* t = declared_type(name)) return *t;
  return std::nullopt;
}

bool TypingContext::has_fvar(Symbol name) const {
  if (auto it = overlay_.find(name); it != overlay_.end()) return it->second.has_value();
  return declared_type(name) != nullptr;
}

std::optional<Type> TypingContext::set_fvar_type(Symbol name, std::optional<Type> type) {
  std::optional<Type> previous = fvar_type(name);
  const Type* base = declared_type(name);
  if (!base) {
    if (type) {
      overlay_.insert_or_assign(name, std::move(type));
    } else {
      overlay_.erase(name);
    }
    return previous;
  }
  // A declared name: putting its own type back drops the overlay entry, so
  // that a restored context is the snapshot again.
  if (type && type->same_node(*base)) {
    overlay_.erase(name);
  } else {
    overlay_.insert_or_assign(name, std::move(type));
  }
  return previous;
}

bool TypingContext::has_category_label(Symbol name) const {
  auto it = labels_->find(name);
  return it != labels_->end() && static_cast<std::size_t>(it - labels_->begin()) < label_count_;
}

std::vector<Symbol> TypingContext::fvar_names() const {
  std::vector<Symbol> out;
  for (std::size_t i = 0; i < declared_count_; ++i) {
    Symbol name = declared_->nth(i)->first;
    if (!overlay_.contains(name)) out.push_back(name);
  }
  for (const auto& [name, type] : overlay_) {
    if (type) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TypingError push_infer_frame(TypingError e, const LExpr& expr, const PendingArguments& args) {
  e.push(frame::Infer{expr, args.to_vector()});
  return e;
}

namespace {

using checker::InferResult;

// Entry points are split in three so that a nesting level pays only for a
// thin frame: the outermost call measures the input and may move to a
// worker with a deep stack (out of line, cold), the direct body keeps its
// result in the caller's return slot, and frames are added out of line.
template <class Input, class Fn>
[[gnu::noinline, gnu::cold]] auto run_outermost(const Input& input, Fn&& fn) -> std::invoke_result_t<Fn&> {
  return run_with_deep_stack([&] { return typing_nesting_depth(input); }, typing_stack_bytes_per_level(), fn);
}

bool is_outermost() { return g_stack_low_mark == 0 && !inside_deep_stack_run(); }

[[gnu::noinline, gnu::cold]] void push_infer_frames(TypingError& e, const LExpr& expr, const PendingArguments& args,
                                                    int count) {
  for (int i = 0; i < count; ++i) e.push(frame::Infer{expr, args.to_vector()});
}

[[gnu::noinline]] InferResult infer_direct(TypingContext& cx, const LExpr& e) {
  InferResult r = cx.infer_expr(e, PendingArguments());
  // One Infer from the common frame step, one of the entry's own.
  if (!r.ok()) [[unlikely]] push_infer_frames(r.error(), e, PendingArguments(), 2);
  return r;
}

[[gnu::noinline]] checker::TypeResult infer_type_direct(TypingContext& cx, const LExpr& e) {
  checker::TypeResult r = checker::infer_type_expr(cx, e);
  // The same two frames as infer_direct's.
  if (!r.ok()) [[unlikely]] push_infer_frames(r.error(), e, PendingArguments(), 2);
  return r;
}

[[gnu::noinline]] InferResult infer_with_arguments_direct(TypingContext& cx, const LExpr& e,
                                                          const PendingArguments& args) {
  InferResult r = cx.infer_expr(e, args);
  if (!r.ok()) [[unlikely]] push_infer_frames(r.error(), e, args, 1);
  return r;
}

[[gnu::noinline, gnu::cold]] void push_check_frame(TypingError& e, const LExpr& expr, const LType& expected) {
  e.push(frame::Check{expr, expected});
}

[[gnu::noinline]] InferResult check_direct(TypingContext& cx, const LExpr& e, const LType& expected) {
  InferResult r = cx.check_expr(e, expected);
  if (!r.ok()) [[unlikely]] push_check_frame(r.error(), e, expected);
  return r;
}

[[gnu::noinline, gnu::cold]] void push_convert_frame(TypingError& e, const LType& t) { e.push(frame::ConvertType{t}); }

[[gnu::noinline]] Result<LType, TypingError> convert_direct(TypingContext& cx, const LType& t) {
  Result<LType, TypingError> r = cx.convert_type(t);
  if (!r.ok()) [[unlikely]] push_convert_frame(r.error(), t);
  return r;
}

[[gnu::noinline, gnu::cold]] InferResult guard_failure(const LExpr& e, const PendingArguments& args,
                                                       std::string_view got) {
  return checker::fail(te::ExpectedFunction{std::string(got), args.to_vector(), e.src_span});
}

}  // namespace

Result<LExpr, TypingError> TypingContext::infer(const LExpr& e) {
  if (is_outermost()) [[unlikely]] return run_outermost(e, [&] { return infer_direct(*this, e); });
  return infer_direct(*this, e);
}

Result<Type, TypingError> TypingContext::infer_type(const LExpr& e) {
  if (is_outermost()) [[unlikely]] return run_outermost(e, [&] { return infer_type_direct(*this, e); });
  return infer_type_direct(*this, e);
}

Result<LExpr, TypingError> TypingContext::infer_with_arguments(const LExpr& e, const PendingArguments& args) {
  if (is_outermost()) [[unlikely]] return run_outermost(e, [&] { return infer_with_arguments_direct(*this, e, args); });
  return infer_with_arguments_direct(*this, e, args);
}

Result<LExpr, TypingError> TypingContext::infer_expr(const LExpr& e, const PendingArguments& args) {
  using namespace checker;
  stack_prologue("inference");
  const Expr& x = e.inner;
  if (!args.empty()) {
    std::string_view got = never_function_description(x);
    if (!got.empty()) return guard_failure(e, args, got);
  }
  switch (x.kind()) {
    case ast::ExprKind::Literal: return infer_literal(*this, e, x.as<node::Literal>(), args);
    case ast::ExprKind::FVar: return infer_fvar(*this, e, x.as<node::FVar>(), args);
    case ast::ExprKind::BVar: return infer_bvar(*this, e, x.as<node::BVar>(), args);
    case ast::ExprKind::Sig: return infer_sig(*this, e, x.as<node::Sig>(), args);
    case ast::ExprKind::Tuple: return infer_tuple(*this, e, x.as<node::Tuple>(), args);
    case ast::ExprKind::List: return infer_list(*this, e, x.as<node::List>(), args);
    case ast::ExprKind::Dict: return infer_dict(*this, e, x.as<node::Dict>(), args);
    case ast::ExprKind::Slice: return infer_slice(*this, e, x.as<node::Slice>(), args);
    case ast::ExprKind::Lam: return infer_lam(*this, e, x.as<node::Lam>(), args);
    case ast::ExprKind::App: return infer_app(*this, e, x.as<node::App>(), args);
    case ast::ExprKind::IterCategoryLabels:
      return infer_iter_category_labels(*this, e, x.as<node::IterCategoryLabels>(), args);
    case ast::ExprKind::CategoryLabelCount:
      return infer_category_label_count(*this, e, x.as<node::CategoryLabelCount>(), args);
    case ast::ExprKind::OverloadedComparison:
      return infer_overloaded_comparison(*this, e, x.as<node::OverloadedComparison>(), args);
    case ast::ExprKind::OverloadedNumericFold:
      return infer_numeric_fold(*this, e, x.as<node::OverloadedNumericFold>(), args);
    case ast::ExprKind::FoldTensorLike: return infer_tensor_fold(*this, e, x.as<node::FoldTensorLike>(), args);
    case ast::ExprKind::OverloadedShapeOp:
    case ast::ExprKind::OverloadedUnaryNumeric:
    case ast::ExprKind::OverloadedUnaryLogical:
    case ast::ExprKind::OverloadedBinaryLogical:
    case ast::ExprKind::OverloadedBinaryNumeric:
    case ast::ExprKind::Map:
    case ast::ExprKind::Roll:
    case ast::ExprKind::Filter:
    case ast::ExprKind::FlatMap:
    case ast::ExprKind::Rows:
    case ast::ExprKind::Indices:
    case ast::ExprKind::Enumerate:
    case ast::ExprKind::NDEnumerate:
    case ast::ExprKind::Subscript:
    case ast::ExprKind::ToSet:
    case ast::ExprKind::Unique:
    case ast::ExprKind::DictOp:
    case ast::ExprKind::Range:
    case ast::ExprKind::GenArray:
    case ast::ExprKind::GenDict:
      return infer_later_kind(*this, e, args);
    case ast::ExprKind::Ext: return infer_ext(*this, e, args);
  }
  throw InternalError("inference of an expression of an unknown kind");
}

Result<TypedArrow, TypingError> TypingContext::infer_arrow(const LExpr& function, const LType& domain,
                                                           const PendingArguments& args) {
  if (is_outermost()) [[unlikely]] return run_outermost(function, [&] { return infer_arrow(function, domain, args); });
  const PendingArguments extended = args.push_front(domain.inner);
  Result<LExpr, TypingError> r = infer_expr(function, extended);
  if (!r.ok()) {
    TypingError e = push_infer_frame(std::move(r).error(), function, extended);
    e.push(frame::InferArrow{function, domain});
    return err(std::move(e));
  }
  const Type& t = checker::recorded_type(r.value());
  const auto* a = t.dyn<ast::ty::Arrow>();
  if (!a) {
    TypingError e = checker::expected_function_of_type(t, extended, function.src_span).error;
    e.push(frame::InferArrow{function, domain});
    return err(std::move(e));
  }
  return TypedArrow{a->domain.inner, a->codomain.inner, std::move(r).value()};
}

Result<LExpr, TypingError> TypingContext::check(const LExpr& e, const LType& expected) {
  if (is_outermost()) [[unlikely]] return run_outermost(e, [&] { return check_direct(*this, e, expected); });
  return check_direct(*this, e, expected);
}

Result<LType, TypingError> TypingContext::convert_annotation(const LType& t) {
  if (is_outermost()) [[unlikely]] return run_outermost(t, [&] { return convert_direct(*this, t); });
  return convert_direct(*this, t);
}

HeldSymbol TypingContext::fresh_fvar(std::string_view base) const {
  Xoshiro256StarStar generator = Xoshiro256StarStar::from_nonce(Nonce::fresh());
  std::string text(base);
  text.push_back('_');
  const std::size_t stem = text.size();
  for (;;) {
    const auto n = static_cast<std::uint32_t>(generator.next() >> 32);
    text.resize(stem);
    text += std::to_string(n);
    HeldSymbol candidate = HeldSymbol::fresh(text);
    if (!has_fvar(candidate)) return candidate;
  }
}

}  // namespace corvane::typing
