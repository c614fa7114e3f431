// GenericExpr, GenericFact, GenericAction: the value-level syntax of the
// command language, generic over the call head H and the variable L (plain
// names when parsed, resolved heads and typed variables after checking).
//
// Expressions nest as deep as the input does (a chain of a million calls is
// a normal engine input), so copying, destroying, comparing, hashing and
// printing walk the tree with explicit stacks, never by recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/sarvik-ast/literal.h"
#include "sarvik/sarvik-ast/span.h"
#include "support/hasher.h"

namespace sarvik {

// Display, debug form and hash of the parsed form's names; the resolved
// forms overload these for their own head and variable types.
inline void append_name(std::string& out, const std::string& name) { out += name; }
// Declared above the templates because std::string brings in only namespace std by
// argument-dependent lookup, so ordinary lookup must already see these three at the template
// definitions. Overloads for other head or variable types are found through their own namespace.
void append_name_debug(std::string& out, const std::string& name);
inline void hash_name(corvane::Hasher& h, const std::string& name) { h.str(name); }

// A value type that owns its whole subtree: a call stores its arguments by value, so there are no
// shared nodes and no null children.
template <class H, class L>
class GenericExpr {
 public:
  // The order must match the alternatives of Node, since kind() casts the variant index. The value
  // is also fed to the hash, so reordering changes hashes.
  enum class Kind : std::uint8_t { Var, Call, Lit };

  struct VarNode {
    Span span;
    L var;
  };
  // args names GenericExpr while that class is still incomplete, which std::vector permits.
  struct CallNode {
    Span span;
    H head;
    std::vector<GenericExpr> args;
  };
  struct LitNode {
    Span span;
    Literal lit;
  };

  GenericExpr() : node_(LitNode{Span(), Literal()}) {}
  static GenericExpr var(Span span, L var) { return GenericExpr(Node(VarNode{std::move(span), std::move(var)})); }
  static GenericExpr call(Span span, H head, std::vector<GenericExpr> args) {
    return GenericExpr(Node(CallNode{std::move(span), std::move(head), std::move(args)}));
  }
  static GenericExpr lit(Span span, Literal lit) { return GenericExpr(Node(LitNode{std::move(span), std::move(lit)})); }

  GenericExpr(const GenericExpr& other);
  // A moved-from call stays a Call but with empty args, which the destructor relies on to return
  // early. Being noexcept lets vectors move elements when they grow instead of copying whole
  // trees.
  GenericExpr(GenericExpr&& other) noexcept = default;
  // The copy is complete before the present tree is dropped, so a throwing copy leaves this
  // unchanged, and other may be a subexpression of this.
  GenericExpr& operator=(const GenericExpr& other) {
    if (this != &other) *this = GenericExpr(other);
    return *this;
  }
  // The present tree moves into old and dies only at the end, after other has been taken. This
  // makes e = std::move(argument of e) work: moving the args vector keeps its buffer, so the
  // reference to the argument stays valid inside old.
  GenericExpr& operator=(GenericExpr&& other) noexcept {
    GenericExpr old(std::move(*this));
    node_ = std::move(other.node_);
    return *this;
  }
  ~GenericExpr();

  Kind kind() const { return static_cast<Kind>(node_.index()); }
  bool is_var() const { return kind() == Kind::Var; }
  bool is_call() const { return kind() == Kind::Call; }
  bool is_lit() const { return kind() == Kind::Lit; }
  // The as_ accessors require the matching kind; std::get throws std::bad_variant_access
  // otherwise.
  const VarNode& as_var() const { return std::get<VarNode>(node_); }
  const CallNode& as_call() const { return std::get<CallNode>(node_); }
  CallNode& as_call() { return std::get<CallNode>(node_); }
  const LitNode& as_lit() const { return std::get<LitNode>(node_); }
  // The explicit return type matters: a deduced one would copy the span and leave the caller with
  // a reference to a temporary.
  const Span& span() const {
    return std::visit([](const auto& n) -> const Span& { return n.span; }, node_);
  }

  // The printed form: x, 1, (f x 1), (f ).
  void append_to(std::string& out) const;
  std::string to_string() const {
    std::string out;
    append_to(out);
    return out;
  }
  void append_debug(std::string& out) const;
  std::string debug_string() const {
    std::string out;
    append_debug(out);
    return out;
  }
  // Structural; spans are ignored.
  friend bool operator==(const GenericExpr& a, const GenericExpr& b) { return a.equals(b); }
  void hash_into(corvane::Hasher& h) const;
  std::uint64_t hash() const {
    corvane::Hasher h;
    hash_into(h);
    return h.finish();
  }
  // The nesting depth: 1 for a leaf.
  std::size_t depth() const;

