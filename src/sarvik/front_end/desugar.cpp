// Desugaring of each command form.
#include "sarvik/front_end/desugar.h"

#include <algorithm>

#include "support/overloaded.h"

namespace sarvik {

namespace {

using D = DesugaredCommand;
using Ds = std::vector<DesugaredCommand>;

// Turns one parsed command into an ordered list of simpler ones. desugar_command strips the fail
// wrappers, hands the inner command to desugar_one, and wraps the last command of the result in
// the fails again. desugar_one visits the command's node and moves its parts into the result;
// rewrites and proofs go on to desugar_rewrite and desugar_prove, which draw fresh names from the
// shared SymbolGen. Order within a list matters: a sort comes before the functions that mention
// it, and a ruleset before the rule and the run that use it.
D desugar_plain_sort(const Span& span, std::string name, bool unionable) {
  return D::Sort{span, std::move(name), std::nullopt, std::nullopt, std::nullopt, unionable};
}

// The datatype's name becomes the output sort: a variant Add over (Expr, Expr) in datatype Expr
// gets a schema from those two inputs to Expr. No merge is set, and the hidden and let flags keep
// their false defaults.
D desugar_constructor_of(const Variant& variant, const std::string& output, bool unextractable) {
  FunctionDecl decl;
  decl.name = variant.name;
  decl.subtype = DeclSubtype::Constructor;
  decl.schema = Schema{variant.types, output};
  decl.cost = variant.cost;
  decl.unextractable = unextractable;
  decl.span = variant.span;
  return D::Function{std::move(decl)};
}

// The printed command with its double quotes turned into apostrophes, the
// name of unnamed rules and the base of rewrite rule names.
std::string desugar_escaped_text(const Command& command) {
  // The swap is one character for one, so the length stays the same: (f "a") becomes (f 'a').
  std::string text = command.to_string();
  std::replace(text.begin(), text.end(), '"', '\'');
  return text;
}

// Every form but fail.
ParseResult<Ds> desugar_one(Command command, SymbolGen& gen, bool prove_checks) {
  // Printed only for the forms that are named by it: a long rule with a
  // name of its own, or any other command, is never printed.
  const auto escaped = [&command] { return desugar_escaped_text(command); };
  // Both out and the helper below belong to this one call. The helper moves out away, so a handler
  // uses it once, as its last step; commands pushed earlier, such as a relation's sort, stay in
  // front.
  Ds out;
  auto one = [&](D d) {
    out.push_back(std::move(d));
    return ParseResult<Ds>(std::move(out));
  };
  // The handlers take the node by mutable reference and move strings and lists out of it. Whatever
  // needs the whole command, such as its printed text, has to be read before the first move.
  return std::visit(
      corvane::Overloaded{
          [&](Command::Sort& c) -> ParseResult<Ds> {
            return one(D::Sort{c.span, std::move(c.name), std::move(c.presort), std::move(c.uf),
                               std::move(c.proof_func), c.unionable});
          },
          [&](Command::Datatype& c) -> ParseResult<Ds> {
            // The name is copied, not moved, because each constructor below still needs it as its
            // output sort.
            out.push_back(desugar_plain_sort(c.span, c.name, true));
            for (const Variant& variant : c.variants) {
              out.push_back(desugar_constructor_of(variant, c.name, variant.unextractable));
            }
            // out is captured by reference and is no local of this lambda, so a plain return would
            // copy the list.
            return std::move(out);
          },
          [&](Command::Datatypes& c) -> ParseResult<Ds> {
            // Three passes let the entries refer to each other whatever their order. With A given
            // by variants, V a container over B, and B given by variants, the result is sort A,
            // sort B, sort V, then the constructors of A and of B.
            for (const auto& entry : c.entries) {
              if (std::holds_alternative<std::vector<Variant>>(entry.body)) {
                out.push_back(desugar_plain_sort(entry.span, entry.name, true));
              }
            }
            for (auto& entry : c.entries) {
              if (auto* body = std::get_if<NewSortBody>(&entry.body)) {
                // By now the plain sorts of the whole group are in the list, so the container's
                // arguments can name them even if they are written later. Containers keep their
                // written order among themselves.
                out.push_back(D::Sort{entry.span, entry.name, std::pair{body->container, std::move(body->args)},
                                      std::nullopt, std::nullopt, true});
              }
            }
            for (const auto& entry : c.entries) {
              if (const auto* variants = std::get_if<std::vector<Variant>>(&entry.body)) {
                // Constructors come last because their input types may name any sort of the group,
                // containers included.
                for (const Variant& variant : *variants) out.push_back(desugar_constructor_of(variant, entry.name, false));
              }
            }
            return std::move(out);
          },
          [&](Command::Constructor& c) -> ParseResult<Ds> {
            FunctionDecl decl;
            decl.name = std::move(c.name);
            decl.subtype = DeclSubtype::Constructor;
            decl.schema = std::move(c.schema);
            decl.cost = c.cost;
            decl.unextractable = c.unextractable;
            decl.internal_hidden = c.internal_hidden;
            decl.internal_let = c.internal_let;
            decl.span = c.span;
            decl.term_constructor = std::move(c.term_constructor);
            return one(D::Function{std::move(decl)});
          },
          [&](Command::Relation& c) -> ParseResult<Ds> {
            // A relation becomes a constructor whose output is a sort of its own. Dashes are
            // dropped from the hint only: a relation edge-to asks for a fresh name based on
            // edgetoSort, while its constructor is still called edge-to.
            std::string hint = c.name;
            std::erase(hint, '-');
            std::string sort = gen.fresh(hint + "Sort");
            // The sort goes in before the constructor that returns it, and as a copy, since the
            // schema below takes the string itself. Passing false makes it not unionable, unlike
            // the sort of a datatype.
            out.push_back(desugar_plain_sort(c.span, sort, false));
            FunctionDecl decl;
            decl.name = std::move(c.name);
            decl.subtype = DeclSubtype::Constructor;
            decl.schema = Schema{std::move(c.inputs), std::move(sort)};
            decl.span = c.span;
            return one(D::Function{std::move(decl)});
          },
          [&](Command::Function& c) -> ParseResult<Ds> {
            FunctionDecl decl;
            decl.name = std::move(c.name);
            decl.subtype = DeclSubtype::Custom;
            decl.schema = std::move(c.schema);
            decl.merge = std::move(c.merge);
            // Set for each function declared this way. to_command does not hand the flag back for
            // the Custom subtype.
            decl.unextractable = true;
            decl.internal_hidden = c.internal_hidden;
            decl.internal_let = c.internal_let;
            decl.span = c.span;
            return one(D::Function{std::move(decl)});
          },
          [&](Command::AddRuleset& c) -> ParseResult<Ds> { return one(D::AddRuleset{c.span, std::move(c.name)}); },
          [&](Command::UnstableCombinedRuleset& c) -> ParseResult<Ds> {
            return one(D::UnstableCombinedRuleset{c.span, std::move(c.name), std::move(c.members)});
          },
          [&](Command::Rule& c) -> ParseResult<Ds> {
            Rule& r = c.rule;
            // The text is taken while head and body are still in the command; the next statement
            // moves them out.
            std::string name = r.name.empty() ? escaped() : std::move(r.name);
            return one(D::Rule{r.span, std::move(r.head), std::move(r.body), std::move(name), std::move(r.ruleset)});
          },
          [&](Command::Rewrite& c) -> ParseResult<Ds> {
            // Printed before anything is moved out of the command.
            std::string text = escaped();
            return desugar_rewrite(std::move(c.ruleset), std::move(text), c.rewrite, c.subsume, gen);
          },
          [&](Command::BiRewrite& c) -> ParseResult<Ds> {
            const Rewrite& forward = c.rewrite;
            // Two rules come from one command, the second with its sides swapped and the same
            // conditions. For a and b, the rule from a to b gets the text with => at its end and
            // the rule from b to a gets <=, so the two names differ.
            Rewrite backward{forward.span, forward.rhs, forward.lhs, forward.conditions};
            const std::string text = escaped();
            Ds first = CORVANE_TRY(desugar_rewrite(c.ruleset, text + "=>", forward, false, gen));
            // The ruleset was copied for the first rule and can be moved here, its last use. Each
            // call draws its own fresh variable, and a parse error in either one ends the whole
            // command.
            Ds second = CORVANE_TRY(desugar_rewrite(std::move(c.ruleset), text + "<=", backward, false, gen));
            for (auto& d : second) first.push_back(std::move(d));
            return first;
          },
          [&](Command::Action& c) -> ParseResult<Ds> { return one(D::Action_{std::move(c.action)}); },
          [&](Command::Extract& c) -> ParseResult<Ds> {
            return one(D::Extract{c.span, std::move(c.expr), std::move(c.variants)});
          },
          [&](Command::RunSchedule& c) -> ParseResult<Ds> { return one(D::RunSchedule{std::move(c.schedule)}); },
          [&](Command::PrintOverallStatistics& c) -> ParseResult<Ds> {
            return one(D::PrintOverallStatistics{c.span, std::move(c.file)});
          },
          [&](Command::Check& c) -> ParseResult<Ds> {
            // With prove_checks set, a check expands just as prove does, so six commands come out
            // instead of one.
            if (prove_checks) return desugar_prove(gen, c.span, std::move(c.facts));
            return one(D::Check{c.span, std::move(c.facts)});
          },
          [&](Command::Prove& c) -> ParseResult<Ds> { return desugar_prove(gen, c.span, std::move(c.facts)); },
          [&](Command::ProveExists& c) -> ParseResult<Ds> {
            return one(D::ProveExists{c.span, std::move(c.constructor)});
          },
          [&](Command::PrintFunction& c) -> ParseResult<Ds> {
            return one(D::PrintFunction{c.span, std::move(c.table), c.rows, std::move(c.file), c.mode});
          },
          [&](Command::PrintSize& c) -> ParseResult<Ds> { return one(D::PrintSize{c.span, std::move(c.table)}); },
          [&](Command::Input& c) -> ParseResult<Ds> {
            return one(D::Input{c.span, std::move(c.table), std::move(c.file)});
          },
          [&](Command::Output& c) -> ParseResult<Ds> {
            return one(D::Output{c.span, std::move(c.file), std::move(c.exprs)});
          },
          [&](Command::Push& c) -> ParseResult<Ds> { return one(D::Push{c.count}); },
          [&](Command::Pop& c) -> ParseResult<Ds> { return one(D::Pop{c.span, c.count}); },
          [&](Command::Fail& c) -> ParseResult<Ds> {
            // desugar_command peels fail chains before reaching here.
            return parse_error(c.span, "usage: (fail <command>)");
          },
          [&](Command::Include& c) -> ParseResult<Ds> {
            return parse_error(c.span,
                               "internal error: entered unreachable code: Include commands should be expanded "
                               "before desugaring");
          },
          [&](Command::UserDefined& c) -> ParseResult<Ds> {
            return one(D::UserDefined{c.span, std::move(c.name), std::move(c.args)});
          },
      },
      command.node());
}

}  // namespace

ParseResult<std::vector<DesugaredCommand>> desugar_rewrite(std::string ruleset, std::string name,
                                                           const Rewrite& rewrite, bool subsume,
                                                           SymbolGen& symbol_gen) {
  const Span& span = rewrite.span;
  // The variable names the value that the left side matched, which lets the head refer to it
  // without repeating lhs. For a rewrite of (f x) to (g x), the body starts with (= v (f x)) and
  // the head unions v with (g x).
  std::string var = symbol_gen.fresh("rewrite_var__");
  std::vector<Action> head;
  head.push_back(Action::UnionNode{span, Expr::var(span, var), rewrite.rhs});
  if (subsume) {
    // Subsumption is recorded as a head name with arguments, so a bare variable or a literal on
    // the left has nothing to give it. The test also has to come before as_call.
    if (!rewrite.lhs.is_call()) return parse_error(span, "Subsumed rewrite must have a function call on the lhs");
    const auto& call = rewrite.lhs.as_call();
    head.push_back(Action::ChangeNode{span, Change::Subsume, call.head, call.args});
  }
  std::vector<Fact> body;
  // The match on the left side is the first fact and the conditions follow in their written order.
  body.push_back(Fact::eq(span, Expr::var(span, var), rewrite.lhs));
  for (const Fact& fact : rewrite.conditions) body.push_back(fact);
  std::vector<DesugaredCommand> out;
  out.push_back(DesugaredCommand::Rule{span, std::move(head), std::move(body), std::move(name), std::move(ruleset)});
  return out;
}

std::vector<DesugaredCommand> desugar_prove(SymbolGen& symbol_gen, const Span& span, std::vector<Fact> facts) {
  // The facts become the body of a rule whose head builds a term of a new constructor without
  // inputs. Running the rule creates that term if the facts match, and the last command then asks
  // for a proof that the constructor has one. All four names are fresh, so several proofs in one
  // program do not share them.
  std::string sort = symbol_gen.fresh("ExistsSort");
  std::string constructor = symbol_gen.fresh("ExistsConstructor");
  std::string ruleset = symbol_gen.fresh("exists");
  std::string rule = symbol_gen.fresh("prove_exists_rule");
  std::vector<DesugaredCommand> out;
  out.push_back(desugar_plain_sort(span, sort, false));
  FunctionDecl decl;
  decl.name = constructor;
  decl.subtype = DeclSubtype::Constructor;
  decl.schema = Schema{{}, sort};
  decl.internal_hidden = true;
  decl.span = span;
  out.push_back(D::Function{std::move(decl)});
  out.push_back(D::AddRuleset{span, ruleset});
  std::vector<Action> head;
  head.push_back(Action::ExprNode{span, Expr::call(span, constructor, {})});
  out.push_back(D::Rule{span, std::move(head), std::move(facts), std::move(rule), ruleset});
  // The ruleset is new and holds just the rule above, so this run leaves the program's other rules
  // alone. It has to stand after the rule and before ProveExists, which looks for what the run
  // created.
  out.push_back(D::RunSchedule{Schedule::run(span, RunConfig{ruleset, std::nullopt})});
  out.push_back(D::ProveExists{span, std::move(constructor)});
  return out;
}

ParseResult<std::vector<DesugaredCommand>> desugar_command(Command command, SymbolGen& symbol_gen, bool prove_checks) {
  // A chain of fail is peeled as a loop; each level then wraps the last
  // command of the level inside it, innermost first.
  std::vector<Span> fails;
  while (command.is<Command::Fail>()) {
    auto& fail = command.as<Command::Fail>();
    fails.push_back(fail.span);
    // release takes the inner command out of its owner first. The assignment on the next line
    // replaces that owner, and the source must outlive it. The fail reference is no longer usable
    // after that, which is why its span is saved above.
    std::unique_ptr<Command> inner = fail.command.release();
    command = std::move(*inner);
  }
  // A parse error in the inner command returns from here, so a surrounding fail does not turn it
  // into an expected failure.
  Ds out = CORVANE_TRY(desugar_one(std::move(command), symbol_gen, prove_checks));
  // fails lists the outermost span first, so it is walked backwards. If (fail (fail c)) has spans
  // s1 and s2 and c becomes [a, b], the result is a, then a fail at s1 around a fail at s2 around
  // b; a itself is not wrapped.
  for (auto it = fails.rbegin(); it != fails.rend(); ++it) {
    if (out.empty()) return parse_error(*it, "usage: (fail <command>)");
    DesugaredCommand last = std::move(out.back());
    out.back() = D::Fail{*it, Box<DesugaredCommand>(std::move(last))};
  }
  return out;
}

}  // namespace sarvik
