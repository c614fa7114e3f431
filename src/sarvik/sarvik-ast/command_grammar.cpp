// The grammar of commands: dispatch, the simple forms and the declaration
// forms with their options.
#include <fmt/format.h>

#include "sarvik/sarvik-ast/parser.h"

namespace sarvik {

namespace {

using Commands = std::vector<Command>;

// Wraps the usual single result. Parsing returns a list because macros and actions may yield
// several commands. The command is moved in, since a braced list would copy it.
Commands grammar_one(Command command) {
  Commands out;
  out.push_back(std::move(command));
  return out;
}

// Reads a run of plain names such as input sorts or rule set members. The first item that is not
// an atom fails the whole list, so no partial result gets out; an empty run gives an empty list.
ParseResult<std::vector<std::string>> grammar_atoms(std::span<const Sexp> items, std::string_view what) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const Sexp& item : items) out.push_back(CORVANE_TRY(item.expect_atom(what)));
  return out;
}

// For `(sort)` without a name; the longer text below answers options that do not fit.
constexpr const char* kSortUsage = "usages:\n(sort <name>)\n(sort <name> (<container sort> <argument sort>*))";
constexpr const char* kSortOptionUsage =
    "usages:\n(sort <name>)\n(sort <name> :internal-uf <uf-function>)\n"
    "(sort <name> :internal-proof-func <internal-proof-func-name>)\n"
    "(sort <name> (<container sort> <argument sort>*))";
// Shown when one of the three fixed parts is missing. Options that do not fit get their own short
// message.
constexpr const char* kConstructorUsage =
    "usages:\n(constructor <name> (<input sort>*) <output sort>)\n"
    "(constructor <name> (<input sort>*) <output sort> :cost <cost>)\n"
    "(constructor <name> (<input sort>*) <output sort> :unextractable)\n"
    "(constructor <name> (<input sort>*) <output sort> :term-constructor <constructor name>)";
constexpr const char* kFunctionUsage =
    "usages:\n(function <name> (<input sort>*) <output sort> :merge <expr>)\n"
    "(function <name> (<input sort>*) <output sort> :no-merge)";
constexpr const char* kPrintFunctionOptions =
    "Unknown option to print-function. Supported options are `:mode csv|default` and `:file \"<filename>\"`.";

}  // namespace

// Takes the two arguments after the name: for `(i64 i64) Math` the first must be a list and the
// second a single atom. Used by both `constructor` and `function`.
ParseResult<Schema> Parser::parse_schema(const Sexp& inputs, const Sexp& output) const {
  std::span<const Sexp> items = CORVANE_TRY(inputs.expect_list("input sorts"));
  std::vector<std::string> input = CORVANE_TRY(grammar_atoms(items, "input sort"));
  std::string out = CORVANE_TRY(output.expect_atom("output sort"));
  return Schema{std::move(input), std::move(out)};
}

// Options sit behind the argument types with nothing to divide them, so they are cut off the end
// before the rest is read as types. At most one of the two options is taken from a variant.
ParseResult<Variant> Parser::parse_variant(const Sexp& sexp) const {
  auto [name, items, span] = CORVANE_TRY(sexp.expect_call("datatype variant"));
  Variant variant{span, std::move(name), {}, std::nullopt, false};
  if (!items.empty() && items.back().is_atom(":unextractable")) {
    variant.unextractable = true;
    items = items.first(items.size() - 1);
  } else if (items.size() >= 2 && items[items.size() - 2].is_atom(":cost")) {
    // For `(Add Math Math :cost 2)` there are four items and the one at index 2 is `:cost`. The
    // cost becomes 2, and the first two items remain as types.
    variant.cost = CORVANE_TRY(items.back().expect_uint("cost"));
    items = items.first(items.size() - 2);
  }
  variant.types = CORVANE_TRY(grammar_atoms(items, "variant argument type"));
  return variant;
}

