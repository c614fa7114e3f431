// Debug forms of the typing values: type errors, conversion errors, typing
// frames, call stacks and the DisplayVec list wrapper. They nest inside the
// debug forms of the tree (corvane_ast/debug.h) and name every variant and
// field in declaration order.
#pragma once

#include "corvane_ast/debug.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/type_error.h"

namespace corvane::typing {

void write_debug(ast::DebugOut& o, const TypeError& e);
void write_debug(ast::DebugOut& o, const ConversionError& e);
void write_debug(ast::DebugOut& o, const EitherExpr& e);
// Declared in the namespace of the frame payloads, where argument-dependent
// lookup finds it for the variant.
namespace frame {
void write_debug(ast::DebugOut& o, const TypingCallstackItem& f);
}  // namespace frame
using frame::write_debug;
void write_debug(ast::DebugOut& o, BinaryLogicalDict d);

template <class T>
void write_debug(ast::DebugOut& o, const DisplayVec<T>& v) {
  o.tuple("DisplayVec").field(v.items).finish();
}

template <class Frame>
void write_debug(ast::DebugOut& o, const CallStack<Frame>& s) {
  o.tuple("CallStack").field(s.frames).finish();
}

template <class E, class Frame>
void write_debug(ast::DebugOut& o, const WithCallStack<E, Frame>& w) {
  ast::write_with_call_stack(o, w.error, w.call_stack.frames);
}

}  // namespace corvane::typing
