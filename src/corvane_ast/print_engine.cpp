// The printing engine: expressions, types, patterns, literals, slices and
// subscripts, walked with an explicit work stack.
//
// Every node, when popped, becomes a short sequence of pieces (texts and
// sub-items, each sub-item with its precedence and context); the pieces
// are pushed in reverse so that they run in order. Leading texts of a
// sequence are written at once. A left chain of binary operators keeps two
// pending pieces per level on the heap, never on the C stack.
#include <array>
#include <atomic>
#include <deque>
#include <string>

#include <boost/container/small_vector.hpp>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_expr.h"
#include "corvane_ast/print_fixity.h"
#include "support/print_quote.h"

namespace corvane::ast {
namespace {

// Prints a tree to a text sink by popping tasks from a stack: a compound node collects its pieces
// in a Seq, whose destructor writes the leading texts and pushes the rest in reverse. A precedence
// travels down with a sub-expression, which encloses itself when the demand is too high for its
// form. Names come from contexts stored by index, with one added per lambda. Tasks hold borrowed
// pointers, so the tree and the operator tables must outlive the run. A refused write sets a flag
// that ends the loop. This process-wide pointer, when set, replaces the debug form of extension
// nodes.
std::atomic<ExtValuePrinter> g_ext_value_printer{nullptr};

// The syntax records of the operators without payload, built once; the
// engine keeps views into them.
// The operators between which a right operand can be regrouped without
// changing the value: sums with differences, products with quotients.
enum class Family : std::uint8_t { None, Additive, Multiplicative, And, Or };

// Operators outside the two groups, and later additions, fall to None. For an associative operator
// that keeps the parentheses around an infix right operand of the same precedence.
Family family(BinaryNumericOp op) {
  switch (op) {
    case BinaryNumericOp::Add:
    case BinaryNumericOp::Sub:
      return Family::Additive;
    case BinaryNumericOp::Mul:
    case BinaryNumericOp::Div:
      return Family::Multiplicative;
    default:
      return Family::None;
  }
}

Family family(BinaryLogicalOp op) {
  switch (op) {
    case BinaryLogicalOp::And:
      return Family::And;
    case BinaryLogicalOp::Or:
      return Family::Or;
    default:
      return Family::None;
  }
}

// Comparisons print through their own branch in expr, which does not consult the family; this
// overload lets BinaryTable be filled for them too.
Family family(ComparisonOp) { return Family::None; }

struct CachedBinary {
  BinarySyntax syntax;
  std::string spaced;  // " + "
  Family family = Family::None;
};

// One row per operator, indexed by enum value. N must match the number of enumerators, which have
// to run from 0 without gaps: the constructor casts each index to Op, and the lookup has no bounds
// check.
template <class Op, std::size_t N>
struct BinaryTable {
  std::array<CachedBinary, N> rows;
  BinaryTable() {
    for (std::size_t i = 0; i < N; ++i) {
      rows[i].syntax = symbol(static_cast<Op>(i));
      rows[i].family = family(static_cast<Op>(i));
      // The spaced form is stored because a text piece is only a view: a string built while
      // printing would be gone before its task ran.
      rows[i].spaced = " " + rows[i].syntax.name + " ";
    }
  }
  const CachedBinary& operator[](Op op) const { return rows[static_cast<std::size_t>(op)]; }
};

// Built on first use and kept until the program ends, so views into a row stay valid for pending
// tasks. The initialisation of a function static is also thread-safe. The size 8, like 4 and 6
// below, has to follow its enum.
const CachedBinary& cached(BinaryNumericOp op) {
  static const BinaryTable<BinaryNumericOp, 8> t;
  return t[op];
}
const CachedBinary& cached(BinaryLogicalOp op) {
  static const BinaryTable<BinaryLogicalOp, 4> t;
  return t[op];
}
const CachedBinary& cached(ComparisonOp op) {
  static const BinaryTable<ComparisonOp, 6> t;
  return t[op];
}

// Whether printing `right` bare, as the right operand of an associative
// operator of family `outer` at precedence `own`, would regroup it into a
// different value: an infix operator of the same precedence but another
// family (x * (y % z) is not x * y % z, a || (b ^ c) not a || b ^ c).
bool regrouping_changes_value(Family outer, std::uint64_t own, const Expr& right) {
  const CachedBinary* inner = nullptr;
  if (const auto* n = right.dyn<node::OverloadedBinaryNumeric>()) inner = &cached(n->op.inner);
  if (const auto* n = right.dyn<node::OverloadedBinaryLogical>()) inner = &cached(n->op.inner);
  if (inner == nullptr || inner->syntax.fixity.kind != BinaryFixity::Kind::Infix) return false;
  // A tighter inner operator needs no parentheses and a looser one is enclosed by its own
  // precedence check, so equal precedence is the case that matters. With equal precedences, x * (y
  // / z) has Multiplicative on both sides and gives false; x * (y % z) has None inside and gives
  // true. An outer None gives true even when both operators are the same.
  return inner->syntax.fixity.precedence == own && (inner->family != outer || outer == Family::None);
}
const UnarySyntax& cached(UnaryNumericOp op) {
  static const auto t = [] {
    std::array<UnarySyntax, 21> a;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = symbol(static_cast<UnaryNumericOp>(i));
    return a;
  }();
  return t[static_cast<std::size_t>(op)];
}
const UnarySyntax& cached(UnaryLogicalOp op) {
  // Built from the op of the first call and reused afterwards, so this form fits an enum with a
  // single operator; a second one would need a table like its neighbours.
  static const UnarySyntax s = symbol(op);
  return s;
}
const UnarySyntax& cached(OverloadedFoldOp op) {
  static const auto t = [] {
    std::array<UnarySyntax, 4> a;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = fold_name(static_cast<OverloadedFoldOp>(i));
    return a;
  }();
  return t[static_cast<std::size_t>(op)];
}

// The precedence of an expression printed as an infix application, if it
// is one: the operand of a prefix operator at this precedence would
// otherwise read as part of the infix expression (- x + y).
std::optional<std::uint64_t> infix_precedence(const Expr& e) {
  const BinarySyntax* s = nullptr;
  if (const auto* n = e.dyn<node::OverloadedBinaryNumeric>()) s = &cached(n->op.inner).syntax;
  if (const auto* n = e.dyn<node::OverloadedBinaryLogical>()) s = &cached(n->op.inner).syntax;
  if (s == nullptr || s->fixity.kind != BinaryFixity::Kind::Infix) return std::nullopt;
  return s->fixity.precedence;
}

class Engine {
 public:
  explicit Engine(TextSink& sink) : sink_(sink) { ctxs_.emplace_back(); }

