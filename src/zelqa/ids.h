// Identifier types of the instance SDK: unsigned 64-bit values chosen by the
// caller, ordered and hashed as the integer, printed in a debug form.
#pragma once

#include <fmt/format.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

namespace zelqa {

template <class Tag>
struct Id {
  std::uint64_t value = 0;

  constexpr Id() = default;
  constexpr explicit Id(std::uint64_t v) : value(v) {}
  friend constexpr auto operator<=>(Id, Id) = default;
};

struct VariableIdTag {
  static constexpr const char* name = "VariableID";
};
struct ConstraintIdTag {
  static constexpr const char* name = "ConstraintID";
};
struct NamedFunctionIdTag {
  static constexpr const char* name = "NamedFunctionID";
};
struct SampleIdTag {
  static constexpr const char* name = "SampleID";
};

using VariableID = Id<VariableIdTag>;
using ConstraintID = Id<ConstraintIdTag>;
using NamedFunctionID = Id<NamedFunctionIdTag>;
using SampleID = Id<SampleIdTag>;

// "VariableID(7)": the form every message quotes an identifier in.
template <class Tag>
std::string debug(Id<Tag> id) {
  return fmt::format("{}({})", Tag::name, id.value);
}

}  // namespace zelqa

template <class Tag>
struct std::hash<zelqa::Id<Tag>> {
  std::size_t operator()(zelqa::Id<Tag> id) const noexcept { return std::hash<std::uint64_t>{}(id.value); }
};

// Formats an identifier in its debug form.
template <class Tag>
struct fmt::formatter<zelqa::Id<Tag>> : fmt::formatter<std::string> {
  template <class Ctx>
  auto format(zelqa::Id<Tag> id, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}({})", Tag::name, id.value);
  }
};
