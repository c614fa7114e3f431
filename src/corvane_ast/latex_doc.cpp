// Copying, equality and destruction of LaTeX document trees without
// recursion per level.
#include "corvane_ast/latex_doc.h"

#include <type_traits>

namespace corvane::ast {
namespace {

// The children still to be released by the outermost destructor running on
// this thread. A raw pointer to a local of that destructor, so that no
// thread-local object with a destructor of its own is involved.
struct Worklist {
  // Boxes may have other owners; dropping one destroys its node only when it was the last.
  std::vector<std::shared_ptr<const LaTeX>> boxed;
  // Nodes moved out of their parents, each destroyed once it is taken off the list.
  std::vector<LaTeX> owned;
};
// Set only while an outermost destructor is draining its list. Destructors that run meanwhile on
// the same thread see it and hand over their children instead of starting a loop of their own.
thread_local Worklist* active_worklist = nullptr;

// Lets the destructor return at once for leaves and for most moved-from nodes, whose vectors are
// empty and whose pointers are null.
bool has_children(const LaTeX::Variant& v) {
  return std::visit(
      [](const auto& x) -> bool {
        using L = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<L, latex::Command>) {
          return !x.args.empty();
        } else if constexpr (std::is_same_v<L, latex::Environment>) {
          // Answers true even for an environment with no arguments and no body; detaching then
          // simply adds nothing.
          return true;
        } else if constexpr (std::is_same_v<L, latex::Group> || std::is_same_v<L, latex::Math> ||
                             std::is_same_v<L, latex::DisplayMath>) {
          return x.body != nullptr;
        } else if constexpr (std::is_same_v<L, latex::Superscript>) {
          return x.base != nullptr || x.exponent != nullptr;
        } else if constexpr (std::is_same_v<L, latex::Subscript>) {
          return x.base != nullptr || x.index != nullptr;
        } else if constexpr (std::is_same_v<L, latex::Concat>) {
          return !x.items.empty();
        } else {
          return false;
        }
      },
      v);
}

void detach_args(std::vector<LaTeXArg>& args, Worklist& w) {
  for (LaTeXArg& a : args) {
    // The value is moved whatever the argument's kind; an unused one is an empty node that dies
    // without further work.
    w.owned.push_back(std::move(a.value));
    for (LaTeX& x : a.values) w.owned.push_back(std::move(x));
    // What is cleared here are moved-from shells without children, so their destructors do not go
    // deeper.
    a.values.clear();
  }
  args.clear();
}

void detach_box(std::shared_ptr<const LaTeX>& p, Worklist& w) {
  // Moving leaves the parent's pointer null, so destroying the parent releases nothing. Null boxes
  // are skipped and never reach the list.
  if (p) w.boxed.push_back(std::move(p));
}

// Moves every child of `v` onto the worklist, leaving `v` a shallow shell.
void detach_children(LaTeX::Variant& v, Worklist& w) {
  std::visit(
      [&](auto& x) {
        using L = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<L, latex::Command>) {
          detach_args(x.args, w);
        } else if constexpr (std::is_same_v<L, latex::Environment>) {
          detach_args(x.args, w);
          detach_box(x.body, w);
        } else if constexpr (std::is_same_v<L, latex::Group> || std::is_same_v<L, latex::Math> ||
                             std::is_same_v<L, latex::DisplayMath>) {
          detach_box(x.body, w);
        } else if constexpr (std::is_same_v<L, latex::Superscript>) {
          detach_box(x.base, w);
          detach_box(x.exponent, w);
        } else if constexpr (std::is_same_v<L, latex::Subscript>) {
          detach_box(x.base, w);
          detach_box(x.index, w);
        } else if constexpr (std::is_same_v<L, latex::Concat>) {
          for (LaTeX& c : x.items) w.owned.push_back(std::move(c));
          x.items.clear();
        }
      },
      v);
}

// ---- copying ---------------------------------------------------------------

// Whether copying the node copies other nodes held by value (boxed children
// are shared, not copied).
bool holds_nodes_by_value(const LaTeX::Variant& v) {
  if (const auto* c = std::get_if<latex::Concat>(&v)) return !c->items.empty();
  if (const auto* c = std::get_if<latex::Command>(&v)) return !c->args.empty();
  // The body does not count: an environment without arguments can be copied directly, sharing its
  // body.
  if (const auto* e = std::get_if<latex::Environment>(&v)) return !e->args.empty();
  return false;
}

