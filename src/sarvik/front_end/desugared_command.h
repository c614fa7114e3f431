// GenericDesugaredCommand: the 19 commands that type checking understands,
// what desugaring leaves of the command language. Written once over the
// call head H and the variable L: plain names after desugaring, resolved
// heads and variables after type checking.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/front_end/syntax_walks.h"
#include "sarvik/sarvik-ast/command.h"
#include "support/overloaded.h"

namespace sarvik {

// Holds a command as a variant of small structs, shared by the plain-name form and the resolved
// form. A fail owns its inner command through a Box, so commands can nest; copying, comparing,
// destroying and to_command all walk such a chain in loops, which keeps stack use from growing
// with its length. to_command visits the innermost node to build the matching Command and then
// puts the fails back around it. Declarations have a struct of their own, and this enum decides
// whether one turns back into a constructor or a function.
enum class DeclSubtype : std::uint8_t { Constructor = 0, Custom = 1 };

// The declaration of a function or a constructor.
template <class H, class L>
struct GenericFunctionDecl {
  std::string name;
  DeclSubtype subtype = DeclSubtype::Custom;
  Schema schema;
  // Empty text when desugared; the declared function's resolved head once
  // checked.
  H resolved_schema{};
  // to_command hands merge back for the Custom subtype only, and cost, unextractable and
  // term_constructor for Constructor only. A value set on the other subtype is lost on the way
  // back.
  std::optional<GenericExpr<H, L>> merge;
  std::optional<std::uint64_t> cost;
  bool unextractable = false;
  bool internal_hidden = false;
  bool internal_let = false;
  Span span;
  std::optional<std::string> term_constructor;

  std::string debug_string() const;
  friend bool operator==(const GenericFunctionDecl&, const GenericFunctionDecl&) = default;
};

template <class H, class L>
class GenericDesugaredCommand {
 public:
  using Expr = GenericExpr<H, L>;
  using Fact = GenericFact<H, L>;
  using Action = GenericAction<H, L>;

  // The argument expressions of a container sort and of a user command are
  // read by the presort and the command's own code, never checked, so they
  // stay over plain names in both forms.
  struct Sort {
    Span span;
    std::string name;
    // The container's name with its argument expressions, or nullopt for a plain sort.
    std::optional<std::pair<std::string, std::vector<GenericExpr<std::string, std::string>>>> presort;
    std::optional<std::string> uf;
    std::optional<std::string> proof_func;
    // Desugaring passes false for the sorts it makes up for relations and proofs, and true for
    // datatypes.
    bool unionable = true;
    friend bool operator==(const Sort&, const Sort&) = default;
  };
  struct Function {
    GenericFunctionDecl<H, L> decl;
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
    std::vector<std::string> members;
    friend bool operator==(const UnstableCombinedRuleset&, const UnstableCombinedRuleset&) = default;
  };
  struct Rule {
    Span span;
    std::vector<Action> head;
    std::vector<Fact> body;
    // Desugaring fills an empty name with the command's text. name and ruleset are both strings
    // set by position, so an initialiser that swaps them still compiles.
    std::string name;
    std::string ruleset;
    friend bool operator==(const Rule&, const Rule&) = default;
  };
  // The underscore keeps this struct apart from the Action alias above, which is the type of its
  // member.
  struct Action_ {
    Action action;
    friend bool operator==(const Action_&, const Action_&) = default;
  };
  struct Extract {
    Span span;
    Expr expr;
    // An expression like expr, not a number, so to_command converts it the same way.
    Expr variants;
    friend bool operator==(const Extract&, const Extract&) = default;
  };
  struct RunSchedule {
    GenericSchedule<H, L> schedule;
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
  struct PrintFunction {
    Span span;
    std::string table;
    std::optional<std::uint64_t> rows;
    std::optional<std::string> file;
    PrintFunctionMode mode = PrintFunctionMode::Default;
    friend bool operator==(const PrintFunction&, const PrintFunction&) = default;
  };
  struct ProveExists {
    Span span;
    // The constructor's name; its resolved head once checked.
    H constructor;
    friend bool operator==(const ProveExists&, const ProveExists&) = default;
  };
  struct PrintSize {
    Span span;
    std::optional<std::string> table;
    friend bool operator==(const PrintSize&, const PrintSize&) = default;
  };
  struct Output {
    Span span;
    std::string file;
    std::vector<Expr> exprs;
    friend bool operator==(const Output&, const Output&) = default;
  };
  // Carries no span. The copy constructor also uses it as a cheap first node before the real one
  // is in place.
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
    // The Box puts the inner command behind a pointer; held directly, the type would have to
    // contain itself. The box is empty once release has taken the command out, and the destructor
    // tests for that.
    Box<GenericDesugaredCommand> command;
    friend bool operator==(const Fail&, const Fail&) = default;
  };
  struct Input {
    Span span;
    std::string table;
    std::string file;
    friend bool operator==(const Input&, const Input&) = default;
  };
  struct UserDefined {
    Span span;
    std::string name;
    std::vector<GenericExpr<std::string, std::string>> args;
    friend bool operator==(const UserDefined&, const UserDefined&) = default;
  };

