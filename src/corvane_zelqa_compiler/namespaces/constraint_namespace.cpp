// The constraint table: registration in blocks, per-position numbering of
// subscript items, and the lookups by name and by name and subscript.
#include "corvane_zelqa_compiler/namespaces/constraint_namespace.h"

#include <limits>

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

bool same_subscript(const ConstraintSubscript& a, const ConstraintSubscript& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t j = 0; j < a.size(); ++j) {
    if (!(a[j] == b[j])) return false;
  }
  return true;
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

std::uint64_t hash_constraint_subscript(const ConstraintSubscript& s) {
  Hasher h;
  h.u64(s.size());
  for (const model::SubscriptValue& item : s) model::hash_subscript_value(h, item);
  return h.finish();
}

// ---------------------------------------------------------------------------
// ConstraintFamily

const ConstraintSubscript& ConstraintFamily::subscript_at(EntryRef r) const {
  if (r.block >= blocks_.size() || r.position >= blocks_[r.block].subscripts.size())
    throw InternalError("the constraint subscript index names an entry that does not exist");
  return blocks_[r.block].subscripts[r.position];
}

const ConstraintFamily::EntryRef* ConstraintFamily::find(const ConstraintSubscript& s, std::uint64_t hash) const {
  auto slot = index_.find(hash);
  if (slot == index_.end()) return nullptr;
  for (const EntryRef& r : slot->second) {
    if (same_subscript(subscript_at(r), s)) return &r;
  }
  return nullptr;
}

void ConstraintFamily::index(EntryRef r, std::uint64_t hash) {
  auto& slot = index_[hash];
  const ConstraintSubscript& s = subscript_at(r);
  for (EntryRef& existing : slot) {
    if (same_subscript(subscript_at(existing), s)) {
      existing = r;
      return;
    }
  }
  slot.push_back(r);
}

void ConstraintFamily::reset_position_tables(std::size_t length) {
  position_tables_.emplace(length);
}

std::optional<ConstraintFamily::Found> ConstraintFamily::lookup(const ConstraintSubscript& s) const {
  if (index_.empty()) return std::nullopt;
  const EntryRef* r = find(s, hash_constraint_subscript(s));
  if (r == nullptr) return std::nullopt;
  const ConstraintIdBlock& block = blocks_[r->block];
  return Found{block.id_at(r->position), block.definition};
}

std::optional<std::size_t> ConstraintFamily::subscript_length() const {
  if (blocks_.empty() || blocks_.front().subscripts.empty()) return std::nullopt;
  return blocks_.front().subscripts.front().size();
}

InstanceSubscript ConstraintFamily::instance_subscript(const ConstraintSubscript& s) {
  if (!position_tables_) reset_position_tables(s.size());
  auto& tables = *position_tables_;
  if (tables.size() != s.size())
    throw InternalError("a constraint subscript of " + std::to_string(s.size()) +
                        " items was numbered against position tables for " + std::to_string(tables.size()));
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

Result<std::vector<RegisteredConstraint>, ConstraintNamespaceError> ConstraintNamespace::register_subscripts(
    std::string_view name, std::vector<ConstraintSubscript> subscripts, const ConstraintDefinition& definition) {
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
    const ConstraintSubscript& s = subscripts[i];
    if (expected && *expected != s.size())
      return err(ConstraintNamespaceError::subscript_size_error(std::string(name), *expected, s));
    if (!family.position_tables_) family.reset_position_tables(s.size());
    out[i].instance_subscript = family.instance_subscript(s);
    expected = s.size();
  }

  // Ids against the index as it was before this batch. Entries of one block
  // share their definition, so each block's definition is compared once.
  std::uint64_t counter = next_id_;
  std::vector<std::size_t> fresh;  // positions of the subscripts that become entries
  fresh.reserve(subscripts.size());
  std::vector<std::uint64_t> hashes(subscripts.size());
  std::vector<signed char> same_as_block(family.blocks_.size(), -1);
  for (std::size_t i = 0; i < subscripts.size(); ++i) {
    hashes[i] = hash_constraint_subscript(subscripts[i]);
    const ConstraintFamily::EntryRef* r = family.find(subscripts[i], hashes[i]);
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
      return err(ConstraintNamespaceError::conflicting_definition(std::string(name), subscripts[i], block.definition,
                                                                  definition));
    out[i].id = block.id_at(r->position);
  }

  if (counter - next_id_ != fresh.size())
    throw InternalError("Internal error: id_range and new_defs must have the same length! (id_range.len() == " +
                        std::to_string(counter - next_id_) + ", new_defs.len() == " + std::to_string(fresh.size()) +
                        ")");
  if (fresh.empty()) return out;

  ConstraintIdBlock block{{}, definition, ConstraintId(next_id_), ConstraintId(counter)};
  block.subscripts.reserve(fresh.size());
  for (std::size_t i : fresh) block.subscripts.push_back(std::move(subscripts[i]));
  family.blocks_.push_back(std::move(block));
  next_id_ = counter;
  const std::uint64_t block_no = family.blocks_.size() - 1;
  // One rehash for the whole batch rather than one per doubling.
  family.index_.reserve(family.index_.size() + fresh.size());
  for (std::size_t k = 0; k < fresh.size(); ++k) family.index({block_no, k}, hashes[fresh[k]]);
  return out;
}

Result<std::vector<ConstraintEntry>, ConstraintNamespaceError> ConstraintNamespace::entries_by_name(
    std::string_view name) const {
  const ConstraintFamily* f = family(name);
  if (f == nullptr) return err(ConstraintNamespaceError::unknown_name(std::string(name)));
  std::vector<ConstraintEntry> out;
  for (const ConstraintIdBlock& block : f->blocks()) {
    for (std::size_t k = 0; k < block.subscripts.size(); ++k)
      out.push_back(ConstraintEntry{block.subscripts[k], block.id_at(k), block.definition});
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
