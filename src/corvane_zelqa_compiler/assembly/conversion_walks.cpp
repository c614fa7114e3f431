// Conversion walks for named functions and constraint families.
#include "corvane_zelqa_compiler/assembly/conversion_walks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "corvane_zelqa_compiler/eval/apply_to_items.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "corvane_zelqa_compiler/functions/normalize_comparison.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "support/prefault.h"

namespace corvane::compiler {

namespace {

// An element as an instance function: first as an arithmetic function
// (its own error for an Error element), then converted.
EvalResult<zelqa::Function> element_function(EvalValue value) {
  auto af = into_arithmetic_function(std::move(value));
  if (!af.ok()) return err(std::move(af).error());
  auto f = into_zelqa_function(af.value());
  if (!f.ok()) return err(from_conversion_error(std::move(f).error()));
  return std::move(f).value();
}

ConstraintSubscript index_items(model::IndexView index) {
  ConstraintSubscript out;
  out.reserve(index.size());
  for (std::uint64_t p : index) out.push_back(SubscriptItem::constant(ast::Number(static_cast<std::int64_t>(p))));
  return out;
}

zelqa::Equality instance_equality(Equality e) {
  return e == Equality::EqualToZero ? zelqa::Equality::EqualToZero : zelqa::Equality::LessThanOrEqualToZero;
}

EvalResult<ArithmeticFunction> tensor_element_side(const TensorValue& t, model::IndexView index) {
  return into_arithmetic_function(t.call_element(index));
}

}  // namespace

// ---------------------------------------------------------------------------

NamedTensorFunctions::NamedTensorFunctions(TensorValue tensor, ErrorSlot& slot)
    : tensor_(std::move(tensor)), cursor_(tensor_.shape()), slot_(&slot) {}

std::optional<NamedTensorFunctionItem> NamedTensorFunctions::next() {
  if (ended_ || cursor_.done()) return std::nullopt;
  const model::IndexView index = cursor_.index();
  auto f = element_function(tensor_.call_element(index));
  if (!f.ok()) {
    *slot_ = std::move(f).error();
    ended_ = true;
    return std::nullopt;
  }
  NamedTensorFunctionItem item{model::ArrayIndex(index.begin(), index.end()), Subscript::from_index(index),
                               std::move(f).value()};
  cursor_.advance();
  return item;
}

NamedDictFunctions::NamedDictFunctions(DictValue dict, ErrorSlot& slot) : dict_(std::move(dict)), slot_(&slot) {}

std::optional<NamedDictFunctionItem> NamedDictFunctions::next() {
  if (ended_ || position_ >= dict_.size()) return std::nullopt;
  const std::uint64_t at[1] = {position_};
  model::DictKey key = dict_.keys().call_element(model::IndexView(at, 1));
  EvalValue value = dict_.get(key);
  auto f = element_function(std::move(value));
  if (!f.ok()) {
    *slot_ = std::move(f).error();
    ended_ = true;
    return std::nullopt;
  }
  ++position_;
  return NamedDictFunctionItem{Subscript::from_key(std::move(key)), std::move(f).value()};
}

namespace {

template <class Walk, class Item>
EvalResult<std::vector<Item>> collect_walk(Walk& walk, ErrorSlot& slot) {
  std::vector<Item> out;
  while (auto item = walk.next()) out.push_back(std::move(*item));
  if (slot) return err(std::move(*slot));
  return out;
}

}  // namespace

EvalResult<std::vector<NamedTensorFunctionItem>> collect_named_tensor_functions(TensorValue tensor) {
  ErrorSlot slot;
  NamedTensorFunctions walk(std::move(tensor), slot);
  return collect_walk<NamedTensorFunctions, NamedTensorFunctionItem>(walk, slot);
}

EvalResult<std::vector<NamedDictFunctionItem>> collect_named_dict_functions(DictValue dict) {
  ErrorSlot slot;
  NamedDictFunctions walk(std::move(dict), slot);
  return collect_walk<NamedDictFunctions, NamedDictFunctionItem>(walk, slot);
}

// ---------------------------------------------------------------------------

ShapeFamilyInstances::ShapeFamilyInstances(model::ArrayDims shape, SidesFn sides, model::ConstraintSense sense,
                                           std::optional<std::string> description, ErrorSlot& slot)
    : cursor_(std::move(shape)),
      sides_(std::move(sides)),
      sense_(sense),
      description_(std::move(description)),
      slot_(&slot) {
  if (!sides_) throw InternalError("a constraint family over a shape needs a sides function");
}

std::optional<FamilyInstance> ShapeFamilyInstances::next() {
  if (ended_ || cursor_.done()) return std::nullopt;
  const model::IndexView index = cursor_.index();
  auto sides = sides_(index);
  if (!sides.ok()) {
    *slot_ = std::move(sides).error();
    ended_ = true;
    return std::nullopt;
  }
  if (!sides.value()) {
    ended_ = true;
    return std::nullopt;
  }
  FamilyInstance out{index_items(index), std::move(sides.value()->first), std::move(sides.value()->second), sense_,
                     description_};
  cursor_.advance();
  return out;
}

std::optional<FamilyInstance> ShapeFamilyInstances::skip_then_next(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) {
    if (ended_ || cursor_.done()) return std::nullopt;
    cursor_.advance();
  }
  return next();
}

