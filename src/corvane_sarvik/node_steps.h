// Nodes written as engine steps (sarvik/driver/ground_facts.h): each
// distinct node is looked up once, every later occurrence reuses its
// result, with no action tree and no let name in between. The steps come in
// the order the shared encoding's lets and their actions give them (sub-
// nodes in the encoder's order, then a node's inline calls left to right),
// so the rows and fresh ids the engine ends up with are the same as when
// that encoding's program is entered.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "corvane_sarvik/alike_rows.h"
#include "corvane_sarvik/node_encoder.h"
#include "corvane_sarvik/node_table.h"
#include "sarvik/driver/ground_facts.h"

namespace corvane::sarvik_conversion {
namespace node_encoder_detail {

// A head's name given as a template argument, so that each name a call
// site writes has a slot of its own (NodeSteps::named_head).
template <std::size_t N>
struct HeadName {
  // Implicit: call sites write the literal alone.
  constexpr HeadName(const char (&text)[N]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view view() const { return std::string_view(chars, N - 1); }
  char chars[N];
};

// The slots are shared by every universe's steps and drawn once per name;
// which slot a name draws does not reach any output.
inline std::size_t next_named_head_slot() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

template <class X>
class NodeSteps {
 public:
  using Operand = sarvik::GroundFacts::Operand;

  explicit NodeSteps(sarvik::EGraph& egraph) : facts_(egraph) {}

  // The steps of a root node `find` did not find: a root's caller has
  // looked it up already, and a second lookup had been one more probe per
  // constraint. The tables hold the root, and so every sub-node, which
  // they point at within it (node_table.h).
  Operand new_expr(const CVExpr<X>& e) {
    const Operand done = expr_steps(e);
    exprs_.add(e, done);
    return done;
  }
  // A root alike to the last one written in place (alike_rows.h) takes
  // that one's steps with its new scalars swapped; any other is walked,
  // and is the one later roots are matched against.
  Operand new_expr_in_place(const CVExpr<X>& e) {
    if (std::optional<Operand> replayed = replay_alike(e)) return *replayed;
    const std::size_t before = exprs_.size() + types_.size();
    const std::size_t types_before = types_.size();
    last_row_.root = nullptr;
    last_row_.from = facts_.extent();
    last_row_.cells.clear();
    last_row_.met.clear();
    recording_cells_ = true;
    const Operand done = expr_steps(e);
    recording_cells_ = false;
    if (exprs_.size() + types_.size() != before) {
      const CVExpr<X>& held = exprs_.hold(e);
      if (types_.size() == types_before) {
        last_row_.root = &held;
        last_row_.to = facts_.extent();
        last_row_.done = done;
      }
    }
    return done;
  }
  Operand new_type(const CVType<X>& t) {
    const Operand done = type_steps(t);
    types_.add(t, done);
    return done;
  }
  const Operand* find(const CVExpr<X>& e) const { return exprs_.find(e); }
  const Operand* find(const CVType<X>& t) const { return types_.find(t); }
  const NodeTable<CVExpr<X>, Operand>& expr_table() const { return exprs_; }
  void reserve_exprs(std::size_t more) { exprs_.reserve(more); }

  // The operand as a variable of actions pushed by the host.
  Expr name(Operand operand) {
    auto [it, fresh] = names_.try_emplace(operand.index);
    if (fresh) {
      it->second = "node" + std::to_string(names_.size() - 1);
      facts_.bind(it->second, operand);
    }
    return Expr::var(encoding_span(), it->second);
  }

