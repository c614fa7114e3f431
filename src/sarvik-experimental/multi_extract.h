// MultiExtractCommand: "(multi-extract <count> <expr>+)", up to count cheap
// variants of every expression under the cost tables, all in one term
// store, printed as a nested list.
#pragma once

#include "sarvik/driver/egraph.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik::experimental {

inline constexpr const char* kMultiExtractLogTarget = "sarvik_experimental::multi_extract";

// The command's output: the term store and one list of terms per root.
class MultiExtractUserOutput final : public UserOutput {
 public:
  explicit MultiExtractUserOutput(MultiExtractOutput output) : output_(std::move(output)) {}
  // "(\n   (\n      TERM\n   )\n)\n"
  std::string to_string() const override { return output_.to_string(); }
  // MultiExtractOutput { termdag: TermDag { .. }, terms: [[0, 2]] }
  std::string debug_string() const override;
  const MultiExtractOutput& output() const { return output_; }

 private:
  MultiExtractOutput output_;
};

class MultiExtractCommand final : public UserCommand {
 public:
  EngineResult<std::optional<CommandOutput>> update(EGraph& egraph, const std::vector<Expr>& args) override;
};

}  // namespace sarvik::experimental
