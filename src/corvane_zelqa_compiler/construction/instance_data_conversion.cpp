// Instance-data conversion into stored placeholder values.
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/nd_array.h"
#include "corvane_model/array_shape.h"
#include "corvane_zelqa_compiler/construction/converted_value_source.h"
#include "corvane_zelqa_compiler/construction/dict_key_checks.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "support/internal_error.h"

namespace corvane::compiler {

using model::ElementValue;
using model::PlaceholderValue;
using model::ResolvedDtype;
using typing::ConversionError;

namespace {

// The first natural number that std::int64_t cannot hold; a plain cast of it or anything larger
// would not keep the value.
constexpr std::uint64_t kTwo63 = std::uint64_t{1} << 63;

// ---------------------------------------------------------------------------
// Elements

bool is_numeric(const ResolvedDtype& t) {
  // Category labels and tuples are the types left out. convert_number_element throws on those, so
  // callers holding a bare number ask here first.
  return std::holds_alternative<ast::ScalarKind>(t.v) || std::holds_alternative<ResolvedDtype::RangeNat>(t.v);
}

// A natural number as the stored signed integer. Only a float can be 2^63
// or more; it fails as that float fails to become a signed integer.
ConversionResult<ElementValue> stored_natural(const ast::Number& n, std::uint64_t v) {
  // Below 2^63 the cast at the end keeps the value. From there on the number is sent through
  // number_as_integer only to obtain its error, so a result without one breaks the assumption and
  // throws.
  if (v >= kTwo63) {
    auto i = number_as_integer(n);
    if (!i.ok()) return err(std::move(i).error());
    throw InternalError("a natural number of 2^63 or more passed the signed conversion");
  }
  return ElementValue::scalar(ast::Number(static_cast<std::int64_t>(v)));
}

ConversionResult<ElementValue> convert_label(const ResolvedDtype::CategoryLabel& c, InstanceDataSource& source) {
  // The label is read before the definition is looked at, so a failed read is reported ahead of a
  // missing label set.
  auto read = source.label();
  if (!read.ok()) return err(std::move(read).error());
  if (c.def == nullptr) throw InternalError("a category-label element type without its labels");
  const model::CategoryLabelSet& labels = c.def->labels;
  // The label is moved out only once it is known to be in the set; on the failing path it is still
  // needed for the message.
  if (labels.count(read.value()) != 0) return ElementValue::label(std::move(read).value());
  // The labels follow the iteration order of the set, each in its debug form, so three of them
  // read "one of {x, y, z}" and an empty set gives "one of {}".
  std::string range = "one of {";
  bool first = true;
  for (const model::PrimValue& p : labels) {
    if (!first) range += ", ";
    first = false;
    range += ast::debug(p);
  }
  range += "}";
  return err(ConversionError::value_out_of_range(ast::debug(read.value()), std::move(range)));
}

// Any element type but a tuple.
ConversionResult<ElementValue> convert_leaf(const ResolvedDtype& type, InstanceDataSource& source) {
  // A tuple type must not get here: it would be read as a number and then make
  // convert_number_element throw. convert_element_value keeps tuples on its own stack and hands
  // over only their non-tuple components.
  if (const auto* c = std::get_if<ResolvedDtype::CategoryLabel>(&type.v)) return convert_label(*c, source);
  auto n = source.number();
  if (!n.ok()) return err(std::move(n).error());
  return convert_number_element(type, n.value());
}

// A number met where an element of any type is expected (an array of
// numbers handed over as compact storage): numeric types take it directly,
// the others read it as a converted number.
ConversionResult<ElementValue> convert_stored_number(const ResolvedDtype& type, const ast::Number& n) {
  if (is_numeric(type)) return convert_number_element(type, n);
  // Wrapping the number as a source lets a label type ask it for a label and a tuple type ask it
  // for a list, so the value or the error comes from the same path as for any other source.
  ConvertedValueSource source(PlaceholderValue::scalar(ElementValue::scalar(n)));
  return convert_element_value(type, source);
}

// A stored element converted again (the value form of element conversion).
ConversionResult<ElementValue> convert_stored_element(const ResolvedDtype& type, const ElementValue& e) {
  // A stored number skips the wrapper when the type is numeric; labels and tuples go through a
  // source again.
  if (const auto* n = std::get_if<ast::Number>(&e.v)) return convert_stored_number(type, *n);
  ConvertedValueSource source(PlaceholderValue::scalar(e));
  return convert_element_value(type, source);
}

// The numbers of compact storage checked against a numeric element type:
// the same storage when every number stays as it is, else new integer
// storage. The first failing number in row-major order is the result.
ConversionResult<model::NumericStorage> convert_numeric_storage(const model::NumericStorage& s,
                                                                const ResolvedDtype& type) {
  const auto* kind = std::get_if<ast::ScalarKind>(&type.v);
  // Float accepts every number unchanged, so integer storage stays integer storage here and is not
  // turned into floats.
  if (kind != nullptr && *kind == ast::ScalarKind::Float) return s;
  if (s.kind() == model::NumericStorage::Kind::Integer) {
    // Integer storage for an integer element needs no look at the numbers. What goes on to the
    // loop is binary, natural or a bounded range.
    if (kind != nullptr && *kind == ast::ScalarKind::Integer) return s;
    // The loop only looks for a failure, because an accepted integer converts to itself. With a
    // bound of 5, the numbers 0, 4 give back the same storage, while 0, 5 fail at the 5.
    for (std::int64_t i : s.integer_data()) {
      auto r = convert_number_element(type, ast::Number(i));
      if (!r.ok()) return err(std::move(r).error());
    }
    return s;
  }
  // Float storage with a non-float type: each accepted number changes from a float to an integer,
  // so the data has to be rebuilt.
  std::vector<std::int64_t> out;
  out.reserve(s.float_data().size());
  for (double x : s.float_data()) {
    auto r = convert_number_element(type, ast::Number(x));
    if (!r.ok()) return err(std::move(r).error());
    // The inner std::get relies on convert_number_element producing a std::int64_t for every
    // numeric type except Float, which returned at the top. Another result kind would make it
    // throw.
    out.push_back(std::get<std::int64_t>(std::get<ast::Number>(r.value().v).value()));
  }
  return model::NumericStorage::integers(s.shape(), std::move(out));
}

// ---------------------------------------------------------------------------
// Shapes

std::string suffix_text(const ExpectedShape& s, std::size_t from) {
  // Text of the declared lengths from axis `from` inward, used when an item nested `from` levels
  // deep does not fit. `from` must not exceed the number of axes, or the iterator range is
  // invalid.
  return expected_shape_text(ExpectedShape(s.begin() + static_cast<std::ptrdiff_t>(from), s.end()));
}

// Compares an item nested `from` levels deep with the axes it has to fill; the number of axes must
// agree as well as the lengths.
bool suffix_matches(const ExpectedShape& s, std::size_t from, std::span<const std::uint64_t> actual) {
  return shape_matches(ExpectedShape(s.begin() + static_cast<std::ptrdiff_t>(from), s.end()), actual);
}

std::vector<std::size_t> to_nd_shape(std::span<const std::uint64_t> dims) {
  return std::vector<std::size_t>(dims.begin(), dims.end());
}

// The elements of an object array converted in row-major order.
ConversionResult<std::vector<ElementValue>> convert_array_elements(const ResolvedDtype& type, SourceArray& a) {
  std::vector<ElementValue> out;
  // Two forms of the same array: compact numbers, or one source per element. Both yield the
  // elements in row-major order, which the callers rely on when they pair them with a shape.
  if (a.numbers) {
    const model::NumericStorage& s = *a.numbers;
    // The cursor walks the storage's own shape while callers use a.shape, so a difference would
    // put elements at the wrong index.
    if (model::ArrayDims(s.shape()) != a.shape) throw InternalError("an array's numbers do not have its shape");
    out.reserve(s.size());
    for (model::IndexCursor c(s.shape()); !c.done(); c.advance()) {
      auto r = convert_stored_number(type, s.at(c.index()));
      if (!r.ok()) return err(std::move(r).error());
      out.push_back(std::move(r).value());
    }
    return out;
  }
  auto count = model::element_count(a.shape);
  // The items carry no index of their own, so their number must equal the product of the lengths
  // for the row-major order to mean anything.
  if (!count || *count != a.items.size()) throw InternalError("an object array's items do not fill its shape");
  out.reserve(a.items.size());
  for (SourcePtr& item : a.items) {
    auto r = convert_element_value(type, *item);
    // Each source is released as soon as it has been read, so the sources and the converted
    // elements of a large array are not all held together.
    item.reset();
    if (!r.ok()) return err(std::move(r).error());
    out.push_back(std::move(r).value());
  }
  return out;
}

// ---------------------------------------------------------------------------
// Dense arrays

// A list whose items are arrays being converted one level further in.
struct ArrayFrame {
  // Entries before `next` have been moved out and are null.
  std::vector<SourcePtr> items;
  std::size_t next = 0;
  // The axis this list runs along; its items are converted at level + 1.
  std::size_t level = 0;
  std::optional<model::ArrayDims> common;  // the first item's shape
  // Set when a later item's shape differs from the first. It is reported only after the last item,
  // so an element that fails to convert in a later item is the error that comes out.
  bool mismatch = false;
};

// Done means the item is fully converted and its result handed back; Pushed means it became the
// new top frame and its result will reach the parent when that frame closes.
enum class Visit : std::uint8_t { Done, Pushed };

// Converts nested lists and arrays into one array by depth-first descent with its own stack, so
// deep nesting does not use up the call stack. Elements go straight into one row-major vector
// while the frames track only shapes. An object serves a single run, since run moves the elements
// out, and the declared shape needs at least one axis because visit reads shape_[level].
class ArrayConversion {
 public:
  ArrayConversion(const ResolvedDtype& element, const ExpectedShape& shape) : element_(element), shape_(shape) {}

