// SourcePrefetch: reads ahead, without waiting, the expression trees a
// conversion will read next.
//
// The trees of a long list of constraints are built by Python, node by
// node, and are out of cache when their registration converts them: each
// node's first read waits on memory, one node after another down the
// tree: at 10^4 rows of three terms, 10 ms of the sides' 25 ms of
// checking and conversion. Each step here starts on the trees of a constraint some
// steps ahead and takes every tree in flight one level further: the
// handles of a node's children are read once their lines have arrived
// (a step earlier) and the children, their types and their evidence blocks
// are only asked for, so the reads of many nodes wait at once, behind the
// conversion of the constraints before. Nothing is written and nothing
// depends on what arrives: a conversion reads the same trees whether they
// are in cache or not.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"

namespace corvane::sarvik_ast {

class SourcePrefetch {
 public:
  SourcePrefetch();

  // Takes every tree in flight one level down, and starts on `roots`
  // (the trees of one constraint; none at the end of the list), which
  // must stay alive for the next kAhead steps: the last of them reads
  // them for the last time, and the caller converts them then. A tree is
  // followed for kLevels steps and kNodes nodes at most, so a deep or wide
  // tree costs no more than a small one: its top is what is read first.
  void step(std::span<const ast::Expr* const> roots);

  // Asks for the lines of the `size` bytes at `at` (an object the caller
  // reads some steps later), a few lines at most.
  static void ask_object(const void* at, std::size_t size);

  // Steps from a tree's start to its conversion: enough for a few levels
  // of nodes, each taking two steps (the handle, then the node).
  static constexpr std::size_t kAhead = 12;

 private:
  static constexpr std::size_t kLevels = kAhead;
  static constexpr std::size_t kNodes = 96;

  // What the next step reads: the handle at `at` (its line asked for), a
  // node (asked for), or an evidence block whose type it asks for.
  enum class Kind : unsigned char { Handle, Node, Evidence };
  struct Item {
    Kind kind;
    const void* at;
  };
  struct Tree {
    std::vector<Item> frontier;
    std::size_t nodes = 0;
    std::size_t steps = 0;
  };

  void advance(Tree& tree);

  std::vector<Tree> trees_;  // a ring of kAhead trees
  std::size_t next_ = 0;
  std::vector<Item> scratch_;
  std::vector<const ast::LExpr*> children_;
};

}  // namespace corvane::sarvik_ast
