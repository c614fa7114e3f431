// Varints, UTF-8 checks and the reading cursor of the wire form.
#include "corvane_protobuf/wire.h"

namespace corvane::protobuf {

// Writes varints low seven bits first (300 becomes 0xac 0x02), decides whether text is UTF-8, and
// reads keys, lengths and values through a cursor. The reading methods share one advancing
// pointer: key and delimited start with varint, and skip builds on all three, calling itself for
// nested groups. A failed read does not rewind, so after false the position need not be the start
// of a field.
void put_varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t n = 0;
    std::uint32_t cp = 0;
    // 0xc0 and 0xc1 could start only overlong forms, so refusing them here leaves the two-byte
    // case without a range test below.
    if (c >= 0xc2 && c <= 0xdf) {
      n = 1;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      n = 2;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) <= n) return false;
    for (std::size_t i = 1; i <= n; ++i) {
      if ((p[i] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3f);
    }
    // The lead byte alone cannot rule these out: e0 80 80 decodes to 0, and ed a0 80 to the
    // surrogate 0xd800.
    if (n == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) return false;
    if (n == 3 && (cp < 0x10000 || cp > 0x10ffff)) return false;
    p += n + 1;
  }
  return true;
}

bool WireCursor::varint(std::uint64_t& out) {
  std::uint64_t v = 0;
  for (int i = 0; i < 10; ++i) {
    if (p_ == end_) return false;
    const std::uint8_t b = *p_++;
    // Widened before shifting, since shifts reach 63; of a tenth byte just the lowest bit lands in
    // the result.
    v |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
    if ((b & 0x80) == 0) {
      out = v;
      return true;
    }
  }
  return false;
}

bool WireCursor::key(std::uint32_t& field, WireType& wt) {
  std::uint64_t k = 0;
  if (!varint(k)) return false;
  const std::uint64_t number = k >> 3;
  const std::uint64_t type = k & 7;
  if (number == 0 || number > 0x1fffffff || type > 5) return false;
  field = static_cast<std::uint32_t>(number);
  wt = static_cast<WireType>(type);
  return true;
}

bool WireCursor::delimited(std::span<const std::uint8_t>& out) {
  std::uint64_t len = 0;
  if (!varint(len)) return false;
  // Compared before the pointer moves, so a huge length can neither wrap it nor pass the end.
  if (len > static_cast<std::uint64_t>(end_ - p_)) return false;
  out = std::span<const std::uint8_t>(p_, static_cast<std::size_t>(len));
  p_ += len;
  return true;
}

bool WireCursor::skip(std::uint32_t field, WireType wt, int budget) {
  switch (wt) {
    case WireType::Varint: {
      std::uint64_t ignored = 0;
      return varint(ignored);
    }
    case WireType::Fixed64:
      if (end_ - p_ < 8) return false;
      p_ += 8;
      return true;
    case WireType::Fixed32:
      if (end_ - p_ < 4) return false;
      p_ += 4;
      return true;
    case WireType::Len: {
      std::span<const std::uint8_t> ignored;
      return delimited(ignored);
    }
    case WireType::StartGroup: {
      // The recursion is bounded by the budget, at most 100 levels.
      if (budget <= 0) return false;
      for (;;) {
        std::uint32_t inner = 0;
        WireType inner_wt = WireType::Varint;
        if (!key(inner, inner_wt)) return false;
        // A group opened as field 3 must close as field 3; if the bytes run out first, key fails
        // and ends the loop.
        if (inner_wt == WireType::EndGroup) return inner == field;
        if (!skip(inner, inner_wt, budget - 1)) return false;
      }
    }
    case WireType::EndGroup:
      return false;
  }
  return false;
}

}  // namespace corvane::protobuf
