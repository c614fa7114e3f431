// The encoder's bytes for the members and edge values the schema fixes,
// and the cursor's refusals of malformed wire input.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "corvane_protobuf/encode_message.h"
#include "corvane_protobuf/wire.h"

namespace corvane::protobuf {
namespace encoding_test {

namespace s = schema;

// Lowercase hex with a space between bytes; empty input gives an empty string. The loop variable
// is unsigned because a negative char would make `c >> 4` a negative index into kDigits.
std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string lit(s::Literal l) {
  std::string out;
  encode_lit(l, out);
  return hex(out);
}
std::string key(s::KeyType k) {
  std::string out;
  encode_key_type(k, out);
  return hex(out);
}
// The content of a NumberLit, without the key and length of `number`.
std::string number(std::int32_t type, std::uint64_t value) {
  std::string out;
  encode_lit(s::Literal{s::NumberLit{type, value}}, out);
  // Two bytes suffice for the key and length only while the content is shorter than 128 bytes. The
  // longest one here, for -1, has 13.
  return hex(out.substr(2));
}

TEST(Encoding, MembersOfLitAndKeyType) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* expected;
  };
  // A key byte is the field number times 8 plus the wire type, so 18 is field 3 as a varint and 12
  // is field 2 with a length. In the variants row, 12 03 announces three bytes, which are field 1
  // (0a), length 1 and the letter a (61).
  for (const Case& c : std::vector<Case>{
           // A set member is written even at its zero value.
           {"bool false", lit(s::Literal{false}), "18 00"},
           {"empty string", lit(s::Literal{std::string()}), "12 00"},
           {"str key", key(s::KeyType{s::KeyTypeStr{0}}), "20 00"},
           {"natural key", key(s::KeyType{s::KeyTypeScalar{2}}), "28 02"},
           {"label with empty name", key(s::KeyType{s::CategoryLabelRef{std::string()}}), "1a 02 0a 00"},
           {"label without name", key(s::KeyType{s::CategoryLabelRef{}}), "1a 00"},
           {"variants", key(s::KeyType{s::Variants{{"a"}}}), "12 03 0a 01 61"},
           {"no member", lit(s::Literal{}), ""},
           // Numbers: the 64 bits unchanged; zero leaves `value` out.
           {"integer -1", number(1, static_cast<std::uint64_t>(std::int64_t{-1})),
            "08 01 10 ff ff ff ff ff ff ff ff ff 01"},
           {"float -0.0", number(2, std::bit_cast<std::uint64_t>(-0.0)), "08 02 10 80 80 80 80 80 80 80 80 80 01"},
           {"float 1.5", number(2, std::bit_cast<std::uint64_t>(1.5)), "08 02 10 80 80 80 80 80 80 80 fc 3f"},
           {"integer 0", number(1, 0), "08 01"},
           {"float 0.0", number(2, std::bit_cast<std::uint64_t>(0.0)), "08 02"},
       }) {
    EXPECT_EQ(c.bytes, c.expected) << c.what;
  }
}

TEST(Encoding, MapEntryLeavesOutAnEmptyNameAndAnEmptyList) {
  // The version is left unset and no bytes for it appear in the output, which starts directly with
  // the problem: 12 02 is field 2 of length 2, and 32 00 is field 6, a map entry of length 0.
  s::Message m;
  m.problem.emplace();
  m.problem->constraints[""] = s::ConstraintList{};
  std::string out;
  ASSERT_TRUE(encode_message(m, out, out.max_size()).ok());
  EXPECT_EQ(hex(out), "12 02 32 00");
}

TEST(Encoding, CapacityIsCheckedBeforeAnythingIsWritten) {
  s::Message m;
  m.version = 2;
  std::string out = "x";
  // The limit counts the whole string, including what it already holds. The message takes 2 bytes
  // (08 02) and "x" takes 1, so a limit of 2 leaves room for 1 and fails, while 3 below fits
  // exactly.
  auto failed = encode_message(m, out, 2);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(),
            "Internal error: failed to encode the protobuf message: failed to encode Protobuf message; insufficient "
            "buffer capacity (required: 2, remaining: 1).");
  EXPECT_EQ(out, "x");
  ASSERT_TRUE(encode_message(m, out, 3).ok());
  // 78 is the "x" from before: the encoder appends to the string and doesn't replace it.
  EXPECT_EQ(hex(out), "78 08 02");
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> b) { return std::vector<std::uint8_t>(b.begin(), b.end()); }

TEST(Wire, CursorRefusesMalformedInput) {
  // `b` is a by-value parameter, so the bytes outlive the cursor reading them.
  auto key_of = [](std::vector<std::uint8_t> b) {
    WireCursor c(b);
    std::uint32_t f = 0;
    WireType wt = WireType::Varint;
    return c.key(f, wt);
  };
  EXPECT_TRUE(key_of(bytes({0x08})));
  EXPECT_FALSE(key_of(bytes({0x00})));        // field 0
  EXPECT_FALSE(key_of(bytes({0x0e})));        // wire type 6
  EXPECT_FALSE(key_of(bytes({0x0f})));        // wire type 7
  // The last byte adds 16 * 2^28 = 2^32, and dropping the three wire-type bits leaves 2^29, one
  // above the largest field number protobuf allows.
  EXPECT_FALSE(key_of(bytes({0x80, 0x80, 0x80, 0x80, 0x10})));  // field 2^29
  // A 64-bit value needs at most ten bytes of seven bits each, so an eleventh must be refused.
  std::vector<std::uint8_t> eleven(10, 0xff);
  eleven.push_back(0x01);
  std::uint64_t v = 0;
  WireCursor too_long(eleven);
  EXPECT_FALSE(too_long.varint(v));
  // Dropping the first byte leaves nine 0xff and a 0x01: 63 one bits plus bit 63, the largest
  // value that fits.
  std::vector<std::uint8_t> ten(eleven.begin() + 1, eleven.end());
  WireCursor longest(ten);
  EXPECT_TRUE(longest.varint(v));
  EXPECT_EQ(v, ~std::uint64_t{0});
  // A length of 2^63 runs past the end.
  std::vector<std::uint8_t> huge = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
  WireCursor past(huge);
  std::span<const std::uint8_t> out;
  EXPECT_FALSE(past.delimited(out));
}

TEST(Wire, Utf8) {
  // One character each of one, two, three and four bytes.
  EXPECT_TRUE(is_valid_utf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
  // In order: a byte that UTF-8 never uses, an overlong form of zero, a surrogate (U+D800), a code
  // point above U+10FFFF, a sequence cut short, and a continuation byte with no lead.
  for (const char* bad : {"\xff", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << hex(bad);
  }
}

}  // namespace encoding_test
}  // namespace corvane::protobuf
