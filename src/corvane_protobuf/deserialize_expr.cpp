// The reader of expression node lists. Each node's children are visited in
// the order the node's fields are read: a step per id field (a list gives a
// step per entry), so that the first missing field or bad id met is the one
// reported. One stack of frames and one stack of built children serve the
// whole tree.
#include "corvane_protobuf/deserialize_expr.h"

#include <bit>
#include <optional>
#include <string_view>
#include <vector>

#include "corvane_ast/printer.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::protobuf {
// Named after the file: the sources of this directory are compiled in
// batches, where file-local names and using-directives would meet.
namespace deserialize_expr_impl {

using namespace ast;
namespace s = schema;

// Turns a flat list of nodes that refer to each other by id into an expression tree. decode_expr
// first has expanded_size measure the tree and look for cycles, charges the budget, and only then
// lets Builder construct it. Both passes ask step_at for a node's children, so what is counted is
// what gets built. Builder opens a node by checking its own fields, builds its children one step
// at a time, and closes it by moving their results into the new node. Walks use explicit stacks,
// so deep input does not deepen the call stack.
struct Step {
  // Required and Optional differ only when the id is absent: the first fails, the second leaves an
  // empty result. TensorFoldCheck names no child; it marks the moment at which a fold's axes are
  // judged, and adds no result.
  enum class Kind : std::uint8_t { Required, Optional, TensorFoldCheck };
  Kind kind = Kind::Required;
  s::Id id;
  std::string_view missing;  // the field's path in MissingField
};

Step required(const s::Id& id, std::string_view missing) { return Step{Step::Kind::Required, id, missing}; }
Step optional_step(const s::Id& id) { return Step{Step::Kind::Optional, id, {}}; }
// A list entry always has an id, so it needs no path for a missing field.
Step entry(std::uint64_t id) { return Step{Step::Kind::Required, id, {}}; }

// The i-th step of a node's member, in reading order; none past the last.
std::optional<Step> step_at(const s::NodeKind& kind, std::size_t i) {
  // Ends the steps once k reaches the size of the list; an empty list therefore gives no step at
  // all.
  auto list = [&](const s::Ids& ids, std::size_t k) -> std::optional<Step> {
    if (k < ids.size()) return entry(ids[k]);
    return std::nullopt;
  };
  // For members with a fixed number of fields. The whole sequence is put together on each call and
  // one step is copied out of it, so no state is kept between calls.
  auto seq = [&](std::initializer_list<Step> steps) -> std::optional<Step> {
    if (i < steps.size()) return *(steps.begin() + static_cast<std::ptrdiff_t>(i));
    return std::nullopt;
  };
  return std::visit(
      Overloaded{
          [&](const s::Tuple& x) { return list(x.component_ids, i); },
          [&](const s::List& x) { return list(x.element_ids, i); },
          [&](const s::Dict& x) {
            // All keys come first, then all values. With 2 keys and 3 values, steps 0 and 1 are
            // the keys and steps 2 to 4 are values 0 to 2; closing a Dict relies on this layout.
            if (i < x.keys.size()) return list(x.keys, i);
            return list(x.values, i - x.keys.size());
          },
          [&](const s::Slice& x) { return seq({optional_step(x.start_id), optional_step(x.stop_id), optional_step(x.step_id)}); },
          [&](const s::Lambda& x) {
            // The body precedes the pattern, so closing a Lambda finds the body in slot 0 and the
            // pattern in slot 1.
            return seq({required(x.body_id, "Lambda.body_id"), required(x.pattern_id, "Lambda.pattern_id")});
          },
          [&](const s::App& x) { return seq({required(x.left_id, "App.left_id"), required(x.right_id, "App.right_id")}); },
          [&](const s::UnaryNumeric& x) { return seq({required(x.operand_id, "UnaryNumeric.operand_id")}); },
          [&](const s::UnaryLogical& x) { return seq({required(x.operand_id, "UnaryLogical.operand_id")}); },
          [&](const s::BinaryNumeric& x) {
            return seq({required(x.left_id, "BinaryNumeric.left_id"), required(x.right_id, "BinaryNumeric.right_id")});
          },
          [&](const s::BinaryLogical& x) {
            return seq({required(x.left_id, "BinaryLogical.left_id"), required(x.right_id, "BinaryLogical.right_id")});
          },
          [&](const s::Comparison& x) {
            return seq({required(x.left_id, "Comparison.left_id"), required(x.right_id, "Comparison.right_id")});
          },
          [&](const s::NumericFold& x) { return seq({required(x.operand_id, "NumericFold.operand_id")}); },
          [&](const s::TensorFold& x) -> std::optional<Step> {
            if (i < x.axis_ids.size()) return entry(x.axis_ids[i]);
            // With two axis ids, steps 0 and 1 are the axes, step 2 is the check and step 3 the
            // operand. The check fills no slot, so the operand's result is in slot 2, not 3.
            // Without axis ids the check is step 0 and the operand has slot 0.
            if (i == x.axis_ids.size()) return Step{Step::Kind::TensorFoldCheck, {}, {}};
            if (i == x.axis_ids.size() + 1) return required(x.operand_id, "TensorFold.operand_id");
            return std::nullopt;
          },
          [&](const s::ArrayApplication& x) {
            return seq({required(x.func_id, "ArrayApplication.func_id"),
                        required(x.operand_id, "ArrayApplication.operand_id")});
          },
          [&](const s::ArrayOp& x) { return seq({required(x.operand_id, "ArrayOp.operand_id")}); },
          [&](const s::Roll& x) { return seq({required(x.array_id, "Roll.array_id"), required(x.offset_id, "Roll.offset_id")}); },
          [&](const s::LenAt& x) { return seq({required(x.operand_id, "LenAt.operand_id")}); },
          [&](const s::Subscript& x) -> std::optional<Step> {
            if (i == 0) return required(x.body_id, "Subscript.body_id");
            // Step 0 is the body, so step i is subscript i - 1; closing reads the subscripts from
            // slot 1 on.
            return list(x.subscript_ids, i - 1);
          },
          [&](const s::DictOp& x) { return seq({required(x.dict_id, "DictOp.dict_id")}); },
          [&](const s::Enumerate& x) { return seq({required(x.operand_id, "Enumerate.operand_id")}); },
          [&](const s::NdEnumerate& x) { return seq({required(x.operand_id, "NdEnumerate.operand_id")}); },
          [&](const s::Unique& x) { return seq({required(x.operand_id, "Unique.operand_id")}); },
          [&](const s::Range& x) {
            // Three steps whichever bounds are present, so the stop keeps slot 1 even when the
            // range has no start.
            return seq({optional_step(x.start_id), required(x.stop_id, "Range.stop_id"), optional_step(x.step_id)});
          },
          [&](const s::GenArray& x) -> std::optional<Step> {
            if (i == 0) return required(x.func_id, "GenArray.func_id");
            return list(x.shape_ids, i - 1);
          },
          [&](const s::GenDict& x) {
            return seq({required(x.key_id, "GenDict.key_id"), required(x.func_id, "GenDict.func_id")});
          },
          [](const auto&) -> std::optional<Step> { return std::nullopt; },
      },
      kind);
}

// The states of the depth-first walk. A node is on the path from its entry until all its children
// are finished, so meeting such a node again means that it reaches itself.
constexpr std::uint64_t kUnvisited = 0, kOnPath = 1, kDone = 2;

// The size of the tree below the root, every reference to a shared node
// counted again, saturating at cap + 1; none when a cycle is reachable.
// Ids outside the list are left for the building pass to report.
std::optional<std::uint64_t> expanded_size(const s::Expr& e, std::uint64_t cap) {
  // The root id indexes the list without a check here, so the caller must have compared it with
  // the size of the list. The work grows with the nodes and references in the list, not with the
  // expanded tree, because each node is sized once.
  const std::size_t n = e.nodes.size();
  std::vector<std::uint8_t> state(n, kUnvisited);
  std::vector<std::uint64_t> size(n, 0);
  struct Entry {
    std::uint64_t id;
    bool exit;
  };
  std::vector<Entry> stack{{e.root_id, false}};
  // One above the cap is enough to tell that a tree is too large. It also keeps the sums small
  // where shared nodes would double the size at each level: with a cap of 1000, a node that refers
  // twice to one of size 511 comes to 1 + 511 + 511 = 1023 and is held at 1001.
  const std::uint64_t limit = cap + 1;
  while (!stack.empty()) {
    const Entry top = stack.back();
    stack.pop_back();
    const s::NodeKind& kind = e.nodes[top.id].kind;
    // The exit entry lies below the entries of the node's children, so when it comes up their
    // sizes are final.
    if (top.exit) {
      std::uint64_t total = 1;
      for (std::size_t i = 0;; ++i) {
        std::optional<Step> step = step_at(kind, i);
        if (!step) break;
        // Absent ids and ids outside the list add nothing. The sum is cut at each step, and a
        // child referred to twice is added twice, just as it will be built twice.
        if (step->id && *step->id < n) total = std::min(limit, total + size[*step->id]);
      }
      size[top.id] = total;
      state[top.id] = kDone;
      continue;
    }
    // A node can be on the stack more than once. With left and right both naming an unvisited
    // node, it is pushed twice; the first entry taken sizes it, and the second ends here.
    if (state[top.id] == kDone) continue;
    if (state[top.id] == kOnPath) return std::nullopt;
    state[top.id] = kOnPath;
    // Pushed before the children, so that it is taken off after them.
    stack.push_back({top.id, true});
    for (std::size_t i = 0;; ++i) {
      std::optional<Step> step = step_at(kind, i);
      if (!step) break;
      if (!step->id || *step->id >= n) continue;
      // A child on the path is an ancestor of this node, or the node itself, so the expansion
      // would have no end.
      if (state[*step->id] == kOnPath) return std::nullopt;
      if (state[*step->id] == kUnvisited) stack.push_back({*step->id, false});
    }
  }
  return size[e.root_id];
}

DecodeError missing_field(std::string_view field, std::string_view message) {
  return DecodeError{dec::MissingField{field, message}};
}
DecodeError unspecified(std::string_view enum_name, std::string_view message) {
  return DecodeError{dec::UnspecifiedVariant{enum_name, message}};
}
// Used where the structure is wrong but no single field is to blame: a cycle, too large a tree, a
// pattern made of other nodes, a range with a step but no start.
DecodeError invalid_message() { return DecodeError{dec::InvalidProtobufMessage{}}; }

// An absent message gives empty metadata; whether the node had to carry one is decided in open.
// The LaTeX strings are taken over as raw text, without any parsing.
Result<LaTeXMetadata, DecodeError> decode_latex(const s::ExprNode& node) {
  if (!node.latex) return LaTeXMetadata();
  const s::LatexMetadata& m = *node.latex;
  LaTeXMetadata::Data d;
  if (m.custom_latex) d.custom_latex = LaTeX(latex::Raw{*m.custom_latex});
  if (m.set_style) {
    SetStyle style;
    if (m.set_style->element) style.element = LaTeX(latex::Raw{*m.set_style->element});
    // Only 1 and 2 are accepted, so the choice on the next line can treat everything that is not 1
    // as Natural.
    if (m.set_style->kind != 1 && m.set_style->kind != 2) return err(unspecified("SetKind", "LatexMetadata.SetStyle"));
    style.kind = m.set_style->kind == 1 ? SetKind::General : SetKind::Natural;
    d.set_style = std::move(style);
  }
  for (std::int32_t code : m.subscript_styles) {
    // Wire codes start at 1 and the enumerators at 0: code 1 becomes value 0 and code 4 becomes
    // value 3, while 0 and 5 fail. One bad style fails the whole expression.
    if (code < 1 || code > 4) return err(unspecified("SubscriptStyle", "LatexMetadata"));
    d.subscript_styles.push_back(static_cast<SubscriptStyle>(code - 1));
  }
  return LaTeXMetadata(std::move(d));
}

// Converts a wire code from 1 to count into the enumerator one below it. With a count of 21, code
// 1 gives value 0 and code 21 gives value 20; 0 and 22 give none. This holds only while the
// enumerators follow the order of the wire codes without gaps: moving one would change the meaning
// of stored data without a compile error.
template <class Op>
std::optional<Op> op_of(std::int32_t code, std::int32_t count) {
  if (code < 1 || code > count) return std::nullopt;
  return static_cast<Op>(code - 1);
}

// Written out case by case, so the result does not depend on the order in which ComparisonOp
// declares its enumerators.
std::optional<ComparisonOp> comparison_of(std::int32_t code) {
  switch (code) {
    case 1: return ComparisonOp::Eql;
    case 2: return ComparisonOp::Neq;
    case 3: return ComparisonOp::Lt;
    case 4: return ComparisonOp::Gt;
    case 5: return ComparisonOp::Leq;
    case 6: return ComparisonOp::Geq;
    default: return std::nullopt;
  }
}

// The enumeration of a member, checked before any of its ids is read
// (tensor folds check theirs after their axes).
std::optional<DecodeError> check_kind(const s::NodeKind& kind) {
  // What passes here is relied on later: close dereferences the results of op_of and comparison_of
  // and the names and labels without testing them again. A new member with such a field needs its
  // check here as well.
  return std::visit(
      Overloaded{
          [](const s::UnaryNumeric& x) -> std::optional<DecodeError> {
            // A value outside 0 to 21 counts as 0.
            if (!op_of<UnaryNumericOp>(x.kind, 21)) return unspecified("kind", "UnaryNumeric");
            return std::nullopt;
          },
          [](const s::UnaryLogical& x) -> std::optional<DecodeError> {
            if (x.kind != 1) return unspecified("kind", "UnaryLogical");
            return std::nullopt;
          },
          [](const s::BinaryNumeric& x) -> std::optional<DecodeError> {
            if (!op_of<BinaryNumericOp>(x.kind, 8)) return unspecified("kind", "BinaryNumeric");
            return std::nullopt;
          },
          [](const s::BinaryLogical& x) -> std::optional<DecodeError> {
            if (!op_of<BinaryLogicalOp>(x.kind, 4)) return unspecified("kind", "BinaryLogical");
            return std::nullopt;
          },
          [](const s::Comparison& x) -> std::optional<DecodeError> {
            if (!comparison_of(x.kind)) return unspecified("kind", "Comparison");
            return std::nullopt;
          },
          [](const s::NumericFold& x) -> std::optional<DecodeError> {
            if (!op_of<OverloadedFoldOp>(x.kind, 4)) return unspecified("kind", "FoldKind");
            return std::nullopt;
          },
          [](const s::TensorFold& x) -> std::optional<DecodeError> {
            // Axes come either as ids of nodes or as plain numbers. Both at once is refused rather
            // than ranked; neither is allowed, and leaves the fold without axes.
            if (!x.axis_ids.empty() && !x.axes.empty()) return DecodeError{dec::ConflictingAxesFields{}};
            return std::nullopt;
          },
          [](const s::ArrayApplication& x) -> std::optional<DecodeError> {
            // The range matters to close, which tests for 1 and 2 and takes whatever is left as 3.
            if (x.kind < 1 || x.kind > 3) return unspecified("kind", "ArrayApplication");
            return std::nullopt;
          },
          [](const s::ArrayOp& x) -> std::optional<DecodeError> {
            // Here too close has a default branch, and this check ensures that only code 4 gets
            // there.
            if (x.kind < 1 || x.kind > 4) return unspecified("kind", "ArrayOp");
            return std::nullopt;
          },
          [](const s::DictOp& x) -> std::optional<DecodeError> {
            if (!op_of<DictOpKind>(x.kind, 3)) return unspecified("kind", "DictOp");
            return std::nullopt;
          },
          [](const s::Literal& x) -> std::optional<DecodeError> {
            // With the empty alternative ruled out, a literal is a number, a string or a bool, and
            // close can fetch the bool once the other two do not match.
            if (std::holds_alternative<std::monostate>(x.lit)) return missing_field("Literal.lit", "ExprNode");
            if (const auto* n = std::get_if<s::NumberLit>(&x.lit)) {
              if (n->type != 1 && n->type != 2) return unspecified("type", "Literal.Number");
            }
            return std::nullopt;
          },
          [](const s::FVar& x) -> std::optional<DecodeError> {
            if (!x.name) return missing_field("Fvar.name", "ExprNode");
            return std::nullopt;
          },
          [](const s::IterCategoryLabels& x) -> std::optional<DecodeError> {
            if (!x.label) return missing_field("IterCategoryLabels.name", "ExprNode");
            return std::nullopt;
          },
          [](const s::CategoryLabelCount& x) -> std::optional<DecodeError> {
            if (!x.label) return missing_field("CategoryLabelCount.name", "ExprNode");
            return std::nullopt;
          },
          [](const auto&) -> std::optional<DecodeError> { return std::nullopt; },
      },
      kind);
}

// An axis given by a node: a literal integer of at least 0.
std::optional<Located<std::uint64_t>> axis_of(const LExpr& e) {
  // An integer literal 2 gives axis 2; the literal -1, a floating 2.0 or a variable gives none.
  const auto* l = e.inner.dyn<node::Literal>();
  if (!l) return std::nullopt;
  const auto* i = std::get_if<lit::Integer>(&l->literal.inner.v);
  if (!i || i->value.inner < 0) return std::nullopt;
  // The sign was tested above, so the cast keeps the value. The span of the expression goes along
  // with the axis.
  return Located<std::uint64_t>(static_cast<std::uint64_t>(i->value.inner), e.src_span);
}

// A pattern from the expression read at a lambda's pattern id: free and
// bound variables and tuples of them, with empty metadata. Walks with its
// own stack, as pattern tuples may nest deeply.
Result<LPattern, DecodeError> expr_to_pattern(const LExpr& root) {
  // One level of the walk: next is the component to visit, and begin is where this tuple's
  // finished parts start in `done`.
  struct Frame {
    const LExpr* e;
    std::size_t next = 0;
    std::size_t begin = 0;
  };
  std::vector<Frame> stack{{&root, 0, 0}};
  std::vector<LPattern> done;
  while (!stack.empty()) {
    Frame& top = stack.back();
    const Expr& e = top.e->inner;
    if (const auto* t = e.dyn<node::Tuple>()) {
      // Everything added to `done` from here on, until the tuple is finished, belongs to it. An
      // empty tuple records its begin too and then takes no parts.
      if (top.next == 0) top.begin = done.size();
      if (top.next < t->components.size()) {
        // next is advanced before the push, because push_back may move the frames and leave `top`
        // dangling; the loop fetches it afresh.
        const LExpr* child = &t->components[top.next++];
        stack.push_back({child, 0, 0});
        continue;
      }
      // The parts are the tail of `done`, replaced by one tuple. For ((a, b), c) the list goes
      // from a, b to (a, b), then gains c, and ends as the single outer tuple.
      std::vector<LPattern> parts(std::make_move_iterator(done.begin() + static_cast<std::ptrdiff_t>(top.begin)),
                                  std::make_move_iterator(done.end()));
      done.resize(top.begin);
      done.emplace_back(Pattern::tuple(std::move(parts)));
      stack.pop_back();
      continue;
    }
    if (const auto* f = e.dyn<node::FVar>()) {
      done.emplace_back(Pattern::fvar(f->name));
    } else if (const auto* b = e.dyn<node::BVar>()) {
      // Only the offset within the binder is kept; the binder index of the variable read is
      // dropped.
      done.emplace_back(Pattern::bvar(b->index.var_offset));
    } else {
      return err(invalid_message());
    }
    stack.pop_back();
  }
  // Each visited expression leaves exactly one pattern behind, so the root's is the only one left.
  return std::move(done.back());
}

// Builds the tree of one expression. frames_ holds the path from the root to the node being built,
// and results_ the finished children of all the nodes on it; each frame owns the slots from its
// results_begin up to where the next frame's begin. A shared node is built anew for each
// reference. The walk has no test for cycles, so expanded_size must have ruled them out. It refers
// to the schema expression, which must outlive it.
class Builder {
 public:
  explicit Builder(const s::Expr& e) : e_(e) {}

