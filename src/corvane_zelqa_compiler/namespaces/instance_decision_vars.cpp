// Instance records of decision-variable elements, their lookups by name and
// by id, the used-id set and the walks over a compilation's variables.
#include "corvane_zelqa_compiler/namespaces/instance_decision_vars.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <map>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "corvane_model/value_json.h"
#include "corvane_zelqa_compiler/domains/dict_keys_instance_subscripts.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace {

constexpr std::uint64_t kWordBits = 64;

// An index of a shape as an instance subscript.
std::int64_t instance_subscript(std::uint64_t i) {
  if (i > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    throw InternalError("a decision variable's index does not fit an instance subscript");
  return static_cast<std::int64_t>(i);
}

// The instance subscripts of an element: the row-major index of a shape, or
// the domain's own subscripts of a dictionary key.
std::vector<std::int64_t> element_subscripts(const DecisionVarEntry& entry, std::uint64_t offset) {
  if (const auto* shape = std::get_if<decision_var_domain::Shape>(&entry.shape.v)) {
    auto index = unravel_index(offset, shape->dims);
    if (!index) throw InternalError("a decision variable's offset lies outside its shape");
    std::vector<std::int64_t> out;
    out.reserve(index->size());
    for (std::uint64_t i : *index) out.push_back(instance_subscript(i));
    return out;
  }
  const auto& keys = std::get<decision_var_domain::DictKeys>(entry.shape.v).keys;
  if (!keys) throw InternalError("a dictionary-keyed decision variable has no keys");
  auto subscripts = instance_subscripts(keys->entries, offset);
  if (!subscripts) throw InternalError("a key of a decision variable has no instance subscripts");
  return std::move(*subscripts);
}

// The ids of the elements an entry's fixed values name, appended to `out`.
void append_fixed_ids(const DecisionVarEntry& entry, std::vector<std::uint64_t>& out) {
  if (!entry.fixed) return;
  auto add = [&](const Subscript& s) {
    // Construction refused every fixed subscript outside the domain, so
    // there is nothing to make for one that is not found.
    auto offset = domain_offset_of(entry.shape, s);
    if (offset && *offset < entry.count()) out.push_back(entry.first_id.value + *offset);
  };
  std::visit(Overloaded{
                 [&](const fixed_value::Scalar&) { add(Subscript{}); },
                 [&](const fixed_value::Dict& d) {
                   for (const auto& [s, value] : d.values) add(s);
                 },
             },
             entry.fixed->v);
}

}  // namespace

zelqa::Kind instance_kind(model::DecisionVarKind kind) {
  switch (kind) {
    case model::DecisionVarKind::Binary:
      return zelqa::Kind::Binary;
    case model::DecisionVarKind::Integer:
      return zelqa::Kind::Integer;
    case model::DecisionVarKind::Continuous:
      return zelqa::Kind::Continuous;
    case model::DecisionVarKind::SemiInteger:
      return zelqa::Kind::SemiInteger;
    case model::DecisionVarKind::SemiContinuous:
      return zelqa::Kind::SemiContinuous;
  }
  throw InternalError("a decision-variable kind outside the model's five kinds");
}

std::string subscript_json(const Subscript& s) {
  std::string out = "[";
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (k != 0) out.push_back(',');
    std::visit(Overloaded{
                   [&](std::int64_t i) { model::write_json_number(out, ast::Number(i)); },
                   [&](const std::string& text) { model::write_json_string(out, text); },
               },
               s.elements[k].v);
  }
  out.push_back(']');
  return out;
}

namespace {

// The element's checked record: its bound fitted to the kind and its fixed
// value, everything else still empty. `key_of` gives the element's
// subscript, made only for the refusal's message.
template <class KeyOf>
Result<zelqa::DecisionVariable, DVarNamespaceError> checked_variable(DecisionVarId id, Symbol name,
                                                                     const DecisionVarEntry& entry,
                                                                     std::pair<double, double> bound,
                                                                     std::optional<double> substituted,
                                                                     KeyOf&& key_of) {
  auto made =
      zelqa::DecisionVariable::create(zelqa::VariableID(id.value), instance_kind(entry.kind),
                                      zelqa::Bound{bound.first, bound.second}, substituted, zelqa::ATol::get_default());
  if (!made) return err(DVarNamespaceError::invalid_decision_var(name, key_of(), made.error().message()));
  return std::move(made).value();
}

// The parts of a record that come from the variable rather than the
// element's checks, written into the record where it is kept.
void fill_variable(zelqa::DecisionVariable& var, std::string_view name, const DecisionVarEntry& entry,
                   std::string json) {
  var.name.emplace(name);
  var.description = entry.description;
  var.parameters.emplace("subscripts", std::move(json));
}

// The bound of each id of a block in turn, read along the namespace's
// ordered bounds instead of searched per id.
class BoundWalk {
 public:
  BoundWalk(const DecisionVarNamespace& ns, const DecisionVarEntry& entry)
      : default_(default_bounds(entry.kind)),
        it_(ns.bounds().lower_bound(entry.first_id.value)),
        end_(ns.bounds().end()) {}

