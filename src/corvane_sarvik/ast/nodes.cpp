// Hashing, equality, order and debug forms of the e-graph nodes, compiled
// once for each universe. The order walks both trees with one explicit
// stack of pending comparisons in field order, so that the first
// difference decides and no level recurses.
#include "corvane_sarvik/ast/nodes.h"

#include <bit>
#include <cmath>
#include <type_traits>

#include <absl/container/inlined_vector.h>

#include "corvane_ast/debug.h"
#include "support/hasher.h"

namespace corvane::sarvik_ast {
namespace nodes_detail {

// Equal scalars hash alike: every NaN is one value, -0.0 is 0.0.
std::uint64_t scalar_bits(double x) {
  // NaN has many bit patterns, while compare_scalars calls any two NaNs equal; hashing the raw
  // bits would give equal nodes different hashes.
  if (std::isnan(x)) return 0x7FF8000000000000ull;
  // The comparison is true for both zeros, whose bit patterns differ in the sign.
  if (x == 0.0) return 0;
  return std::bit_cast<std::uint64_t>(x);
}

// A total order over doubles, which the plain operators do not give once NaN appears. It must
// agree with scalar_bits: whatever returns 0 here has to hash alike there.
int compare_scalars(double a, double b) {
  bool na = std::isnan(a);
  bool nb = std::isnan(b);
  // NaN sorts after every number and equal to itself: NaN against 1.0 gives 1, 1.0 against NaN
  // gives -1, NaN against NaN gives 0.
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Brings a three-way result to -1, 0 or 1, the form in which the walker queues decided fields.
int sign(std::strong_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }
// Needs nothing but operator<, so it serves enums, bools, sizes and whole vectors alike. Enums
// order by their underlying value and false comes before true, so renumbering an enum changes the
// order of nodes.
template <class T>
int compare_values(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// An extension without content adds nothing to the hash. The overload is picked by the static type
// of the extension, so the node code calls hash_ext the same way in either universe.
void hash_ext(Hasher&, const NoExt&) {}
void hash_ext(Hasher&, const VarCantHappen&) {}
void hash_ext(Hasher& h, const RawLaTeX& r) { h.str(r.text()); }
void hash_ext(Hasher& h, ast::SetKind k) { h.byte(static_cast<std::uint8_t>(k)); }
// The number of styles is hashed ahead of the styles, so the list's length is part of the input as
// well as its content.
void hash_ext(Hasher& h, const std::vector<ast::SubscriptStyle>& styles) {
  h.u64(styles.size());
  for (ast::SubscriptStyle s : styles) h.byte(static_cast<std::uint8_t>(s));
}

// Empty extensions always compare equal and therefore never decide between two nodes.
int compare_ext(const NoExt&, const NoExt&) { return 0; }
int compare_ext(const VarCantHappen&, const VarCantHappen&) { return 0; }
int compare_ext(const RawLaTeX& a, const RawLaTeX& b) { return sign(a.text() <=> b.text()); }
int compare_ext(ast::SetKind a, ast::SetKind b) { return compare_values(a, b); }
// Vectors compare element by element, and a list that is a prefix of the other comes first.
int compare_ext(const std::vector<ast::SubscriptStyle>& a, const std::vector<ast::SubscriptStyle>& b) {
  return compare_values(a, b);
}

// The stored hash of a child that a parent's hash of the same kind reads.
template <bool Scoped, class Child>
std::uint64_t child_hash(const Child& child) {
  if constexpr (Scoped) {
    return child.scoped_hash();
  } else {
    return child.hash();
  }
}

// child_hash of the structural hash, clearing `alike` at a child whose
// two hashes differ (a condition stores neither, so it always clears it).
template <class Child>
std::uint64_t structural_child_hash(const Child& child, bool& alike) {
  // The test is whether the child has a node() to read stored hashes from. Expressions and types
  // have one; a condition does not, and its hash() is worked out on the spot.
  if constexpr (requires { child.node(); }) {
    // The flag only ever goes from true to false, so one differing child settles it for the whole
    // parent, whatever the later children say.
    alike = alike && child.scoped_hash() == child.hash();
  } else {
    alike = false;
  }
  return child.hash();
}

// Compares two trees without recursion. Expanding a pair collects its fields in fields_, flush
// moves them to stack_, and run pops them until one differs or none is left. It holds raw node
// pointers, so the caller must keep both roots alive during a run. In equality mode only zero or
// nonzero has meaning; the sign of the result is no order.
template <class X>
class Walker {
 public:
  // Pass false whenever the sign matters: the hash shortcut returns 1 for (a, b) and for (b, a)
  // alike, which would break sorting.
  explicit Walker(bool equality_only) : equality_only_(equality_only) {}

  // A root is a single item, so it goes straight onto the stack; the companions below have no node
  // of their own and start from their flushed fields instead.
  int run_expr(const CVExprNode<X>* a, const CVExprNode<X>* b) {
    stack_.push_back(Item{Item::Kind::Expr, 0, a, b, nullptr, nullptr});
    return run();
  }
  int run_type(const CVTypeNode<X>* a, const CVTypeNode<X>* b) {
    stack_.push_back(Item{Item::Kind::Type, 0, nullptr, nullptr, a, b});
    return run();
  }
  // Fields of companions, compared in order.
  int run_condition(const Condition<X>& a, const Condition<X>& b) {
    condition(a, b);
    flush();
    return run();
  }
  int run_pair(const CVExprPair<X>& a, const CVExprPair<X>& b) {
    expr(a.key, b.key);
    expr(a.value, b.value);
    flush();
    return run();
  }
  int run_dim(const ArrayDim<X>& a, const ArrayDim<X>& b) {
    dim(a, b);
    flush();
    return run();
  }

 private:
  // One pending comparison. Expr reads ea and eb, Type reads ta and tb, and the pointers not in
  // use are null. Fixed carries a result that is already known but must wait until the fields
  // before it have proved equal.
  struct Item {
    enum class Kind : std::uint8_t { Fixed, Expr, Type };
    Kind kind;
    int fixed;
    const CVExprNode<X>* ea;
    const CVExprNode<X>* eb;
    const CVTypeNode<X>* ta;
    const CVTypeNode<X>* tb;
  };

  int run() {
    while (!stack_.empty()) {
      // Taken by value because the slot is popped at once and expanding the pair pushes new items
      // over it.
      Item it = stack_.back();
      stack_.pop_back();
      // For Expr and Type items this is 0 and is replaced by the expansion's result; only a Fixed
      // item decides by it.
      int r = it.fixed;
      if (it.kind == Item::Kind::Expr) r = expand_expr(*it.ea, *it.eb);
      if (it.kind == Item::Kind::Type) r = expand_type(*it.ta, *it.tb);
      if (r != 0) {
        // What is left on the stack are later fields, which cannot matter after a difference.
        // Clearing them also leaves the walker ready for another run.
        stack_.clear();
        return r;
      }
    }
    return 0;
  }

  // The fields of the pair being expanded go to fields_ in order, then onto
  // the stack reversed, so the first field is compared first.
  void flush() {
    // For a Bin the fields are lhs, operator, rhs and the stack receives rhs, operator, lhs. The
    // lhs is popped first, and its own children land above the operator, so the whole left subtree
    // is compared before the operator is looked at.
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) stack_.push_back(*it);
    fields_.clear();
  }
  // Equal values are dropped, as they decide nothing. A difference is queued and not returned,
  // because subtrees named earlier in the same node may still differ and then take precedence.
  void fixed(int r) {
    if (r != 0) fields_.push_back(Item{Item::Kind::Fixed, r, nullptr, nullptr, nullptr, nullptr});
  }
  void expr(const CVExpr<X>& a, const CVExpr<X>& b) {
    // Handles to one shared node are equal without a look inside, which keeps trees with much
    // common structure cheap to compare.
    if (a.same_node(b)) return;
    fields_.push_back(Item{Item::Kind::Expr, 0, &a.node(), &b.node(), nullptr, nullptr});
  }
  void type(const CVType<X>& a, const CVType<X>& b) {
    if (a.same_node(b)) return;
    fields_.push_back(Item{Item::Kind::Type, 0, nullptr, nullptr, &a.node(), &b.node()});
  }
  // An absent type sorts before a present one; two absent types add nothing.
  void opt_type(const OptionalCVType<X>& a, const OptionalCVType<X>& b) {
    if (a.has_value() != b.has_value()) return fixed(a.has_value() ? 1 : -1);
    if (a) type(*a, *b);
  }
  // Elements of the common prefix are queued first and the lengths last. So [1, 2] against [1, 3,
  // 0] is decided by 2 against 3, while [1, 2] against [1, 2, 0] falls through to the lengths and
  // gives -1.
  template <class T, class F>
  void seq(const std::vector<T>& a, const std::vector<T>& b, F&& each) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) each(a[i], b[i]);
    fixed(compare_values(a.size(), b.size()));
  }
  void exprs(const std::vector<CVExpr<X>>& a, const std::vector<CVExpr<X>>& b) {
    seq(a, b, [&](const CVExpr<X>& x, const CVExpr<X>& y) { expr(x, y); });
  }
  void types(const std::vector<CVType<X>>& a, const std::vector<CVType<X>>& b) {
    seq(a, b, [&](const CVType<X>& x, const CVType<X>& y) { type(x, y); });
  }
  void conditions(const std::vector<Condition<X>>& a, const std::vector<Condition<X>>& b) {
    seq(a, b, [&](const Condition<X>& x, const Condition<X>& y) { condition(x, y); });
  }
  void condition(const Condition<X>& a, const Condition<X>& b) {
    // Different kinds order by their position in the variant, so moving an alternative changes the
    // order. The std::get calls on b below rely on the kinds being the same from here on.
    if (a.v.index() != b.v.index()) return fixed(compare_values(a.v.index(), b.v.index()));
    if (const auto* x = std::get_if<cond::Let<X>>(&a.v)) {
      const auto& y = std::get<cond::Let<X>>(b.v);
      expr(x->lhs, y.lhs);
      expr(x->rhs, y.rhs);
    } else if (const auto* x = std::get_if<cond::BelongTo<X>>(&a.v)) {
      const auto& y = std::get<cond::BelongTo<X>>(b.v);
      expr(x->element, y.element);
      expr(x->set, y.set);
      // The set kind is queued after both expressions and decides only between memberships that
      // are otherwise equal.
      fixed(compare_ext(x->ext, y.ext));
    } else {
      expr(std::get<cond::SuchThat<X>>(a.v).condition, std::get<cond::SuchThat<X>>(b.v).condition);
    }
  }
  void dim(const ArrayDim<X>& a, const ArrayDim<X>& b) {
    // Past this check, two dimensions inferred from data match neither line below, queue nothing
    // and so compare equal.
    if (a.v.index() != b.v.index()) return fixed(compare_values(a.v.index(), b.v.index()));
    if (const auto* x = std::get_if<dim::Fixed<X>>(&a.v)) type(x->type, std::get<dim::Fixed<X>>(b.v).type);
    if (const auto* x = std::get_if<dim::AtMost<X>>(&a.v)) type(x->type, std::get<dim::AtMost<X>>(b.v).type);
  }

