// The constraint table: registration in blocks, per-position numbering of
// subscript items, and the lookups by name and by name and subscript.
#include "corvane_zelqa_compiler/namespaces/constraint_namespace.h"

#include <limits>
#include <mutex>
#include <utility>

#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "support/hasher.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace {

namespace dcs = derived_constraint_source;

bool same_derivation(const DerivedConstraintSource& a, const DerivedConstraintSource& b) {
  if (a.v.index() != b.v.index()) return false;
  return std::visit(Overloaded{
                        [&](const dcs::DuplicatedOneHotVariables& x) {
                          const auto& y = std::get<dcs::DuplicatedOneHotVariables>(b.v);
                          return x.dec_var_id == y.dec_var_id && x.constraint_id == y.constraint_id;
                        },
                        [&](const dcs::DuplicatedSOS1Variables& x) {
                          const auto& y = std::get<dcs::DuplicatedSOS1Variables>(b.v);
                          return x.dec_var_id == y.dec_var_id && x.constraint_ids == y.constraint_ids;
                        },
                        [&](const dcs::Other& x) { return x.source == std::get<dcs::Other>(b.v).source; },
                    },
                    a.v);
}

// The integer an item stands for in the instance subscript, when it is one.
std::optional<std::int64_t> integral_item(const model::SubscriptValue& item) {
  const auto* n = std::get_if<ast::Number>(&item.v);
  if (n == nullptr) return std::nullopt;
  if (n->is_integer()) return std::get<std::int64_t>(n->value());
  auto i = number_as_integer(*n);
  if (!i.ok()) return std::nullopt;
  return i.value();
}

}  // namespace

bool same_definition(const ConstraintDefinition& a, const ConstraintDefinition& b) {
  using UserPtr = std::shared_ptr<const model::Constraint>;
  const auto* ua = std::get_if<UserPtr>(&a.v);
  const auto* ub = std::get_if<UserPtr>(&b.v);
  if ((ua == nullptr) != (ub == nullptr)) return false;
  if (ua == nullptr) return same_derivation(std::get<DerivedConstraintSource>(a.v), std::get<DerivedConstraintSource>(b.v));
  if (*ua == *ub) return true;
  if (!*ua || !*ub) throw InternalError("a user constraint definition without its constraint");
  return **ua == **ub;
}

std::uint64_t hash_constraint_subscript(std::span<const model::SubscriptValue> s) {
  Hasher h;
  h.u64(s.size());
  for (const model::SubscriptValue& item : s) model::hash_subscript_value(h, item);
  return h.finish();
}

// ---------------------------------------------------------------------------
// ConstraintFamily

ConstraintFamily::ConstraintFamily(const ConstraintFamily& other) {
  std::lock_guard<std::mutex> held(other.index_lock_);
  blocks_ = other.blocks_;
  position_tables_ = other.position_tables_;
  index_ = other.index_;
  indexed_blocks_ = other.indexed_blocks_;
}

ConstraintFamily& ConstraintFamily::operator=(const ConstraintFamily& other) {
  if (this == &other) return *this;
  ConstraintFamily copy(other);
  return *this = std::move(copy);
}