  // Ids are asked for in ascending order.
  std::pair<double, double> at(std::uint64_t id) {
    while (it_ != end_ && it_->first < id) ++it_;
    return it_ != end_ && it_->first == id ? it_->second : default_;
  }

 private:
  std::pair<double, double> default_;
  DecisionVarNamespace::BoundsById::const_iterator it_, end_;
};

// The one bound every element of the block has, or nothing when they
// differ: the kind's default when no element has its own, else the bound
// of every element when all have the same.
std::optional<std::pair<double, double>> uniform_bound(const DecisionVarNamespace& ns, const DecisionVarEntry& entry) {
  const auto& bounds = ns.bounds();
  auto it = bounds.lower_bound(entry.first_id.value);
  if (it == bounds.end() || it->first >= entry.end_id.value) return default_bounds(entry.kind);
  const std::pair<double, double> first = it->second;
  std::uint64_t count = 0;
  for (; it != bounds.end() && it->first < entry.end_id.value; ++it, ++count) {
    // Bounds compare by their bits: -0.0 and +0.0 are told apart, as the
    // records would write them.
    if (std::bit_cast<std::uint64_t>(it->second.first) != std::bit_cast<std::uint64_t>(first.first) ||
        std::bit_cast<std::uint64_t>(it->second.second) != std::bit_cast<std::uint64_t>(first.second))
      return std::nullopt;
  }
  if (count != entry.count()) return std::nullopt;
  return first;
}

// A shaped variable without fixed values whose elements share one bound
// the instance format accepts, as one block; false when it is not such a
// variable, and its elements are then made one by one.
bool append_shape_block(const DecisionVarNamespace& ns, Symbol name, const DecisionVarEntry& entry,
                        const std::vector<std::uint64_t>& dims, zelqa::VariableMap& out) {
  if (entry.count() == 0) return false;
  for (std::uint64_t d : dims)
    if (d > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  auto bound = uniform_bound(ns, entry);
  if (!bound) return false;
  // The checks depend on the kind, the bound and the fixed value alone:
  // the first element passes them exactly when every element does.
  auto made = zelqa::DecisionVariable::create(zelqa::VariableID(entry.first_id.value), instance_kind(entry.kind),
                                              zelqa::Bound{bound->first, bound->second}, std::nullopt,
                                              zelqa::ATol::get_default());
  if (!made) return false;
  zelqa::DecisionVariable prototype = std::move(made).value();
  prototype.name.emplace(name.str());
  prototype.description = entry.description;
  out.append_block(zelqa::VariableBlock(std::move(prototype), dims, "subscripts"));
  return true;
}

// The elements of a shaped variable without fixed values, in row-major
// order: the index is advanced in place, and the instance subscripts and
// the JSON text (what subscript_json writes for an integer subscript) are
// written from it, with no Subscript made unless an element is refused.
Result<Unit, DVarNamespaceError> append_shape_elements(const DecisionVarNamespace& ns, Symbol name,
                                                       const DecisionVarEntry& entry,
                                                       const std::vector<std::uint64_t>& dims,
                                                       zelqa::VariableMap& out) {
  std::uint64_t product = 1;
  for (std::uint64_t d : dims) {
    if (d != 0 && product > std::numeric_limits<std::uint64_t>::max() / d)
      throw InternalError("a decision variable's shape holds more elements than its block");
    product *= d;
  }
  if (product != entry.count())
    throw InternalError("a decision variable's shape and its block differ in size");
  if (append_shape_block(ns, name, entry, dims, out)) return Unit{};
  BoundWalk bounds(ns, entry);
  // The name's text is read once: a symbol's text is looked up under a lock.
  const std::string_view name_text = name.str();
  std::vector<std::uint64_t> index(dims.size(), 0);
  std::string json;
  char digits[24];
  for (std::uint64_t id = entry.first_id.value; id < entry.end_id.value; ++id) {
    auto made = checked_variable(DecisionVarId(id), name, entry, bounds.at(id), std::nullopt, [&index] {
      return Subscript::from_index(model::IndexView(index.data(), index.size()));
    });
    if (!made) return err(std::move(made).error());
    zelqa::DecisionVariable& var = out.emplace(zelqa::VariableID(id), std::move(made).value()).first->second;
    var.subscripts.reserve(index.size());
    json.assign(1, '[');
    for (std::size_t k = 0; k < index.size(); ++k) {
      const std::int64_t i = instance_subscript(index[k]);
      var.subscripts.push_back(i);
      if (k != 0) json.push_back(',');
      json.append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
    }
    json.push_back(']');
    fill_variable(var, name_text, entry, json);
    for (std::size_t k = index.size(); k-- > 0;) {
      if (++index[k] < dims[k]) break;
      index[k] = 0;
    }
  }
  return Unit{};
}

// The elements of any other variable, by its domain's subscripts.
Result<Unit, DVarNamespaceError> append_keyed_elements(const DecisionVarNamespace& ns, Symbol name,
                                                       const DecisionVarEntry& entry, SubscriptIterator& keys,
                                                       zelqa::VariableMap& out) {
  BoundWalk bounds(ns, entry);
  const std::string_view name_text = name.str();
  std::uint64_t id = entry.first_id.value;
  while (auto key = keys.next()) {
    if (id >= entry.end_id.value)
      throw InternalError("a decision variable's domain listed more subscripts than its size");
    std::optional<double> substituted;
    if (entry.fixed) substituted = entry.fixed->lookup(*key);
    auto made = checked_variable(DecisionVarId(id), name, entry, bounds.at(id), substituted, [&key] { return *key; });
    if (!made) return err(std::move(made).error());
    zelqa::DecisionVariable& var = out.emplace(zelqa::VariableID(id), std::move(made).value()).first->second;
    var.subscripts = element_subscripts(entry, id - entry.first_id.value);
    fill_variable(var, name_text, entry, subscript_json(*key));
    ++id;
  }
  if (id != entry.end_id.value)
    throw InternalError("a decision variable's domain listed fewer subscripts than its size");
  return Unit{};
}

}  // namespace

Result<zelqa::DecisionVariable, DVarNamespaceError> make_instance_variable(const DecisionVarNamespace& ns,
                                                                           DecisionVarId id, Symbol name,
                                                                           const DecisionVarEntry& entry,
                                                                           const Subscript& key) {
  if (id < entry.first_id || id >= entry.end_id)
    throw InternalError("an instance variable was asked for an id outside its variable's block");
  std::pair<double, double> bound = default_bounds(entry.kind);
  if (auto it = ns.bounds().find(id.value); it != ns.bounds().end()) bound = it->second;
  std::optional<double> substituted;
  if (entry.fixed) substituted = entry.fixed->lookup(key);
  zelqa::DecisionVariable var =
      CORVANE_TRY(checked_variable(id, name, entry, bound, substituted, [&key] { return key; }));
  var.subscripts = element_subscripts(entry, id.value - entry.first_id.value);
  fill_variable(var, name.str(), entry, subscript_json(key));
  return var;
}

Result<zelqa::DecisionVariable, DVarNamespaceError> get_decision_variable_by_name(const DecisionVarNamespace& ns,
                                                                                  Symbol name, const Subscript& key) {
  auto entry = ns.lookup(name);
  if (!entry) return err(std::move(entry).error());
  const DecisionVarEntry& e = *entry.value();
  auto offset = domain_offset_of(e.shape, key);
  if (!offset || *offset >= e.count())
    return err(DVarNamespaceError::subscript_out_of_range(std::string(name.str()), key, kVariableDomainWhat, e.shape));
  return make_instance_variable(ns, DecisionVarId(e.first_id.value + *offset), name, e, key);
}

std::optional<EntryOfId> find_entry_of_id(const DecisionVarNamespace& ns, DecisionVarId id) {
  // Blocks are contiguous and ascending, so the first block ending after
  // the id is the one holding it when any does; a block without elements
  // ends where it starts and is never that one.
  const auto& blocks = ns.entries().values_container();
  auto it =
      std::partition_point(blocks.begin(), blocks.end(), [&](const auto& named) { return named.second.end_id <= id; });
  if (it == blocks.end() || it->second.first_id > id) return std::nullopt;
  return EntryOfId{it->first, &it->second};
}

Result<zelqa::DecisionVariable, DVarNamespaceError> get_decision_variable_by_id(const DecisionVarNamespace& ns,
                                                                                DecisionVarId id) {
  auto found = find_entry_of_id(ns, id);
  if (!found) return err(DVarNamespaceError::unknown_id(id));
  const DecisionVarEntry& entry = *found->entry;
  auto key = domain_subscript_at(entry.shape, id.value - entry.first_id.value);
  if (!key) throw InternalError("a decision variable's domain has no subscript at an offset inside its block");
  return make_instance_variable(ns, id, found->name, entry, *key);
}

UsedVariableIds::UsedVariableIds(std::uint64_t capacity)
    : capacity_(capacity), words_(capacity / kWordBits + (capacity % kWordBits != 0 ? 1 : 0), 0) {}

void UsedVariableIds::insert(std::uint64_t id) {
  if (id >= capacity_) {
    if (beyond_.insert(id).second) ++count_;
    return;
  }
  std::uint64_t& word = words_[id / kWordBits];
  const std::uint64_t bit = std::uint64_t{1} << (id % kWordBits);
  if ((word & bit) != 0) return;
  word |= bit;
  ++count_;
}

void UsedVariableIds::insert_all(const zelqa::Function& f) {
  f.for_each_variable_id([&](auto id) {
    if constexpr (std::is_integral_v<decltype(id)>) {
      insert(static_cast<std::uint64_t>(id));
    } else {
      insert(id.value);
    }
  });
}

bool UsedVariableIds::contains(std::uint64_t id) const {
  if (id >= capacity_) return beyond_.contains(id);
  return (words_[id / kWordBits] >> (id % kWordBits) & 1) != 0;
}

std::optional<std::uint64_t> UsedVariableIds::next_at_or_after(std::uint64_t from) const {
  if (from < capacity_) {
    std::uint64_t word = from / kWordBits;
    std::uint64_t bits = words_[word] & (~std::uint64_t{0} << (from % kWordBits));
    while (bits == 0 && ++word < words_.size()) bits = words_[word];
    if (bits != 0) return word * kWordBits + static_cast<std::uint64_t>(std::countr_zero(bits));
  }
  auto it = beyond_.lower_bound(from);
  if (it == beyond_.end()) return std::nullopt;
  return *it;
}

std::vector<std::uint64_t> UsedVariableIds::ids() const {
  std::vector<std::uint64_t> out;
  out.reserve(count_);
  for (std::uint64_t word = 0; word < words_.size(); ++word) {
    for (std::uint64_t bits = words_[word]; bits != 0; bits &= bits - 1)
      out.push_back(word * kWordBits + static_cast<std::uint64_t>(std::countr_zero(bits)));
  }
  out.insert(out.end(), beyond_.begin(), beyond_.end());
  return out;
}

Result<zelqa::VariableMap, DVarNamespaceError> all_variables(const DecisionVarNamespace& ns) {
  // A fixed value is looked up by subscript, so a fixed variable takes
  // the walk that makes them; the reference evaluation takes it always.
  auto by_shape = [](const DecisionVarEntry& entry) {
    return std::holds_alternative<decision_var_domain::Shape>(entry.shape.v) && !entry.fixed &&
           !reference_evaluation();
  };
  // Records are reserved for what is not made as a block.
  std::uint64_t records = 0;
  for (const auto& [name, entry] : ns.entries())
    if (!by_shape(entry)) records += entry.count();
  zelqa::VariableMap out;
  out.reserve(records);
  for (const auto& [name, entry] : ns.entries()) {
    auto keys = entry.shape.subscripts();
    if (!keys) return err(DVarNamespaceError::conversion(std::move(keys).error()));
    const auto* shape = std::get_if<decision_var_domain::Shape>(&entry.shape.v);
    auto appended = by_shape(entry)
                        ? append_shape_elements(ns, name, entry, shape->dims, out)
                        : append_keyed_elements(ns, name, entry, keys.value(), out);
    if (!appended) return err(std::move(appended).error());
  }
  return out;
}

Result<zelqa::VariableMap, DVarNamespaceError> variables_for_ids(const DecisionVarNamespace& ns,
                                                                 const UsedVariableIds& used) {
  std::vector<std::uint64_t> fixed;
  for (const auto& [name, entry] : ns.entries()) append_fixed_ids(entry, fixed);
  std::sort(fixed.begin(), fixed.end());
  fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());

  zelqa::VariableMap out;
  out.reserve(used.size());
  auto next_used = used.next_at_or_after(0);
  auto next_fixed = fixed.begin();
  while (next_used || next_fixed != fixed.end()) {
    // The smaller of the next used id and the next fixed id, both when equal.
    std::uint64_t id = 0;
    if (!next_used) {
      id = *next_fixed;
    } else if (next_fixed == fixed.end()) {
      id = *next_used;
    } else {
      id = std::min(*next_used, *next_fixed);
    }
    const bool is_used = next_used && *next_used == id;
    if (next_fixed != fixed.end() && *next_fixed == id) ++next_fixed;
    if (is_used)
      next_used = id == std::numeric_limits<std::uint64_t>::max() ? std::nullopt : used.next_at_or_after(id + 1);

    auto var = get_decision_variable_by_id(ns, DecisionVarId(id));
    if (!var) return err(std::move(var).error());
    if (is_used) out.emplace(zelqa::VariableID(id), std::move(var).value());
  }
  return out;
}

}  // namespace corvane::compiler
