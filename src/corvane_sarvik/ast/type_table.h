// CVExprTypeTable: the types recorded for converted expression nodes, in
// insertion order (a post-order of the converted expression). Keys compare
// structurally; the lookup goes through each node's stored scoped hash
// (the bound variables of many sums, one name each, part there), so a
// table of a large objective costs one hash probe per node, never a
// rehash of a subtree. Its entries in insertion order are the type facts
// handed to the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_ast/type.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/ast/type_join_memo.h"
#include "corvane_typing/resolver_support.h"

namespace corvane::sarvik_ast {

// The table's own type and node of one scalar kind and stage
// (CVExprTypeTable::try_insert_scalar), which entries of that scalar
// borrow.
template <class X>
struct ScalarTypes {
  ast::Type type;
  CVType<X> cvtype;
};

// A recorded node with its type and the type's node. An entry of a scalar
// type, nearly every entry of a row, borrows the pair its table keeps
// (ScalarTypes) rather than holding copies: two handle copies had been
// two count increments per node, each a wait on a count line that every
// row's entries share. A borrow is safe because the pair lives in a block
// the table allocates once and frees only when it is destroyed, and a
// table moves its entries' vector and that block by pointer, so neither
// the entries nor the pair move. Only the table makes or moves borrowing
// entries (entries() is read-only); a copy holds its own handles, so one
// kept past its table (a comprehension's facts) reads nothing of it.
template <class X>
class TypeTableEntry {
 public:
  TypeTableEntry(CVExpr<X> e, ast::Type type, CVType<X> cvtype)
      : expr(std::move(e)), own_type_(std::move(type)), own_cvtype_(std::move(cvtype)) {}
  TypeTableEntry(CVExpr<X> e, const ScalarTypes<X>* scalar) : expr(std::move(e)), scalar_(scalar) {}
  TypeTableEntry(const TypeTableEntry& other) : expr(other.expr), own_type_(other.type()), own_cvtype_(other.cvtype()) {}
  TypeTableEntry& operator=(const TypeTableEntry& other) {
    if (this != &other) assign(other.type(), other.cvtype());
    expr = other.expr;
    return *this;
  }
  TypeTableEntry(TypeTableEntry&&) noexcept = default;
  TypeTableEntry& operator=(TypeTableEntry&&) noexcept = default;
  ~TypeTableEntry() = default;

  const ast::Type& type() const { return scalar_ != nullptr ? scalar_->type : own_type_; }
  const CVType<X>& cvtype() const { return scalar_ != nullptr ? scalar_->cvtype : *own_cvtype_; }

  // The entry takes a type and node of its own, dropping any borrow.
  void assign(ast::Type type, CVType<X> cvtype) {
    own_cvtype_ = std::move(cvtype);
    own_type_ = std::move(type);
    scalar_ = nullptr;
  }

  CVExpr<X> expr;