  // For the label lists [[a, b], [c, d], [e, f]] the root is pushed with 3 items and each item
  // reports the shape {2}. Closing the root appends 3, giving {2, 3}, which is reversed to the
  // shape [3, 2]; its count of 6 must equal the number of collected elements.
  ConversionResult<PlaceholderValue> run(InstanceDataSource& root) {
    model::ArrayDims top;
    std::optional<model::NumericStorage> compact;
    auto first = visit(root, 0, top, &compact);
    if (!first.ok()) return err(std::move(first).error());
    // Compact storage brings its own shape and leaves `top` and the collected elements empty, so
    // it has to be returned before the count check.
    if (compact) return PlaceholderValue::numeric_array(std::move(*compact));
    // A root finished at once reports its shape innermost axis first. A pushed root leaves `top`
    // empty here, and the loop fills it when the last frame closes.
    if (first.value() == Visit::Done) std::reverse(top.begin(), top.end());
    while (!stack_.empty()) {
      ArrayFrame& f = stack_.back();
      if (f.next == f.items.size()) {
        // The lists [[a, b], [c]] record the shapes {2} and {1} and fail here, once both have been
        // converted.
        if (f.mismatch) return err(ConversionError::shape_error("incompatible shapes"));
        // Shapes travel innermost axis first, so adding the outer axis
        // costs O(1) however many axes there are.
        model::ArrayDims shape = f.common ? std::move(*f.common) : model::ArrayDims{};
        // The list's own length is the outer axis and so goes last. It is read before pop_back,
        // which destroys the frame.
        shape.push_back(f.items.size());
        stack_.pop_back();
        if (stack_.empty()) {
          top.assign(shape.rbegin(), shape.rend());
          break;
        }
        record(stack_.back(), std::move(shape));
        continue;
      }
      // The item is moved into a local because visit may push a frame, and the reallocation would
      // invalidate `f` and anything reached through it.
      SourcePtr item = std::move(f.items[f.next++]);
      // Read from the frame now, as `f` may dangle after the call to visit.
      const std::size_t level = f.level + 1;
      model::ArrayDims child;
      auto step = visit(*item, level, child, nullptr);  // may grow the stack
      item.reset();
      if (!step.ok()) return err(std::move(step).error());
      // The parent is looked up again instead of using `f`. With Done nothing was pushed, so the
      // top frame is still the one the item came from.
      if (step.value() == Visit::Done) record(stack_.back(), std::move(child));
    }
    auto count = model::checked_element_count(top);
    if (!count.ok()) return err(std::move(count).error());
    // Each recorded shape must account for exactly the elements appended while it was built;
    // from_shape_vec pairs the two by position.
    if (count.value() != out_.size()) throw InternalError("converted array elements do not fill its shape");
    auto array = ast::NdArray<ElementValue>::from_shape_vec(to_nd_shape(top), std::move(out_));
    if (!array.ok()) throw InternalError("converted array elements do not fill its shape");
    return PlaceholderValue::element_array(model::make_shared_value(std::move(array).value()));
  }