  // Registers a context; returns its index. Precedences travel in the
  // tasks, so the stored context's own precedence is not used.
  std::uint32_t add_context(const PrintContext& c) {
    // Contexts are kept until the engine is destroyed. They are handed out as an index because the
    // vector may move its elements as it grows.
    ctxs_.push_back(c.with_precedence(0));
    return static_cast<std::uint32_t>(ctxs_.size() - 1);
  }

  enum class Kind : std::uint8_t { Text, Owned, Expr, Type, Dim, Pattern, Literal, Slice };

  // The real type behind ptr is told by kind, so the two must be set together: step casts without
  // checking. An Owned task leaves ptr null and uses n as an index into owned_.
  struct Task {
    const void* ptr;
    std::uint64_t n;  // text length, owned index, or precedence
    std::uint32_t ctx;
    Kind kind;
  };

  // Collects the pieces of one node in reading order and hands them over when destroyed. A named
  // Seq flushes at the end of its block, a temporary one at the end of its full expression. Direct
  // write calls must not be mixed in while one is still open, because they would come out ahead of
  // its pieces.
  class Seq {
   public:
    explicit Seq(Engine& e) : e_(e) {}
    // Keeps the view, not the characters, so the text must outlive the run. String constants and
    // cached syntax names do; a string built in a step does not and belongs in owned.
    Seq& text(std::string_view s) {
      items_.push_back({s.data(), s.size(), 0, Kind::Text});
      return *this;
    }
    Seq& owned(std::string s) {
      e_.owned_.push_back(std::move(s));
      // An index instead of a view, since growth of owned_ moves the strings and can move their
      // characters with them.
      items_.push_back({nullptr, e_.owned_.size() - 1, 0, Kind::Owned});
      return *this;
    }
    Seq& sym(Symbol s) { return text(s.str()); }
    Seq& expr(const Expr& x, std::uint64_t p, std::uint32_t c) {
      items_.push_back({&x, p, c, Kind::Expr});
      return *this;
    }
    Seq& expr(const LExpr& x, std::uint64_t p, std::uint32_t c) { return expr(x.inner, p, c); }
    Seq& type(const Type& t, std::uint64_t p, std::uint32_t c) {
      items_.push_back({&t, p, c, Kind::Type});
      return *this;
    }
    Seq& type(const LType& t, std::uint64_t p, std::uint32_t c) { return type(t.inner, p, c); }
    Seq& dim(const DimensionSpec& d, std::uint32_t c) {
      items_.push_back({&d, 0, c, Kind::Dim});
      return *this;
    }
    Seq& pattern(const Pattern& pt, std::uint32_t c) {
      items_.push_back({&pt, 0, c, Kind::Pattern});
      return *this;
    }
    Seq& open_if(bool b) { return b ? text("(") : *this; }
    Seq& close_if(bool b) { return b ? text(")") : *this; }
    ~Seq() { e_.flush(items_); }

