// TypeJoinMemo: the last few joins of recorded types, found again by the
// identity of the two joined trees. Recording a node's type joins it with
// the earlier record of an equal node, and the rows of a long list of
// constraints join the same few shared type trees over and over; a join
// normalises both sides first and costs thousands of instructions, a
// probe here a few dozen. Trees are immutable and the memo holds every
// tree it keys on, so an identical pair can only mean identical contents
// and the stored result is exactly what joining them again would build.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "corvane_ast/type.h"

namespace corvane::sarvik_ast {

class TypeJoinMemo {
 public:
  // typing::join(a, b), from the memo when the same two trees were joined
  // among the last kSlots distinct pairs; `a` itself when the join equals
  // it. A join that throws is not kept.
  std::optional<ast::Type> join(const ast::Type& a, const ast::Type& b);

 private:
  static constexpr std::size_t kSlots = 8;
  struct Slot {
    ast::Type a;
    ast::Type b;
    std::optional<ast::Type> joined;
  };
  std::array<Slot, kSlots> slots_;
  // The slot the next new pair replaces, round the array.
  std::size_t next_ = 0;
};

}  // namespace corvane::sarvik_ast
