// ConstraintNamespace: the compiler's table of constraint instances. It
// hands out dense ConstraintIds (one block per registration that adds
// entries), remembers every (name, subscript) with its definition, numbers
// the subscript items of each family per position for the instance format,
// and answers lookups by name and by name and subscript.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "corvane_model/subscript_value.h"
#include "corvane_zelqa_compiler/domains/constraint_id.h"
#include "corvane_zelqa_compiler/domains/subscript_rows.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/errors/constraint_namespace_error.h"
#include "support/result.h"
#include "zelqa/variable_subscripts.h"

namespace corvane::compiler {

// What a constraint id stands for: the user's constraint (shared, never
// copied) or a derivation of the compiler. Copies are cheap.
using ConstraintDefinition = ConstraintOrigin;

// Whether two definitions are the same: two user constraints that are equal
// (name, body and description), or two derivations of the same variant with
// equal fields. A user constraint and a derivation never are.
bool same_definition(const ConstraintDefinition& a, const ConstraintDefinition& b);

// The integers that stand for a subscript in the instance format, one per
// position, in the form the constraint record keeps them (one or two
// inside it).
using InstanceSubscript = zelqa::VariableSubscripts;

// The hash the namespace's tables use for a whole subscript: its length,
// then every item. Equal subscripts (2 and 2.0 alike) hash alike.
std::uint64_t hash_constraint_subscript(std::span<const model::SubscriptValue> s);

// The instances one registration added: their subscripts in order and the
// one definition they share. The entry at position k has the id start + k.
struct ConstraintIdBlock {
  SubscriptRows subscripts;
  ConstraintDefinition definition;
  ConstraintId start;
  ConstraintId end;  // one past the last entry

  ConstraintId id_at(std::size_t k) const { return ConstraintId(start.value + k); }
};

// One entry of a family, as lookups report it.
struct ConstraintEntry {
  ConstraintSubscript subscript;
  ConstraintId id;
  ConstraintDefinition definition;
};

// Everything registered under one name. The index of subscripts is made
// only when something searches it (a later registration under the name, a
// lookup): a family registered once and never looked up, which is what a
// compilation makes, never pays for hashing and indexing its rows.
class ConstraintFamily {
 public:
  ConstraintFamily() = default;
  // Copies take the source's lock: a lookup may be indexing it.
  ConstraintFamily(const ConstraintFamily& other);
  ConstraintFamily& operator=(const ConstraintFamily& other);
  ConstraintFamily(ConstraintFamily&& other) noexcept;
  ConstraintFamily& operator=(ConstraintFamily&& other) noexcept;

  // The id and definition of a registered subscript; the subscript
  // registered last wins when one batch repeated it.
  struct Found {
    ConstraintId id;
    const ConstraintDefinition& definition;
  };
  std::optional<Found> lookup(const ConstraintSubscript& s) const;

  // The instance subscript of s: an item that is an integer (or an integral
  // float within 64 bits) is that integer; every other item is numbered
  // from 0 per position in order of first appearance, and is added to that
  // position's table when new. The tables are sized by the first subscript
  // they are made for; a subscript of another length is an InternalError.
  InstanceSubscript instance_subscript(std::span<const model::SubscriptValue> s);

  // Blocks in registration order, which is id order.
  const std::vector<ConstraintIdBlock>& blocks() const { return blocks_; }
  // The number of items of this family's subscripts, once a block exists.
  std::optional<std::size_t> subscript_length() const;

 private:
  friend class ConstraintNamespace;

  // Where an indexed subscript sits.
  struct EntryRef {
    std::uint64_t block;
    std::uint64_t position;
  };
  using PositionTable = absl::flat_hash_map<model::SubscriptValue, std::uint64_t, model::SubscriptValueHash>;

  // The rows of the block r names (r checked against them).
  const SubscriptRows& rows_of(EntryRef r) const;
  // The index slot holding s, or nothing; every block must be indexed.
  const EntryRef* find(std::span<const model::SubscriptValue> s, std::uint64_t hash) const;
  // Points s (at r) to r, replacing an equal subscript already indexed.
  void index(EntryRef r, std::uint64_t hash) const;
  // Indexes the blocks not yet in the index, in block order, so that of
  // equal subscripts the one registered last is found. The caller holds
  // the lock or has the family to itself.
  void index_pending() const;
  // Drops the position tables and makes one absent table per position.
  void reset_position_tables(std::size_t length);
  // Makes the tables when absent; an InternalError when they are for
  // another length.
  void check_position_tables(std::size_t length);

