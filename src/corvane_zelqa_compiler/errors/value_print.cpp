// The text form of evaluated values and stuck computations.
#include "corvane_zelqa_compiler/errors/value_print.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "corvane_ast/print_fixity.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_model/jagged_debug.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/values/delayed_array_text.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"
#include "support/internal_error.h"
#include "support/print_quote.h"
#include "support/stack_guard.h"

namespace corvane::compiler {

namespace {

using K = FunctionValueKind;

// Printing a lambda's body, a container's elements or a nested set runs a
// nested printer; this stops it cleanly when the C stack runs low.
void check_print_stack() {
  // Throws instead of returning the failure flag, so a value nested too deeply is told apart from
  // a sink that refused a write.
  if (stack_nearly_exhausted(kRecursionStackReserve))
    throw InternalError("an evaluated value nested too deeply to print with the remaining stack");
}

// is_integer() must be asked first, since std::get throws when the number holds the other
// alternative. The integer 3 gives "Integer(3)".
std::string number_debug(const ast::Number& n) {
  if (n.is_integer()) return "Integer(" + std::to_string(std::get<std::int64_t>(n.value())) + ")";
  return "Float(" + format_float_debug(std::get<double>(n.value())) + ")";
}

// The printed form of an operator application.
struct Syntax {
  // Tells which fixity counts: uf when true, bf when false. The other one stays at its default and
  // must not be read.
  bool unary = true;
  std::string name;
  ast::UnaryFixity uf;
  ast::BinaryFixity bf;
};

Syntax from_unary(ast::UnarySyntax s) {
  Syntax out;
  out.unary = true;
  out.name = std::move(s.name);
  out.uf = std::move(s.fixity);
  return out;
}

Syntax from_binary(ast::BinarySyntax s) {
  Syntax out;
  out.unary = false;
  out.name = std::move(s.name);
  out.bf = std::move(s.fixity);
  return out;
}

// Leaves the fixity's precedence and argument lists at their defaults. That suffices for the
// Function and Method kinds passed here, because unary_items reads no precedence for them; a
// Prefix or Postfix form would need one set.
Syntax unary_named(std::string name, ast::UnaryFixity::Kind kind) {
  Syntax out;
  out.name = std::move(name);
  out.uf.kind = kind;
  return out;
}

Syntax binary_named(std::string name, ast::BinaryFixity::Kind kind) {
  Syntax out;
  out.unary = false;
  out.name = std::move(name);
  out.bf.kind = kind;
  return out;
}

// The kind decides which enum n.op is cast to, so the same number stands for different operators
// under different kinds. Kinds that carry more than n.op, as ShapeOp and Roll do, must also be
// left out of the cache in cached_syntax.
Syntax syntax_of(const FunctionValueNode& n) {
  switch (n.kind) {
    case K::ShapeOp:
      return from_unary(ast::print_form(n.shape_op));
    case K::UnaryNumeric:
      return from_unary(ast::symbol(static_cast<ast::UnaryNumericOp>(n.op)));
    case K::UnaryLogical:
      return from_unary(ast::symbol(ast::UnaryLogicalOp::Not));
    case K::BinaryNumeric:
      return from_binary(ast::symbol(static_cast<ast::BinaryNumericOp>(n.op)));
    case K::LogicalOp:
    case K::SetOp:
      return from_binary(ast::symbol(static_cast<ast::BinaryLogicalOp>(n.op)));
    case K::Comparison:
      return from_binary(ast::symbol(static_cast<ast::ComparisonOp>(n.op)));
    case K::NumericFold:
    case K::FoldTensorLike:
      return from_unary(ast::fold_name(static_cast<ast::OverloadedFoldOp>(n.op)));
    case K::DictOp:
      return from_unary(ast::print_form(static_cast<ast::DictOpKind>(n.op)));
    case K::Map:
      return binary_named("map", ast::BinaryFixity::Kind::Function);
    case K::Roll: {
      Syntax s = binary_named("roll", ast::BinaryFixity::Kind::MethodOnLeft);
      // The axis becomes a last argument after the right operand: operands x and s with axis 1
      // print as "x.roll(s, axis=1)", and without an axis as "x.roll(s)".
      if (n.axis) s.bf.after.push_back("axis=" + std::to_string(*n.axis));
      return s;
    }
    // The right operand is the receiver here: a function f on the left and a collection c on the
    // right print as "c.filter(f)".
    case K::Filter:
      return binary_named("filter", ast::BinaryFixity::Kind::MethodOnRight);
    case K::FlatMap:
      return binary_named("flat_map", ast::BinaryFixity::Kind::MethodOnRight);
    case K::Rows:
      return unary_named("rows", ast::UnaryFixity::Kind::Method);
    case K::Indices:
      return unary_named("indices", ast::UnaryFixity::Kind::Method);
    case K::Enumerate:
      return unary_named("enumerate", ast::UnaryFixity::Kind::Method);
    case K::NDEnumerate:
      return unary_named("ndenumerate", ast::UnaryFixity::Kind::Method);
    case K::ToSet:
      return unary_named("set", ast::UnaryFixity::Kind::Function);
    case K::Unique:
      return unary_named("unique", ast::UnaryFixity::Kind::Function);
    // These kinds have no operator form. do_fun prints them before it asks for a syntax, so
    // reaching this point is an internal error.
    case K::QuotedVar:
    case K::App:
    case K::Subscript:
      break;
  }
  throw InternalError("a neutral computation without an operator syntax");
}

// A quick test by kind, made before a syntax is built. It does not settle the matter alone:
// infix_precedence still checks that the operator's fixity is Infix.
bool is_infix_kind(K k) {
  return k == K::BinaryNumeric || k == K::SetOp || k == K::Comparison || k == K::LogicalOp;
}

// Printer calls these three, and they print their elements through print_value, which starts
// another Printer. Like print_value, they return true when a write failed.
bool print_dict(const DictValue& d, const ValuePrintContext& ctx, ast::TextSink& sink);
bool print_array(const TensorValue& t, const ValuePrintContext& ctx, ast::TextSink& sink);
bool print_jagged(const JaggedValue& j, const ValuePrintContext& ctx, ast::TextSink& sink);

// The work-stack printer. Its scope of parameter names is fixed for a run
// (only a lambda extends it, in a nested run); each task carries the
// precedence its position asks for.
class Printer {
 public:
  // Both arguments are kept by reference, so the context and the sink must outlive the printer.
  Printer(const ValuePrintContext& ctx, ast::TextSink& sink) : ctx_(ctx), sink_(sink) {}