 private:
  // The first item sets the shape and the others are compared with it. The flag is not cleared
  // again, so one odd item is enough to refuse the list.
  static void record(ArrayFrame& f, model::ArrayDims shape) {
    if (!f.common) {
      f.common = std::move(shape);
    } else if (*f.common != shape) {
      f.mismatch = true;
    }
  }

  // Converts the item at `level` (its expected shape is the declared
  // lengths from there on): an object array or compact numbers as a whole,
  // a list of elements at the last level, else a list of items one level
  // further in, which is pushed. A converted item's shape comes back
  // innermost axis first. The top level may hand back compact storage.
  ConversionResult<Visit> visit(InstanceDataSource& src, std::size_t level, model::ArrayDims& shape,
                                std::optional<model::NumericStorage>* compact) {
    // At least 1 for every call: lists at the last axis are finished below instead of pushed, so
    // no item is visited past it.
    const std::size_t remaining = shape_.size() - level;
    // Asked before the list form and at every level, so a list may hold whole arrays as its rows.
    if (auto a = src.object_array()) {
      // With the declared shape [None, 3], a row of shape [3] passes at level 1. A row of shape
      // [4] fails from "array of shape [4]" to "array of shape [Some(3)]".
      if (!suffix_matches(shape_, level, a->shape)) {
        return conversion_failure("array of shape " + actual_shape_text(a->shape), "array of shape " + suffix_text(shape_, level));
      }
      // Only the root passes `compact`. Rows further in share one element vector with their
      // siblings, so their numbers have to be unpacked.
      if (compact != nullptr && a->numbers && is_numeric(element_)) {
        auto s = convert_numeric_storage(*a->numbers, element_);
        if (!s.ok()) return err(std::move(s).error());
        *compact = std::move(s).value();
        // `shape` stays untouched on this path; run returns the storage without reading it.
        return Visit::Done;
      }
      auto elements = convert_array_elements(element_, *a);
      if (!elements.ok()) return err(std::move(elements).error());
      append(std::move(elements).value());
      // Reversed to innermost axis first, the order in which record compares shapes and run
      // extends them.
      shape.assign(a->shape.rbegin(), a->shape.rend());
      return Visit::Done;
    }
    if (is_numeric(element_)) {
      // An array with another number of axes is not refused here but falls through to the list
      // path, which decides what it makes of it.
      if (auto s = src.numeric_array(); s && s->shape().size() == remaining) {
        // The checks of the list path, in its order: the given lengths from
        // the outermost axis in, then the elements. Past an axis of length
        // 0 the list path sees no row, so it takes the declared lengths and
        // refuses an axis declared without one; the array does the same.
        const model::ArrayDims& dims = s->shape();
        for (std::size_t j = 0; j < remaining; ++j) {
          const auto& given = shape_[level + j];
          // For the declared shape [2, 3] and an array of shape [2, 4], axis 0 passes and axis 1
          // fails from "list of length 4" to "array of shape [Some(3)]".
          if (given && *given != dims[j]) {
            return conversion_failure("list of length " + std::to_string(dims[j]), "array of shape " + suffix_text(shape_, level + j));
          }
          // With [None, None] declared, an array of shape [0, 5] is refused at axis 0 because axis
          // 1 has no declared length. An array of shape [4, 0] passes, as nothing follows its
          // empty axis.
          if (dims[j] == 0 && !later_lengths_given(level + j))
            return err(ConversionError::shape_error("unsupported operation"));
        }
        auto converted = convert_numeric_storage(*s, element_);
        if (!converted.ok()) return err(std::move(converted).error());
        if (compact != nullptr) {
          *compact = std::move(converted).value();
          return Visit::Done;
        }
        const model::NumericStorage& c = converted.value();
        // Below the root the accepted numbers are unpacked in row-major order behind those of the
        // earlier rows.
        out_.reserve(out_.size() + c.size());
        for (model::IndexCursor cur(c.shape()); !cur.done(); cur.advance())
          out_.push_back(ElementValue::scalar(c.at(cur.index())));
        shape.assign(dims.rbegin(), dims.rend());
        return Visit::Done;
      }
    }
    auto items = src.list();
    if (!items.ok()) return err(std::move(items).error());
    std::vector<SourcePtr>& list = items.value();
    const auto& given = shape_[level];
    // The length is checked before any item is converted, so a wrong length is reported ahead of a
    // bad element.
    if (given && *given != list.size()) {
      return conversion_failure("list of length " + std::to_string(list.size()), "array of shape " + suffix_text(shape_, level));
    }
    // At the last axis the items are elements. An element that is itself a list is left to
    // convert_element_value, which reads it as a tuple if the type is one.
    if (remaining == 1) {
      out_.reserve(out_.size() + list.size());
      for (SourcePtr& item : list) {
        auto r = convert_element_value(element_, *item);
        item.reset();
        if (!r.ok()) return err(std::move(r).error());
        out_.push_back(std::move(r).value());
      }
      shape = {list.size()};
      return Visit::Done;
    }
    if (list.empty()) {
      // No row gives the lengths of the axes further in: only the declared
      // ones can, and an empty list is the empty array of that shape.
      if (!later_lengths_given(level)) return err(ConversionError::shape_error("unsupported operation"));
      // After the check above every length read here is present. For [None, 3, 2] and an empty
      // list at level 0 the loop pushes 2 and 3, then 0 is added, which run reverses to [0, 3, 2].
      shape.clear();
      for (std::size_t j = shape_.size(); j-- > level + 1;) shape.push_back(*shape_[j]);
      shape.push_back(0);
      return Visit::Done;
    }
    // The items now belong to the frame, and run releases `src` right after this returns, so they
    // have to stay usable without the source that listed them. Pushing also invalidates references
    // to other frames.
    stack_.push_back(ArrayFrame{std::move(list), 0, level, std::nullopt, false});
    return Visit::Pushed;
  }

