// UnsupportedProofReason: why the proof term encoding refuses a command.
// The display text follows "Reason: " in the refusal's message.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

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

inline std::ostream& operator<<(std::ostream& os, UnsupportedProofReason reason) { return os << reason_text(reason); }

}  // namespace sarvik