  // A nonzero result is final, but 0 only means that nothing is decided yet: differences between
  // fields are queued for run, not returned from here.
  int expand_expr(const CVExprNode<X>& a, const CVExprNode<X>& b) {
    if (&a == &b) return 0;
    // Equal nodes hash alike, so differing hashes settle equality at once.
    if (equality_only_ && a.scoped_hash != b.scoped_hash) return 1;
    // Unlike field differences this one may be returned at once, since the kind comes before every
    // field.
    if (a.v.index() != b.v.index()) return compare_values(a.v.index(), b.v.index());
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          const T& y = std::get<T>(b.v);
          if constexpr (std::is_same_v<T, expr::Var>) {
            fixed(sign(x.var <=> y.var));
          } else if constexpr (std::is_same_v<T, expr::FVar>) {
            fixed(sign(compare_symbols(x.name, y.name)));
          } else if constexpr (std::is_same_v<T, expr::Scalar>) {
            fixed(compare_scalars(x.value, y.value));
          } else if constexpr (std::is_same_v<T, expr::Str>) {
            fixed(sign(x.value <=> y.value));
          } else if constexpr (std::is_same_v<T, expr::Bool>) {
            fixed(compare_values(x.value, y.value));
          } else if constexpr (std::is_same_v<T, expr::Nothing>) {
          } else if constexpr (std::is_same_v<T, expr::Tuple<X>> || std::is_same_v<T, expr::List<X>>) {
            exprs(x.items, y.items);
          } else if constexpr (std::is_same_v<T, expr::Dict<X>>) {
            seq(x.entries, y.entries, [&](const CVExprPair<X>& p, const CVExprPair<X>& q) {
              expr(p.key, q.key);
              expr(p.value, q.value);
            });
          } else if constexpr (std::is_same_v<T, expr::SetComprehension<X>>) {
            expr(x.term, y.term);
            conditions(x.conditions, y.conditions);
          } else if constexpr (std::is_same_v<T, expr::Slice<X>>) {
            expr(x.start, y.start);
            expr(x.end, y.end);
            expr(x.step, y.step);
          } else if constexpr (std::is_same_v<T, expr::Call<X>>) {
            fixed(compare_values(x.function, y.function));
            exprs(x.args, y.args);
          } else if constexpr (std::is_same_v<T, expr::Fold<X>>) {
            fixed(compare_values(x.op, y.op));
            conditions(x.conditions, y.conditions);
            expr(x.body, y.body);
          } else if constexpr (std::is_same_v<T, expr::Bin<X>>) {
            // The operator sits between the operands, as written: two sums with different left
            // sides order by those, and the operator counts only when the left sides are equal.
            expr(x.lhs, y.lhs);
            fixed(compare_values(x.op, y.op));
            expr(x.rhs, y.rhs);
          } else if constexpr (std::is_same_v<T, expr::Lam<X>>) {
            // The hint comes last, so lambdas that agree in pattern and body still differ when
            // only one has a hint.
            expr(x.pattern, y.pattern);
            expr(x.body, y.body);
            opt_type(x.type_hint, y.type_hint);
          } else if constexpr (std::is_same_v<T, expr::App<X>>) {
            expr(x.function, y.function);
            expr(x.arg, y.arg);
          } else if constexpr (std::is_same_v<T, expr::Subscript<X>>) {
            expr(x.base, y.base);
            exprs(x.subscripts, y.subscripts);
            fixed(compare_ext(x.ext, y.ext));
          } else if constexpr (std::is_same_v<T, expr::Sig<X>>) {
            type(x.sig, y.sig);
            expr(x.body, y.body);
          } else {
            // A new expression kind without a branch of its own stops the build here instead of
            // comparing equal unnoticed.
            static_assert(std::is_same_v<T, expr::Ext<X>>);
            fixed(compare_ext(x.value, y.value));
          }
        },
        a.v);
    flush();
    return 0;
  }

  // Uses the same two containers as expand_expr, so types inside expressions and expressions
  // inside types take part in one walk and one field order.
  int expand_type(const CVTypeNode<X>& a, const CVTypeNode<X>& b) {
    if (&a == &b) return 0;
    if (equality_only_ && a.scoped_hash != b.scoped_hash) return 1;
    if (a.v.index() != b.v.index()) return compare_values(a.v.index(), b.v.index());
    // There is no final else: kinds without fields, such as Bool or Bottom, are equal once their
    // index matches. A new type kind with fields needs a branch, or any two of its nodes compare
    // equal.
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          const T& y = std::get<T>(b.v);
          if constexpr (std::is_same_v<T, ty::LiteralString>) {
            fixed(compare_values(x.literals, y.literals));
          } else if constexpr (std::is_same_v<T, ty::CategoryLabel>) {
            fixed(sign(x.name <=> y.name));
          } else if constexpr (std::is_same_v<T, ty::Other>) {
            fixed(sign(x.text <=> y.text));
          } else if constexpr (std::is_same_v<T, ty::Scalar>) {
            fixed(compare_values(x.kind, y.kind));
            fixed(compare_values(x.mode, y.mode));
          } else if constexpr (std::is_same_v<T, ty::RangeNat<X>>) {
            expr(x.bound, y.bound);
          } else if constexpr (std::is_same_v<T, ty::ElementOf<X>>) {
            expr(x.set, y.set);
          } else if constexpr (std::is_same_v<T, ty::ArrayLike<X>>) {
            type(x.element, y.element);
            seq(x.shape, y.shape, [&](const ArrayDim<X>& p, const ArrayDim<X>& q) { dim(p, q); });
            // Jaggedness decides only after the element type and the whole shape.
            fixed(compare_values(x.jagged, y.jagged));
          } else if constexpr (std::is_same_v<T, ty::TotalDict<X>> || std::is_same_v<T, ty::PartialDict<X>>) {
            type(x.element, y.element);
            type(x.keys, y.keys);
          } else if constexpr (std::is_same_v<T, ty::Tuple<X>>) {
            types(x.items, y.items);
          } else if constexpr (std::is_same_v<T, ty::Set<X>>) {
            type(x.element, y.element);
          } else if constexpr (std::is_same_v<T, ty::Arrow<X>>) {
            type(x.domain, y.domain);
            type(x.codomain, y.codomain);
          } else if constexpr (std::is_same_v<T, ty::Comparison<X>>) {
            type(x.lhs, y.lhs);
            type(x.rhs, y.rhs);
          }
        },
        a.v);
    flush();
    return 0;
  }

  // When set, a pair of nodes with differing scoped hashes ends the walk at once, without reading
  // any field.
  bool equality_only_;
  // Inline room for the small nodes a lookup compares with their stored
  // equals (a row's constants and subscripts, met again at every row):
  // two heap blocks per comparison had cost more than the comparison.
  absl::InlinedVector<Item, 16> stack_;
  // Holds the fields of one pair only and is empty between expansions; leftovers would be compared
  // as if they belonged to the next pair.
  absl::InlinedVector<Item, 8> fields_;
};