   private:
    Engine& e_;
    boost::container::small_vector<Task, 16> items_;
  };

  void push(const Task& t) { stack_.push_back(t); }

  // Runs until the stack is empty; returns whether a write failed.
  bool run() {
    while (!stack_.empty() && !failed_) {
      // Copied before the pop, because step pushes onto the same stack and could reallocate it.
      Task t = stack_.back();
      stack_.pop_back();
      step(t);
    }
    return failed_;
  }

  bool write(std::string_view s) {
    // Once a write has failed, nothing more goes to the sink from here. The result is true on
    // success, the opposite of run and the public print functions.
    if (!failed_ && !s.empty()) failed_ = !sink_.write(s);
    return !failed_;
  }

 private:
  template <class Items>
  void flush(const Items& items) {
    std::size_t i = 0;
    // Leading texts need no stack round trip.
    for (; i < items.size() && items[i].kind == Kind::Text; ++i) write({static_cast<const char*>(items[i].ptr), items[i].n});
    // Reversed so that the first piece ends on top. For x + y the pieces are pushed as y, " + ",
    // x; then x is popped first, and whatever it pushes in turn is finished before " + " is
    // written.
    for (std::size_t k = items.size(); k > i; --k) stack_.push_back(items[k - 1]);
  }

  void step(const Task& t) {
    switch (t.kind) {
      case Kind::Text: write({static_cast<const char*>(t.ptr), t.n}); return;
      case Kind::Owned: write(owned_[t.n]); return;
      case Kind::Expr: expr(*static_cast<const Expr*>(t.ptr), t.n, t.ctx); return;
      case Kind::Type: type(*static_cast<const Type*>(t.ptr), t.n, t.ctx); return;
      case Kind::Dim: {
        const auto& d = *static_cast<const DimensionSpec*>(t.ptr);
        if (d.is_inferred()) {
          write(":");
        } else {
          type(d.type.inner, 0, t.ctx);
        }
        return;
      }
      case Kind::Pattern: pattern(*static_cast<const Pattern*>(t.ptr), t.ctx); return;
      case Kind::Literal: literal(*static_cast<const Literal*>(t.ptr), t.n); return;
      case Kind::Slice: slice(*static_cast<const SliceSpec*>(t.ptr), t.n, t.ctx); return;
    }
  }

 public:
  void literal(const Literal& l, std::uint64_t p) {
    std::string s;
    bool negative = false;
    if (const auto* i = std::get_if<lit::Integer>(&l.v)) {
      s = std::to_string(i->value.inner);
      negative = i->value.inner < 0;
    } else if (const auto* f = std::get_if<lit::Float>(&l.v)) {
      s = format_float_positional(f->value.inner);
      negative = f->value.inner < 0.0;
    } else if (const auto* str = std::get_if<lit::String>(&l.v)) {
      s = quoted(str->value.inner);
    } else {
      s = std::get<lit::Bool>(l.v).value.inner ? "true" : "false";
    }
    // A negative number is enclosed only above additive precedence: -3 as the receiver of a method
    // becomes (-3), while -3 as a call argument, demanded at 0, stays bare.
    bool paren = negative && p > prec::kAdditive;
    if (paren) write("(");
    write(s);
    if (paren) write(")");
  }

  void slice(const SliceSpec& s, std::uint64_t p, std::uint32_t c) {
    // A slice with an open end is enclosed at any demand: start 1 without a stop gives (1:), and a
    // step of 2 alone gives (::2). With both ends present it stays bare below kOr, so a subscript
    // reads x[1:2].
    bool paren = !s.start || !s.stop || p >= prec::kOr;
    Seq q(*this);
    q.open_if(paren);
    // The parts are demanded at kOr, the very level from which a slice encloses itself, so a slice
    // nested in a slice gets its own parentheses and the colons cannot run together.
    if (s.start) q.expr(*s.start, prec::kOr, c);
    q.text(":");
    if (s.stop) q.expr(*s.stop, prec::kOr, c);
    if (s.step) q.text(":").expr(*s.step, prec::kOr, c);
    q.close_if(paren);
  }

  void pattern(const Pattern& pt, std::uint32_t c) {
    if (const auto* b = std::get_if<pat::BVar>(&pt.v)) {
      // The offset is looked up in the innermost scope, so c must be the context made by entering
      // this pattern's scope. The Lam branch and print_lambda_pattern both enter it first.
      auto entry = ctxs_[c].innermost_entry(b->var_offset);
      // The scope was made from this very pattern, so the entry exists.
      write(entry ? entry->display_name().str() : std::string_view("x"));
      return;
    }
    if (const auto* f = std::get_if<pat::FVar>(&pt.v)) {
      write(f->var.str());
      return;
    }
    const auto& tup = std::get<pat::Tuple>(pt.v);
    Seq q(*this);
    q.text("(");
    for (std::size_t i = 0; i < tup.patterns.size(); ++i) {
      if (i > 0) q.text(", ");
      q.pattern(tup.patterns[i].inner, c);
    }
    q.text(")");
  }

