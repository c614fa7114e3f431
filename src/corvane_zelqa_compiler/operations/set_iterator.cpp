// The iterators of every kind of set value, and the release walk that keeps
// dropping a deeply nested iterator off the C stack.
#include "corvane_zelqa_compiler/operations/set_iterator.h"

#include <limits>
#include <utility>

#include "corvane_model/array_shape.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/dict_key_values.h"
#include "corvane_zelqa_compiler/operations/to_set.h"
#include "corvane_zelqa_compiler/values/value_set.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::compiler {

namespace {

// Iterators of nested set values call into each other once per level.
constexpr std::size_t kSetIterStackReserve = 256 * 1024;

// Enumerates set values by pulling elements through a tree of iterator states that mirrors the
// tree of set nodes. iter recurses over a node's operands and wraps each state in a SetIterator,
// which forwards calls to it. Most kinds compute elements on demand, while intersection and
// difference collect their right operand, and symmetric difference and unique collect their whole
// input, when the iterator is made. Element failures in lazy kinds travel as Error values inside
// the stream; failures during creation are returned by iter. Clones carry their position with
// them, and products restart components from clones.
void check_set_stack() {
  if (stack_nearly_exhausted(kSetIterStackReserve))
    throw InternalError("a set value nested too deeply to enumerate with the remaining stack");
}

// Compares against max - b so that the test itself cannot wrap.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

SetSizeHint exact(std::uint64_t n) { return {n, n}; }

// The b != 0 test comes first because it guards the division.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                     : a * b;
}

// Bounds combined as the counts they bound: a sum or a product of the lower
// bounds (saturating), and of the upper ones when both are known and the
// result fits.
SetSizeHint hint_sum(const SetSizeHint& a, const SetSizeHint& b) {
  // A lower bound clamped to the maximum is still a true lower bound. An upper bound clamped the
  // same way would be too small, so on overflow it becomes unknown instead.
  SetSizeHint out{saturating_add(a.lower, b.lower), std::nullopt};
  if (a.upper && b.upper && *a.upper <= std::numeric_limits<std::uint64_t>::max() - *b.upper)
    out.upper = *a.upper + *b.upper;
  return out;
}

SetSizeHint hint_product(const SetSizeHint& a, const SetSizeHint& b) {
  SetSizeHint out{saturating_mul(a.lower, b.lower), std::nullopt};
  // A zero upper bound is accepted before the division by it; the product is then 0 whatever the
  // other bound is.
  if (a.upper && b.upper && (*b.upper == 0 || *a.upper <= std::numeric_limits<std::uint64_t>::max() / *b.upper))
    out.upper = *a.upper * *b.upper;
  return out;
}

// Moves a concrete state to the heap and hands its ownership to a SetIterator.
template <class S>
SetIterator make_iter(S state) {
  return SetIterator(std::make_unique<S>(std::move(state)));
}

// ---- Lazy kinds ----

class RangeIter final : public SetIterState {
 public:
  RangeIter(std::uint64_t next, std::uint64_t end) : next_(next), end_(end) {}
  std::optional<EvalValue> next() override {
    // Comparing with >= also makes a range whose start lies past its end empty.
    if (next_ >= end_) return std::nullopt;
    const std::uint64_t x = next_++;
    return EvalValue::constant(ast::Number(static_cast<std::int64_t>(x)));
  }
  // Writes straight into the caller's slot, and leaves the slot untouched at the end.
  bool next_into(EvalValue& slot) override {
    if (next_ >= end_) return false;
    slot = EvalValue::constant(ast::Number(static_cast<std::int64_t>(next_++)));
    return true;
  }
  SetSizeHint size_hint() const override { return exact(next_ >= end_ ? 0 : end_ - next_); }
  // Returns how many of the n elements could not be skipped, 0 meaning all were. From next_ = 3
  // and end_ = 10, skipping 9 stops at 10 and returns 2. Comparing n with the elements left avoids
  // an overflow in next_ + n.
  std::uint64_t advance_by(std::uint64_t n) override {
    const std::uint64_t left = next_ >= end_ ? 0 : end_ - next_;
    if (n <= left) {
      next_ += n;
      return 0;
    }
    next_ = end_;
    return n - left;
  }
  std::unique_ptr<SetIterState> clone() const override { return std::make_unique<RangeIter>(*this); }