std::strong_ordering ordering_of(int r) {
  return r < 0 ? std::strong_ordering::less : (r > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

}  // namespace nodes_detail

using nodes_detail::hash_ext;
using nodes_detail::ordering_of;
using nodes_detail::Walker;

// The hash of one node; the structural one also says, through `alike`,
// whether the scoped one reads the very same input, which it does unless a
// child's two hashes differ or the node is a variable.
template <class X, bool Scoped>
std::uint64_t expr_node_hash(const CVExprVariant<X>& v, bool& alike) {
  // Reads the hash a child already stores, so hashing a node costs its direct children and not its
  // whole subtree. The scoped instance leaves the flag alone here, because only the structural
  // pass has to report on it.
  const auto of = [&alike](const auto& child) {
    if constexpr (Scoped) {
      return nodes_detail::child_hash<true>(child);
    } else {
      return nodes_detail::structural_child_hash(child, alike);
    }
  };
  Hasher h;
  // The kind goes in first. A Tuple and a List of the same items share a branch below and are told
  // apart by this byte alone.
  h.byte(static_cast<std::uint8_t>(v.index()));
  auto exprs = [&](const std::vector<CVExpr<X>>& xs) {
    h.u64(xs.size());
    for (const CVExpr<X>& x : xs) h.u64(of(x));
  };
  auto conditions = [&](const std::vector<Condition<X>>& cs) {
    h.u64(cs.size());
    // A condition keeps no stored hash, so this call computes one from the stored hashes of its
    // expressions.
    for (const Condition<X>& c : cs) h.u64(of(c));
  };
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, expr::Var>) {
          // The name part goes into both hashes and the nonce into the scoped one only. Two
          // variables x with nonces 1 and 2 thus share a structural hash, while their scoped
          // hashes read different input.
          h.u64(x.var.hash());
          // Bound variables of one name from different scopes part here.
          if constexpr (Scoped) h.u64(static_cast<std::uint64_t>(x.var.nonce.value));
          // The scoped input has one word more, so the structural result cannot stand in for it.
          // Parents learn of this by comparing the two hashes stored in the child.
          alike = false;
        } else if constexpr (std::is_same_v<T, expr::FVar>) {
          h.str(x.name.str());
        } else if constexpr (std::is_same_v<T, expr::Scalar>) {
          // Normalised first, so that 0.0 and -0.0, which compare equal, also hash alike.
          h.u64(nodes_detail::scalar_bits(x.value));
        } else if constexpr (std::is_same_v<T, expr::Str>) {
          h.str(x.value);
        } else if constexpr (std::is_same_v<T, expr::Bool>) {
          h.byte(x.value ? 1 : 0);
        } else if constexpr (std::is_same_v<T, expr::Nothing>) {
        } else if constexpr (std::is_same_v<T, expr::Tuple<X>> || std::is_same_v<T, expr::List<X>>) {
          exprs(x.items);
        } else if constexpr (std::is_same_v<T, expr::Dict<X>>) {
          h.u64(x.entries.size());
          for (const CVExprPair<X>& p : x.entries) {
            h.u64(of(p.key));
            h.u64(of(p.value));
          }
        } else if constexpr (std::is_same_v<T, expr::SetComprehension<X>>) {
          h.u64(of(x.term));
          conditions(x.conditions);
        } else if constexpr (std::is_same_v<T, expr::Slice<X>>) {
          h.u64(of(x.start));
          h.u64(of(x.end));
          h.u64(of(x.step));
        } else if constexpr (std::is_same_v<T, expr::Call<X>>) {
          h.byte(static_cast<std::uint8_t>(x.function));
          exprs(x.args);
        } else if constexpr (std::is_same_v<T, expr::Fold<X>>) {
          h.byte(static_cast<std::uint8_t>(x.op));
          conditions(x.conditions);
          h.u64(of(x.body));
        } else if constexpr (std::is_same_v<T, expr::Bin<X>>) {
          h.u64(of(x.lhs));
          h.byte(static_cast<std::uint8_t>(x.op));
          h.u64(of(x.rhs));
        } else if constexpr (std::is_same_v<T, expr::Lam<X>>) {
          h.u64(of(x.pattern));
          h.u64(of(x.body));
          // The presence byte separates a lambda without a hint, which ends in 0, from one with a
          // hint, which continues with 1 and the type's hash.
          h.byte(x.type_hint ? 1 : 0);
          if (x.type_hint) h.u64(of(*x.type_hint));
        } else if constexpr (std::is_same_v<T, expr::App<X>>) {
          h.u64(of(x.function));
          h.u64(of(x.arg));
        } else if constexpr (std::is_same_v<T, expr::Subscript<X>>) {
          h.u64(of(x.base));
          exprs(x.subscripts);
          // The styles take part in equality, so they have to be in the hash too; an extension
          // without content adds nothing.
          hash_ext(h, x.ext);
        } else if constexpr (std::is_same_v<T, expr::Sig<X>>) {
          h.u64(of(x.sig));
          h.u64(of(x.body));
        } else {
          // Ext is what remains. It has no child nodes, so it leaves the flag as it found it.
          hash_ext(h, x.value);
        }
      },
      v);
  return h.finish();
}

