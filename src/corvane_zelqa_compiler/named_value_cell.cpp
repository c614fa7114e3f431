// NamedValueCell: the once-only value slot of a named expression.
#include "corvane_zelqa_compiler/named_value_cell.h"

#include <utility>

#include "support/internal_error.h"

namespace corvane::compiler {

const EvalValue& NamedValueCell::force(const Compiler& compiler) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!value_ && running_) {
    if (runner_ == std::this_thread::get_id()) {
      throw InternalError("named value cell forced from within its own computation");
    }
    ready_.wait(lock);
  }
  if (value_) return *value_;
  if (!computation_) throw InternalError("named value cell has no computation left to run");
  Computation computation = std::move(*computation_);
  computation_.reset();
  running_ = true;
  runner_ = std::this_thread::get_id();
  lock.unlock();

  std::optional<EvalValue> value;
  try {
    value.emplace(computation(compiler));
  } catch (...) {
    lock.lock();
    running_ = false;
    runner_ = std::thread::id();
    ready_.notify_all();
    throw;
  }
  // Released before the value is published: it owns a copy of the
  // definition, which nothing needs any more.
  computation = nullptr;

  lock.lock();
  value_ = std::move(value);
  running_ = false;
  runner_ = std::thread::id();
  ready_.notify_all();
  return *value_;
}

bool NamedValueCell::evaluated() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return value_.has_value();
}

}  // namespace corvane::compiler