  // Returns true when a write failed, the opposite of the sink's own write and of
  // write_resolved_dtype. The same holds for fun, comparison and run.
  bool value(const EvalValue& v, std::uint64_t prec) {
    stack_.push_back(Task::of_value(&v, prec));
    return run();
  }
  bool fun(const FunctionValueNode& n, std::uint64_t prec) {
    stack_.push_back(Task::of_fun(&n, prec));
    return run();
  }
  // Starts from the bare items, so the "Comparison(" wrapper that do_value adds is absent here.
  bool comparison(const ComparisonValue& c, std::uint64_t prec) {
    Seq q;
    comparison_items(q, c, prec);
    push(q);
    return run();
  }

 private:
  struct Task {
    enum class Kind : std::uint8_t { Text, Value, Fun };
    Kind kind = Kind::Text;
    // Only a view: the characters must stay in place until the task is popped. Literals do, and so
    // do strings kept by own() and the syntaxes that cached_syntax returns.
    std::string_view text;
    const EvalValue* v = nullptr;
    const FunctionValueNode* n = nullptr;
    std::uint64_t prec = 0;

    static Task of_text(std::string_view t) { return Task{Kind::Text, t, nullptr, nullptr, 0}; }
    static Task of_value(const EvalValue* v, std::uint64_t p) { return Task{Kind::Value, {}, v, nullptr, p}; }
    static Task of_fun(const FunctionValueNode* n, std::uint64_t p) { return Task{Kind::Fun, {}, nullptr, n, p}; }
  };
  using Seq = std::vector<Task>;

  // Pushes in reverse, so that the first item of the sequence is on top and printed first. For
  // "(", a value and ")", the closing parenthesis goes in first and comes out last, after all
  // tasks the value has pushed in between.
  void push(const Seq& q) {
    for (auto it = q.rbegin(); it != q.rend(); ++it) stack_.push_back(*it);
  }

  // Keeps a computed string alive for a later Text task. A deque leaves its elements in place on
  // push_back; a vector would move them when it grows, and views into short strings would dangle.
  std::string_view own(std::string s) {
    owned_.push_back(std::move(s));
    return owned_.back();
  }

  // A failure is sticky: after the first refused write, nothing more reaches the sink through this
  // method.
  bool write(std::string_view s) {
    if (!failed_ && !sink_.write(s)) failed_ = true;
    return failed_;
  }