  // Whether every axis after `axis` has a declared length.
  bool later_lengths_given(std::size_t axis) const {
    // For the last axis the loop has nothing to look at and the answer is true.
    for (std::size_t j = axis + 1; j < shape_.size(); ++j)
      if (!shape_[j]) return false;
    return true;
  }

  void append(std::vector<ElementValue> elements) {
    // The first batch is taken over whole, which spares moving the elements one by one when the
    // root is a single array.
    if (out_.empty()) {
      out_ = std::move(elements);
      return;
    }
    out_.reserve(out_.size() + elements.size());
    for (ElementValue& e : elements) out_.push_back(std::move(e));
  }

  // Both references must outlive the object; convert_placeholder_value takes them from the spec
  // and finishes the run within one expression.
  const ResolvedDtype& element_;
  const ExpectedShape& shape_;
  // The lists still open, outermost first; the top one is being read.
  std::vector<ArrayFrame> stack_;
  std::vector<ElementValue> out_;  // every element so far, row-major
};

// ---------------------------------------------------------------------------
// Jagged arrays

using Nested = model::NestedVec<ElementValue>;

// The leaves of a stored record converted again, the nesting kept.
ConversionResult<Nested> convert_nested_leaves(const Nested& data, const ResolvedDtype& type) {
  // A lone leaf has no children to walk, so it is handled before the stack is set up.
  if (data.is_leaf()) {
    auto r = convert_stored_element(type, data.leaf_value());
    if (!r.ok()) return err(std::move(r).error());
    return Nested::leaf(std::move(r).value());
  }
  // One open list: `from` points into the input record, `next` is the child to read, and `built`
  // holds the converted children so far.
  struct Frame {
    const Nested::List* from;
    std::size_t next;
    Nested::List built;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{&data.children(), 0, {}});
  for (;;) {
    Frame& f = stack.back();
    // A finished list becomes a node of its parent. For [[a], [b, c]], the node [a] joins the root
    // before [b, c] is opened, so the order of the children is kept. An empty list closes on its
    // first turn as an empty node.
    if (f.next == f.from->size()) {
      Nested node = Nested::list(std::move(f.built));
      stack.pop_back();
      if (stack.empty()) return node;
      stack.back().built.push_back(std::move(node));
      continue;
    }
    // Refers into the input record and not into the stack, so it survives a push.
    const Nested& child = (*f.from)[f.next++];
    if (child.is_leaf()) {
      auto r = convert_stored_element(type, child.leaf_value());
      if (!r.ok()) return err(std::move(r).error());
      f.built.push_back(Nested::leaf(std::move(r).value()));
      continue;
    }
    // Built completely before the push, since `f` may be invalid afterwards and is not used again
    // in this turn.
    Frame next{&child.children(), 0, {}};
    next.built.reserve(child.children().size());
    stack.push_back(std::move(next));
  }
}

// Unlike ArrayFrame it keeps no common shape: sibling lists may differ in length, so the converted
// children themselves are kept as a tree.
struct JaggedFrame {
  std::vector<SourcePtr> items;
  std::size_t next = 0;
  std::size_t level = 0;
  Nested::List children;
};

// Uses the same stack scheme as ArrayConversion but builds a tree instead of a flat vector. The
// number of axes is fixed by the declared shape, and a finished node is attached to the frame
// below it.
class JaggedConversion {
 public:
  JaggedConversion(const ResolvedDtype& element, const ExpectedShape& shape) : element_(element), shape_(shape) {}

