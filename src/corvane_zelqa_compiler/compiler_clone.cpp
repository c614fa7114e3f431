// The copy-on-write copy of a compiler record.
#include <memory>

#include "corvane_zelqa_compiler/compiler.h"

namespace corvane::compiler {

CompilerPtr Compiler::clone() const {
  // The copy shares the label sets (they are behind shared handles) and the
  // whole named-value table, so a cell forced through either record is
  // forced for both.
  return std::make_shared<Compiler>(*this);
}

}  // namespace corvane::compiler