// The same scheme for types. No type clears the flag by itself: the two hashes part only through a
// child, such as a range bound that contains a bound variable. Kinds without a branch hash to
// their index byte alone.
template <class X, bool Scoped>
std::uint64_t type_node_hash(const CVTypeVariant<X>& v, bool& alike) {
  const auto of = [&alike](const auto& child) {
    if constexpr (Scoped) {
      return nodes_detail::child_hash<true>(child);
    } else {
      return nodes_detail::structural_child_hash(child, alike);
    }
  };
  Hasher h;
  h.byte(static_cast<std::uint8_t>(v.index()));
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ty::LiteralString>) {
          h.u64(x.literals.size());
          for (const std::string& s : x.literals) h.str(s);
        } else if constexpr (std::is_same_v<T, ty::CategoryLabel>) {
          h.str(x.name);
        } else if constexpr (std::is_same_v<T, ty::Other>) {
          h.str(x.text);
        } else if constexpr (std::is_same_v<T, ty::Scalar>) {
          h.byte(static_cast<std::uint8_t>(x.kind));
          h.byte(static_cast<std::uint8_t>(x.mode));
        } else if constexpr (std::is_same_v<T, ty::RangeNat<X>>) {
          h.u64(of(x.bound));
        } else if constexpr (std::is_same_v<T, ty::ElementOf<X>>) {
          h.u64(of(x.set));
        } else if constexpr (std::is_same_v<T, ty::ArrayLike<X>>) {
          h.u64(of(x.element));
          h.u64(x.shape.size());
          for (const ArrayDim<X>& d : x.shape) {
            // The kind byte keeps Fixed and AtMost of the same type apart, and it is all that a
            // dimension inferred from data contributes.
            h.byte(static_cast<std::uint8_t>(d.v.index()));
            if (const auto* f = std::get_if<dim::Fixed<X>>(&d.v)) h.u64(of(f->type));
            if (const auto* m = std::get_if<dim::AtMost<X>>(&d.v)) h.u64(of(m->type));
          }
          h.byte(x.jagged ? 1 : 0);
        } else if constexpr (std::is_same_v<T, ty::TotalDict<X>> || std::is_same_v<T, ty::PartialDict<X>>) {
          h.u64(of(x.element));
          h.u64(of(x.keys));
        } else if constexpr (std::is_same_v<T, ty::Tuple<X>>) {
          h.u64(x.items.size());
          for (const CVType<X>& t : x.items) h.u64(of(t));
        } else if constexpr (std::is_same_v<T, ty::Set<X>>) {
          h.u64(of(x.element));
        } else if constexpr (std::is_same_v<T, ty::Arrow<X>>) {
          h.u64(of(x.domain));
          h.u64(of(x.codomain));
        } else if constexpr (std::is_same_v<T, ty::Comparison<X>>) {
          h.u64(of(x.lhs));
          h.u64(of(x.rhs));
        }
      },
      v);
  return h.finish();
}

