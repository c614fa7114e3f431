// The debug forms of the impossible cases.
#include "sarvik/front_end/constraint.h"

#include "support/overloaded.h"

namespace sarvik {

namespace constraint_detail {

// Renders the two impossible cases as debug text, with sort lists in square brackets and an empty
// list as [].
std::string sort_list_debug(const std::vector<SortPtr>& sorts) {
  std::string out = "[";
  for (std::size_t i = 0; i < sorts.size(); ++i) {
    if (i > 0) out += ", ";
    out += sorts[i]->debug_string();
  }
  return out + "]";
}

}  // namespace constraint_detail

std::string impossible_case_debug(const ImpossibleCase& c) {
  return std::visit(
      corvane::Overloaded{
          [](const ArityMismatch& m) {
            // The atom's terms and the expected count both include the result, so the numbers
            // compare directly: an atom f with two terms and expected 3 is one term short.
            std::string out = "ArityMismatch { atom: " + m.atom.head + "(";
            for (std::size_t i = 0; i < m.atom.args.size(); ++i) {
              if (i > 0) out += ", ";
              out += atom_term_debug(m.atom.args[i]);
            }
            return out + "), expected: " + std::to_string(m.expected) + " }";
          },
          [](const FunctionMismatch& m) {
            // Output comes before input on both sides, and each sort is dereferenced, so none of
            // them may be null.
            return "FunctionMismatch { expected_output: " + m.expected_output->debug_string() +
                   ", expected_input: " + constraint_detail::sort_list_debug(m.expected_input) +
                   ", actual_output: " + m.actual_output->debug_string() +
                   ", actual_input: " + constraint_detail::sort_list_debug(m.actual_input) + " }";
          },
      },
      c);
}

}  // namespace sarvik
