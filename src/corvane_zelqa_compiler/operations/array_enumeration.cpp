// rows(), indices() and ndenumerate() of tensors and jagged arrays.
#include "corvane_zelqa_compiler/operations/array_enumeration.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/shared_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using typing::RowsShape;

// The typing evidence picks the conversion, not the kind of the value at hand: the value is then
// converted to what the evidence says, and a conversion failure is returned to the caller.
bool describes_tensor(const typing::TensorLikeSpec& spec) { return spec.is_tensor(); }

// Positions become integers as unsigned-to-signed casts do.
EvalValue position_value(std::uint64_t p) { return EvalValue::constant(ast::Number(static_cast<std::int64_t>(p))); }

// A tuple whatever the number of positions: index [3] gives the one-item tuple (3), not the
// integer 3. ndenumerate() calls this directly and so keeps tuples for one axis, while indices()
// goes through index_value.
EvalValue index_tuple(model::IndexView index) {
  std::vector<EvalValue> items;
  items.reserve(index.size());
  for (std::uint64_t p : index) items.push_back(position_value(p));
  return EvalValue::tuple(std::move(items));
}

// The value of one index in indices(): its single position when the array
// is described with one axis, else the tuple of its positions.
EvalValue index_value(model::IndexView index, bool one_axis) {
  if (!one_axis) return index_tuple(index);
  // Guards the read of index[0] below: an empty index would be read out of bounds, and a longer
  // one would silently lose its other positions.
  if (index.size() != 1)
    throw InternalError("an index of " + std::to_string(index.size()) +
                        " positions of an array described with one axis");
  return position_value(index[0]);
}

// Marked as not returning, so that the code after a failed check, such as the dereference of an
// empty optional, is known to be unreachable.
[[noreturn]] void contradicts_evidence(const std::string& what) {
  throw InternalError("the operand of rows() " + what);
}

// Each case checks the value against the evidence before using it, so a mismatch throws an
// internal error and does not come back as a compile error of the user's model.
EvalResult<TensorValue> tensor_rows(RowsShape shape, TensorValue t) {
  switch (shape) {
    case RowsShape::ZeroDim: {
      std::optional<EvalValue> x = t.as_scalar();
      if (!x) contradicts_evidence("was described without axes but has " + std::to_string(t.ndim()));
      return TensorValue::from_vec({std::move(*x)});
    }
    case RowsShape::OneDim:
      if (t.ndim() != 1) contradicts_evidence("was described with one axis but has " + std::to_string(t.ndim()));
      return t;
    case RowsShape::AtLeastTwoDim:
      if (t.ndim() < 2) contradicts_evidence("was described with two or more axes but has " + std::to_string(t.ndim()));
      // For shape [2, 3] the result has two elements, each a Tensor value of shape [3]. With at
      // least two axes a row still has an axis of its own, so wrapping it as a tensor fits.
      return std::move(t).rows().map<EvalValue>([](TensorValue&& row) { return EvalValue::tensor(std::move(row)); });
  }
  throw InternalError("unknown rows shape");
}

EvalResult<TensorValue> jagged_rows(RowsShape shape, JaggedValue j) {
  switch (shape) {
    case RowsShape::ZeroDim: {
      std::optional<EvalValue> x = j.root_element();
      if (!x) contradicts_evidence("was described as a single element but its root is not a leaf");
      return TensorValue::from_vec({std::move(*x)});
    }
    case RowsShape::OneDim: {
      if (j.dim() != 1) contradicts_evidence("was described with one level but has " + std::to_string(j.dim()));
      // The depth is already known to be one here; what can still fail is the conversion to a
      // dense array, and that is returned as a compile error, unlike the contradictions around it.
      auto dense = model::from_jagged(std::move(j));
      if (!dense.ok()) return err(from_conversion_error(std::move(dense).error()));
      return std::move(dense).value();
    }
    case RowsShape::AtLeastTwoDim: {
      if (j.dim() < 2) contradicts_evidence("was described with two or more levels but has " + std::to_string(j.dim()));
      // The depth check above does not prove that the root has children, so the empty root is
      // settled before the rows are asked for.
      const model::JaggedNode root = j.node_at({});
      // A root that holds nothing has no rows.
      if (root.is_empty()) return TensorValue::from_vec({});
      std::optional<model::DelayedArray<JaggedValue>> rows = j.rows();
      if (!rows) contradicts_evidence("was described with two or more levels but its root is a leaf");
      return std::move(*rows).map<EvalValue>([](JaggedValue&& row) { return EvalValue::jagged(std::move(row)); });
    }
  }
  throw InternalError("unknown rows shape");
}