 private:
  std::uint64_t next_;
  std::uint64_t end_;
};

// Row-major walk of a delayed array: an odometer over its index, the last
// axis fastest. Skipping moves the odometer without computing elements.
class TensorIter final : public SetIterState {
 public:
  // Members are initialised in declaration order, so dims_ must stay declared before index_, which
  // takes its length from it.
  explicit TensorIter(TensorValue t) : fn_(t.element_fn()), dims_(t.shape()), index_(dims_.size(), 0) {
    auto count = model::checked_element_count(dims_);
    if (count.ok()) {
      remaining_ = count.value();
    } else {
      // More elements than 64 bits can count is no failure: the odometer can still walk them, only
      // the count is given up.
      remaining_ = std::numeric_limits<std::uint64_t>::max();
      counted_ = false;
    }
    // An axis of length 0 ends the walk before any read. It also keeps advance_by from dividing by
    // a zero axis length.
    finished_ = model::dims_empty(dims_);
    if (finished_) remaining_ = 0;
  }

  std::optional<EvalValue> next() override {
    if (finished_) return std::nullopt;
    // The element at the current index is read before the odometer moves, so index_ stands on the
    // next unread element between calls.
    std::optional<EvalValue> out(fn_->call(model::IndexView(index_.data(), index_.size())));
    step();
    return out;
  }
  bool next_into(EvalValue& slot) override {
    if (finished_) return false;
    slot = fn_->call(model::IndexView(index_.data(), index_.size()));
    step();
    return true;
  }
  SetSizeHint size_hint() const override {
    if (!counted_) return {remaining_, std::nullopt};
    return exact(remaining_);
  }
  // Adds n to the index in mixed radix: O(axes), whatever n is.
  std::uint64_t advance_by(std::uint64_t n) override {
    if (n == 0) return 0;
    if (finished_) return n;
    const std::optional<std::uint64_t> left = remaining_exact();
    // Reaching or passing the end is settled here, since the odometer has no index for the
    // position after the last element. Skipping exactly the elements left finishes the walk and
    // returns 0.
    if (left && n >= *left) {
      finished_ = true;
      remaining_ = 0;
      counted_ = true;
      return n - *left;
    }
    // For dims {2, 3} at index {0, 2}, skipping 2 gives r = 2 on the last axis: the index wraps
    // from 2 to 1 and carries 1, which moves the first axis to 1. The result {1, 1} is position 4,
    // two past position 2.
    std::uint64_t carry = n;
    for (std::size_t a = index_.size(); a-- > 0 && carry > 0;) {
      const std::uint64_t d = dims_[a];
      const std::uint64_t r = carry % d;
      carry /= d;
      // Compared with d - r instead of adding first, so index_[a] + r cannot overflow for a huge
      // axis.
      if (index_[a] >= d - r) {
        index_[a] -= d - r;
        ++carry;
      } else {
        index_[a] += r;
      }
    }
    if (carry > 0) throw InternalError("an array walk skipped past its end");
    if (counted_) remaining_ -= n;
    return 0;
  }
  std::unique_ptr<SetIterState> clone() const override { return std::make_unique<TensorIter>(*this); }