  void type(const Type& t, std::uint64_t p, std::uint32_t c) {
    switch (t.kind()) {
      case TypeKind::Bool: write("bool"); return;
      case TypeKind::String: write("str"); return;
      case TypeKind::Slice: write("Slice"); return;
      case TypeKind::Bottom: write("Never"); return;
      case TypeKind::LiteralString: {
        std::string s = "Literal[";
        const Variants& v = t.as<ty::LiteralString>().variants.inner;
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (i > 0) s += ", ";
          quote_debug_string(s, v[i].str());
        }
        s += "]";
        write(s);
        return;
      }
      case TypeKind::CategoryLabel: {
        std::string s = "CategoryLabel(";
        quote_debug_string(s, t.as<ty::CategoryLabel>().name.inner.str());
        s += ")";
        write(s);
        return;
      }
      case TypeKind::Scalar: {
        const auto& s = t.as<ty::Scalar>();
        static constexpr std::string_view kWords[] = {"binary", "natural", "int", "float"};
        write(kWords[static_cast<std::size_t>(s.kind)]);
        if (s.mode == Stage::Dynamic) write("!");
        return;
      }
      case TypeKind::Tensor: array("Array[", t.as<ty::Tensor>().spec.shape, t.as<ty::Tensor>().spec.element, c); return;
      case TypeKind::Jagged:
        array("JaggedArray[", t.as<ty::Jagged>().spec.shape, t.as<ty::Jagged>().spec.element, c);
        return;
      case TypeKind::Tuple: {
        const auto& comps = t.as<ty::Tuple>().components;
        Seq q(*this);
        q.text("Tuple[");
        for (std::size_t i = 0; i < comps.size(); ++i) {
          if (i > 0) q.text(", ");
          q.type(comps[i], 0, c);
        }
        q.text("]");
        return;
      }
      // Set and array elements are demanded at kReceiver, so an arrow inside is enclosed, as in
      // Set[(bool -> str)]. Tuple, dictionary and comparison parts are demanded at 0 and leave an
      // arrow bare.
      case TypeKind::Set: Seq(*this).text("Set[").type(t.as<ty::Set>().element, prec::kReceiver, c).text("]"); return;
      case TypeKind::Arrow: {
        const auto& a = t.as<ty::Arrow>();
        bool paren = p != 0;
        // The domain is demanded at 1 and the codomain at 0, which makes the arrow
        // right-associative: bool -> (str -> bool) prints as bool -> str -> bool, while (bool ->
        // str) -> bool keeps its parentheses.
        Seq(*this).open_if(paren).type(a.domain, 1, c).text(" -> ").type(a.codomain, 0, c).close_if(paren);
        return;
      }
      case TypeKind::Comparison: {
        const auto& a = t.as<ty::Comparison>();
        Seq(*this).text("Comparison[").type(a.lhs, 0, c).text(", ").type(a.rhs, 0, c).text("]");
        return;
      }
      case TypeKind::RangeNat: Seq(*this).expr(t.as<ty::RangeNat>().upper_bound, 0, c); return;
      case TypeKind::ElementOf: Seq(*this).text("ElementOf[").expr(t.as<ty::ElementOf>().set, 0, c).text("]"); return;
      case TypeKind::PartialDict: {
        const auto& d = t.as<ty::PartialDict>();
        Seq(*this).text("PartialDict[").type(d.key, 0, c).text("; ").type(d.value, 0, c).text("]");
        return;
      }
      case TypeKind::TotalDict: {
        const auto& d = t.as<ty::TotalDict>();
        Seq(*this).text("TotalDict[").type(d.key, 0, c).text("; ").type(d.value, 0, c).text("]");
        return;
      }
    }
    // The cases above all return, so this is reached only for a kind without a case; a new type
    // kind needs one here or printing it fails at run time.
    throw InternalError("print_type: a type of an unknown kind");
  }

  void array(std::string_view head, const std::vector<DimensionSpec>& shape, const LType& element, std::uint32_t c) {
    Seq q(*this);
    q.text(head);
    for (std::size_t i = 0; i < shape.size(); ++i) {
      if (i > 0) q.text(", ");
      q.dim(shape[i], c);
    }
    q.text("; ").type(element, prec::kReceiver, c).text("]");
  }

