// Floyd's procedure, the in-place partial shuffle and rejection sampling of
// distinct indices.
#include "corvane_zelqa_compiler/generation/index_subset.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "support/internal_error.h"

namespace corvane::compiler {
namespace {

// Draws k distinct indices below n by one of three procedures, chosen from n and k alone. Floyd's
// procedure and the shuffle make k bounded draws each; rejection repeats until it has k different
// values. The procedures use the generator differently, so moving a threshold changes the data a
// seed gives, and the order of the result matters as well as its members.
constexpr std::uint64_t kTwoPow32 = std::uint64_t{1} << 32;

std::vector<std::uint64_t> subset_floyd(std::uint32_t n, std::uint32_t k, GenerationRng& rng) {
  std::vector<std::uint64_t> indices;
  indices.reserve(k);
  for (std::uint32_t m = n - k; m < n; ++m) {
    const std::uint64_t t = *rng.uniform_inclusive(0, m);
    auto seen = std::find(indices.begin(), indices.end(), t);
    // m is larger than every earlier index, so it can take the place of the repeated t, which is
    // then appended. For n = 5, k = 3 and draws 1, 1, 3 the list goes [1], [3, 1], [4, 1, 3].
    if (seen != indices.end()) *seen = m;
    indices.push_back(t);
  }
  return indices;
}

// The list of all n indices is 32-bit: it is the one list here as long as
// n, not k.
std::vector<std::uint64_t> subset_inplace(std::uint32_t n, std::uint32_t k, GenerationRng& rng) {
  std::vector<std::uint32_t> indices(n);
  std::iota(indices.begin(), indices.end(), std::uint32_t{0});
  for (std::uint32_t i = 0; i < k; ++i) {
    // Entries before i are final. k <= n keeps i below n, so the interval is never empty.
    const std::uint64_t p = rng.uniform_below(i, n);
    std::swap(indices[i], indices[p]);
  }
  return std::vector<std::uint64_t>(indices.begin(), indices.begin() + k);
}

// One index below n by the zone rule: accept the high half of x * n when
// the low half reaches (2^w - n) mod n.
std::uint64_t reject_32(std::uint64_t n, GenerationRng& rng) {
  const auto r = static_cast<std::uint32_t>(n);
  // This equals 2^32 mod n, the outputs left over after an even split. For n = 5 it is 1: only a
  // low half of 0 is redrawn, leaving 2^32 - 1 outputs, a multiple of 5. n must not be 0.
  const std::uint32_t zone = static_cast<std::uint32_t>(0U - r) % r;
  for (;;) {
    const std::uint64_t m = static_cast<std::uint64_t>(rng.next_u32()) * r;
    if (static_cast<std::uint32_t>(m) >= zone) return m >> 32;
  }
}
std::uint64_t reject_64(std::uint64_t n, GenerationRng& rng) {
  const std::uint64_t zone = (0ULL - n) % n;
  for (;;) {
    const unsigned __int128 m = static_cast<unsigned __int128>(rng.next_u64()) * n;
    if (static_cast<std::uint64_t>(m) >= zone) return static_cast<std::uint64_t>(m >> 64);
  }
}

std::vector<std::uint64_t> subset_rejection(std::uint64_t n, std::uint64_t k, bool wide, GenerationRng& rng) {
  std::vector<std::uint64_t> indices;
  indices.reserve(k);
  std::unordered_set<std::uint64_t> chosen;  // membership only; never iterated
  chosen.reserve(k);
  for (std::uint64_t i = 0; i < k; ++i) {
    for (;;) {
      const std::uint64_t pos = wide ? reject_64(n, rng) : reject_32(n, rng);
      // A repeated position is drawn again; the loop can end because index_subset has checked k <=
      // n.
      if (chosen.insert(pos).second) {
        indices.push_back(pos);
        break;
      }
    }
  }
  return indices;
}

}  // namespace

std::vector<std::uint64_t> index_subset(std::uint64_t n, std::uint64_t k, GenerationRng& rng) {
  if (k > n) throw InternalError("`amount` of samples must be less than or equal to `length`");
  if (n >= kTwoPow32) return subset_rejection(n, k, true, rng);
  const auto n32 = static_cast<std::uint32_t>(n);
  const auto k32 = static_cast<std::uint32_t>(k);
  const int j = n >= 500000 ? 1 : 0;
  const float nf = static_cast<float>(n32);
  const float kf = static_cast<float>(k32);
  if (k < 163) {
    constexpr float kA[2] = {1.6F, 8.0F / 45.0F};
    constexpr float kB[2] = {10.0F, 70.0F / 9.0F};
    const float product = kA[j] * kf;
    const float threshold = (kB[j] + product) * kf;
    // For k = 12 and n below 500000 the threshold is about 350.4, so n = 350 is shuffled and n =
    // 351 goes to Floyd. From n = 500000 on, the threshold stays under 6000 for these k, so Floyd
    // is always taken.
    if (k > 11 && nf < threshold) return subset_inplace(n32, k32, rng);
    return subset_floyd(n32, k32, rng);
  }
  constexpr float kC[2] = {270.0F, 330.0F / 9.0F};
  // With k = 200 the shuffle serves n below 54000. Above the limit the indices are sparse, so
  // rejection seldom meets a repeat and needs no list of all n.
  if (nf < kC[j] * kf) return subset_inplace(n32, k32, rng);
  return subset_rejection(n, k, false, rng);
}

}  // namespace corvane::compiler
