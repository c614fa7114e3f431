// NamedValueCell: the value of one named expression, computed on its first
// use and kept (a failure is kept as an Error value too), shared by every
// copy of the compiler that shares the cell table.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <tsl/ordered_map.h>

#include "corvane_zelqa_compiler/eval_value.h"
#include "support/symbol.h"

namespace corvane::compiler {

class Compiler;

class NamedValueCell {
 public:
  // Evaluates the definition against the compiler; a failure comes back
  // as an Error value. It holds no handle on the compiler, which it is
  // given at each call.
  using Computation = std::function<EvalValue(const Compiler&)>;

  explicit NamedValueCell(Computation computation) : computation_(std::move(computation)) {}
  NamedValueCell(const NamedValueCell&) = delete;
  NamedValueCell& operator=(const NamedValueCell&) = delete;

  // The kept value, running the computation first when the cell is still
  // unevaluated. The computation runs outside the lock, at most once; it is
  // released after it ran. A second caller arriving meanwhile waits for
  // it; a force from within the cell's own computation on the same thread
  // is an internal error (construction rejects such cycles), never a
  // deadlock. A
  // computation that throws leaves the cell without one, and the next
  // force is an internal error.
  const EvalValue& force(const Compiler& compiler);

  bool evaluated() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;  // signalled when a computation ends
  std::optional<Computation> computation_;
  bool running_ = false;
  std::thread::id runner_;
  std::optional<EvalValue> value_;
};

// One cell per named expression, in the order construction installed them.
using NamedValues = tsl::ordered_map<Symbol, std::shared_ptr<NamedValueCell>>;

}  // namespace corvane::compiler