  using Node = std::variant<Sort, Function, AddRuleset, UnstableCombinedRuleset, Rule, Action_, Extract, RunSchedule,
                            PrintOverallStatistics, Check, PrintFunction, ProveExists, PrintSize, Output, Push, Pop,
                            Fail, Input, UserDefined>;

  // Being implicit, this lets a node such as D::Rule{...} be pushed or returned where a command is
  // expected. The requires clause limits it to what the variant can be built from.
  template <class T>
    requires std::is_constructible_v<Node, T&&>
  GenericDesugaredCommand(T&& node) : node_(std::forward<T>(node)) {}
  GenericDesugaredCommand(const GenericDesugaredCommand& other);
  GenericDesugaredCommand(GenericDesugaredCommand&&) noexcept = default;
  // The copy is finished before *this changes, so if copying throws, the old value is still there.
  GenericDesugaredCommand& operator=(const GenericDesugaredCommand& other) {
    if (this != &other) *this = GenericDesugaredCommand(other);
    return *this;
  }
  GenericDesugaredCommand& operator=(GenericDesugaredCommand&& other) noexcept {
    // The old node moves into a local and is dropped only when the function ends. That keeps other
    // alive when it sits inside the chain *this owns, as when a fail is replaced by its own inner
    // command.
    GenericDesugaredCommand old(std::move(*this));
    node_ = std::move(other.node_);
    return *this;
  }
  // Declaring a destructor stops the language from supplying move operations, so both are spelled
  // out above.
  ~GenericDesugaredCommand();

  // The place in Node's list, from 0 for Sort to 18 for UserDefined; reordering the list changes
  // it.
  std::size_t index() const { return node_.index(); }
  const Node& node() const { return node_; }
  Node& node() { return node_; }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(node_);
  }
  template <class T>
  const T& as() const {
    // std::get throws std::bad_variant_access if the node is of another kind, so test with is
    // first.
    return std::get<T>(node_);
  }
  template <class T>
  T& as() {
    return std::get<T>(node_);
  }

  friend bool operator==(const GenericDesugaredCommand& a, const GenericDesugaredCommand& b) {
    const GenericDesugaredCommand* x = &a;
    const GenericDesugaredCommand* y = &b;
    // Takes one fail off both sides per turn. For (fail (fail c)) against (fail c), one turn
    // leaves a fail on the left and c on the right, and the test below reports them unequal. Once
    // neither side is a fail, the node comparison cannot recurse into a chain.
    while (x->template is<Fail>() && y->template is<Fail>()) {
      x = &*x->template as<Fail>().command;
      y = &*y->template as<Fail>().command;
    }
    if (x->template is<Fail>() || y->template is<Fail>()) return false;
    return x->node_ == y->node_;
  }

 private:
  Node node_;
};

