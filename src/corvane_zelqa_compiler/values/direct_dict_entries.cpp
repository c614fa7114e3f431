// The dictionary lookups whose entries a reader may find itself.
#include "corvane_zelqa_compiler/values/direct_dict_entries.h"

#include <utility>
#include <vector>

#include "corvane_model/element_fn.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/values/placeholder_data.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using StoredMap = model::DictMap<model::ElementValue>;

// Builds two forms of dictionary lookup and lets a reader recognise them later by the concrete
// type behind the general KeyFn interface. One form reads a shared stored map, the other numbers
// decision variables by the position of the key. DirectDictEntries::of finds either class with
// dynamic_cast and keeps plain pointers into it; entry then does the lookup for an integer key
// without the virtual call. A change to how call finds its value needs the same change in entry,
// or the two ways of reading one dictionary would disagree.
class StoredDataFn final : public model::KeyFn<EvalValue> {
 public:
  explicit StoredDataFn(model::Shared<StoredMap> map) : map_(std::move(map)) {}
  EvalValue call(const model::DictKey& key) const override {
    model::check_element_call_stack();
    const auto it = map_->value.find(key);
    if (it == map_->value.end()) model::detail::throw_missing_dict_key(key);
    return data_element_to_eval_value(it->second);
  }
  const StoredMap& map() const { return map_->value; }

 private:
  const model::Shared<StoredMap> map_;
};

class DictVariablesFn final : public model::KeyFn<EvalValue> {
 public:
  DictVariablesFn(std::shared_ptr<const DictKeys> keys, DecisionVarId first) : keys_(std::move(keys)), first_(first) {}
  EvalValue call(const model::DictKey& key) const override {
    const Subscript s = Subscript::from_key(key);
    // A key with a different number of components goes straight to the error and is never handed
    // to position.
    const auto offset = s.size() == keys_->elem_type.size() ? keys_->entries.position(s) : std::nullopt;
    if (!offset) throw InternalError("a decision variable was read at a key outside its domain");
    // With first 10, the key at position 3 of the domain gives variable 13.
    return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(first_.value + *offset)));
  }
  const DictKeys& keys() const { return *keys_; }
  DecisionVarId first() const { return first_; }

 private:
  const std::shared_ptr<const DictKeys> keys_;
  const DecisionVarId first_;
};

}  // namespace

DictValue stored_data_dict(model::Shared<StoredMap> map) {
  // The keys and the membership of the stored map's own view, so only the
  // lookup differs from it: it converts the stored element without a copy.
  const model::DelayedDict<model::ElementValue> view = model::dict_view(map);
  // The view has to be built before this line, because map is moved into the new lookup here.
  return DictValue(view.keys(), view.contains_fn(), model::KeyFnRef<EvalValue>(new StoredDataFn(std::move(map))));
}

model::KeyFnRef<EvalValue> dict_variables_fn(std::shared_ptr<const DictKeys> keys, DecisionVarId first) {
  if (!keys) throw InternalError("a dictionary of decision variables needs its keys");
  return model::KeyFnRef<EvalValue>(new DictVariablesFn(std::move(keys), first));
}

// The result points into the lookup function that dict holds and owns no share of it, so it must
// not outlive that function.
std::optional<DirectDictEntries> DirectDictEntries::of(const DictValue& dict) {
  const model::KeyFn<EvalValue>* fn = dict.get_fn().get();
  DirectDictEntries out;
  if (const auto* stored = dynamic_cast<const StoredDataFn*>(fn)) {
    out.stored_ = &stored->map();
    return out;
  }
  if (const auto* variables = dynamic_cast<const DictVariablesFn*>(fn)) {
    out.keys_ = &variables->keys();
    out.first_variable_ = variables->first();
    return out;
  }
  return std::nullopt;
}

// Call this only on an object obtained from of: when stored_ is null, keys_ is read without a
// test.
std::optional<std::variant<ast::Number, DecisionVarId>> DirectDictEntries::entry(std::int64_t key) const {
  if (stored_ != nullptr) {
    const auto it = stored_->find(model::DictKey::prim(model::PrimValue::integer(key)));
    if (it == stored_->end()) return std::nullopt;
    const auto* n = std::get_if<ast::Number>(&it->second.v);
    // A stored element that is not a number gives nothing, which sends the reader back to the
    // general lookup.
    if (n == nullptr) return std::nullopt;
    return *n;
  }
  // As the membership test and the lookup: a key of as many components as
  // the domain's keys, at its position.
  if (keys_->elem_type.size() != 1) return std::nullopt;
  const std::optional<std::uint64_t> offset = keys_->entries.position(OneIntegerKey{key});
  if (!offset) return std::nullopt;
  return DecisionVarId(first_variable_.value + *offset);
}

}  // namespace corvane::compiler
