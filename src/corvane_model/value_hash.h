// The hash stream of evaluated and subscript values: words, bytes and
// strings written in a fixed order so that equal values write equal
// streams, and the number rule every hashed number follows (the bits of the
// double, NaN canonical, -0.0 as +0.0: the integer 3 writes what 3.0
// writes). The streams feed the core's Hasher; tests record them.
#pragma once

#include <cstdint>
#include <string_view>

#include "corvane_ast/number.h"
#include "support/hasher.h"

namespace corvane::model {

class HashStream {
 public:
  virtual ~HashStream() = default;
  virtual void word(std::uint64_t w) = 0;
  virtual void byte(std::uint8_t b) = 0;
  // The bytes of the string followed by the byte 0xFF.
  virtual void str(std::string_view s) = 0;
};

// Feeds a Hasher.
class HasherStream final : public HashStream {
 public:
  explicit HasherStream(Hasher& h) : h_(h) {}
  void word(std::uint64_t w) override { h_.u64(w); }
  void byte(std::uint8_t b) override { h_.byte(b); }
  void str(std::string_view s) override { h_.str(s); }

 private:
  Hasher& h_;
};

// The word a number writes.
std::uint64_t number_hash_word(const ast::Number& n);
inline void hash_number(HashStream& s, const ast::Number& n) { s.word(number_hash_word(n)); }

// Equality of numbers in values: integers exactly, an integer and a float
// through the integer's nearest double, NaN equal to NaN, -0.0 to 0.0.
bool numbers_equal(const ast::Number& a, const ast::Number& b);

}  // namespace corvane::model
