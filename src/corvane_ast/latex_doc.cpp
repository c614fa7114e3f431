// Destruction of LaTeX document trees without recursion per level.
#include "corvane_ast/latex_doc.h"

#include <type_traits>

namespace corvane::ast {
namespace {

// The children still to be released by the outermost destructor running on
// this thread. A raw pointer to a local of that destructor, so that no
// thread-local object with a destructor of its own is involved.
struct Worklist {
  std::vector<std::shared_ptr<const LaTeX>> boxed;
  std::vector<LaTeX> owned;
};
thread_local Worklist* active_worklist = nullptr;

bool has_children(const LaTeX::Variant& v) {
  return std::visit(
      [](const auto& x) -> bool {
        using L = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<L, latex::Command>) {
          return !x.args.empty();
        } else if constexpr (std::is_same_v<L, latex::Environment>) {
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
    w.owned.push_back(std::move(a.value));
    for (LaTeX& x : a.values) w.owned.push_back(std::move(x));
    a.values.clear();
  }
  args.clear();
}

void detach_box(std::shared_ptr<const LaTeX>& p, Worklist& w) {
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

}  // namespace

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
      w.owned.pop_back();
      continue;
    }
    std::shared_ptr<const LaTeX> dying = std::move(w.boxed.back());
    w.boxed.pop_back();
  }
  active_worklist = nullptr;
}

}  // namespace corvane::ast