  ConversionResult<PlaceholderValue> run(InstanceDataSource& root) {
    Nested data;
    auto first = visit(root, 0, data);
    if (!first.ok()) return err(std::move(first).error());
    while (!stack_.empty()) {
      JaggedFrame& f = stack_.back();
      if (f.next == f.items.size()) {
        Nested node = Nested::list(std::move(f.children));
        stack_.pop_back();
        if (stack_.empty()) {
          data = std::move(node);
          break;
        }
        stack_.back().children.push_back(std::move(node));
        continue;
      }
      // Taken out of the frame, together with the level, before visit can push and invalidate `f`.
      SourcePtr item = std::move(f.items[f.next++]);
      const std::size_t level = f.level + 1;
      Nested child;
      auto step = visit(*item, level, child);  // may grow the stack
      item.reset();
      if (!step.ok()) return err(std::move(step).error());
      if (step.value() == Visit::Done) stack_.back().children.push_back(std::move(child));
    }
    // Every leaf sits exactly at the declared number of levels, whatever
    // the lengths of the lists: an empty first list does not decide it.
    auto record = model::JaggedArray::make(std::move(data), shape_.size());
    if (!record.ok()) return err(std::move(record).error());
    return PlaceholderValue::jagged(model::make_shared_value(std::move(record).value()));
  }

