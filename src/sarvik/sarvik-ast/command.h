// Command: one command of the engine's command language (27 kinds), its
// declaration records and its printed form.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/sarvik-ast/expr.h"
#include "sarvik/sarvik-ast/schedule.h"
#include "sarvik/sarvik-ast/span.h"

namespace sarvik {

// The signature of a function or constructor, as the plain sort names that were written; parsing
// does not look them up.
struct Schema {
  std::vector<std::string> input;
  std::string output;

  // (i64 i64) i64
  void append_to(std::string& out) const;
  friend bool operator==(const Schema&, const Schema&) = default;
};

// One constructor of a datatype. The parser fills the fields by position, so their order is part
// of the contract.
struct Variant {
  Span span;
  std::string name;
  std::vector<std::string> types;
  // Absent when no `:cost` was written, which is kept apart from an explicit cost of 0: the latter
  // is printed.
  std::optional<std::uint64_t> cost;
  bool unextractable = false;

  // (Add Math Math :cost 2); the unextractable flag is not written.
  void append_to(std::string& out) const;
  friend bool operator==(const Variant&, const Variant&) = default;
};

// A container sort declaration: (Vec i64).
struct NewSortBody {
  // For `(Vec i64)` this is `Vec`. The arguments are expressions, not names, so they can be more
  // than bare sort names.
  std::string container;
  std::vector<Expr> args;
  friend bool operator==(const NewSortBody&, const NewSortBody&) = default;
};

// One member of a `datatype*` group. The alternative held in the body decides how it prints: as
// `(Name variants)` or as `(sort Name (Container args))`.
struct DatatypesEntry {
  Span span;
  std::string name;
  // The variants of a datatype, or a container sort.
  std::variant<std::vector<Variant>, NewSortBody> body;
  friend bool operator==(const DatatypesEntry&, const DatatypesEntry&) = default;
};

// A rule as query and actions. The record lists the actions first, while the source and the
// printed form put the facts first. The parser fills it by position, so swapping fields here means
// changing that place too.
template <class H, class L>
struct GenericRule {
  Span span;
  std::vector<GenericAction<H, L>> head;
  std::vector<GenericFact<H, L>> body;
  // Empty: unnamed.
  std::string name;
  // Empty: the default rule set.
  std::string ruleset;

  // Spread over lines: the facts and the actions each on lines of their
  // own, the options on the last line.
  void append_to(std::string& out) const {
    // Facts f1 and f2 with action a print as `(rule (f1`, then f2 indented below f1, then `(a)` on
    // a line of its own. The indent of seven spaces lines later entries up with the first.
    out += "(rule (";
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (i > 0) out += "\n       ";
      body[i].append_to(out);
    }
    out += ")\n      (";
    for (std::size_t i = 0; i < head.size(); ++i) {
      if (i > 0) out += "\n       ";
      head[i].append_to(out);
    }
    out += ")\n        ";
    // The rule set comes before the name. The space between the two is written whether or not
    // either is there, so a rule without options ends in spaces and a parenthesis.
    if (!ruleset.empty()) out += ":ruleset " + ruleset;
    out += ' ';
    if (!name.empty()) out += ":name \"" + name + "\"";
    out += ')';
  }
  std::string to_string() const {
    std::string out;
    append_to(out);
    return out;
  }
  friend bool operator==(const GenericRule&, const GenericRule&) = default;
};

// The part that `rewrite` and `birewrite` share. The rule set and the subsume flag live in the
// command around it and are handed in for printing, together with the keyword.
template <class H, class L>
struct GenericRewrite {
  Span span;
  GenericExpr<H, L> lhs;
  GenericExpr<H, L> rhs;
  std::vector<GenericFact<H, L>> conditions;

  // (rewrite lhs rhs :subsume :when (facts) :ruleset r)
  void append_to(std::string& out, std::string_view keyword, std::string_view ruleset, bool subsume) const {
    out += '(';
    out += keyword;
    out += ' ';
    lhs.append_to(out);
    out += ' ';
    rhs.append_to(out);
    if (subsume) out += " :subsume";
    // An empty condition list prints no `:when`, so a source form with `:when ()` comes back
    // without it.
    if (!conditions.empty()) {
      out += " :when (";
      for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (i > 0) out += ' ';
        conditions[i].append_to(out);
      }
      out += ')';
    }
    if (!ruleset.empty()) {
      out += " :ruleset ";
      out += ruleset;
    }
    out += ')';
  }
  friend bool operator==(const GenericRewrite&, const GenericRewrite&) = default;
};