 private:
  // The elements left from the current index; none when beyond 64 bits.
  std::optional<std::uint64_t> remaining_exact() const {
    // While counted_ holds, remaining_ is kept up to date and needs no computation.
    if (counted_) return remaining_;
    // Adds up the steps each axis has left, weighted by its stride. For dims {2, 3} at {0, 2} the
    // last axis adds 0 and the first 1 * 3, so rest is 3 and, with the current element, 4 are
    // left.
    std::uint64_t rest = 0;
    std::uint64_t stride = 1;
    bool stride_overflow = false;
    for (std::size_t a = index_.size(); a-- > 0;) {
      const std::uint64_t digit = dims_[a] - 1 - index_[a];
      if (digit > 0) {
        std::uint64_t term = 0;
        // An overflowed stride matters only when an axis further left still has steps to go; axes
        // already at their last index add nothing, so the count may fit again late in the walk.
        if (stride_overflow || __builtin_mul_overflow(digit, stride, &term) ||
            __builtin_add_overflow(rest, term, &rest))
          return std::nullopt;
      }
      if (!stride_overflow && __builtin_mul_overflow(stride, dims_[a], &stride)) stride_overflow = true;
    }
    // Adding the current element to this value would wrap to 0.
    if (rest == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    return rest + 1;
  }

  void step() {
    if (counted_ && remaining_ > 0) --remaining_;
    for (std::size_t a = index_.size(); a-- > 0;) {
      // Stops at the first axis that does not wrap. For dims {2, 3}, index {0, 2} becomes {1, 0}:
      // the last axis returns to 0 and the first moves on.
      if (++index_[a] < dims_[a]) return;
      index_[a] = 0;
    }
    finished_ = true;  // the first axis wrapped, or the array has no axes
    remaining_ = 0;
    counted_ = true;
  }

  model::ElementFnRef<EvalValue> fn_;
  model::ArrayDims dims_;
  model::ArrayDims index_;
  std::uint64_t remaining_ = 0;
  // True while remaining_ is the exact number of elements left. It becomes true again once the
  // walk finishes, since 0 is then exact.
  bool counted_ = true;
  bool finished_ = false;
};

// The walk and its position live in JaggedValue::Elements. Skipping uses the base advance_by,
// which pulls and drops elements one at a time.
class JaggedIter final : public SetIterState {
 public:
  explicit JaggedIter(JaggedValue j) : elements_(std::move(j).into_elements()) {}
  std::optional<EvalValue> next() override { return elements_.next(); }
  std::unique_ptr<SetIterState> clone() const override { return std::make_unique<JaggedIter>(*this); }

 private:
  JaggedValue::Elements elements_;
};

// Applies the lambda as each element is pulled, one result per input element, which is why the
// inner size hint carries over unchanged. advance_by is not overridden, so skipped elements are
// still computed.
class MapIter final : public SetIterState {
 public:
  MapIter(Lambda fun, SetIterator inner) : fun_(std::move(fun)), inner_(std::move(inner)) {}
  std::optional<EvalValue> next() override {
    check_set_stack();
    std::optional<EvalValue> x = inner_.next();
    if (!x) return std::nullopt;
    return fun_.apply(std::move(*x));
  }
  SetSizeHint size_hint() const override { return inner_.size_hint(); }
  std::unique_ptr<SetIterState> clone() const override {
    return std::make_unique<MapIter>(fun_, inner_.clone());
  }
  // Gives up the inner state so that the destructor of SetIterator can release it in its loop.
  // This iterator cannot be used afterwards; the same holds for the other take_nested methods.
  void take_nested(std::vector<std::unique_ptr<SetIterState>>& out) override { out.push_back(inner_.take_state()); }

 private:
  Lambda fun_;
  SetIterator inner_;
};

class FilterIter final : public SetIterState {
 public:
  FilterIter(Lambda pred, SetIterator inner) : pred_(std::move(pred)), inner_(std::move(inner)) {}
  std::optional<EvalValue> next() override {
    check_set_stack();
    for (;;) {
      std::optional<EvalValue> x = inner_.next();
      if (!x) return std::nullopt;
      // The predicate gets a copy because the element itself is returned when it passes.
      auto keep = into_bool(pred_.apply(*x));
      // A test that fails yields an Error element in place of the tested one, and the next call
      // goes on with the following element.
      if (!keep.ok()) return error_value(std::move(keep).error());
      if (keep.value()) return x;
    }
  }
  // Counts an accepted element or a failed test as one skipped element;
  // rejected elements are passed over without counting.
  std::uint64_t advance_by(std::uint64_t n) override {
    check_set_stack();
    // With inner elements 1 to 5 and a test for even numbers, skipping 2 pulls 1, 2, 3 and 4 and
    // leaves 5 as the next to test. The element may be moved into the predicate here, since it is
    // dropped either way.
    while (n > 0) {
      std::optional<EvalValue> x = inner_.next();
      if (!x) return n;
      auto keep = into_bool(pred_.apply(std::move(*x)));
      if (!keep.ok() || keep.value()) --n;
    }
    return 0;
  }
  std::unique_ptr<SetIterState> clone() const override {
    return std::make_unique<FilterIter>(pred_, inner_.clone());
  }
  void take_nested(std::vector<std::unique_ptr<SetIterState>>& out) override { out.push_back(inner_.take_state()); }

