// Symbol: a 32-bit handle of an interned string. The interner is global to
// the process and shared by all threads; while a text is interned, the same
// text always yields the same id, so id equality is name equality.
// Id 0 is reserved: it is never issued and stands for "no name".
//
// Two kinds of names share the table. A name interned with Symbol::intern
// is kept for the life of the process. A fresh name (a binder's variable,
// drawn with a random number in it) is counted instead: it lives while a
// HeldSymbol of it does and is given back when the last one goes, its id
// then free for another fresh name. Everything that can keep a fresh name
// past the call that made it (a free-variable node, an error that names
// it) holds it as a HeldSymbol; a plain Symbol of a fresh name is only a
// borrowed view, valid while some holder lives. Interning a live fresh
// name's text with Symbol::intern keeps it for good from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

class HeldSymbol;

class Symbol {
 public:
  // Counted ids have the top bit set; the rest is the slot of the entry.
  static constexpr std::uint32_t kCountedBit = 0x8000'0000u;

  constexpr Symbol() = default;
  static Symbol intern(std::string_view text);
  // The symbol with the given raw id; the id must be issued and live.
  static Symbol from_id(std::uint32_t id);

  constexpr std::uint32_t id() const { return id_; }
  constexpr bool is_none() const { return id_ == 0; }
  // Whether the id is one of the counted ids of fresh names.
  constexpr bool is_counted() const { return (id_ & kCountedBit) != 0; }
  // The interned text; the view stays valid while the name lives (for good
  // for a name interned with Symbol::intern).
  std::string_view str() const;
  std::string to_string() const { return std::string(str()); }

  friend constexpr bool operator==(Symbol a, Symbol b) { return a.id_ == b.id_; }
  friend constexpr auto operator<=>(Symbol a, Symbol b) { return a.id_ <=> b.id_; }

  template <class H>
  friend H AbslHashValue(H h, Symbol s) {
    return H::combine(std::move(h), s.id_);
  }

 private:
  friend class HeldSymbol;
  constexpr explicit Symbol(std::uint32_t id) : id_(id) {}
  std::uint32_t id_ = 0;
};

// A Symbol that keeps its name alive: for a fresh name every copy counts,
// and the last one destroyed gives the name back; for any other name it is
// the plain Symbol. It converts to and from Symbol, so a field of this type
// reads like a Symbol field. Counting is atomic: holders may be copied and
// dropped on any thread.
class HeldSymbol : public Symbol {
 public:
  HeldSymbol() = default;
  // Holds a name that is live now: a fresh name must still have a holder
  // (or have been kept for good); an InternalError says it was already
  // given back.
  HeldSymbol(Symbol s) : Symbol(s) {  // NOLINT(google-explicit-constructor): a Symbol field with a hold
    if (is_counted()) retain_checked();
  }
  HeldSymbol(const HeldSymbol& other) noexcept : Symbol(other) {
    if (is_counted()) retain_counted();
  }
  HeldSymbol(HeldSymbol&& other) noexcept : Symbol(other) { other.id_ = 0; }
  HeldSymbol& operator=(const HeldSymbol& other) noexcept {
    HeldSymbol copy(other);
    swap(copy);
    return *this;
  }
  HeldSymbol& operator=(HeldSymbol&& other) noexcept {
    HeldSymbol taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~HeldSymbol() {
    if (is_counted()) release_counted();
  }

  // The fresh name with this text: a new counted name, or the name already
  // interned under it (fresh or kept for good), held once more.
  static HeldSymbol fresh(std::string_view text);

  void swap(HeldSymbol& other) noexcept { std::swap(id_, other.id_); }

 private:
  struct Adopt {};
  HeldSymbol(std::uint32_t id, Adopt) noexcept : Symbol(id) {}
  void retain_checked() const;
  void retain_counted() const noexcept;
  void release_counted() const noexcept;
};

// The number of fresh names alive now, for tests and diagnostics.
std::size_t live_fresh_symbol_count();

}  // namespace corvane

template <>
struct std::hash<corvane::Symbol> {
  std::size_t operator()(corvane::Symbol s) const noexcept { return std::hash<std::uint32_t>{}(s.id()); }
};
template <>
struct std::hash<corvane::HeldSymbol> {
  std::size_t operator()(const corvane::HeldSymbol& s) const noexcept { return std::hash<std::uint32_t>{}(s.id()); }
};
