// Drawing fresh names.
#include "sarvik/sarvik-ast/symbol_gen.h"

#include "support/internal_error.h"

namespace sarvik {

namespace {

bool ends_in_digit(std::string_view hint) { return !hint.empty() && hint.back() >= '0' && hint.back() <= '9'; }

void append_count(std::string& name, std::uint64_t count, bool omit_first_counter) {
  if (count != 0 || !omit_first_counter) name += std::to_string(count);
}

}  // namespace

SymbolGen::Mark SymbolGen::mark() const {
  Mark m;
  m.counts.reserve(counters_.size());
  for (const auto& [hint, next] : counters_) m.counts.push_back(next);
  m.issued = issued_.size();
  m.prefix = prefix_;
  m.recording = recording_;
  return m;
}

void SymbolGen::rewind(const Mark& mark) {
  if (counters_.size() < mark.counts.size() || issued_.size() < mark.issued) {
    throw corvane::InternalError("a fresh-name generator rewound to a mark it never passed");
  }
  while (counters_.size() > mark.counts.size()) counters_.pop_back();
  while (issued_.size() > mark.issued) issued_.pop_back();
  // Both containers keep insertion order, so dropping from the back removes just what was added
  // after the mark, and the saved counts match their hints by position.
  for (std::size_t i = 0; i < mark.counts.size(); ++i) counters_.nth(i).value() = mark.counts[i];
  prefix_ = mark.prefix;
  recording_ = mark.recording;
}

void SymbolGen::set_prefix(std::string prefix) {
  // Recording must start before prefix_ changes, because start_recording composes the earlier
  // names with the prefix they were drawn under.
  if (!recording_ && prefix != prefix_) start_recording();
  prefix_ = std::move(prefix);
}

void SymbolGen::start_recording() {
  recording_ = true;
  for (const auto& [hint, next] : counters_) {
    // With prefix @ and the first counter omitted, a hint f whose next count is 2 records @f and
    // @f1.
    for (std::uint64_t count = 0; count < next; ++count) {
      std::string name = prefix_;
      name += hint;
      append_count(name, count, omit_first_counter_);
      issued_.insert(std::move(name));
    }
  }
}

std::string SymbolGen::fresh(std::string_view hint) {
  if (!recording_ && ends_in_digit(hint)) start_recording();
  auto it = counters_.find(std::string(hint));
  if (it == counters_.end()) it = counters_.emplace(std::string(hint), 0).first;
  std::uint64_t count = it->second;
  while (true) {
    std::string name = prefix_;
    name += hint;
    append_count(name, count, omit_first_counter_);
    ++count;
    // count is already one past this name, so a refused name is not tried again for this hint:
    // once f1 has given @f1, the second draw for f meets @f1, returns @f2 and stores 3.
    if (!recording_ || issued_.insert(name).second) {
      it.value() = count;
      return name;
    }
  }
}

}  // namespace sarvik
