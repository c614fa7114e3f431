// The host-independent steps of adding a sort and of the prefix checks.
#include "sarvik/front_end/front_end_host.h"

#include "sarvik/core-relations/database.h"

namespace sarvik {

// Adds sorts and primitives to a host and checks the prefix of variable names. A sort's backend
// type is registered before the registry sees the sort, and its primitives follow only once the
// registry has accepted it. The prefix checks are separate from this and share one path for
// reporting violations.
corvane::Result<corvane::Unit, TypeError> add_sort_with_hooks(FrontEndHost& host, const SortPtr& sort,
                                                              const Span& span) {
  sort->register_backend_type(host);
  CORVANE_TRY(host.type_info().add_sort(sort, span));
  sort->register_primitives(host);
  return corvane::Unit{};
}

void add_primitive_to_backend(Database& db, TypeInfo& type_info, std::shared_ptr<const Primitive> primitive,
                              std::optional<std::shared_ptr<const PrimitiveValidator>> validator) {
  // The backend copy comes first because the entry stores its id, and because the entry then takes
  // the primitive by move.
  const ExternalFunctionId id = db.add_external_function(primitive->make_external_function(primitive));
  type_info.add_primitive({std::move(primitive), std::move(validator), id});
}

namespace front_end_host_detail {
constexpr const char* global_prefix = "$";
}

corvane::Result<std::optional<std::string>, TypeError> PrefixRule::check_global(const Span& span,
                                                                                const std::string& name) {
  // An empty optional means success with nothing to log. Here "$x" passes, while "x" or an empty
  // name is a violation.
  if (name.starts_with(front_end_host_detail::global_prefix)) return std::optional<std::string>();
  return violation(TypeError::Kind::GlobalMissingPrefix, span, name);
}

corvane::Result<std::optional<std::string>, TypeError> PrefixRule::check_non_global(const Span& span,
                                                                                    const ResolvedVar& var) {
  // A reference to a global is exempt whatever its name; only a non-global such as "$x" is
  // reported.
  if (var.is_global_ref || !var.name.starts_with(front_end_host_detail::global_prefix)) {
    return std::optional<std::string>();
  }
  return violation(TypeError::Kind::NonGlobalPrefixed, span, var.name);
}

corvane::Result<std::optional<std::string>, TypeError> PrefixRule::violation(TypeError::Kind kind, const Span& span,
                                                                             const std::string& name) {
  // Strict mode returns before the flag is read or set, so an earlier warning never silences an
  // error and an error does not use up the warning.
  if (strict_) return corvane::err(TypeError::named(kind, name, span));
  if (warned_) return std::optional<std::string>();
  warned_ = true;
  // Any kind other than GlobalMissingPrefix gets the non-global wording, so a third kind would
  // need its own text.
  const char* rule = kind == TypeError::Kind::GlobalMissingPrefix ? "\nGlobal `" : "\nNon-global `";
  const char* verb = kind == TypeError::Kind::GlobalMissingPrefix ? "` should start with `" : "` should not start with `";
  return std::optional<std::string>(span.to_string() + rule + name + verb + front_end_host_detail::global_prefix +
                                    "`. Enable `--strict-mode` to turn this warning into an error. Suppressing "
                                    "additional warnings of this type.");
}

}  // namespace sarvik
