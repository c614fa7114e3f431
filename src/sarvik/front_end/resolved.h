// The resolved names of checked syntax: ResolvedVar (a variable with its
// sort), FuncType (a declared function's type), SpecializedPrimitive and
// ResolvedCall (what a call names), and the syntax types over them.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "sarvik/front_end/desugared_command.h"
#include "sarvik/front_end/primitive.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "sarvik/sort.h"

namespace sarvik {

struct ResolvedVar {
  std::string name;
  SortPtr sort;
  bool is_global_ref = false;

  // Name and sort name; is_global_ref takes no part. One sort object has
  // one name, so the same object needs no names built.
  friend bool operator==(const ResolvedVar& a, const ResolvedVar& b) {
    return a.name == b.name && (a.sort == b.sort || a.sort->name() == b.sort->name());
  }
};

// Hashes a resolved variable by its name alone: variables that compare
// equal share their name, and a sort's name is built anew on every call,
// which the sets of a long rule's variables would pay once per probe.
// Only insertion-ordered containers use it, so no order depends on it.
struct ResolvedVarHash {
  std::size_t operator()(const ResolvedVar& var) const;
};

struct FuncType {
  std::string name;
  DeclSubtype subtype = DeclSubtype::Custom;
  std::vector<SortPtr> input;
  SortPtr output;

  friend bool operator==(const FuncType& a, const FuncType& b);
};

struct SpecializedPrimitive {
  PrimitiveEntry prim_with_id;
  std::vector<SortPtr> input;
  SortPtr output;
};

class ResolvedCall {
 public:
  // An empty head: the resolved_schema of a declaration not yet checked.
  ResolvedCall() = default;
  static ResolvedCall func(FuncType type) {
    return ResolvedCall(Node(std::make_shared<const FuncType>(std::move(type))));
  }
  // Calls of one function may share its type: a copy of the head is then
  // a count, not a name and a list of sorts.
  static ResolvedCall func(std::shared_ptr<const FuncType> type) { return ResolvedCall(Node(std::move(type))); }
  // A primitive's specialisation is shared the same way; it also keeps
  // every resolved node small.
  static ResolvedCall primitive(SpecializedPrimitive prim) {
    return ResolvedCall(Node(std::make_shared<const SpecializedPrimitive>(std::move(prim))));
  }

  bool is_func() const { return std::holds_alternative<std::shared_ptr<const FuncType>>(node_); }
  bool is_primitive() const { return std::holds_alternative<std::shared_ptr<const SpecializedPrimitive>>(node_); }
  const FuncType& as_func() const { return *std::get<std::shared_ptr<const FuncType>>(node_); }
  const SpecializedPrimitive& as_primitive() const {
    return *std::get<std::shared_ptr<const SpecializedPrimitive>>(node_);
  }

  const SortPtr& output_sort() const;
  // The function's name or the primitive's own name.
  std::string display() const;

  // Functions by name, subtype and sort names; primitives by their
  // external function id alone.
  friend bool operator==(const ResolvedCall& a, const ResolvedCall& b);

 private:
  using Node =
      std::variant<std::monostate, std::shared_ptr<const FuncType>, std::shared_ptr<const SpecializedPrimitive>>;
  explicit ResolvedCall(Node node) : node_(std::move(node)) {}
  Node node_;
};

// A variable for the result of a call: a fresh name drawn with the call's
// display text as hint, the call's output sort, not a global reference.
ResolvedVar fresh_from_display(SymbolGen& symbol_gen, const ResolvedCall& call);

void append_name(std::string& out, const ResolvedVar& var);
void append_name_debug(std::string& out, const ResolvedVar& var);
void hash_name(corvane::Hasher& h, const ResolvedVar& var);
void append_name(std::string& out, const ResolvedCall& call);
void append_name_debug(std::string& out, const ResolvedCall& call);
void hash_name(corvane::Hasher& h, const ResolvedCall& call);

using ResolvedExpr = GenericExpr<ResolvedCall, ResolvedVar>;
using ResolvedFact = GenericFact<ResolvedCall, ResolvedVar>;
using ResolvedAction = GenericAction<ResolvedCall, ResolvedVar>;
using ResolvedRule = GenericRule<ResolvedCall, ResolvedVar>;
using ResolvedSchedule = GenericSchedule<ResolvedCall, ResolvedVar>;
using ResolvedRunConfig = GenericRunConfig<ResolvedCall, ResolvedVar>;
using ResolvedFunctionDecl = GenericFunctionDecl<ResolvedCall, ResolvedVar>;
using ResolvedCommand = GenericDesugaredCommand<ResolvedCall, ResolvedVar>;

// The plain names of resolved syntax: a variable's name, without its sort,
// and a call's display name.
inline const std::string& plain_name(const ResolvedVar& var) { return var.name; }
inline std::string plain_name(const ResolvedCall& call) { return call.display(); }

// The parsed form of a checked expression or fact: sorts dropped, calls
// named by their display names, spans and literals kept. Any depth.
Expr to_untyped(ResolvedExpr expr);
Fact to_untyped(ResolvedFact fact);

extern template Command to_command(const ResolvedCommand& command);

}  // namespace sarvik