  sarvik::GroundFacts::Head head(std::string_view name) {
    // Nearly every head is a literal of this file, named at every node:
    // the head last met at the same address, checked against its text,
    // spares hashing the name. An address has two slots, and a miss takes
    // the one used longer ago: with one, two heads of a row whose
    // addresses shared it (a list's cons cell and a subscript) had taken
    // it from each other at every node, a third of the lookups.
    const std::uint64_t mixed = reinterpret_cast<std::uintptr_t>(name.data()) * 0x9E3779B97F4A7C15ull;
    RecentHead& first = recent_heads_[mixed >> (64 - kRecentHeadBits)];
    RecentHead& second = recent_heads_[(mixed >> (64 - 2 * kRecentHeadBits)) & (kRecentHeads - 1)];
    ++recent_clock_;
    for (RecentHead* recent : {&first, &second}) {
      if (recent->data == name.data() && recent->text == name) {
        recent->used = recent_clock_;
        return recent->head;
      }
    }
    sarvik::GroundFacts::Head resolved;
    const auto known = heads_.find(absl::string_view(name.data(), name.size()));
    if (known != heads_.end()) {
      resolved = known->second;
    } else {
      resolved = facts_.head(name);
      heads_.emplace(std::string(name), resolved);
    }
    RecentHead& recent = first.used <= second.used ? first : second;
    recent.data = name.data();
    recent.text.assign(name);
    recent.head = resolved;
    recent.used = recent_clock_;
    return resolved;
  }

  sarvik::GroundFacts& facts() { return facts_; }
  const sarvik::GroundFacts& facts() const { return facts_; }

 private:
  using Args = absl::InlinedVector<Operand, 4>;

  // A sub-node: a handle within a node that is a root's or within one,
  // which the tables point at without holding.
  Operand expr(const CVExpr<X>& e) {
    if (const Operand* bound = exprs_.find(e)) return *bound;
    const Operand done = expr_steps(e);
    exprs_.add_inside(e, done);
    return done;
  }
  Operand type(const CVType<X>& t) {
    if (const Operand* bound = types_.find(t)) return *bound;
    const Operand done = type_steps(t);
    types_.add_inside(t, done);
    return done;
  }
  Operand expr_steps(const CVExpr<X>& e) {
    check_codec_stack("expression");
    return std::visit([&](const auto& alt) { return expr_alt(e, alt); }, e.v());
  }
  Operand type_steps(const CVType<X>& t) {
    check_codec_stack("type");
    return std::visit([&](const auto& alt) { return type_alt(t, alt); }, t.v());
  }

  // A head this file names by a literal, resolved at its first call in
  // this run and read by its slot ever after: the recent heads' check of
  // the text, there for names that are no literals, had been most of a
  // head's cost at every node.
  template <HeadName Name>
  sarvik::GroundFacts::Head named_head() {
    static const std::size_t slot = next_named_head_slot();
    if (slot >= named_heads_.size()) named_heads_.resize(slot + 1);
    sarvik::GroundFacts::Head& known = named_heads_[slot];
    if (known.entry == nullptr) known = head(Name.view());
    return known;
  }
  template <HeadName Name>
  Operand call(std::initializer_list<Operand> args) {
    return facts_.call(named_head<Name>(), std::span<const Operand>(args.begin(), args.size()));
  }
  template <HeadName Name>
  Operand call(const Args& args) {
    return facts_.call(named_head<Name>(), std::span<const Operand>(args.data(), args.size()));
  }
  Operand call(std::string_view head_name, std::initializer_list<Operand> args) {
    return facts_.call(head(head_name), std::span<const Operand>(args.begin(), args.size()));
  }
  Operand call(std::string_view head_name, const Args& args) {
    return facts_.call(head(head_name), std::span<const Operand>(args.data(), args.size()));
  }
  Operand leaf(const Expr& e) { return facts_.expr(e); }

  // A cons cell met before is the row its first call looked up: lists of
  // many nodes end alike (every subscript of a row's element ends in the
  // same column), and each repeated cell had been a step finding that row.
  // The call adds no cell, so the cell's slot is taken before it.
  // The cells are kept per list sort, keyed by the two operands in one
  // word: a key of the head and both operands had been hashed field by
  // field at every cell.
  struct ListHeads;
  Operand cons_cell(ListHeads& heads, Operand item, Operand rest) {
    const std::uint64_t key = std::uint64_t{item.index} << 32 | rest.index;
    auto [it, fresh] = heads.cells.try_emplace(key);
    if (fresh) {
      const Operand args[] = {item, rest};
      it->second = facts_.call(heads.cons, args);
      if (recording_cells_) last_row_.cells.push_back(MadeCell{&heads, key, it->second});
    }
    return it->second;
  }