  bool run() {
    while (!stack_.empty() && !failed_) {
      // Copied before the pop, because do_value and do_fun push onto the same vector and may
      // reallocate it.
      const Task t = stack_.back();
      stack_.pop_back();
      switch (t.kind) {
        case Task::Kind::Text:
          write(t.text);
          break;
        case Task::Kind::Value:
          do_value(*t.v, t.prec);
          break;
        case Task::Kind::Fun:
          do_fun(*t.n, t.prec);
          break;
      }
    }
    stack_.clear();
    return failed_;
  }

  // A nested printer of its own (lambdas, containers, sets) at `prec`.
  template <class F>
  void nested(std::uint64_t prec, F&& f) {
    // The callback writes to the sink itself and does not see failed_, so it must not start after
    // a failure. Its own result is then merged into the flag.
    if (failed_) return;
    check_print_stack();
    // The temporary context lives until the callback has returned, which is long enough for the
    // nested printer that refers to it.
    if (f(ctx_.with_precedence(prec))) failed_ = true;
  }

  void comparison_items(Seq& q, const ComparisonValue& c, std::uint64_t prec) {
    // Parentheses appear only where the position asks for more than the comparison's own
    // precedence; a position asking for exactly kComparison gets none.
    const bool paren = prec > ast::prec::kComparison;
    if (paren) q.push_back(Task::of_text("("));
    q.push_back(Task::of_value(&c.lhs(), ast::prec::kComparison));
    q.push_back(Task::of_text(" "));
    q.push_back(Task::of_text(typing::comparison_op_symbol(c.op())));
    q.push_back(Task::of_text(" "));
    q.push_back(Task::of_value(&c.rhs(), ast::prec::kComparison));
    if (paren) q.push_back(Task::of_text(")"));
  }

  void optional_items(Seq& q, const std::optional<EvalValue>& o, std::uint64_t prec) {
    if (!o) {
      q.push_back(Task::of_text("None"));
      return;
    }
    q.push_back(Task::of_text("Some("));
    q.push_back(Task::of_value(&*o, prec));
    q.push_back(Task::of_text(")"));
  }

  // Each case either writes its whole text at once or pushes its whole text as one sequence.
  // Mixing the two would break the order, as direct writes come out before any pushed task.
  // Tuples, slices, options, comparisons and stuck computations are pushed, so their nesting grows
  // stack_ and not the C stack; lambdas, containers and sets run nested printers.
  void do_value(const EvalValue& v, std::uint64_t prec) {
    const std::string_view name = value_kind_variant_name(v.kind());
    switch (v.kind()) {
      case ValueKind::Constant:
        write(name);
        write("(");
        write(number_debug(v.as<ValueKind::Constant>()));
        write(")");
        return;
      case ValueKind::Bool:
        write(v.as<ValueKind::Bool>() ? "Bool(true)" : "Bool(false)");
        return;
      case ValueKind::Lam:
        write("Lam(");
        nested(prec, [&](const ValuePrintContext& c) { return print_lambda(v.as<ValueKind::Lam>(), c, sink_); });
        write(")");
        return;
      case ValueKind::String:
        write("String(");
        write(ast::debug(std::string_view(v.as<ValueKind::String>())));
        write(")");
        return;
      case ValueKind::Tuple: {
        Seq q;
        // A tuple of true and false prints as "Tuple(Tuple([Bool(true), Bool(false)]))", and an
        // empty one as "Tuple(Tuple([]))".
        q.push_back(Task::of_text("Tuple(Tuple(["));
        bool first = true;
        for (const EvalValue& item : v.as<ValueKind::Tuple>().items()) {
          if (!first) q.push_back(Task::of_text(", "));
          first = false;
          q.push_back(Task::of_value(&item, prec));
        }
        q.push_back(Task::of_text("]))"));
        push(q);
        return;
      }
      case ValueKind::Dict:
        write("Dict(");
        nested(prec, [&](const ValuePrintContext& c) { return print_dict(v.as<ValueKind::Dict>(), c, sink_); });
        write(")");
        return;
      case ValueKind::Comparison: {
        Seq q;
        q.push_back(Task::of_text("Comparison("));
        comparison_items(q, v.as<ValueKind::Comparison>(), prec);
        q.push_back(Task::of_text(")"));
        push(q);
        return;
      }
      case ValueKind::Tensor:
        write("Tensor(");
        nested(prec, [&](const ValuePrintContext& c) { return print_array(v.as<ValueKind::Tensor>(), c, sink_); });
        write(")");
        return;
      case ValueKind::JaggedArray:
        write("JaggedArray(");
        nested(prec,
               [&](const ValuePrintContext& c) { return print_jagged(v.as<ValueKind::JaggedArray>(), c, sink_); });
        write(")");
        return;
      case ValueKind::Function:
        write("Function(");
        // Goes through the general debug form, so neither the names in scope nor the precedence of
        // this run is passed on.
        write(ast::debug(v.as<ValueKind::Function>()));
        write(")");
        return;
      case ValueKind::Slice: {
        const SliceValue& s = v.as<ValueKind::Slice>();
        Seq q;
        q.push_back(Task::of_text("Slice(Slice { start: "));
        optional_items(q, s.start(), prec);
        q.push_back(Task::of_text(", stop: "));
        optional_items(q, s.stop(), prec);
        q.push_back(Task::of_text(", step: "));
        optional_items(q, s.step(), prec);
        q.push_back(Task::of_text(" })"));
        push(q);
        return;
      }
      case ValueKind::Set:
        write("Set(");
        nested(prec, [&](const ValuePrintContext& c) { return print_set_value(v.as<ValueKind::Set>(), c, sink_); });
        write(")");
        return;
      case ValueKind::Option: {
        const OptionValue& o = v.as<ValueKind::Option>();
        if (!o.has_value()) {
          write("Option(None)");
          return;
        }
        Seq q;
        q.push_back(Task::of_text("Option(Some("));
        q.push_back(Task::of_value(&o.value(), prec));
        q.push_back(Task::of_text("))"));
        push(q);
        return;
      }
      case ValueKind::Neutral: {
        Seq q;
        q.push_back(Task::of_text("Neutral("));
        // The wrapper belongs to a stuck computation in value position. As an operand of an
        // operator it goes through operand_task and prints without "Neutral(".
        q.push_back(Task::of_fun(&neutral_node(v), prec));
        q.push_back(Task::of_text(")"));
        push(q);
        return;
      }
      case ValueKind::Error:
        write("Error(");
        write(ast::debug(v.as<ValueKind::Error>()));
        write(")");
        return;
    }
    throw InternalError("an evaluated value of an unknown kind");
  }