 private:
  Lambda pred_;
  SetIterator inner_;
};

// An iterator of one Error element: what a failing element of a flat map
// contributes.
class SingleIter final : public SetIterState {
 public:
  explicit SingleIter(EvalValue v) : value_(std::move(v)) {}
  std::optional<EvalValue> next() override {
    std::optional<EvalValue> out = std::move(value_);
    // Moving from an optional leaves it engaged, so without the reset the element would be given
    // again.
    value_.reset();
    return out;
  }
  SetSizeHint size_hint() const override { return exact(value_ ? 1 : 0); }
  std::unique_ptr<SetIterState> clone() const override { return std::make_unique<SingleIter>(*this); }

 private:
  std::optional<EvalValue> value_;
};

class FlatMapIter final : public SetIterState {
 public:
  FlatMapIter(Lambda fun, SetIterator inner, ast::Evidence codomain_to_set)
      : fun_(std::move(fun)), inner_(std::move(inner)), codomain_to_set_(std::move(codomain_to_set)) {}
  std::optional<EvalValue> next() override {
    check_set_stack();
    // A loop rather than a recursive call, so a long run of empty nested sets uses no extra stack.
    for (;;) {
      if (current_) {
        std::optional<EvalValue> y = current_->next();
        if (y) return y;
        // The finished nested iterator is released before the next outer element is pulled, so at
        // most one is held at a time.
        current_.reset();
      }
      std::optional<EvalValue> x = inner_.next();
      if (!x) return std::nullopt;
      current_.emplace(nested_of(fun_.apply(std::move(*x))));
    }
  }
  std::unique_ptr<SetIterState> clone() const override {
    auto c = std::make_unique<FlatMapIter>(fun_, inner_.clone(), codomain_to_set_);
    // The partly read nested iterator is cloned too; otherwise the copy would lose the rest of the
    // current nested set.
    if (current_) c->current_.emplace(current_->clone());
    return c;
  }
  void take_nested(std::vector<std::unique_ptr<SetIterState>>& out) override {
    out.push_back(inner_.take_state());
    if (current_) out.push_back(current_->take_state());
  }

 private:
  // Turns the lambda's result into an iterator. An Error result, a failed conversion to a set and
  // a failed iterator creation each become a single Error element, so one bad element does not end
  // the whole enumeration.
  SetIterator nested_of(EvalValue r) {
    if (r.kind() == ValueKind::Error) return make_iter(SingleIter(std::move(r)));
    auto s = eval_to_set(codomain_to_set_, std::move(r));
    if (!s.ok()) return make_iter(SingleIter(error_value(std::move(s).error())));
    auto it = iter(std::move(s).value());
    if (!it.ok()) return make_iter(SingleIter(error_value(std::move(it).error())));
    return std::move(it).value();
  }

  Lambda fun_;
  SetIterator inner_;
  ast::Evidence codomain_to_set_;
  std::optional<SetIterator> current_;
};

// Cartesian product, the last component fastest. Each component keeps an
// untouched copy of its iterator to restart from after each pass.
class ProductIter final : public SetIterState {
 public:
  // Only work is advanced. start serves solely as the source for clones, so it stays at the first
  // element.
  struct Component {
    SetIterator start;
    SetIterator work;
  };
  explicit ProductIter(std::vector<Component> components) : components_(std::move(components)) {}

  std::optional<EvalValue> next() override {
    const std::vector<EvalValue>* items = advance();
    if (items == nullptr) return std::nullopt;
    // Copies the items, because current_ is kept and updated in part for the next tuple.
    return EvalValue::tuple(*items);
  }
  bool yields_items() const override { return true; }
  // Avoids building a tuple: the pointer refers to current_, whose contents change with the next
  // step, so callers must finish with it or copy before then.
  const std::vector<EvalValue>* next_items() override { return advance(); }
  // Before the first tuple, the product of the components' sizes; after
  // it, each component's elements left times the full passes of the
  // components after it.
  SetSizeHint size_hint() const override {
    if (finished_) return exact(0);
    if (components_.empty()) return exact(1);
    // With component sizes 2 and 3 after the first tuple, the last component has 2 left, counting
    // 2 * 1, and the first has 1 left, counting 1 * 3. That makes 5 of the 6 tuples.
    SetSizeHint left = exact(0);
    SetSizeHint passes = exact(1);  // tuples per element of component i
    for (std::size_t i = components_.size(); i-- > 0;) {
      if (started_) left = hint_sum(left, hint_product(components_[i].work.size_hint(), passes));
      passes = hint_product(passes, components_[i].start.size_hint());
    }
    return started_ ? left : passes;
  }
  std::unique_ptr<SetIterState> clone() const override {
    std::vector<Component> copies;
    copies.reserve(components_.size());
    for (const Component& c : components_) copies.push_back(Component{c.start.clone(), c.work.clone()});
    auto p = std::make_unique<ProductIter>(std::move(copies));
    // The current items and both flags must go along with the components: advance replaces only
    // the items that change, so the rest has to be present in the copy.
    p->current_ = current_;
    p->started_ = started_;
    p->finished_ = finished_;
    return p;
  }
  void take_nested(std::vector<std::unique_ptr<SetIterState>>& out) override {
    // Both iterators of a component can hold nested states, so both are handed over.
    for (Component& c : components_) {
      out.push_back(c.start.take_state());
      out.push_back(c.work.take_state());
    }
  }

