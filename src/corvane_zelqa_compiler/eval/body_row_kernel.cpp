// A body's steps as the row of a constraint family (family_row_kernel.h).
#include "corvane_zelqa_compiler/eval/body_program.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"

namespace corvane::compiler {

std::optional<FamilyRowKernel> BodyProgram::family_row_kernel(std::span<const ResolvedName> names) const {
  FamilyRowKernel k;
  for (const Step& s : steps_) {
    switch (s.op) {
      case Op::Constant:
        if (!k.push_value(constants_[s.a])) return std::nullopt;
        break;
      case Op::Bound:
        k.push_item(s.a);
        break;
      case Op::Name:
        if (!k.push_value(names[s.a].value)) return std::nullopt;
        break;
      case Op::BinaryScalar:
        if (!k.push_binary(s.binary_op)) return std::nullopt;
        break;
      case Op::Compare:
        // A comparison with evidence decides a boolean, which is no row.
        if (s.lowered != nullptr) return std::nullopt;
        k.push_compare();
        break;
      case Op::SubscriptName: {
        const EvalValue& subject = names[s.a].value;
        if (!reads_tensor_element(*s.subscript, subject, s.b)) return std::nullopt;
        k.push_element(*subject.get_if<ValueKind::Tensor>(), s.b);
        break;
      }
      default:
        // Named values are looked up, and other operators dispatch, at
        // each element.
        return std::nullopt;
    }
  }
  if (!k.complete()) return std::nullopt;
  return k;
}

}  // namespace corvane::compiler