  // Opens the root, then repeats: take the top node's next step and open that child, or close the
  // node when no step is left. Errors therefore appear in reading order, a parent's own fields
  // before those of its children. Nodes that the root does not reach are never looked at.
  Result<LExpr, DecodeError> run() {
    const std::size_t n = e_.nodes.size();
    if (e_.root_id >= n) return err(DecodeError{dec::InvalidExpressionReference{e_.root_id}});
    if (auto failed = open(e_.root_id)) return err(std::move(*failed));
    while (!frames_.empty()) {
      Frame& top = frames_.back();
      const s::ExprNode& node = e_.nodes[top.index];
      if (std::optional<Step> step = step_at(node.kind, top.next)) {
        // Advanced before anything else, since open pushes a frame and may move the one `top`
        // refers to. For the same reason nothing below a call to open uses `top` again.
        ++top.next;
        if (step->kind == Step::Kind::TensorFoldCheck) {
          if (auto failed = check_tensor_fold(std::get<s::TensorFold>(node.kind), top)) return err(std::move(*failed));
          continue;
        }
        if (!step->id) {
          if (step->kind == Step::Kind::Required) return err(missing_field(step->missing, "ExprNode"));
          // An empty slot stands in for the absent child, so that the later ones keep their
          // positions. A range with only a stop leaves empty, stop, empty, and close finds the
          // stop in slot 1.
          results_.emplace_back(std::nullopt);
          continue;
        }
        // The sizing pass skipped ids outside the list, so this is where they are caught, in the
        // order in which they are met.
        if (*step->id >= n) return err(DecodeError{dec::InvalidExpressionReference{*step->id}});
        if (auto failed = open(*step->id)) return err(std::move(*failed));
        continue;
      }
      Result<LExpr, DecodeError> built = close(node, top);
      if (!built.ok()) return built;
      // close has moved the children out; their slots go first, while `top` is still there to say
      // where they begin. After the pop, the new node is appended and so becomes the parent's next
      // slot.
      results_.resize(top.results_begin);
      frames_.pop_back();
      results_.emplace_back(std::move(built).value());
    }
    // Closing the root leaves its result as the only slot, and a result from close is never empty.
    return std::move(*results_.back());
  }

