// MatchLog: the matches one piece of a parallel search found, kept until
// the search has ended so that the actions can run over them in the order
// the serial run would have found them. A piece of work the join hands on
// to another task opens a child log at the point where it was handed on;
// reading the tree depth first, children at their points, gives the serial
// order whatever thread filled which log. A task that fails records its
// error at its point, and the reading stops at the first error it meets:
// the one the serial run would have raised.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

class MatchLog {
 public:
  // Each match is `width` values: the ones its action program reads.
  explicit MatchLog(std::size_t width) : width_(width) {}
  MatchLog(const MatchLog&) = delete;
  MatchLog& operator=(const MatchLog&) = delete;
  // Children are dropped one after the other, however deep the tree.
  ~MatchLog();

  std::size_t width() const { return width_; }

  void push(std::span<const Value> values);
  // A log for work handed on now: its matches come after the ones logged
  // so far and before the ones logged next.
  MatchLog& open_child();
  // Ends the log with the current exception (called in a catch block).
  void fail(std::exception_ptr error);

  // Calls visit(values) for every match in depth-first order, while it
  // returns true. Returns the first error met on the way, or null (also
  // when visit stopped the reading).
  template <class F>
  std::exception_ptr read(F&& visit) const;
  // The same reading in runs: calls visit(values, count) for each stretch
  // of `count` consecutive matches (their values one after the other) that
  // no child interrupts, while it returns true. A run is never empty.
  template <class F>
  std::exception_ptr read_runs(F&& visit) const;

 private:
  struct Child {
    std::size_t at;  // matches of this log before the child
    std::unique_ptr<MatchLog> log;
  };

  std::size_t width_;
  std::size_t matches_ = 0;
  std::vector<Value> values_;
  std::vector<Child> children_;
  std::exception_ptr error_;
};

template <class F>
std::exception_ptr MatchLog::read(F&& visit) const {
  return read_runs([&](std::span<const Value> values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!visit(values.subspan(i * width_, width_))) return false;
    }
    return true;
  });
}

template <class F>
std::exception_ptr MatchLog::read_runs(F&& visit) const {
  // (log, next match, next child) per open log; the tree can be as deep as
  // the plan, so no recursion.
  struct Cursor {
    const MatchLog* log;
    std::size_t match;
    std::size_t child;
  };
  std::vector<Cursor> stack{{this, 0, 0}};
  while (!stack.empty()) {
    Cursor& c = stack.back();
    const MatchLog& log = *c.log;
    if (c.child < log.children_.size() && log.children_[c.child].at == c.match) {
      const MatchLog* child = log.children_[c.child++].log.get();
      stack.push_back({child, 0, 0});
      continue;
    }
    if (c.match < log.matches_) {
      // Up to the next child's point, or the log's end.
      const std::size_t end = c.child < log.children_.size() ? log.children_[c.child].at : log.matches_;
      const std::size_t count = end - c.match;
      const Value* first = log.values_.data() + c.match * log.width_;
      c.match = end;
      if (!visit(std::span<const Value>(first, count * log.width_), count)) return nullptr;
      continue;
    }
    if (log.error_) return log.error_;
    stack.pop_back();
  }
  return nullptr;
}

}  // namespace sarvik
