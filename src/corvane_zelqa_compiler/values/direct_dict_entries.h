// Lookup functions of dictionaries whose entries can be found without a
// call: placeholder data (stored elements, each converted at its lookup)
// and decision variables without fixed values (the variable at the key's
// position in the domain). Each is an ordinary lookup function for
// everyone else; a reader that finds one by direct_dict_entries() may
// find the entry of an integer key itself, with the value the call would
// give.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "corvane_ast/number.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_model/element_value.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/domains/dict_keys.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// The stored map read as evaluated values: keys in stored order, each
// value converted when it is looked up. The dictionary shares the map.
DictValue stored_data_dict(model::Shared<model::DictMap<model::ElementValue>> map);

// The lookup of a dictionary-keyed decision variable without fixed values:
// the variable first + the key's position among `keys`; a key outside them
// is an InternalError (callers ask for membership first).
model::KeyFnRef<EvalValue> dict_variables_fn(std::shared_ptr<const DictKeys> keys, DecisionVarId first);

// How the entries of a dictionary are found, when its lookup is one of the
// two above.
class DirectDictEntries {
 public:
  // The entry the lookup gives at the one-component integer key `key`
  // when it is a number or a variable; nothing when the dictionary has no
  // such key (the general lookup may still find it as a one-item tuple
  // key, or fail) or its value is anything else.
  std::optional<std::variant<ast::Number, DecisionVarId>> entry(std::int64_t key) const;

  static std::optional<DirectDictEntries> of(const DictValue& dict);

 private:
  const model::DictMap<model::ElementValue>* stored_ = nullptr;
  const DictKeys* keys_ = nullptr;
  DecisionVarId first_variable_{};
};

}  // namespace corvane::compiler
