// A stand-in for Python instance data in the conversion tests: a small tree
// of numbers, texts, lists, dicts, object arrays and arrays of numbers read
// through the source interface with Python-like texts, so the conversion
// rules are tested without an interpreter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/category_label.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_model/resolved_dtype.h"
#include "corvane_zelqa_compiler/compiler/instance_data_source.h"
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"

namespace corvane::compiler::testing_data {

// Small factory functions build a tree of tagged values, and a source object reads that tree
// through the reader interface the conversion code calls. Reading a container wraps its children
// in sources of their own, so a nested value is converted by the same calls level by level. Lists
// and dicts hand their children over by move, so a source is read once as a list or dict, while
// the array readings copy and leave the tree as it was. Refused readings name the Python type of
// the value. The remaining helpers build element types, value specs and the expected failure
// texts.
struct Data;
struct DataEntry;

// Only the fields noted for `kind` mean something; the others keep their defaults and nothing
// checks them. The entry type holds a Data by value, so it can only be declared, not defined,
// before this struct.
struct Data {
  enum class Kind { Int, Float, Str, None, List, Dict, ObjArray, NumArray };
  Kind kind = Kind::None;
  std::int64_t i = 0;
  double f = 0;
  std::string s;
  // For an object array of shape {2, 3} the item at row r and column c is items[r * 3 + c].
  std::vector<Data> items;          // List, ObjArray (row-major)
  std::vector<DataEntry> entries;   // Dict
  // The product of the axes has to equal the number of stored elements, since `list()` computes
  // its indices from the shape.
  model::ArrayDims shape;           // ObjArray, NumArray
  std::vector<double> floats;       // NumArray of floats
  std::vector<std::int64_t> ints;   // NumArray of integers
  // Selects which of the two number vectors is read; rows cut from an array inherit it.
  bool int_array = false;
};

struct DataEntry {
  model::DictKey key;
  Data value;
};

inline Data I(std::int64_t i) {
  Data d;
  d.kind = Data::Kind::Int;
  d.i = i;
  return d;
}
inline Data F(double f) {
  Data d;
  d.kind = Data::Kind::Float;
  d.f = f;
  return d;
}
inline Data S(std::string s) {
  Data d;
  d.kind = Data::Kind::Str;
  d.s = std::move(s);
  return d;
}
// A default Data already has the None kind, so there is nothing to set.
inline Data None() { return Data{}; }
inline Data L(std::vector<Data> items) {
  Data d;
  d.kind = Data::Kind::List;
  d.items = std::move(items);
  return d;
}
inline Data D(std::vector<DataEntry> entries) {
  Data d;
  d.kind = Data::Kind::Dict;
  d.entries = std::move(entries);
  return d;
}
// Items come flat in row-major order and may be of any kind, even lists or texts; their number is
// not compared with the shape here.
inline Data Obj(model::ArrayDims shape, std::vector<Data> items) {
  Data d;
  d.kind = Data::Kind::ObjArray;
  d.shape = std::move(shape);
  d.items = std::move(items);
  return d;
}
inline Data NumF(model::ArrayDims shape, std::vector<double> values) {
  Data d;
  d.kind = Data::Kind::NumArray;
  d.shape = std::move(shape);
  d.floats = std::move(values);
  return d;
}
inline Data NumI(model::ArrayDims shape, std::vector<std::int64_t> values) {
  Data d;
  d.kind = Data::Kind::NumArray;
  d.shape = std::move(shape);
  d.ints = std::move(values);
  // Without this flag the readers would look in `floats`, which is empty here.
  d.int_array = true;
  return d;
}

// Both array kinds end in the default case, because Python shows the same class for an array of
// objects and one of numbers.
inline std::string type_text(const Data& d) {
  switch (d.kind) {
    case Data::Kind::Int:
      return "<class 'int'>";
    case Data::Kind::Float:
      return "<class 'float'>";
    case Data::Kind::Str:
      return "<class 'str'>";
    case Data::Kind::None:
      return "<class 'NoneType'>";
    case Data::Kind::List:
      return "<class 'list'>";
    case Data::Kind::Dict:
      return "<class 'dict'>";
    default:
      return "<class 'numpy.ndarray'>";
  }
}

// Reads a Data tree like the Python readers read objects. `bridge` turns
// the compact reading of arrays of numbers on; off, they read as lists.
class DataSource final : public InstanceDataSource {
 public:
  DataSource(Data d, bool bridge) : d_(std::move(d)), bridge_(bridge) {}
  static SourcePtr make(Data d, bool bridge = true) { return std::make_unique<DataSource>(std::move(d), bridge); }