  // The steps of a root alike to the last one written in place, if it is:
  // that one's replayed, and its new nodes and cons cells added as its
  // walk would have added them, each at the operand its counterpart got
  // there moved on by the operands written since. It is the root later
  // ones are matched against.
  std::optional<Operand> replay_alike(const CVExpr<X>& e) {
    if (last_row_.root == nullptr) return std::nullopt;
    // Rows that are not alike are mostly followed by more of them: after a
    // miss the next rows are written without a match, twice as many after
    // each further miss (at most kMaxMatchBackOff), so that a long list of
    // rows no match follows pays for a few matches only.
    if (rows_unmatched_ > 0) {
      --rows_unmatched_;
      return std::nullopt;
    }
    const auto first_new = static_cast<std::uint32_t>(last_row_.from.written);
    AlikeRow<X> alike;
    // The operands met are written into the buffer the last row's gave up,
    // so that a row allocates none.
    alike.met = std::move(spare_met_);
    alike.met.clear();
    const bool matched = match_alike_row(*last_row_.root, e, exprs_, first_new, last_row_.met, alike);
    spare_met_ = std::move(alike.met);
    const sarvik::GroundFacts::Extent at = facts_.extent();
    if (!matched || !facts_.replay(last_row_.from, last_row_.to, alike.swaps)) {
      rows_unmatched_ = match_back_off_;
      match_back_off_ = std::min(kMaxMatchBackOff, 2 * match_back_off_ + 1);
      return std::nullopt;
    }
    match_back_off_ = 0;
    const auto shift = static_cast<std::uint32_t>(at.written - last_row_.from.written);
    auto moved = [&](Operand operand) {
      if (operand.index >= first_new) operand.index += shift;
      return operand;
    };
    for (const auto& [node, operand] : alike.added) exprs_.add_inside(*node, moved(operand));
    for (MadeCell& cell : last_row_.cells) {
      const Operand item = moved(Operand{static_cast<std::uint32_t>(cell.key >> 32)});
      const Operand rest = moved(Operand{static_cast<std::uint32_t>(cell.key)});
      cell.key = std::uint64_t{item.index} << 32 | rest.index;
      cell.made = moved(cell.made);
      cell.heads->cells.emplace(cell.key, cell.made);
    }
    for (std::uint32_t& met : spare_met_) met = moved(Operand{met}).index;
    std::swap(last_row_.met, spare_met_);
    last_row_.root = &exprs_.hold(e);
    last_row_.from = at;
    last_row_.to = facts_.extent();
    last_row_.done = moved(last_row_.done);
    return last_row_.done;
  }

  // A list sort's empty list and cons head, found at its first list: the
  // empty list is a nullary call, whose later calls return the first one's
  // operand with no step, and the sorts' constructor names are no literals
  // named_head could slot, so every list had looked both heads up by text.
  struct ListHeads {
    const ListSort* sort;
    Operand nil;
    sarvik::GroundFacts::Head cons;
    absl::flat_hash_map<std::uint64_t, Operand> cells;
  };
  // The list sorts are the program's own (vec_repr.h), each at one address
  // for the whole run, so a sort is known by its address.
  ListHeads& list_heads(const ListSort& sort) {
    for (ListHeads& known : list_heads_) {
      if (known.sort == &sort) return known;
    }
    const ListConstructors& names = sort.repr.constructors();
    const Operand nil = call(names.nil, {});
    return list_heads_.emplace_back(ListHeads{&sort, nil, head(names.cons), {}});
  }