ShapeFamilyInstances tensor_vs_scalar_instances(TensorValue tensor, ArithmeticFunction scalar, bool tensor_on_left,
                                                model::ConstraintSense sense, std::optional<std::string> description,
                                                ErrorSlot& slot) {
  model::ArrayDims shape = tensor.shape();
  SidesFn sides = [tensor = std::move(tensor), scalar = std::move(scalar),
                   tensor_on_left](model::IndexView index) -> EvalResult<std::optional<SidePair>> {
    auto element = tensor_element_side(tensor, index);
    if (!element.ok()) return err(std::move(element).error());
    if (tensor_on_left) return std::optional<SidePair>(SidePair(std::move(element).value(), scalar));
    return std::optional<SidePair>(SidePair(scalar, std::move(element).value()));
  };
  return ShapeFamilyInstances(std::move(shape), std::move(sides), sense, std::move(description), slot);
}

EvalResult<ShapeFamilyInstances> tensor_vs_tensor_instances(TensorValue lhs, TensorValue rhs,
                                                            model::ConstraintSense sense,
                                                            std::optional<std::string> description, ErrorSlot& slot) {
  if (lhs.shape() != rhs.shape())
    return err(compile_error(CompilerError::tensor(model::DelayedArrayError::shape_mismatch(lhs.shape(), rhs.shape()))));
  model::ArrayDims shape = lhs.shape();
  SidesFn sides = [lhs = std::move(lhs), rhs = std::move(rhs)](
                      model::IndexView index) -> EvalResult<std::optional<SidePair>> {
    auto l = tensor_element_side(lhs, index);
    if (!l.ok()) return err(std::move(l).error());
    auto r = tensor_element_side(rhs, index);
    if (!r.ok()) return err(std::move(r).error());
    return std::optional<SidePair>(SidePair(std::move(l).value(), std::move(r).value()));
  };
  return ShapeFamilyInstances(std::move(shape), std::move(sides), sense, std::move(description), slot);
}

// ---------------------------------------------------------------------------

SetFamilyInstances::SetFamilyInstances(SetIterator domain, Lambda body, model::ConstraintSense sense,
                                       std::optional<std::string> description, ErrorSlot& slot)
    : domain_(std::move(domain)),
      body_(std::move(body)),
      sense_(sense),
      description_(std::move(description)),
      slot_(&slot),
      items_(!reference_evaluation() && domain_.yields_items()) {
  if (items_) row_kernel_ = family_row_kernel(body_);
}

std::nullopt_t SetFamilyInstances::fail(CompileError e) {
  *slot_ = std::move(e);
  ended_ = true;
  return std::nullopt;
}

namespace {

// The subscript of a tuple of numbers (a product of ranges gives them), its
// components' constant items, as the general conversion makes them; false
// for any other items.
bool numbers_items(const std::vector<EvalValue>& items, ConstraintSubscript& out) {
  for (const EvalValue& item : items) {
    if (item.kind() != ValueKind::Constant) return false;
  }
  out.reserve(items.size());
  for (const EvalValue& item : items) out.push_back(SubscriptItem::constant(item.as<ValueKind::Constant>()));
  return true;
}

// The items as integers when every one is an integer number (not an
// integral float, whose subscript item keeps its form).
bool integer_items(const std::vector<EvalValue>& items, std::vector<std::int64_t>& out) {
  out.clear();
  for (const EvalValue& item : items) {
    if (item.kind() != ValueKind::Constant) return false;
    const auto* i = std::get_if<std::int64_t>(&item.as<ValueKind::Constant>().value());
    if (i == nullptr) return false;
    out.push_back(*i);
  }
  return true;
}

// The same for an element that is a tuple; false for any other element, and
// under the reference evaluation.
bool numbers_tuple_items(const EvalValue& x, ConstraintSubscript& out) {
  if (x.kind() != ValueKind::Tuple || reference_evaluation()) return false;
  return numbers_items(x.as<ValueKind::Tuple>().items(), out);
}

}  // namespace