// An entry is either a datatype, whose head is its name, or a container sort with the head `sort`.
// That head is tested first, so a datatype in the group cannot itself be named `sort`.
ParseResult<DatatypesEntry> Parser::parse_datatypes_entry(const Sexp& entry) {
  auto [head, rest, span] = CORVANE_TRY(entry.expect_call("datatype"));
  if (head == "sort") {
    // The container is required here: the bare `(sort Name)` that the top-level command accepts is
    // refused inside a group.
    if (rest.size() != 2) return parse_error(span, "usage: (sort <name> (<container sort> <argument sort>*))");
    std::string name = CORVANE_TRY(rest[0].expect_atom("sort name"));
    auto [container, args, container_span] = CORVANE_TRY(rest[1].expect_call("container sort declaration"));
    std::vector<Expr> parsed = CORVANE_TRY(parse_exprs(args));
    return DatatypesEntry{span, std::move(name), NewSortBody{std::move(container), std::move(parsed)}};
  }
  // For `(Math (Num i64))` the head `Math` is the name and each further item a variant. No
  // variants at all is accepted.
  std::vector<Variant> variants;
  for (const Sexp& item : rest) variants.push_back(CORVANE_TRY(parse_variant(item)));
  return DatatypesEntry{span, std::move(head), std::move(variants)};
}

ParseResult<std::vector<Command>> Parser::parse_command(const Sexp& sexp) {
  // A chain of `fail` forms is peeled without recursion: the spans of the
  // fails are kept, the innermost form is parsed, then wrapped again.
  std::vector<Span> fails;
  const Sexp* current = &sexp;
  while (true) {
    auto [head, args, span] = CORVANE_TRY(current->expect_call("command"));
    // A macro or registered command named `fail` takes over from the built-in form. The test has
    // to agree with the lookup order in `parse_command_form`, or such a command would be peeled
    // away before it is found.
    if (head != "fail" || command_macros_.contains(head) || user_defined_commands_.contains(head)) {
      Commands inner = CORVANE_TRY(parse_command_form(head, args, span, *current));
      // Outside `fail` any number of commands may come back, including several from one macro.
      if (fails.empty()) return inner;
      // A `fail` holds exactly one command, so a macro or action that yields none or several
      // cannot be wrapped. The error points at the innermost `fail`, the one directly around that
      // form.
      if (inner.size() != 1) return parse_error(fails.back(), "usage: (fail <command>)");
      Command built = std::move(inner.front());
      // The spans were gathered from the outside in, so wrapping runs backwards. With spans A and
      // B, B goes around the command first and A around that, which restores the source order.
      for (auto it = fails.rbegin(); it != fails.rend(); ++it) {
        built = Command(Command::Fail{*it, Box<Command>(std::move(built))});
      }
      return grammar_one(std::move(built));
    }
    if (args.size() != 1) return parse_error(span, "usage: (fail <command>)");
    fails.push_back(span);
    // The argument span is a view of the form's children, so this pointer stays good after the
    // view itself goes out of scope.
    current = &args[0];
  }
}

