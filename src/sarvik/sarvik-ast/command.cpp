// Printed forms of commands and their records; the copy, comparison and
// destruction of `fail` chains without recursion.
#include "sarvik/sarvik-ast/command.h"

#include <fmt/format.h>

#include "support/overloaded.h"
#include "support/print_quote.h"

namespace sarvik {

namespace {

// Separators go between names, so an empty list writes nothing; a schema without inputs therefore
// prints its list as `()`.
void command_append_names(std::string& out, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ' ';
    out += names[i];
  }
}

// A datatype's variants go out on one line, split by single spaces. The caller has already written
// the space before the first one, so `(datatype Empty )` keeps that space when there are none.
void command_append_variants(std::string& out, const std::vector<Variant>& variants) {
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i > 0) out += ' ';
    variants[i].append_to(out);
  }
}

// The separator is the caller's choice: `check` puts a newline between facts, `prove` a space. It
// is written between facts and not after the last, so a single fact looks the same in both.
void command_append_facts(std::string& out, const std::vector<Fact>& facts, std::string_view sep) {
  for (std::size_t i = 0; i < facts.size(); ++i) {
    if (i > 0) out += sep;
    facts[i].append_to(out);
  }
}

// Shared by the `sort` command and by container sorts inside `datatype*`, which must read back
// through the same form. Name `V`, container `Vec` and the one argument `i64` give `(sort V (Vec
// i64))`.
void command_append_presort(std::string& out, const std::string& name, const std::string& container,
                            const std::vector<Expr>& args) {
  out += "(sort " + name + " (" + container + ' ';
  append_exprs(out, args);
  out += "))";
}

}  // namespace

std::string quote_file_name(std::string_view name) { return corvane::quoted(name); }

// Two inputs `i64` and output `Math` give `(i64 i64) Math`. The parentheses stay when there are no
// inputs, because the parser takes the input list and the output as two separate arguments.
void Schema::append_to(std::string& out) const {
  out += '(';
  command_append_names(out, input);
  out += ") ";
  out += output;
}

// The space after the name depends on there being types, so a variant without arguments prints as
// `(Nil)`, or as `(Nil :cost 3)` with a cost.
void Variant::append_to(std::string& out) const {
  out += '(';
  out += name;
  if (!types.empty()) {
    out += ' ';
    command_append_names(out, types);
  }
  if (cost) out += fmt::format(" :cost {}", *cost);
  out += ')';
}

void Command::append_to(std::string& out) const {
  // A chain of `fail` prints without recursion: the prefixes first, then the
  // innermost command, then the closing parentheses.
  const Command* cmd = this;
  // Counts the prefixes written, which is also the number of parentheses still open when the loop
  // ends.
  std::size_t fails = 0;
  while (cmd->is<Fail>()) {
    out += "(fail ";
    ++fails;
    // Steps into the boxed command by address; nothing is copied. The box has to hold a command
    // here, so a moved-from `fail` must not be printed.
    cmd = &*cmd->as<Fail>().command;
  }
  std::visit(corvane::Overloaded{
                 [&](const Sort& c) {
                   // The container form ends the printing here, so the two internal options below
                   // belong to sorts without a container. The parser likewise never fills both.
                   if (c.presort) return command_append_presort(out, c.name, c.presort->first, c.presort->second);
                   out += "(sort " + c.name;
                   if (c.uf) out += " :internal-uf " + *c.uf;
                   if (c.proof_func) out += " :internal-proof-func " + *c.proof_func;
                   out += ')';
                 },
                 [&](const Datatype& c) {
                   out += "(datatype " + c.name + ' ';
                   command_append_variants(out, c.variants);
                   out += ')';
                 },
                 [&](const Datatypes& c) {
                   out += "(datatype* ";
                   for (std::size_t i = 0; i < c.entries.size(); ++i) {
                     if (i > 0) out += ' ';
                     const DatatypesEntry& entry = c.entries[i];
                     // A container sort prints itself as a whole `(sort ...)` form, hence the
                     // `continue`; the code below writes a datatype's own parentheses around its
                     // name and variants.
                     if (const auto* body = std::get_if<NewSortBody>(&entry.body)) {
                       command_append_presort(out, entry.name, body->container, body->args);
                       continue;
                     }
                     out += '(' + entry.name + ' ';
                     command_append_variants(out, std::get<std::vector<Variant>>(entry.body));
                     out += ')';
                   }
                   out += ')';
                 },
                 [&](const Constructor& c) {
                   out += "(constructor " + c.name + ' ';
                   c.schema.append_to(out);
                   if (c.cost) out += fmt::format(" :cost {}", *c.cost);
                   if (c.unextractable) out += " :unextractable";
                   if (c.internal_hidden) out += " :internal-hidden";
                   if (c.internal_let) out += " :internal-let";
                   if (c.term_constructor) out += " :term-constructor " + *c.term_constructor;
                   out += ')';
                 },
                 [&](const Relation& c) {
                   out += "(relation " + c.name + " (";
                   command_append_names(out, c.inputs);
                   out += "))";
                 },
                 [&](const Function& c) {
                   out += "(function " + c.name + ' ';
                   c.schema.append_to(out);
                   // One of the two merge options is written in either case, because the parser
                   // refuses a function that names neither.
                   if (c.merge) {
                     out += " :merge ";
                     c.merge->append_to(out);
                   } else {
                     out += " :no-merge";
                   }
                   if (c.internal_hidden) out += " :internal-hidden";
                   if (c.internal_let) out += " :internal-let";
                   out += ')';
                 },
                 [&](const AddRuleset& c) { out += "(ruleset " + c.name + ')'; },
                 [&](const UnstableCombinedRuleset& c) {
                   out += "(unstable-combined-ruleset " + c.name + ' ';
                   command_append_names(out, c.members);
                   out += ')';
                 },
                 [&](const Rule& c) { c.rule.append_to(out); },
                 [&](const Rewrite& c) { c.rewrite.append_to(out, "rewrite", c.ruleset, c.subsume); },
                 [&](const BiRewrite& c) { c.rewrite.append_to(out, "birewrite", c.ruleset, false); },
                 [&](const Action& c) { c.action.append_to(out); },
                 [&](const Extract& c) {
                   out += "(extract ";
                   c.expr.append_to(out);
                   // The variant count is printed even if the source left it out: the parser fills
                   // in the literal 0, so `(extract x)` comes back as `(extract x 0)`.
                   out += ' ';
                   c.variants.append_to(out);
                   out += ')';
                 },
                 [&](const RunSchedule& c) {
                   out += "(run-schedule ";
                   c.schedule.append_to(out);
                   out += ')';
                 },
                 [&](const PrintOverallStatistics& c) {
                   out += c.file ? "(print-stats :file " + *c.file + ')' : std::string("(print-stats)");
                 },
                 [&](const Check& c) {
                   out += "(check ";
                   command_append_facts(out, c.facts, "\n");
                   out += ')';
                 },
                 [&](const Prove& c) {
                   // Without facts the form closes directly after the keyword, with no space
                   // before the parenthesis.
                   if (c.facts.empty()) {
                     out += "(prove)";
                     return;
                   }
                   out += "(prove ";
                   command_append_facts(out, c.facts, " ");
                   out += ')';
                 },
                 [&](const ProveExists& c) { out += "(prove-exists " + c.constructor + ')'; },
                 [&](const PrintFunction& c) {
                   out += "(print-function " + c.table;
                   // The row count has to come before the options, since the parser looks for it
                   // in the position right after the table name.
                   if (c.rows) out += fmt::format(" {}", *c.rows);
                   if (c.file) out += " :file " + quote_file_name(*c.file);
                   // The default mode is left out, as the parser assumes it when no `:mode` is
                   // given.
                   if (c.mode == PrintFunctionMode::CSV) out += " :mode csv";
                   out += ')';
                 },
                 [&](const PrintSize& c) { out += "(print-size " + c.table.value_or("") + ')'; },
                 [&](const Input& c) { out += "(input " + c.table + ' ' + quote_file_name(c.file) + ')'; },
                 [&](const Output& c) {
                   out += "(output " + quote_file_name(c.file) + ' ';
                   append_exprs(out, c.exprs);
                   out += ')';
                 },
                 [&](const Push& c) { out += fmt::format("(push {})", c.count); },
                 [&](const Pop& c) { out += fmt::format("(pop {})", c.count); },
                 [&](const Fail&) {},
                 [&](const Include& c) { out += "(include " + quote_file_name(c.file) + ')'; },
                 [&](const UserDefined& c) {
                   out += '(' + c.name + ' ';
                   append_exprs(out, c.args);
                   out += ')';
                 },
             },
             cmd->node_);
  // Closes the prefixes from the loop above. For two nested fails around `(push 1)` the count is 2
  // and the text becomes `(fail (fail (push 1)))`. The visitor's branch for `fail` writes nothing,
  // as the loop stops at a command of another kind.
  out.append(fails, ')');
}