// The structural hash alone. The flag is required by the shared helper and its outcome is dropped.
template <class X>
std::uint64_t hash_expr_node(const CVExprVariant<X>& v) {
  bool alike = true;
  return expr_node_hash<X, false>(v, alike);
}
template <class X>
std::uint64_t scoped_hash_expr_node(const CVExprVariant<X>& v) {
  bool alike = true;
  return expr_node_hash<X, true>(v, alike);
}
template <class X>
std::uint64_t hash_type_node(const CVTypeVariant<X>& v) {
  bool alike = true;
  return type_node_hash<X, false>(v, alike);
}
// Reads the scoped hashes of the children, so these must be in place before the parent is hashed.
template <class X>
std::uint64_t scoped_hash_type_node(const CVTypeVariant<X>& v) {
  bool alike = true;
  return type_node_hash<X, true>(v, alike);
}
// Yields both hashes, in one pass where possible. For 1 + 2 no child's hashes differ and the first
// result fills both fields; for x + 2 with x bound, the flag is cleared and a second pass computes
// the scoped hash. A node with at least one condition always takes the second pass, even without
// any variable.
template <class X>
NodeHashes expr_node_hashes(const CVExprVariant<X>& v) {
  bool alike = true;
  const std::uint64_t hash = expr_node_hash<X, false>(v, alike);
  if (alike) return NodeHashes{hash, hash};
  return NodeHashes{hash, expr_node_hash<X, true>(v, alike)};
}
// Does for types what expr_node_hashes does for expressions, with the same rule for reusing the
// first pass.
template <class X>
NodeHashes type_node_hashes(const CVTypeVariant<X>& v) {
  bool alike = true;
  const std::uint64_t hash = type_node_hash<X, false>(v, alike);
  if (alike) return NodeHashes{hash, hash};
  return NodeHashes{hash, type_node_hash<X, true>(v, alike)};
}

