// The grammar of expressions, facts and actions, and the parser's tables.
#include <fmt/format.h>

#include "sarvik/sarvik-ast/parser.h"

namespace sarvik {

// Turns s-expressions into expressions, facts and actions, and fills the tables that steer this.
// The fact and action grammars choose a form by the head of a call and hand the operands to
// parse_expr, which also takes the whole call when its head is no form of theirs. A macro found by
// head receives the Parser itself, so it can call back into these methods and change the parser's
// state. Wildcards draw names from the shared symbol_gen_, so parsing the same text twice need not
// give the same names. The first error ends the parse and is passed up.
void Parser::add_command_macro(std::shared_ptr<const CommandMacro> macro) {
  command_macros_.insert_or_assign(macro->name(), std::move(macro));
}

void Parser::add_action_macro(std::shared_ptr<const ActionMacro> macro) {
  // std::move is only a cast here: the pointer is taken inside insert_or_assign, after
  // macro->name() has been evaluated for the key.
  action_macros_.insert_or_assign(macro->name(), std::move(macro));
}

corvane::Result<corvane::Unit, CommandAlreadyExists> Parser::register_user_command(const std::string& name,
                                                                                    Span span) {
  // All three macro tables are consulted, so one name cannot be both a macro and a user command at
  // this point. Registering the same user command twice succeeds, because the set ignores the
  // duplicate.
  if (command_macros_.contains(name) || action_macros_.contains(name) || expr_macros_.contains(name)) {
    return corvane::Err<CommandAlreadyExists>{CommandAlreadyExists{name, std::move(span)}};
  }
  user_defined_commands_.insert(name);
  return corvane::Unit{};
}

ParseResult<corvane::Unit> Parser::ensure_not_reserved(std::string_view symbol, const Span& span) const {
  const std::string& prefix = symbol_gen_.prefix();
  // Every string starts with the empty string, so without the test for an empty prefix a generator
  // with no prefix would make every symbol reserved. With prefix "@", "@x" is refused and "x@"
  // passes.
  if (check_reserved_symbols_ && !prefix.empty() && symbol.starts_with(prefix)) {
    return parse_error(span, fmt::format("symbols starting with '{}' are reserved for sarvik internals", prefix));
  }
  return corvane::Unit{};
}

ParseResult<Expr> Parser::parse_expr(const Sexp& root) {
  // Calls nest as deep as the text, so the arguments are parsed with an
  // explicit stack: a frame per open call, its finished arguments on it.
  struct Frame {
    std::string head;
    Span span;
    std::span<const Sexp> items;
    std::size_t next;
    std::vector<Expr> args;
  };
  std::vector<Frame> stack;
  std::optional<Expr> result;
  // Parses `sexp` unless it is a plain call, which it opens instead.
  auto start = [&](const Sexp& sexp) -> ParseResult<std::optional<Expr>> {
    switch (sexp.kind()) {
      case Sexp::Kind::Literal:
        return std::optional<Expr>(Expr::lit(sexp.span(), sexp.as_literal()));
      case Sexp::Kind::Atom: {
        const std::string& text = sexp.as_atom();
        // Each "_" gets its own name, so two wildcards in one rule are not forced to be equal. The
        // generated name is not put through the reserved check, which is meant for names written
        // in the text.
        if (text == "_") return std::optional<Expr>(Expr::var(sexp.span(), symbol_gen_.fresh("_")));
        CORVANE_TRY(ensure_not_reserved(text, sexp.span_ref()));
        return std::optional<Expr>(Expr::var(sexp.span(), text));
      }
      case Sexp::Kind::List:
        break;
    }
    // This must come before expect_call, which refuses a list without a head.
    if (sexp.as_list().empty()) return std::optional<Expr>(Expr::lit(sexp.span(), Literal::unit()));
    auto [head, args, span] = CORVANE_TRY(sexp.expect_call("call expression"));
    if (auto it = expr_macros_.find(head); it != expr_macros_.end()) {
      // The copied pointer keeps the macro alive while it runs: it has mutable access to this
      // parser and could replace its own table entry.
      std::shared_ptr<const ExprMacro> macro = it->second;
      return std::optional<Expr>(CORVANE_TRY(macro->parse(args, span, *this)));
    }
    stack.push_back(Frame{std::move(head), std::move(span), args, 0, {}});
    stack.back().args.reserve(args.size());
    return std::optional<Expr>();
  };
  auto done = CORVANE_TRY(start(root));
  if (done) return std::move(*done);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    // A frame is finished once its items are used up, which for "(f)" is at once. For "(f (g x)
    // y)" the frame of g closes first and its call becomes the first argument of f; then y is
    // added and f closes as the result.
    if (frame.next == frame.items.size()) {
      Expr call = Expr::call(std::move(frame.span), std::move(frame.head), std::move(frame.args));
      stack.pop_back();
      if (stack.empty()) return call;
      stack.back().args.push_back(std::move(call));
      continue;
    }
    const Sexp& item = frame.items[frame.next++];
    auto child = CORVANE_TRY(start(item));
    // start may have pushed a frame and so moved the stack's storage, which leaves `frame`
    // dangling; hence stack.back() is looked up again. A child is present only when nothing was
    // pushed, so the top is still its parent.
    if (child) stack.back().args.push_back(std::move(*child));
  }
  return Expr();
}