std::optional<SetFamilyInstances::Row> SetFamilyInstances::next_row() {
  if (ended_) return std::nullopt;
  if (items_) return next_items_row();
  std::optional<EvalValue> x = domain_.next();
  if (!x) {
    ended_ = true;
    return std::nullopt;
  }
  return element_row(std::move(*x), {}, false);
}

std::optional<SetFamilyInstances::Row> SetFamilyInstances::element_row(EvalValue x, ConstraintSubscript subscripts,
                                                                      bool have_subscripts) {
  if (!have_subscripts && !numbers_tuple_items(x, subscripts)) {
    auto item = into_constraint_operand(x);
    if (!item.ok()) return fail(std::move(item).error());
    if (auto* t = std::get_if<SubscriptItem::Tuple>(&item.value().v)) {
      subscripts = std::move(t->items);
    } else {
      subscripts.push_back(std::move(item).value());
    }
  }

  auto comparison = into_comparison(body_.apply(std::move(x)));
  if (!comparison.ok()) return fail(std::move(comparison).error());
  return Row{std::move(subscripts), std::move(comparison).value()};
}

// A product's element read as its items: numbers give their subscript
// items and the body's value straight from the items; the tuple is made
// only when the body's steps do not settle it (a failure, another kind of
// value) or an item is not a number, and then goes the general way, with
// the subscripts made here when they were.
std::optional<SetFamilyInstances::Row> SetFamilyInstances::next_items_row() {
  const std::vector<EvalValue>* items = domain_.next_items();
  if (items == nullptr) {
    ended_ = true;
    return std::nullopt;
  }
  ConstraintSubscript subscripts;
  if (!numbers_items(*items, subscripts)) return element_row(EvalValue::tuple(*items), {}, false);
  return numbers_row(*items, std::move(subscripts));
}

std::optional<SetFamilyInstances::Row> SetFamilyInstances::numbers_row(const std::vector<EvalValue>& items,
                                                                      ConstraintSubscript subscripts) {
  std::optional<EvalValue> value = apply_to_items(body_, items);
  if (!value) return element_row(EvalValue::tuple(items), std::move(subscripts), true);
  auto comparison = into_comparison(std::move(*value));
  if (!comparison.ok()) return fail(std::move(comparison).error());
  return Row{std::move(subscripts), std::move(comparison).value()};
}

std::optional<FamilyInstance> SetFamilyInstances::next() {
  std::optional<Row> row = next_row();
  if (!row) return std::nullopt;
  auto lhs = into_zelqa_function(row->comparison.lhs());
  if (!lhs.ok()) return fail(std::move(lhs).error());
  auto rhs = into_zelqa_function(row->comparison.rhs());
  if (!rhs.ok()) return fail(std::move(rhs).error());
  return FamilyInstance{std::move(row->subscripts), std::move(lhs).value(), std::move(rhs).value(), sense_,
                        description_};
}

namespace {

// A side as into_zelqa_function takes it, read in place when it already is
// a function; any other value goes through the conversion (its copy, or
// its failure).
struct SideFunction {
  std::optional<ArithmeticFunction> owned;
  const ArithmeticFunction* in_place = nullptr;
  const ArithmeticFunction& get() const { return owned ? *owned : *in_place; }
};

EvalResult<SideFunction> side_function(const EvalValue& side) {
  SideFunction out;
  if (side.kind() == ValueKind::Function) {
    out.in_place = &side.as<ValueKind::Function>();
    return out;
  }
  out.owned = CORVANE_TRY(into_zelqa_function(side));
  return out;
}

}  // namespace

