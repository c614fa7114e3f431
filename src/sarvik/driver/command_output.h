// CommandOutput: what one executed command hands back to its caller (the
// command loop, the prelude, user commands), and its printed form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/driver/function.h"
#include "sarvik/driver/proof_store.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/sarvik-ast/command.h"
#include "sarvik/sarvik-reports/run_report.h"

namespace sarvik {

// The value a user-defined command returns.
class UserOutput {
 public:
  virtual ~UserOutput() = default;
  virtual std::string to_string() const = 0;
  virtual std::string debug_string() const = 0;
};

class CommandOutput {
 public:
  struct PrintFunctionSize {
    std::size_t rows;
  };
  struct PrintAllFunctionsSize {
    std::vector<std::pair<std::string, std::size_t>> sizes;
  };
  struct ExtractBest {
    TermDag termdag;
    std::uint64_t cost;
    TermId term;
  };
  struct ExtractVariants {
    TermDag termdag;
    std::vector<TermId> terms;
  };
  struct ProveExists {
    ProofStore proof_store;
    ProofId proof_id;
  };
  struct OverallStatistics {
    report::RunReport report;
  };
  // The rows of one function as (call, output) terms of one store.
  struct PrintFunction {
    Function function;
    TermDag termdag;
    std::vector<std::pair<TermId, TermId>> rows;
    PrintFunctionMode mode = PrintFunctionMode::Default;
  };
  struct RunSchedule {
    report::RunReport report;
  };
  struct UserDefined {
    std::shared_ptr<const UserOutput> value;
  };

  using Node = std::variant<PrintFunctionSize, PrintAllFunctionsSize, ExtractBest, ExtractVariants, ProveExists,
                            OverallStatistics, PrintFunction, RunSchedule, UserDefined>;

  template <class T>
    requires std::is_constructible_v<Node, T&&>
  CommandOutput(T&& node) : node_(std::forward<T>(node)) {}

  const Node& node() const { return node_; }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&node_);
  }

  // The printed form: "7\n" for a size, "(Num 3)\n" for a best term,
  // a function's rows as a listing or as CSV records, nothing for a
  // schedule run.
  void fmt(std::string& out) const;
  std::string to_string() const {
    std::string out;
    fmt(out);
    return out;
  }
  // The variant's name and its fields in order: "PrintFunctionSize(7)",
  // "ExtractBest(TermDag { ... }, 3, 2)", "ProveExists { proof_store:
  // ..., proof_id: 0 }".
  std::string debug_string() const;

 private:
  Node node_;
};

}  // namespace sarvik
