// UnsupportedProofReason: why the proof term encoding refuses a command.
// The display text follows "Reason: " in the refusal's message.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"

namespace sarvik {

enum class UnsupportedProofReason : std::uint8_t {
  PrimitiveWithoutValidator,
  FunctionLookupInAction,
  SortWithPresort,
  SortWithUfAnnotation,
  SortWithProofFuncAnnotation,
  UserDefinedCommand,
  InputCommand,
  NoMergeOnNonGlobalFunction,
  LetBindingWithNonEqSort,
};

// The text shown to the user, without prefix or line break.
std::string_view reason_text(UnsupportedProofReason reason);
// The kind's name.
std::string_view reason_debug(UnsupportedProofReason reason);

// Why the term encoding cannot represent the checked command, if it
// cannot; `type_info` is the encoded e-graph's. The first test that applies
// gives the reason: a primitive without validator, a custom function read
// in an action, then the command's own kind.
std::optional<UnsupportedProofReason> unsupported_reason(const ResolvedCommand& command, const TypeInfo& type_info);

inline std::ostream& operator<<(std::ostream& os, UnsupportedProofReason reason) { return os << reason_text(reason); }

}  // namespace sarvik