  // An operand of an operator application: stuck ones print as
  // computations, the others as values.
  struct Operand {
    // Null for the right operand of a deferred logical operation, whose text is handed to
    // binary_items separately. When stuck is set, the value must be a neutral one, since
    // neutral_node is taken from it.
    const EvalValue* v;
    bool stuck;
  };

  Task operand_task(const Operand& o, std::uint64_t prec) {
    if (o.stuck) return Task::of_fun(&neutral_node(*o.v), prec);
    return Task::of_value(o.v, prec);
  }

  // The operator precedence of a stuck infix operand, or nullopt for anything else. Only the
  // prefix form asks for it, to decide on its parentheses.
  std::optional<std::uint64_t> infix_precedence(const Operand& o) {
    if (!o.stuck) return std::nullopt;
    const FunctionValueNode& n = neutral_node(*o.v);
    if (!is_infix_kind(n.kind)) return std::nullopt;
    const Syntax& s = cached_syntax(n);
    if (s.unary || s.bf.kind != ast::BinaryFixity::Kind::Infix) return std::nullopt;
    return s.bf.precedence;
  }

  // The returned reference must stay valid while Text tasks view its strings. Both stores allow
  // that: a map and a deque growing at its end leave their elements in place.
  const Syntax& cached_syntax(const FunctionValueNode& n) {
    // These two kinds print data that is not part of the key, the shape operation and the axis. A
    // cached entry would show the first node's data for all later ones, so they are built anew
    // each time.
    if (n.kind == K::ShapeOp || n.kind == K::Roll) {
      owned_syntax_.push_back(syntax_of(n));
      return owned_syntax_.back();
    }
    // Kind and operator share one number: kind 3 with op 2 gives 3 * 256 + 2 = 770. Keys stay
    // distinct as long as op is below 256.
    const std::uint32_t key = (static_cast<std::uint32_t>(n.kind) << 8) | n.op;
    auto it = syntax_cache_.find(key);
    if (it == syntax_cache_.end()) it = syntax_cache_.emplace(key, syntax_of(n)).first;
    return it->second;
  }