// Collects the chain from the outside in, then rebuilds it from the inside out, so stack use does
// not grow with the nesting. The `Push` is a cheap placeholder until the finished node is moved in
// at the end. For `fail` A around `fail` B around `(pop 2)`, the chain is A, B; the pop is copied
// first, then wrapped by B, then by A.
Command::Command(const Command& other) : node_(Push{}) {
  std::vector<const Fail*> chain;
  const Command* inner = &other;
  while (inner->is<Fail>()) {
    chain.push_back(&inner->as<Fail>());
    inner = &*inner->as<Fail>().command;
  }
  // The innermost command holds no `fail`, so copying its node is shallow
  // in commands.
  Command built(Push{});
  built.node_ = inner->node_;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Command wrapped(Push{});
    // The command built so far moves into a new box, so each level costs one allocation and no
    // second copy of what lies inside it.
    wrapped.node_.emplace<Fail>(Fail{(*it)->span, Box<Command>(std::move(built))});
    built = std::move(wrapped);
  }
  node_ = std::move(built.node_);
}

// Member-wise destruction would go one call deeper for each nested `fail`. The chain is instead
// taken apart in a loop. An empty box, as a move leaves behind, means there is nothing to unlink.
Command::~Command() {
  auto* fail = std::get_if<Fail>(&node_);
  if (fail == nullptr || fail->command.empty()) return;
  std::unique_ptr<Command> next = fail->command.release();
  while (next) {
    auto* inner = std::get_if<Fail>(&next->node_);
    // The child is detached before its parent dies. The assignment below then destroys a command
    // whose box is already empty, and that destructor returns at its first check.
    std::unique_ptr<Command> after = inner != nullptr && !inner->command.empty() ? inner->command.release() : nullptr;
    next = std::move(after);
  }
}

// Walks both chains in step instead of recursing through the boxes. The spans of the `fail` forms
// passed on the way take no part in the result.
bool operator==(const Command& a, const Command& b) {
  const Command* x = &a;
  const Command* y = &b;
  while (x->is<Command::Fail>() && y->is<Command::Fail>()) {
    x = &*x->as<Command::Fail>().command;
    y = &*y->as<Command::Fail>().command;
  }
  // One chain is longer than the other, so the commands differ. Past this check neither side is a
  // `fail`, and comparing the nodes cannot lead back into a box of commands.
  if (x->is<Command::Fail>() || y->is<Command::Fail>()) return false;
  return x->node_ == y->node_;
}

}  // namespace sarvik