  // An integer stays an integer: I(1) later prints as Scalar(Integer(1)) even when the element
  // type is float. An array is refused here even if it has no axes.
  SourceResult<ast::Number> number() override {
    if (d_.kind == Data::Kind::Int) return ast::Number(d_.i);
    if (d_.kind == Data::Kind::Float) return ast::Number(d_.f);
    return fail("scalar");
  }
  // Floats are refused as labels, also when their value is whole.
  SourceResult<model::PrimValue> label() override {
    if (d_.kind == Data::Kind::Int) return model::PrimValue::integer(d_.i);
    if (d_.kind == Data::Kind::Str) return model::PrimValue::string(d_.s);
    return fail("category label value");
  }
  SourceResult<std::vector<SourcePtr>> list() override {
    std::vector<SourcePtr> out;
    if (d_.kind == Data::Kind::List) {
      // The items are moved out, so a second call would give the same number of sources over
      // emptied values.
      for (Data& item : d_.items) out.push_back(make(std::move(item), bridge_));
      return out;
    }
    if (d_.kind == Data::Kind::NumArray || d_.kind == Data::Kind::ObjArray) {
      // An array without axes has no first axis to walk, and shape[0] below would read past the
      // end.
      if (d_.shape.empty()) return fail("vector");
      // Rows along the first axis.
      const std::uint64_t rows = d_.shape[0];
      model::ArrayDims inner(d_.shape.begin() + 1, d_.shape.end());
      // With zero rows the division is skipped. For shape {2, 3} the count is 6 and `per` is 3, so
      // row 1 takes the elements 3 to 5.
      const std::uint64_t per = rows == 0 ? 0 : count() / rows;
      for (std::uint64_t r = 0; r < rows; ++r) {
        Data row;
        // Along the last axis a row is the element itself, not an array without axes, so it can be
        // read as a number or a label.
        if (inner.empty()) {
          if (d_.kind == Data::Kind::ObjArray) {
            row = d_.items[r];
          } else {
            row = d_.int_array ? I(d_.ints[r]) : F(d_.floats[r]);
          }
        } else {
          // A row of a larger array stays an array of the same kind with one axis less, so the
          // next `list()` call walks it in the same way and its failures still name an array.
          row.kind = d_.kind;
          row.shape = inner;
          row.int_array = d_.int_array;
          for (std::uint64_t k = r * per; k < (r + 1) * per; ++k) {
            if (d_.kind == Data::Kind::ObjArray) {
              row.items.push_back(d_.items[k]);
            } else if (d_.int_array) {
              row.ints.push_back(d_.ints[k]);
            } else {
              row.floats.push_back(d_.floats[k]);
            }
          }
        }
        out.push_back(make(std::move(row), bridge_));
      }
      return out;
    }
    return fail("vector");
  }
  SourceResult<std::vector<SourceDictEntry>> dict() override {
    if (d_.kind != Data::Kind::Dict) return fail("dict");
    std::vector<SourceDictEntry> out;
    // The key is copied but the value is moved, as with list items.
    for (DataEntry& e : d_.entries) out.push_back(SourceDictEntry{e.key, make(std::move(e.value), bridge_)});
    return out;
  }
  std::optional<SourceArray> object_array() override {
    if (d_.kind != Data::Kind::ObjArray) return std::nullopt;
    SourceArray a;
    a.shape = d_.shape;
    // Items are copied here, so the same source can still be read by `list()` afterwards.
    for (const Data& item : d_.items) a.items.push_back(make(item, bridge_));
    return a;
  }
  std::optional<model::NumericStorage> numeric_array() override {
    // Having no value is not a failure: the caller is told that there is no compact form and can
    // use the other readings.
    if (!bridge_ || d_.kind != Data::Kind::NumArray) return std::nullopt;
    auto s = d_.int_array ? model::NumericStorage::integers(d_.shape, d_.ints)
                          : model::NumericStorage::floats(d_.shape, d_.floats);
    // Taking the value at once relies on the shape fitting the number of elements given to NumF or
    // NumI.
    return std::move(s).value();
  }

 private:
  Err<typing::ConversionError> fail(const char* to) {
    return err(typing::ConversionError::could_not_convert("Python object of type " + type_text(d_), to));
  }
  // Starting from 1 gives one element for a shape without axes; a zero axis makes the count 0.
  std::uint64_t count() const {
    std::uint64_t n = 1;
    for (std::uint64_t x : d_.shape) n *= x;
    return n;
  }
  Data d_;
  bool bridge_;
};

// Element types.
inline model::ResolvedDtype kind(ast::ScalarKind k) { return model::ResolvedDtype{k}; }
inline model::ResolvedDtype float_type() { return kind(ast::ScalarKind::Float); }
inline model::ResolvedDtype range_type(std::uint64_t bound) {
  return model::ResolvedDtype{model::ResolvedDtype::RangeNat{bound, nullptr}};
}
inline model::ResolvedDtype tuple_type(std::vector<model::ResolvedDtype> components) {
  return model::ResolvedDtype{model::ResolvedDtype::Tuple{std::move(components)}};
}
inline std::shared_ptr<const model::CategoryLabelDef> label_def(const std::string& name,
                                                               std::vector<model::PrimValue> labels) {
  auto def = std::make_shared<model::CategoryLabelDef>();
  def->name = Symbol::intern(name);
  for (auto& l : labels) def->labels.insert(std::move(l));
  return def;
}
inline model::ResolvedDtype label_type(std::shared_ptr<const model::CategoryLabelDef> def) {
  return model::ResolvedDtype{model::ResolvedDtype::CategoryLabel{std::move(def)}};
}

// Fixes the number of levels and leaves each length open; n = 0 gives the empty shape of a single
// value.
inline ExpectedShape free_axes(std::size_t n) { return ExpectedShape(n, std::nullopt); }

inline PlaceholderValueSpec array_spec(model::ResolvedDtype e, ExpectedShape shape) {
  return PlaceholderValueSpec{PlaceholderValueSpec::Array{std::move(e), std::move(shape)}};
}
inline PlaceholderValueSpec jagged_spec(model::ResolvedDtype e, ExpectedShape shape) {
  return PlaceholderValueSpec{PlaceholderValueSpec::Jagged{std::move(e), std::move(shape)}};
}
inline PlaceholderValueSpec scalar_spec(model::ResolvedDtype e) {
  return PlaceholderValueSpec{PlaceholderValueSpec::Scalar{std::move(e)}};
}

// The failure's message, or "ok" when the conversion succeeded.
template <class T>
std::string message_of(const ConversionResult<T>& r) {
  return r.ok() ? std::string("ok") : r.error().message();
}

// Tests compare whole messages, so this has to match the converter's wording letter by letter.
inline std::string could_not(const std::string& from, const std::string& to) {
  return "Could not convert value from " + from + " to " + to;
}

}  // namespace corvane::compiler::testing_data