 private:
  ast::Type own_type_;
  std::optional<CVType<X>> own_cvtype_;
  const ScalarTypes<X>* scalar_ = nullptr;
};

// A type record a conversion put off: the type of the node it converted,
// whether that node is a namespace name, and the result
// (expression_to_cvexpr_alone, record_deferred). Both are read where the
// record was put off (on a worker), so that the replay reaches neither
// the node nor its extension.
template <class X>
struct DeferredRecord {
  const ast::Type* type;
  CVExpr<X> result;
  // Whether the node's type converts alone (type_converts_alone): then the
  // record reads neither the environment it was converted in nor the
  // generator, unless an earlier record of an equal node's type does.
  bool type_alone = true;
  bool name = false;
  // Whether the type is a scalar, and its stage and kind: the replay then
  // records the table's own equal type and reads nothing of the type
  // (record_scalar), whose tree, met by a worker long before, is out of
  // the replaying thread's cache.
  bool scalar = false;
  ast::Stage mode = ast::Stage::Static;
  ast::ScalarKind kind = ast::kDefaultScalarKind;
};

namespace type_table_detail {
// type_converts_alone's walk of a type that is not a leaf. (Defined with
// the conversion, expr_to_cvexpr.cpp.)
bool walk_converts_alone(const ast::Type& t);
}  // namespace type_table_detail

// Whether converting `t` reads no environment and draws no nonce: every
// expression inside it, and inside those expressions' types, a literal or
// a namespace name. A type of more than a few dozen nodes is not counted
// as such. A leaf type is answered inline: nearly every type is one.
inline bool type_converts_alone(const ast::Type& t) {
  return typing::leaf_type(t) || type_table_detail::walk_converts_alone(t);
}

// The kinds of leaf a table keeps the converted nodes of (CVExprTypeTable::leaf).
enum class LeafKind : std::uint8_t { Scalar, Name };

// The leaves a conversion last made (CVExprTypeTable::leaf), a few rows'
// worth: a row's index and its constants stay while it converts. Apart
// from a table so that the conversions that record nothing themselves
// (expression_to_cvexpr_alone), one table each, can share one: a task
// converting a run of rows then gives every row the same nodes of the
// variable and the constants, as a table converting in place does.
template <class X>
class ConvertedLeaves {
 public:
  // The node of the leaf `kind` and `key` (a literal's bits, 0.0 and -0.0
  // apart, or a name's id), when an equal leaf was made last into the same
  // slot; else `make()`, kept there for the next one.
  template <class Make>
  CVExpr<X> leaf(LeafKind kind, std::uint64_t key, Make&& make) {
    const std::uint64_t mixed = (key ^ static_cast<std::uint64_t>(kind)) * 0x9E3779B97F4A7C15ull;
    Slot& slot = slots_[static_cast<std::size_t>(mixed >> (64 - kSlotBits))];
    if (slot.node && slot.kind == kind && slot.key == key) return *slot.node;
    CVExpr<X> made = make();
    slot = Slot{kind, key, made};
    return made;
  }

 private:
  struct Slot {
    LeafKind kind = LeafKind::Scalar;
    std::uint64_t key = 0;
    std::optional<CVExpr<X>> node;
  };
  static constexpr unsigned kSlotBits = 6;
  std::array<Slot, std::size_t{1} << kSlotBits> slots_;
};

// What stops a conversion that must read nothing but its tree
// (expression_to_cvexpr_alone) at a node that would read more.
struct NotAlone {};

template <class X>
class CVExprTypeTable {
 public:
  // While set, a conversion with this table records nothing: each record
  // it would make is appended to `out` instead, and its leaves are shared
  // through `leaves` when given, else made afresh (a table of its own per
  // conversion would cost more than it spares). Only
  // expression_to_cvexpr_alone converts with such a table.
  void defer_to(std::vector<DeferredRecord<X>>* out, ConvertedLeaves<X>* leaves = nullptr) {
    deferred_ = out;
    shared_leaves_ = leaves;
  }
  std::vector<DeferredRecord<X>>* deferred() const { return deferred_; }
  // Whether `leaf` shares nodes: always, but while deferring with no
  // leaves given.
  bool keeps_leaves() const { return deferred_ == nullptr || shared_leaves_ != nullptr; }

  const TypeTableEntry<X>* find(const CVExpr<X>& e) const {
    auto it = index_.find(e.scoped_hash());
    if (it == index_.end()) return nullptr;
    for (std::size_t at = it->second; at != kNone; at = next_[at]) {
      if (entries_[at].expr == e) return &entries_[at];
    }
    return nullptr;
  }

  // An existing entry keeps its position and takes the new pair.
  void insert_or_assign(const CVExpr<X>& e, ast::Type type, CVType<X> cvtype) {
    auto [entry, added] = try_insert(e, type, cvtype);
    if (added) return;
    note_type(type);
    entry->assign(std::move(type), std::move(cvtype));
  }

  // The entry of a node equal to `e`, or a new last entry of `e` with
  // `type` and `cvtype`, and whether it was added: one probe. The pointer
  // lasts until the next insertion.
  std::pair<TypeTableEntry<X>*, bool> try_insert(const CVExpr<X>& e, ast::Type type, CVType<X> cvtype) {
    const ast::Type* held = &type;
    return insert_new(e, held, [&] { return TypeTableEntry<X>(e, std::move(type), std::move(cvtype)); });
  }

