// Drawing fresh names.
#include "sarvik/sarvik-ast/symbol_gen.h"

namespace sarvik {

std::string SymbolGen::fresh(std::string_view hint) {
  auto it = counters_.find(std::string(hint));
  if (it == counters_.end()) it = counters_.emplace(std::string(hint), 0).first;
  std::uint64_t count = it->second;
  while (true) {
    std::string name = prefix_;
    name += hint;
    if (count != 0 || !omit_first_counter_) name += std::to_string(count);
    ++count;
    if (issued_.insert(name).second) {
      it.value() = count;
      return name;
    }
  }
}

}  // namespace sarvik
