// Term constructors, the creation of missing terms in proof mode, and the
// lowering of a rule's syntax into the reason of each match.
#include "sarvik/sarvik-bridge/rule_syntax.h"

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/schema_math.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

// Turns a rule's syntax into core instructions that yield the match's reason. ReasonBuilder::make
// registers a term constructor for each application node and pushes a reason spec; run then lowers
// every fact's nodes through one memo and leaves the reason's entry in the lowering state.
// TermConstructor::invoke runs later, as the fallback of the table lookup that lower_one emits.
// The two halves share one argument layout, the atom's proof first and the argument terms after
// it, so a change on one side needs the same change on the other.
TermConstructor TermConstructor::for_function(BackendEGraph& egraph, FunctionId func) {
  const FunctionInfo& info = egraph.function_info(func);
  TermConstructor out;
  out.func_cols_ = info.schema.size();
  out.tracing_ = egraph.tracing();
  out.can_subsume_ = info.can_subsume;
  out.func_ = func;
  out.table_ = info.table;
  out.reason_table_ = egraph.reason_table(ReasonSpec());
  out.term_table_ = egraph.term_table(info.table);
  out.reason_counter_ = egraph.reason_counter();
  out.id_counter_ = egraph.id_counter();
  out.ts_counter_ = egraph.ts_counter();
  out.base_reason_spec_ = egraph.base_reason_spec();
  return out;
}

std::optional<Value> TermConstructor::invoke(sarvik::ExecutionState& state, std::span<const Value> args) {
  if (args.empty()) throw corvane::InternalError("a term constructor needs the atom's proof");
  if (!tracing_) throw corvane::InternalError("assertion failed: self.tracing");
  using sarvik::MergeVal;
  // The spec index and the atom's proof fill columns 0 and 1, so the reason id is read from column
  // 2.
  const Value reason_key[2] = {Value::from_usize(base_reason_spec_.index()), args[0]};
  const MergeVal fresh_reason[1] = {MergeVal::counter(reason_counter_)};
  const Value reason = state.predict_col(reason_table_, reason_key, fresh_reason, ColumnId(2));
  // The term table's key is the function's id and the argument terms.
  std::vector<Value> term_key;
  term_key.reserve(args.size());
  term_key.push_back(Value::from_usize(func_.index()));
  term_key.insert(term_key.end(), args.begin() + 1, args.end());
  const MergeVal term_defaults[2] = {MergeVal::counter(id_counter_), MergeVal::constant(reason)};
  // The id sits right after the key and the reason after the id. For a function of two arguments
  // the key is the function id and two terms, so the id is column 3 and the reason column 4.
  const Value term = state.predict_col(term_table_, term_key, term_defaults, ColumnId::from_usize(term_key.size()));
  const Value now = Value::from_usize(state.read_counter(ts_counter_));
  const SchemaMath math{tracing_, can_subsume_, func_cols_};
  // The argument terms are the row's keys, so a later lookup of the term
  // by its arguments finds this row.
  std::vector<Value> row(args.begin() + 1, args.end());
  // The term completes the func_cols entries, so ret_val can stay empty. With func_cols 3 the row
  // is two arguments and the term, and write_table_row adds the timestamp, the proof and, where
  // the layout has it, the flag.
  row.push_back(term);
  RowVals<Value> vals;
  vals.proof_id = term;
  vals.ts = now;
  // write_table_row faults when the layout has a subsumed column and no flag is given; 0 marks the
  // new row as not subsumed.
  if (can_subsume_) vals.subsume = Value(0);
  math.write_table_row(row, vals);
  state.stage_insert(table_, row);
  return term;
}