bool SetFamilyInstances::next_prepared(PreparedInstances& into) {
  std::optional<Row> row;
  if (row_kernel_ && !ended_) {
    // The row kernel's sides when it reads them; the element goes on the
    // general way from where the kernel left it otherwise.
    const std::vector<EvalValue>* items = domain_.next_items();
    if (items == nullptr) {
      ended_ = true;
      return false;
    }
    scratch_.clear();
    RowSide lhs;
    RowSide rhs;
    // Integer items, the usual ones, are kept as integers; the kernel reads
    // a row's sides once, whatever its items.
    const bool integers = integer_items(*items, integers_);
    if (integers && row_kernel_->sides(*items, lhs, rhs)) {
      into.add_integers(integers_, sense_, lhs, rhs, description_);
      return true;
    }
    if (!numbers_items(*items, scratch_)) {
      row = element_row(EvalValue::tuple(*items), {}, false);
    } else if (!integers && row_kernel_->sides(*items, lhs, rhs)) {
      into.add(std::move(scratch_), sense_, lhs, rhs, description_);
      return true;
    } else {
      row = numbers_row(*items, std::move(scratch_));
    }
  } else {
    row = next_row();
  }
  if (!row) return false;
  auto lhs = side_function(row->comparison.lhs());
  if (!lhs.ok()) {
    fail(std::move(lhs).error());
    return false;
  }
  auto rhs = side_function(row->comparison.rhs());
  if (!rhs.ok()) {
    fail(std::move(rhs).error());
    return false;
  }
  into.add(std::move(row->subscripts), sense_, lhs.value().get(), rhs.value().get(), description_);
  return true;
}

// ---------------------------------------------------------------------------

namespace {

// An integer item's JSON text is its decimal digits, as the JSON writer
// makes them, written into `digits`; the text's end, or null for any other
// item, which the writer then takes.
char* integer_json(const model::SubscriptValue& item, std::span<char> digits) {
  const auto* n = std::get_if<ast::Number>(&item.v);
  if (n == nullptr) return nullptr;
  const auto* i = std::get_if<std::int64_t>(&n->value());
  if (i == nullptr) return nullptr;
  return std::to_chars(digits.data(), digits.data() + digits.size(), *i).ptr;
}

}  // namespace

EvalResult<zelqa::Parameters> forall_parameters(const ConstraintSubscript& subscripts) {
  zelqa::Parameters out;
  CORVANE_TRY(write_forall_parameters(subscripts, out));
  return out;
}

namespace {

// "forall." and a position's digits, written into one buffer.
class ForallKey {
 public:
  std::string_view at(std::size_t i) {
    return std::string_view(key_, std::to_chars(key_ + kPrefix, key_ + sizeof(key_), i).ptr);
  }

 private:
  static constexpr std::size_t kPrefix = sizeof("forall.") - 1;
  char key_[kPrefix + std::numeric_limits<std::size_t>::digits10 + 1] = "forall.";
};

}  // namespace

EvalResult<Unit> write_forall_parameters(std::span<const std::int64_t> subscripts, zelqa::Parameters& out) {
  // A row's few entries are written into the record at once: their keys
  // "forall.0" to "forall.7" ascend.
  constexpr std::size_t kAtOnce = 8;
  if (subscripts.size() <= kAtOnce) {
    constexpr std::size_t kKey = sizeof("forall.0") - 1;
    constexpr std::size_t kDigits = std::numeric_limits<std::int64_t>::digits10 + 3;
    char keys[kAtOnce][kKey];
    char digits[kAtOnce][kDigits];
    std::array<zelqa::Parameters::value_type, kAtOnce> entries;
    for (std::size_t i = 0; i < subscripts.size(); ++i) {
      std::memcpy(keys[i], "forall.", kKey - 1);
      keys[i][kKey - 1] = static_cast<char>('0' + i);
      const char* end = std::to_chars(digits[i], digits[i] + kDigits, subscripts[i]).ptr;
      entries[i] = {std::string_view(keys[i], kKey), std::string_view(digits[i], end)};
    }
    out.append_ascending(std::span(entries.data(), subscripts.size()));
    return Unit{};
  }
  ForallKey key;
  for (std::size_t i = 0; i < subscripts.size(); ++i) {
    char digits[std::numeric_limits<std::int64_t>::digits10 + 3];
    const char* end = std::to_chars(digits, digits + sizeof(digits), subscripts[i]).ptr;
    out.emplace(key.at(i), std::string_view(digits, end));
  }
  return Unit{};
}

