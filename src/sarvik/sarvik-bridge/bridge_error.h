// The errors the rule bridge returns: a rule the builder refuses
// (RuleBuilderError), a query the core refuses (sarvik::QueryError) and a
// failure recorded during a run (PanicError), each boxed in a BridgeError
// with the context messages added on its way out.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/core-relations/query_error.h"
#include "sarvik/sarvik-bridge/column_ty.h"

namespace sarvik_bridge {

struct RuleBuilderError {
  struct TypeMismatch {
    ColumnTy expected;
    ColumnTy got;
  };
  struct ArityMismatch {
    std::size_t expected = 0;
    std::size_t got = 0;
  };
  using Kind = std::variant<TypeMismatch, ArityMismatch>;

  static RuleBuilderError type_mismatch(ColumnTy expected, ColumnTy got) { return {TypeMismatch{expected, got}}; }
  static RuleBuilderError arity_mismatch(std::size_t expected, std::size_t got) {
    return {ArityMismatch{expected, got}};
  }

  // "type mismatch: expected Base(BaseValueId(3)), got Id",
  // "arity mismatch: expected 3, got 2".
  std::string message() const;
  // "TypeMismatch { expected: Id, got: Base(BaseValueId(1)) }".
  std::string debug() const;

  Kind kind;
};

struct PanicError {
  // "Panic: " and the message.
  std::string display() const { return "Panic: " + message; }
  // "PanicError(\"msg\")".
  std::string debug() const;

  std::string message;
};

class BridgeError {
 public:
  using Cause = std::variant<RuleBuilderError, sarvik::QueryError, PanicError>;

  BridgeError(Cause cause) : cause_(std::move(cause)) {}  // NOLINT: implicit, as errors box on return
  BridgeError(RuleBuilderError e) : cause_(std::move(e)) {}  // NOLINT
  BridgeError(sarvik::QueryError e) : cause_(std::move(e)) {}  // NOLINT
  BridgeError(PanicError e) : cause_(std::move(e)) {}  // NOLINT

  // Adds a context message outside the ones already there.
  BridgeError&& context(std::string message) && {
    contexts_.push_back(std::move(message));
    return std::move(*this);
  }
  BridgeError& context(std::string message) & {
    contexts_.push_back(std::move(message));
    return *this;
  }

  const Cause& cause() const { return cause_; }
  template <class E>
  const E* get_if() const {
    return std::get_if<E>(&cause_);
  }
  // Innermost first.
  const std::vector<std::string>& contexts() const { return contexts_; }

  // The outermost context, or the cause's message when there is none.
  std::string display() const;
  // The cause's own message.
  std::string cause_message() const;
  // Every message, outermost first, the cause's last.
  std::vector<std::string> chain() const;
  // The chain joined with ": ".
  std::string display_chain() const;
  // The cause's debug form under its contexts:
  // "Error { context: \"set\", source: BadArity { ... } }" for one context.
  std::string debug() const;

 private:
  Cause cause_;
  std::vector<std::string> contexts_;
};

}  // namespace sarvik_bridge