 private:
  // The items of the next tuple, held in current_ until the next step;
  // nothing at the end.
  const std::vector<EvalValue>* advance() {
    check_set_stack();
    if (finished_) return nullptr;
    // A product of no components has exactly one element, the empty tuple, matching the size hint
    // of 1.
    if (components_.empty()) {
      finished_ = true;
      return &current_;
    }
    if (!started_) {
      started_ = true;
      current_.reserve(components_.size());
      for (Component& c : components_) {
        std::optional<EvalValue> x = c.work.next();
        // One empty component makes the whole product empty, so the walk ends even if earlier
        // components had elements.
        if (!x) return finish();
        current_.push_back(std::move(*x));
      }
      return &current_;
    }
    // Works like an odometer from the last component. For sizes 2 and 3 the last one moves twice
    // while the first stands still; then the last restarts and the first takes its second element.
    for (std::size_t i = components_.size(); i-- > 0;) {
      Component& c = components_[i];
      if (c.work.next_into(current_[i])) return &current_;
      // When the first component runs out, all combinations have been given, so it is not
      // restarted.
      if (i == 0) return finish();
      // Cloning leaves start untouched for later passes; moving it would allow only one restart.
      c.work = c.start.clone();
      // Enumeration is repeatable: a component that had elements has them
      // again in the next pass.
      if (!c.work.next_into(current_[i]))
        throw InternalError("a component of a product had no elements when enumerated again");
    }
    return finish();
  }

  // Also drops items gathered by a first pass that stopped at an empty component.
  const std::vector<EvalValue>* finish() {
    finished_ = true;
    current_.clear();
    return nullptr;
  }

  std::vector<Component> components_;
  std::vector<EvalValue> current_;
  bool started_ = false;
  bool finished_ = false;
};

class EnumerateIter final : public SetIterState {
 public:
  explicit EnumerateIter(SetIterator inner) : inner_(std::move(inner)) {}
  std::optional<EvalValue> next() override {
    check_set_stack();
    std::optional<EvalValue> x = inner_.next();
    if (!x) return std::nullopt;
    // The position grows only after an element has arrived. An Error element from the inner
    // iterator is numbered and paired like the others.
    const auto position = static_cast<std::int64_t>(count_++);
    std::vector<EvalValue> pair;
    pair.reserve(2);
    pair.push_back(EvalValue::constant(ast::Number(position)));
    pair.push_back(std::move(*x));
    return EvalValue::tuple(std::move(pair));
  }
  SetSizeHint size_hint() const override { return inner_.size_hint(); }
  std::unique_ptr<SetIterState> clone() const override {
    auto e = std::make_unique<EnumerateIter>(inner_.clone());
    // Without the copied count the clone would number its remaining elements from 0 again.
    e->count_ = count_;
    return e;
  }
  void take_nested(std::vector<std::unique_ptr<SetIterState>>& out) override { out.push_back(inner_.take_state()); }