EvalResult<Unit> write_forall_parameters(const ConstraintSubscript& subscripts, zelqa::Parameters& out) {
  ForallKey key;
  const bool shortcut = !reference_evaluation();
  for (std::size_t i = 0; i < subscripts.size(); ++i) {
    const std::string_view name = key.at(i);
    // An integer's digits go straight into the entry, with no string of
    // their own between.
    char digits[std::numeric_limits<std::int64_t>::digits10 + 3];
    if (char* end = shortcut ? integer_json(subscripts[i], digits) : nullptr) {
      out.emplace(name, std::string_view(digits, end));
      continue;
    }
    std::string text;
    auto written = model::write_json(text, subscripts[i]);
    if (!written.ok()) return err(compile_error(CompilerError::json_serialize(std::move(written).error())));
    out.emplace(name, text);
  }
  return Unit{};
}

FamilyConstraints::FamilyConstraints(FamilyInstanceStream& instances, std::vector<ConstraintSlot> slots,
                                     std::string name, ErrorSlot& slot)
    : instances_(&instances), slots_(std::move(slots)), name_(std::move(name)), slot_(&slot) {}

std::optional<zelqa::Constraint> FamilyConstraints::next() {
  if (ended_) return std::nullopt;
  std::optional<FamilyInstance> instance = instances_->next();
  if (!instance || next_slot_ >= slots_.size()) {
    ended_ = true;
    return std::nullopt;
  }
  ConstraintSlot& place = slots_[next_slot_++];
  auto fail = [&](CompileError e) -> std::optional<zelqa::Constraint> {
    *slot_ = std::move(e);
    ended_ = true;
    return std::nullopt;
  };

  auto [equality, difference] = normalize_comparison(instance->sense, std::move(instance->lhs), std::move(instance->rhs));
  auto function = into_zelqa_function(difference);
  if (!function.ok()) return fail(from_conversion_error(std::move(function).error()));
  auto parameters = forall_parameters(instance->subscripts);
  if (!parameters.ok()) return fail(std::move(parameters).error());

  zelqa::Constraint out;
  out.id = zelqa::ConstraintID(place.id.value);
  out.function = std::move(function).value();
  out.equality = instance_equality(equality);
  out.name = name_;
  out.subscripts = std::move(place.subscripts);
  out.parameters = std::move(parameters).value();
  out.description = std::move(instance->description);
  return out;
}

void PreparedInstances::reserve(std::size_t n, std::size_t later_definitions) {
  // Rows of a family over pairs have two items.
  subscripts_.reserve(n, 2 * n);
  const std::size_t needed = first_ + n;
  if (needed > records_.capacity()) grow_records(needed, n, later_definitions);
  // The rows' records are written in one sweep: their pages are asked for
  // in one go rather than faulted in one by one (within a bound, for a
  // domain that may fail early).
  constexpr std::size_t kMostPrefaulted = std::size_t{1} << 18;
  corvane::prefault_for_writing(records_.data() + records_.size(),
                                std::min({n, kMostPrefaulted, records_.capacity() - records_.size()}) *
                                    sizeof(Records::value_type));
}

void PreparedInstances::grow_records(std::size_t needed, std::size_t n, std::size_t later_definitions) {
  // Room reserved is address space until records are written, so room for
  // the definitions after this one costs nothing when they are smaller;
  // the bound keeps a long list of definitions from asking for more.
  constexpr std::size_t kMostAhead = std::size_t{1} << 20;
  const std::size_t ahead =
      later_definitions == 0 ? 0 : (n > kMostAhead / later_definitions ? kMostAhead : n * later_definitions);
  // The records may follow those of many definitions before: at least
  // doubling keeps a run of small definitions linear.
  records_.reserve(std::max(needed + ahead, 2 * records_.capacity()));
}

template <class Subscripts>
zelqa::Constraint* PreparedInstances::start_record(const Subscripts& subscripts) {
  // The parameters are written where the record keeps them; a record whose
  // parameters fail is taken back, and its failure kept.
  zelqa::Constraint& c = records_.emplace_back().second;
  auto written = write_forall_parameters(subscripts, c.parameters);
  if (!written.ok()) {
    records_.pop_back();
    failure_ = std::move(written).error();
    return nullptr;
  }
  return &c;
}

