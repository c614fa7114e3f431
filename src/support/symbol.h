// Symbol: a 32-bit handle of an interned string. The interner is global to
// the process, shared by all threads and never forgets a string, so the same
// text always yields the same id and id equality is name equality.
// Id 0 is reserved: it is never issued and stands for "no name".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

class Symbol {
 public:
  constexpr Symbol() = default;
  static Symbol intern(std::string_view text);
  // The symbol with the given raw id; the id must have been issued.
  static Symbol from_id(std::uint32_t id);

  constexpr std::uint32_t id() const { return id_; }
  constexpr bool is_none() const { return id_ == 0; }
  // The interned text; the view stays valid for the life of the process.
  std::string_view str() const;
  std::string to_string() const { return std::string(str()); }

  friend constexpr bool operator==(Symbol a, Symbol b) { return a.id_ == b.id_; }
  friend constexpr auto operator<=>(Symbol a, Symbol b) { return a.id_ <=> b.id_; }

  template <class H>
  friend H AbslHashValue(H h, Symbol s) {
    return H::combine(std::move(h), s.id_);
  }

 private:
  constexpr explicit Symbol(std::uint32_t id) : id_(id) {}
  std::uint32_t id_ = 0;
};

}  // namespace corvane

template <>
struct std::hash<corvane::Symbol> {
  std::size_t operator()(corvane::Symbol s) const noexcept { return std::hash<std::uint32_t>{}(s.id()); }
};