  // As try_insert, with the new entry's cvtype made by `make_cvtype` only
  // when no equal node has an entry: a node met again (the constant or
  // the domain every row of a long list repeats) converts no type that
  // would be dropped. One probe, as try_insert: a new node's lookup had
  // been a find and then the insertion's own probe. `make_cvtype` must
  // not insert into the table (a leaf type's conversion records nothing);
  // one that throws leaves the table as it was.
  template <class MakeCVType>
  std::pair<TypeTableEntry<X>*, bool> try_insert_with(const CVExpr<X>& e, const ast::Type& type,
                                                      MakeCVType&& make_cvtype) {
    return insert_new(e, &type, [&] { return TypeTableEntry<X>(e, type, make_cvtype()); });
  }

  // As try_insert_with, for a node of the scalar type of `kind` and `mode`:
  // a new entry borrows the table's own type and node of that scalar
  // (scalar_type, scalar_cvtype) and copies neither.
  std::pair<TypeTableEntry<X>*, bool> try_insert_scalar(const CVExpr<X>& e, ast::ScalarKind kind, ast::Stage mode) {
    return insert_new(e, nullptr, [&] { return TypeTableEntry<X>(e, &scalar_types(kind, mode)); });
  }

  // Room for `more` entries beyond those held, so that a run that knows
  // roughly how many it will record (a long list of alike constraints)
  // grows the three containers once rather than copying them over at
  // every doubling.
  void reserve(std::size_t more) {
    entries_.reserve(entries_.size() + more);
    next_.reserve(next_.size() + more);
    index_.reserve(index_.size() + more);
  }

  // Whether every type the table has held converts alone (a leaf type
  // does), so that no record joining one reads an environment. A type is
  // only ever replaced by an entry's insert_or_assign or, in place, by a
  // leaf type.
  bool types_convert_alone() const { return types_alone_; }

  // Insertion order; the index is only probed, never iterated.
  const std::vector<TypeTableEntry<X>>& entries() const { return entries_; }

  // The joins of a type recorded here with a new one for an equal node.
  TypeJoinMemo& joins() { return joins_; }

  // The node a leaf converted to (a literal's Scalar, a namespace name's
  // FVar), when an equal leaf with the same key was converted last into
  // the same slot; else `make()`, kept there for the next one. Nodes are
  // immutable and compare by content, so sharing one is the same as a
  // fresh copy, except that the probes of the table and of the steps
  // then meet the very node they hold and compare nothing: every row of
  // a long list converts the same variable and the same few constants
  // (and its own index, several times over), and each had been an
  // allocation, two hashes and a compared copy. Keys are a literal's bits
  // (0.0 and -0.0 stay apart) or a name's id, told apart by `kind`.
  template <class Make>
  CVExpr<X> leaf(LeafKind kind, std::uint64_t key, Make&& make) {
    if (shared_leaves_ != nullptr) return shared_leaves_->leaf(kind, key, std::forward<Make>(make));
    if (!leaves_) leaves_ = std::make_unique<ConvertedLeaves<X>>();
    return leaves_->leaf(kind, key, std::forward<Make>(make));
  }

  // The node of a scalar type, made once per kind and stage: nearly every
  // node a row converts records one of the few scalar types, and its own
  // copy of the node had been an allocation and two hashes per node.
  const CVType<X>& scalar_cvtype(ast::ScalarKind kind, ast::Stage mode) {
    std::optional<CVType<X>>& slot = scalar_cvtypes_[scalar_slot(kind, mode)];
    if (!slot) slot = CVType<X>::make(ty::Scalar{kind, mode});
    return *slot;
  }

  // A scalar type of the model, made once per kind and stage as its node
  // is: an entry holding it holds a type equal to the node's own (a scalar
  // is its stage and kind), and copying it counts on a tree the table
  // keeps at hand, where the node's own type had to be fetched for it.
  const ast::Type& scalar_type(ast::ScalarKind kind, ast::Stage mode) {
    std::optional<ast::Type>& slot = scalar_types_[scalar_slot(kind, mode)];
    if (!slot) slot = ast::make_scalar(mode, kind);
    return *slot;
  }