  friend std::ostream& operator<<(std::ostream& os, const GenericExpr& e) { return os << e.to_string(); }

 private:
  using Node = std::variant<VarNode, CallNode, LitNode>;
  explicit GenericExpr(Node node) : node_(std::move(node)) {}
  bool equals(const GenericExpr& other) const;
  // The printing walk of both forms, with an explicit stack: `open` writes a
  // node's leaf text or a call's opening, `separator` goes between a call's
  // arguments and `close` after them.
  template <class Open>
  void append_walk(std::string& out, std::string_view separator, std::string_view close, Open open) const;

  Node node_;
};

// For (a (b (c x))), b is moved to pending, then c is moved out of b before b dies, and c finally
// dies holding just the leaf x.
template <class H, class L>
GenericExpr<H, L>::~GenericExpr() {
  auto* call = std::get_if<CallNode>(&node_);
  if (call == nullptr || call->args.empty()) return;
  // Detach the children that have children of their own before they are
  // destroyed, so that every node dies with at most leaves below it and
  // the destruction never recurses more than one level. Leaves (most of
  // an encoded term) stay in place: moving each one out cost more than
  // the rest of its destruction.
  std::vector<GenericExpr> pending;
  auto detach_inner = [&pending](std::vector<GenericExpr>& args) {
    for (GenericExpr& child : args) {
      const auto* inner = std::get_if<CallNode>(&child.node_);
      // A call without arguments counts as a leaf. The shell left in the parent's args has no
      // arguments, so its own destructor returns at once.
      if (inner != nullptr && !inner->args.empty()) pending.push_back(std::move(child));
    }
  };
  detach_inner(call->args);
  while (!pending.empty()) {
    // Moved to a local first, because detach_inner pushes onto pending and may reallocate it,
    // which would invalidate a reference to the element.
    GenericExpr last = std::move(pending.back());
    pending.pop_back();
    // Only calls are pushed and a move keeps the alternative, so this std::get cannot fail.
    detach_inner(std::get<CallNode>(last.node_).args);
  }
}

// Starts as an empty literal and receives the finished tree at the end. For (f x (g 1)), done
// grows to x, 1; building g turns it into x, g; building f takes both and leaves one entry.
template <class H, class L>
GenericExpr<H, L>::GenericExpr(const GenericExpr& other) : node_(LitNode{}) {
  if (!other.is_call()) {
    node_ = other.node_;
    return;
  }
  // Post-order copy: a call is built once its children are on `done`.
  struct Frame {
    const GenericExpr* source;
    std::size_t next;
  };
  std::vector<Frame> stack{{&other, 0}};
  std::vector<GenericExpr> done;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const CallNode& call = frame.source->as_call();
    if (frame.next < call.args.size()) {
      // next advances before the push below, since that push may reallocate stack and invalidate
      // frame. call and child point into the source tree and are unaffected.
      const GenericExpr& child = call.args[frame.next++];
      if (child.is_call()) {
        stack.push_back({&child, 0});
      } else {
        // Copying the variant directly is fine only for a leaf; for a call it would copy args and
        // re-enter this constructor for each level.
        done.push_back(GenericExpr(Node(child.node_)));
      }
      continue;
    }
    std::vector<GenericExpr> args;
    args.reserve(call.args.size());
    // Each finished child leaves exactly one entry on done, in argument order, so the last
    // args.size() entries belong to this call. With no arguments the range is empty.
    auto first = done.end() - static_cast<std::ptrdiff_t>(call.args.size());
    for (auto it = first; it != done.end(); ++it) args.push_back(std::move(*it));
    // Removes the moved-from shells before the call takes their place, keeping the
    // one-entry-per-child rule for the parent.
    done.erase(first, done.end());
    done.push_back(GenericExpr(Node(CallNode{call.span, call.head, std::move(args)})));
    stack.pop_back();
  }
  node_ = std::move(done.back().node_);
}

template <class H, class L>
template <class Open>
void GenericExpr<H, L>::append_walk(std::string& out, std::string_view separator, std::string_view close,
                                    Open open) const {
  struct Frame {
    const CallNode* call;
    std::size_t next;
  };
  std::vector<Frame> stack;
  auto enter = [&](const GenericExpr& e) {
    // open runs before the push, so a call's opening precedes its arguments. Leaves are written
    // whole here and get no frame, hence no close.
    open(e);
    if (e.kind() == Kind::Call) stack.push_back({&e.as_call(), 0});
  };
  enter(*this);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    // Tested before anything else is written, so a call without arguments goes straight from its
    // opening to close.
    if (frame.next == frame.call->args.size()) {
      out += close;
      stack.pop_back();
      continue;
    }
    if (frame.next > 0) out += separator;
    // frame must not be used after enter, which may grow stack; next is therefore advanced here.
    const GenericExpr& child = frame.call->args[frame.next++];
    enter(child);
  }
}