// Chains of `fail` are copied and dropped as loops, as in Command.
template <class H, class L>
GenericDesugaredCommand<H, L>::GenericDesugaredCommand(const GenericDesugaredCommand& other) : node_(Push{}) {
  // Borrows the fails of other, outermost first; nothing is copied until the innermost command is
  // found.
  std::vector<const Fail*> chain;
  const GenericDesugaredCommand* inner = &other;
  while (inner->template is<Fail>()) {
    chain.push_back(&inner->template as<Fail>());
    inner = &*inner->template as<Fail>().command;
  }
  GenericDesugaredCommand built(Push{});
  // This node is not a fail, so copying the variant does not call this constructor again for a
  // nested chain.
  built.node_ = inner->node_;
  // Wraps from the inside out, giving each new fail the span of the one it copies. Each turn moves
  // the chain built so far into a new box, so nothing is copied twice.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    GenericDesugaredCommand wrapped(Fail{(*it)->span, Box<GenericDesugaredCommand>(std::move(built))});
    built = std::move(wrapped);
  }
  node_ = std::move(built.node_);
}

template <class H, class L>
GenericDesugaredCommand<H, L>::~GenericDesugaredCommand() {
  auto* fail = std::get_if<Fail>(&node_);
  // Other kinds need nothing beyond the variant's own cleanup, and neither does a fail whose
  // command was already taken out.
  if (fail == nullptr || fail->command.empty()) return;
  std::unique_ptr<GenericDesugaredCommand> next = fail->command.release();
  // Each turn detaches the following command before the current one is deleted. The deleted node
  // then has an empty box and its destructor returns at the test above; otherwise each level would
  // call the destructor of the next.
  while (next) {
    auto* inner = std::get_if<Fail>(&next->node_);
    std::unique_ptr<GenericDesugaredCommand> after =
        inner != nullptr && !inner->command.empty() ? inner->command.release() : nullptr;
    // Deletes the command held so far. At the innermost one after is null, which ends the loop.
    next = std::move(after);
  }
}

using FunctionDecl = GenericFunctionDecl<std::string, std::string>;
using DesugaredCommand = GenericDesugaredCommand<std::string, std::string>;

// The command a desugared or a checked command mirrors, for the debug log
// and for printing: a Function becomes a constructor or a function by its
// subtype; a checked command's heads and variables print by their plain
// names, and the resolved head of a declaration is dropped. A chain of
// fail is rebuilt as a loop.
template <class H, class L>
Command to_command(const GenericDesugaredCommand<H, L>& command);
// Files that include this header use the instantiation in desugared_command.cpp for the plain-name
// form. Other forms are instantiated where they are used, from the template below.
extern template Command to_command(const DesugaredCommand& command);

// Writes each field in order of declaration, optional ones as None or Some(...): a cost of 5
// prints as Some(5).
template <class H, class L>
std::string GenericFunctionDecl<H, L>::debug_string() const {
  std::string out = "GenericFunctionDecl { name: ";
  append_name_debug(out, name);
  out += subtype == DeclSubtype::Constructor ? ", subtype: Constructor, schema: " : ", subtype: Custom, schema: ";
  schema.append_to(out);
  out += ", resolved_schema: ";
  append_name_debug(out, resolved_schema);
  out += ", merge: ";
  if (merge) {
    out += "Some(";
    merge->append_debug(out);
    out += ')';
  } else {
    out += "None";
  }
  out += ", cost: " + (cost ? "Some(" + std::to_string(*cost) + ")" : std::string("None"));
  // The std::string is needed here, since both operands would otherwise be character pointers,
  // which cannot be added.
  out += std::string(", unextractable: ") + (unextractable ? "true" : "false");
  out += std::string(", internal_hidden: ") + (internal_hidden ? "true" : "false");
  out += std::string(", internal_let: ") + (internal_let ? "true" : "false");
  out += ", span: " + span.debug_string() + ", term_constructor: ";
  if (term_constructor) {
    out += "Some(";
    append_name_debug(out, *term_constructor);
    out += ')';
  } else {
    out += "None";
  }
  out += " }";
  return out;
}