  // r is the precedence the surrounding position asks for. Only the prefix and postfix forms
  // compare it, since a call's own parentheses already delimit it.
  void unary_items(Seq& q, const Syntax& s, std::uint64_t r, const Operand& x) {
    const auto& f = s.uf;
    auto text = [&](std::string_view t) { q.push_back(Task::of_text(t)); };
    switch (f.kind) {
      case ast::UnaryFixity::Kind::Function:
        text(s.name);
        text("(");
        // Fixed arguments stand around the operand: name f with a before and b after prints "f(a,
        // x, b)". The operand is asked for at 0 because commas and parentheses already separate
        // it.
        for (const auto& b : f.before) {
          text(b);
          text(", ");
        }
        q.push_back(operand_task(x, 0));
        for (const auto& a : f.after) {
          text(", ");
          text(a);
        }
        text(")");
        return;
      case ast::UnaryFixity::Kind::Method: {
        q.push_back(operand_task(x, ast::prec::kReceiver));
        text(".");
        text(s.name);
        text("(");
        bool first = true;
        // Both lists form one argument list, so first is carried from one to the other and no
        // comma is lost or doubled between them.
        for (const auto* list : {&f.before, &f.after}) {
          for (const auto& t : *list) {
            if (!first) text(", ");
            text(t);
            first = false;
          }
        }
        text(")");
        return;
      }
      case ast::UnaryFixity::Kind::Prefix: {
        const bool paren = r > f.precedence;
        if (paren) text("(");
        text(s.name);
        // An infix operand of equal precedence would get no parentheses from its own test, which
        // is r > p, and the prefix would seem to cover only its left side. They are added here,
        // and the operand is asked for at 0 so that it does not add a second pair.
        if (infix_precedence(x) == f.precedence) {
          text("(");
          q.push_back(operand_task(x, 0));
          text(")");
        } else {
          text(" ");
          q.push_back(operand_task(x, f.precedence));
        }
        if (paren) text(")");
        return;
      }
      case ast::UnaryFixity::Kind::Postfix: {
        const bool paren = r > f.precedence;
        if (paren) text("(");
        q.push_back(operand_task(x, f.precedence));
        text(" ");
        text(s.name);
        if (paren) text(")");
        return;
      }
    }
  }

  // When right_text is given it stands in for the right operand and rr is not read at all. The
  // text goes in as it is, whatever precedence the position asks for.
  void binary_items(Seq& q, const Syntax& s, std::uint64_t r, const Operand& l, const Operand& rr,
                    std::optional<std::string_view> right_text = std::nullopt) {
    const auto& f = s.bf;
    auto text = [&](std::string_view t) { q.push_back(Task::of_text(t)); };
    auto right = [&](std::uint64_t p) {
      if (right_text) {
        text(*right_text);
      } else {
        q.push_back(operand_task(rr, p));
      }
    };
    auto args_tail = [&] {
      for (const auto& a : f.after) {
        text(", ");
        text(a);
      }
      text(")");
    };
    auto before = [&] {
      for (const auto& b : f.before) {
        text(b);
        text(", ");
      }
    };
    switch (f.kind) {
      case ast::BinaryFixity::Kind::Function:
        text(s.name);
        text("(");
        before();
        q.push_back(operand_task(l, 0));
        text(", ");
        right(0);
        args_tail();
        return;
      case ast::BinaryFixity::Kind::MethodOnLeft:
        q.push_back(operand_task(l, ast::prec::kReceiver));
        text(".");
        text(s.name);
        text("(");
        before();
        right(0);
        args_tail();
        return;
      case ast::BinaryFixity::Kind::MethodOnRight:
        right(ast::prec::kReceiver);
        text(".");
        text(s.name);
        text("(");
        before();
        q.push_back(operand_task(l, 0));
        args_tail();
        return;
      case ast::BinaryFixity::Kind::Infix: {
        const std::uint64_t p = f.precedence;
        // The side against the associativity is asked for one level higher, so that grouping stays
        // visible. With a left-associative "-" of precedence 50, a right operand b - c is asked
        // for at 51 and prints as a - (b - c), while a left operand a - b is asked for at 50 and
        // stays bare.
        const std::uint64_t lp = f.associativity == ast::Associativity::Right ? p + 1 : p;
        const std::uint64_t rp = f.associativity == ast::Associativity::Left ? p + 1 : p;
        const bool paren = r > p;
        if (paren) text("(");
        q.push_back(operand_task(l, lp));
        text(" ");
        text(s.name);
        text(" ");
        right(rp);
        if (paren) text(")");
        return;
      }
    }
  }