// Goes from cheap to dear: same node, then stored hashes, then the walk, which is still needed
// because unequal trees can share a hash. Since the scoped hash is used, variables of one name
// from different scopes make two trees unequal.
template <class X>
bool CVExpr<X>::equal(const CVExpr& a, const CVExpr& b) {
  if (a.same_node(b)) return true;
  if (a.scoped_hash() != b.scoped_hash()) return false;
  return Walker<X>(true).run_expr(&a.node(), &b.node()) == 0;
}

// Runs the walker without the hash shortcut, so the order follows from the fields alone. One
// shared node on both sides ends at the first expansion with equal.
template <class X>
std::strong_ordering CVExpr<X>::compare(const CVExpr& a, const CVExpr& b) {
  return ordering_of(Walker<X>(false).run_expr(&a.node(), &b.node()));
}

template <class X>
bool CVType<X>::equal(const CVType& a, const CVType& b) {
  if (a.same_node(b)) return true;
  // Differing hashes prove the types unequal; equal hashes prove nothing, and the walk below
  // decides.
  if (a.scoped_hash() != b.scoped_hash()) return false;
  return Walker<X>(true).run_type(&a.node(), &b.node()) == 0;
}

template <class X>
std::strong_ordering CVType<X>::compare(const CVType& a, const CVType& b) {
  return ordering_of(Walker<X>(false).run_type(&a.node(), &b.node()));
}

namespace nodes_detail {

// Reads the children's stored hashes, so it does not descend. The kind byte keeps a Let and a
// BelongTo over the same two expressions apart. The fields go in the order in which the walker
// compares them.
template <bool Scoped, class X>
std::uint64_t condition_hash(const Condition<X>& c) {
  const auto of = [](const auto& child) { return child_hash<Scoped>(child); };
  Hasher h;
  h.byte(static_cast<std::uint8_t>(c.v.index()));
  if (const auto* x = std::get_if<cond::Let<X>>(&c.v)) {
    h.u64(of(x->lhs));
    h.u64(of(x->rhs));
  } else if (const auto* x = std::get_if<cond::BelongTo<X>>(&c.v)) {
    h.u64(of(x->element));
    h.u64(of(x->set));
    hash_ext(h, x->ext);
  } else {
    h.u64(of(std::get<cond::SuchThat<X>>(c.v).condition));
  }
  return h.finish();
}

}  // namespace nodes_detail

// Computed anew at every call, as a condition stores no hash; the cost is a few words, whatever
// the size of the expressions.
template <class X>
std::uint64_t Condition<X>::hash() const {
  return nodes_detail::condition_hash<false>(*this);
}

// Differs from hash() only in which stored hash of each child it reads, so it tells apart
// conditions on variables of one name from different scopes.
template <class X>
std::uint64_t Condition<X>::scoped_hash() const {
  return nodes_detail::condition_hash<true>(*this);
}

// A condition is not a node, so its fields are queued directly and the walk starts from them. The
// result is a full order in which no hash takes part.
template <class X>
std::strong_ordering Condition<X>::compare(const Condition& a, const Condition& b) {
  return ordering_of(Walker<X>(false).run_condition(a, b));
}

// The value counts only when the keys are equal, so a sort by this order groups pairs by key.
template <class X>
std::strong_ordering CVExprPair<X>::compare(const CVExprPair& a, const CVExprPair& b) {
  return ordering_of(Walker<X>(false).run_pair(a, b));
}