using Rule = GenericRule<std::string, std::string>;
using Rewrite = GenericRewrite<std::string, std::string>;

// How `print-function` writes its rows; `Default` applies unless the source says `:mode csv`.
enum class PrintFunctionMode : std::uint8_t { Default = 0, CSV = 1 };

// A value type over one variant. `Fail` holds another command, so chains can nest as deep as the
// input goes; copying, destroying, comparing and printing are written by hand to loop over such a
// chain. A new alternative that also holds a command would bring the recursion back.
class Command {
 public:
  struct Sort {
    Span span;
    std::string name;
    // The container name and its arguments for `(sort V (Vec i64))`; absent for a plain sort.
    std::optional<std::pair<std::string, std::vector<Expr>>> presort;
    // The function name given with `:internal-uf`. Printing skips it, like the next field, when a
    // container is present.
    std::optional<std::string> uf;
    std::optional<std::string> proof_func;
    // The parser leaves this true for each sort it reads, and the printed form does not carry it,
    // so a false value is lost by printing and parsing again.
    bool unionable = true;
    friend bool operator==(const Sort&, const Sort&) = default;
  };
  struct Datatype {
    Span span;
    std::string name;
    std::vector<Variant> variants;
    friend bool operator==(const Datatype&, const Datatype&) = default;
  };
  struct Datatypes {
    Span span;
    std::vector<DatatypesEntry> entries;
    friend bool operator==(const Datatypes&, const Datatypes&) = default;
  };
  struct Constructor {
    Span span;
    std::string name;
    Schema schema;
    // Absent when no `:cost` option was given, and then not printed.
    std::optional<std::uint64_t> cost;
    std::optional<std::string> term_constructor;
    bool unextractable = false;
    bool internal_hidden = false;
    bool internal_let = false;
    friend bool operator==(const Constructor&, const Constructor&) = default;
  };
  struct Relation {
    Span span;
    std::string name;
    std::vector<std::string> inputs;
    friend bool operator==(const Relation&, const Relation&) = default;
  };
  struct Function {
    Span span;
    std::string name;
    Schema schema;
    // Absent: no merge.
    std::optional<Expr> merge;
    bool internal_hidden = false;
    bool internal_let = false;
    friend bool operator==(const Function&, const Function&) = default;
  };
  struct AddRuleset {
    Span span;
    std::string name;
    friend bool operator==(const AddRuleset&, const AddRuleset&) = default;
  };
  struct UnstableCombinedRuleset {
    Span span;
    std::string name;
    // Names of the rule sets being combined, in source order. The list may be empty.
    std::vector<std::string> members;
    friend bool operator==(const UnstableCombinedRuleset&, const UnstableCombinedRuleset&) = default;
  };
  struct Rule {
    // Qualified because inside `Command` the bare name means this wrapper. The same holds for the
    // rewrites and the action below.
    sarvik::Rule rule;
    friend bool operator==(const Rule&, const Rule&) = default;
  };
  struct Rewrite {
    // Empty when no `:ruleset` was given; the option is then left out of the printed form.
    std::string ruleset;
    sarvik::Rewrite rewrite;
    // Belongs to the one-way rewrite alone: the parser refuses `:subsume` on `birewrite`, whose
    // record has no such flag.
    bool subsume = false;
    friend bool operator==(const Rewrite&, const Rewrite&) = default;
  };
  struct BiRewrite {
    std::string ruleset;
    sarvik::Rewrite rewrite;
    friend bool operator==(const BiRewrite&, const BiRewrite&) = default;
  };
  struct Action {
    sarvik::Action action;
    friend bool operator==(const Action&, const Action&) = default;
  };
  struct Extract {
    Span span;
    Expr expr;
    // An expression rather than a number, so the count may be computed. The parser supplies the
    // literal 0 if the source gives none.
    Expr variants;
    friend bool operator==(const Extract&, const Extract&) = default;
  };
  struct RunSchedule {
    // Both `run` and `run-schedule` end up here. There is no span of its own; the parser hands the
    // form's span to the schedule.
    Schedule schedule;
    friend bool operator==(const RunSchedule&, const RunSchedule&) = default;
  };
  struct PrintOverallStatistics {
    Span span;
    std::optional<std::string> file;
    friend bool operator==(const PrintOverallStatistics&, const PrintOverallStatistics&) = default;
  };
  struct Check {
    Span span;
    std::vector<Fact> facts;
    friend bool operator==(const Check&, const Check&) = default;
  };
  struct Prove {
    Span span;
    // May be empty, which prints as the bare `(prove)`.
    std::vector<Fact> facts;
    friend bool operator==(const Prove&, const Prove&) = default;
  };
  struct ProveExists {
    Span span;
    std::string constructor;
    friend bool operator==(const ProveExists&, const ProveExists&) = default;
  };
  struct PrintFunction {
    Span span;
    std::string table;
    // Absent when no row count was written; a count of 0 is a separate, printed value.
    std::optional<std::uint64_t> rows;
    std::optional<std::string> file;
    PrintFunctionMode mode = PrintFunctionMode::Default;
    friend bool operator==(const PrintFunction&, const PrintFunction&) = default;
  };
  struct PrintSize {
    Span span;
    std::optional<std::string> table;
    friend bool operator==(const PrintSize&, const PrintSize&) = default;
  };
  struct Input {
    Span span;
    std::string table;
    std::string file;
    friend bool operator==(const Input&, const Input&) = default;
  };
  struct Output {
    Span span;
    std::string file;
    std::vector<Expr> exprs;
    friend bool operator==(const Output&, const Output&) = default;
  };
  struct Push {
    std::uint64_t count = 1;
    friend bool operator==(const Push&, const Push&) = default;
  };
  struct Pop {
    Span span;
    std::uint64_t count = 1;
    friend bool operator==(const Pop&, const Pop&) = default;
  };
  struct Fail {
    Span span;
    // The box breaks the cycle of a type containing itself. It is empty once moved from or
    // released, so code that may see such a command checks `empty()` before reading it.
    Box<Command> command;
    friend bool operator==(const Fail&, const Fail&) = default;
  };
  struct Include {
    Span span;
    std::string file;
    friend bool operator==(const Include&, const Include&) = default;
  };
  struct UserDefined {
    Span span;
    // The head under which the command was registered with the parser; the arguments are kept as
    // parsed expressions.
    std::string name;
    std::vector<Expr> args;
    friend bool operator==(const UserDefined&, const UserDefined&) = default;
  };