template <class H, class L>
void GenericExpr<H, L>::append_to(std::string& out) const {
  append_walk(out, " ", ")", [&](const GenericExpr& e) {
    switch (e.kind()) {
      case Kind::Var:
        append_name(out, e.as_var().var);
        return;
      case Kind::Lit:
        e.as_lit().lit.append_to(out);
        return;
      case Kind::Call:
        out += '(';
        append_name(out, e.as_call().head);
        // The space belongs to the opening, so it appears even without arguments: (f ) rather than
        // (f).
        out += ' ';
        return;
    }
  });
}

// Spans are written here although == ignores them, so two equal expressions can have different
// debug strings. The closing text ends both the argument list and the call, as in Call(span, name,
// [..]).
template <class H, class L>
void GenericExpr<H, L>::append_debug(std::string& out) const {
  append_walk(out, ", ", "])", [&](const GenericExpr& e) {
    switch (e.kind()) {
      case Kind::Var:
        out += "Var(";
        out += e.span().debug_string();
        out += ", ";
        append_name_debug(out, e.as_var().var);
        out += ')';
        return;
      case Kind::Lit:
        out += "Lit(";
        out += e.span().debug_string();
        out += ", ";
        out += e.as_lit().lit.debug_string();
        out += ')';
        return;
      case Kind::Call:
        out += "Call(";
        out += e.span().debug_string();
        out += ", ";
        append_name_debug(out, e.as_call().head);
        out += ", [";
        return;
    }
  });
}

template <class H, class L>
bool GenericExpr<H, L>::equals(const GenericExpr& other) const {
  std::vector<std::pair<const GenericExpr*, const GenericExpr*>> stack{{this, &other}};
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    // Must come first: the accessors below read b by a's kind and would throw on a mismatch.
    if (a->kind() != b->kind()) return false;
    switch (a->kind()) {
      case Kind::Var:
        if (!(a->as_var().var == b->as_var().var)) return false;
        break;
      case Kind::Lit:
        if (!(a->as_lit().lit == b->as_lit().lit)) return false;
        break;
      case Kind::Call: {
        const CallNode& x = a->as_call();
        const CallNode& y = b->as_call();
        // Equal sizes are what make indexing y.args in the loop below valid.
        if (!(x.head == y.head) || x.args.size() != y.args.size()) return false;
        // Pushed in reverse so the leftmost pair is compared first; the result does not depend on
        // the order.
        for (std::size_t i = x.args.size(); i-- > 0;) stack.emplace_back(&x.args[i], &y.args[i]);
        break;
      }
    }
  }
  return true;
}

// Feeds the nodes in pre-order, left to right, and leaves out spans so that equal expressions hash
// alike.
template <class H, class L>
void GenericExpr<H, L>::hash_into(corvane::Hasher& h) const {
  std::vector<const GenericExpr*> stack{this};
  while (!stack.empty()) {
    const GenericExpr* e = stack.back();
    stack.pop_back();
    h.byte(static_cast<std::uint8_t>(e->kind()));
    switch (e->kind()) {
      case Kind::Var:
        hash_name(h, e->as_var().var);
        break;
      case Kind::Lit:
        h.u64(e->as_lit().lit.hash());
        break;
      case Kind::Call: {
        const CallNode& call = e->as_call();
        hash_name(h, call.head);
        // The count marks where a call's arguments end. Without it (f (g) x) and (f (g x)) would
        // feed the same sequence; with it they give f 2 g 0 x and f 1 g 1 x.
        h.u64(call.args.size());
        for (std::size_t i = call.args.size(); i-- > 0;) stack.push_back(&call.args[i]);
        break;
      }
    }
  }
}

// Carries each node's level beside it and keeps the maximum, so visiting order is irrelevant. (f x
// (g 1)) gives 3, and a call without arguments gives 1.
template <class H, class L>
std::size_t GenericExpr<H, L>::depth() const {
  std::size_t deepest = 0;
  std::vector<std::pair<const GenericExpr*, std::size_t>> stack{{this, 1}};
  while (!stack.empty()) {
    auto [e, d] = stack.back();
    stack.pop_back();
    if (d > deepest) deepest = d;
    if (e->is_call()) {
      for (const auto& child : e->as_call().args) stack.emplace_back(&child, d + 1);
    }
  }
  return deepest;
}