// The kind of dimension decides first and its type second.
template <class X>
std::strong_ordering ArrayDim<X>::compare(const ArrayDim& a, const ArrayDim& b) {
  return ordering_of(Walker<X>(false).run_dim(a, b));
}

// Debug forms. They recurse under the writer's depth guard: too deep a
// tree stops with the internal error.
void write_debug(ast::DebugOut& o, const VarCantHappen&) { o.unit("VarCantHappen"); }
void write_debug(ast::DebugOut& o, const RawLaTeX& r) { ast::write_tuple(o, "RawLaTeX", r.latex); }

// A lambda's type hint is a wrapper of its own: OptionalCVType(None),
// OptionalCVType(Some(<type>)).
template <class X>
struct OptionalTypeDebug {
  // A reference, so the wrapper must not outlive the lambda node. It is built as a temporary
  // inside the call that writes it, which is long enough.
  const OptionalCVType<X>& hint;
};
template <class X>
void write_debug(ast::DebugOut& o, const OptionalTypeDebug<X>& t) {
  ast::write_tuple(o, "OptionalCVType", t.hint);
}

// Children are written by the ast writers, which come back to these overloads for nested nodes, so
// the call depth grows with the tree, unlike in the comparison above.
template <class X>
void write_debug(ast::DebugOut& o, const CVExpr<X>& e) {
  using ast::field;
  using ast::write_record;
  using ast::write_tuple;
  // Taken before any child is written, so that each nesting level is counted on the way down and
  // released on the way back up.
  ast::DebugOut::DepthGuard guard(o);
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, expr::Var>) {
          write_tuple(o, "Var", x.var);
        } else if constexpr (std::is_same_v<T, expr::FVar>) {
          write_tuple(o, "FVar", x.name);
        } else if constexpr (std::is_same_v<T, expr::Scalar>) {
          write_tuple(o, "Scalar", x.value);
        } else if constexpr (std::is_same_v<T, expr::Str>) {
          write_tuple(o, "Str", x.value);
        } else if constexpr (std::is_same_v<T, expr::Bool>) {
          write_tuple(o, "Bool", x.value);
        } else if constexpr (std::is_same_v<T, expr::Nothing>) {
          o.unit("Nothing");
        } else if constexpr (std::is_same_v<T, expr::Tuple<X>>) {
          write_tuple(o, "Tuple", x.items);
        } else if constexpr (std::is_same_v<T, expr::List<X>>) {
          write_tuple(o, "List", x.items);
        } else if constexpr (std::is_same_v<T, expr::Dict<X>>) {
          write_tuple(o, "Dict", x.entries);
        } else if constexpr (std::is_same_v<T, expr::SetComprehension<X>>) {
          write_record(o, "SetComprehension", field("term", x.term), field("conditions", x.conditions));
        } else if constexpr (std::is_same_v<T, expr::Slice<X>>) {
          write_record(o, "Slice", field("start", x.start), field("end", x.end), field("step", x.step));
        } else if constexpr (std::is_same_v<T, expr::Call<X>>) {
          write_record(o, "Call", field("function", x.function), field("args", x.args));
        } else if constexpr (std::is_same_v<T, expr::Fold<X>>) {
          // The member op is printed under the label operator, here and for Bin; the text follows
          // the labels given here, not the member names.
          write_record(o, "Fold", field("operator", x.op), field("conditions", x.conditions),
                       field("body", x.body));
        } else if constexpr (std::is_same_v<T, expr::Bin<X>>) {
          write_record(o, "Bin", field("lhs", x.lhs), field("operator", x.op), field("rhs", x.rhs));
        } else if constexpr (std::is_same_v<T, expr::Lam<X>>) {
          // The wrapper makes the absent hint visible as OptionalCVType(None) instead of a bare
          // None.
          write_record(o, "Lam", field("pattern", x.pattern), field("body", x.body),
                       field("type_hint", OptionalTypeDebug<X>{x.type_hint}));
        } else if constexpr (std::is_same_v<T, expr::App<X>>) {
          write_record(o, "App", field("function", x.function), field("arg", x.arg));
        } else if constexpr (std::is_same_v<T, expr::Subscript<X>>) {
          write_record(o, "Subscript", field("base", x.base), field("subscripts", x.subscripts),
                       field("ext", x.ext));
        } else if constexpr (std::is_same_v<T, expr::Sig<X>>) {
          write_record(o, "Sig", field("sig", x.sig), field("body", x.body));
        } else {
          write_tuple(o, "Ext", x.value);
        }
      },
      e.v());
}

