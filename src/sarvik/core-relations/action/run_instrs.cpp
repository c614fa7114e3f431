// The action program's loop over one batch.
#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/action/lookup_memo.h"
#include "sarvik/core-relations/action/mask.h"

namespace sarvik {

std::size_t ExecutionState::run_instrs(std::span<const Instr> instrs, Bindings& bindings) {
  // With nothing bound there is no column to take a row count from, so the batch is one live row
  // and a program of constants still runs once.
  Mask mask(bindings.binds_nothing() ? 1 : bindings.matches());
  if (memo_ != nullptr) memo_->watch_program(instrs);
  start_program();
  for (const Instr& instr : instrs) {
    // Later instructions are skipped, so their variables stay unbound.
    if (mask.is_empty()) return 0;
    run_instr(instr, mask, bindings);
  }
  return mask.count_live();
}

}  // namespace sarvik
