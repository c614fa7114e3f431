#include "sarvik/driver/rule_translator.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/base_values/boxed.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/lower_unstable_fn.h"
#include "sarvik/sarvik-bridge/base_value_constant.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

using sarvik_bridge::ColumnTy;

sarvik_bridge::LiteralValue literal_base_value(const Literal& lit) {
  switch (lit.kind()) {
    case Literal::Kind::Int:
      return lit.as_int();
    case Literal::Kind::Float:
      return OrderedDouble(lit.as_float());
    case Literal::Kind::String:
      return lit.as_string();
    case Literal::Kind::Bool:
      return lit.as_bool();
    case Literal::Kind::Unit:
      break;
  }
  return std::monostate{};
}

Value literal_value(const BaseValues& values, const Literal& lit) {
  switch (lit.kind()) {
    case Literal::Kind::Int:
      return values.get(lit.as_int());
    case Literal::Kind::Float:
      return values.get(OrderedDouble(lit.as_float()));
    case Literal::Kind::String:
      return values.get(Boxed<std::string>(lit.as_string()));
    case Literal::Kind::Bool:
      static_cast<void>(values.get_ty<bool>());
      return values.get(lit.as_bool());
    case Literal::Kind::Unit:
      break;
  }
  static_cast<void>(values.get_ty<Unit>());
  return values.get(Unit{});
}

ColumnTy column_ty_of(const Sort& sort, const sarvik_bridge::BackendEGraph& backend) {
  const ColumnType column = sort.column_type(backend.database().base_values());
  if (column.kind() == ColumnType::Kind::Id) return ColumnTy::id();
  return ColumnTy::base(column.base_id());
}

namespace {

// The flag of a row a lookup creates: not subsumed.
sarvik_bridge::QueryEntry live_flag() { return sarvik_bridge::QueryEntry::constant(Value(0), ColumnTy::id()); }

}  // namespace

sarvik_bridge::QueryEntry RuleTranslator::entry(const AtomTerm& term) {
  switch (term.kind()) {
    case AtomTerm::Kind::Var: {
      const ResolvedVar& var = term.variable();
      const auto it = variables_.find(var.name);
      if (it != variables_.end()) return it->second;
      const sarvik_bridge::QueryEntry made = builder_->new_var_named(column_of(var.sort), var.name);
      variables_.emplace(var.name, made);
      return made;
    }
    case AtomTerm::Kind::Literal: {
      // Integers, booleans and the unit are values of their own or found
      // by one probe of their table; a long batch of distinct numbers
      // would only grow the memo. Strings and floats keep it.
      switch (term.lit().kind()) {
        case Literal::Kind::Int:
        case Literal::Kind::Bool:
        case Literal::Kind::Unit:
          return sarvik_bridge::base_value_constant(*backend_, literal_base_value(term.lit()));
        case Literal::Kind::Float:
        case Literal::Kind::String:
          break;
      }
      const auto it = literals_.find(term);
      if (it != literals_.end()) return it->second;
      const sarvik_bridge::QueryEntry made =
          sarvik_bridge::base_value_constant(*backend_, literal_base_value(term.lit()));
      literals_.emplace(term, made);
      return made;
    }
    case AtomTerm::Kind::Global:
      break;
  }
  throw corvane::InternalError("Globals should have been desugared");
}

std::vector<sarvik_bridge::QueryEntry> RuleTranslator::entries(const std::vector<AtomTerm>& terms) {
  std::vector<sarvik_bridge::QueryEntry> out;
  out.reserve(terms.size());
  for (const AtomTerm& term : terms) out.push_back(entry(term));
  return out;
}

const sarvik_bridge::QueryEntry* RuleTranslator::held_value(const Function& func,
                                                             std::span<const sarvik_bridge::QueryEntry> row) const {
  if (!func.idle_when_rewritten || row.empty()) return nullptr;
  const std::span<const sarvik_bridge::QueryEntry> keys = row.first(row.size() - 1);
  for (const auto& [read, atom] : read_rows_) {
    if (read != &func || atom.size() != row.size()) continue;
    if (std::equal(keys.begin(), keys.end(), atom.begin())) return &atom.back();
  }
  return nullptr;
}

