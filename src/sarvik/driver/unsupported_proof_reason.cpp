// The texts and names of the proof encoding's refusal reasons.
#include "sarvik/driver/unsupported_proof_reason.h"

#include <string>

#include "support/internal_error.h"

namespace sarvik {
namespace {

// Turns a refusal reason into its name or its user-facing sentence by using the enumerator's
// number as an index into one constant table. Both public functions go through the same checked
// lookup, so the table must keep the enumeration's order and have one row per enumerator.
struct ReasonRow {
  std::string_view name;
  std::string_view text;
};

// In the enumeration's order.
constexpr ReasonRow kReasons[] = {
    {"PrimitiveWithoutValidator", "primitive operation lacks a validator function"},
    {"FunctionLookupInAction",
     "action contains a function lookup. Finding the output of a function is only supported in queries."},
    {"SortWithPresort",
     "sort has a presort (custom sort container implementation). Custom sorts are not supported by proof encoding."},
    {"SortWithUfAnnotation",
     "sort has a :internal-uf annotation. The :internal-uf annotation is used internally by term encoding and "
     "cannot be specified manually in proof mode."},
    {"SortWithProofFuncAnnotation",
     "sort has a :internal-proof-func annotation. The :internal-proof-func annotation is used internally by proof "
     "encoding and cannot be specified manually in proof mode."},
    {"UserDefinedCommand", "user-defined commands are not supported."},
    {"InputCommand", "input commands are not supported."},
    {"NoMergeOnNonGlobalFunction", "missing merge function. All functions need to specify a :merge function."},
    {"LetBindingWithNonEqSort",
     "let binding with a primitive in the body. For silly internal reasons, we don't support primitive bindings for "
     "proofs at the moment, sorry."},
};

// The cast gives the row number: FunctionLookupInAction is 1 and picks the second row. A value
// past the table, such as an enumerator added without a row, throws InternalError instead of
// reading beyond the array; a row out of place is not noticed and gives another reason's text.
const ReasonRow& row_of(UnsupportedProofReason reason) {
  auto index = static_cast<std::size_t>(reason);
  if (index >= std::size(kReasons)) {
    throw corvane::InternalError("unknown proof refusal reason " + std::to_string(index));
  }
  return kReasons[index];
}

}  // namespace

// The view points into a string literal, so it stays valid for the whole program.
std::string_view reason_text(UnsupportedProofReason reason) { return row_of(reason).text; }
std::string_view reason_debug(UnsupportedProofReason reason) { return row_of(reason).name; }

}  // namespace sarvik
