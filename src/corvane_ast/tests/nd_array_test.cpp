// The n-dimensional array and the fallible element-wise map.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/nd_array.h"

namespace corvane::ast {
namespace nd_array_test {

using Shape = std::vector<std::size_t>;

template <class T>
NdArray<T> row_major(Shape shape, std::vector<T> data) {
  // A refused shape comes back as an error in the Result. Throwing turns a mistake in the test
  // data into a failed test before an absent value is used.
  auto a = NdArray<T>::from_shape_vec(std::move(shape), std::move(data));
  if (!a.ok()) throw std::runtime_error(a.error().message);
  return std::move(a).value();
}

template <class T>
std::vector<T> elements(NdArray<T> a) {
  std::vector<T> out;
  // Consumes the array. The loop tests whether an element was returned and not its value, so an
  // element equal to 0 does not end it.
  auto it = std::move(a).into_elements();
  while (auto x = it.next()) out.push_back(std::move(*x));
  return out;
}

// Never fails, so tests using it exercise only the success path.
Result<int, std::string> doubled(int x) { return 2 * x; }

TEST(NdArray, MapVisitsRowMajorAndKeepsShape) {
  std::vector<int> seen;
  auto r = try_map_array(row_major<int>({2, 3}, {0, 1, 2, 10, 11, 12}), [&](int x) {
    seen.push_back(x);
    return doubled(x);
  });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 10, 11, 12}));
  EXPECT_EQ(r->shape(), (Shape{2, 3}));
  EXPECT_TRUE(r->is_standard_layout());
  // In row-major order index (1, 2) of a 2 x 3 array is slot 1 * 3 + 2 = 5, which held 12 and now
  // holds 24.
  std::size_t idx[] = {1, 2};
  EXPECT_EQ(r->at(idx), 24);
}

TEST(NdArray, StridedSourcesAreVisitedInIndexOrder) {
  // The 2 x 3 array [[0 1 2] [10 11 12]] stored column-major.
  auto col = NdArray<int>::from_shape_strides_vec({2, 3}, {1, 2}, {0, 10, 1, 11, 2, 12});
  // With strides {1, 2}, index (i, j) lies in slot i + 2j: (0, 1) is slot 2, holding 1, and (1, 0)
  // is slot 1, holding 10. Storage order and index order therefore differ.
  ASSERT_TRUE(col.ok());
  EXPECT_FALSE(col->is_standard_layout());
  std::vector<int> seen;
  auto r = try_map_array(std::move(col).value(), [&](int x) {
    seen.push_back(x);
    return doubled(x);
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 10, 11, 12}));
  ASSERT_TRUE(r.ok());
  // The result is laid out row-major whatever the layout of the source.
  EXPECT_TRUE(r->is_standard_layout());
  EXPECT_EQ(elements(std::move(r).value()), (std::vector<int>{0, 2, 4, 20, 22, 24}));

  // Every other element of a 7-slot buffer, from offset 1: a strided view.
  auto view = NdArray<int>::from_shape_strides_vec({3}, {2}, {9, 1, 9, 2, 9, 3, 9}, 1);
  ASSERT_TRUE(view.ok());
  // Index i lies in slot 1 + 2i, so slots 1, 3 and 5 are read and the 9s between them never
  // appear.
  EXPECT_EQ(elements(std::move(view).value()), (std::vector<int>{1, 2, 3}));
}

TEST(NdArray, ZeroAxesAndEmptyAxes) {
  int calls = 0;
  // An array without axes has exactly one element, the empty product of its lengths.
  auto scalar = try_map_array(row_major<int>({}, {21}), [&](int x) {
    ++calls;
    return doubled(x);
  });
  ASSERT_TRUE(scalar.ok());
  EXPECT_EQ(scalar->ndim(), 0u);
  EXPECT_EQ(elements(std::move(scalar).value()), (std::vector<int>{42}));

  auto empty = try_map_array(row_major<int>({3, 0}, {}), [&](int x) {
    ++calls;
    return doubled(x);
  });
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->shape(), (Shape{3, 0}));
  EXPECT_EQ(empty->size(), 0u);
  // The counter is shared by both maps: one call came from the scalar and none from the empty
  // array.
  EXPECT_EQ(calls, 1);
}

TEST(NdArray, FirstFailureStopsAndReleasesEverything) {
  // Elements are counted handles, so leaks and double moves would show.
  auto probe = std::make_shared<int>(0);
  // Six copies plus probe itself make a use count of 7 before the map runs.
  std::vector<std::shared_ptr<int>> data(6, probe);
  int calls = 0;
  auto r = try_map_array(row_major<std::shared_ptr<int>>({2, 3}, std::move(data)),
                         [&](std::shared_ptr<int> x) -> Result<std::shared_ptr<int>, std::string> {
                           // At this point two results exist, one element is in hand and three are
                           // unvisited; all of them must be released.
                           if (++calls == 3) return err(std::string("third element rejected"));
                           return x;
                         });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "third element rejected");
  EXPECT_EQ(calls, 3);
  // Checked while r is still alive: the failed result holds only the message, so probe is the sole
  // owner left.
  EXPECT_EQ(probe.use_count(), 1);
}

TEST(NdArray, BadShapesAndLayoutsAreRefused) {
  struct Case {
    const char* what;
    Shape shape;
    std::vector<std::size_t> strides;
    std::size_t storage;
    std::size_t offset;
  };
  // In the first row, indices (0, 1) and (1, 0) both land in slot 1. In the third, the last index
  // needs slot 3 + 2 = 5, but 5 elements end at slot 4. In the fourth, the offset moves the last
  // index to slot 1 + 2 = 3, past slot 2.
  const Case cases[] = {
      {"two indices share a slot", {2, 2}, {1, 1}, 4, 0},
      {"a zero stride on a long axis", {3}, {0}, 3, 0},
      {"reaches past the storage", {2, 3}, {3, 1}, 5, 0},
      {"offset pushes past the storage", {3}, {1}, 3, 1},
      {"one stride per axis", {3}, {}, 3, 0},
  };
  for (const Case& c : cases) {
    auto a = NdArray<int>::from_shape_strides_vec(c.shape, c.strides, std::vector<int>(c.storage), c.offset);
    EXPECT_FALSE(a.ok()) << c.what;
  }
  EXPECT_FALSE((NdArray<int>::from_shape_vec({2, 2}, {1, 2, 3}).ok()));
  // The element count SIZE_MAX * 3 does not fit in size_t, and the shape must be refused rather
  // than accepted with a wrapped count.
  EXPECT_FALSE((NdArray<int>::from_shape_vec({SIZE_MAX, 3}, {}).ok()));
}

}  // namespace nd_array_test
}  // namespace corvane::ast
