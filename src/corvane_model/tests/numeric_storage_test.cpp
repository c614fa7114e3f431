// Compact numeric storage and the delayed arrays that read it.
#include "corvane_model/numeric_storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corvane::model {
namespace numeric_storage_test {

// Builds storage from a shape and a flat list of values and reads it through delayed arrays,
// either as plain numbers or as element values. Storage handles and arrays share one buffer, which
// the reference count and the data pointer make visible. Bad shapes are refused when the storage
// is made, bad indices when it is read.
TEST(NumericStorage, ReadsRowMajorAndSharesTheBuffer) {
  auto s = NumericStorage::floats({2, 3}, {0.0, 1.0, 2.0, 3.0, 4.0, 5.0});
  ASSERT_TRUE(s.ok());
  auto a = from_owned_numbers(*s);
  EXPECT_EQ(a.shape(), (ArrayDims{2, 3}));
  std::vector<double> seen;
  a.for_each([&](ast::Number&& n) { seen.push_back(n.as_double()); });
  EXPECT_EQ(seen, (std::vector<double>{0, 1, 2, 3, 4, 5}));
  // As element values: Scalar numbers.
  EXPECT_EQ(from_owned_array(*s).call_element(std::vector<std::uint64_t>{1, 2}), ElementValue::scalar(5.0));
  const std::uint32_t before = s->use_count();
  std::vector<DelayedArray<ast::Number>> clones(100, a);
  EXPECT_EQ(s->use_count(), before);  // clones share the element function, which holds one reference
  // Copying the storage copies only the handle, so both point at the same data.
  EXPECT_EQ(s->float_data().data(), NumericStorage(*s).float_data().data());
}

TEST(NumericStorage, IntegersStayIntegers) {
  // A shape without axes stands for one value, so the list has exactly one entry.
  auto s = NumericStorage::integers({}, {-7});
  ASSERT_TRUE(s.ok());
  auto n = from_owned_numbers(*s).as_scalar();
  ASSERT_TRUE(n.has_value());
  EXPECT_TRUE(n->is_integer());
  EXPECT_EQ(std::get<std::int64_t>(n->value()), -7);
}

TEST(NumericStorage, ChecksLengthsAndIndices) {
  auto short_data = NumericStorage::integers({2, 2}, {1, 2, 3});
  ASSERT_FALSE(short_data.ok());
  EXPECT_EQ(short_data.error().kind(), typing::ConversionErrorKind::ShapeError);
  // 2^32 * 2^32 is 2^64, which wraps to 0 in 64 bits. An unchecked product would therefore match
  // the empty value list and be accepted.
  const std::uint64_t big = std::uint64_t{1} << 32;
  auto huge = NumericStorage::floats({big, big}, {});
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().message(),
            "Invalid array shape while constructing an array: the shape does not fit in type limits.\n\nPossible "
            "fix: ensure the data matches the declared shape.");
  // An axis of length 0 makes the element count 2 * 0 * 3 = 0, so an empty list is the right
  // length.
  auto empty = NumericStorage::floats({2, 0, 3}, {});
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(from_owned_numbers(*empty).is_empty());

  auto s = NumericStorage::integers({2}, {1, 2});
  // One index past the end, one index too many and one too few: all three give the same error.
  for (auto bad : {std::vector<std::uint64_t>{2}, std::vector<std::uint64_t>{0, 0}, std::vector<std::uint64_t>{}}) {
    try {
      (void)s->at(bad);
      FAIL();
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(), "Index out of bounds");
    }
  }
}

}  // namespace numeric_storage_test
}  // namespace corvane::model