 private:
  SetIterator inner_;
  std::uint64_t count_ = 0;
};

// Gives the left elements, then the right ones, with no check for duplicates: {1, 2} and {2, 3}
// enumerate as 1, 2, 2, 3. The size hint is the plain sum for the same reason.
class UnionIter final : public SetIterState {
 public:
  UnionIter(SetIterator lhs, SetIterator rhs) : lhs_(std::move(lhs)), rhs_(std::move(rhs)) {}
  std::optional<EvalValue> next() override {
    check_set_stack();
    if (!lhs_done_) {
      std::optional<EvalValue> x = lhs_.next();
      if (x) return x;
      // Remembered so that the exhausted left iterator is not asked again and its hint no longer
      // counts.
      lhs_done_ = true;
    }
    return rhs_.next();
  }
  SetSizeHint size_hint() const override {
    const SetSizeHint r = rhs_.size_hint();
    if (lhs_done_) return r;
    const SetSizeHint l = lhs_.size_hint();
    return hint_sum(l, r);
  }
  std::unique_ptr<SetIterState> clone() const override {
    auto u = std::make_unique<UnionIter>(lhs_.clone(), rhs_.clone());
    u->lhs_done_ = lhs_done_;
    return u;
  }
  void take_nested(std::vector<std::unique_ptr<SetIterState>>& out) override {
    out.push_back(lhs_.take_state());
    out.push_back(rhs_.take_state());
  }

 private:
  SetIterator lhs_;
  SetIterator rhs_;
  bool lhs_done_ = false;
};

// ---- Collecting kinds ----

EvalResult<ValueSet> collect_into_value_set(SetValue s) {
  SetIterator it = CORVANE_TRY(iter(std::move(s)));
  ValueSet out;
  CORVANE_TRY(collect_value_set(std::move(it), out));
  return out;
}

// Intersect (keep members) and Diff (keep non-members): the left operand
// stays lazy, its Error elements pass through untested.
class MembershipIter final : public SetIterState {
 public:
  MembershipIter(SetIterator lhs, ValueSet rhs, bool keep_members)
      : lhs_(std::move(lhs)), rhs_(std::move(rhs)), keep_members_(keep_members) {}
  std::optional<EvalValue> next() override {
    check_set_stack();
    for (;;) {
      std::optional<EvalValue> x = lhs_.next();
      if (!x) return std::nullopt;
      if (x->kind() == ValueKind::Error) return x;
      // One comparison serves both operations. With 2 and 3 on the right and 1, 2 on the left,
      // intersection gives 2 and difference gives 1. Repeated left elements are each tested and
      // given again.
      if (rhs_.contains(*x) == keep_members_) return x;
    }
  }
  std::unique_ptr<SetIterState> clone() const override {
    // The collected right set is passed on as it is, so a clone does not enumerate the right
    // operand a second time.
    return std::make_unique<MembershipIter>(lhs_.clone(), rhs_, keep_members_);
  }
  void take_nested(std::vector<std::unique_ptr<SetIterState>>& out) override { out.push_back(lhs_.take_state()); }

 private:
  SetIterator lhs_;
  ValueSet rhs_;
  bool keep_members_;
};

// Gives the left elements missing on the right, then the right elements missing on the left, each
// in its own order. The sets serve only for lookup, so repeats survive: 1, 1, 2 against 2, 3 gives
// 1, 1, 3.
class SymmetricDiffIter final : public SetIterState {
 public:
  SymmetricDiffIter(std::vector<EvalValue> l, std::vector<EvalValue> r) : l_(std::move(l)), r_(std::move(r)) {
    for (const EvalValue& x : l_) l_set_.insert(x);
    for (const EvalValue& x : r_) r_set_.insert(x);
  }
  std::optional<EvalValue> next() override {
    while (lpos_ < l_.size()) {
      const EvalValue& x = l_[lpos_++];
      if (!r_set_.contains(x)) return x;
    }
    while (rpos_ < r_.size()) {
      const EvalValue& x = r_[rpos_++];
      if (!l_set_.contains(x)) return x;
    }
    return std::nullopt;
  }
  // The lower bound is 0 because every element left might occur on both sides.
  SetSizeHint size_hint() const override { return {0, (l_.size() - lpos_) + (r_.size() - rpos_)}; }
  std::unique_ptr<SetIterState> clone() const override { return std::make_unique<SymmetricDiffIter>(*this); }

