// NumericId: the one pattern of the engine's typed 32-bit identifiers. Each
// kind (tables, columns, rows, values, ...) is a type of its own, so that a
// column can never be passed where a row is expected; all share the width,
// the range check and the debug form "TableId(3)".
#pragma once

#include <fmt/format.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace sarvik {

// The overflow fault of every id type: "overflowing id type TableId
// (represented as u32) with index 4294967296".
[[noreturn]] void throw_id_overflow(std::string_view type_name, std::size_t index);

template <class Tag>
class NumericId {
 public:
  constexpr NumericId() = default;
  constexpr explicit NumericId(std::uint32_t raw) : raw_(raw) {}

  // Every index up to 4294967295 is an id: the all-ones value is valid here,
  // and the layers that reserve it as a marker say so themselves.
  static constexpr NumericId from_usize(std::size_t index) {
    if (index > std::numeric_limits<std::uint32_t>::max()) throw_id_overflow(Tag::kName, index);
    return NumericId(static_cast<std::uint32_t>(index));
  }

  static constexpr std::string_view type_name() { return Tag::kName; }
  constexpr std::size_t index() const { return raw_; }
  constexpr std::uint32_t raw() const { return raw_; }

  // The next id; beyond 4294967295 the overflow fault.
  constexpr NumericId next() const { return from_usize(index() + 1); }

  friend constexpr auto operator<=>(NumericId, NumericId) = default;

  template <class H>
  friend H AbslHashValue(H h, NumericId id) {
    return H::combine(std::move(h), id.raw_);
  }

  friend std::ostream& operator<<(std::ostream& os, NumericId id) {
    return os << Tag::kName << '(' << id.raw_ << ')';
  }

 private:
  std::uint32_t raw_ = 0;
};

// "TableId(3)", as every message and debug form quotes an id.
template <class Tag>
std::string debug(NumericId<Tag> id) {
  return fmt::format("{}({})", Tag::kName, id.raw());
}

}  // namespace sarvik

// SARVIK_ID_TYPE(TableId) declares the id type TableId in the current
// namespace, printed as "TableId(n)".
#define SARVIK_ID_TYPE(Name)                              \
  struct Name##Tag {                                      \
    static constexpr std::string_view kName = #Name;      \
  };                                                      \
  using Name = ::sarvik::NumericId<Name##Tag>

template <class Tag>
struct std::hash<sarvik::NumericId<Tag>> {
  std::size_t operator()(sarvik::NumericId<Tag> id) const noexcept { return std::hash<std::uint32_t>{}(id.raw()); }
};

// "{}" gives the debug form with the number in decimal, "{:x}" in
// hexadecimal: TableId(ff).
template <class Tag>
struct fmt::formatter<sarvik::NumericId<Tag>> {
  bool hex = false;

  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == 'x') {
      hex = true;
      ++it;
    }
    if (it != ctx.end() && *it != '}') throw fmt::format_error("invalid format for an id");
    return it;
  }

  template <class Ctx>
  auto format(sarvik::NumericId<Tag> id, Ctx& ctx) const {
    if (hex) return fmt::format_to(ctx.out(), "{}({:x})", Tag::kName, id.raw());
    return fmt::format_to(ctx.out(), "{}({})", Tag::kName, id.raw());
  }
};
