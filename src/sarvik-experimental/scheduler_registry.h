// SchedulerRegistry: the scheduler kinds a schedule's let-scheduler can
// name, each a constructor from the e-graph and the kind call's argument
// expressions. One registry per process, made on first use with its one
// kind, "back-off"; it is locked only while a constructor runs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/engine_error.h"
#include "sarvik/driver/scheduler.h"
#include "sarvik/sarvik-ast/expr.h"

namespace sarvik::experimental {

using SchedulerConstructor =
    std::function<EngineResult<std::unique_ptr<Scheduler>>(EGraph&, std::span<const Expr>)>;

class SchedulerRegistry {
 public:
  static SchedulerRegistry& instance();

  // The new scheduler of `kind`, or its constructor's error; none when no
  // such kind is registered.
  std::optional<EngineResult<std::unique_ptr<Scheduler>>> construct(const std::string& kind, EGraph& egraph,
                                                                    std::span<const Expr> args);

 private:
  SchedulerRegistry();

  std::mutex mutex_;
  std::map<std::string, SchedulerConstructor> constructors_;
};

// (back-off [:match-limit n] [:ban-length n]): keyword/value pairs, other
// keywords accepted and ignored. Each fault is a parse error at the
// offending expression (or at the first argument, for an odd count).
EngineResult<std::unique_ptr<Scheduler>> make_back_off_scheduler(EGraph& egraph, std::span<const Expr> args);

}  // namespace sarvik::experimental
