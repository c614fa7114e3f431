// SymbolGen: the generator of fresh names. Every name the engine invents
// starts with the reserved prefix, so it cannot clash with a user name, and
// no name is issued twice.
#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sarvik {

class SymbolGen {
 public:
  explicit SymbolGen(std::string prefix = "@", bool omit_first_counter = true)
      : prefix_(std::move(prefix)), omit_first_counter_(omit_first_counter) {}

  // The prefix, the hint and the number of names drawn for the hint before
  // (left out while it is 0 when omit_first_counter is set): @v, @v1, @v2.
  // A name that another hint already produced (the hints "f1" and "f11"
  // both reach @f11) is skipped by advancing the count, so every name is new.
  std::string fresh(std::string_view hint);

  const std::string& prefix() const { return prefix_; }
  void set_prefix(std::string prefix);
  bool omit_first_counter() const { return omit_first_counter_; }

  // A point to come back to. Counts and recorded names are only ever
  // added, so a mark is what was there: how many of each, the counts the
  // hints had then, the prefix and whether names were recorded.
  struct Mark {
    std::vector<std::uint64_t> counts;
    std::size_t issued = 0;
    std::string prefix;
    bool recording = false;
  };
  Mark mark() const;
  // Back to `mark`, taken of this generator or of the one it was moved
  // from: the names drawn since are forgotten and will be drawn again. For
  // a holder that has also dropped everything that used them (an instance
  // restored to a saved state); faults with corvane::InternalError when
  // the generator has fewer counts or names than the mark, so never came
  // from it. It costs the names drawn since, not all of them.
  void rewind(const Mark& mark);

 private:
  // Two hints compose one name only when one of them ends in a digit
  // ("f" at 1 and "f1" at 0), and the names of one prefix alone are
  // composed, so until such a hint or a second prefix comes no name can
  // be met twice and none is recorded. Then the names drawn so far are
  // recorded from the counts (every count below a hint's was drawn by
  // it), and every name from there on.
  void start_recording();

  std::string prefix_;
  bool omit_first_counter_;
  bool recording_ = false;
  tsl::ordered_map<std::string, std::uint64_t> counters_;
  tsl::ordered_set<std::string> issued_;
};

}  // namespace sarvik