  using Node = std::variant<Sort, Datatype, Datatypes, Constructor, Relation, Function, AddRuleset,
                            UnstableCombinedRuleset, Rule, Rewrite, BiRewrite, Action, Extract, RunSchedule,
                            PrintOverallStatistics, Check, Prove, ProveExists, PrintFunction, PrintSize, Input,
                            Output, Push, Pop, Fail, Include, UserDefined>;

  // Implicit, so any of the records above can be passed where a command is expected. Without the
  // constraint, a non-const `Command` would match this template better than the copy constructor.
  template <class T>
    requires std::is_constructible_v<Node, T&&>
  Command(T&& node) : node_(std::forward<T>(node)) {}
  Command(const Command& other);
  Command(Command&&) noexcept = default;
  // The copy is finished before the target is touched, so a failed allocation leaves the old value
  // in place. The move assignment then installs it.
  Command& operator=(const Command& other) {
    if (this != &other) *this = Command(other);
    return *this;
  }
  // The old content is moved aside first and dies at the end of the function, through the looping
  // destructor. This also allows assigning a command from inside its own chain: the source stays
  // alive in `old` until its node has been taken.
  Command& operator=(Command&& other) noexcept {
    Command old(std::move(*this));
    node_ = std::move(other.node_);
    return *this;
  }
  ~Command();

  // The variant's position in the list above.
  std::size_t index() const { return node_.index(); }
  const Node& node() const { return node_; }
  Node& node() { return node_; }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(node_);
  }
  // Throws `std::bad_variant_access` if another kind is held, so callers test with `is` first.
  template <class T>
  const T& as() const {
    return std::get<T>(node_);
  }
  template <class T>
  T& as() {
    return std::get<T>(node_);
  }

  void append_to(std::string& out) const;
  std::string to_string() const {
    std::string out;
    append_to(out);
    return out;
  }
  friend bool operator==(const Command& a, const Command& b);
  friend std::ostream& operator<<(std::ostream& os, const Command& c) { return os << c.to_string(); }

 private:
  Node node_;
};

// The quoted form of a file name in printed commands: "a\tb".
std::string quote_file_name(std::string_view name);

}  // namespace sarvik