  // A one-operand operator by its syntax record.
  void unary(const UnarySyntax& s, const LExpr& arg, std::uint64_t p, std::uint32_t c) {
    Seq q(*this);
    switch (s.fixity.kind) {
      case UnaryFixity::Kind::Function:
        q.text(s.name).text("(");
        // The before and after lists hold fixed argument texts around the operand: with a in
        // before and b in after, the call reads name(a, x, b).
        for (const auto& b : s.fixity.before) q.text(b).text(", ");
        q.expr(arg, 0, c);
        for (const auto& a : s.fixity.after) q.text(", ").text(a);
        q.text(")");
        return;
      case UnaryFixity::Kind::Method: {
        q.expr(arg, prec::kReceiver, c).text(".").text(s.name).text("(");
        // The operand is the receiver, so the fixed texts make up the whole argument list. One
        // flag spans both lists, so a comma also falls between the last text of before and the
        // first of after.
        bool first = true;
        for (const auto* list : {&s.fixity.before, &s.fixity.after}) {
          for (const auto& x : *list) {
            if (!first) q.text(", ");
            q.text(x);
            first = false;
          }
        }
        q.text(")");
        return;
      }
      case UnaryFixity::Kind::Prefix: {
        std::uint64_t own = s.fixity.precedence;
        bool paren = p > own;
        q.open_if(paren).text(s.name);
        // An infix operand at the operator's own precedence is enclosed
        // here: "- x + y" would read as (- x) + y.
        if (infix_precedence(arg.inner) == own) {
          // Demanded at 0, the operand adds no parentheses of its own, so the pair written here is
          // not doubled. In the other branch a looser infix operand encloses itself and a tighter
          // one stays bare.
          q.text("(").expr(arg, 0, c).text(")");
        } else {
          q.text(" ").expr(arg, own, c);
        }
        q.close_if(paren);
        return;
      }
      case UnaryFixity::Kind::Postfix: {
        std::uint64_t own = s.fixity.precedence;
        bool paren = p > own;
        q.open_if(paren).expr(arg, own, c).text(" ").text(s.name).close_if(paren);
        return;
      }
    }
  }

  void binary(const CachedBinary& cb, const LExpr& l, const LExpr& r, std::uint64_t p, std::uint32_t c) {
    const BinarySyntax& s = cb.syntax;
    Seq q(*this);
    switch (s.fixity.kind) {
      case BinaryFixity::Kind::Function:
        q.text(s.name).text("(");
        for (const auto& b : s.fixity.before) q.text(b).text(", ");
        q.expr(l, 0, c).text(", ").expr(r, 0, c);
        for (const auto& a : s.fixity.after) q.text(", ").text(a);
        q.text(")");
        return;
      case BinaryFixity::Kind::MethodOnLeft:
      case BinaryFixity::Kind::MethodOnRight: {
        bool left = s.fixity.kind == BinaryFixity::Kind::MethodOnLeft;
        // For MethodOnRight the roles swap: the right operand becomes the receiver and the left
        // one the argument, so the text reads r.name(l).
        q.expr(left ? l : r, prec::kReceiver, c).text(".").text(s.name).text("(");
        for (const auto& b : s.fixity.before) q.text(b).text(", ");
        q.expr(left ? r : l, 0, c);
        for (const auto& a : s.fixity.after) q.text(", ").text(a);
        q.text(")");
        return;
      }
      case BinaryFixity::Kind::Infix: {
        std::uint64_t own = s.fixity.precedence;
        // The side that must not regroup is demanded one step higher. With own 10 and left
        // associativity the sides get 10 and 11: an operator of precedence 10 prints bare on the
        // left, while on the right 11 > 10 encloses it. With associativity Both, the two sides
        // start at own.
        std::uint64_t lp = s.fixity.associativity == Associativity::Right ? own + 1 : own;
        std::uint64_t rp = s.fixity.associativity == Associativity::Left ? own + 1 : own;
        // An associative operator drops the parentheses of its right operand
        // only where regrouping keeps the value: x + (y - z) is x + y - z,
        // but x * (y % z) is not x * y % z, nor a || (b ^ c) a || b ^ c.
        if (s.fixity.associativity == Associativity::Both && regrouping_changes_value(cb.family, own, r.inner)) {
          rp = own + 1;
        }
        bool paren = p > own;
        q.open_if(paren).expr(l, lp, c).text(cb.spaced).expr(r, rp, c).close_if(paren);
        return;
      }
    }
  }

  // The call text is stored as a view, so it must outlive the step; the callers pass string
  // constants or entries of a static table.
  void method0(const LExpr& recv, std::string_view call, std::uint32_t c) {
    Seq(*this).expr(recv, prec::kReceiver, c).text(call);
  }

