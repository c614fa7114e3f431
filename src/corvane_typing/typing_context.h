// TypingContext: the environment of the bidirectional type checker and its
// entry points. It answers which type a free variable has and whether a
// category-label set is declared, and it is the scope table of inference:
// binder opening enters a lambda's variables under fresh names and puts
// the displaced entries back after success.
//
// The declared items' types are read from a shared, append-only table: a
// context remembers how many entries the table had when it was made and
// ignores later ones, so it never sees items declared after it, and
// building a context for one expression still costs O(1) in the number of
// declared items. Only the names that inference binds go into the
// context's own overlay table. A context is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/pending_arguments.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::typing {

using ast::DimensionSpec;
using ast::LExpr;
using ast::LPattern;
using ast::LType;
using ast::SrcSpan;
using ast::Type;

// A typed lambda binder: the typed pattern, the binder's instance record
// (the pattern evidence) and the typed body, closed again over the binder.
struct TypedBinder {
  LPattern pattern;
  ast::Evidence dictionary;
  LExpr body;
};

// The result of infer_arrow: the domain and codomain of the function's
// inferred arrow type (without their spans) and the typed function.
struct TypedArrow {
  Type domain;
  Type codomain;
  LExpr function;
};

class TypingContext {
 public:
  // Insertion-ordered with vector storage, so that an entry's position is
  // its declaration index. The owner may append to a shared table but
  // never changes or removes an entry.
  using FreeVarTypes = tsl::ordered_map<Symbol, Type, std::hash<Symbol>, std::equal_to<Symbol>,
                                        std::allocator<std::pair<Symbol, Type>>, std::vector<std::pair<Symbol, Type>>>;
  using CategoryLabels = tsl::ordered_set<Symbol, std::hash<Symbol>, std::equal_to<Symbol>, std::allocator<Symbol>,
                                          std::vector<Symbol>>;

  TypingContext();
  // A context over shared append-only tables of the declared items' types
  // and of the declared category-label sets, seeing the entries they hold
  // now; a null table is an empty one.
  TypingContext(std::shared_ptr<const FreeVarTypes> declared, std::shared_ptr<const CategoryLabels> labels);
  // A context over tables of its own.
  TypingContext(FreeVarTypes declared, CategoryLabels labels);

  // --- The two tables --------------------------------------------------
  // The type recorded for `name`; none when it has no entry.
  std::optional<Type> fvar_type(Symbol name) const;
  bool has_fvar(Symbol name) const;
  // Records `type` for `name` (none removes its entry) and returns the
  // entry it replaced.
  std::optional<Type> set_fvar_type(Symbol name, std::optional<Type> type);
  bool has_category_label(Symbol name) const;
  // The names that have an entry, sorted by id (for tests and diagnostics).
  std::vector<Symbol> fvar_names() const;

  // --- Inference -------------------------------------------------------
  // Infers a user-phase expression with no pending arguments. A failure
  // gains two Infer frames for the expression.
  Result<LExpr, TypingError> infer(const LExpr& e);
  // Infers `e` as the function of applications to `args` (innermost
  // application first). A failure gains one Infer frame with the types.
  Result<LExpr, TypingError> infer_with_arguments(const LExpr& e, const PendingArguments& args);
  // The dispatcher over the expression kinds; adds no frame of its own.
  Result<LExpr, TypingError> infer_expr(const LExpr& e, const PendingArguments& args);
  // The type `infer(e)` records on its typed root, or its failure with the
  // same frames, for callers that ask for nothing but the type: the kinds
  // a long chain is made of are typed without building their typed nodes,
  // so a tree of a million levels is not copied to be dropped again.
  Result<Type, TypingError> infer_type(const LExpr& e);
  // Infers a function under `args` extended in front by `domain` and
  // requires an arrow type. Failures gain Infer and InferArrow frames.
  Result<TypedArrow, TypingError> infer_arrow(const LExpr& function, const LType& domain,
                                              const PendingArguments& args = {});