 private:
  // A node being built. next counts steps, not slots, and the two differ for tensor folds, whose
  // check is a step without a result.
  struct Frame {
    std::uint64_t index;
    std::uint32_t next = 0;
    std::size_t results_begin = 0;
    LaTeXMetadata metadata;
  };

  // Checks everything about a node that needs no child, in a fixed order: presence of the latex
  // field, its contents, presence of a member, then the member's own fields. The frame is pushed
  // only if all of it holds. The caller must have checked that the index is within the list.
  std::optional<DecodeError> open(std::uint64_t index) {
    const s::ExprNode& node = e_.nodes[index];
    if (!node.has_latex) return missing_field("latex", "ExprNode");
    auto metadata = decode_latex(node);
    if (!metadata.ok()) return std::move(metadata).error();
    if (std::holds_alternative<std::monostate>(node.kind)) return missing_field("kind", "ExprNode");
    if (auto failed = check_kind(node.kind)) return failed;
    // The current size of results_ is where this node's first child will land. The metadata is
    // decoded now, so that its errors precede the children's, and waits in the frame until close.
    frames_.push_back(Frame{index, 0, results_.size(), std::move(metadata).value()});
    return std::nullopt;
  }

  // Runs when the axes are built but the operand is not, so a bad axis is reported before anything
  // in the operand. The axes are only looked at, not moved out, because close reads them again.
  std::optional<DecodeError> check_tensor_fold(const s::TensorFold& x, const Frame& f) {
    for (std::size_t i = 0; i < x.axis_ids.size(); ++i) {
      const LExpr& axis = *results_[f.results_begin + i];
      if (!axis_of(axis)) return DecodeError{dec::InvalidAxisExpression{display(axis.inner)}};
    }
    // check_kind leaves out the kind of a tensor fold, so this is its only check before close
    // dereferences it.
    if (!op_of<OverloadedFoldOp>(x.kind, 4)) return unspecified("kind", "FoldKind");
    return std::nullopt;
  }