  // The extension slot's term; the empty slot, a nullary call, only once
  // (as op_leaf).
  template <class Ext>
  Operand ext_leaf(const Ext& ext) {
    if constexpr (std::is_same_v<Ext, NoExt>) {
      if (!no_ext_) no_ext_ = leaf(slot_to_expr(ext));
      return *no_ext_;
    } else {
      return leaf(slot_to_expr(ext));
    }
  }

  // An operator's nullary call, looked up at its first occurrence only:
  // a later lookup of the same row finds the id the first one made, so
  // reusing that result leaves the same rows and ids. A run meets a few
  // operators, kept in a short list scanned in order, which every binary
  // node had hashed its way into a map for.
  enum class LeafKind : std::uint8_t { BinOp, FoldOp, PrimOp };
  template <class Op>
  Operand op_leaf(LeafKind kind, Op op) {
    const std::pair<std::uint8_t, int> key{static_cast<std::uint8_t>(kind), static_cast<int>(op)};
    for (const auto& [known, operand] : leaves_) {
      if (known == key) return operand;
    }
    const Operand made = leaf(Term<Op>::to_expr(op));
    leaves_.emplace_back(key, made);
    return made;
  }

  // A node with no sub-node: its plain encoding, entered as it is.
  Operand plain(const CVExpr<X>& e) { return leaf(Encoder<X>().expr(e)); }
  Operand plain(const CVType<X>& t) { return leaf(Encoder<X>().type(t)); }

  // The list of already written elements in its sort's form: the cons
  // chain from the last element, or the wrapped vector.
  Operand list(const ListSort& sort, const Args& items) {
    if (sort.repr.is_list()) {
      ListHeads& heads = list_heads(sort);
      Operand term = heads.nil;
      for (std::size_t i = items.size(); i-- > 0;) term = cons_cell(heads, items[i], term);
      return term;
    }
    const Operand inner = items.empty() ? call<"vec-empty">({}) : call<"vec-of">(items);
    auto [it, fresh] = vec_heads_.try_emplace(sort.name);
    if (fresh) it->second = "Mk" + sort.name;
    return call(it->second, {inner});
  }

  // The encoder asks for list elements from the last when the list is a
  // cons chain and from the first when it is a vector.
  template <class Item, class Fn>
  Args each(const ListSort& sort, const std::vector<Item>& items, Fn fn) {
    Args out(items.size());
    if (sort.repr.is_list()) {
      for (std::size_t i = items.size(); i-- > 0;) out[i] = fn(items[i]);
    } else {
      for (std::size_t i = 0; i < items.size(); ++i) out[i] = fn(items[i]);
    }
    return out;
  }

  Operand exprs(const std::vector<CVExpr<X>>& items) {
    const ListSort& sort = exprs_list_sort();
    return list(sort, each(sort, items, [&](const CVExpr<X>& e) { return expr(e); }));
  }

  // A condition's sub-nodes, as the encoder writes them (its last part
  // first), then the condition's call.
  struct ConditionParts {
    Operand first;
    Operand second;
  };
  ConditionParts condition_nodes(const Condition<X>& c) {
    return std::visit(
        [&](const auto& alt) {
          using T = std::decay_t<decltype(alt)>;
          if constexpr (std::is_same_v<T, cond::Let<X>>) {
            const Operand rhs = expr(alt.rhs);
            return ConditionParts{expr(alt.lhs), rhs};
          } else if constexpr (std::is_same_v<T, cond::BelongTo<X>>) {
            const Operand set = expr(alt.set);
            return ConditionParts{expr(alt.element), set};
          } else {
            return ConditionParts{expr(alt.condition), Operand{}};
          }
        },
        c.v);
  }
  Operand condition_call(const Condition<X>& c, const ConditionParts& parts) {
    return std::visit(
        [&](const auto& alt) {
          using T = std::decay_t<decltype(alt)>;
          if constexpr (std::is_same_v<T, cond::Let<X>>) {
            return call<"Let">({parts.first, parts.second});
          } else if constexpr (std::is_same_v<T, cond::BelongTo<X>>) {
            return call<"BelongTo">({parts.first, parts.second, ext_leaf(alt.ext)});
          } else {
            return call<"SuchThat">({parts.first});
          }
        },
        c.v);
  }
  // The conditions' sub-nodes first; their calls once they are all written,
  // as the cons chain's lowering meets them.
  std::vector<ConditionParts> condition_list_nodes(const std::vector<Condition<X>>& items) {
    std::vector<ConditionParts> parts(items.size());
    for (std::size_t i = items.size(); i-- > 0;) parts[i] = condition_nodes(items[i]);
    return parts;
  }
  Operand condition_list(const std::vector<Condition<X>>& items, const std::vector<ConditionParts>& parts) {
    Args calls(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) calls[i] = condition_call(items[i], parts[i]);
    return list(conditions_list_sort(), calls);
  }