template <class X>
void write_debug(ast::DebugOut& o, const CVType<X>& t) {
  using ast::field;
  using ast::write_record;
  using ast::write_tuple;
  // Types take a guard of their own because they nest in each other and in expressions; without it
  // a deep chain of types would go uncounted.
  ast::DebugOut::DepthGuard guard(o);
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Kinds without fields need a branch here, though hashing and comparison manage without
        // one: each has a name to print. A new kind that is forgotten reaches the last branch and
        // fails to compile unless it has a text member.
        if constexpr (std::is_same_v<T, ty::Bool>) {
          o.unit("Bool");
        } else if constexpr (std::is_same_v<T, ty::String>) {
          o.unit("String");
        } else if constexpr (std::is_same_v<T, ty::LiteralString>) {
          write_tuple(o, "LiteralString", x.literals);
        } else if constexpr (std::is_same_v<T, ty::CategoryLabel>) {
          write_tuple(o, "CategoryLabel", x.name);
        } else if constexpr (std::is_same_v<T, ty::Scalar>) {
          write_record(o, "Scalar", field("kind", x.kind), field("mode", x.mode));
        } else if constexpr (std::is_same_v<T, ty::RangeNat<X>>) {
          write_tuple(o, "RangeNat", x.bound);
        } else if constexpr (std::is_same_v<T, ty::ElementOf<X>>) {
          write_tuple(o, "ElementOf", x.set);
        } else if constexpr (std::is_same_v<T, ty::ArrayLike<X>>) {
          write_record(o, "ArrayLike", field("element", x.element), field("shape", x.shape),
                       field("jagged", x.jagged));
        } else if constexpr (std::is_same_v<T, ty::TotalDict<X>>) {
          write_record(o, "TotalDict", field("element", x.element), field("keys", x.keys));
        } else if constexpr (std::is_same_v<T, ty::PartialDict<X>>) {
          write_record(o, "PartialDict", field("element", x.element), field("keys", x.keys));
        } else if constexpr (std::is_same_v<T, ty::Tuple<X>>) {
          write_tuple(o, "Tuple", x.items);
        } else if constexpr (std::is_same_v<T, ty::Set<X>>) {
          write_tuple(o, "Set", x.element);
        } else if constexpr (std::is_same_v<T, ty::Arrow<X>>) {
          write_record(o, "Arrow", field("domain", x.domain), field("codomain", x.codomain));
        } else if constexpr (std::is_same_v<T, ty::Comparison<X>>) {
          write_record(o, "Comparison", field("lhs", x.lhs), field("rhs", x.rhs));
        } else if constexpr (std::is_same_v<T, ty::Bottom>) {
          o.unit("Bottom");
        } else if constexpr (std::is_same_v<T, ty::Slice>) {
          o.unit("Slice");
        } else {
          write_tuple(o, "Other", x.text);
        }
      },
      t.v());
}

// Takes no depth guard itself, since each expression it writes takes one and a condition nests
// only through expressions.
template <class X>
void write_debug(ast::DebugOut& o, const Condition<X>& c) {
  using ast::field;
  if (const auto* x = std::get_if<cond::Let<X>>(&c.v)) {
    ast::write_record(o, "Let", field("lhs", x->lhs), field("rhs", x->rhs));
  } else if (const auto* x = std::get_if<cond::BelongTo<X>>(&c.v)) {
    ast::write_record(o, "BelongTo", field("element", x->element), field("set", x->set), field("ext", x->ext));
  } else {
    ast::write_tuple(o, "SuchThat", std::get<cond::SuchThat<X>>(c.v).condition);
  }
}

template <class X>
void write_debug(ast::DebugOut& o, const CVExprPair<X>& p) {
  ast::write_record(o, "CVExprPair", ast::field("key", p.key), ast::field("value", p.value));
}

template <class X>
void write_debug(ast::DebugOut& o, const ArrayDim<X>& d) {
  if (const auto* f = std::get_if<dim::Fixed<X>>(&d.v)) {
    ast::write_tuple(o, "Fixed", f->type);
  } else if (const auto* m = std::get_if<dim::AtMost<X>>(&d.v)) {
    ast::write_tuple(o, "AtMost", m->type);
  } else {
    // No type to show, so the name stands alone.
    o.unit("InferredFromData");
  }
}

// The template bodies above are visible in this source file only, so other files link against the
// instances listed here. A new template function that is used elsewhere has to be added to the
// list, or its callers fail to link.
#define CORVANE_SARVIK_NODES_INSTANTIATE(X)                              \
  template class CVExpr<X>;                                            \
  template class CVType<X>;                                            \
  template struct Condition<X>;                                        \
  template struct CVExprPair<X>;                                       \
  template struct ArrayDim<X>;                                         \
  template std::uint64_t hash_expr_node<X>(const CVExprVariant<X>&);   \
  template std::uint64_t hash_type_node<X>(const CVTypeVariant<X>&);   \
  template std::uint64_t scoped_hash_expr_node<X>(const CVExprVariant<X>&); \
  template std::uint64_t scoped_hash_type_node<X>(const CVTypeVariant<X>&); \
  template NodeHashes expr_node_hashes<X>(const CVExprVariant<X>&);        \
  template NodeHashes type_node_hashes<X>(const CVTypeVariant<X>&);        \
  template void write_debug<X>(ast::DebugOut&, const CVExpr<X>&);      \
  template void write_debug<X>(ast::DebugOut&, const CVType<X>&);      \
  template void write_debug<X>(ast::DebugOut&, const Condition<X>&);   \
  template void write_debug<X>(ast::DebugOut&, const CVExprPair<X>&);  \
  template void write_debug<X>(ast::DebugOut&, const ArrayDim<X>&);
// One use for each universe. A further universe needs its own line here, and hash_ext, compare_ext
// and write_debug must accept its extension types.
CORVANE_SARVIK_NODES_INSTANTIATE(AnalysisUniverse)
CORVANE_SARVIK_NODES_INSTANTIATE(LaTeXUniverse)
#undef CORVANE_SARVIK_NODES_INSTANTIATE

}  // namespace corvane::sarvik_ast
