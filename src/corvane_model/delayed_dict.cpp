// The fault of looking up a key a delayed dictionary does not hold.
#include "corvane_model/delayed_dict.h"

namespace corvane::model::detail {

void throw_missing_dict_key(const DictKey& key) {
  throw InternalError("Dict key `" + key.display() + "` was not found in the dict");
}

}  // namespace corvane::model::detail