ReasonBuilder ReasonBuilder::make(std::span<const Variable> atom_proofs, const RuleSyntax& syntax, RuleId rule,
                                  BackendEGraph& egraph) {
  ReasonBuilder out;
  for (std::size_t i = 0; i < syntax.nodes.size(); ++i) {
    (void)SyntaxId::from_usize(i);
    const auto* app = std::get_if<SyntaxNode::App>(&syntax.nodes[i].node);
    if (app == nullptr) continue;
    const FunctionInfo& info = egraph.function_info(app->func);
    const ExternalFunctionId made = egraph.register_external_func(
        std::make_unique<TermConstructor>(TermConstructor::for_function(egraph, app->func)));
    // A function applied twice keeps the later node's constructor.
    out.constructors_.insert(app->func,
                             ConstructorRecord{info.schema.size(), egraph.tracing(), info.can_subsume, info.table, made});
  }
  const auto spec = std::make_shared<const ReasonSpec>(ReasonSpec::Rule{syntax, rule});
  out.reason_table_ = egraph.reason_table(*spec);
  out.spec_ = egraph.push_reason_spec(spec);
  out.syntax_ = syntax;
  // Copied out of the caller's span because run reads them after make has returned; lower_one
  // indexes them by atom id.
  out.atom_proofs_.assign(atom_proofs.begin(), atom_proofs.end());
  out.reason_counter_ = egraph.reason_counter();
  return out;
}

corvane::Result<corvane::Unit, BridgeError> ReasonBuilder::run(LoweringState& state, sarvik::RuleBuilder& rb) const {
  // One memo serves all facts, so a node named by two facts emits its instructions once.
  Memo memo;
  for (const SyntaxFact& fact : syntax_.facts) {
    if (const auto* eq = std::get_if<SyntaxFact::Eq>(&fact.fact)) {
      CORVANE_TRY(lower_node(memo, eq->lhs, state, rb));
      CORVANE_TRY(lower_node(memo, eq->rhs, state, rb));
    } else {
      CORVANE_TRY(lower_node(memo, std::get<SyntaxFact::One>(fact.fact).node, state, rb));
    }
  }
  // The key is the spec's index and then the variables in the order of syntax_.vars. With two
  // variables it has three entries, and the id is read from column 3, the first one after the key.
  // Matches that agree on every listed variable therefore share a reason.
  CoreEntries key;
  key.push_back(sarvik::QueryEntry::constant(Value::from_usize(spec_.index())));
  for (const auto& [var, ty] : syntax_.vars) key.push_back(state.convert(QueryEntry::var(Variable{var, std::nullopt})));
  const sarvik::WriteVal fresh[1] = {sarvik::WriteVal::inc_counter(reason_counter_)};
  auto reason = rb.lookup_or_insert(reason_table_, key, fresh, ColumnId::from_usize(key.size()));
  if (!reason) return corvane::err(BridgeError(std::move(reason).error()));
  // Set only on success: an earlier error return leaves the state's reason as it was.
  state.lhs_reason = sarvik::QueryEntry::var(reason.value());
  return corvane::Unit{};
}

const SyntaxNode& ReasonBuilder::node_at(SyntaxId id) const {
  if (id.index() >= syntax_.nodes.size()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} nodes of the rule's syntax", id, syntax_.nodes.size()));
  }
  return syntax_.nodes[id.index()];
}

sarvik::QueryEntry ReasonBuilder::child_entry(const Memo& memo, SyntaxId id) const {
  // Constants are answered here, before the memo is asked, because lower_node never stores them
  // there.
  if (const auto* c = std::get_if<SyntaxNode::Const>(&node_at(id).node)) return sarvik::QueryEntry::constant(c->value);
  const sarvik::QueryEntry* entry = memo.get(id);
  if (entry == nullptr) throw corvane::InternalError(fmt::format("{} was not lowered before its parent", id));
  return *entry;
}