ParseResult<std::vector<Expr>> Parser::parse_exprs(std::span<const Sexp> items) {
  std::vector<Expr> out;
  out.reserve(items.size());
  for (const Sexp& item : items) out.push_back(CORVANE_TRY(parse_expr(item)));
  return out;
}

ParseResult<Fact> Parser::parse_fact(const Sexp& sexp) {
  auto [head, args, span] = CORVANE_TRY(sexp.expect_call("fact"));
  // Any other head makes the whole call an expression. Since expect_call has already run, a bare
  // variable, a literal or "()" is refused as a fact.
  if (head != "=") return Fact::fact(CORVANE_TRY(parse_expr(sexp)));
  if (args.size() != 2) return parse_error(span, "usage: (= <expr> <expr>)");
  Expr left = CORVANE_TRY(parse_expr(args[0]));
  Expr right = CORVANE_TRY(parse_expr(args[1]));
  return Fact::eq(std::move(span), std::move(left), std::move(right));
}

ParseResult<std::vector<Fact>> Parser::parse_facts(std::span<const Sexp> items) {
  std::vector<Fact> out;
  out.reserve(items.size());
  for (const Sexp& item : items) out.push_back(CORVANE_TRY(parse_fact(item)));
  return out;
}

ParseResult<std::vector<Action>> Parser::parse_action(const Sexp& sexp) {
  auto [head, args, span] = CORVANE_TRY(sexp.expect_call("action"));
  // Macros are looked up before the built-in heads, so one registered as "let" takes that form
  // over. The result is a list because a macro may give any number of actions, where each built-in
  // form gives one.
  if (auto it = action_macros_.find(head); it != action_macros_.end()) {
    std::shared_ptr<const ActionMacro> macro = it->second;
    return macro->parse(args, span, *this);
  }
  using A = Action;
  auto one = [](A action) { return std::vector<A>{std::move(action)}; };
  if (head == "let") {
    if (args.size() != 2) return parse_error(span, "usage: (let <name> <expr>)");
    std::string name = CORVANE_TRY(args[0].expect_atom("binding name"));
    CORVANE_TRY(ensure_not_reserved(name, args[0].span_ref()));
    Expr value = CORVANE_TRY(parse_expr(args[1]));
    return one(A::LetNode{std::move(span), std::move(name), std::move(value)});
  }
  if (head == "set") {
    if (args.size() != 2) return parse_error(span, "usage: (set (<table name> <expr>*) <expr>)");
    auto [table, table_args, table_span] = CORVANE_TRY(args[0].expect_call("table lookup"));
    // The table call is taken apart here rather than given to parse_expr, so an expression macro
    // with the table's name is not expanded. "(set (f a b) c)" gives table f, arguments a and b,
    // and value c.
    std::vector<Expr> parsed = CORVANE_TRY(parse_exprs(table_args));
    Expr value = CORVANE_TRY(parse_expr(args[1]));
    return one(A::SetNode{std::move(span), std::move(table), std::move(parsed), std::move(value)});
  }
  if (head == "union") {
    if (args.size() != 2) return parse_error(span, "usage: (union <expr> <expr>)");
    Expr left = CORVANE_TRY(parse_expr(args[0]));
    Expr right = CORVANE_TRY(parse_expr(args[1]));
    return one(A::UnionNode{std::move(span), std::move(left), std::move(right)});
  }
  if (head == "panic") {
    if (args.size() != 1) return parse_error(span, "usage: (panic <string>)");
    std::string message = CORVANE_TRY(args[0].expect_string("error message"));
    return one(A::PanicNode{std::move(span), std::move(message)});
  }
  if (head == "delete" || head == "subsume") {
    bool is_delete = head == "delete";
    if (args.size() != 1) {
      return parse_error(span, is_delete ? "usage: (delete (<table name> <expr>*))"
                                         : "usage: (subsume (<table name> <expr>*))");
    }
    auto [table, table_args, table_span] = CORVANE_TRY(args[0].expect_call("table lookup"));
    std::vector<Expr> parsed = CORVANE_TRY(parse_exprs(table_args));
    return one(A::ChangeNode{std::move(span), is_delete ? Change::Delete : Change::Subsume, std::move(table),
                             std::move(parsed)});
  }
  // The whole sexp goes in, not just its arguments, so that parse_expr can match the head against
  // the expression macros.
  Expr expr = CORVANE_TRY(parse_expr(sexp));
  return one(A::ExprNode{std::move(span), std::move(expr)});
}

ParseResult<std::vector<Action>> Parser::parse_actions(std::span<const Sexp> items) {
  std::vector<Action> out;
  for (const Sexp& item : items) {
    std::vector<Action> more = CORVANE_TRY(parse_action(item));
    // The lists are joined in source order, so an action macro's results take the place of its
    // call.
    for (auto& action : more) out.push_back(std::move(action));
  }
  return out;
}

}  // namespace sarvik