 private:
  std::vector<EvalValue> l_;
  std::vector<EvalValue> r_;
  ValueSet l_set_;
  ValueSet r_set_;
  std::size_t lpos_ = 0;
  std::size_t rpos_ = 0;
};

// Gives the first occurrence of each value in input order; seen_ fills up as elements are pulled,
// and a clone takes it along with the position.
class UniqueIter final : public SetIterState {
 public:
  explicit UniqueIter(std::vector<EvalValue> items) : items_(std::move(items)) {}
  std::optional<EvalValue> next() override {
    while (pos_ < items_.size()) {
      const EvalValue& x = items_[pos_++];
      if (seen_.insert(x)) return x;
    }
    return std::nullopt;
  }
  SetSizeHint size_hint() const override {
    const std::uint64_t left = items_.size() - pos_;
    // Before anything has been seen, the next item is certain to be new, so at least one is left.
    // For 4, 4, 5 the hint starts as 1 to 3 and becomes 0 to 2 after the first element, since
    // later items may all be repeats.
    return {seen_.size() == 0 && left > 0 ? 1u : 0u, left};
  }
  std::unique_ptr<SetIterState> clone() const override { return std::make_unique<UniqueIter>(*this); }

 private:
  std::vector<EvalValue> items_;
  std::size_t pos_ = 0;
  ValueSet seen_;
};

// Checks the operand count before indexing, so a malformed node raises an internal error instead
// of reading past the vector.
const SetValue& operand(const SetNode& n, std::size_t i) {
  if (i >= n.sets.size()) throw InternalError("a set value without its operand sets");
  return n.sets[i];
}

const Lambda& function_of(const SetNode& n) {
  if (!n.fun) throw InternalError("a set value without its function");
  return *n.fun;
}

}  // namespace

// ---- SetIterator ----

SetIterator::SetIterator(std::unique_ptr<SetIterState> state) : state_(std::move(state)) {
  // An iterator therefore starts with a state; only a move or take_state can leave it without one.
  if (!state_) throw InternalError("a set iterator without its state");
}
SetIterator::SetIterator(SetIterator&&) noexcept = default;
SetIterator& SetIterator::operator=(SetIterator&& other) noexcept {
  // Without this test a self-assignment would move the state into old and destroy it.
  if (this == &other) return *this;
  SetIterator old(std::move(*this));  // released through the iterative walk below
  state_ = std::move(other.state_);
  return *this;
}

// Releases nested states in a loop instead of by recursion. Each state hands its inner states to
// pending before it is destroyed, so the SetIterator members inside it are already empty and their
// destructors return at once. The stack depth then does not grow with the nesting. A state that
// holds iterators must pass them all on in take_nested, or releasing them recurses again.
SetIterator::~SetIterator() {
  if (!state_) return;
  std::vector<std::unique_ptr<SetIterState>> pending;
  pending.push_back(std::move(state_));
  while (!pending.empty()) {
    std::unique_ptr<SetIterState> s = std::move(pending.back());
    pending.pop_back();
    // An inner iterator whose state was moved out earlier contributes a null entry, which is
    // skipped.
    if (s) s->take_nested(pending);
    // s is released here with its nested states already moved out.
  }
}

namespace {
// Every forwarding method goes through this check, so using a moved-from iterator raises an
// internal error rather than dereferencing null.
SetIterState& state_of(const std::unique_ptr<SetIterState>& s) {
  if (!s) throw InternalError("a set iterator used after its state was moved out");
  return *s;
}
}  // namespace

std::optional<EvalValue> SetIterator::next() { return state_of(state_).next(); }
bool SetIterator::next_into(EvalValue& slot) { return state_of(state_).next_into(slot); }
// Default for states without a cheaper way: pulls an element and moves it into the slot, which
// keeps its old value at the end.
bool SetIterState::next_into(EvalValue& slot) {
  std::optional<EvalValue> x = next();
  if (!x) return false;
  slot = std::move(*x);
  return true;
}
bool SetIterator::yields_items() const { return state_of(state_).yields_items(); }
const std::vector<EvalValue>* SetIterator::next_items() { return state_of(state_).next_items(); }
// Only states whose yields_items is true support this, so callers ask that first.
const std::vector<EvalValue>* SetIterState::next_items() {
  throw InternalError("the items of an element were asked of a set whose elements are not a product's tuples");
}
SetSizeHint SetIterator::size_hint() const { return state_of(state_).size_hint(); }
std::uint64_t SetIterator::advance_by(std::uint64_t n) { return state_of(state_).advance_by(n); }
// Counts from 0: nth(0) is the next element. A nonzero result of advance_by means the end came
// first. The iterator ends up just past the returned element.
std::optional<EvalValue> SetIterator::nth(std::uint64_t n) {
  if (advance_by(n) != 0) return std::nullopt;
  return next();
}
SetIterator SetIterator::clone() const {
  // Cloning recurses once per nested level, so the stack is checked here as it is for pulling.
  check_set_stack();
  return SetIterator(state_of(state_).clone());
}