// The arguments' kinds, with empty nodes where the values go.
std::vector<LaTeXArg> arg_placeholders(const std::vector<LaTeXArg>& args) {
  std::vector<LaTeXArg> out;
  out.reserve(args.size());
  // The values vector gets its full length now, so that each later copy has a slot to be written
  // into.
  for (const LaTeXArg& a : args) out.push_back(LaTeXArg{a.kind, LaTeX(), std::vector<LaTeX>(a.values.size())});
  return out;
}

// The node itself, with empty nodes in place of the nodes it holds by value.
LaTeX::Variant shallow_copy(const LaTeX::Variant& v) {
  if (const auto* c = std::get_if<latex::Concat>(&v)) return latex::Concat{std::vector<LaTeX>(c->items.size())};
  if (const auto* c = std::get_if<latex::Command>(&v)) return latex::Command(c->name, arg_placeholders(c->args));
  if (const auto* e = std::get_if<latex::Environment>(&v)) {
    // The body pointer is shared as it is, which leaves only the arguments to fill in.
    return latex::Environment(e->name, arg_placeholders(e->args), e->body);
  }
  // The remaining kinds hold text, boxes or nothing, so a plain copy never goes below this node.
  return v;
}

// One pending copy: the slot to fill, inside an already placed parent, and the source node, which
// is borrowed and must not change meanwhile.
struct CopyTask {
  LaTeX* to;
  const LaTeX* from;
};

// Pairs slots with sources by position, relying on arg_placeholders having given both sides equal
// sizes.
void schedule_args(std::vector<LaTeXArg>& to, const std::vector<LaTeXArg>& from, std::vector<CopyTask>& stack) {
  for (std::size_t i = 0; i < from.size(); ++i) {
    stack.push_back({&to[i].value, &from[i].value});
    for (std::size_t j = 0; j < from[i].values.size(); ++j) stack.push_back({&to[i].values[j], &from[i].values[j]});
  }
}

// Fills `to` (an empty node) with a copy of `from`. The placeholders are
// sized before their addresses are taken and never resized after.
void copy_into(LaTeX& to, const LaTeX& from) {
  std::vector<CopyTask> stack{{&to, &from}};
  while (!stack.empty()) {
    // Taken by value because the pushes below may reallocate the stack.
    CopyTask t = stack.back();
    stack.pop_back();
    t.to->v = shallow_copy(t.from->v);
    if (auto* c = std::get_if<latex::Concat>(&t.to->v)) {
      const auto& items = std::get<latex::Concat>(t.from->v).items;
      // For a Concat of two items, two empty slots are scheduled and the second is filled first.
      // The order does not matter, as each task writes only its own slot.
      for (std::size_t i = 0; i < items.size(); ++i) stack.push_back({&c->items[i], &items[i]});
    } else if (auto* c = std::get_if<latex::Command>(&t.to->v)) {
      schedule_args(c->args, std::get<latex::Command>(t.from->v).args, stack);
    } else if (auto* e = std::get_if<latex::Environment>(&t.to->v)) {
      schedule_args(e->args, std::get<latex::Environment>(t.from->v).args, stack);
    }
  }
}

// ---- equality ----------------------------------------------------------------

struct ComparePair {
  const LaTeX* a;
  const LaTeX* b;
};

// A true result means no mismatch so far; the contents are compared later, when the scheduled pair
// is popped.
bool boxes_match(const std::shared_ptr<const LaTeX>& a, const std::shared_ptr<const LaTeX>& b,
                 std::vector<ComparePair>& stack) {
  // A shared box, or null on both sides, matches without a visit, so subtrees shared by copying
  // cost nothing to compare.
  if (a == b) return true;
  if (!a || !b) return false;
  stack.push_back({a.get(), b.get()});
  return true;
}

bool args_match(const std::vector<LaTeXArg>& a, const std::vector<LaTeXArg>& b, std::vector<ComparePair>& stack) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Sizes must agree before the values are paired by index below.
    if (a[i].kind != b[i].kind || a[i].values.size() != b[i].values.size()) return false;
    stack.push_back({&a[i].value, &b[i].value});
    for (std::size_t j = 0; j < a[i].values.size(); ++j) stack.push_back({&a[i].values[j], &b[i].values[j]});
  }
  return true;
}