 private:
  ConversionResult<Visit> visit(InstanceDataSource& src, std::size_t level, Nested& out) {
    const std::size_t remaining = shape_.size() - level;
    // A stored record may stand for the whole value or for any sublist, and is compared with the
    // axes from this level inward.
    if (auto record = src.jagged_array()) {
      const model::JaggedArray& r = (*record)->value;
      ExpectedShape levels = jagged_shape(r);
      ExpectedShape expected(shape_.begin() + static_cast<std::ptrdiff_t>(level), shape_.end());
      // The record [[1], [2, 3]] has the shape [Some(2), None]. It fits [None, None] and [Some(2),
      // None] but not [None, Some(2)], since its inner lists have no common length.
      if (!shape_matches(expected, levels)) {
        return conversion_failure("jagged array of shape " + expected_shape_text(levels),
                    "jagged array of shape " + expected_shape_text(expected));
      }
      auto converted = convert_nested_leaves(r.data(), element_);
      if (!converted.ok()) return err(std::move(converted).error());
      out = std::move(converted).value();
      return Visit::Done;
    }
    if (auto a = src.object_array()) {
      // The number of axes is compared first, which gives a different text and keeps the indexing
      // of a->shape below in range. An array of shape [2, 3] where one axis is left fails from
      // "tensor of dimension 2" to "jagged array of dimension 1".
      if (a->shape.size() != remaining) {
        return conversion_failure("tensor of dimension " + std::to_string(a->shape.size()),
                    "jagged array of dimension " + std::to_string(remaining));
      }
      for (std::size_t j = 0; j < remaining; ++j) {
        const auto& given = shape_[level + j];
        if (given && *given != a->shape[j]) {
          return conversion_failure("tensor of shape " + actual_shape_text(a->shape),
                      "jagged array of shape " + suffix_text(shape_, level));
        }
      }
      auto elements = convert_array_elements(element_, *a);
      if (!elements.ok()) return err(std::move(elements).error());
      // The elements are put back under their shape so that from_array can split them into nested
      // lists, one level per axis.
      auto array = ast::NdArray<ElementValue>::from_shape_vec(to_nd_shape(a->shape), std::move(elements).value());
      if (!array.ok()) throw InternalError("converted array elements do not fill its shape");
      auto nested = Nested::from_array(array.value());
      if (!nested.ok()) return err(std::move(nested).error());
      out = std::move(nested).value();
      return Visit::Done;
    }
    // Elements are visited as items one level past the last axis, whereas ArrayConversion converts
    // them while still at that axis. The array forms are asked for first, so only a source
    // offering neither is read as an element.
    if (remaining == 0) {
      auto r = convert_element_value(element_, src);
      if (!r.ok()) return err(std::move(r).error());
      out = Nested::leaf(std::move(r).value());
      return Visit::Done;
    }
    auto items = src.list();
    if (!items.ok()) return err(std::move(items).error());
    // An empty list is pushed too; the next turn of run closes it as a node without children.
    JaggedFrame f{std::move(items).value(), 0, level, {}};
    f.children.reserve(f.items.size());
    stack_.push_back(std::move(f));
    return Visit::Pushed;
  }

