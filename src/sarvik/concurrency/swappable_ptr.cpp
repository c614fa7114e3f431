// The registry of loan blocks: one per live thread that has read a
// SwappablePtr, reused after the thread ends.
#include "sarvik/concurrency/swappable_ptr.h"

namespace sarvik {
namespace swappable_ptr_detail {

namespace {

std::atomic<LoanBlock*> g_blocks{nullptr};

LoanBlock* claim_block() {
  for (LoanBlock* block = g_blocks.load(std::memory_order_acquire); block != nullptr; block = block->next) {
    bool owned = false;
    if (block->owned.compare_exchange_strong(owned, true, std::memory_order_acquire)) return block;
  }
  // Published blocks stay reachable from g_blocks for the process's life.
  auto* block = new LoanBlock();
  LoanBlock* head = g_blocks.load(std::memory_order_relaxed);
  do {
    block->next = head;
  } while (!g_blocks.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
  return block;
}

// Gives the block back when its thread ends. Loans still out (a reference
// that outlived its thread) stay in their slots; the next owner uses only
// the empty ones.
struct BlockOwner {
  LoanBlock* block = claim_block();
  ~BlockOwner() { block->owned.store(false, std::memory_order_release); }
};

}  // namespace

LoanBlock& own_block() {
  thread_local BlockOwner owner;
  return *owner.block;
}

LoanBlock* first_block() { return g_blocks.load(std::memory_order_acquire); }

}  // namespace swappable_ptr_detail
}  // namespace sarvik