  // --- Checking --------------------------------------------------------
  // Checks a user-phase expression against a typed-phase expected type; a
  // success records the expected type. A failure gains one Check frame.
  Result<LExpr, TypingError> check(const LExpr& e, const LType& expected);
  // The checking dispatcher; adds no Check frame of its own.
  Result<LExpr, TypingError> check_expr(const LExpr& e, const LType& expected);
  // `check` against static natural, static float and dynamic float (a
  // number that may involve decision variables), adding nothing of their own.
  Result<LExpr, TypingError> check_natural(const LExpr& e);
  Result<LExpr, TypingError> check_static_float(const LExpr& e);
  Result<LExpr, TypingError> check_float(const LExpr& e);
  // `check` against static int (the parts of a slice).
  Result<LExpr, TypingError> check_static_integer(const LExpr& e);

  // --- Written types ---------------------------------------------------
  // Converts a written (user-phase) type into the typed phase: every
  // embedded expression is checked or inferred. A failure gains one
  // ConvertType frame for the type.
  Result<LType, TypingError> convert_annotation(const LType& t);
  // The same conversion without the frame of its own level (nested types
  // still add theirs).
  Result<LType, TypingError> convert_type(const LType& t);
  // One axis of a written shape.
  Result<DimensionSpec, TypingError> convert_dimension(const DimensionSpec& d);

  // --- Binders ---------------------------------------------------------
  // Opens a lambda binder over `domain` (pattern check, fresh names), infers
  // the opened body under `args`, closes it again and restores the table.
  Result<TypedBinder, TypingError> infer_lambda_body(const LPattern& pattern, const LExpr& body, const LType& domain,
                                                     const PendingArguments& args);
  // The same, checking the opened body against `codomain`.
  Result<TypedBinder, TypingError> check_lambda_body(const LPattern& pattern, const LExpr& body, const LType& domain,
                                                     const LType& codomain);
  // A name "{base}_{n}" with a random 32-bit n that has no entry in the
  // free-variable table; it is given back when its last holder goes (the
  // table's entry, the nodes of the opened body, the types of the closed
  // one).
  HeldSymbol fresh_fvar(std::string_view base) const;

 private:
  // The declared entry for `name`, if it was there when the context was made.
  const Type* declared_type(Symbol name) const;

  std::shared_ptr<const FreeVarTypes> declared_;
  std::shared_ptr<const CategoryLabels> labels_;
  // How many entries of each shared table this context sees.
  std::size_t declared_count_ = 0;
  std::size_t label_count_ = 0;
  // Looked up by plain Symbol, kept under a HeldSymbol: an entry holds its
  // name, so that a fresh name left by a failed binder cannot be given back
  // and its id reused while the entry is here.
  struct SymbolHash {
    using is_transparent = void;
    std::size_t operator()(Symbol s) const { return std::hash<Symbol>{}(s); }
  };
  struct SymbolEq {
    using is_transparent = void;
    bool operator()(Symbol a, Symbol b) const { return a == b; }
  };
  // Entries over the snapshot: a type, or none for a declared name removed.
  absl::flat_hash_map<HeldSymbol, std::optional<Type>, SymbolHash, SymbolEq> overlay_;
};

// Appends an Infer frame for `e` with the types of `args` in list order.
TypingError push_infer_frame(TypingError e, const LExpr& expr, const PendingArguments& args);

// The common last step: specialises `t` to the pending arguments. An arrow
// takes each argument's type as its domain (the argument must fit); any
// other type must have no arguments left. Every failure gains one
// InferSupertype frame per level.
Result<Type, TypingError> infer_supertype(const PendingArguments& args, const Type& t, SrcSpan loc);

// infer_supertype applied to a typed node's recorded type, written back.
Result<LExpr, TypingError> apply_pending_arguments(LExpr typed, const PendingArguments& args, SrcSpan loc);

}  // namespace corvane::typing
