// zelqa::VariableBlock: a run of decision variables with consecutive ids
// that differ only in their subscripts, those of a row-major shape, and
// in the one parameter that spells them as JSON ("[i,j]"). A compiled
// array of 10^6 binaries is one block instead of 10^6 records of a few
// hundred bytes each: the encoder writes its elements from the block, and
// only a reader that asks for records gets them made.
#pragma once

#include <absl/types/span.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/internal_error.h"
#include "zelqa/decision_variable.h"

namespace zelqa {

// One element of a block, read in place: the members put_variable reads
// of a record, with the parameter as views.
struct VariableElement {
  VariableID id;
  Kind kind;
  Bound bound;
  std::optional<double> substituted_value;
  const std::optional<std::string>& name;
  absl::Span<const std::int64_t> subscripts;
  std::array<std::pair<std::string_view, std::string_view>, 1> parameters;
  const std::optional<std::string>& description;
};

class VariableBlock {
 public:
  // `prototype` is the checked record of the first element, without
  // subscripts, parameters or a fixed value; every element shares its
  // kind, bound, name and description. The product of `dims` is the
  // element count, and each index must fit an instance subscript.
  VariableBlock(DecisionVariable prototype, std::vector<std::uint64_t> dims, std::string parameter_key)
      : prototype_(std::move(prototype)), dims_(std::move(dims)), parameter_key_(std::move(parameter_key)) {
    // A fixed element is looked for among the records alone.
    if (prototype_.substituted_value || !prototype_.subscripts.empty() || !prototype_.parameters.empty())
      throw corvane::InternalError("a variable block's prototype holds more than the elements share");
    count_ = 1;
    for (std::uint64_t d : dims_) {
      if (d > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
          (d != 0 && count_ > std::numeric_limits<std::uint64_t>::max() / d))
        throw corvane::InternalError("a variable block's shape does not fit its ids");
      count_ *= d;
    }
    if (count_ != 0 && prototype_.id.value > std::numeric_limits<std::uint64_t>::max() - (count_ - 1))
      throw corvane::InternalError("a variable block's ids run past the largest id");
  }

  VariableID first_id() const { return prototype_.id; }
  // The id of the last element; only for a block that is not empty.
  VariableID last_id() const { return VariableID(prototype_.id.value + (count_ - 1)); }
  std::uint64_t size() const { return count_; }
  bool contains(VariableID id) const { return id.value >= first_id().value && id.value - first_id().value < count_; }

  // Hands every element to `f` in id order. The element's views stay
  // valid only during the call.
  template <class F>
  void for_each(F&& f) const {
    if (count_ == 0) return;
    std::vector<std::int64_t> index(dims_.size(), 0);
    // "[" and "]", and each index in at most 19 digits with its comma.
    std::vector<char> json(2 + 20 * dims_.size());
    char* const text = json.data();
    // The JSON ends at `end` (past the "]"); the last index's digits start
    // at `last`. Stepping the last index rewrites its digits in place, the
    // usual step; a step that carries into another axis writes all anew.
    char* end = nullptr;
    char* last = nullptr;
    auto write_all = [&] {
      char* p = text;
      *p++ = '[';
      for (std::size_t a = 0; a < index.size(); ++a) {
        if (a != 0) *p++ = ',';
        last = p;
        p = std::to_chars(p, text + json.size(), index[a]).ptr;
      }
      *p++ = ']';
      end = p;
    };
    auto step_last_digits = [&] {
      char* p = end - 2;  // the last digit
      while (p >= last && *p == '9') *p-- = '0';
      if (p >= last) {
        ++*p;
        return;
      }
      // 9...9 becomes 10...0: one character longer.
      std::memmove(last + 1, last, static_cast<std::size_t>(end - last));
      *last = '1';
      ++end;
    };
    write_all();
    for (std::uint64_t k = 0; k < count_; ++k) {
      f(VariableElement{VariableID(prototype_.id.value + k), prototype_.kind, prototype_.bound,
                        prototype_.substituted_value, prototype_.name, absl::MakeConstSpan(index),
                        {{{parameter_key_, std::string_view(text, static_cast<std::size_t>(end - text))}}},
                        prototype_.description});
      if (index.empty()) break;
      if (static_cast<std::uint64_t>(++index.back()) < dims_.back()) {
        step_last_digits();
        continue;
      }
      index.back() = 0;
      for (std::size_t a = index.size() - 1; a-- > 0;) {
        if (static_cast<std::uint64_t>(++index[a]) < dims_[a]) break;
        index[a] = 0;
      }
      write_all();
    }
  }

  // The element as a record of its own.
  DecisionVariable record(const VariableElement& e) const {
    DecisionVariable out = prototype_;
    out.id = e.id;
    out.subscripts.assign(e.subscripts.begin(), e.subscripts.end());
    out.parameters.emplace(e.parameters[0].first, e.parameters[0].second);
    return out;
  }

 private:
  DecisionVariable prototype_;
  std::vector<std::uint64_t> dims_;
  std::string parameter_key_;
  std::uint64_t count_ = 0;
};

}  // namespace zelqa
