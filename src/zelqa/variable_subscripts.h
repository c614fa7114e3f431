// zelqa::VariableSubscripts: the subscripts of a decision variable. An
// element of an array of one or two axes, the usual case, keeps them inside
// its record, so that making, encoding and freeing 10^6 records costs no
// allocation each for them; a constraint's record keeps its subscripts the
// same way. It reads, assigns and compares like the std::vector the other
// records hold.
#pragma once

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zelqa {

class VariableSubscripts : public absl::InlinedVector<std::int64_t, 2> {
  using Base = absl::InlinedVector<std::int64_t, 2>;

 public:
  using Base::Base;
  VariableSubscripts() = default;
  VariableSubscripts(const std::vector<std::int64_t>& v) : Base(v.begin(), v.end()) {}  // NOLINT: reads as one

  VariableSubscripts& operator=(const std::vector<std::int64_t>& v) {
    assign(v.begin(), v.end());
    return *this;
  }
  VariableSubscripts& operator=(std::initializer_list<std::int64_t> v) {
    assign(v.begin(), v.end());
    return *this;
  }

  // Readers written for the std::vector form take a copy in that form.
  operator std::vector<std::int64_t>() const { return std::vector<std::int64_t>(begin(), end()); }  // NOLINT

  friend bool operator==(const VariableSubscripts& a, const VariableSubscripts& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const VariableSubscripts& a, const std::vector<std::int64_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};

}  // namespace zelqa
