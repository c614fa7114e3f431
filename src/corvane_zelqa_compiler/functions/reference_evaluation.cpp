// The process-wide setting of reference_evaluation.h.
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"

#include <atomic>

namespace corvane::compiler {

namespace reference_evaluation_setting {
// Relaxed: the setting orders nothing else, and a test changes it between
// evaluations, never during one.
std::atomic<bool> g_on{false};
}  // namespace reference_evaluation_setting

bool reference_evaluation() { return reference_evaluation_setting::g_on.load(std::memory_order_relaxed); }

void set_reference_evaluation(bool on) { reference_evaluation_setting::g_on.store(on, std::memory_order_relaxed); }

}  // namespace corvane::compiler
