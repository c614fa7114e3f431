// Lazy arrays and dictionaries of decision-variable ids and of the values
// expressions see for decision variables.
#include "corvane_zelqa_compiler/namespaces/decision_var_values.h"

#include <memory>
#include <utility>

#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/values/direct_dict_entries.h"
#include "corvane_zelqa_compiler/values/direct_elements.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using EntryRef = std::shared_ptr<const DecisionVarEntry>;

// The offset of an index the evaluator has checked against the shape.
std::uint64_t row_major_offset(model::IndexView index, const std::vector<std::uint64_t>& dims) {
  // Unlike ravel_index, a bad index throws here, because it means the caller skipped its check.
  // The sum needs no overflow test: each position is below its axis length, so the offset stays
  // below the element count, which registration found to fit in 64 bits. In dims {2, 3}, index (1,
  // 2) gives 1*3+2 = 5.
  if (index.size() != dims.size()) throw InternalError("a decision-variable element was read with a wrong index");
  std::uint64_t offset = 0;
  for (std::size_t k = 0; k < dims.size(); ++k) {
    if (index[k] >= dims[k]) throw InternalError("a decision-variable element was read outside its shape");
    offset = offset * dims[k] + index[k];
  }
  return offset;
}

// A subscript of one element becomes the plain key, so a dictionary over 5 lists 5 and not a tuple
// holding it. Any other length becomes a tuple.
model::DictKey subscript_key(Subscript s) {
  if (s.size() == 1) return model::DictKey::prim(std::move(s.elements[0]));
  return model::DictKey::tuple(std::move(s.elements));
}

EvalValue id_value(const DecisionVarEntry& entry, std::uint64_t offset, const Subscript& subscript) {
  // Fixing may be partial: an element without a fixed value is still a variable. With first_id 10,
  // the unfixed element at offset 3 is variable 13. The subscript must be the real one whenever
  // the entry has fixed values.
  if (entry.fixed) {
    if (auto v = entry.fixed->lookup(subscript)) return EvalValue::constant(ast::Number(*v));
  }
  return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(entry.first_id.value + offset)));
}

// F: T(const DecisionVarEntry&, offset, const Subscript&) const. The
// subscript of an array element is made only when the entry has fixed
// values; elements without them never read it.
template <class T, class F>
Result<std::variant<model::DelayedArray<T>, model::DelayedDict<T>>, DVarNamespaceError> make_container(
    const DecisionVarEntry& found, F element) {
  using Out = std::variant<model::DelayedArray<T>, model::DelayedDict<T>>;
  // The entry is copied into shared ownership and every closure below holds it, so a container
  // read later does not depend on the namespace's own entry.
  auto entry = std::make_shared<const DecisionVarEntry>(found);
  if (const auto* shape = std::get_if<decision_var_domain::Shape>(&entry->shape.v)) {
    model::ArrayDims dims(shape->dims.begin(), shape->dims.end());
    return Out(model::DelayedArray<T>::from_fn(std::move(dims), [entry, element](model::IndexView index) -> T {
      const auto& d = std::get<decision_var_domain::Shape>(entry->shape.v).dims;
      const std::uint64_t offset = row_major_offset(index, d);
      return element(*entry, offset, entry->fixed ? Subscript::from_index(index) : Subscript());
    }));
  }
  const auto& keys = *std::get<decision_var_domain::DictKeys>(entry->shape.v).keys;
  auto size = keys.entries.size();
  if (!size) return err(DVarNamespaceError::conversion(std::move(size).error()));
  // The list has one axis, and its position p holds the key whose variable id is first_id + p.
  // Keys are made as they are read.
  auto key_list = model::DelayedArray<model::DictKey>::from_fn(
      model::ArrayDims{*size}, [entry](model::IndexView index) -> model::DictKey {
        const auto& k = *std::get<decision_var_domain::DictKeys>(entry->shape.v).keys;
        auto key = index.size() == 1 ? k.entries.key_at(index[0]) : std::nullopt;
        if (!key) throw InternalError("a decision-variable key was read outside its domain");
        return subscript_key(std::move(*key));
      });
  auto contains = model::make_key_fn<bool>([entry](const model::DictKey& key) {
    const auto& k = *std::get<decision_var_domain::DictKeys>(entry->shape.v).keys;
    Subscript s = Subscript::from_key(key);
    // A key of another length is simply not contained; the length is compared before the entries
    // are asked.
    return s.size() == k.elem_type.size() && k.entries.contains(s);
  });
  auto get = model::make_key_fn<T>([entry, element](const model::DictKey& key) -> T {
    const auto& k = *std::get<decision_var_domain::DictKeys>(entry->shape.v).keys;
    Subscript s = Subscript::from_key(key);
    // Applies the same length test as contains, but a key outside the domain throws here, so a
    // reader has to ask contains first.
    auto offset = s.size() == k.elem_type.size() ? k.entries.position(s) : std::nullopt;
    if (!offset) throw InternalError("a decision variable was read at a key outside its domain");
    return element(*entry, *offset, s);
  });
  return Out(model::DelayedDict<T>(std::move(key_list), std::move(contains), std::move(get)));
}

}  // namespace