  // Variables, applications, subscripts and logical operations are laid out here, because their
  // operands differ from the usual pattern; the rest take their layout from cached_syntax. Operand
  // counts are checked before any operand is indexed.
  void do_fun(const FunctionValueNode& n, std::uint64_t r) {
    const auto& ops = n.operands;
    auto need = [&](std::size_t count) {
      if (ops.size() < count) throw InternalError("a neutral computation without its operands");
    };
    switch (n.kind) {
      case K::QuotedVar: {
        const auto& scope = ctx_.scope();
        // The level is an index into the names in scope, outermost first. With two names in scope,
        // level 1 prints the second one, and level 5, which has no name, prints "_5".
        if (n.level < scope.size()) {
          write(scope[static_cast<std::size_t>(n.level)].display.str());
        } else {
          write("_" + std::to_string(n.level));
        }
        return;
      }
      case K::App: {
        need(2);
        Seq q;
        // The head is printed as a computation and the argument as a value, so variable 0 without
        // a name applied to true reads "_0(Bool(true))".
        q.push_back(Task::of_fun(&neutral_node(ops[0]), r));
        q.push_back(Task::of_text("("));
        q.push_back(Task::of_value(&ops[1], 0));
        q.push_back(Task::of_text(")"));
        push(q);
        return;
      }
      case K::Subscript: {
        // Only the base is required; without indices the brackets stay empty. The base is a value
        // task, so a stuck base keeps its "Neutral(...)" wrapper.
        need(1);
        Seq q;
        q.push_back(Task::of_value(&ops[0], r));
        q.push_back(Task::of_text("["));
        for (std::size_t i = 1; i < ops.size(); ++i) {
          if (i > 1) q.push_back(Task::of_text(", "));
          q.push_back(Task::of_value(&ops[i], 0));
        }
        q.push_back(Task::of_text("]"));
        push(q);
        return;
      }
      case K::LogicalOp: {
        need(1);
        // The right operand of a logical operation is not in operands but in deferred, which
        // writes its own debug text. That text is local to this block, so own() has to take it
        // over before a task can view it.
        if (!n.deferred) throw InternalError("a neutral logical operation without its right operand");
        std::string rhs;
        ast::StringSink s(rhs);
        ast::DebugOut o(s);
        n.deferred->write_debug(o);
        const std::string_view rhs_text = own(std::move(rhs));
        Seq q;
        binary_items(q, cached_syntax(n), r, Operand{&ops[0], true}, Operand{nullptr, false}, rhs_text);
        push(q);
        return;
      }
      default:
        break;
    }
    const Syntax& s = cached_syntax(n);
    Seq q;
    if (s.unary) {
      need(1);
      unary_items(q, s, r, Operand{&ops[0], true});
    } else {
      need(2);
      // side names the single stuck operand; any other setting marks both as stuck. The operand
      // that is not stuck prints as a plain value with its kind's wrapper.
      const bool left_stuck = n.side != Side::RightStuck;
      const bool right_stuck = n.side != Side::LeftStuck;
      binary_items(q, s, r, Operand{&ops[0], left_stuck}, Operand{&ops[1], right_stuck});
    }
    push(q);
  }