// The indices of a tensor as a one-axis array: index i is the i-th index
// in row-major order, computed when it is read.
EvalResult<TensorValue> tensor_indices(const TensorValue& t, bool one_axis) {
  if (one_axis && t.ndim() != 1)
    throw InternalError("indices() of a tensor described with one axis but having " + std::to_string(t.ndim()));
  // The count is both the length of the result and the bound for reads, so it is needed up front:
  // shape [2, 3] gives 6. The checked product keeps an overflow from passing as a small length.
  auto count = model::checked_element_count(t.shape());
  if (!count.ok()) return err(from_conversion_error(std::move(count).error()));
  const std::uint64_t n = count.value();
  // The closure holds the lengths by value and not the tensor, so it outlives the operand and
  // reading an index can't compute an element.
  return TensorValue::from_fn(model::ArrayDims{n}, [dims = t.shape(), n, one_axis](model::IndexView at) {
    // With a zero-length axis n is 0 and every read stops here, before the remainder below could
    // divide by zero.
    if (at.size() != 1 || at[0] >= n) throw InternalError("an index outside the indices of a tensor was read");
    // Row-major: the last axis varies fastest. Every length is positive
    // here, since an array with a zero-length axis has no index to read.
    model::ArrayIndex index(dims.size(), 0);
    // Peels positions off from the last axis. For lengths [2, 3] and position 4: 4 % 3 = 1 for
    // axis 1, 4 / 3 = 1 remains, then 1 % 2 = 1 for axis 0, giving index (1, 1).
    std::uint64_t rest = at[0];
    // The test comes before the decrement, so the unsigned counter visits axis 0 and then stops.
    // Without axes the body never runs and the index stays empty.
    for (std::size_t k = dims.size(); k-- > 0;) {
      index[k] = rest % dims[k];
      rest /= dims[k];
    }
    return index_value(model::IndexView(index.data(), index.size()), one_axis);
  });
}

// The leaf paths of a jagged array, depth first; their values are made
// when they are read. The walk asks the structure only, never an element.
TensorValue jagged_indices(const JaggedValue& j, bool one_axis) {
  // Unlike a tensor's indices, leaf paths can't be worked out from a position, and their number is
  // known only after the walk, so the whole list is collected now.
  std::vector<model::ArrayIndex> paths;
  auto walk = j.indices().into_elements();
  while (std::optional<model::ArrayIndex> p = walk.next()) {
    // Checked during the walk, so a contradiction shows when indices() is evaluated and not at
    // some later read.
    if (one_axis && p->size() != 1)
      throw InternalError("indices() of a jagged array described with one level reached a leaf at depth " +
                          std::to_string(p->size()));
    paths.push_back(std::move(*p));
  }
  // Taken before the list is moved into the closure below; the order in which the arguments of
  // that call are evaluated is unspecified, so asking the list for its size there could find it
  // empty.
  const std::uint64_t n = paths.size();
  return TensorValue::from_fn(model::ArrayDims{n}, [paths = model::make_shared_value(std::move(paths)),
                                                    one_axis](model::IndexView at) {
    const auto& all = paths->value;
    if (at.size() != 1 || at[0] >= all.size())
      throw InternalError("an index outside the indices of a jagged array was read");
    const model::ArrayIndex& p = all[at[0]];
    return index_value(model::IndexView(p.data(), p.size()), one_axis);
  });
}

}  // namespace

EvalResult<TensorValue> eval_rows(const typing::RowsDict& dict, EvalValue value) {
  if (describes_tensor(dict.original_array)) {
    auto t = into_tensor(std::move(value));
    if (!t.ok()) return err(std::move(t).error());
    return tensor_rows(dict.shape, std::move(t).value());
  }
  auto j = into_jagged_array(std::move(value));
  if (!j.ok()) return err(std::move(j).error());
  return jagged_rows(dict.shape, std::move(j).value());
}

EvalResult<SetValue> eval_indices(const typing::IndicesDict& dict, EvalValue value) {
  // Comes from the described shape; the helpers check the value against it. Only exactly one axis
  // gives integers: two axes give pairs, and none gives the empty tuple.
  const bool one_axis = dict.original_array.shape().size() == 1;
  if (describes_tensor(dict.original_array)) {
    auto t = into_tensor(std::move(value));
    if (!t.ok()) return err(std::move(t).error());
    auto indices = tensor_indices(t.value(), one_axis);
    if (!indices.ok()) return err(std::move(indices).error());
    return set::from_tensor(std::move(indices).value());
  }
  auto j = into_jagged_array(std::move(value));
  if (!j.ok()) return err(std::move(j).error());
  return set::from_tensor(jagged_indices(j.value(), one_axis));
}

EvalResult<EvalValue> eval_ndenumerate(const typing::NDEnumerateDict& dict, EvalValue value) {
  if (describes_tensor(dict.original_array)) {
    auto t = into_tensor(std::move(value));
    if (!t.ok()) return err(std::move(t).error());
    const TensorValue& operand = t.value();
    // The closure keeps the operand's element function itself, because the operand is a local that
    // is gone by the time elements are read.
    return EvalValue::tensor(TensorValue::from_fn(operand.shape(), [inner = operand.element_fn()](model::IndexView at) {
      // Lazy arrays built on each other call one another's element functions, so the stack is
      // checked before going one call deeper.
      model::check_element_call_stack();
      EvalValue x = inner->call(at);
      // In a one-axis array with 7 at position 3 this element is ((3), 7): the index is a tuple
      // even where indices() would give the integer 3.
      return EvalValue::tuple({index_tuple(at), std::move(x)});
    }));
  }
  auto j = into_jagged_array(std::move(value));
  if (!j.ok()) return err(std::move(j).error());
  // The mapping keeps the nesting and hands each leaf its full path, so the index needs no
  // separate walk.
  return EvalValue::jagged(std::move(j).value().map_with_path<EvalValue>([](model::IndexPath path, EvalValue&& x) {
    return EvalValue::tuple({index_tuple(path), std::move(x)});
  }));
}

}  // namespace corvane::compiler