bool RuleTranslator::writes_made_term_itself(const Function& func,
                                             std::span<const sarvik_bridge::QueryEntry> row) const {
  if (!func.idle_when_rewritten || row.size() != 2 || !row[0].is_var() || row[0] != row[1]) return false;
  return std::any_of(made_terms_.begin(), made_terms_.end(),
                     [&](const MadeTerm& made) { return made.var.id == row[0].variable.id; });
}

const sarvik_bridge::QueryEntry* RuleTranslator::made_term_proved(const Function& func,
                                                                 std::span<const sarvik_bridge::QueryEntry> row) const {
  // A top-level action's term gets its proofs from consecutive commands,
  // each finding the term the first one made; a rule's action writes them
  // all beside the term it makes, before any rule reads them.
  if (!queried_) return nullptr;
  const sarvik_bridge::QueryEntry* term = nullptr;
  if (func.view_proof_of) {
    // The view row's columns, the term last, then its proof.
    if (row.size() < 2) return nullptr;
    term = &row[row.size() - 2];
  } else if (func.written_by_term_maker && (row.size() == 2 || (row.size() == 3 && row[1] == row[0]))) {
    term = &row[0];
  }
  if (term == nullptr || !term->is_var()) return nullptr;
  const std::span<const sarvik_bridge::QueryEntry> args = row.first(row.size() - 2);
  const bool made = std::any_of(made_terms_.begin(), made_terms_.end(), [&](const MadeTerm& m) {
    if (m.var.id != term->variable.id) return false;
    return !func.view_proof_of || (m.constructor->backend_id == *func.view_proof_of &&
                                   std::equal(args.begin(), args.end(), m.args.begin(), m.args.end()));
  });
  return made ? term : nullptr;
}

std::optional<sarvik_bridge::Variable> RuleTranslator::made_row_proved(
    const Function& func, std::span<const sarvik_bridge::QueryEntry> row) const {
  if (!queried_ || !func.proves_rows_of || row.empty()) return std::nullopt;
  const std::span<const sarvik_bridge::QueryEntry> keys = row.first(row.size() - 1);
  for (const MadeTerm& m : made_terms_) {
    if (m.constructor->backend_id == *func.proves_rows_of &&
        std::equal(keys.begin(), keys.end(), m.args.begin(), m.args.end())) {
      return m.var;
    }
  }
  return std::nullopt;
}

bool RuleTranslator::unites_ordered_pair(const Function& func, std::span<const sarvik_bridge::QueryEntry> row) const {
  if (!func.every_term_entered || row.size() != 2 || !row[0].is_var() || !row[1].is_var()) return false;
  const auto larger = ordered_.find(row[0].variable.id.raw());
  const auto smaller = ordered_.find(row[1].variable.id.raw());
  if (larger == ordered_.end() || smaller == ordered_.end()) return false;
  const Ordered& l = larger->second;
  const Ordered& s = smaller->second;
  if (!l.larger || s.larger) return false;
  return (l.first == s.first && l.second == s.second) || (l.first == s.second && l.second == s.first);
}

const Function& RuleTranslator::function(const ResolvedCall& head) const {
  const auto it = functions_->find(head.as_func().name);
  if (it == functions_->end()) throw corvane::InternalError("no entry found for key");
  return it->second;
}

EngineResult<std::vector<sarvik_bridge::QueryEntry>> RuleTranslator::primitive_call_args(
    const SpecializedPrimitive& prim, const std::vector<AtomTerm>& args) {
  std::vector<sarvik_bridge::QueryEntry> out = entries(args);
  if (prim.prim_with_id.primitive->name() != "unstable-fn" || args.empty()) return out;
  ResolvedFunction resolved = CORVANE_TRY(lower_unstable_fn(prim, args.front(), *functions_, *type_info_, *backend_));
  const BaseValues& base_values = backend_->database().base_values();
  out.front() = sarvik_bridge::QueryEntry::constant(base_values.get(std::move(resolved)),
                                                    ColumnTy::base(base_values.get_ty<ResolvedFunction>()));
  return out;
}

