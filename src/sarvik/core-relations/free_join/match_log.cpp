// Match logs of the parallel search.
#include "sarvik/core-relations/free_join/match_log.h"

#include "support/internal_error.h"

namespace sarvik {

MatchLog::~MatchLog() {
  // A log's children leave it before it goes, so no destructor recurses
  // (a child's own slots are empty by then).
  std::vector<std::unique_ptr<MatchLog>> pending;
  for (Child& c : children_) pending.push_back(std::move(c.log));
  while (!pending.empty()) {
    std::unique_ptr<MatchLog> log = std::move(pending.back());
    pending.pop_back();
    if (log == nullptr) continue;
    for (Child& c : log->children_) pending.push_back(std::move(c.log));
  }
}

void MatchLog::push(std::span<const Value> values) {
  if (values.size() != width_) throw corvane::InternalError("a logged match has the wrong number of values");
  values_.insert(values_.end(), values.begin(), values.end());
  ++matches_;
}

MatchLog& MatchLog::open_child() {
  children_.push_back({matches_, std::make_unique<MatchLog>(width_)});
  return *children_.back().log;
}

void MatchLog::fail(std::exception_ptr error) {
  if (!error_) error_ = std::move(error);
}

}  // namespace sarvik
