// Parser: the grammar of the command language as methods of one record,
// with the macro tables through which other layers add command, action and
// expression forms, the user-defined command names, the fresh-name
// generator and the reserved-prefix switch. A parser is a copyable value;
// macros are shared.
#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "sarvik/sarvik-ast/command.h"
#include "sarvik/sarvik-ast/expr.h"
#include "sarvik/sarvik-ast/schedule.h"
#include "sarvik/sarvik-ast/sexp.h"
#include "sarvik/sarvik-ast/symbol_gen.h"

namespace sarvik {

class Parser;

// A form added to the grammar under a head name. Out is the list of
// commands, the list of actions or the one expression the form gives.
template <class Out>
class Macro {
 public:
  virtual ~Macro() = default;
  virtual std::string name() const = 0;
  // `args` are the items of the call after its head; `span` is the call's.
  virtual ParseResult<Out> parse(std::span<const Sexp> args, const Span& span, Parser& parser) const = 0;
};

using CommandMacro = Macro<std::vector<Command>>;
using ActionMacro = Macro<std::vector<Action>>;
using ExprMacro = Macro<Expr>;

// A name that is already a command, action or expression form.
struct CommandAlreadyExists {
  std::string name;
  Span span;
  friend bool operator==(const CommandAlreadyExists&, const CommandAlreadyExists&) = default;
};

// One option group: the key (":cost") and the items after it up to the
// next key. The values borrow from the command being parsed.
struct OptionGroup {
  std::string key;
  std::span<const Sexp> values;
};

class Parser {
 public:
  // The generator with prefix "@" that leaves the count out of the first
  // name for a hint, no macros, no user commands, the reserved check on.
  Parser() = default;

  // Replaces any macro of the same name.
  void add_command_macro(std::shared_ptr<const CommandMacro> macro);
  void add_action_macro(std::shared_ptr<const ActionMacro> macro);
  // Makes `name` parse as a user-defined command; refused for the name of
  // a macro. Built-in keywords may be taken over this way.
  corvane::Result<corvane::Unit, CommandAlreadyExists> register_user_command(const std::string& name,
                                                                              Span span = Span());

  // Refuses a symbol that starts with the generator's prefix while the
  // reserved check is on.
  ParseResult<corvane::Unit> ensure_not_reserved(std::string_view symbol, const Span& span) const;

  ParseResult<std::vector<Command>> parse_command(const Sexp& sexp);
  ParseResult<Expr> parse_expr(const Sexp& sexp);
  ParseResult<Fact> parse_fact(const Sexp& sexp);
  ParseResult<std::vector<Action>> parse_action(const Sexp& sexp);
  ParseResult<Schedule> parse_schedule(const Sexp& sexp);
  ParseResult<std::vector<OptionGroup>> parse_options(std::span<const Sexp> items) const;
  ParseResult<Schema> parse_schema(const Sexp& inputs, const Sexp& output) const;
  ParseResult<DatatypesEntry> parse_datatypes_entry(const Sexp& entry);
  ParseResult<Variant> parse_variant(const Sexp& sexp) const;

  // One expression, fact or schedule from the start of a text; whatever
  // follows the first s-expression is ignored.
  ParseResult<Expr> parse_expr_from_text(std::optional<std::string> file_name, std::string_view text);
  ParseResult<Fact> parse_fact_from_text(std::optional<std::string> file_name, std::string_view text);
  ParseResult<Schedule> parse_schedule_from_text(std::optional<std::string> file_name, std::string_view text);

  SymbolGen& symbol_gen() { return symbol_gen_; }
  const SymbolGen& symbol_gen() const { return symbol_gen_; }
  bool check_reserved_symbols() const { return check_reserved_symbols_; }
  void set_check_reserved_symbols(bool on) { check_reserved_symbols_ = on; }
  const tsl::ordered_set<std::string>& user_defined_commands() const { return user_defined_commands_; }

 private:
  ParseResult<std::vector<Command>> parse_command_form(const std::string& head, std::span<const Sexp> args,
                                                       const Span& span, const Sexp& whole);
  ParseResult<Schedule> parse_schedule_at(const Sexp& sexp, std::size_t depth);
  ParseResult<std::vector<Fact>> parse_facts(std::span<const Sexp> items);
  ParseResult<std::vector<Action>> parse_actions(std::span<const Sexp> items);
  ParseResult<std::vector<Expr>> parse_exprs(std::span<const Sexp> items);

  SymbolGen symbol_gen_{"@", true};
  tsl::ordered_map<std::string, std::shared_ptr<const CommandMacro>> command_macros_;
  tsl::ordered_map<std::string, std::shared_ptr<const ActionMacro>> action_macros_;
  tsl::ordered_map<std::string, std::shared_ptr<const ExprMacro>> expr_macros_;
  tsl::ordered_set<std::string> user_defined_commands_;
  bool check_reserved_symbols_ = true;
};

// Every command of a program text, in order, or the first error. Text that
// is not UTF-8 is refused before it is read.
ParseResult<std::vector<Command>> parse_program(Parser& parser, std::optional<std::string> file_name,
                                                std::string_view text);

}  // namespace sarvik