template <class H, class L>
Command to_command(const GenericDesugaredCommand<H, L>& command) {
  using D = GenericDesugaredCommand<H, L>;
  using C = Command;
  // Collects the spans outermost first while inner moves to the first command that is not a fail.
  std::vector<Span> fails;
  const D* inner = &command;
  while (inner->template is<typename D::Fail>()) {
    fails.push_back(inner->template as<typename D::Fail>().span);
    inner = &*inner->template as<typename D::Fail>().command;
  }
  // Naming the optional type gives both branches one common type. An unset merge stays unset.
  auto merge = [](const auto& m) { return m ? std::optional<Expr>(to_plain(*m)) : std::nullopt; };
  Command built = std::visit(
      corvane::Overloaded{
          [](const typename D::Sort& c) -> C {
            // The presort's arguments are over plain names in both forms, so they are copied
            // without to_plain.
            return C::Sort{c.span, c.name, c.presort, c.uf, c.proof_func, c.unionable};
          },
          [&](const typename D::Function& c) -> C {
            const auto& d = c.decl;
            if (d.subtype == DeclSubtype::Constructor) {
              // The last three values are flags set by position, in the order unextractable,
              // internal_hidden, internal_let. The compiler would not notice two of them swapped.
              return C::Constructor{d.span,          d.name,           d.schema,         d.cost, d.term_constructor,
                                    d.unextractable, d.internal_hidden, d.internal_let};
            }
            return C::Function{d.span, d.name, d.schema, merge(d.merge), d.internal_hidden, d.internal_let};
          },
          [](const typename D::AddRuleset& c) -> C { return C::AddRuleset{c.span, c.name}; },
          [](const typename D::UnstableCombinedRuleset& c) -> C {
            return C::UnstableCombinedRuleset{c.span, c.name, c.members};
          },
          [](const typename D::Rule& c) -> C {
            return C::Rule{Rule{c.span, to_plain(c.head), to_plain(c.body), c.name, c.ruleset}};
          },
          [](const typename D::Action_& c) -> C { return C::Action{to_plain(c.action)}; },
          [](const typename D::Extract& c) -> C {
            return C::Extract{c.span, to_plain(c.expr), to_plain(c.variants)};
          },
          [](const typename D::RunSchedule& c) -> C { return C::RunSchedule{to_plain(c.schedule)}; },
          [](const typename D::PrintOverallStatistics& c) -> C { return C::PrintOverallStatistics{c.span, c.file}; },
          [](const typename D::Check& c) -> C { return C::Check{c.span, to_plain(c.facts)}; },
          [](const typename D::PrintFunction& c) -> C {
            return C::PrintFunction{c.span, c.table, c.rows, c.file, c.mode};
          },
          [](const typename D::ProveExists& c) -> C {
            // plain_name serves both a plain string and a resolved head; the explicit std::string
            // gives the new command a string of its own.
            return C::ProveExists{c.span, std::string(plain_name(c.constructor))};
          },
          [](const typename D::PrintSize& c) -> C { return C::PrintSize{c.span, c.table}; },
          [](const typename D::Output& c) -> C { return C::Output{c.span, c.file, to_plain(c.exprs)}; },
          [](const typename D::Push& c) -> C { return C::Push{c.count}; },
          [](const typename D::Pop& c) -> C { return C::Pop{c.span, c.count}; },
          [](const typename D::Fail&) -> C {
            // The loop above stops at a command that is not a fail, so this is not reached. The
            // handler exists because std::visit needs one for each alternative.
            throw corvane::InternalError("a fail command was left inside its peeled chain");
          },
          [](const typename D::Input& c) -> C { return C::Input{c.span, c.table, c.file}; },
          [](const typename D::UserDefined& c) -> C { return C::UserDefined{c.span, c.name, c.args}; },
      },
      inner->node());
  // Goes backwards so that the first span ends up outermost: with [s1, s2], the fail at s2 is
  // built first and the one at s1 goes around it.
  for (auto it = fails.rbegin(); it != fails.rend(); ++it) built = Command::Fail{*it, Box<Command>(std::move(built))};
  return built;
}

}  // namespace sarvik