template <class Subscripts>
void PreparedInstances::add_record(const Subscripts& subscripts, std::pair<Equality, FunctionConversionResult> normalized,
                                   const std::optional<std::string>& description) {
  auto& [equality, function] = normalized;
  if (!function.ok()) {
    failure_ = from_conversion_error(std::move(function).error());
    return;
  }
  zelqa::Constraint* c = start_record(subscripts);
  if (c == nullptr) return;
  c->function = std::move(function).value();
  c->equality = instance_equality(equality);
  c->description = description;
}

// A row's function is written into its record where the record lies.
template <class Subscripts>
void PreparedInstances::add_row_record(const Subscripts& subscripts, model::ConstraintSense sense,
                                       const RowSide& lhs, const RowSide& rhs,
                                       const std::optional<std::string>& description) {
  auto [equality, row] = normalized_row(sense, lhs, rhs);
  if (!row.ok()) {
    failure_ = from_conversion_error(std::move(row).error());
    return;
  }
  zelqa::Constraint* c = start_record(subscripts);
  if (c == nullptr) return;
  row.value().write_into(c->function);
  c->equality = instance_equality(equality);
  c->description = description;
}

void PreparedInstances::add(ConstraintSubscript&& subscripts, model::ConstraintSense sense,
                            const ArithmeticFunction& lhs, const ArithmeticFunction& rhs,
                            const std::optional<std::string>& description) {
  if (!failure_) add_record(subscripts, normalized_instance_function(sense, lhs, rhs), description);
  subscripts_.push_back_taking(subscripts);
  if (expected_) expected_->every_row = false;
}

void PreparedInstances::add(ConstraintSubscript&& subscripts, model::ConstraintSense sense, const RowSide& lhs,
                            const RowSide& rhs, const std::optional<std::string>& description) {
  if (!failure_) add_row_record(subscripts, sense, lhs, rhs, description);
  subscripts_.push_back_taking(subscripts);
  if (expected_) expected_->every_row = false;
}

void PreparedInstances::add_integers(std::span<const std::int64_t> subscripts, model::ConstraintSense sense,
                                     const RowSide& lhs, const RowSide& rhs,
                                     const std::optional<std::string>& description) {
  if (!failure_) add_row_record(subscripts, sense, lhs, rhs, description);
  if (!failure_ && expected_ && expected_->every_row) {
    // While the record is in cache: what registration is expected to answer.
    auto& [id, c] = records_.back();
    id = zelqa::ConstraintID(expected_->start + subscripts_.size());
    c.id = id;
    c.name = expected_->name;
    c.subscripts.assign(subscripts.begin(), subscripts.end());
  }
  subscripts_.push_back_integers(subscripts);
}

void PreparedInstances::expect_registration(std::uint64_t start, std::string name) {
  if (!subscripts_.empty()) throw InternalError("a registration was expected after its rows were made");
  expected_ = Expected{start, std::move(name)};
}

void PreparedInstances::add(FamilyInstance instance) {
  add(std::move(instance.subscripts), instance.sense, instance.lhs, instance.rhs, instance.description);
}

EvalResult<PreparedInstances::Records> PreparedInstances::finish(std::vector<RegisteredConstraint> registered,
                                                                 const std::string& name, bool integer_rows) && {
  if (failure_) return err(std::move(*failure_));
  if (registered.size() != records_.size() - first_)
    throw InternalError("a constraint batch was answered with another number of slots");
  // Integer rows are their own instance subscripts, and new ids are handed
  // out in row order: when the last row has the last expected id, every
  // row got a new one, the one it was given where it was written.
  const std::size_t n = registered.size();
  if (n > 0 && integer_rows && expected_ && expected_->every_row && expected_->name == name &&
      registered.front().id.value == expected_->start && registered.back().id.value == expected_->start + n - 1)
    return std::move(records_);
  for (std::size_t i = 0; i < registered.size(); ++i) {
    auto& [id, c] = records_[first_ + i];
    id = zelqa::ConstraintID(registered[i].id.value);
    c.id = id;
    c.name = name;
    c.subscripts = std::move(registered[i].instance_subscript);
  }
  return std::move(records_);
}

EvalResult<std::vector<zelqa::Constraint>> collect_constraints(FamilyInstanceStream& instances,
                                                               std::vector<ConstraintSlot> slots, std::string name,
                                                               ErrorSlot& slot) {
  FamilyConstraints walk(instances, std::move(slots), std::move(name), slot);
  return collect_walk<FamilyConstraints, zelqa::Constraint>(walk, slot);
}

}  // namespace corvane::compiler