EngineResult<corvane::Unit> RuleTranslator::add_query(const std::vector<CanonicalAtom>& atoms, bool include_subsumed) {
  queried_ = true;
  for (const CanonicalAtom& atom : atoms) {
    if (atom.head.is_func()) {
      std::vector<sarvik_bridge::QueryEntry> args = entries(atom.args);
      const std::optional<bool> subsumed = include_subsumed ? std::nullopt : std::optional<bool>(false);
      const Function& func = function(atom.head);
      if (!builder_->query_table(func.backend_id, args, subsumed).ok()) {
        throw corvane::InternalError("called `Result::unwrap()` on an `Err` value");
      }
      if (func.idle_when_rewritten) read_rows_.emplace_back(&func, std::move(args));
      continue;
    }
    const SpecializedPrimitive& prim = atom.head.as_primitive();
    std::vector<sarvik_bridge::QueryEntry> args = CORVANE_TRY(primitive_call_args(prim, atom.args));
    builder_->query_prim(prim.prim_with_id.id, args, column_of(prim.output));
  }
  return corvane::Unit{};
}

EngineResult<corvane::Unit> RuleTranslator::add_actions(const std::vector<CoreAction>& actions) {
  // Most actions bind one variable: a long list grows the table once.
  variables_.reserve(variables_.size() + actions.size());
  // The results of the pure calls made so far on variables alone, by the
  // primitive and the arguments' variables: a union of the term encoding
  // orders its two terms for the edge and again for the edge's proof, four
  // calls a union where two give every result. A map, not a list searched
  // in order: a program's top-level actions can be a million lets long.
  std::map<std::vector<std::uint32_t>, sarvik_bridge::Variable> pure_calls;
  for (const CoreAction& action : actions) {
    const auto& node = action.node();
    if (const auto* let = std::get_if<CoreAction::Let>(&node)) {
      sarvik_bridge::Variable result;
      // The message is made only if the call fails: placing a span in its
      // text walks the program from its start, which for every action of a
      // long program would cost time quadratic in its length.
      if (let->head.is_primitive()) {
        const SpecializedPrimitive& prim = let->head.as_primitive();
        std::vector<sarvik_bridge::QueryEntry> args = CORVANE_TRY(primitive_call_args(prim, let->args));
        std::vector<std::uint32_t> call;
        if (prim.prim_with_id.primitive->is_pure() &&
            std::all_of(args.begin(), args.end(), [](const sarvik_bridge::QueryEntry& a) { return a.is_var(); })) {
          call.push_back(prim.prim_with_id.id.raw());
          for (const sarvik_bridge::QueryEntry& a : args) call.push_back(a.variable.id.raw());
        }
        if (!call.empty()) {
          if (const auto made = pure_calls.find(call); made != pure_calls.end()) {
            variables_.insert_or_assign(let->var.name, sarvik_bridge::QueryEntry::var(made->second));
            continue;
          }
        }
        result = builder_->call_external_func(
            prim.prim_with_id.id, args, column_of(prim.output),
            [span = let->span, name = prim.prim_with_id.primitive->name()] {
              return span.to_string() + ": call of primitive " + name + " failed";
            });
        if (!call.empty()) {
          const auto& name = prim.prim_with_id.primitive->name();
          if (call.size() == 3 && (name == "ordering-max" || name == "ordering-min")) {
            ordered_.insert_or_assign(result.id.raw(), Ordered{name == "ordering-max", call[1], call[2]});
          }
          pure_calls.emplace(std::move(call), result);
        }
      } else {
        std::vector<sarvik_bridge::QueryEntry> args = entries(let->args);
        const Function& func = function(let->head);
        result = builder_->lookup(func.backend_id, args, live_flag(), [span = let->span, name = func.decl.name] {
          return span.to_string() + ": lookup of function " + name + " failed";
        });
        if (func.decl.subtype == DeclSubtype::Constructor) made_terms_.push_back({result, &func, std::move(args)});
      }
      variables_.insert_or_assign(let->var.name, sarvik_bridge::QueryEntry::var(result));
    } else if (const auto* alias = std::get_if<CoreAction::LetTerm>(&node)) {
      sarvik_bridge::QueryEntry bound = entry(alias->term);
      variables_.insert_or_assign(alias->var.name, bound);
    } else if (const auto* set = std::get_if<CoreAction::Set>(&node)) {
      if (set->head.is_primitive()) throw corvane::InternalError("runtime primitive set!");
      std::vector<sarvik_bridge::QueryEntry> row = entries(set->args);
      row.push_back(entry(set->value));
      const Function& func = function(set->head);
      // Path compression writes each parent it read back as its parent's
      // parent, which for a parent that is a leader is the parent itself:
      // most of its writes, each staged and merged for nothing.
      const sarvik_bridge::QueryEntry* held = held_value(func, row);
      if (writes_made_term_itself(func, row)) {
        // A term found in its table has had its entry since it was made
        // (every action making a term writes it, as its own entry or by
        // the union that puts it under the term it is united with), and
        // an entry is never above its term, so a term written as its own
        // entry changes only a term made now: most of a rewrite's terms
        // are found, each write staged and merged for nothing.
        builder_->set_if_made(func.backend_id, row, row.front());
      } else if (const sarvik_bridge::QueryEntry* made = made_term_proved(func, row)) {
        // The term's maker wrote its proof, its self edge's proof and its
        // view row's proof, which keep the old proof and are never removed,
        // so only a term made now gets any: a rewrite finds most of its
        // terms.
        builder_->set_if_made(func.backend_id, row, *made);
      } else if (const std::optional<sarvik_bridge::Variable> made_row = made_row_proved(func, row)) {
        // Its maker wrote the proof of a row the lookup found, a view row
        // the rebuild moves to leaders that have it already, or an edge
        // re-pointing or compression finds: only a row made now gets one.
        // Those writes had been most of the writes to the proofs of views
        // and edges that changed nothing.
        builder_->set_if_made(func.backend_id, row, sarvik_bridge::QueryEntry::var(*made_row));
      } else if (held != nullptr) {
        builder_->set_unless_held(func.backend_id, row, *held);
      } else if (unites_ordered_pair(func, row)) {
        // A term united with itself, a rewrite's term found to be the
        // very term it matched, is written as its own parent: above the
        // term's entry, or that entry itself, so the merge keeps the entry
        // and leaves no edge (the key is the larger id), and the write is
        // staged only when the two ids differ.
        builder_->set_unless_held(func.backend_id, row, row.front());
      } else {
        builder_->set(func.backend_id, row);
      }
    } else if (const auto* change = std::get_if<CoreAction::Change>(&node)) {
      if (change->head.is_primitive()) throw corvane::InternalError("runtime primitive change!");
      const Function& func = function(change->head);
      std::vector<sarvik_bridge::QueryEntry> keys = entries(change->args);
      if (change->change == Change::Delete) {
        builder_->remove(func.backend_id, keys);
      } else {
        if (!func.can_subsume) {
          return corvane::err(Error(Error::SubsumeMergeError{func.decl.name, change->span}));
        }
        builder_->subsume(func.backend_id, keys);
      }
    } else if (const auto* unite = std::get_if<CoreAction::Union>(&node)) {
      builder_->unite(entry(unite->left), entry(unite->right));
    } else {
      builder_->panic(std::get<CoreAction::Panic>(node).message);
    }
  }
  return corvane::Unit{};
}

}  // namespace sarvik