  void expr(const Expr& e, std::uint64_t p, std::uint32_t c) {
    switch (e.kind()) {
      case ExprKind::Literal: literal(e.as<node::Literal>().literal.inner, p); return;
      case ExprKind::FVar: write(e.as<node::FVar>().name.str()); return;
      case ExprKind::BVar: {
        const BoundVar& v = e.as<node::BVar>().index;
        auto name = ctxs_[c].bound_var_name(v);
        // Without a matching scope the variable still prints, under a name such as __dangling_2
        // for binder index 2.
        write(name ? name->str() : dangling_name(v.binder_index).str());
        return;
      }
      case ExprKind::Sig: {
        const auto& n = e.as<node::Sig>();
        bool paren = p != 0;
        Seq(*this).open_if(paren).expr(n.body, prec::kAscription, c).text(" as ").type(n.sig, prec::kAscription, c).close_if(paren);
        return;
      }
      case ExprKind::Tuple: {
        const auto& comps = e.as<node::Tuple>().components;
        Seq q(*this);
        q.text("(");
        for (std::size_t i = 0; i < comps.size(); ++i) {
          q.expr(comps[i], 0, c);
          // A one-element tuple gets a comma as well: (x, ) rather than (x), which would read as
          // plain parentheses.
          if (i + 1 < comps.size() || comps.size() == 1) q.text(", ");
        }
        q.text(")");
        return;
      }
      case ExprKind::List: {
        // Each element from a fresh context (context 0).
        const auto& els = e.as<node::List>().elements;
        Seq q(*this);
        for (std::size_t i = 0; i < els.size(); ++i) {
          if (i > 0) q.text(", ");
          q.expr(els[i], 0, 0);
        }
        return;
      }
      case ExprKind::Dict: {
        const auto& entries = e.as<node::Dict>().entries;
        Seq q(*this);
        q.text("{");
        bool first = true;
        for (const auto& [k, v] : entries) {
          if (!first) q.text(", ");
          first = false;
          q.expr(k, 0, c).text(": ").expr(v, 0, c);
        }
        q.text("}");
        return;
      }
      case ExprKind::Slice: slice(e.as<node::Slice>().spec.inner, p, c); return;
      case ExprKind::Lam: {
        const auto& n = e.as<node::Lam>();
        // The pattern and the body use the new context, the type hint the outer one, so the hint
        // does not see the variables it describes. A lambda over x inside another over x prints
        // its variable as x_1.
        std::uint32_t inner = add_context(ctxs_[c].enter_pattern_scope(n.pattern.inner));
        bool paren = p != 0;
        Seq q(*this);
        q.open_if(paren).text("lambda ");
        if (n.type_hint) {
          q.text("(").pattern(n.pattern.inner, inner).text(": ").type(*n.type_hint, 0, c).text(")");
        } else {
          q.pattern(n.pattern.inner, inner);
        }
        q.text(": ").expr(n.body, 0, inner).close_if(paren);
        return;
      }
      case ExprKind::App: {
        const auto& n = e.as<node::App>();
        // The argument is demanded at 0, since the written parentheses already delimit it. Used as
        // a receiver, the whole call is enclosed: (f(x)).keys().
        bool paren = p >= prec::kReceiver;
        Seq(*this).open_if(paren).expr(n.lhs, prec::kAppFunction, c).text("(").expr(n.rhs, 0, c).text(")").close_if(paren);
        return;
      }
      case ExprKind::IterCategoryLabels: write(e.as<node::IterCategoryLabels>().name.str()); return;
      case ExprKind::CategoryLabelCount:
        write(e.as<node::CategoryLabelCount>().name.str());
        write(".count()");
        return;
      case ExprKind::OverloadedShapeOp: {
        const auto& n = e.as<node::OverloadedShapeOp>();
        if (n.op.inner.kind == ShapeOp::Kind::Shape) {
          static const UnarySyntax kShape = print_form(ShapeOp::shape());
          unary(kShape, n.arg, p, c);
        } else {
          // The axis text must outlive this step: keep the record.
          owned_syntax_.push_back(print_form(n.op.inner));
          unary(owned_syntax_.back(), n.arg, p, c);
        }
        return;
      }
      case ExprKind::OverloadedUnaryNumeric: {
        const auto& n = e.as<node::OverloadedUnaryNumeric>();
        unary(cached(n.op.inner), n.arg, p, c);
        return;
      }
      case ExprKind::OverloadedUnaryLogical: {
        const auto& n = e.as<node::OverloadedUnaryLogical>();
        unary(cached(n.op.inner), n.arg, p, c);
        return;
      }
      case ExprKind::OverloadedNumericFold: {
        const auto& n = e.as<node::OverloadedNumericFold>();
        unary(cached(n.op.inner), n.operand, p, c);
        return;
      }
      case ExprKind::OverloadedBinaryLogical: {
        const auto& n = e.as<node::OverloadedBinaryLogical>();
        binary(cached(n.op.inner), n.lhs, n.rhs, p, c);
        return;
      }
      case ExprKind::OverloadedBinaryNumeric: {
        const auto& n = e.as<node::OverloadedBinaryNumeric>();
        binary(cached(n.op.inner), n.lhs, n.rhs, p, c);
        return;
      }
      case ExprKind::OverloadedComparison: {
        // The right side is demanded one step above kComparison, so a comparison nested there is
        // enclosed: a < (b < c).
        const Comparison& cmp = e.as<node::OverloadedComparison>().comparison;
        // Enclosed above its own precedence: as a receiver or an operand
        // of "!", a bare comparison would read differently.
        bool paren = p > prec::kComparison;
        Seq(*this)
            .open_if(paren)
            .expr(cmp.lhs, prec::kComparison, c)
            .text(cached(cmp.op.inner).spaced)
            .expr(cmp.rhs, prec::kComparison + 1, c)
            .close_if(paren);
        return;
      }
      case ExprKind::FoldTensorLike: {
        const auto& n = e.as<node::FoldTensorLike>();
        Seq q(*this);
        // Takes the name from the operator's syntax record but not its fixity, since this node is
        // written as a method call whatever the fixity says. Axes 0 and 1 give x.name(0, 1), and
        // no axis gives x.name().
        q.expr(n.arg, prec::kReceiver, c).text(".").text(cached(n.op.inner).name).text("(");
        if (n.axis) {
          std::string axes;
          for (std::size_t i = 0; i < n.axis->size(); ++i) {
            if (i > 0) axes += ", ";
            axes += std::to_string((*n.axis)[i].inner);
          }
          q.owned(std::move(axes));
        }
        q.text(")");
        return;
      }
      case ExprKind::Map: {
        const auto& n = e.as<node::Map>();
        Seq(*this).expr(n.arg, prec::kReceiver, c).text(".map(").expr(n.func, 0, c).text(")");
        return;
      }
      case ExprKind::Roll: {
        const auto& n = e.as<node::Roll>();
        Seq q(*this);
        q.expr(n.array, prec::kReceiver, c).text(".roll(").expr(n.offset, 0, c);
        if (n.axis) q.owned(", axis=" + std::to_string(*n.axis));
        q.text(")");
        return;
      }
      case ExprKind::Filter: {
        const auto& n = e.as<node::Filter>();
        Seq(*this).expr(n.operand, prec::kReceiver, c).text(".filter(").expr(n.predicate, 0, c).text(")");
        return;
      }
      case ExprKind::FlatMap: {
        const auto& n = e.as<node::FlatMap>();
        Seq(*this).expr(n.arg, prec::kReceiver, c).text(".flat_map(").expr(n.func, 0, c).text(")");
        return;
      }
      case ExprKind::Rows: method0(e.as<node::Rows>().array, ".rows()", c); return;
      case ExprKind::Indices: method0(e.as<node::Indices>().array, ".indices()", c); return;
      case ExprKind::Enumerate: method0(e.as<node::Enumerate>().operand, ".enumerate()", c); return;
      case ExprKind::NDEnumerate: method0(e.as<node::NDEnumerate>().operand, ".ndenumerate()", c); return;
      case ExprKind::Subscript: {
        const auto& n = e.as<node::Subscript>();
        bool paren = p >= prec::kSubscriptEnclosed;
        Seq q(*this);
        q.open_if(paren).expr(n.body, prec::kReceiver, c).text("[");
        const auto& subs = n.subscripts.inner;
        for (std::size_t i = 0; i < subs.size(); ++i) {
          if (i > 0) q.text(", ");
          q.expr(subs[i], 0, c);
        }
        q.text("]").close_if(paren);
        return;
      }
      case ExprKind::ToSet: Seq(*this).text("set(").expr(e.as<node::ToSet>().operand, 0, c).text(")"); return;
      case ExprKind::Unique: Seq(*this).text("unique(").expr(e.as<node::Unique>().operand, 0, c).text(")"); return;
      case ExprKind::DictOp: {
        // The receiver at the receiver precedence, like every method form:
        // (x + y).keys(), not x + y.keys().
        const auto& n = e.as<node::DictOp>();
        static constexpr std::string_view kCalls[] = {".keys()", ".values()", ".items()"};
        method0(n.dict, kCalls[static_cast<std::size_t>(n.op.inner)], c);
        return;
      }
      case ExprKind::Range: {
        const RangeSpec& spec = e.as<node::Range>().spec;
        Seq q(*this);
        q.text("range(");
        if (const auto* to = std::get_if<range::To>(&spec)) {
          q.expr(to->stop, 0, c);
        } else if (const auto* ft = std::get_if<range::FromTo>(&spec)) {
          q.expr(ft->start, 0, c).text(", ").expr(ft->stop, 0, c);
        } else {
          const auto& fts = std::get<range::FromToStep>(spec);
          q.expr(fts.start, 0, c).text(", ").expr(fts.stop, 0, c).text(", ").expr(fts.step, 0, c);
        }
        q.text(")");
        return;
      }
      case ExprKind::GenArray: {
        const auto& n = e.as<node::GenArray>();
        Seq q(*this);
        // The shape stands in a second pair of parentheses. A single part gives genarray(f, (n)),
        // without the extra comma that a one-element tuple gets.
        q.text("genarray(").expr(n.func, 0, c).text(", (");
        for (std::size_t i = 0; i < n.shape.size(); ++i) {
          if (i > 0) q.text(", ");
          q.expr(n.shape[i], 0, c);
        }
        q.text("))");
        return;
      }
      case ExprKind::GenDict: {
        const auto& n = e.as<node::GenDict>();
        Seq(*this).text("gendict(").expr(n.func, 0, c).text(", (").expr(n.key_set, 0, c).text("))");
        return;
      }
      case ExprKind::Ext: {
        const ExtValue& v = e.as<node::Ext>().value;
        if (v.get() == nullptr) throw InternalError("print_expr: an Ext node without a value");
        // The pointer is loaded once, so the one tested is the one called even if another thread
        // changes it in between. The printer gets the sink itself; the order holds because all
        // text before this node has been written by the time its task runs.
        if (ExtValuePrinter printer = g_ext_value_printer.load()) {
          if (!failed_) failed_ = printer(*v, sink_);
          return;
        }
        write(debug(v));
        return;
      }
    }
    throw InternalError("print_expr: an expression of an unknown kind");
  }