  const ValuePrintContext& ctx_;
  ast::TextSink& sink_;
  bool failed_ = false;
  std::vector<Task> stack_;
  // This and the next two members hold the characters that Text tasks point into, so nothing may
  // be removed from them while a run is under way.
  std::deque<std::string> owned_;
  std::deque<Syntax> owned_syntax_;
  std::map<std::uint32_t, Syntax> syntax_cache_;
};

// Subscript([Integer(3), String("a")]): a key by its components.
std::string key_debug(const model::DictKey& key) {
  std::string out = "Subscript([";
  auto component = [&](const model::PrimValue& p, bool first) {
    if (!first) out += ", ";
    if (p.is_integer()) {
      out += "Integer(" + std::to_string(std::get<std::int64_t>(p.v)) + ")";
    } else {
      out += "String(" + ast::debug(std::string_view(std::get<std::string>(p.v))) + ")";
    }
  };
  if (const auto* prim = std::get_if<model::PrimValue>(&key.v)) {
    // A primitive key prints like a tuple key with one component: 3 gives
    // "Subscript([Integer(3)])" in both cases.
    component(*prim, true);
  } else {
    bool first = true;
    for (const auto& c : std::get<model::DictKey::Tuple>(key.v).components) {
      component(c, first);
      first = false;
    }
  }
  out += "])";
  return out;
}

bool print_dict(const DictValue& d, const ValuePrintContext& ctx, ast::TextSink& sink) {
  // The entries are brought into a local map first, which keeps the values alive while they are
  // printed. Returning true below means that a write failed; an empty dict gives "{}".
  const model::DictMap<EvalValue> entries = model::materialize_dict_entries(d);
  if (!sink.write("{")) return true;
  bool first = true;
  for (const auto& [key, value] : entries) {
    if (!first && !sink.write(", ")) return true;
    first = false;
    if (!sink.write(key_debug(key)) || !sink.write(": ")) return true;
    if (print_value(value, ctx, sink)) return true;
  }
  return !sink.write("}");
}

bool print_array(const TensorValue& t, const ValuePrintContext& ctx, ast::TextSink& sink) {
  // The negations join two conventions: write_delayed_array and its callback report success,
  // print_value and this function report failure.
  return !write_delayed_array(sink, t, !ctx.alternate(),
                              [&](const EvalValue& element) { return !print_value(element, ctx, sink); });
}

bool print_jagged(const JaggedValue& j, const ValuePrintContext& ctx, ast::TextSink& sink) {
  ast::DebugOut o(sink);
  model::write_jagged_debug(o, j, [&](ast::DebugOut& x, const EvalValue& leaf) {
    std::string text;
    ast::StringSink leaf_sink(text);
    // Each leaf is rendered into its own string and passed on as one piece. A failed write to the
    // real sink shows up in o.failed(), not in the result of this call.
    print_value(leaf, ctx, leaf_sink);
    x.text(text);
  });
  return o.failed();
}

}  // namespace

// Returns a copy with the same names in scope, so the precedence of one position does not leak
// into the caller's context.
ValuePrintContext ValuePrintContext::with_precedence(std::uint64_t p) const {
  ValuePrintContext c = *this;
  c.precedence_ = p;
  return c;
}

std::pair<std::uint64_t, Symbol> ValuePrintContext::push_name(Symbol base) {
  const std::uint64_t level = next_level_++;
  std::uint64_t used = 0;
  bool found = false;
  for (auto& [name, count] : counts_) {
    if (name == base) {
      // used takes the count from before the increment. Pushing x three times gives the counts 0,
      // 1 and 2, and so the names x, x_1 and x_2, which keeps nested parameters of the same name
      // apart.
      used = count++;
      found = true;
      break;
    }
  }
  if (!found) counts_.emplace_back(base, 1);
  const Symbol display = used == 0 ? base : Symbol::intern(std::string(base.str()) + "_" + std::to_string(used));
  scope_.push_back(Entry{base, display});
  return {level, display};
}

// Lowers the count of the base name, not of the displayed one, so the next push of that base gets
// the freed suffix again. On an empty scope it does nothing.
void ValuePrintContext::pop_name() {
  if (scope_.empty()) return;
  const Symbol base = scope_.back().base;
  scope_.pop_back();
  for (auto it = counts_.begin(); it != counts_.end(); ++it) {
    if (it->first != base) continue;
    if (it->second > 1) {
      --it->second;
    } else {
      // Erasing invalidates the loop's iterator; the return that follows ends the loop before it
      // is used again. With the entry gone, the next push of this name prints without a suffix.
      counts_.erase(it);
    }
    return;
  }
}

// Each call builds a printer with its own stack and caches, which is why containers reach nested
// elements through C recursion.
bool print_value(const EvalValue& v, const ValuePrintContext& ctx, ast::TextSink& sink) {
  return Printer(ctx, sink).value(v, ctx.precedence());
}

// Prints the computation itself, without the "Function(" or "Neutral(" wrapper that do_value adds.
bool print_function_value(const FunctionValue& f, const ValuePrintContext& ctx, ast::TextSink& sink) {
  return Printer(ctx, sink).fun(node_of(f), ctx.precedence());
}

bool print_comparison_value(const ComparisonValue& c, const ValuePrintContext& ctx, ast::TextSink& sink) {
  return Printer(ctx, sink).comparison(c, ctx.precedence());
}

// A lambda's body is found by running it: it is applied to a fresh stuck variable and the result
// is printed. From an empty context with levels starting at 0, the identity without a name hint
// prints as "λx. Neutral(x)".
bool print_lambda(const Lambda& l, const ValuePrintContext& ctx, ast::TextSink& sink) {
  check_print_stack();
  // The name is pushed onto a copy, so the caller's scope stays unchanged and no pop_name is
  // needed on any return path.
  ValuePrintContext inner = ctx;
  const Symbol base = l.name_hint.is_none() ? Symbol::intern("x") : l.name_hint;
  const auto [level, display] = inner.push_name(base);
  if (!sink.write("λ") || !sink.write(display.str()) || !sink.write(". ")) return true;
  // The variable must carry the level that push_name has just returned; otherwise the body's
  // occurrences would print under another name or as a bare number.
  const EvalValue body = l.apply(EvalValue::neutral(fv::quoted_var(level)));
  // A body that evaluates to an error prints its message and call stack here instead of the debug
  // form used for errors elsewhere in a value.
  if (const ErrorValue* e = body.get_if<ValueKind::Error>()) {
    return !sink.write("Error: ") || !sink.write(error_message_form(error_of(*e)));
  }
  return print_value(body, inner, sink);
}

// Calls itself for operand sets, hence the stack check on entry. All helpers return true on
// failure, so each || chain stops at the first refused write.
bool print_set_value(const SetValue& s, const ValuePrintContext& ctx, ast::TextSink& sink) {
  check_print_stack();
  const SetNode& n = node_of(s);
  auto w = [&](std::string_view t) { return !sink.write(t); };
  auto inner_set = [&](std::size_t i) {
    if (i >= n.sets.size()) throw InternalError("a set value without its operand sets");
    return print_set_value(n.sets[i], ctx, sink);
  };
  auto fun = [&] {
    if (!n.fun) throw InternalError("a set value without its function");
    return print_lambda(*n.fun, ctx, sink);
  };
  switch (n.kind) {
    case SetKind::FromTensor:
      if (!n.tensor) throw InternalError("a set value without its array");
      return w("FromTensor(") || print_array(*n.tensor, ctx, sink) || w(")");
    case SetKind::FromJaggedArray:
      if (!n.jagged) throw InternalError("a set value without its jagged array");
      return w("FromJaggedArray(") || print_jagged(*n.jagged, ctx, sink) || w(")");
    case SetKind::Range:
      return w("Range(" + std::to_string(n.start) + ".." + std::to_string(n.end) + ")");
    case SetKind::Map:
      return w("Map { fun: ") || fun() || w(", inner: ") || inner_set(0) || w(" }");
    case SetKind::Filter:
      return w("Filter { pred: ") || fun() || w(", inner: ") || inner_set(0) || w(" }");
    case SetKind::FlatMap:
      // A null codomain_to_set is written as "None"; only a present one is asked for its debug
      // text.
      return w("FlatMap { fun: ") || fun() || w(", inner: ") || inner_set(0) || w(", codomain_to_set: ") ||
             w(n.codomain_to_set ? ast::debug(n.codomain_to_set) : std::string("None")) || w(" }");
    case SetKind::Product: {
      if (w("Product { components: [")) return true;
      for (std::size_t i = 0; i < n.sets.size(); ++i) {
        if ((i > 0 && w(", ")) || inner_set(i)) return true;
      }
      return w("] }");
    }
    case SetKind::Enumerate:
      return w("Enumerate { inner: ") || inner_set(0) || w(" }");
    case SetKind::Unique:
      return w("Unique { inner: ") || inner_set(0) || w(" }");
    case SetKind::Intersect:
    case SetKind::Union:
    case SetKind::Diff:
    case SetKind::SymmetricDiff: {
      static constexpr std::string_view kNames[] = {"Intersect", "Union", "Diff", "SymmetricDiff"};
      // The name is found by the distance from Intersect, so the four kinds must stay consecutive
      // in SetKind and in the order of kNames. Diff is two places after Intersect and reads
      // kNames[2].
      const auto name = kNames[static_cast<std::size_t>(n.kind) - static_cast<std::size_t>(SetKind::Intersect)];
      return w(name) || w(" { lhs: ") || inner_set(0) || w(", rhs: ") || inner_set(1) || w(" }");
    }
  }
  throw InternalError("a set value of an unknown kind");
}

// Starts from a default context, so variables from an enclosing lambda have no names here and
// print by their level.
std::string format_value(const EvalValue& v) {
  std::string out;
  ast::StringSink sink(out);
  print_value(v, ValuePrintContext(), sink);
  return out;
}

std::string format_function_value(const FunctionValue& f) {
  std::string out;
  ast::StringSink sink(out);
  print_function_value(f, ValuePrintContext(), sink);
  return out;
}

std::string error_message_form(const CompileError& e) {
  // The frames' texts are joined first, then written.
  std::string frames;
  for (std::size_t i = 0; i < e.call_stack.frames.size(); ++i) {
    if (i > 0) frames += ", ";
    frames += compiler_frame_text(e.call_stack.frames[i]);
  }
  // An error without frames ends in "call_stack: []", and two frames are separated by a comma and
  // a blank.
  return "Error {message: " + e.error.message() + ", call_stack: [" + frames + "]}";
}

void write_debug(ast::DebugOut& o, const EvalValue& v) {
  ValuePrintContext ctx;
  // Only the alternate flag is taken over from the output; names and precedence start afresh. The
  // value is then rendered completely before o receives it as a single text.
  ctx.set_alternate(o.alternate());
  std::string text;
  ast::StringSink sink(text);
  print_value(v, ctx, sink);
  o.text(text);
}

}  // namespace corvane::compiler
