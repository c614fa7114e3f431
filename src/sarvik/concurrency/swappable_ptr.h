// SwappablePtr<T>: an atomically replaceable pointer to a reference-counted
// object, whose readers write no word that other readers share.
//
// A reader borrows the current object without touching its count: it
// records the address in a free loan slot of its own thread's block, then
// checks that the pointer still holds that address. A writer that replaces
// the pointer pays every loan of the object it took out: it adds one count
// per loan and clears the slot, so the borrower, which finds its slot
// cleared on return, gives back a counted reference instead. After a
// replacement the old object is therefore kept alive by counts alone, and
// dies when the last reader that had it lets go.
//
// The loan store and the pointer re-check (reader), and the pointer swap and
// the slot scan (writer), are all sequentially consistent: either the writer
// sees the loan or the reader sees the new pointer and retries.
//
// A thread with every slot taken (deeply nested reads) takes a counted
// reference under the writers' mutex instead. Writers are rare: they
// serialise on that mutex.
//
// T provides `void add_ref()` and `bool release_ref()` (true when that was
// the last reference); the pointer owns one reference to its object.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

namespace sarvik {

namespace swappable_ptr_detail {

// One thread's loan slots, on a cache line of its own. Blocks are never
// freed: a thread that ends gives its block back for another to claim.
struct alignas(64) LoanBlock {
  static constexpr std::size_t kSlots = 8;
  std::atomic<const void*> slots[kSlots] = {};
  std::atomic<bool> owned{true};
  LoanBlock* next = nullptr;  // fixed before the block is published
};

// The calling thread's block, claimed on its first read.
LoanBlock& own_block();
// The first of all blocks ever published; follow `next`.
LoanBlock* first_block();

}  // namespace swappable_ptr_detail

template <class T>
class SwappablePtr {
 public:
  // Takes over the caller's reference to `initial`.
  explicit SwappablePtr(T* initial) : ptr_(initial) {}
  SwappablePtr(const SwappablePtr&) = delete;
  SwappablePtr& operator=(const SwappablePtr&) = delete;
  ~SwappablePtr() { release(ptr_.load(std::memory_order_acquire)); }

  // A borrowed or counted reference to the object that was current when it
  // was taken. It must be returned before the pointer is destroyed.
  class Ref {
   public:
    Ref() = default;
    Ref(Ref&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)), slot_(std::exchange(other.slot_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
      if (this != &other) {
        reset();
        object_ = std::exchange(other.object_, nullptr);
        slot_ = std::exchange(other.slot_, nullptr);
      }
      return *this;
    }
    ~Ref() { reset(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }

    void reset() {
      if (object_ == nullptr) return;
      T* object = std::exchange(object_, nullptr);
      std::atomic<const void*>* slot = std::exchange(slot_, nullptr);
      // A slot that no longer holds the loan was paid by a writer: the
      // count it added is ours to give back.
      if (slot != nullptr && return_loan(*slot, object)) return;
      release(object);
    }

   private:
    friend class SwappablePtr;
    Ref(T* object, std::atomic<const void*>* slot) : object_(object), slot_(slot) {}
    T* object_ = nullptr;
    std::atomic<const void*>* slot_ = nullptr;
  };

  // The current object, kept alive until the Ref is returned.
  Ref load() const {
    std::atomic<const void*>* slot = free_slot(swappable_ptr_detail::own_block());
    if (slot == nullptr) return counted_load();
    for (;;) {
      T* object = ptr_.load(std::memory_order_acquire);
      slot->store(object, std::memory_order_seq_cst);
      if (ptr_.load(std::memory_order_seq_cst) == object) return Ref(object, slot);
      // Replaced in between: take the loan back, or the count a writer paid
      // for it, and look again.
      if (!return_loan(*slot, object)) release(object);
    }
  }

  // Installs `desired` (taking over the caller's reference) if the pointer
  // still holds `expected`, and then returns true; the pointer's reference
  // to `expected` is given back. Otherwise releases `desired`.
  bool compare_and_swap(const T* expected, T* desired) {
    T* previous;
    {
      std::lock_guard<std::mutex> guard(writers_);
      previous = ptr_.load(std::memory_order_relaxed);
      if (previous != expected) {
        release(desired);
        return false;
      }
      ptr_.exchange(desired, std::memory_order_seq_cst);
    }
    settle(previous);
    release(previous);
    return true;
  }

  // Installs `desired` (taking over the caller's reference) and returns the
  // previous object with the pointer's reference to it, every loan of it
  // already paid.
  T* swap(T* desired) {
    T* previous;
    {
      std::lock_guard<std::mutex> guard(writers_);
      previous = ptr_.exchange(desired, std::memory_order_seq_cst);
    }
    settle(previous);
    return previous;
  }

  static void release(T* object) {
    if (object != nullptr && object->release_ref()) delete object;
  }

 private:
  static std::atomic<const void*>* free_slot(swappable_ptr_detail::LoanBlock& block) {
    // Only the owner fills its slots, so a slot it reads as empty is empty.
    for (auto& slot : block.slots) {
      if (slot.load(std::memory_order_relaxed) == nullptr) return &slot;
    }
    return nullptr;
  }

  // True when the slot still held the loan, which is now returned.
  static bool return_loan(std::atomic<const void*>& slot, const T* object) {
    const void* expected = object;
    return slot.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
  }

  Ref counted_load() const {
    std::lock_guard<std::mutex> guard(writers_);
    T* object = ptr_.load(std::memory_order_relaxed);
    object->add_ref();
    return Ref(object, nullptr);
  }

  // Turns every loan of `object`, which is no longer current, into a count.
  // The count is added before the slot is cleared: the caller still holds
  // the pointer's reference, so a borrower that returns in between cannot
  // drop the object to zero.
  static void settle(T* object) {
    for (auto* block = swappable_ptr_detail::first_block(); block != nullptr; block = block->next) {
      for (auto& slot : block->slots) {
        if (slot.load(std::memory_order_seq_cst) != object) continue;
        object->add_ref();
        if (!return_loan(slot, object)) object->release_ref();
      }
    }
  }

  std::atomic<T*> ptr_;
  mutable std::mutex writers_;
};

}  // namespace sarvik
