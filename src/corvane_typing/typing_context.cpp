// The typing context's tables and the entry points of inference and
// checking.
#include "corvane_typing/typing_context.h"

#include <algorithm>

#include "support/internal_error.h"

namespace corvane::typing {

TypingContext::TypingContext()
    : declared_(std::make_shared<const FreeVarTypes>()), labels_(std::make_shared<const CategoryLabels>()) {}

TypingContext::TypingContext(std::shared_ptr<const FreeVarTypes> declared,
                             std::shared_ptr<const CategoryLabels> labels)
    : declared_(declared ? std::move(declared) : std::make_shared<const FreeVarTypes>()),
      labels_(labels ? std::move(labels) : std::make_shared<const CategoryLabels>()) {}

TypingContext::TypingContext(FreeVarTypes declared, CategoryLabels labels)
    : declared_(std::make_shared<const FreeVarTypes>(std::move(declared))),
      labels_(std::make_shared<const CategoryLabels>(std::move(labels))) {}

std::optional<Type> TypingContext::fvar_type(Symbol name) const {
  if (auto it = overlay_.find(name); it != overlay_.end()) return it->second;
  if (auto it = declared_->find(name); it != declared_->end()) return it->second;
  return std::nullopt;
}

bool TypingContext::has_fvar(Symbol name) const {
  if (auto it = overlay_.find(name); it != overlay_.end()) return it->second.has_value();
  return declared_->contains(name);
}

std::optional<Type> TypingContext::set_fvar_type(Symbol name, std::optional<Type> type) {
  std::optional<Type> previous = fvar_type(name);
  auto base = declared_->find(name);
  if (base == declared_->end()) {
    if (type) {
      overlay_.insert_or_assign(name, std::move(type));
    } else {
      overlay_.erase(name);
    }
    return previous;
  }
  // A declared name: putting its own type back drops the overlay entry, so
  // that a restored context is the snapshot again.
  if (type && type->same_node(base->second)) {
    overlay_.erase(name);
  } else {
    overlay_.insert_or_assign(name, std::move(type));
  }
  return previous;
}

bool TypingContext::has_category_label(Symbol name) const { return labels_->contains(name); }

std::vector<Symbol> TypingContext::fvar_names() const {
  std::vector<Symbol> out;
  for (const auto& [name, type] : *declared_) {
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

// Temporary bodies until the rules land.
Result<LExpr, TypingError> TypingContext::infer(const LExpr&) { throw InternalError("type inference is not available yet"); }
Result<LExpr, TypingError> TypingContext::check(const LExpr&, const LType&) { throw InternalError("type checking is not available yet"); }
Result<LType, TypingError> TypingContext::convert_annotation(const LType&) { throw InternalError("type conversion is not available yet"); }

}  // namespace corvane::typing
