// SingleMemberShapes: the variable sets of members without bound
// variables (single constraints and instantiated members) read by the
// shape of their trees. A long list of single rows gives one hint per row
// whose trees differ only in their integer literal subscripts (x[7, 0] +
// x[7, 1] against x[8, 0] + x[8, 1]), and every such member is typed in
// the same context, the namespace's: typing and evaluating each tree was
// most of the mapping of 10^4 single one-hot rows. A shape is the tree
// with each integer literal subscript a hole that keeps only the literal's
// own type (which is all typing reads of it: binary for 0 and 1, natural
// from 2, static int below 0). Its reads are worked out once, at the
// first member of the shape, from that member's typed tree with the holes
// as the member's bound values (MemberVariableReads); a later member of
// the shape puts its literals' positions in. A shape without reads, or a
// member whose positions do not fit, takes the general path, so that
// every id, left-out record and error stays that path's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "corvane_constraint_detection/mapping/member_variable_reads.h"
#include "corvane_constraint_detection/mapping/variables_expr.h"

namespace corvane::compiler {
class Compiler;
}

namespace corvane::detection {

class SingleMemberShapes {
 public:
  // The shape of one member's user-phase tree and the positions its
  // holes take, in the order the tree lists them.
  struct Shape;

  SingleMemberShapes();
  SingleMemberShapes(SingleMemberShapes&&) noexcept;
  SingleMemberShapes& operator=(SingleMemberShapes&&) noexcept;
  ~SingleMemberShapes();

  // The shape of `tree`; nothing for a tree of a kind the reads never
  // cover (a variable without subscripts, an expression item), which the
  // general path maps as before.
  std::optional<Shape> of(const VariablesExpr& tree);

  // Whether the shape was met before; `out` then holds the member's ids
  // when it returns true through `read`.
  enum class Lookup : std::uint8_t { Unknown, Read, General };
  Lookup read(const Shape& shape, MemberReadOut& out) const;

  // Records the reads of `shape` from `typed`, the typed tree of the
  // member the shape was taken from.
  void learn(const compiler::Compiler& compiler, Shape shape, const VariablesExpr& typed);

  // The shape of a detected term before it is converted: a union of
  // subscripted variables and of families of one membership of a
  // variable, its integer subscripts holes as in the converted tree's
  // shape, a subscript that is the variable of a family around it counted
  // by the families crossed, every other subscript and each family's set
  // kept as the detected expression. Conversion is a function of each
  // node, and the families' variables (fresh in each row) are closed over
  // in the converted tree, so terms of one such shape convert to trees of
  // one shape, with the same positions: a member whose term shape was
  // met before is read without converting its term at all (converting and
  // freeing each row's tree had been two fifths of the mapping of 10^4
  // single rows). Nothing for any other term.
  struct TermShape;
  std::optional<TermShape> of_term(const Variables& term);
  // Whether the term's reads are known and fit the member; `out` then
  // holds its ids. False sends the member to the converted tree's path.
  bool read_term(const TermShape& shape, MemberReadOut& out);
  // What of_term then read_term give the term when its shape is the one
  // read_term last read a member through: true with `out` holding its
  // ids. False tells nothing (the term may still have that shape, with a
  // member that does not fit), and the holes of the term's numbers are
  // learned in the order of_term learns them, so that of_term then gives
  // what it would have given.
  bool read_like_last(const Variables& term, MemberReadOut& out);
  // Whether the term shape was recorded.
  bool knows_term(const TermShape& shape) const;
  // Records the term shape of `tree`, the converted term of a member that
  // was just mapped through its tree (whose shape was learned then).
  void learn_term(TermShape shape, const VariablesExpr& tree);

  // The term shapes of a long list, taken on the engine's pool: of_term
  // learns the hole of each detected number at its first subscript, so the
  // pool first lists each chunk's subscripts that are numbers
  // (term_numbers), one thread learns their holes in hint order
  // (learn_term_holes), and then any thread takes a term's shape from the
  // holes learned, learning nothing (known_term). Taking the shapes one by
  // one had been a fifth of the mapping of 10^4 single rows at 15 threads.
  // Appends the term's subscripts that are numbers, in the walk's order.
  static void term_numbers(const Variables& term, std::vector<const HintExpr*>& out);
  // A number's hole worked out on any thread, learned later: converting
  // 10^4 rows' distinct numbers one by one had been most of the learning.
  struct NumberHole;
  // Nothing for a number that converts to no integer literal.
  static std::optional<NumberHole> number_hole(const HintExpr& number);
  void learn_term_holes(const std::vector<NumberHole>& numbers);
  // The shape of_term gives the term, or, with `known` false, nothing
  // when one of its numbers' holes was not learned.
  std::optional<TermShape> known_term(const Variables& term, bool& known) const;

 private:
  // What a hole of one integer gives: its own type's index among the
  // distinct ones met, and its position as a subscript.
  struct Hole {
    std::uint64_t type = 0;
    std::optional<std::uint64_t> position;
  };
  struct Table;
  // The hole of an integer literal subscript, and of an integer.
  const Hole& hole(const ast::LExpr& subscript);
  const Hole& integer_hole(std::int64_t value);
  // The hash of a family's domain, worked out once per domain node.
  std::uint64_t domain_hash(const ast::LExpr& domain);
  // The hole a detected subscript converts to, if it converts to one.
  const Hole* term_hole(const HintExpr& subscript);
  // A hole's own type, numbered among the distinct ones met in the order
  // they are met.
  std::uint64_t hole_type_index(ast::Type type);
  // The walk of of_term, each subscript's hole given by `hole_of`
  // (nothing: the walk ends, unknown).
  template <class HoleOf>
  static std::optional<TermShape> term_shape(const Variables& term, HoleOf hole_of, bool& known);
  // The walk itself, each node's codes, expressions and positions handed
  // to `sink` in the walk's order; false when the term has no shape or
  // the sink refuses.
  template <class HoleOf, class Sink>
  static bool walk_term(const Variables& term, HoleOf hole_of, Sink& sink, bool& known);
  std::unique_ptr<Table> table_;
};

struct SingleMemberShapes::Shape {
  Shape();
  Shape(Shape&&) noexcept;
  Shape& operator=(Shape&&) noexcept;
  ~Shape();

  // Node kinds, names, counts and holes in the walk's order.
  std::vector<std::uint64_t> codes;
  // The subscripts that are no holes, and the families' domains.
  std::vector<ast::LExpr> exprs;
  std::vector<ast::LPattern> patterns;
  std::uint64_t hash = 0;
  // Each hole's position as a subscript; nothing for one that converts to
  // no natural number.
  std::vector<std::optional<std::uint64_t>> positions;
};

struct SingleMemberShapes::TermShape {
  TermShape();
  TermShape(TermShape&&) noexcept;
  TermShape& operator=(TermShape&&) noexcept;
  ~TermShape();

  std::vector<std::uint64_t> codes;
  // The subscripts that are no holes.
  std::vector<HintExpr> exprs;
  std::uint64_t hash = 0;
  std::vector<std::optional<std::uint64_t>> positions;
};

struct SingleMemberShapes::NumberHole {
  // The integer literal the number converts to: its value, own type and
  // position as a subscript.
  std::int64_t value = 0;
  ast::Type type;
  std::optional<std::uint64_t> position;
};

}  // namespace corvane::detection
