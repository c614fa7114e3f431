// Prefaulting never changes a byte of the buffer or of its neighbours,
// whatever the alignment and size of the range, down to empty ones.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "support/prefault.h"

namespace corvane {
namespace prefault_test {

TEST(PrefaultForWriting, LeavesEveryByteAsItWas) {
  constexpr std::size_t kSize = std::size_t{6} << 20;
  auto buffer = std::make_unique<unsigned char[]>(kSize);
  for (std::size_t i = 0; i < kSize; ++i) buffer[i] = static_cast<unsigned char>(i * 131 + 7);
  struct Range {
    std::size_t offset, size;
  };
  // Aligned or not at either end, shorter than a page, empty, the whole.
  for (Range r : {Range{0, kSize}, Range{1, kSize - 1}, Range{4095, 2 * 4096 + 3}, Range{100, 50}, Range{4096, 0},
                  Range{kSize / 2 + 17, kSize / 2 - 17}}) {
    prefault_for_writing(buffer.get() + r.offset, r.size);
  }
  prefault_for_writing(nullptr, 0);
  for (std::size_t i = 0; i < kSize; ++i) {
    ASSERT_EQ(buffer[i], static_cast<unsigned char>(i * 131 + 7)) << "byte " << i;
  }
}

}  // namespace prefault_test
}  // namespace corvane