corvane::Result<sarvik::QueryEntry, BridgeError> ReasonBuilder::lower_one(const Memo& memo, const SyntaxNode& node,
                                                                          LoweringState& state,
                                                                          sarvik::RuleBuilder& rb) const {
  if (const auto* v = std::get_if<SyntaxNode::Var>(&node.node)) {
    return state.convert(QueryEntry::var(Variable{v->var, std::nullopt}));
  }
  // Only the variable's entry is returned. The children matter for the lookups they emitted when
  // lower_node lowered them before this node.
  if (const auto* b = std::get_if<SyntaxNode::Bound>(&node.node)) {
    return state.convert(QueryEntry::var(Variable{b->var, std::nullopt}));
  }
  const auto& app = std::get<SyntaxNode::App>(node.node);
  if (app.atom.index() >= atom_proofs_.size()) {
    throw corvane::InternalError(fmt::format("{} is not an atom of this rule", app.atom));
  }
  CoreEntries args;
  args.reserve(app.args.size() + 1);
  // The proof leads because invoke reads it as args[0]. It is not a key column of the function's
  // table, so the lookup key below skips it.
  args.push_back(state.convert(QueryEntry::var(atom_proofs_[app.atom.index()])));
  for (SyntaxId child : app.args) args.push_back(child_entry(memo, child));
  const ConstructorRecord* record = constructors_.get(app.func);
  if (record == nullptr) throw corvane::InternalError(fmt::format("{} has no term constructor", app.func));
  // Without tracing the row has no proof column, and the column number used below would be wrong.
  if (!record->tracing) throw corvane::InternalError("assertion failed: self.tracing");
  const std::span<const sarvik::QueryEntry> key = std::span(args).subspan(1);
  // Column func_cols + 1 is the proof id: for two arguments and a value, columns 0 to 2 are the
  // schema, 3 the timestamp and 4 the proof. On a miss the constructor returns the same term id it
  // stages in that column, so a hit and a miss give the same kind of entry.
  auto proof = rb.lookup_with_fallback(record->table, key, ColumnId::from_usize(record->func_cols + 1),
                                       record->constructor, args);
  if (!proof) return corvane::err(BridgeError(std::move(proof).error()));
  return sarvik::QueryEntry::var(proof.value());
}

// Walks depth first with an explicit stack on which a node with children is seen twice: the first
// visit pushes the children, the second lowers the node. For f(g(x), x) the order is x, g(x), f,
// and the second x is already in the memo.
corvane::Result<sarvik::QueryEntry, BridgeError> ReasonBuilder::lower_node(Memo& memo, SyntaxId root,
                                                                           LoweringState& state,
                                                                           sarvik::RuleBuilder& rb) const {
  // A constant is its own entry and is not remembered.
  if (std::holds_alternative<SyntaxNode::Const>(node_at(root).node)) return child_entry(memo, root);
  if (const sarvik::QueryEntry* done = memo.get(root)) return *done;
  // Children before their parent, in argument order; a node met again on
  // its own path is a cycle, which no term can have.
  absl::flat_hash_set<SyntaxId> open;
  std::vector<std::pair<SyntaxId, bool>> stack{{root, false}};
  while (!stack.empty()) {
    // The pair is copied, since pushing children below may reallocate the stack.
    const auto [id, expanded] = stack.back();
    const SyntaxNode& node = node_at(id);
    // A node can be on the stack more than once, as x is for f(x, x); the later copy is dropped
    // here once the first has been lowered.
    if (memo.contains(id) || std::holds_alternative<SyntaxNode::Const>(node.node)) {
      stack.pop_back();
      continue;
    }
    const std::vector<SyntaxId>* children = nullptr;
    if (const auto* b = std::get_if<SyntaxNode::Bound>(&node.node)) children = &b->children;
    if (const auto* a = std::get_if<SyntaxNode::App>(&node.node)) children = &a->args;
    if (!expanded && children != nullptr && !children->empty()) {
      // The open nodes are the path from the root: none is lowered yet.
      if (!open.insert(id).second) throw corvane::InternalError(fmt::format("{} is its own descendant", id));
      stack.back().second = true;
      // Pushed in reverse so that the first argument is popped, and its instructions emitted,
      // first.
      for (auto it = children->rbegin(); it != children->rend(); ++it) {
        if (open.contains(*it)) throw corvane::InternalError(fmt::format("{} is its own descendant", *it));
        if (!memo.contains(*it) && !std::holds_alternative<SyntaxNode::Const>(node_at(*it).node)) {
          stack.emplace_back(*it, false);
        }
      }
      continue;
    }
    stack.pop_back();
    // The node leaves the path once its children are done, so a sibling may share it without being
    // taken for a cycle. For a leaf, which was never opened, this does nothing.
    open.erase(id);
    auto entry = lower_one(memo, node, state, rb);
    if (!entry) return corvane::err(std::move(entry).error());
    memo.insert(id, entry.value());
  }
  // The root is not a constant, so the loop ends only after it has been stored.
  return *memo.get(root);
}

}  // namespace sarvik_bridge
