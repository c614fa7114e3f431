// An allocator under which a vector's resize leaves new elements unwritten,
// for large arrays of plain values whose every new element is written
// before it is read, in chunks on the engine's pool: a resize's fill ran on
// the calling thread and took every page fault of fresh storage there.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

template <class T>
struct UnfilledAllocator : std::allocator<T> {
  using value_type = T;

  UnfilledAllocator() = default;
  template <class U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}

  // Value-initialisation (what resize asks for) writes nothing for a type
  // whose copy is a plain copy and which needs no destructor: such an
  // object begins its life in the storage without a constructor, and the
  // caller writes it before anyone reads it. Other types are built as
  // usual.
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    if constexpr (!(std::is_trivially_copy_constructible_v<U> && std::is_trivially_destructible_v<U>)) {
      ::new (static_cast<void*>(p)) U();
    }
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  friend bool operator==(const UnfilledAllocator&, const UnfilledAllocator<U>&) noexcept {
    return true;
  }
};

// A vector whose resize writes nothing: every new element is set by its
// owner before anyone reads it.
template <class T>
using UnfilledVector = std::vector<T, UnfilledAllocator<T>>;

}  // namespace corvane
