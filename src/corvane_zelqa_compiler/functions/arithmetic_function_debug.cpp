// The debug form of arithmetic functions, written by one loop over an
// explicit stack. The builders of DebugOut nest by recursion, so this file
// lays out the tuple and list forms itself, exactly as they would: one line
// ("Unary(Neg, DecVar(DecisionVarId(1)))") or, in the alternate layout, one
// entry per line four spaces deeper with a trailing comma.
#include <array>
#include <deque>
#include <string_view>
#include <vector>

#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using AF = ArithmeticFunction;

constexpr std::array<std::string_view, 4> kNonAssocNames = {"Sub", "Div", "Rem", "Pow"};
constexpr std::array<std::string_view, 4> kAssocNames = {"Add", "Mul", "Min", "Max"};

template <std::size_t N>
std::string_view name_at(const std::array<std::string_view, N>& names, std::size_t i) {
  if (i >= N) throw InternalError("operator of an arithmetic function out of range");
  return names[i];
}

// The layout of the compound forms, with its own indentation on top of the
// one DebugOut adds for the levels around the function.
class Layout {
 public:
  explicit Layout(ast::DebugOut& o) : o_(o), alt_(o.alternate()) {}

  // "Name(" or "[" and, in the alternate layout, the line break.
  void open(std::string_view name, std::string_view bracket) {
    put(name);
    put(bracket);
    if (alt_) put("\n");
  }
  void begin_item(bool first) {
    if (!first && !alt_) put(", ");
    if (alt_) ++indent_;
  }
  void end_item() {
    if (!alt_) return;
    put(",\n");
    --indent_;
  }
  void close(std::string_view bracket) { put(bracket); }
  void put(std::string_view s) {
    lead();
    o_.text(s);
    at_line_start_ = !s.empty() && s.back() == '\n';
  }
  // A leaf written by DebugOut itself (numbers keep its options).
  template <class F>
  void leaf(F&& f) {
    lead();
    f(o_);
    at_line_start_ = false;
  }
  // A tuple form around a single leaf: "Name(leaf)".
  template <class F>
  void tuple1(std::string_view name, F&& f) {
    open(name, "(");
    begin_item(true);
    leaf(f);
    end_item();
    close(")");
  }
  bool ok() const { return o_.ok(); }

 private:
  void lead() {
    if (!at_line_start_) return;
    for (std::size_t i = 0; i < indent_; ++i) o_.text("    ");
    at_line_start_ = false;
  }

  ast::DebugOut& o_;
  bool alt_;
  std::size_t indent_ = 0;
  bool at_line_start_ = false;
};

void write_leaf(Layout& l, const AF& f) {
  if (const auto* id = f.as_dec_var()) {
    l.open("DecVar", "(");
    l.begin_item(true);
    l.tuple1("DecisionVarId", [&](ast::DebugOut& o) { o.unsigned_integer(id->value); });
    l.end_item();
    l.close(")");
    return;
  }
  const Number& n = *f.as_constant();
  l.open("Constant", "(");
  l.begin_item(true);
  if (const auto* i = std::get_if<std::int64_t>(&n.value())) {
    l.tuple1("Integer", [&](ast::DebugOut& o) { o.integer(*i); });
  } else {
    l.tuple1("Float", [&](ast::DebugOut& o) { o.floating(std::get<double>(n.value())); });
  }
  l.end_item();
  l.close(")");
}

// One node being written; `step` counts the children already written.
struct Frame {
  const AF* node;
  std::size_t step;
};

}  // namespace

void write_debug(ast::DebugOut& o, NonAssocBinaryOp op) { o.unit(name_at(kNonAssocNames, static_cast<std::size_t>(op))); }
void write_debug(ast::DebugOut& o, AssocOpKind kind) { o.unit(name_at(kAssocNames, static_cast<std::size_t>(kind))); }

void write_debug(ast::DebugOut& o, const ArithmeticFunction& f) {
  Layout l(o);
  std::vector<Frame> stack{{&f, 0}};
  // The product nodes compact products stand for, written as such.
  std::deque<AF> store;
  while (!stack.empty() && l.ok()) {
    Frame& top = stack.back();
    if (const AF::ScaledVar* s = top.node->as_scaled_var()) top.node = &store.emplace_back(expanded_product(*s));
    const AF& node = *top.node;
    const std::size_t step = top.step++;
    switch (node.kind()) {
      case AF::Kind::DecVar:
      case AF::Kind::Constant:
        write_leaf(l, node);
        stack.pop_back();
        break;
      case AF::Kind::Unary: {
        const auto& u = *node.as_unary();
        if (step == 0) {
          l.open("Unary", "(");
          l.begin_item(true);
          l.leaf([&](ast::DebugOut& x) { write_debug(x, u.op); });
          l.end_item();
          l.begin_item(false);
          stack.push_back({&boxed_operand(u.operand), 0});
          break;
        }
        l.end_item();
        l.close(")");
        stack.pop_back();
        break;
      }
      case AF::Kind::NonAssocBinary: {
        const auto& b = *node.as_non_assoc();
        if (step == 0) {
          l.open("NonAssocBinary", "(");
          l.begin_item(true);
          l.leaf([&](ast::DebugOut& x) { write_debug(x, b.op); });
          l.end_item();
          l.begin_item(false);
          stack.push_back({&boxed_operand(b.lhs), 0});
          break;
        }
        l.end_item();
        if (step == 1) {
          l.begin_item(false);
          stack.push_back({&boxed_operand(b.rhs), 0});
          break;
        }
        l.close(")");
        stack.pop_back();
        break;
      }
      case AF::Kind::AssocOp: {
        const auto& a = *node.as_assoc();
        const auto& ops = a.operands;
        if (step == 0) {
          l.open("AssocOp", "(");
          l.begin_item(true);
          l.leaf([&](ast::DebugOut& x) { write_debug(x, a.kind); });
          l.end_item();
          l.begin_item(false);
          if (ops.empty()) {
            l.put("[]");
          } else {
            l.open("", "[");
            l.begin_item(true);
            stack.push_back({&ops[0], 0});
            break;
          }
        } else {
          l.end_item();  // operand step - 1
          if (step < ops.size()) {
            l.begin_item(false);
            stack.push_back({&ops[step], 0});
            break;
          }
          l.close("]");
        }
        l.end_item();
        l.close(")");
        stack.pop_back();
        break;
      }
    }
  }
}

}  // namespace corvane::compiler