  const ResolvedDtype& element_;
  const ExpectedShape& shape_;
  std::vector<JaggedFrame> stack_;
};

// ---------------------------------------------------------------------------
// Dictionaries

template <class Keys>
ConversionResult<model::DictMap<ElementValue>> convert_entries(std::vector<SourceDictEntry> entries,
                                                               const Keys& keys, const CategoryLabelTable& labels,
                                                               const ResolvedDtype& element) {
  // Equal keys: the first position, the last value (the earlier values are
  // never converted). Each key goes into the result once, with a number in
  // its place until it is checked; its value source waits beside it, at
  // the same position.
  model::DictMap<ElementValue> out;
  // Passing `entries` by value lets the keys and sources be moved out, so no key is stored twice.
  out.reserve(entries.size());
  std::vector<SourcePtr> values;
  values.reserve(entries.size());
  for (SourceDictEntry& e : entries) {
    const auto [it, inserted] = out.try_emplace(std::move(e.key), ElementValue::scalar(ast::Number(std::int64_t{0})));
    if (inserted) {
      values.push_back(std::move(e.value));
    } else {
      // The iterator's distance from the start is the key's insertion position, and `values` grows
      // only when a key is inserted, so the positions agree. For a: 1, b: 2, a: 3 the second `a`
      // finds position 0 and its source replaces the one for 1, leaving a: 3, b: 2.
      values[static_cast<std::size_t>(it - out.begin())] = std::move(e.value);
    }
  }
  entries.clear();
  // Entries are handled in order, the key before its value, so the first entry with a problem
  // decides the error, and a bad key hides a bad value beside it.
  for (std::size_t at = 0; at < values.size(); ++at) {
    auto it = out.begin() + static_cast<std::ptrdiff_t>(at);
    auto checked = check_dict_key(keys, labels, it->first);
    if (!checked.ok()) return err(std::move(checked).error());
    auto converted = convert_element_value(element, *values[at]);
    values[at].reset();
    if (!converted.ok()) return err(std::move(converted).error());
    // tsl::ordered_map gives only const access to the value through `->second`, so changing it
    // takes value(). Every placeholder number is overwritten before the map is returned; a failure
    // drops the whole map.
    it.value() = std::move(converted).value();
  }
  return out;
}

// `Keys` is a total or a partial key specification; its type selects the check_dict_key overload.
template <class Keys>
ConversionResult<PlaceholderValue> convert_dict(InstanceDataSource& source, const Keys& keys,
                                                const CategoryLabelTable& labels, const ResolvedDtype& element) {
  auto entries = source.dict();
  if (!entries.ok()) return err(std::move(entries).error());
  auto map = convert_entries(std::move(entries).value(), keys, labels, element);
  if (!map.ok()) return err(std::move(map).error());
  return PlaceholderValue::dict(model::make_shared_value(std::move(map).value()));
}

}  // namespace

// ---------------------------------------------------------------------------

ConversionResult<ElementValue> convert_number_element(const ResolvedDtype& type, ast::Number n) {
  // Dispatches on the type and returns the number in its stored form: an integer for every type
  // but Float. Label and tuple types are a caller's mistake and throw.
  if (const auto* range = std::get_if<ResolvedDtype::RangeNat>(&type.v)) {
    auto v = number_as_natural(n);
    if (!v.ok()) return err(std::move(v).error());
    // The bound is exclusive: with a bound of 3, the number 2 is stored and 3 is out of the range
    // "natural number less than 3". A bound of 0 accepts nothing.
    if (v.value() >= range->upper_bound) {
      return err(ConversionError::value_out_of_range(std::to_string(v.value()),
                                                     "natural number less than " +
                                                         std::to_string(range->upper_bound)));
    }
    // The original number goes along because stored_natural needs it to produce the error for 2^63
    // and above.
    return stored_natural(n, v.value());
  }
  const auto* kind = std::get_if<ast::ScalarKind>(&type.v);
  if (kind == nullptr) throw InternalError("a number converted as an element that is not a number");
  switch (*kind) {
    case ast::ScalarKind::Binary: {
      auto v = number_as_natural(n);
      if (!v.ok()) return err(std::move(v).error());
      // Only 0 and 1 pass; a 2 fails from "unsigned integer 2" to "binary value". The cast below
      // therefore cannot change the value.
      if (v.value() >= 2) return conversion_failure("unsigned integer " + std::to_string(v.value()), "binary value");
      return ElementValue::scalar(ast::Number(static_cast<std::int64_t>(v.value())));
    }
    case ast::ScalarKind::Natural: {
      auto v = number_as_natural(n);
      if (!v.ok()) return err(std::move(v).error());
      return stored_natural(n, v.value());
    }
    case ast::ScalarKind::Integer: {
      auto i = number_as_integer(n);
      if (!i.ok()) return err(std::move(i).error());
      return ElementValue::scalar(ast::Number(i.value()));
    }
    // Nothing to check: the number is returned as it came, an integer remaining an integer.
    case ast::ScalarKind::Float:
      break;
  }
  return ElementValue::scalar(n);
}

// Tuples are walked with a stack instead of recursion. For the type (Natural, (Natural, Natural))
// and the data [1, [2, 3]], 1 is stored in the outer frame, the inner frame collects 2 and 3, and
// on closing it is appended as the outer tuple's second component.
ConversionResult<ElementValue> convert_element_value(const ResolvedDtype& type, InstanceDataSource& source) {
  const auto* top = std::get_if<ResolvedDtype::Tuple>(&type.v);
  if (top == nullptr) return convert_leaf(type, source);
  // Tuples of tuples: one frame per open tuple.
  struct Frame {
    // Points into `type`, which must stay alive for the whole call.
    const std::vector<ResolvedDtype>* components;
    std::vector<SourcePtr> items;
    // Indexes both `components` and `items`; opening a tuple checks that the two have the same
    // length.
    std::size_t next;
    std::vector<ElementValue> done;
  };
  std::vector<Frame> stack;
  // Reads the source as a list and pushes a frame for it. An empty result means success; on an
  // error nothing has been pushed.
  auto open = [&stack](const ResolvedDtype::Tuple& t, InstanceDataSource& s) -> std::optional<ConversionError> {
    auto items = s.list();
    if (!items.ok()) return std::move(items).error();
    if (items.value().size() != t.components.size()) {
      return ConversionError::could_not_convert("tuple of length " + std::to_string(items.value().size()),
                                                "tuple of length " + std::to_string(t.components.size()));
    }
    Frame f{&t.components, std::move(items).value(), 0, {}};
    f.done.reserve(t.components.size());
    stack.push_back(std::move(f));
    return std::nullopt;
  };
  if (auto e = open(*top, source)) return err(std::move(*e));
  for (;;) {
    Frame& f = stack.back();
    // A tuple type without components closes here on its first turn, as an empty tuple.
    if (f.next == f.items.size()) {
      ElementValue value = ElementValue::tuple(std::move(f.done));
      stack.pop_back();
      if (stack.empty()) return value;
      stack.back().done.push_back(std::move(value));
      continue;
    }
    const ResolvedDtype& component = (*f.components)[f.next];
    // Moved out of the frame before the tuple branch can push, since `f` may dangle after that.
    // `component` lives in the type and stays valid.
    SourcePtr item = std::move(f.items[f.next]);
    ++f.next;
    if (const auto* inner = std::get_if<ResolvedDtype::Tuple>(&component.v)) {
      auto e = open(*inner, *item);  // may grow the stack
      item.reset();
      if (e) return err(std::move(*e));
      continue;
    }
    // Leaves do not touch the stack, so `f` is still valid when the result is appended.
    auto r = convert_leaf(component, *item);
    item.reset();
    if (!r.ok()) return err(std::move(r).error());
    f.done.push_back(std::move(r).value());
  }
}

// The specification of the keys decides how they are checked; duplicates, order and values are
// treated alike in both overloads.
ConversionResult<model::DictMap<ElementValue>> convert_dict_entries(std::vector<SourceDictEntry> entries,
                                                                    const model::TotalDictKeySpec& keys,
                                                                    const CategoryLabelTable& labels,
                                                                    const ResolvedDtype& element) {
  return convert_entries(std::move(entries), keys, labels, element);
}

ConversionResult<model::DictMap<ElementValue>> convert_dict_entries(std::vector<SourceDictEntry> entries,
                                                                    const model::PartialDictKeySpec& keys,
                                                                    const CategoryLabelTable& labels,
                                                                    const ResolvedDtype& element) {
  return convert_entries(std::move(entries), keys, labels, element);
}

ConversionResult<PlaceholderValue> convert_placeholder_value(const PlaceholderValueSpec& spec,
                                                             const CategoryLabelTable& labels, SourcePtr source) {
  // The source is owned by this call and released when it returns, so the result must not depend
  // on it.
  if (source == nullptr) throw InternalError("instance data converted without a source");
  return std::visit(
      [&](const auto& s) -> ConversionResult<PlaceholderValue> {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, PlaceholderValueSpec::Scalar>) {
          auto e = convert_element_value(s.element, *source);
          if (!e.ok()) return err(std::move(e).error());
          return PlaceholderValue::scalar(std::move(e).value());
        } else if constexpr (std::is_same_v<S, PlaceholderValueSpec::Array>) {
          // No axes means a single value. ArrayConversion cannot take this case, as it reads the
          // length of axis 0.
          if (s.shape.empty()) {
            auto e = convert_element_value(s.element, *source);
            if (!e.ok()) return err(std::move(e).error());
            return PlaceholderValue::scalar(std::move(e).value());
          }
          return ArrayConversion(s.element, s.shape).run(*source);
        } else if constexpr (std::is_same_v<S, PlaceholderValueSpec::Jagged>) {
          return JaggedConversion(s.element, s.shape).run(*source);
        } else {
          // Reached by whatever alternative is not named above, so a new kind of specification
          // needs its own branch before this one. `labels` is used only here, for checking keys.
          return convert_dict(*source, s.keys, labels, s.element);
        }
      },
      spec.v);
}