  // (Var (MkVar NAME SUFFIX (MkNonce NONCE))), Term<Variable>'s encoding,
  // written call by call in the order its plain expression's steps come
  // (the literals are no steps): every row of a long list binds a fresh
  // index, and building that expression for it, heads, span and literals
  // by string, then walking it and hashing each head's name, had cost more
  // than the steps themselves.
  Operand expr_alt(const CVExpr<X>&, const expr::Var& x) {
    const sarvik_ast::Variable& v = x.var;
    const Operand name = facts_.literal(sarvik::Literal::string(v.name.to_string()));
    const Operand suffix = facts_.literal(sarvik::Literal::integer(std::bit_cast<std::int64_t>(v.suffix)));
    const Operand nonce = call<"MkNonce">({facts_.literal(sarvik::Literal::integer(v.nonce.value))});
    return call<"Var">({call<"MkVar">({name, suffix, nonce})});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::FVar& x) {
    return call<"FVar">({leaf(Term<Symbol>::to_expr(x.name))});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::Scalar& x) {
    return call<"Scalar">({facts_.literal(sarvik::Literal::floating(x.value))});
  }
  Operand expr_alt(const CVExpr<X>& e, const expr::Str&) { return plain(e); }
  Operand expr_alt(const CVExpr<X>& e, const expr::Bool&) { return plain(e); }
  Operand expr_alt(const CVExpr<X>& e, const expr::Nothing&) { return plain(e); }
  Operand expr_alt(const CVExpr<X>&, const expr::Tuple<X>& x) { return call<"Tuple">({exprs(x.items)}); }
  Operand expr_alt(const CVExpr<X>&, const expr::List<X>& x) { return call<"List">({exprs(x.items)}); }
  Operand expr_alt(const CVExpr<X>&, const expr::Dict<X>& x) {
    std::vector<std::pair<Operand, Operand>> nodes(x.entries.size());
    for (std::size_t i = 0; i < x.entries.size(); ++i) {
      const Operand value = expr(x.entries[i].value);
      nodes[i] = {expr(x.entries[i].key), value};
    }
    Args pairs(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) pairs[i] = call<"MkCVExprPair">({nodes[i].first, nodes[i].second});
    return call<"Dict">({list(expr_pairs_list_sort(), pairs)});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::SetComprehension<X>& x) {
    const std::vector<ConditionParts> parts = condition_list_nodes(x.conditions);
    const Operand term = expr(x.term);
    const Operand conditions = condition_list(x.conditions, parts);
    return call<"SetComprehension">({term, conditions});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::Slice<X>& x) {
    const Operand step = expr(x.step);
    const Operand end = expr(x.end);
    const Operand start = expr(x.start);
    return call<"Slice">({start, end, step});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::Call<X>& x) {
    const std::vector<CVExpr<X>>& items = x.args;
    const ListSort& sort = exprs_list_sort();
    const Args args = each(sort, items, [&](const CVExpr<X>& a) { return expr(a); });
    const Operand function = op_leaf(LeafKind::PrimOp, x.function);
    return call<"Call">({function, list(sort, args)});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::Fold<X>& x) {
    const Operand body = expr(x.body);
    const std::vector<ConditionParts> parts = condition_list_nodes(x.conditions);
    const Operand op = op_leaf(LeafKind::FoldOp, x.op);
    const Operand conditions = condition_list(x.conditions, parts);
    return call<"Fold">({op, conditions, body});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::Bin<X>& x) {
    const Operand rhs = expr(x.rhs);
    const Operand lhs = expr(x.lhs);
    const Operand op = op_leaf(LeafKind::BinOp, x.op);
    return call<"Bin">({lhs, op, rhs});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::Lam<X>& x) {
    std::optional<Operand> hint;
    if (x.type_hint) hint = type(*x.type_hint);
    const Operand body = expr(x.body);
    const Operand pattern = expr(x.pattern);
    const Operand optional = hint ? call<"OptionalType_some">({*hint}) : call<"OptionalType_none">({});
    return call<"Lam">({pattern, body, optional});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::App<X>& x) {
    const Operand arg = expr(x.arg);
    const Operand function = expr(x.function);
    return call<"App">({function, arg});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::Subscript<X>& x) {
    const ListSort& sort = exprs_list_sort();
    const Args subscripts = each(sort, x.subscripts, [&](const CVExpr<X>& a) { return expr(a); });
    const Operand base = expr(x.base);
    const Operand list_term = list(sort, subscripts);
    return call<"Subscript">({base, list_term, ext_leaf(x.ext)});
  }
  Operand expr_alt(const CVExpr<X>&, const expr::Sig<X>& x) {
    const Operand body = expr(x.body);
    const Operand sig = type(x.sig);
    return call<"Sig">({sig, body});
  }
  Operand expr_alt(const CVExpr<X>& e, const expr::Ext<X>&) { return plain(e); }