 private:
  // What the insertions do: the entry of a node equal to `e`, or a new
  // last entry, the one `make_entry` gives, made only for a node with no
  // entry; `type` is its type, or null for one of the table's scalars. A
  // `make_entry` that throws leaves the table as it was; it must not
  // insert into the table.
  //
  // The index is read first and written only once the new entry holds its
  // handles. Each handle copied is an atomic count, which waits until every
  // earlier store has reached the cache; an index of a hundred thousand
  // nodes is far out of cache, and its slot written just before the copies
  // had made each new entry wait on memory, the table's largest cost. The
  // second probe finds its slot in cache, and its store drains while the
  // conversion goes on.
  template <class MakeEntry>
  std::pair<TypeTableEntry<X>*, bool> insert_new(const CVExpr<X>& e, const ast::Type* type, MakeEntry&& make_entry) {
    const std::uint64_t hash = e.scoped_hash();
    const auto found = index_.find(hash);
    std::size_t last = kNone;
    if (found != index_.end()) {
      for (std::size_t at = found->second; at != kNone; at = next_[at]) {
        if (entries_[at].expr == e) return {&entries_[at], false};
        last = at;
      }
    }
    // Read before the entry may take the type over; a scalar (no type
    // given) converts alone.
    const bool alone = !types_alone_ || type == nullptr || type_converts_alone(*type);
    TypeTableEntry<X> made = make_entry();
    const std::size_t added = entries_.size();
    next_.push_back(kNone);
    try {
      entries_.push_back(std::move(made));
      if (last == kNone) index_.emplace(hash, added);
    } catch (...) {
      if (entries_.size() > added) entries_.pop_back();
      next_.pop_back();
      throw;
    }
    if (last != kNone) next_[last] = added;
    types_alone_ = types_alone_ && alone;
    return {&entries_.back(), true};
  }

  static constexpr std::size_t kNone = ~std::size_t{0};

  // The pair entries of one scalar borrow, made from the table's own type
  // and node of it, so that borrowing and copying entries meet the same
  // nodes. The block is made with the first such entry: the tables of
  // conversions that record nothing never make one.
  const ScalarTypes<X>& scalar_types(ast::ScalarKind kind, ast::Stage mode) {
    if (!borrowed_scalars_) borrowed_scalars_ = std::make_unique<BorrowedScalars>();
    std::optional<ScalarTypes<X>>& slot = (*borrowed_scalars_)[scalar_slot(kind, mode)];
    if (!slot) slot = ScalarTypes<X>{scalar_type(kind, mode), scalar_cvtype(kind, mode)};
    return *slot;
  }

  void note_type(const ast::Type& type) {
    if (types_alone_) types_alone_ = type_converts_alone(type);
  }

  std::vector<TypeTableEntry<X>> entries_;
  // The first entry of each scoped hash; entries of one hash are chained
  // through next_ in insertion order, so an insertion allocates nothing
  // beyond the amortised growth of the three containers.
  absl::flat_hash_map<std::uint64_t, std::size_t> index_;
  std::vector<std::size_t> next_;
  TypeJoinMemo joins_;
  static constexpr std::size_t kStages = 2;
  static_assert(static_cast<std::size_t>(ast::ScalarKind::Float) == 3 &&
                static_cast<std::size_t>(ast::Stage::Dynamic) == kStages - 1);
  static std::size_t scalar_slot(ast::ScalarKind kind, ast::Stage mode) {
    return static_cast<std::size_t>(kind) * kStages + static_cast<std::size_t>(mode);
  }
  std::array<std::optional<CVType<X>>, 4 * kStages> scalar_cvtypes_;
  std::array<std::optional<ast::Type>, 4 * kStages> scalar_types_;
  // Apart from the table and never reallocated, so that the entries'
  // borrows of it outlive any move of the table (TypeTableEntry).
  using BorrowedScalars = std::array<std::optional<ScalarTypes<X>>, 4 * kStages>;
  std::unique_ptr<BorrowedScalars> borrowed_scalars_;
  std::vector<DeferredRecord<X>>* deferred_ = nullptr;
  bool types_alone_ = true;
  // Made with the first leaf, so that the tables of conversions that
  // record nothing cost no more.
  std::unique_ptr<ConvertedLeaves<X>> leaves_;
  ConvertedLeaves<X>* shared_leaves_ = nullptr;
};

}  // namespace corvane::sarvik_ast