// Default that computes and drops each element, so the work grows with n. The return value is the
// part of n that was not skipped: 5 asked with 3 left returns 2. States that can jump, such as
// ranges and arrays, override it.
std::uint64_t SetIterState::advance_by(std::uint64_t n) {
  for (; n > 0; --n)
    if (!next()) return n;
  return 0;
}

// ---- Creation ----

EvalResult<SetIterator> iter(SetValue s) {
  // Building recurses into the operand sets, one level of calls per nested set.
  check_set_stack();
  // n refers into the node of s; the parameter is held by value and lives until the return.
  const SetNode& n = node_of(s);
  switch (n.kind) {
    case SetKind::FromTensor:
      if (!n.tensor) throw InternalError("a set of a tensor without its tensor");
      return make_iter(TensorIter(*n.tensor));
    case SetKind::FromJaggedArray:
      if (!n.jagged) throw InternalError("a set of a jagged array without its array");
      return make_iter(JaggedIter(*n.jagged));
    case SetKind::Range:
      return make_iter(RangeIter(n.start, n.end));
    case SetKind::Map:
      return make_iter(MapIter(function_of(n), CORVANE_TRY(iter(operand(n, 0)))));
    case SetKind::Filter:
      return make_iter(FilterIter(function_of(n), CORVANE_TRY(iter(operand(n, 0)))));
    case SetKind::FlatMap:
      return make_iter(FlatMapIter(function_of(n), CORVANE_TRY(iter(operand(n, 0))), n.codomain_to_set));
    case SetKind::Product: {
      std::vector<ProductIter::Component> components;
      components.reserve(n.sets.size());
      for (const SetValue& c : n.sets) {
        SetIterator start = CORVANE_TRY(iter(c));
        // The clone is taken before start is moved into the component and before either has been
        // advanced, so both begin at the first element.
        SetIterator work = start.clone();
        components.push_back(ProductIter::Component{std::move(start), std::move(work)});
      }
      return make_iter(ProductIter(std::move(components)));
    }
    case SetKind::Enumerate:
      return make_iter(EnumerateIter(CORVANE_TRY(iter(operand(n, 0)))));
    case SetKind::Union: {
      // Made in its own statement so that the left operand's failure is reported before the right
      // one is tried.
      SetIterator lhs = CORVANE_TRY(iter(operand(n, 0)));
      return make_iter(UnionIter(std::move(lhs), CORVANE_TRY(iter(operand(n, 1)))));
    }
    case SetKind::Intersect:
    case SetKind::Diff: {
      // The right operand is collected in full first, so its failure wins over one from creating
      // the left iterator, and an endlessly large right side costs its full size here even if few
      // elements are pulled.
      ValueSet rhs = CORVANE_TRY(collect_into_value_set(operand(n, 1)));
      SetIterator lhs = CORVANE_TRY(iter(operand(n, 0)));
      return make_iter(MembershipIter(std::move(lhs), std::move(rhs), n.kind == SetKind::Intersect));
    }
    case SetKind::SymmetricDiff: {
      // Each membership test needs the complete other side, so both operands are collected up
      // front, the left one first.
      std::vector<EvalValue> l = CORVANE_TRY(collect_set(operand(n, 0)));
      std::vector<EvalValue> r = CORVANE_TRY(collect_set(operand(n, 1)));
      return make_iter(SymmetricDiffIter(std::move(l), std::move(r)));
    }
    case SetKind::Unique:
      // Collecting makes an Error element in the input fail the creation, unlike the lazy kinds,
      // where it arrives as an element.
      return make_iter(UniqueIter(CORVANE_TRY(collect_set(operand(n, 0)))));
  }
  throw InternalError("a set value of an unknown kind");
}

EvalResult<std::vector<EvalValue>> collect_set(SetValue s) {
  SetIterator it = CORVANE_TRY(iter(std::move(s)));
  std::vector<EvalValue> out;
  for (std::optional<EvalValue> x = it.next(); x; x = it.next()) {
    // The first Error element becomes the failure of the whole collection, and the elements
    // gathered before it are dropped.
    if (const ErrorValue* e = x->get_if<ValueKind::Error>()) return err(error_of(*e));
    out.push_back(std::move(*x));
  }
  return out;
}

}  // namespace corvane::compiler