  std::vector<ConstraintIdBlock> blocks_;
  // Absent until the first subscript is numbered; then one (possibly
  // absent) table per position.
  std::optional<std::vector<std::optional<PositionTable>>> position_tables_;
  // Subscript hash to the entries with that hash, for the blocks before
  // indexed_blocks_. The subscripts live only in the blocks, so the index
  // costs one slot per distinct subscript. Made on demand, also by the
  // const lookup, under index_lock_.
  mutable absl::flat_hash_map<std::uint64_t, absl::InlinedVector<EntryRef, 1>> index_;
  mutable std::size_t indexed_blocks_ = 0;
  mutable std::mutex index_lock_;
};

// One instance registration's answer: its id (new or existing) and its
// instance subscript.
struct RegisteredConstraint {
  ConstraintId id;
  InstanceSubscript instance_subscript;
};

class ConstraintNamespace {
 public:
  // Registers the subscripts under `name` with one definition; answers per
  // subscript in input order.
  //
  // The name's family is made if it is new and stays even when this fails.
  // Every subscript must have as many items as the family's first block
  // (or, before any block, as the first subscript of this batch):
  // SubscriptSizeError otherwise. A family without blocks numbers its items
  // afresh for this batch, so a failed first registration leaves no tables
  // of another length behind. A subscript registered earlier with the same
  // definition gets its old id back and adds nothing; with another
  // definition it fails with ConflictingDefinition. All other subscripts,
  // repeats within the batch included, get new ids in order and form one
  // new block. A failure consumes no ids and adds no entries (items a
  // failed batch numbered stay numbered).
  Result<std::vector<RegisteredConstraint>, ConstraintNamespaceError> register_subscripts(
      std::string_view name, std::vector<ConstraintSubscript> subscripts, const ConstraintDefinition& definition) {
    return register_rows(name, SubscriptRows(std::move(subscripts)), definition);
  }
  // The same for subscripts held in one array.
  Result<std::vector<RegisteredConstraint>, ConstraintNamespaceError> register_rows(
      std::string_view name, SubscriptRows subscripts, const ConstraintDefinition& definition);

  // Every entry of the name, block by block in id order (a subscript a
  // batch repeated is listed each time); UnknownName for a name never
  // registered. A name whose registrations all failed or were empty gives
  // nothing.
  Result<std::vector<ConstraintEntry>, ConstraintNamespaceError> entries_by_name(std::string_view name) const;

  // The id of (name, subscript), if registered.
  std::optional<ConstraintId> lookup(std::string_view name, const ConstraintSubscript& s) const;

  // The family of the name, if it was ever registered.
  const ConstraintFamily* family(std::string_view name) const;

  // The id the next new instance receives; 0 for a fresh namespace.
  ConstraintId next_id() const { return ConstraintId(next_id_); }

 private:
  absl::flat_hash_map<std::string, ConstraintFamily> families_;
  std::uint64_t next_id_ = 0;
};

// Registers the evaluated instances of one definition under `name`: the
// subscripts go to the namespace in one batch, then `build(id, instance
// subscript, instance)` is called per pair in order and must return a
// Result with a CompileError. A namespace failure is the CompilerError variant
// ConstraintNamespaceError with an empty call stack; the builder's first
// failure ends the batch (the instances stay registered).
template <class Instance, class Build,
          class Built = typename std::invoke_result_t<Build&, ConstraintId, InstanceSubscript&&, Instance&&>::value_type>
Result<std::vector<Built>, CompileError> register_constraint_batch(
    ConstraintNamespace& ns, std::string_view name, std::vector<std::pair<ConstraintSubscript, Instance>> pairs,
    const ConstraintDefinition& definition, Build&& build) {
  std::vector<ConstraintSubscript> subscripts;
  subscripts.reserve(pairs.size());
  for (auto& p : pairs) subscripts.push_back(std::move(p.first));
  auto registered = ns.register_subscripts(name, std::move(subscripts), definition);
  if (!registered.ok()) return err(compile_error(CompilerError::constraint_namespace(std::move(registered).error())));
  std::vector<RegisteredConstraint>& ids = registered.value();
  if (ids.size() != pairs.size()) throw InternalError("a constraint batch was answered with another length");
  std::vector<Built> out;
  out.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    auto built = build(ids[i].id, std::move(ids[i].instance_subscript), std::move(pairs[i].second));
    if (!built.ok()) return err(std::move(built).error());
    out.push_back(std::move(built).value());
  }
  return out;
}

// Debug forms: ConstraintIdBlock { subscripts, definition, start, end }.
void write_debug(ast::DebugOut& o, const ConstraintIdBlock& b);

}  // namespace corvane::compiler