  Operand type_alt(const CVType<X>& t, const ty::Bool&) { return plain(t); }
  Operand type_alt(const CVType<X>& t, const ty::String&) { return plain(t); }
  Operand type_alt(const CVType<X>& t, const ty::LiteralString&) { return plain(t); }
  Operand type_alt(const CVType<X>& t, const ty::CategoryLabel&) { return plain(t); }
  Operand type_alt(const CVType<X>& t, const ty::Scalar&) { return plain(t); }
  Operand type_alt(const CVType<X>&, const ty::RangeNat<X>& x) { return call<"RangeNatTy">({expr(x.bound)}); }
  Operand type_alt(const CVType<X>&, const ty::ElementOf<X>& x) { return call<"ElementOfTy">({expr(x.set)}); }
  Operand type_alt(const CVType<X>&, const ty::ArrayLike<X>& x) {
    std::vector<std::optional<Operand>> dim_types(x.shape.size());
    for (std::size_t i = 0; i < x.shape.size(); ++i) {
      if (const auto* fixed = std::get_if<dim::Fixed<X>>(&x.shape[i].v)) {
        dim_types[i] = type(fixed->type);
      } else if (const auto* at_most = std::get_if<dim::AtMost<X>>(&x.shape[i].v)) {
        dim_types[i] = type(at_most->type);
      }
    }
    const Operand element = type(x.element);
    Args dims(x.shape.size());
    for (std::size_t i = 0; i < x.shape.size(); ++i) {
      if (std::holds_alternative<dim::Fixed<X>>(x.shape[i].v)) {
        dims[i] = call<"Fixed">({*dim_types[i]});
      } else if (std::holds_alternative<dim::AtMost<X>>(x.shape[i].v)) {
        dims[i] = call<"AtMost">({*dim_types[i]});
      } else {
        dims[i] = call<"InferredFromData">({});
      }
    }
    const Operand shape = list(array_dims_list_sort(), dims);
    return call<"ArrayLikeTy">({element, shape, leaf(Term<bool>::to_expr(x.jagged))});
  }
  Operand type_alt(const CVType<X>&, const ty::TotalDict<X>& x) {
    const Operand keys = type(x.keys);
    const Operand element = type(x.element);
    return call<"TotalDictTy">({element, keys});
  }
  Operand type_alt(const CVType<X>&, const ty::PartialDict<X>& x) {
    const Operand keys = type(x.keys);
    const Operand element = type(x.element);
    return call<"PartialDictTy">({element, keys});
  }
  Operand type_alt(const CVType<X>&, const ty::Tuple<X>& x) {
    const ListSort& sort = types_list_sort();
    const Args items = each(sort, x.items, [&](const CVType<X>& i) { return type(i); });
    return call<"TupleTy">({list(sort, items)});
  }
  Operand type_alt(const CVType<X>&, const ty::Set<X>& x) { return call<"SetTy">({type(x.element)}); }
  Operand type_alt(const CVType<X>&, const ty::Arrow<X>& x) {
    const Operand codomain = type(x.codomain);
    const Operand domain = type(x.domain);
    return call<"ArrowTy">({domain, codomain});
  }
  Operand type_alt(const CVType<X>&, const ty::Comparison<X>& x) {
    const Operand rhs = type(x.rhs);
    const Operand lhs = type(x.lhs);
    return call<"ComparisonTy">({lhs, rhs});
  }
  Operand type_alt(const CVType<X>& t, const ty::Bottom&) { return plain(t); }
  Operand type_alt(const CVType<X>& t, const ty::Slice&) { return plain(t); }
  Operand type_alt(const CVType<X>& t, const ty::Other&) { return plain(t); }