// Compares the two nodes themselves and schedules their children.
bool shallow_match(const LaTeX& a, const LaTeX& b, std::vector<ComparePair>& stack) {
  // Equal indices guarantee that the std::get below finds the same alternative and cannot throw.
  if (a.v.index() != b.v.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using L = std::decay_t<decltype(x)>;
        const L& y = std::get<L>(b.v);
        if constexpr (std::is_same_v<L, latex::Raw> || std::is_same_v<L, latex::Text>) {
          return x.text == y.text;
        } else if constexpr (std::is_same_v<L, latex::Command>) {
          return x.name == y.name && args_match(x.args, y.args, stack);
        } else if constexpr (std::is_same_v<L, latex::Environment>) {
          return x.name == y.name && args_match(x.args, y.args, stack) && boxes_match(x.body, y.body, stack);
        } else if constexpr (std::is_same_v<L, latex::Group> || std::is_same_v<L, latex::Math> ||
                             std::is_same_v<L, latex::DisplayMath>) {
          return boxes_match(x.body, y.body, stack);
        } else if constexpr (std::is_same_v<L, latex::Superscript>) {
          return boxes_match(x.base, y.base, stack) && boxes_match(x.exponent, y.exponent, stack);
        } else if constexpr (std::is_same_v<L, latex::Subscript>) {
          return boxes_match(x.base, y.base, stack) && boxes_match(x.index, y.index, stack);
        } else if constexpr (std::is_same_v<L, latex::Concat>) {
          // Nesting counts: a Concat of two items differs from a Concat holding that Concat, since
          // the sizes are 2 and 1.
          if (x.items.size() != y.items.size()) return false;
          for (std::size_t i = 0; i < x.items.size(); ++i) stack.push_back({&x.items[i], &y.items[i]});
          return true;
        } else {
          return true;
        }
      },
      a.v);
}

}  // namespace

LaTeX::LaTeX(const LaTeX& other) : v(latex::Concat{}) {
  // Nodes with only text or boxed children copy in one step; the others need the explicit stack,
  // because copying their vectors directly would call this constructor once per level.
  if (!holds_nodes_by_value(other.v)) {
    v = other.v;
    return;
  }
  copy_into(*this, other);
}

LaTeX& LaTeX::operator=(const LaTeX& other) {
  if (this == &other) return *this;
  // Copy first: `other` may sit inside the tree that this assignment drops.
  LaTeX copy(other);
  *this = std::move(copy);
  return *this;
}

bool operator==(const LaTeX& a, const LaTeX& b) {
  std::vector<ComparePair> stack{{&a, &b}};
  while (!stack.empty()) {
    ComparePair p = stack.back();
    stack.pop_back();
    // The same object on both sides needs no walk, so comparing a tree with itself ends at once.
    if (p.a == p.b) continue;
    if (!shallow_match(*p.a, *p.b, stack)) return false;
  }
  return true;
}

// Only the outermost destructor loops. For nested groups it queues the first box, and releasing
// that box queues the next one, so the call depth stays constant however deep the tree is.
LaTeX::~LaTeX() {
  if (!has_children(v)) return;
  if (active_worklist != nullptr) {
    detach_children(v, *active_worklist);
    return;
  }
  Worklist w;
  active_worklist = &w;
  detach_children(v, w);
  while (!w.owned.empty() || !w.boxed.empty()) {
    if (!w.owned.empty()) {
      // Dies at the end of this block; its own children join the worklist.
      LaTeX dying = std::move(w.owned.back());
      // The slot is a moved-from shell with no children, so popping it adds nothing to the vector
      // being changed.
      w.owned.pop_back();
      continue;
    }
    std::shared_ptr<const LaTeX> dying = std::move(w.boxed.back());
    // The box leaves the vector before it is released, because releasing the last owner runs a
    // destructor that may push onto this same vector.
    w.boxed.pop_back();
  }
  // Cleared before w goes out of scope; otherwise the next destructor on this thread would write
  // through a dangling pointer.
  active_worklist = nullptr;
}

}  // namespace corvane::ast
