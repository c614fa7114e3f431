// MatchCounter: per action program, how many of its matches the program
// let through in one rule-set run. Each counter has a cache line pair of
// its own, so tasks adding to different programs never share one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

class MatchCounter {
 public:
  explicit MatchCounter(std::size_t actions) : cells_(std::make_unique<Cell[]>(actions)), size_(actions) {}

  void add(ActionId action, std::uint64_t n) { cell(action).fetch_add(n, std::memory_order_relaxed); }
  // Read once every task that adds has ended.
  std::uint64_t read(ActionId action) const {
    return cell(action).load(std::memory_order_relaxed);
  }
  std::size_t size() const { return size_; }

 private:
  struct alignas(128) Cell {
    std::atomic<std::uint64_t> n{0};
  };
  // The cells live behind the pointer, so a const counter reads them too.
  std::atomic<std::uint64_t>& cell(ActionId action) const;

  std::unique_ptr<Cell[]> cells_;
  std::size_t size_;
};

}  // namespace sarvik
