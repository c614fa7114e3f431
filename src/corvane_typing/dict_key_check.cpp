// The key type check of generated dictionaries.
#include "corvane_typing/dict_key_check.h"

#include <vector>

#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"

namespace corvane::typing {

namespace {

bool is_name_like(const ast::Type& t) {
  return t.is<ast::ty::String>() || t.is<ast::ty::LiteralString>() || t.is<ast::ty::CategoryLabel>();
}

}  // namespace

// The loop accepts or expands one type per turn, so a tuple is accepted once all its components
// have been; an empty tuple pushes nothing and passes.
Result<std::monostate, TypingError> check_dict_key_type(const ast::Type& key, ast::SrcSpan loc) {
  const Type integer = scalar(Stage::Static, ScalarKind::Integer);
  // Components still to check, the next one on top.
  std::vector<const ast::Type*> pending{&key};
  while (!pending.empty()) {
    const ast::Type& t = *pending.back();
    // The reference t names the type itself, not the vector slot, so it survives the pop and later
    // pushes.
    pending.pop_back();
    if (is_name_like(t) || is_subtype(t, integer)) continue;
    if (const auto* tuple = t.dyn<ast::ty::Tuple>()) {
      // Components are pushed in reverse: for (A, B), B goes first and A is popped next, so the
      // leftmost refusal is reported.
      for (auto it = tuple->components.rbegin(); it != tuple->components.rend(); ++it) pending.push_back(&it->inner);
      continue;
    }
    return err(TypingError(TypeError(
        te::TypeMismatch{"category label, natural number or tuple of integers", ast::display(t), loc})));
  }
  return std::monostate{};
}

}  // namespace corvane::typing