// One conjunct of a rule query: (= a b) or an expression.
template <class H, class L>
class GenericFact {
 public:
  using Expr = GenericExpr<H, L>;
  struct Eq {
    Span span;
    Expr left;
    Expr right;
    // Compares span as well, by Span's own ==, whereas left and right compare without their spans.
    friend bool operator==(const Eq&, const Eq&) = default;
  };
  struct Plain {
    Expr expr;
    friend bool operator==(const Plain&, const Plain&) = default;
  };

  static GenericFact eq(Span span, Expr left, Expr right) {
    return GenericFact(Eq{std::move(span), std::move(left), std::move(right)});
  }
  static GenericFact fact(Expr expr) { return GenericFact(Plain{std::move(expr)}); }

  // Relies on Eq being the first alternative of node_.
  bool is_eq() const { return node_.index() == 0; }
  const Eq& as_eq() const { return std::get<Eq>(node_); }
  const Expr& as_fact() const { return std::get<Plain>(node_).expr; }
  // A plain fact stores no span of its own and reports that of its expression.
  const Span& span() const { return is_eq() ? as_eq().span : as_fact().span(); }

  void append_to(std::string& out) const {
    if (!is_eq()) return as_fact().append_to(out);
    out += "(= ";
    as_eq().left.append_to(out);
    out += ' ';
    as_eq().right.append_to(out);
    out += ')';
  }
  std::string to_string() const {
    std::string out;
    append_to(out);
    return out;
  }
  std::string debug_string() const {
    if (!is_eq()) return "Fact(" + as_fact().debug_string() + ")";
    return "Eq(" + as_eq().span.debug_string() + ", " + as_eq().left.debug_string() + ", " +
           as_eq().right.debug_string() + ")";
  }
  friend bool operator==(const GenericFact&, const GenericFact&) = default;
  friend std::ostream& operator<<(std::ostream& os, const GenericFact& f) { return os << f.to_string(); }

 private:
  explicit GenericFact(std::variant<Eq, Plain> node) : node_(std::move(node)) {}
  std::variant<Eq, Plain> node_;
};

enum class Change : std::uint8_t { Delete = 0, Subsume = 1 };

// One step of a rule head or of a top-level action command.
template <class H, class L>
class GenericAction {
 public:
  using Expr = GenericExpr<H, L>;
  // Must list the kinds in the same order as Node's alternatives, because kind() casts the index.
  enum class Kind : std::uint8_t { Let, Set, Change, Union, Panic, Expr };

  struct LetNode {
    Span span;
    L var;
    Expr expr;
    friend bool operator==(const LetNode&, const LetNode&) = default;
  };
  struct SetNode {
    Span span;
    H head;
    std::vector<Expr> args;
    Expr value;
    friend bool operator==(const SetNode&, const SetNode&) = default;
  };
  struct ChangeNode {
    Span span;
    sarvik::Change change;
    H head;
    std::vector<Expr> args;
    friend bool operator==(const ChangeNode&, const ChangeNode&) = default;
  };
  struct UnionNode {
    Span span;
    Expr left;
    Expr right;
    friend bool operator==(const UnionNode&, const UnionNode&) = default;
  };
  struct PanicNode {
    Span span;
    std::string message;
    friend bool operator==(const PanicNode&, const PanicNode&) = default;
  };
  // Holds a span apart from the expression's own; span() returns this one.
  struct ExprNode {
    Span span;
    Expr expr;
    friend bool operator==(const ExprNode&, const ExprNode&) = default;
  };
  using Node = std::variant<LetNode, SetNode, ChangeNode, UnionNode, PanicNode, ExprNode>;

  // Implicit, so a node struct can be passed where an action is expected. The constraint keeps
  // this template from competing with the copy and move constructors.
  template <class T>
    requires std::is_constructible_v<Node, T&&>
  GenericAction(T&& node) : node_(std::forward<T>(node)) {}

  Kind kind() const { return static_cast<Kind>(node_.index()); }
  const Node& node() const { return node_; }
  // Assigning a different node struct through this reference also changes kind().
  Node& node() { return node_; }
  // Throws std::bad_variant_access unless T is the alternative held.
  template <class T>
  const T& as() const {
    return std::get<T>(node_);
  }
  const Span& span() const {
    return std::visit([](const auto& n) -> const Span& { return n.span; }, node_);
  }

