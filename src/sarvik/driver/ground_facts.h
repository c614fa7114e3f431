// Ground facts written as steps: each call of a declared constructor or a
// primitive, each literal and each set, in the order a query-less rule
// over the same ground actions would run them, without building the
// actions first. A host that writes thousands of facts (a term per node of
// every constraint) names its heads once and refers to earlier results by
// operand, where actions name every head and every let by string and the
// engine resolves them all again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sarvik/sarvik-ast/expr.h"
#include "support/result.h"

namespace sarvik {

class EGraph;

class GroundFacts {
  struct Resolved;

 public:
  // A step's result or a literal; a primitive call's result is only
  // resolved where it is used, the place fixing its sort.
  struct Operand {
    std::uint32_t index = 0;
  };
  // A function or primitive, resolved once.
  struct Head {
    Resolved* entry = nullptr;
  };

  explicit GroundFacts(EGraph& egraph);
  ~GroundFacts();
  GroundFacts(GroundFacts&&) noexcept;
  GroundFacts& operator=(GroundFacts&&) noexcept;

  Head head(std::string_view name);
  Operand literal(const Literal& lit);
  // A constructor call is looked up at once; a primitive call waits for
  // the place that uses it, which must be the next step written.
  Operand call(Head head, std::span<const Operand> args);
  // A ground expression whose variables are names bound by `bind`.
  Operand expr(const Expr& e);
  void bind(std::string name, Operand value);
  void set(Head head, std::span<const Operand> args, Operand value);
  // As `set`, the value an expression (a primitive there gets the
  // function's output sort).
  void set(Head head, std::span<const Operand> args, const Expr& value);
  // A let, a call standing alone or a set of a non-constructor function,
  // over bound names.
  void action(const Action& action);

  // False once something did not resolve or type: nothing has been
  // entered, and the caller takes the rule road over the same facts.
  bool ok() const;
  std::size_t steps() const;

  // What the plan's lists hold, and room for more made at once: a host
  // writing many alike facts knows after the first how much the rest
  // take, where the lists grown step by step had copied themselves over.
  struct Extent {
    std::size_t steps = 0;
    std::size_t operands = 0;
    std::size_t written = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
  };
  Extent extent() const;
  void reserve_more(const Extent& more);

  // A leaf written again with another literal: `call` is the result of a
  // one-argument constructor call over a literal within the replayed
  // extent (such as (Scalar 3.0)), `literal` what its copy is called on.
  struct LiteralSwap {
    Operand call;
    Literal literal;
  };
  // Writes the steps between `from` and `to` (extents this plan had) once
  // more at its end, each argument that was a step there the copy of that
  // step, and each swapped literal the new one, interned where the copy of
  // its first use comes: the steps a host would write for a term alike to
  // the one it wrote there, its leaves' literals changed (rows of a long
  // list), without resolving each call again. Only when every step there
  // is a constructor call reaching a swapped literal, every literal there
  // is swapped and no primitive call waits: a step reaching none would find
  // the row its first writing made; the new literals must be distinct, as
  // the old ones are. False, with nothing written,
  // otherwise; the operands written there are those of `from` moved on by
  // the written count at the call (`extent().written - from.written`).
  bool replay(const Extent& from, const Extent& to, std::span<const LiteralSwap> swaps);

 private:
  friend class EGraph;
  class Plan;
  std::unique_ptr<Plan> plan_;
};

}  // namespace sarvik
