// BaseValues: the registry of base-value types (integers, floats, strings,
// big numbers, ...), one intern table each, numbered by BaseValueId in the
// order of registration. The primitive sorts register their types, one
// register_type call each; get turns a value into its Value and unwrap
// turns it back, from any thread; fmt_value prints a Value of a registered
// type.
//
// 64-bit integers in [0, 2^31) are their own Value; other integers are
// interned and their Value is the table index with bit 31 set. Booleans
// (0 false, else true) and unit are never interned. A Value does not say
// its type: the column's type does.
#pragma once

#include <memory>
#include <type_traits>
#include <string>
#include <typeindex>
#include <utility>

#include "sarvik/core-relations/base_values/intern_table.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/type_registry_ids.h"
#include "sarvik/numeric-id/dense_id_map.h"
#include "support/internal_error.h"

namespace sarvik {

class BaseValueTable {
 public:
  virtual ~BaseValueTable() = default;
  virtual std::type_index type() const = 0;
  // A handle on the same values.
  virtual std::unique_ptr<BaseValueTable> clone() const = 0;
  virtual std::string fmt_value(Value v) const = 0;
};

// Booleans and unit are their own Value: their tables intern nothing.
template <class T>
inline constexpr bool kInterned = !std::is_same_v<T, bool> && !std::is_same_v<T, Unit>;

template <class T>
class TypedBaseValueTable final : public BaseValueTable {
 public:
  std::type_index type() const override { return typeid(T); }
  std::unique_ptr<BaseValueTable> clone() const override { return std::make_unique<TypedBaseValueTable>(*this); }
  std::string fmt_value(Value v) const override {
    if constexpr (std::is_same_v<T, std::int64_t>) {
      if ((v.raw() & 0x80000000u) == 0) return std::to_string(v.raw());
      return InternTraits<T>::fmt(table_.get(Value(v.raw() & 0x7FFFFFFFu)));
    } else if constexpr (std::is_same_v<T, bool>) {
      return v.raw() == 0 ? "false" : "true";
    } else if constexpr (std::is_same_v<T, Unit>) {
      return "()";
    } else {
      return InternTraits<T>::fmt(table_.get(v));
    }
  }

  const InternTable<T>& table() const
    requires kInterned<T>
  {
    return table_;
  }

 private:
  struct NoTable {};
  std::conditional_t<kInterned<T>, InternTable<T>, NoTable> table_;
};

class BaseValues {
 public:
  BaseValues() = default;
  // A copy holds handles on the same intern tables.
  BaseValues(const BaseValues& other) : type_ids_(other.type_ids_) {
    for (const auto& [id, table] : other.tables_) tables_.insert(id, table->clone());
  }
  BaseValues& operator=(const BaseValues& other) {
    if (this != &other) {
      BaseValues copy(other);
      std::swap(tables_, copy.tables_);
      std::swap(type_ids_, copy.type_ids_);
    }
    return *this;
  }
  BaseValues(BaseValues&&) = default;
  BaseValues& operator=(BaseValues&&) = default;

  // The id of T's table, registering it on the first call.
  template <class T>
  BaseValueId register_type() {
    const auto [id, fresh] = type_ids_.try_emplace(typeid(T), tables_.next_id());
    if (fresh) tables_.push(std::make_unique<TypedBaseValueTable<T>>());
    return id;
  }

  // The id T was registered under. Every literal of a rule or a fact and
  // every interned value asks it.
  template <class T>
  BaseValueId get_ty() const {
    const BaseValueId* id = type_ids_.find(typeid(T));
    if (id == nullptr) throw corvane::InternalError("no entry found for key");
    return *id;
  }

  template <class T>
    requires kInterned<T>
  const InternTable<T>& table() const {
    const std::unique_ptr<BaseValueTable>* slot = tables_.get(get_ty<T>());
    if (slot == nullptr) throw corvane::InternalError("types must be registered before unwrapping");
    if ((*slot)->type() != typeid(T)) throw corvane::InternalError("base value table of another type");
    return static_cast<const TypedBaseValueTable<T>&>(**slot).table();
  }

  // The Value of `value`: inline forms at once, anything else interned.
  template <class T>
  Value get(T value) const {
    if constexpr (std::is_same_v<T, bool>) {
      return Value(value ? 1 : 0);
    } else if constexpr (std::is_same_v<T, Unit>) {
      return Value(0);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      // An inline integer needs no table, nor T registered.
      if (inline_int(value)) return Value(static_cast<std::uint32_t>(value));
      return get(value, table<T>());
    } else {
      return get(value, table<T>());
    }
  }

  // The same, through T's table as table<T>() gave it: a writer of many
  // literals finds the table once, where each lookup of it hashes T's type.
  template <class T>
    requires kInterned<T>
  Value get(T value, const InternTable<T>& table) const {
    if constexpr (std::is_same_v<T, std::int64_t>) {
      if (inline_int(value)) return Value(static_cast<std::uint32_t>(value));
      const std::uint32_t index = table.intern(value).raw();
      if (index & kInternedInt) throw corvane::InternalError("interned value overflowed");
      return Value(index | kInternedInt);
    } else {
      return table.intern(value);
    }
  }

  // The value a Value of type T from get (here or on a copy) stands for.
  template <class T>
  T unwrap(Value v) const {
    if constexpr (std::is_same_v<T, bool>) {
      return v.raw() != 0;
    } else if constexpr (std::is_same_v<T, Unit>) {
      return Unit{};
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      if ((v.raw() & kInternedInt) == 0) return static_cast<std::int64_t>(v.raw());
      return unwrap(v, table<T>());
    } else {
      return unwrap(v, table<T>());
    }
  }

  // The same, through T's table as table<T>() gave it: a reader of many
  // values finds the table once, where each lookup of it hashes T's type.
  template <class T>
    requires kInterned<T>
  T unwrap(Value v, const InternTable<T>& table) const {
    if constexpr (std::is_same_v<T, std::int64_t>) {
      if ((v.raw() & kInternedInt) == 0) return static_cast<std::int64_t>(v.raw());
      return table.get(Value(v.raw() & ~kInternedInt));
    } else {
      return table.get(v);
    }
  }

  std::string fmt_value(BaseValueId type, Value v) const {
    const std::unique_ptr<BaseValueTable>* table = tables_.get(type);
    if (table == nullptr) throw corvane::InternalError(fmt::format("no base value type {}", type));
    return (*table)->fmt_value(v);
  }

 private:
  static constexpr std::uint32_t kInternedInt = 0x80000000u;
  // An integer held in the Value itself, below the interned bit.
  static constexpr bool inline_int(std::int64_t value) { return value >= 0 && value < (std::int64_t{1} << 31); }

  DenseIdMap<BaseValueId, std::unique_ptr<BaseValueTable>> tables_;
  TypeRegistryIds<BaseValueId> type_ids_;
};

}  // namespace sarvik
