// Drawing nonces from the operating system, and the xoshiro256** step.
#include "support/nonce.h"

#include <sys/random.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane {
namespace {

// Nonce::fresh fills 32 bytes from the fixed test value if one is set, else from getrandom, with
// clock-based mixing for whatever getrandom leaves unfilled. An all-zero result from either path
// is replaced by kFallbackWords, and from_nonce reads the bytes as generator state. The mutex
// guards g_fixed, while g_has_fixed mirrors whether it holds a value, so that ordinary draws skip
// the lock.
std::mutex g_fixed_mutex;
std::optional<Nonce> g_fixed;
std::atomic<bool> g_has_fixed{false};

// The state used when a draw is all zero: the first four outputs of
// splitmix64 from seed 0, little-endian.
constexpr std::array<std::uint64_t, 4> kFallbackWords = {0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL,
                                                         0x06c45d188009454fULL, 0xf88bb8a8724c81ecULL};

void store_le(std::uint8_t* out, std::uint64_t w) {
  // Shifting puts the low byte first on any machine: 0x0102 is stored as 02, 01 and six zeros.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(w >> (8 * i));
}

std::uint64_t load_le(const std::uint8_t* in) {
  std::uint64_t w = 0;
  for (int i = 0; i < 8; ++i) w |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return w;
}

// Bytes that differ between calls, threads and runs, for when the system's
// random source cannot be read (no getrandom, seccomp filters).
void fill_from_clocks(std::uint8_t* out, std::size_t n) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  x ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) << 1;
  x ^= std::hash<std::thread::id>{}(std::this_thread::get_id());
  // Two calls in the same clock tick on one thread still start apart, because the odd multiplier
  // keeps distinct counts distinct modulo 2^64.
  x ^= counter.fetch_add(1, std::memory_order_relaxed) * 0xd1b54a32d192ed03ULL;
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint8_t word[8];
    store_le(word, splitmix64(x));
    // The last word may be cut short: with 12 bytes left, the second round writes only four.
    for (std::size_t j = 0; j < 8 && i + j < n; ++j) out[i + j] = word[j];
  }
}

void draw(std::array<std::uint8_t, 32>& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked, so each round continues after those already
    // filled.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
      continue;
    }
    // A signal only interrupts the call, so it is retried; other failures keep the bytes drawn so
    // far and mix the rest.
    if (got < 0 && errno == EINTR) continue;
    fill_from_clocks(bytes.data() + filled, bytes.size() - filled);
    return;
  }
}

bool all_zero(const Nonce& n) {
  for (std::uint8_t b : n.bytes) {
    if (b != 0) return false;
  }
  return true;
}

}  // namespace

std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

Nonce Nonce::fresh() {
  Nonce n;
  bool fixed = false;
  if (g_has_fixed.load(std::memory_order_acquire)) {
    std::lock_guard lock(g_fixed_mutex);
    // Checked again under the lock, since the setting may have been cleared after the flag was
    // read; a normal draw then follows.
    if (g_fixed) {
      n = *g_fixed;
      fixed = true;
    }
  }
  if (!fixed) draw(n.bytes);
  if (all_zero(n)) {
    for (std::size_t i = 0; i < kFallbackWords.size(); ++i) store_le(n.bytes.data() + 8 * i, kFallbackWords[i]);
  }
  return n;
}

std::optional<Nonce> set_nonce_source_for_testing(std::optional<Nonce> fixed) {
  std::lock_guard lock(g_fixed_mutex);
  std::optional<Nonce> previous = g_fixed;
  g_fixed = fixed;
  g_has_fixed.store(fixed.has_value(), std::memory_order_release);
  return previous;
}

Xoshiro256StarStar Xoshiro256StarStar::from_nonce(const Nonce& nonce) {
  std::array<std::uint64_t, 4> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = load_le(nonce.bytes.data() + 8 * i);
  return Xoshiro256StarStar(s);
}

std::uint64_t Xoshiro256StarStar::next() {
  const std::uint64_t result = std::rotl(s_[1] * 5, 7) * 9;
  // Saved before the steps below overwrite s_[1]; their order matters, as each uses words already
  // changed by earlier ones.
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = std::rotl(s_[3], 45);
  return result;
}

}  // namespace corvane