 private:
  TextSink& sink_;
  bool failed_ = false;
  std::vector<Task> stack_;
  std::vector<PrintContext> ctxs_;
  std::vector<std::string> owned_;
  // A deque, because push_back leaves references to earlier records valid while pending tasks hold
  // views into their texts; a growing vector would move the records.
  std::deque<UnarySyntax> owned_syntax_;
};

}  // namespace

// Affects the Ext nodes printed from now on by any engine in the process; passing null brings back
// the debug form.
void set_ext_value_printer(ExtValuePrinter printer) { g_ext_value_printer.store(printer); }

bool print_expr(const Expr& e, const PrintContext& ctx, TextSink& sink) {
  Engine en(sink);
  // The precedence of ctx goes into the task and its names into the stored context. The engine
  // lives for this call only, so e merely has to outlast the call.
  en.push({&e, ctx.precedence(), en.add_context(ctx), Engine::Kind::Expr});
  return en.run();
}

bool print_type(const Type& t, const PrintContext& ctx, TextSink& sink) {
  Engine en(sink);
  en.push({&t, ctx.precedence(), en.add_context(ctx), Engine::Kind::Type});
  return en.run();
}

bool print_optional_type(const DimensionSpec& d, const PrintContext& ctx, TextSink& sink) {
  Engine en(sink);
  en.push({&d, 0, en.add_context(ctx), Engine::Kind::Dim});
  return en.run();
}