// Gives nothing, and does not throw, for a subscript outside the domain, so it can be called with
// one not yet checked. The comparison with count() keeps the id inside the variable's own block.
std::optional<DecisionVarId> element_id(const DecisionVarEntry& entry, const Subscript& subscript) {
  auto offset = domain_offset_of(entry.shape, subscript);
  if (!offset || *offset >= entry.count()) return std::nullopt;
  return DecisionVarId(entry.first_id.value + *offset);
}

// Finds the offset as element_id does, but passes the subscript on so that a fixed value can take
// the place of the variable.
std::optional<EvalValue> element_value(const DecisionVarEntry& entry, const Subscript& subscript) {
  auto offset = domain_offset_of(entry.shape, subscript);
  if (!offset || *offset >= entry.count()) return std::nullopt;
  return id_value(entry, *offset, subscript);
}

// Fixed values play no part here: a fixed element still reports its id.
Result<VariableIds, DVarNamespaceError> variable_ids(const DecisionVarNamespace& ns, Symbol name) {
  auto found = ns.lookup(name);
  if (!found) return err(std::move(found).error());
  return make_container<DecisionVarId>(
      *found.value(), [](const DecisionVarEntry& e, std::uint64_t offset, const Subscript&) {
        return DecisionVarId(e.first_id.value + offset);
      });
}

// An unfixed shape takes the direct array, an unfixed dictionary gets a direct reading function,
// and entries with fixed values go through id_value for each element.
Result<EvalValue, DVarNamespaceError> variable_value_with_fixed(const DecisionVarNamespace& ns, Symbol name) {
  auto found = ns.lookup(name);
  if (!found) return err(std::move(found).error());
  // Without fixed values an array element is its row-major variable, which
  // a reader may compute without a call.
  const DecisionVarEntry& entry = *found.value();
  if (const auto* shape = std::get_if<decision_var_domain::Shape>(&entry.shape.v); shape && !entry.fixed) {
    return EvalValue::tensor(
        variable_run_array(model::ArrayDims(shape->dims.begin(), shape->dims.end()), entry.first_id));
  }
  auto made = make_container<EvalValue>(*found.value(), [](const DecisionVarEntry& e, std::uint64_t offset,
                                                          const Subscript& s) { return id_value(e, offset, s); });
  if (!made) return err(std::move(made).error());
  auto container = std::move(made).value();
  // Only a shape with fixed values gets here as an array, since one without them has returned
  // above.
  if (auto* array = std::get_if<model::DelayedArray<EvalValue>>(&container)) return EvalValue::tensor(std::move(*array));
  auto& dict = std::get<model::DelayedDict<EvalValue>>(container);
  if (entry.fixed) return EvalValue::dict(std::move(dict));
  // Without fixed values the variable at a key is the one at its position,
  // which a reader may find without a call.
  const auto& keys = std::get<decision_var_domain::DictKeys>(entry.shape.v).keys;
  // The key list and the membership test come from make_container; only the reading function is
  // replaced. It must give the same variable as id_value does without fixed values, first_id plus
  // the key's position, or the two paths would disagree.
  return EvalValue::dict(model::DelayedDict<EvalValue>(dict.keys(), dict.contains_fn(),
                                                       dict_variables_fn(keys, entry.first_id)));
}

}  // namespace corvane::compiler