  void append_to(std::string& out) const;
  std::string to_string() const {
    std::string out;
    append_to(out);
    return out;
  }
  std::string debug_string() const;
  friend bool operator==(const GenericAction&, const GenericAction&) = default;
  friend std::ostream& operator<<(std::ostream& os, const GenericAction& a) { return os << a.to_string(); }

 private:
  Node node_;
};

// Writes separators only between elements, so an empty list adds nothing.
template <class H, class L>
void append_exprs(std::string& out, const std::vector<GenericExpr<H, L>>& exprs, std::string_view sep = " ") {
  for (std::size_t i = 0; i < exprs.size(); ++i) {
    if (i > 0) out += sep;
    exprs[i].append_to(out);
  }
}

template <class H, class L>
void GenericAction<H, L>::append_to(std::string& out) const {
  switch (kind()) {
    case Kind::Let: {
      const auto& n = as<LetNode>();
      out += "(let ";
      append_name(out, n.var);
      out += ' ';
      n.expr.append_to(out);
      out += ')';
      return;
    }
    case Kind::Set: {
      const auto& n = as<SetNode>();
      out += "(set (";
      append_name(out, n.head);
      // The space is conditional here, unlike in a call: no arguments gives (set (f) 1), one gives
      // (set (f x) 1).
      if (!n.args.empty()) {
        out += ' ';
        append_exprs(out, n.args);
      }
      out += ") ";
      n.value.append_to(out);
      out += ')';
      return;
    }
    case Kind::Change: {
      const auto& n = as<ChangeNode>();
      out += n.change == sarvik::Change::Delete ? "(delete (" : "(subsume (";
      append_name(out, n.head);
      // Written even when args is empty, giving (delete (f )), the same shape as a printed call.
      out += ' ';
      append_exprs(out, n.args);
      out += "))";
      return;
    }
    case Kind::Union: {
      const auto& n = as<UnionNode>();
      out += "(union ";
      n.left.append_to(out);
      out += ' ';
      n.right.append_to(out);
      out += ')';
      return;
    }
    case Kind::Panic:
      out += "(panic \"";
      out += as<PanicNode>().message;
      out += "\")";
      return;
    case Kind::Expr:
      // The display form has no wrapper, so the action prints exactly like its expression; only
      // the debug form tells them apart.
      as<ExprNode>().expr.append_to(out);
      return;
  }
}

template <class H, class L>
std::string GenericAction<H, L>::debug_string() const {
  std::string out;
  // append_exprs cannot serve here because it writes the display form; this writes the debug form
  // in brackets, with [] for an empty list.
  auto exprs = [&](const std::vector<Expr>& list) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out += ", ";
      list[i].append_debug(out);
    }
    out += ']';
  };
  switch (kind()) {
    case Kind::Let: {
      const auto& n = as<LetNode>();
      out += "Let(" + n.span.debug_string() + ", ";
      append_name_debug(out, n.var);
      out += ", ";
      n.expr.append_debug(out);
      break;
    }
    case Kind::Set: {
      const auto& n = as<SetNode>();
      out += "Set(" + n.span.debug_string() + ", ";
      append_name_debug(out, n.head);
      out += ", ";
      exprs(n.args);
      out += ", ";
      n.value.append_debug(out);
      break;
    }
    case Kind::Change: {
      const auto& n = as<ChangeNode>();
      out += "Change(" + n.span.debug_string() + (n.change == sarvik::Change::Delete ? ", Delete, " : ", Subsume, ");
      append_name_debug(out, n.head);
      out += ", ";
      exprs(n.args);
      break;
    }
    case Kind::Union: {
      const auto& n = as<UnionNode>();
      out += "Union(" + n.span.debug_string() + ", ";
      n.left.append_debug(out);
      out += ", ";
      n.right.append_debug(out);
      break;
    }
    case Kind::Panic:
      out += "Panic(" + as<PanicNode>().span.debug_string() + ", ";
      // message is a std::string whatever H and L are, so this picks the plain-name overload and
      // gets its quoting.
      append_name_debug(out, as<PanicNode>().message);
      break;
    case Kind::Expr:
      out += "Expr(" + as<ExprNode>().span.debug_string() + ", ";
      as<ExprNode>().expr.append_debug(out);
      break;
  }
  // Closes the parenthesis opened in each case, which is why the cases break instead of returning.
  out += ')';
  return out;
}

// The parsed form: heads and variables are plain names.
using Expr = GenericExpr<std::string, std::string>;
using Fact = GenericFact<std::string, std::string>;
using Action = GenericAction<std::string, std::string>;

}  // namespace sarvik