// A move has both families to itself: nothing else can be reading them.
ConstraintFamily::ConstraintFamily(ConstraintFamily&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      position_tables_(std::move(other.position_tables_)),
      index_(std::move(other.index_)),
      indexed_blocks_(std::exchange(other.indexed_blocks_, 0)) {
  other.index_.clear();
}

ConstraintFamily& ConstraintFamily::operator=(ConstraintFamily&& other) noexcept {
  if (this == &other) return *this;
  blocks_ = std::move(other.blocks_);
  position_tables_ = std::move(other.position_tables_);
  index_ = std::move(other.index_);
  indexed_blocks_ = std::exchange(other.indexed_blocks_, 0);
  other.index_.clear();
  return *this;
}

const SubscriptRows& ConstraintFamily::rows_of(EntryRef r) const {
  if (r.block >= blocks_.size() || r.position >= blocks_[r.block].subscripts.size())
    throw InternalError("the constraint subscript index names an entry that does not exist");
  return blocks_[r.block].subscripts;
}

void ConstraintFamily::index_pending() const {
  if (indexed_blocks_ == blocks_.size()) return;
  std::size_t pending = 0;
  for (std::size_t b = indexed_blocks_; b < blocks_.size(); ++b) pending += blocks_[b].subscripts.size();
  // One rehash for all of them rather than one per doubling.
  index_.reserve(index_.size() + pending);
  for (; indexed_blocks_ < blocks_.size(); ++indexed_blocks_) {
    const SubscriptRows& rows = blocks_[indexed_blocks_].subscripts;
    for (std::size_t k = 0; k < rows.size(); ++k) index({indexed_blocks_, k}, rows.row_hash(k));
  }
}

const ConstraintFamily::EntryRef* ConstraintFamily::find(std::span<const model::SubscriptValue> s,
                                                          std::uint64_t hash) const {
  auto slot = index_.find(hash);
  if (slot == index_.end()) return nullptr;
  for (const EntryRef& r : slot->second) {
    if (rows_of(r).row_equals(r.position, s)) return &r;
  }
  return nullptr;
}

void ConstraintFamily::index(EntryRef r, std::uint64_t hash) const {
  auto& slot = index_[hash];
  if (!slot.empty()) {
    // Only a repeat or a collision compares: the row is copied for it.
    const ConstraintSubscript s = rows_of(r).copy(r.position);
    for (EntryRef& existing : slot) {
      if (rows_of(existing).row_equals(existing.position, s)) {
        existing = r;
        return;
      }
    }
  }
  slot.push_back(r);
}

void ConstraintFamily::reset_position_tables(std::size_t length) {
  position_tables_.emplace(length);
}

std::optional<ConstraintFamily::Found> ConstraintFamily::lookup(const ConstraintSubscript& s) const {
  // A family of one entry (a constraint without subscripts) is compared
  // with it directly: indexing each of 10^4 single constraints on their
  // first lookup had been a fifth of the mapping of their hints. The index
  // would hold that one entry, found by the same comparison.
  if (blocks_.size() == 1 && blocks_.front().subscripts.size() == 1) {
    const ConstraintIdBlock& block = blocks_.front();
    if (!block.subscripts.row_equals(0, s)) return std::nullopt;
    return Found{block.id_at(0), block.definition};
  }
  std::lock_guard<std::mutex> held(index_lock_);
  index_pending();
  if (index_.empty()) return std::nullopt;
  const EntryRef* r = find(s, hash_constraint_subscript(s));
  if (r == nullptr) return std::nullopt;
  const ConstraintIdBlock& block = blocks_[r->block];
  return Found{block.id_at(r->position), block.definition};
}

std::optional<std::size_t> ConstraintFamily::subscript_length() const {
  if (blocks_.empty() || blocks_.front().subscripts.empty()) return std::nullopt;
  return blocks_.front().subscripts.row_size(0);
}

void ConstraintFamily::check_position_tables(std::size_t length) {
  if (!position_tables_) reset_position_tables(length);
  if (position_tables_->size() != length)
    throw InternalError("a constraint subscript of " + std::to_string(length) +
                        " items was numbered against position tables for " +
                        std::to_string(position_tables_->size()));
}

InstanceSubscript ConstraintFamily::instance_subscript(std::span<const model::SubscriptValue> s) {
  check_position_tables(s.size());
  auto& tables = *position_tables_;
  InstanceSubscript out;
  out.reserve(s.size());
  for (std::size_t j = 0; j < s.size(); ++j) {
    if (std::optional<std::int64_t> i = integral_item(s[j])) {
      out.push_back(*i);
      continue;
    }
    std::optional<PositionTable>& table = tables[j];
    if (!table) table.emplace();
    const std::uint64_t next = table->size();
    auto [slot, inserted] = table->try_emplace(s[j], next);
    out.push_back(static_cast<std::int64_t>(slot->second));
  }
  return out;
}

// ---------------------------------------------------------------------------
// ConstraintNamespace

Result<std::vector<RegisteredConstraint>, ConstraintNamespaceError> ConstraintNamespace::register_rows(
    std::string_view name, SubscriptRows subscripts, const ConstraintDefinition& definition) {
  auto it = families_.find(absl::string_view(name.data(), name.size()));
  if (it == families_.end()) it = families_.try_emplace(std::string(name)).first;
  ConstraintFamily& family = it->second;

  // Sizes and instance subscripts. A family without blocks has never kept
  // an entry, so whatever tables an earlier failed batch made (possibly for
  // another length) are dropped and this batch numbers its items afresh.
  std::optional<std::size_t> expected = family.subscript_length();
  if (family.blocks_.empty()) family.position_tables_.reset();
  std::vector<RegisteredConstraint> out(subscripts.size());
  for (std::size_t i = 0; i < subscripts.size(); ++i) {
    const std::size_t length = subscripts.row_size(i);
    if (expected && *expected != length)
      return err(ConstraintNamespaceError::subscript_size_error(std::string(name), *expected, subscripts.copy(i)));
    if (subscripts.holds_integers()) {
      // Integer items are their own instance subscript.
      family.check_position_tables(length);
      const std::span<const std::int64_t> items = subscripts.integers(i);
      out[i].instance_subscript.assign(items.begin(), items.end());
    } else {
      out[i].instance_subscript = family.instance_subscript(subscripts.items(i));
    }
    expected = length;
  }

  // Ids against the index as it was before this batch: a family without
  // blocks has nothing to find, and its batch is not hashed here at all.
  // Entries of one block share their definition, so each block's
  // definition is compared once.
  std::uint64_t counter = next_id_;
  std::vector<std::size_t> fresh;  // positions of the subscripts that become entries
  fresh.reserve(subscripts.size());
  std::vector<signed char> same_as_block(family.blocks_.size(), -1);
  const bool searched = !family.blocks_.empty();
  if (searched) family.index_pending();
  for (std::size_t i = 0; i < subscripts.size(); ++i) {
    const ConstraintFamily::EntryRef* r = nullptr;
    if (searched) {
      const ConstraintSubscript s = subscripts.copy(i);
      r = family.find(s, hash_constraint_subscript(s));
    }
    if (r == nullptr) {
      if (counter == std::numeric_limits<std::uint64_t>::max())
        throw InternalError("constraint ids beyond 64 bits");
      out[i].id = ConstraintId(counter++);
      fresh.push_back(i);
      continue;
    }
    const ConstraintIdBlock& block = family.blocks_[r->block];
    signed char& same = same_as_block[r->block];
    if (same < 0) same = same_definition(block.definition, definition) ? 1 : 0;
    if (same == 0)
      return err(ConstraintNamespaceError::conflicting_definition(std::string(name), subscripts.copy(i),
                                                                  block.definition, definition));
    out[i].id = block.id_at(r->position);
  }

  if (counter - next_id_ != fresh.size())
    throw InternalError("Internal error: id_range and new_defs must have the same length! (id_range.len() == " +
                        std::to_string(counter - next_id_) + ", new_defs.len() == " + std::to_string(fresh.size()) +
                        ")");
  if (fresh.empty()) return out;

  // The block keeps the batch's rows as they are when every one is new
  // (the usual case), else the new ones moved out of it. It is indexed
  // when something next searches the family.
  ConstraintIdBlock block{{}, definition, ConstraintId(next_id_), ConstraintId(counter)};
  if (fresh.size() == subscripts.size()) {
    block.subscripts = std::move(subscripts);
  } else {
    block.subscripts.reserve(fresh.size(), fresh.size() * subscripts.row_size(fresh.front()));
    for (std::size_t i : fresh) block.subscripts.push_back_taking(subscripts, i);
  }
  family.blocks_.push_back(std::move(block));
  next_id_ = counter;
  return out;
}

Result<std::vector<ConstraintEntry>, ConstraintNamespaceError> ConstraintNamespace::entries_by_name(
    std::string_view name) const {
  const ConstraintFamily* f = family(name);
  if (f == nullptr) return err(ConstraintNamespaceError::unknown_name(std::string(name)));
  std::vector<ConstraintEntry> out;
  for (const ConstraintIdBlock& block : f->blocks()) {
    for (std::size_t k = 0; k < block.subscripts.size(); ++k)
      out.push_back(ConstraintEntry{block.subscripts.copy(k), block.id_at(k), block.definition});
  }
  return out;
}

std::optional<ConstraintId> ConstraintNamespace::lookup(std::string_view name, const ConstraintSubscript& s) const {
  const ConstraintFamily* f = family(name);
  if (f == nullptr) return std::nullopt;
  auto found = f->lookup(s);
  if (!found) return std::nullopt;
  return found->id;
}

const ConstraintFamily* ConstraintNamespace::family(std::string_view name) const {
  auto it = families_.find(absl::string_view(name.data(), name.size()));
  return it == families_.end() ? nullptr : &it->second;
}

void write_debug(ast::DebugOut& o, const ConstraintIdBlock& b) {
  ast::write_record(o, "ConstraintIdBlock", ast::field("subscripts", b.subscripts),
                    ast::field("definition", b.definition), ast::field("start", b.start), ast::field("end", b.end));
}

}  // namespace corvane::compiler