  sarvik::GroundFacts facts_;
  NodeTable<CVExpr<X>, Operand> exprs_;
  NodeTable<CVType<X>, Operand> types_;
  absl::flat_hash_map<std::uint32_t, std::string> names_;
  absl::flat_hash_map<std::string, sarvik::GroundFacts::Head> heads_;
  struct RecentHead {
    const char* data = nullptr;
    std::string text;
    sarvik::GroundFacts::Head head;
    // recent_clock_ when last found or taken.
    std::uint64_t used = 0;
  };
  static constexpr unsigned kRecentHeadBits = 5;
  static constexpr std::size_t kRecentHeads = std::size_t{1} << kRecentHeadBits;
  std::array<RecentHead, kRecentHeads> recent_heads_;
  // By named_head's slot; an empty head is one not resolved yet.
  std::vector<sarvik::GroundFacts::Head> named_heads_;
  std::uint64_t recent_clock_ = 0;
  absl::flat_hash_map<std::string, std::string> vec_heads_;
  absl::InlinedVector<std::pair<std::pair<std::uint8_t, int>, Operand>, 8> leaves_;
  // A universe has a list sort or two in the list form. A deque: the
  // entries are handed out by reference while later sorts are added.
  std::deque<ListHeads> list_heads_;
  std::optional<Operand> no_ext_;
  // The last root written in place by a walk or a replay, held by exprs_,
  // with the extent of its steps, its result and the cons cells it made;
  // none when its walk added a type or no node (nothing to replay).
  struct MadeCell {
    ListHeads* heads;
    std::uint64_t key;
    Operand made;
  };
  struct LastRow {
    const CVExpr<X>* root = nullptr;
    sarvik::GroundFacts::Extent from;
    sarvik::GroundFacts::Extent to;
    Operand done;
    std::vector<MadeCell> cells;
    // Its nodes' operands in the order a match meets them, once one has.
    std::vector<std::uint32_t> met;
  };
  LastRow last_row_;
  std::vector<std::uint32_t> spare_met_;
  static constexpr std::size_t kMaxMatchBackOff = 64;
  std::size_t rows_unmatched_ = 0;
  std::size_t match_back_off_ = 0;
  bool recording_cells_ = false;
};

}  // namespace node_encoder_detail
}  // namespace corvane::sarvik_conversion