bool print_lambda_pattern(const Pattern& p, const PrintContext& ctx, TextSink& sink) {
  Engine en(sink);
  // The scope is entered here, so callers pass the context outside the lambda. Entering it
  // beforehand as well would raise the counts twice and print x as x_1.
  en.push({&p, 0, en.add_context(ctx.enter_pattern_scope(p)), Engine::Kind::Pattern});
  return en.run();
}

bool print_literal(const Literal& l, const PrintContext& ctx, TextSink& sink) {
  Engine en(sink);
  // Index 0 is the fresh context the constructor adds; it is enough because a literal looks up no
  // names.
  en.push({&l, ctx.precedence(), 0, Engine::Kind::Literal});
  return en.run();
}

bool print_slice(const SliceSpec& s, const PrintContext& ctx, TextSink& sink) {
  Engine en(sink);
  en.push({&s, ctx.precedence(), en.add_context(ctx), Engine::Kind::Slice});
  return en.run();
}

bool print_axis_list(const std::vector<Located<std::uint64_t>>& axes, const PrintContext&, TextSink& sink) {
  Engine en(sink);
  for (std::size_t i = 0; i < axes.size(); ++i) {
    // Written straight to the sink without tasks, so run finds an empty stack and merely returns
    // the failure flag. Axes 0 and 2 give the text 0, 2.
    if (i > 0 && !en.write(", ")) break;
    if (!en.write(std::to_string(axes[i].inner))) break;
  }
  return en.run();
}

}  // namespace corvane::ast