// An axis without a declared length accepts any length: [None, 3] accepts [7, 3] but neither [7,
// 4] nor [3].
bool shape_matches(const ExpectedShape& expected, std::span<const std::uint64_t> actual) {
  if (expected.size() != actual.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] && *expected[i] != actual[i]) return false;
  }
  return true;
}

bool shape_matches(const ExpectedShape& expected, const ExpectedShape& actual) {
  if (expected.size() != actual.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Compares the optionals themselves, so a declared length is not met by an axis whose actual
    // length is unknown.
    if (expected[i] && expected[i] != actual[i]) return false;
  }
  return true;
}

// Plain lengths, such as "[2, 3]", and "[]" for no axes.
std::string actual_shape_text(std::span<const std::uint64_t> shape) {
  std::string out = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(shape[i]);
  }
  return out + "]";
}

// Marks each axis as given or open, such as "[Some(2), None]", which sets it apart from the text
// of an actual shape in the same message.
std::string expected_shape_text(const ExpectedShape& shape) {
  std::string out = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) out += ", ";
    out += shape[i] ? "Some(" + std::to_string(*shape[i]) + ")" : "None";
  }
  return out + "]";
}

// Walks the record breadth first, one pass per axis, and gives an axis a length only if all lists
// at that depth agree. For [[1, 2], [3, 4, 5]] the root has 2 children, and the next lists have 2
// and 3, so the result is [Some(2), None]. The pointers refer into `record`, which is not changed.
ExpectedShape jagged_shape(const model::JaggedArray& record) {
  ExpectedShape out;
  std::vector<const Nested*> level{&record.data()};
  // One pass per axis keeps the result as long as the record's dimension, even when the lists run
  // out early.
  for (std::uint64_t l = 0; l < record.dim(); ++l) {
    std::optional<std::uint64_t> common;
    bool any = false;
    bool differ = false;
    std::vector<const Nested*> next;
    for (const Nested* n : level) {
      if (n->is_leaf()) continue;
      const Nested::List& children = n->children();
      if (!any) {
        common = children.size();
        any = true;
      } else if (*common != children.size()) {
        differ = true;
      }
      for (const Nested& c : children) next.push_back(&c);
    }
    // When no list exists at this depth, as below an empty list, `any` stays false and the axis
    // gets no length instead of 0.
    out.push_back(any && !differ ? common : std::nullopt);
    level = std::move(next);
  }
  return out;
}

}  // namespace corvane::compiler
