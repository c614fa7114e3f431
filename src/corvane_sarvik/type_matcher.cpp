// TypeMatcher's test and debug form.
#include "corvane_sarvik/type_matcher.h"

#include <fmt/format.h>

#include "support/print_quote.h"

namespace corvane::sarvik_conversion {

bool TypeMatcher::matches(const vornith::TypeExpr& type) const {
  const vornith::PathSegment* last = type.last_segment();
  // A type with no last segment matches nothing. Earlier segments are not compared, so `a::Set`
  // matches the name `Set`.
  if (last == nullptr || last->ident != name) return false;
  if (!arg_count) return true;
  // Anything but angle brackets counts as zero arguments: with arg_count 1, `Set<T>` matches and a
  // bare `Set` does not.
  std::size_t count = last->args == vornith::PathSegment::Args::Angle ? last->generic_args.size() : 0;
  return count == *arg_count;
}

std::string TypeMatcher::debug_string() const {
  return fmt::format("TypeMatcher {{ name: {}, arg_count: {} }}", corvane::quoted(name),
                     arg_count ? fmt::format("Some({})", *arg_count) : std::string("None"));
}

}  // namespace corvane::sarvik_conversion