  // The child results of the frame, from `from` on.
  LExpr child(const Frame& f, std::size_t i) { return std::move(*results_[f.results_begin + i]); }
  // Like child, it moves the result out, so a slot may be taken only once; an empty slot gives an
  // empty optional.
  std::optional<LExpr> optional_child(const Frame& f, std::size_t i) { return std::move(results_[f.results_begin + i]); }
  // Takes the slots up to the end of results_, which are this frame's own only while it is the top
  // one. With results_begin 4, `from` 1 and seven results in all, it returns slots 5 and 6.
  std::vector<LExpr> children(const Frame& f, std::size_t from) {
    std::vector<LExpr> out;
    for (std::size_t i = f.results_begin + from; i < results_.size(); ++i) out.push_back(std::move(*results_[i]));
    return out;
  }
  std::size_t child_count(const Frame& f) const { return results_.size() - f.results_begin; }

  template <class P>
  static LExpr make(P payload) {
    return LExpr(Expr::make(std::move(payload)));
  }

  // Makes the node once all its steps are done. The slot numbers used here are the positions of
  // the steps in step_at, so the two must change together. Few failures are left for this point: a
  // bad lambda pattern, a missing LenAt axis and a range with a step but no start.
  Result<LExpr, DecodeError> close(const s::ExprNode& node, const Frame& f) {
    Extension ext = f.metadata;
    return std::visit(
        Overloaded{
            [&](const s::Literal& x) -> Result<LExpr, DecodeError> {
              ast::Literal value;
              if (const auto* num = std::get_if<s::NumberLit>(&x.lit)) {
                // The type decides how the 64 bits are read: as an integer, all bits set is -1; as
                // a double, 0x3FF0000000000000 is 1.0. No numeric conversion takes place, so each
                // double keeps its exact bits.
                value = num->type == 1 ? ast::Literal::integer(static_cast<std::int64_t>(num->value))
                                       : ast::Literal::floating(std::bit_cast<double>(num->value));
              } else if (const auto* str = std::get_if<std::string>(&x.lit)) {
                value = ast::Literal::string(*str);
              } else {
                value = ast::Literal::boolean(std::get<bool>(x.lit));
              }
              return make(node::Literal{Located<ast::Literal>(std::move(value)), ext});
            },
            [&](const s::FVar& x) -> Result<LExpr, DecodeError> {
              return make(node::FVar{Symbol::intern(*x.name), ext});
            },
            [&](const s::BVar& x) -> Result<LExpr, DecodeError> {
              // Absent indices count as 0 and are not an error, unlike the absent name of a free
              // variable.
              return make(node::BVar{BoundVar{x.binder_index.value_or(0), x.var_offset.value_or(0)}, ext});
            },
            [&](const s::Tuple&) -> Result<LExpr, DecodeError> { return make(node::Tuple{children(f, 0), ext}); },
            [&](const s::List&) -> Result<LExpr, DecodeError> { return make(node::List{children(f, 0), ext}); },
            [&](const s::Dict& x) -> Result<LExpr, DecodeError> {
              // Paired by position; the extra entries of the longer list are
              // dropped, and a repeated key keeps its first place and the last value.
              const std::size_t pairs = std::min(x.keys.size(), x.values.size());
              DictEntries entries;
              for (std::size_t i = 0; i < pairs; ++i) {
                // The values begin after all the keys, including unpaired ones. With 2 keys and 3
                // values the pairs are slots 0 and 2, then 1 and 3; slot 4 was built and checked
                // but is not used.
                entries.insert_or_assign(child(f, i), child(f, x.keys.size() + i));
              }
              return make(node::Dict{std::move(entries), ext});
            },
            [&](const s::Slice&) -> Result<LExpr, DecodeError> {
              SliceSpec spec;
              // The three slots exist whichever fields were given, so the fixed positions hold.
              spec.start = optional_child(f, 0);
              spec.stop = optional_child(f, 1);
              spec.step = optional_child(f, 2);
              return make(node::Slice{Located<SliceSpec>(std::move(spec)), ext});
            },
            [&](const s::Lambda&) -> Result<LExpr, DecodeError> {
              LExpr body = child(f, 0);
              // The pattern was built as an ordinary expression, so what cannot be a pattern shows
              // only now, after the body has been read.
              LPattern pattern = CORVANE_TRY(expr_to_pattern(child(f, 1)));
              return make(node::Lam{std::move(pattern), std::nullopt, std::move(body), ext});
            },
            [&](const s::App&) -> Result<LExpr, DecodeError> { return make(node::App{child(f, 0), child(f, 1), ext}); },
            [&](const s::IterCategoryLabels& x) -> Result<LExpr, DecodeError> {
              return make(node::IterCategoryLabels{Symbol::intern(*x.label), ext});
            },
            [&](const s::CategoryLabelCount& x) -> Result<LExpr, DecodeError> {
              return make(node::CategoryLabelCount{Symbol::intern(*x.label), ext});
            },
            [&](const s::UnaryNumeric& x) -> Result<LExpr, DecodeError> {
              return make(node::OverloadedUnaryNumeric{Located<UnaryNumericOp>(*op_of<UnaryNumericOp>(x.kind, 21)),
                                                       child(f, 0), ext});
            },
            [&](const s::UnaryLogical&) -> Result<LExpr, DecodeError> {
              // check_kind admits only code 1, so there is no operator left to choose.
              return make(node::OverloadedUnaryLogical{Located<UnaryLogicalOp>(UnaryLogicalOp::Not), child(f, 0), ext});
            },
            [&](const s::BinaryNumeric& x) -> Result<LExpr, DecodeError> {
              return make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(*op_of<BinaryNumericOp>(x.kind, 8)),
                                                        child(f, 0), child(f, 1), ext});
            },
            [&](const s::BinaryLogical& x) -> Result<LExpr, DecodeError> {
              return make(node::OverloadedBinaryLogical{Located<BinaryLogicalOp>(*op_of<BinaryLogicalOp>(x.kind, 4)),
                                                        child(f, 0), child(f, 1), ext});
            },
            [&](const s::Comparison& x) -> Result<LExpr, DecodeError> {
              return make(node::OverloadedComparison{
                  Comparison{Located<ComparisonOp>(*comparison_of(x.kind)), child(f, 0), child(f, 1), ext}});
            },
            [&](const s::NumericFold& x) -> Result<LExpr, DecodeError> {
              return make(node::OverloadedNumericFold{Located<OverloadedFoldOp>(*op_of<OverloadedFoldOp>(x.kind, 4)),
                                                      child(f, 0), ext});
            },
            [&](const s::TensorFold& x) -> Result<LExpr, DecodeError> {
              // Stays empty when the fold gives no axes in either form, which is distinct from a
              // list with no entries.
              std::optional<std::vector<Located<std::uint64_t>>> axes;
              if (!x.axis_ids.empty()) {
                axes.emplace();
                // check_tensor_fold has found an axis in each of these slots, so the dereference
                // holds.
                for (std::size_t i = 0; i < x.axis_ids.size(); ++i) axes->push_back(*axis_of(*results_[f.results_begin + i]));
              } else if (!x.axes.empty()) {
                axes.emplace();
                for (std::uint64_t a : x.axes) axes->push_back(Located<std::uint64_t>(a));
              }
              // The operand follows the axis slots: with two axis ids it is slot 2, and with plain
              // or no axes it is slot 0.
              return make(node::FoldTensorLike{Located<OverloadedFoldOp>(*op_of<OverloadedFoldOp>(x.kind, 4)),
                                               child(f, x.axis_ids.size()), std::move(axes), ext});
            },
            [&](const s::ArrayApplication& x) -> Result<LExpr, DecodeError> {
              if (x.kind == 1) return make(node::Map{child(f, 0), child(f, 1), ext});
              if (x.kind == 2) return make(node::FlatMap{child(f, 0), child(f, 1), ext});
              return make(node::Filter{child(f, 0), child(f, 1), ext});
            },
            [&](const s::ArrayOp& x) -> Result<LExpr, DecodeError> {
              switch (x.kind) {
                case 1: return make(node::OverloadedShapeOp{Located<ShapeOp>(ShapeOp::shape()), child(f, 0), ext});
                case 2: return make(node::Rows{child(f, 0), ext});
                case 3: return make(node::Indices{child(f, 0), ext});
                default: return make(node::ToSet{child(f, 0), ext});
              }
            },
            [&](const s::Roll& x) -> Result<LExpr, DecodeError> {
              return make(node::Roll{child(f, 0), child(f, 1), x.axis, ext});
            },
            [&](const s::LenAt& x) -> Result<LExpr, DecodeError> {
              // Tested only at closing, so an error inside the operand is reported before a
              // missing axis.
              if (!x.axis) return err(missing_field("LenAt.axis", "ExprNode"));
              return make(node::OverloadedShapeOp{Located<ShapeOp>(ShapeOp::len_at(Located<std::uint64_t>(*x.axis))),
                                                  child(f, 0), ext});
            },
            [&](const s::Subscript&) -> Result<LExpr, DecodeError> {
              // The body is taken from slot 0 first; children then collects the subscripts from
              // slot 1 on, possibly none.
              LExpr body = child(f, 0);
              return make(node::Subscript{std::move(body), Located<std::vector<LExpr>>(children(f, 1)), ext});
            },
            [&](const s::DictOp& x) -> Result<LExpr, DecodeError> {
              return make(node::DictOp{Located<DictOpKind>(*op_of<DictOpKind>(x.kind, 3)), child(f, 0), ext});
            },
            [&](const s::Enumerate&) -> Result<LExpr, DecodeError> { return make(node::Enumerate{child(f, 0), ext}); },
            [&](const s::NdEnumerate&) -> Result<LExpr, DecodeError> { return make(node::NDEnumerate{child(f, 0), ext}); },
            [&](const s::Unique&) -> Result<LExpr, DecodeError> { return make(node::Unique{child(f, 0), ext}); },
            [&](const s::Range&) -> Result<LExpr, DecodeError> {
              std::optional<LExpr> start = optional_child(f, 0);
              LExpr stop = child(f, 1);
              std::optional<LExpr> step = optional_child(f, 2);
              // The node has three forms: stop, start with stop, and all three. A step alone fits
              // none of them, and no start of 0 is assumed for it.
              if (step && !start) return err(invalid_message());
              if (step) return make(node::Range{range::FromToStep{std::move(*start), std::move(stop), std::move(*step)}, ext});
              if (start) return make(node::Range{range::FromTo{std::move(*start), std::move(stop)}, ext});
              return make(node::Range{range::To{std::move(stop)}, ext});
            },
            [&](const s::GenArray&) -> Result<LExpr, DecodeError> {
              LExpr func = child(f, 0);
              return make(node::GenArray{std::move(func), children(f, 1), ext});
            },
            [&](const s::GenDict&) -> Result<LExpr, DecodeError> {
              return make(node::GenDict{child(f, 0), child(f, 1), ext});
            },
            [&](std::monostate) -> Result<LExpr, DecodeError> {
              // open refuses a node without a member, so no input leads here; reaching it means
              // that the checks and this visit no longer agree, hence an exception rather than a
              // DecodeError.
              throw InternalError("a node without a member passed the reader's checks");
            },
        },
        node.kind);
  }

  const s::Expr& e_;
  std::vector<Frame> frames_;
  // Optional elements, so that an absent optional child can hold its place.
  std::vector<std::optional<LExpr>> results_;
};

}  // namespace deserialize_expr_impl

// Measures first and builds second: the budget is charged for the whole expanded tree before a
// single node is made. A small list with much sharing could otherwise grow into a huge tree.
Result<ast::LExpr, DecodeError> decode_expr(const schema::Expr& e, ReadBudget& budget) {
  using namespace deserialize_expr_impl;
  // expanded_size indexes the list by the root id, so a root outside it, or an empty list, skips
  // the sizing; run then reports the bad reference without building anything.
  if (e.root_id < e.nodes.size()) {
    const std::optional<std::uint64_t> size = expanded_size(e, budget.remaining());
    // No size means a cycle. A tree beyond the budget arrives as remaining + 1, whatever its true
    // size, and the charge is refused.
    if (!size || !budget.charge(*size)) return err(invalid_message());
  }
  return Builder(e).run();
}

}  // namespace corvane::protobuf