// Names are tried in a fixed order: macros, registered commands, the built-in forms, then actions.
// An earlier group hides a later one, so a macro can replace a built-in command. In the built-in
// forms each `n` check comes before the first access to the arguments it covers.
ParseResult<std::vector<Command>> Parser::parse_command_form(const std::string& head, std::span<const Sexp> args,
                                                             const Span& span, const Sexp& whole) {
  if (auto it = command_macros_.find(head); it != command_macros_.end()) {
    // Held by its own pointer during the call: the macro receives this parser and may change the
    // table, which must not destroy the macro while it runs.
    std::shared_ptr<const CommandMacro> macro = it->second;
    return macro->parse(args, span, *this);
  }
  if (user_defined_commands_.contains(head)) {
    // Arguments of registered commands are read as ordinary expressions. What they mean, and how
    // many there should be, is not checked here.
    std::vector<Expr> parsed = CORVANE_TRY(parse_exprs(args));
    return grammar_one(Command::UserDefined{span, head, std::move(parsed)});
  }
  // Counts the arguments without the head, so `(push 2)` has one.
  const std::size_t n = args.size();
  // The second argument decides the form: none is a plain sort, a lone list is a container,
  // anything else is read as options.
  if (head == "sort") {
    if (n == 0) return parse_error(span, kSortUsage);
    if (n == 1) {
      std::string name = CORVANE_TRY(args[0].expect_atom("sort name"));
      return grammar_one(Command::Sort{span, std::move(name), std::nullopt, std::nullopt, std::nullopt, true});
    }
    if (n == 2 && args[1].is_list()) {
      auto [container, container_args, container_span] =
          CORVANE_TRY(args[1].expect_call("container sort declaration"));
      std::string name = CORVANE_TRY(args[0].expect_atom("sort name"));
      std::vector<Expr> parsed = CORVANE_TRY(parse_exprs(container_args));
      return grammar_one(Command::Sort{span, std::move(name), std::pair{std::move(container), std::move(parsed)},
                                       std::nullopt, std::nullopt, true});
    }
    // Reached with two or more arguments that are not the container form. The name at index 0 is
    // left out, so `(sort S :internal-uf f)` hands over the last two items.
    std::vector<OptionGroup> groups = CORVANE_TRY(parse_options(args.subspan(1)));
    std::optional<std::string> uf;
    std::optional<std::string> proof_func;
    for (const OptionGroup& group : groups) {
      // Key and number of values are tested together, so a known option with the wrong number of
      // values ends in the same usage error as an unknown one. If an option is repeated, the last
      // value stays.
      if (group.key == ":internal-uf" && group.values.size() == 1) {
        uf = CORVANE_TRY(group.values[0].expect_atom("uf function name"));
      } else if (group.key == ":internal-proof-func" && group.values.size() == 1) {
        proof_func = CORVANE_TRY(group.values[0].expect_atom("internal-proof-func function name"));
      } else {
        return parse_error(span, kSortOptionUsage);
      }
    }
    // Read after the options, so a form with both a bad option and a bad name reports the option.
    std::string name = CORVANE_TRY(args[0].expect_atom("sort name"));
    return grammar_one(Command::Sort{span, std::move(name), std::nullopt, std::move(uf), std::move(proof_func), true});
  }
  if (head == "datatype") {
    if (n < 1) return parse_error(span, "usage: (datatype <name> <variant>*)");
    std::string name = CORVANE_TRY(args[0].expect_atom("sort name"));
    std::vector<Variant> variants;
    // Variants are parsed in source order and the first bad one ends the command. A datatype with
    // just a name is accepted.
    for (const Sexp& item : args.subspan(1)) variants.push_back(CORVANE_TRY(parse_variant(item)));
    return grammar_one(Command::Datatype{span, std::move(name), std::move(variants)});
  }
  if (head == "datatype*") {
    std::vector<DatatypesEntry> entries;
    // The group may be empty, and entries can mix datatypes and container sorts.
    for (const Sexp& item : args) entries.push_back(CORVANE_TRY(parse_datatypes_entry(item)));
    return grammar_one(Command::Datatypes{span, std::move(entries)});
  }
  if (head == "constructor") {
    if (n < 3) return parse_error(span, kConstructorUsage);
    std::vector<OptionGroup> groups = CORVANE_TRY(parse_options(args.subspan(3)));
    // Starts with an empty name and schema, which are filled in once the options have been
    // accepted. An early return drops the half-filled record.
    Command::Constructor c{span, {}, {}, std::nullopt, std::nullopt, false, false, false};
    for (const OptionGroup& group : groups) {
      const std::size_t values = group.values.size();
      // Options may come in any order, as each group is matched by key. For `:cost 3
      // :unextractable` the first group has one value, the second none.
      if (group.key == ":cost" && values == 1) {
        c.cost = CORVANE_TRY(group.values[0].expect_uint("cost"));
      } else if (group.key == ":unextractable" && values == 0) {
        c.unextractable = true;
      } else if (group.key == ":internal-hidden" && values == 0) {
        c.internal_hidden = true;
      } else if (group.key == ":internal-let" && values == 0) {
        c.internal_let = true;
      } else if (group.key == ":term-constructor" && values == 1) {
        c.term_constructor = CORVANE_TRY(group.values[0].expect_atom("term constructor name"));
      } else {
        return parse_error(span, "could not parse constructor options");
      }
    }
    c.name = CORVANE_TRY(args[0].expect_atom("constructor name"));
    c.schema = CORVANE_TRY(parse_schema(args[1], args[2]));
    return grammar_one(std::move(c));
  }
  if (head == "relation") {
    // Input sorts have to be wrapped in a list, even if there is one or none: `(relation edge (i64
    // i64))`, `(relation flag ())`.
    if (n != 2) return parse_error(span, "usage: (relation <name> (<input sort>*))");
    std::string name = CORVANE_TRY(args[0].expect_atom("relation name"));
    std::span<const Sexp> items = CORVANE_TRY(args[1].expect_list("input sorts"));
    std::vector<std::string> inputs = CORVANE_TRY(grammar_atoms(items, "input sort"));
    return grammar_one(Command::Relation{span, std::move(name), std::move(inputs)});
  }
  if (head == "function") {
    if (n < 3) return parse_error(span, kFunctionUsage);
    std::vector<OptionGroup> groups = CORVANE_TRY(parse_options(args.subspan(3)));
    Command::Function f{span, {}, {}, std::nullopt, false, false};
    // Kept apart from `f.merge`, which stays absent for `:no-merge` and so cannot tell that choice
    // from none at all.
    bool merge_set = false;
    for (const OptionGroup& group : groups) {
      const std::size_t values = group.values.size();
      if (group.key == ":merge" && values == 1) {
        // Any second merge option is refused, including the same one given twice.
        if (merge_set) {
          return parse_error(span, "conflicting merge options: :merge and :no-merge cannot both be specified");
        }
        f.merge = CORVANE_TRY(parse_expr(group.values[0]));
        merge_set = true;
      } else if (group.key == ":no-merge" && values == 0) {
        if (merge_set) {
          return parse_error(span, "conflicting merge options: :no-merge and :merge cannot both be specified");
        }
        merge_set = true;
      } else if (group.key == ":internal-hidden" && values == 0) {
        f.internal_hidden = true;
      } else if (group.key == ":internal-let" && values == 0) {
        f.internal_let = true;
      } else {
        return parse_error(span, "could not parse function options");
      }
    }
    // The choice has no default: `(function f (i64) i64)` has enough arguments but is still an
    // error.
    if (!merge_set) return parse_error(span, "functions are required to specify merge behaviour");
    f.name = CORVANE_TRY(args[0].expect_atom("function name"));
    f.schema = CORVANE_TRY(parse_schema(args[1], args[2]));
    return grammar_one(std::move(f));
  }
  if (head == "ruleset") {
    if (n != 1) return parse_error(span, "usage: (ruleset <name>)");
    std::string name = CORVANE_TRY(args[0].expect_atom("ruleset name"));
    return grammar_one(Command::AddRuleset{span, std::move(name)});
  }
  if (head == "unstable-combined-ruleset") {
    if (n < 1) return parse_error(span, "usage: (unstable-combined-ruleset <name> <child ruleset>*)");
    std::string name = CORVANE_TRY(args[0].expect_atom("combined ruleset name"));
    // Members are names and are not looked up at this point; a combined set without members
    // parses.
    std::vector<std::string> members = CORVANE_TRY(grammar_atoms(args.subspan(1), "subruleset name"));
    return grammar_one(Command::UnstableCombinedRuleset{span, std::move(name), std::move(members)});
  }
  if (head == "rule") {
    // Query and actions are both needed, though either may be the empty list `()`.
    if (n < 2) return parse_error(span, "usage: (rule (<fact>*) (<action>*) <option>*)");
    std::span<const Sexp> query = CORVANE_TRY(args[0].expect_list("rule query"));
    std::vector<Fact> body = CORVANE_TRY(parse_facts(query));
    std::span<const Sexp> actions = CORVANE_TRY(args[1].expect_list("rule actions"));
    std::vector<Action> rule_head = CORVANE_TRY(parse_actions(actions));
    std::vector<OptionGroup> groups = CORVANE_TRY(parse_options(args.subspan(2)));
    std::string name;
    std::string ruleset;
    for (const OptionGroup& group : groups) {
      // The rule set is an atom while the name is a string: `:ruleset fast :name "r1"`. Writing
      // the name without quotes fails.
      if (group.key == ":ruleset" && group.values.size() == 1) {
        ruleset = CORVANE_TRY(group.values[0].expect_atom("ruleset name"));
      } else if (group.key == ":name" && group.values.size() == 1) {
        name = CORVANE_TRY(group.values[0].expect_string("rule name"));
      } else {
        return parse_error(span, "could not parse rule option");
      }
    }
    // Filled by position: actions before facts, the reverse of the source order read above.
    return grammar_one(Command::Rule{Rule{span, std::move(rule_head), std::move(body), std::move(name),
                                          std::move(ruleset)}});
  }
  // Both directions share one path. They differ in their messages, in the record built at the end,
  // and in `:subsume`, which is accepted for the one-way form alone.
  if (head == "rewrite" || head == "birewrite") {
    const bool bi = head == "birewrite";
    if (n < 2) {
      return parse_error(span, bi ? "usage: (birewrite <expr> <expr> <option>*)"
                                  : "usage: (rewrite <expr> <expr> <option>*)");
    }
    Expr lhs = CORVANE_TRY(parse_expr(args[0]));
    Expr rhs = CORVANE_TRY(parse_expr(args[1]));
    std::vector<OptionGroup> groups = CORVANE_TRY(parse_options(args.subspan(2)));
    std::vector<Fact> conditions;
    std::string ruleset;
    bool subsume = false;
    for (const OptionGroup& group : groups) {
      const std::size_t values = group.values.size();
      if (group.key == ":when" && values == 1) {
        // The conditions are a single value, a list of facts: `:when ((= a b) (= b c))` yields
        // two. A repeated `:when` replaces the earlier facts instead of adding to them.
        std::span<const Sexp> items = CORVANE_TRY(group.values[0].expect_list("rewrite conditions"));
        conditions = CORVANE_TRY(parse_facts(items));
      } else if (group.key == ":ruleset" && values == 1) {
        ruleset = CORVANE_TRY(group.values[0].expect_atom("ruleset name"));
      } else if (!bi && group.key == ":subsume" && values == 0) {
        subsume = true;
      } else {
        return parse_error(span, bi ? "could not parse birewrite options" : "could not parse rewrite options");
      }
    }
    Rewrite rewrite{span, std::move(lhs), std::move(rhs), std::move(conditions)};
    if (bi) return grammar_one(Command::BiRewrite{std::move(ruleset), std::move(rewrite)});
    return grammar_one(Command::Rewrite{std::move(ruleset), std::move(rewrite), subsume});
  }
  if (head == "run") {
    if (n == 0) return parse_error(span, "usage: (run <ruleset>? <uint> <:until (<fact>*)>?)");
    std::string ruleset;
    std::uint64_t count = 0;
    std::size_t options_from = 1;
    // The rule set is optional and comes first, so the second argument settles which form this is.
    // In `(run fast 3)` it is a number, giving rule set `fast` and count 3. In `(run 3 :until f)`
    // it is not, so the count is read from index 0 and the options start at index 1. The result of
    // this probe is dropped, and a miss is no error.
    if (n >= 2 && args[1].expect_uint("", 32).ok()) {
      ruleset = CORVANE_TRY(args[0].expect_atom("ruleset name"));
      count = CORVANE_TRY(args[1].expect_uint("number of iterations"));
      options_from = 2;
    } else {
      count = CORVANE_TRY(args[0].expect_uint("number of iterations"));
    }
    std::vector<OptionGroup> groups = CORVANE_TRY(parse_options(args.subspan(options_from)));
    RunConfig config{std::move(ruleset), std::nullopt};
    // At most one option group is allowed, and it must be `:until`; its values are the facts
    // themselves. Without it the condition stays absent, which differs from an empty list of
    // facts.
    if (groups.size() == 1 && groups[0].key == ":until") {
      config.until = CORVANE_TRY(parse_facts(groups[0].values));
    } else if (!groups.empty()) {
      return parse_error(span, "could not parse run options");
    }
    // There is no separate command for `run`: `(run 5)` becomes a schedule that repeats a single
    // run five times, with the empty name for the default rule set.
    return grammar_one(Command::RunSchedule{Schedule::repeat(span, count, Schedule::run(span, std::move(config)))});
  }
  if (head == "run-schedule") {
    std::vector<Schedule> schedules;
    for (const Sexp& item : args) schedules.push_back(CORVANE_TRY(parse_schedule(item)));
    // The schedules are wrapped in a sequence even if there is one or none, so the command has a
    // single schedule in each case.
    return grammar_one(Command::RunSchedule{Schedule::sequence(span, std::move(schedules))});
  }
  if (head == "extract") {
    if (n != 1 && n != 2) return parse_error(span, "usage: (extract <expr> <number of variants>?)");
    Expr expr = CORVANE_TRY(parse_expr(args[0]));
    // Without a second argument the count is the literal 0, carrying the span of the whole form
    // because it has no text of its own.
    Expr variants = n == 2 ? CORVANE_TRY(parse_expr(args[1])) : Expr::lit(span, Literal::integer(0));
    return grammar_one(Command::Extract{span, std::move(expr), std::move(variants)});
  }
  if (head == "check") {
    std::vector<Fact> facts = CORVANE_TRY(parse_facts(args));
    return grammar_one(Command::Check{span, std::move(facts)});
  }
  if (head == "prove") {
    // No arguments is valid and gives an empty list, which the printer writes as `(prove)`.
    std::vector<Fact> facts = CORVANE_TRY(parse_facts(args));
    return grammar_one(Command::Prove{span, std::move(facts)});
  }
  if (head == "prove-exists") {
    if (n != 1) return parse_error(span, "usage: (prove-exists <constructor>)");
    std::string name = CORVANE_TRY(args[0].expect_atom("constructor name"));
    return grammar_one(Command::ProveExists{span, std::move(name)});
  }
  if (head == "print-function") {
    if (n == 0) return parse_error(span, "usage: (print-function <table name> <number of rows>? <option>*)");
    Command::PrintFunction c{span, {}, std::nullopt, std::nullopt, PrintFunctionMode::Default};
    // With the table name alone there is no row count or option to read, and the defaults set
    // above stand.
    if (n >= 2) {
      std::size_t options_from = 1;
      // A second argument that is not a number is not an error, but the start of the options.
      // `(print-function f 20 :mode csv)` gets 20 rows and options from index 2; `(print-function
      // f :mode csv)` has no row count and options from index 1.
      if (auto rows = args[1].expect_uint("number of rows"); rows.ok()) {
        c.rows = rows.value();
        options_from = 2;
      }
      std::vector<OptionGroup> groups = CORVANE_TRY(parse_options(args.subspan(options_from)));
      for (const OptionGroup& group : groups) {
        if (group.key == ":file" && group.values.size() == 1) {
          c.file = CORVANE_TRY(group.values[0].expect_string("file name"));
        } else if (group.key == ":mode" && group.values.size() == 1 && group.values[0].is_atom()) {
          const std::string& mode = group.values[0].as_atom();
          if (mode == "csv") {
            c.mode = PrintFunctionMode::CSV;
          } else if (mode == "default") {
            c.mode = PrintFunctionMode::Default;
          } else {
            return parse_error(span, "Unknown print-function mode. Supported modes are `default` and `csv`.");
          }
        } else {
          return parse_error(span, kPrintFunctionOptions);
        }
      }
    }
    // The name is read last, so option errors are reported before a bad table name.
    c.table = CORVANE_TRY(args[0].expect_atom("table name"));
    return grammar_one(std::move(c));
  }
  if (head == "print-size") {
    if (n > 1) return parse_error(span, "usage: (print-size <table name>?)");
    std::optional<std::string> table;
    // Without an argument the table stays absent, so the record can tell that form from one naming
    // a table.
    if (n == 1) table = CORVANE_TRY(args[0].expect_atom("table name"));
    return grammar_one(Command::PrintSize{span, std::move(table)});
  }
  if (head == "print-stats") {
    if (n == 0) return grammar_one(Command::PrintOverallStatistics{span, std::nullopt});
    // The one option is matched by position, so exactly two arguments are accepted: the key, then
    // the quoted file name.
    if (n != 2 || !args[0].is_atom(":file")) {
      return parse_error(span, "usages: (print-stats)\n(print-stats :file \"<filename>\")");
    }
    std::string file = CORVANE_TRY(args[1].expect_string("file name"));
    return grammar_one(Command::PrintOverallStatistics{span, std::move(file)});
  }
  if (head == "input") {
    if (n != 2) return parse_error(span, "usage: (input <table name> \"<file name>\")");
    // The table is an atom and the file a quoted string, as in `(input edge "edges.csv")`.
    // `output` takes its file first instead.
    std::string table = CORVANE_TRY(args[0].expect_atom("table name"));
    std::string file = CORVANE_TRY(args[1].expect_string("file name"));
    return grammar_one(Command::Input{span, std::move(table), std::move(file)});
  }
  if (head == "output") {
    if (n < 1) return parse_error(span, "usage: (output <file name> <expr>+)");
    std::string file = CORVANE_TRY(args[0].expect_string("file name"));
    std::vector<Expr> exprs = CORVANE_TRY(parse_exprs(args.subspan(1)));
    return grammar_one(Command::Output{span, std::move(file), std::move(exprs)});
  }
  if (head == "include") {
    if (n != 1) return parse_error(span, "usage: (include <file name>)");
    std::string file = CORVANE_TRY(args[0].expect_string("file name"));
    return grammar_one(Command::Include{span, std::move(file)});
  }
  if (head == "push" || head == "pop") {
    const bool push = head == "push";
    if (n > 1) return parse_error(span, push ? "usage: (push <uint>?)" : "usage: (pop <uint>?)");
    std::uint64_t count = 1;
    // With an argument the default of 1 is replaced, so `(pop 3)` gives 3. Just the pop record
    // keeps the span; for a push it serves the error messages.
    if (n == 1) count = CORVANE_TRY(args[0].expect_uint(push ? "number of times to push" : "number of times to pop"));
    if (push) return grammar_one(Command::Push{count});
    return grammar_one(Command::Pop{span, count});
  }
  // Any head not matched above is taken as an action, so a misspelt command is reported by the
  // action parser. It gets the whole form, head included, as it has to tell the actions apart
  // itself.
  std::vector<Action> actions = CORVANE_TRY(parse_action(whole));
  Commands out;
  out.reserve(actions.size());
  // One form may expand to several actions. Each becomes a command of its own, in the same order,
  // and none gives an empty list. Inside `fail`, anything but exactly one is then refused.
  for (auto& action : actions) out.push_back(Command::Action{std::move(action)});
  return out;
}

}  // namespace sarvik
