// Lists kept between runs, within their bound.
#include "sarvik/driver/spare_capacity.h"

#include <typeinfo>
#include <utility>

namespace sarvik {

void SpareCapacity::keep(std::unique_ptr<Lists> lists) noexcept {
  if (lists == nullptr) return;
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (typeid(**it) != typeid(*lists)) continue;
    // Two users alive at once kept lists of one type: the larger ones
    // serve the largest run, and a small user does not mind them.
    if ((*it)->bytes() >= lists->bytes()) return;
    kept_.erase(it);
    break;
  }
  if (bytes() + lists->bytes() > kMaxBytes) return;
  try {
    kept_.push_back(std::move(lists));
  } catch (...) {
    // No room to note them: they are freed, as they were before they were
    // kept.
  }
}

std::size_t SpareCapacity::bytes() const noexcept {
  std::size_t total = 0;
  for (const auto& lists : kept_) total += lists->bytes();
  return total;
}

}  // namespace sarvik
