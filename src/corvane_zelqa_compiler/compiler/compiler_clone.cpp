// The copy-on-write copy of a compiler record.
#include <memory>

#include "corvane_zelqa_compiler/compiler/compiler.h"

namespace corvane::compiler {

CompilerPtr Compiler::clone() const {
  // The copy shares the label sets (they are behind shared handles) and the
  // whole named-value table, so a cell forced through either record is
  // forced for both. It also keeps the first record of the family alive:
  // values made through any copy hold that one, so a value stored in the
  // shared cells stays usable while any copy lives.
  auto copy = std::make_shared<Compiler>(*this);
  copy->root_ = root_ ? root_ : weak_from_this().lock();
  return copy;
}

}  // namespace corvane::compiler
