// Error helpers and typed-node builders shared by the checker's rules.
#include <type_traits>
#include <utility>

#include "corvane_ast/printer.h"
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/lattice.h"
#include "support/internal_error.h"

namespace corvane::typing::checker {

// Builds the errors and the typed nodes that the checker's rules share. The error helpers store
// types as printed text and wrap them through `fail`, while the node helpers make new extensions
// that keep the user's metadata. Replacing a type copies the node's payload, changes the copy and
// makes a new expression from it, so the node passed in stays as it was.
void throw_too_deep(std::string_view where) {
  throw InternalError(std::string("expression nested too deeply to type: the stack is nearly exhausted in ") +
                      std::string(where));
}

std::string type_text(const Type& t) { return ast::display(t); }

Err<TypingError> mismatch(std::string expected, std::string actual, SrcSpan loc) {
  return fail(te::TypeMismatch{std::move(expected), std::move(actual), loc});
}

Err<TypingError> expected_function_of_type(const Type& t, const PendingArguments& args, SrcSpan loc) {
  return fail(te::ExpectedFunction{"an expression of type `" + type_text(t) + "`", args.to_vector(), loc});
}

bool fits(const Type& a, const Type& b) { return is_subtype(a, b); }

ast::Extension typed_ext(const ast::Extension& user, Type type) {
  return ast::WithType{std::move(type), ast::extension_metadata(user)};
}

ast::Extension typed_ext(const ast::Extension& user, Type type, ast::Evidence dictionary) {
  return ast::WithTypeAndDictionary{std::move(type), std::move(dictionary), ast::extension_metadata(user)};
}

namespace {

void set_extension_type(ast::Extension& ext, Type type) {
  // Extensions are immutable (a typed one with evidence shares its block):
  // the node gets a new one.
  if (const auto* w = ast::get_if<ast::WithType>(&ext)) {
    ext = ast::Extension(ast::WithType{std::move(type), w->inner});
    return;
  }
  // The evidence is carried over untouched, so the caller must pick a type for which it still
  // holds.
  if (const auto* w = ast::get_if<ast::WithTypeAndDictionary>(&ext)) {
    ext = ast::Extension(ast::WithTypeAndDictionary{std::move(type), w->dictionary, w->inner});
    return;
  }
  throw InternalError("the type of a user-phase node cannot be replaced");
}

}  // namespace

LExpr with_type(const LExpr& typed, Type type) {
  Expr rebuilt = ast::visit(typed.inner, [&](const auto& payload) -> Expr {
    using P = std::decay_t<decltype(payload)>;
    if constexpr (std::is_same_v<P, node::Ext>) {
      throw InternalError("the type of an Ext node cannot be replaced");
    } else {
      P copy = payload;
      // A comparison node keeps its extension one level down, inside `comparison`, so the general
      // branch cannot serve it.
      if constexpr (std::is_same_v<P, node::OverloadedComparison>) {
        set_extension_type(copy.comparison.ext, std::move(type));
      } else {
        set_extension_type(copy.ext, std::move(type));
      }
      return Expr::make(std::move(copy));
    }
  });
  // The old span is kept so that later errors still point at the same source text.
  return LExpr(std::move(rebuilt), typed.src_span);
}

}  // namespace corvane::typing::checker
