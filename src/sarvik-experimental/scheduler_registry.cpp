/*
 * Turns the arguments of a let-scheduler kind call into a scheduler. The constructor table is
 * filled when the function-local static is first reached and is searched under a mutex; an unknown
 * kind comes back as an empty optional, which a caller can tell apart from an error held inside a
 * filled one. The back-off constructor works in two passes: the first checks the shape of all
 * pairs and refuses repeated tags, the second reads the counts, so a misshapen pair is reported
 * ahead of a bad count that stands before it.
 */
#include "sarvik-experimental/scheduler_registry.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "sarvik-experimental/back_off_scheduler.h"
#include "sarvik/sarvik-ast/sexp.h"

namespace sarvik::experimental {

SchedulerRegistry::SchedulerRegistry() { constructors_.emplace("back-off", &make_back_off_scheduler); }

SchedulerRegistry& SchedulerRegistry::instance() {
  static SchedulerRegistry registry;
  return registry;
}

std::optional<EngineResult<std::unique_ptr<Scheduler>>> SchedulerRegistry::construct(const std::string& kind,
                                                                                     EGraph& egraph,
                                                                                     std::span<const Expr> args) {
  // Held until the constructor returns, and std::mutex is not recursive, so a constructor must not
  // call construct() itself.
  std::lock_guard lock(mutex_);
  auto found = constructors_.find(kind);
  if (found == constructors_.end()) return std::nullopt;
  return found->second(egraph, args);
}

namespace scheduler_registry_detail {

// Borrows the value expression from the caller's argument span, so a Tag must not outlive the call
// that built it.
struct Tag {
  std::string name;
  const Expr* value;
};

// A limit or length is an unsigned count: a negative literal is refused
// rather than read as a huge number.
std::optional<std::uint64_t> count_of(const Expr& value) {
  const Literal& lit = value.as_lit().lit;
  if (lit.kind() != Literal::Kind::Int || lit.as_int() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(lit.as_int());
}

}  // namespace scheduler_registry_detail

EngineResult<std::unique_ptr<Scheduler>> make_back_off_scheduler(EGraph&, std::span<const Expr> args) {
  using scheduler_registry_detail::Tag;
  // An odd count is at least 1, so front() exists; past this check args[i + 1] stays in range.
  if (args.size() % 2 != 0) {
    return parse_error(args.front().span(), "back-off takes keyword/value pairs, got an odd number of arguments");
  }
  std::vector<Tag> tags;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const Expr& key = args[i];
    const Expr& value = args[i + 1];
    if (!key.is_var()) return parse_error(key.span(), "Invalid tag name: " + key.to_string());
    if (!value.is_lit()) return parse_error(value.span(), "Invalid tag value: " + value.to_string());
    const std::string& name = key.as_var().var;
    for (const Tag& tag : tags) {
      if (tag.name == name) return parse_error(key.span(), "Tag name already exists: " + name);
    }
    tags.push_back(Tag{name, &value});
  }
  std::uint64_t match_limit = BackOffScheduler::kDefaultMatchLimit;
  std::uint64_t ban_length = BackOffScheduler::kDefaultBanLength;
  for (const Tag& tag : tags) {
    // Unknown keywords are dropped only here, after the duplicate check, so naming one twice is
    // still an error.
    if (tag.name != ":match-limit" && tag.name != ":ban-length") continue;
    const std::optional<std::uint64_t> count = scheduler_registry_detail::count_of(*tag.value);
    const bool limit = tag.name == ":match-limit";
    if (!count) {
      return parse_error(tag.value->span(), std::string(limit ? "Invalid match limit: " : "Invalid ban length: ") +
                                                tag.value->as_lit().lit.to_string());
    }
    (limit ? match_limit : ban_length) = *count;
  }
  return std::unique_ptr<Scheduler>(std::make_unique<BackOffScheduler>(match_limit, ban_length));
}

}  // namespace sarvik::experimental
