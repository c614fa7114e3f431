// The namespace's tables, lookups, inserts and typing view.
#include "corvane_model/namespace.h"

#include <utility>

#include "corvane_ast/free_vars.h"
#include "support/internal_error.h"

namespace corvane::model {

namespace {

// Keeps four name-to-item tables in step with two shared side tables, one of item types and one of
// label names. An insert first asks check_free whether the name is taken, then adds the item and
// its side entry, undoing the first if the second throws. Lookups rely on that pairing: type_of
// finds the item in its own table and takes the type from the side table through cached_type.
// Copies duplicate the side tables, while moves hand them over and leave fresh ones behind, so
// neither handle becomes null.
template <class Table>
std::vector<Symbol> keys_of(const Table& t) {
  std::vector<Symbol> out;
  out.reserve(t.size());
  for (const auto& [name, item] : t) out.push_back(name);
  return out;
}

const ast::Type& cached_type(const Namespace::FreeVarTypes& types, Symbol name) {
  auto it = types.find(name);
  // enter records a type with every placeholder, decision variable and named expression, so a miss
  // here means the tables have drifted apart, not that the user named something unknown.
  if (it == types.end()) throw InternalError("a namespace item has no recorded type: " + name.to_string());
  return it->second;
}

}  // namespace

Namespace::Namespace()
    : types_(std::make_shared<FreeVarTypes>()), labels_(std::make_shared<CategoryLabels>()) {}

// Inserts append to the side tables in place, so sharing them here would let an item added to one
// namespace show up among the other's types.
Namespace::Namespace(const Namespace& other)
    : decision_vars_(other.decision_vars_),
      placeholders_(other.placeholders_),
      named_exprs_(other.named_exprs_),
      category_labels_(other.category_labels_),
      types_(std::make_shared<FreeVarTypes>(*other.types_)),
      labels_(std::make_shared<CategoryLabels>(*other.labels_)) {}

Namespace::Namespace(Namespace&& other)
    : decision_vars_(std::move(other.decision_vars_)),
      placeholders_(std::move(other.placeholders_)),
      named_exprs_(std::move(other.named_exprs_)),
      category_labels_(std::move(other.category_labels_)),
      types_(std::exchange(other.types_, std::make_shared<FreeVarTypes>())),
      labels_(std::exchange(other.labels_, std::make_shared<CategoryLabels>())) {
  // A moved-from table need not be empty, so clearing makes the source hold no names, in step with
  // its fresh side tables.
  other.decision_vars_.clear();
  other.placeholders_.clear();
  other.named_exprs_.clear();
  other.category_labels_.clear();
}

Namespace& Namespace::operator=(Namespace&& other) {
  if (this == &other) return *this;
  decision_vars_ = std::move(other.decision_vars_);
  placeholders_ = std::move(other.placeholders_);
  named_exprs_ = std::move(other.named_exprs_);
  category_labels_ = std::move(other.category_labels_);
  // Replaces the handle rather than the table's contents, so a holder of the old one from
  // item_types() still reads the entries it had.
  types_ = std::exchange(other.types_, std::make_shared<FreeVarTypes>());
  labels_ = std::exchange(other.labels_, std::make_shared<CategoryLabels>());
  other.decision_vars_.clear();
  other.placeholders_.clear();
  other.named_exprs_.clear();
  other.category_labels_.clear();
  return *this;
}

Namespace& Namespace::operator=(const Namespace& other) {
  if (this == &other) return *this;
  Namespace copy(other);
  *this = std::move(copy);
  return *this;
}

Result<KindAndType, NamespaceErrorWithStack> Namespace::type_of(Symbol name) const {
  if (auto it = placeholders_.find(name); it != placeholders_.end()) {
    return KindAndType{NamespaceItemKind::Placeholder, ast::LType(cached_type(*types_, name), it->second.src_span)};
  }
  if (auto it = decision_vars_.find(name); it != decision_vars_.end()) {
    return KindAndType{NamespaceItemKind::DecisionVariable,
                       ast::LType(cached_type(*types_, name), it->second.src_span)};
  }
  if (auto it = named_exprs_.find(name); it != named_exprs_.end()) {
    return KindAndType{NamespaceItemKind::NamedExpr, ast::LType(cached_type(*types_, name), it->second.src_span)};
  }
  // A label has no type, so it must not reach cached_type, which would throw for it.
  if (category_labels_.contains(name)) return KindAndType{NamespaceItemKind::CategoryLabel, std::nullopt};
  return err(NamespaceErrorWithStack(undefined_parameter(name)));
}

bool Namespace::contains(Symbol name) const {
  return decision_vars_.contains(name) || placeholders_.contains(name) || named_exprs_.contains(name) ||
         category_labels_.contains(name);
}

NamespaceError Namespace::undefined_parameter(Symbol name) const {
  return NamespaceError{nse::UndefinedParameter{name, NameSet(keys_of(decision_vars_)), NameSet(keys_of(placeholders_)),
                                                NameSet(keys_of(named_exprs_)), NameSet(keys_of(category_labels_))}};
}

// For x + y + x with only y declared the result is x, x; a caller that wants each name once must
// drop the repeats.
std::vector<Symbol> Namespace::undefined_names(const ast::Expr& e) const {
  std::vector<Symbol> out;
  ast::FreeVarIter it = ast::free_vars(e);
  while (std::optional<ast::FreeVarItem> item = it.next()) {
    if (!contains(item->name)) out.push_back(item->name);
  }
  return out;
}

Result<Unit, NamespaceErrorWithStack> Namespace::check_free(Symbol name) const {
  // A free name must not go through type_of's refusal, which lists every
  // declared name: that would make n declarations cost O(n^2).
  if (!contains(name)) return Unit{};
  // One of the tables type_of probes holds the name, so this lookup supplies the kind and type of
  // the conflict: a placeholder N followed by a decision variable N reports Placeholder.
  auto found = type_of(name);
  if (!found.ok()) return Unit{};
  KindAndType existing = std::move(found).value();
  return err(NamespaceErrorWithStack(
      NamespaceError{nse::ConflictingName{name, existing.kind, std::move(existing.type_)}}));
}

template <class T>
void Namespace::enter(Table<T>& table, Symbol name, T item, ast::Type type) {
  // check_free has passed by now, so the entry is new and last in its table; erasing it on a throw
  // leaves the older items and their order intact.
  table.insert({name, std::move(item)});
  try {
    types_->insert_or_assign(name, std::move(type));
  } catch (...) {
    table.erase(name);
    throw;
  }
}

Result<Unit, NamespaceErrorWithStack> Namespace::insert_placeholder(ast::Located<Placeholder> p) {
  Symbol name = p.inner.name;
  CORVANE_TRY(check_free(name));
  // Worked out before the record is moved into enter, so a throw here comes before any table has
  // changed.
  ast::Type type = p.inner.to_type();
  enter(placeholders_, name, std::move(p), std::move(type));
  return Unit{};
}

Result<Unit, NamespaceErrorWithStack> Namespace::insert_decision_var(ast::Located<DecisionVariable> v) {
  Symbol name = v.inner.name;
  CORVANE_TRY(check_free(name));
  ast::Type type = v.inner.to_type();
  enter(decision_vars_, name, std::move(v), std::move(type));
  return Unit{};
}

Result<Unit, NamespaceErrorWithStack> Namespace::insert_named_expr(ast::Located<NamedExpr> e) {
  Symbol name = e.inner.name;
  CORVANE_TRY(check_free(name));
  ast::Type type = ast::expr_type(e.inner.definition.inner);
  enter(named_exprs_, name, std::move(e), std::move(type));
  return Unit{};
}

Result<Unit, NamespaceErrorWithStack> Namespace::insert_category_label(CategoryLabel c) {
  Symbol name = c.name;
  CORVANE_TRY(check_free(name));
  // name was taken out of c beforehand, since c is moved away here while the set insert and the
  // rollback still need the key.
  category_labels_.insert({name, std::move(c)});
  try {
    labels_->insert(name);
  } catch (...) {
    category_labels_.erase(name);
    throw;
  }
  return Unit{};
}

namespace {

template <class Table>
void write_table(ast::DebugOut& o, const Table& t) {
  auto m = o.map();
  for (const auto& [name, item] : t) m.entry(name, item);
  m.finish();
}

}  // namespace

void write_debug(ast::DebugOut& o, const Namespace& ns) {
  o.record("Namespace")
      .field_with("decision_vars", [&](ast::DebugOut& out) { write_table(out, ns.decision_vars()); })
      .field_with("placeholders", [&](ast::DebugOut& out) { write_table(out, ns.placeholders()); })
      .field_with("named_exprs", [&](ast::DebugOut& out) { write_table(out, ns.named_exprs()); })
      .field_with("category_labels", [&](ast::DebugOut& out) { write_table(out, ns.category_labels()); })
      .finish();
}

typing::TypingContext typing_context_from_namespace(const Namespace& ns) {
  return typing::TypingContext(ns.item_types(), ns.category_label_set());
}

}  // namespace corvane::model
