// Namespace: the registry of a model's named items (decision variables,
// placeholders, named expressions, category labels) under their interned
// names, with kind-and-type lookups, the uniqueness rule of its inserts and
// the search for undefined names.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_model/category_label.h"
#include "corvane_model/decision_variable.h"
#include "corvane_model/model_error.h"
#include "corvane_model/named_expr.h"
#include "corvane_model/placeholder.h"
#include "corvane_typing/typing_context.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::model {

// An item's kind and, except for a category label, its type located at
// the span of the declaration.
struct KindAndType {
  NamespaceItemKind kind;
  std::optional<ast::LType> type_;
};

class Namespace {
 public:
  // Every table keeps declaration order; a copy keeps it too.
  template <class T>
  using Table = tsl::ordered_map<Symbol, T, std::hash<Symbol>, std::equal_to<Symbol>,
                                 std::allocator<std::pair<Symbol, T>>, std::vector<std::pair<Symbol, T>>>;
  using FreeVarTypes = typing::TypingContext::FreeVarTypes;
  using CategoryLabels = typing::TypingContext::CategoryLabels;

  Namespace();
  // A copy owns its own type table, so the copy and the original can grow
  // apart; moving hands the tables over.
  Namespace(const Namespace& other);
  Namespace& operator=(const Namespace& other);
  // A moved-from namespace is empty and usable.
  Namespace(Namespace&& other);
  Namespace& operator=(Namespace&& other);

  const Table<ast::Located<DecisionVariable>>& decision_vars() const { return decision_vars_; }
  const Table<ast::Located<Placeholder>>& placeholders() const { return placeholders_; }
  const Table<ast::Located<NamedExpr>>& named_exprs() const { return named_exprs_; }
  const Table<CategoryLabel>& category_labels() const { return category_labels_; }

  // Probes placeholders, decision variables, named expressions, category
  // labels in that order; an unknown name fails with UndefinedParameter.
  Result<KindAndType, NamespaceErrorWithStack> type_of(Symbol name) const;
  bool contains(Symbol name) const;
  // UndefinedParameter for `name` with the names of all four tables.
  NamespaceError undefined_parameter(Symbol name) const;
  // The names of the free variables of `e` (in walk order, repeats kept)
  // that no table holds.
  std::vector<Symbol> undefined_names(const ast::Expr& e) const;
  std::vector<Symbol> undefined_names(const ast::LExpr& e) const { return undefined_names(e.inner); }

  // Each insert fails with ConflictingName (the existing item's kind and
  // type) when the name is taken, and then leaves the namespace unchanged.
  Result<Unit, NamespaceErrorWithStack> insert_placeholder(ast::Located<Placeholder> p);
  Result<Unit, NamespaceErrorWithStack> insert_decision_var(ast::Located<DecisionVariable> v);
  Result<Unit, NamespaceErrorWithStack> insert_named_expr(ast::Located<NamedExpr> e);
  Result<Unit, NamespaceErrorWithStack> insert_category_label(CategoryLabel c);

  // The types of the decision variables, placeholders and named
  // expressions, computed once when each item was inserted, and the set of
  // category labels: the tables a typing context reads. Taking them is O(1).
  // Items are only ever added, never changed or removed, so an insert
  // appends to these tables in place (copying them on every insert while a
  // context is alive would make n declarations cost O(n^2)); a context
  // counts the entries it was made with and never sees later ones.
  std::shared_ptr<const FreeVarTypes> item_types() const { return types_; }
  std::shared_ptr<const CategoryLabels> category_label_set() const { return labels_; }

  std::size_t size() const {
    return decision_vars_.size() + placeholders_.size() + named_exprs_.size() + category_labels_.size();
  }

 private:
  // Fails with ConflictingName when `name` is taken.
  Result<Unit, NamespaceErrorWithStack> check_free(Symbol name) const;
  // Enters `item` under `name` with its type; if either step throws, neither
  // entry stays.
  template <class T>
  void enter(Table<T>& table, Symbol name, T item, ast::Type type);
  Table<ast::Located<DecisionVariable>> decision_vars_;
  Table<ast::Located<Placeholder>> placeholders_;
  Table<ast::Located<NamedExpr>> named_exprs_;
  Table<CategoryLabel> category_labels_;
  std::shared_ptr<FreeVarTypes> types_;
  std::shared_ptr<CategoryLabels> labels_;
};

// Namespace { decision_vars: {...}, placeholders: {...}, named_exprs: {...},
// category_labels: {...} }, each table in declaration order.
void write_debug(ast::DebugOut& o, const Namespace& ns);

// A typing context over the namespace's items: their types and its category
// labels, shared with the namespace (O(1)).
typing::TypingContext typing_context_from_namespace(const Namespace& ns);

}  // namespace corvane::model
