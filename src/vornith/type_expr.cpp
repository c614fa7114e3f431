// TypeExpr's copy, destruction, comparison and printed forms, each a loop
// over an explicit stack.
#include "vornith/type_expr.h"

#include <deque>
#include <string>
#include <utility>

namespace vornith {

// Holds the operations on a type tree that must cope with any nesting depth, so pending nodes wait
// in heap vectors instead of call frames. The tree links its parts by position: segments, bounds
// and flags say what a node contains, and `children_` holds the nested types in the same order, so
// code that counts or prints them has to visit them in that order. Copying and comparing handle a
// node's own fields through the shallow helpers and then queue its children. For printing,
// `Layout` flattens one node into pieces of text and references to children, and `print` runs
// through the pieces, laying out each child when it is reached.
std::size_t PathSegment::child_count() const {
  std::size_t count = 0;
  for (const GenericArg& arg : generic_args) {
    // Lifetime and Const arguments live wholly in their text and take no child slot. For `Foo<'a,
    // T, Item = U>` the count is 2.
    if (arg.kind == GenericArg::Kind::Type || arg.kind == GenericArg::Kind::Binding) ++count;
  }
  return count + (has_output ? 1 : 0);
}

TypeExpr TypeExpr::path(std::string ident) {
  TypeExpr t(TypeKind::Path);
  t.segments_.push_back(PathSegment{std::move(ident), PathSegment::Args::None, false, {}, false});
  return t;
}

const PathSegment* TypeExpr::last_segment() const {
  if (kind_ != TypeKind::Path || segments_.empty()) return nullptr;
  return &segments_.back();
}

// Adds up the slots used before the segment: one for a qualified self, then those of each earlier
// segment. In `<Q as T<A>>::X<B>`, segment 1 starts at child 2, after Q and A. An index past the
// last segment gives the total.
std::size_t TypeExpr::first_child_of_segment(std::size_t index) const {
  std::size_t child = qself_ ? 1 : 0;
  for (std::size_t i = 0; i < index && i < segments_.size(); ++i) child += segments_[i].child_count();
  return child;
}

TypeExpr TypeExpr::shallow_copy() const {
  TypeExpr t(kind_);
  t.flag_ = flag_;
  t.qself_ = qself_;
  t.text_ = text_;
  t.segments_ = segments_;
  t.bounds_ = bounds_;
  // The children are placeholders of the default kind, but their number is already right, so the
  // caller can fill them in place and the vector never has to grow.
  t.children_.resize(children_.size());
  return t;
}

TypeExpr::TypeExpr(const TypeExpr& other) : kind_(TypeKind::Infer) {
  // Each node is copied without its children, which are then copied into
  // the slots the node made for them; the slots never move, since a node's
  // child list is sized once.
  *this = other.shallow_copy();
  // Pairs each destination slot with its source node. The pointers stay valid because moving a
  // shallow copy into a slot hands over its child buffer without relocating the elements.
  std::vector<std::pair<TypeExpr*, const TypeExpr*>> pending;
  for (std::size_t i = 0; i < other.children_.size(); ++i) pending.emplace_back(&children_[i], &other.children_[i]);
  while (!pending.empty()) {
    auto [to, from] = pending.back();
    pending.pop_back();
    *to = from->shallow_copy();
    for (std::size_t i = 0; i < from->children_.size(); ++i) pending.emplace_back(&to->children_[i], &from->children_[i]);
  }
}

TypeExpr& TypeExpr::operator=(const TypeExpr& other) {
  // The full copy is made before the old value is let go, so `other` may be a descendant of this
  // node, and a copy that throws leaves this node unchanged.
  if (this != &other) *this = TypeExpr(other);
  return *this;
}

TypeExpr& TypeExpr::operator=(TypeExpr&& other) noexcept {
  if (this == &other) return *this;
  // `old` takes over the child buffer and keeps it alive until the function returns. When `other`
  // is one of those children, as in replacing `(T)` by its own child `T`, its fields can still be
  // read below; it is destroyed along with `old`.
  TypeExpr old(std::move(*this));
  kind_ = other.kind_;
  flag_ = other.flag_;
  qself_ = std::move(other.qself_);
  text_ = std::move(other.text_);
  segments_ = std::move(other.segments_);
  bounds_ = std::move(other.bounds_);
  children_ = std::move(other.children_);
  return *this;
}

TypeExpr::~TypeExpr() {
  // Nodes emptied by the moves below also leave here at once when they are destroyed.
  if (children_.empty()) return;
  // Every node dies with no children left, so destruction never recurses.
  std::vector<TypeExpr> pending = std::move(children_);
  while (!pending.empty()) {
    TypeExpr last = std::move(pending.back());
    pending.pop_back();
    // The grandchildren go to the heap list before their parent dies. For a chain of single
    // children the list holds one node at a time. The move constructor is noexcept, so growing the
    // list moves nodes and does not copy their subtrees.
    for (TypeExpr& child : last.children_) pending.push_back(std::move(child));
    last.children_.clear();
  }
}

bool TypeExpr::shallow_equal(const TypeExpr& other) const {
  return kind_ == other.kind_ && flag_ == other.flag_ && qself_ == other.qself_ && text_ == other.text_ &&
         segments_ == other.segments_ && bounds_ == other.bounds_ && children_.size() == other.children_.size();
}

bool operator==(const TypeExpr& a, const TypeExpr& b) {
  std::vector<std::pair<const TypeExpr*, const TypeExpr*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    // This also compares the child counts, which is what makes indexing `y->children_` by the size
    // of `x->children_` valid below.
    if (!x->shallow_equal(*y)) return false;
    for (std::size_t i = 0; i < x->children_.size(); ++i) pending.emplace_back(&x->children_[i], &y->children_[i]);
  }
  return true;
}

namespace {

// One step of a node's printed form: a text, or the child to print there.
struct Piece {
  // A view into the node's strings, a literal or the number store, so the tree must not change
  // while pieces are in use. It is ignored when `child` is set.
  std::string_view text;
  const TypeExpr* child = nullptr;
};

// Lays out a single node without entering its children. Each call of `child` takes the next slot,
// so the display and debug routines must ask for children in exactly the order in which they are
// stored; one call too many or too few would pair the later children with the wrong places.
class Layout {
 public:
  Layout(const TypeExpr& node, std::vector<Piece>& out, std::deque<std::string>& numbers)
      : node_(node), out_(out), numbers_(numbers) {}

  void text(std::string_view t) { out_.push_back({t, nullptr}); }
  void child() { out_.push_back({{}, &node_.children()[next_child_++]}); }
  void number(std::size_t n) {
    // A deque keeps its elements in place when it grows at the end. In a vector, growth would move
    // short strings and leave earlier views dangling.
    numbers_.push_back(std::to_string(n));
    text(numbers_.back());
  }
  // Adds the quotes only; characters inside the text are not escaped.
  void quoted(std::string_view t) {
    text("\"");
    text(t);
    text("\"");
  }

  void display();
  void debug();

 private:
  void display_segment(const PathSegment& segment);
  void display_bounds();
  void debug_segment(const PathSegment& segment);
  void debug_args(const std::vector<GenericArg>& args);
  void debug_children_list(std::size_t count);

  const TypeExpr& node_;
  std::vector<Piece>& out_;
  // Owns the texts of numbers until the walk ends.
  std::deque<std::string>& numbers_;
  std::size_t next_child_ = 0;
};

void Layout::display_segment(const PathSegment& segment) {
  text(segment.ident);
  if (segment.args == PathSegment::Args::None) return;
  // Each entry takes a child without a look at its kind, which agrees with `child_count` as long
  // as the inputs are all Type arguments. The output comes last because its slot follows those of
  // the inputs.
  if (segment.args == PathSegment::Args::Paren) {
    text("(");
    for (std::size_t i = 0; i < segment.generic_args.size(); ++i) {
      if (i > 0) text(", ");
      child();
    }
    text(")");
    if (segment.has_output) {
      text(" -> ");
      child();
    }
    return;
  }
  if (segment.turbofish) text("::");
  text("<");
  for (std::size_t i = 0; i < segment.generic_args.size(); ++i) {
    const GenericArg& arg = segment.generic_args[i];
    if (i > 0) text(", ");
    switch (arg.kind) {
      case GenericArg::Kind::Type: child(); break;
      case GenericArg::Kind::Binding:
        text(arg.text);
        text(" = ");
        child();
        break;
      case GenericArg::Kind::Lifetime:
      case GenericArg::Kind::Const: text(arg.text); break;
    }
  }
  text(">");
}

void Layout::display_bounds() {
  for (std::size_t i = 0; i < node_.bounds().size(); ++i) {
    if (i > 0) text(" + ");
    // Only type bounds have a child; a lifetime bound such as `'a` is printed from its text.
    if (node_.bounds()[i].kind == GenericArg::Kind::Type) {
      child();
    } else {
      text(node_.bounds()[i].text);
    }
  }
}

void Layout::display() {
  const auto& segments = node_.segments();
  switch (node_.kind()) {
    case TypeKind::Path: {
      std::size_t i = 0;
      if (node_.qself_position()) {
        text("<");
        child();
        // The position splits the segments around the closing `>` and must not exceed their
        // number. For `<Q as a::T>::X` it is 2: `a::T` goes inside and `X` after. At 0 there is no
        // trait, so ` as ` is dropped and the result reads `<Q>::X`.
        std::size_t position = *node_.qself_position();
        if (position > 0) text(" as ");
        for (; i < position; ++i) {
          if (i > 0 || node_.leading_colon()) text("::");
          display_segment(segments[i]);
        }
        text(">");
        for (; i < segments.size(); ++i) {
          text("::");
          display_segment(segments[i]);
        }
        return;
      }
      for (; i < segments.size(); ++i) {
        if (i > 0 || node_.leading_colon()) text("::");
        display_segment(segments[i]);
      }
      return;
    }
    case TypeKind::Tuple:
      text("(");
      for (std::size_t i = 0; i < node_.children().size(); ++i) {
        if (i > 0) text(", ");
        child();
      }
      // The trailing comma tells a one-element tuple `(A,)` from the parenthesised type `(A)`.
      if (node_.children().size() == 1) text(",");
      text(")");
      return;
    case TypeKind::Reference:
      text("&");
      if (!node_.text().empty()) {
        text(node_.text());
        text(" ");
      }
      if (node_.is_mut()) text("mut ");
      child();
      return;
    case TypeKind::Pointer:
      text(node_.is_mut() ? "*mut " : "*const ");
      child();
      return;
    case TypeKind::Array:
      text("[");
      child();
      text("; ");
      text(node_.text());
      text("]");
      return;
    case TypeKind::Slice:
      text("[");
      child();
      text("]");
      return;
    case TypeKind::Function: {
      // The output, if there is one, is the last child and not an input. The flag therefore
      // requires at least one child, or the unsigned subtraction would wrap around.
      std::size_t inputs = node_.children().size() - (node_.has_output() ? 1 : 0);
      text("fn(");
      for (std::size_t i = 0; i < inputs; ++i) {
        if (i > 0) text(", ");
        child();
      }
      text(")");
      if (node_.has_output()) {
        text(" -> ");
        child();
      }
      return;
    }
    case TypeKind::Paren:
      text("(");
      child();
      text(")");
      return;
    case TypeKind::Never: text("!"); return;
    case TypeKind::Infer: text("_"); return;
    case TypeKind::ImplTrait:
      text("impl ");
      display_bounds();
      return;
    case TypeKind::TraitObject:
      text("dyn ");
      display_bounds();
      return;
  }
}

// Takes the next `count` children from the shared cursor, so a caller with an output to print
// leaves that one out of the count and prints it afterwards.
void Layout::debug_children_list(std::size_t count) {
  text("[");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text(", ");
    child();
  }
  text("]");
}

// Serves both the angle arguments of a segment and the bounds of `impl` and `dyn`, since both are
// lists of the same argument type and use up children alike.
void Layout::debug_args(const std::vector<GenericArg>& args) {
  text("[");
  for (std::size_t i = 0; i < args.size(); ++i) {
    const GenericArg& arg = args[i];
    if (i > 0) text(", ");
    switch (arg.kind) {
      case GenericArg::Kind::Type:
        text("Type(");
        child();
        text(")");
        break;
      case GenericArg::Kind::Lifetime:
        text("Lifetime(");
        text(arg.text);
        text(")");
        break;
      case GenericArg::Kind::Binding:
        text("Binding { name: ");
        quoted(arg.text);
        text(", ty: ");
        child();
        text(" }");
        break;
      case GenericArg::Kind::Const:
        text("Const(");
        text(arg.text);
        text(")");
        break;
    }
  }
  text("]");
}

void Layout::debug_segment(const PathSegment& segment) {
  text("Segment { ident: ");
  quoted(segment.ident);
  text(", args: ");
  switch (segment.args) {
    case PathSegment::Args::None: text("None"); break;
    case PathSegment::Args::Angle:
      text(segment.turbofish ? "Angle { turbofish: true, args: " : "Angle { turbofish: false, args: ");
      debug_args(segment.generic_args);
      text(" }");
      break;
    case PathSegment::Args::Paren:
      text("Paren { inputs: ");
      // One child per input, as in the display form; the output's child is then the next one in
      // line.
      debug_children_list(segment.generic_args.size());
      text(", output: ");
      if (segment.has_output) {
        text("Some(");
        child();
        text(")");
      } else {
        text("None");
      }
      text(" }");
      break;
  }
  text(" }");
}

void Layout::debug() {
  switch (node_.kind()) {
    case TypeKind::Path:
      text("Path { qself: ");
      // The qualified self is child 0, so it has to be printed ahead of the segments. The position
      // becomes text at run time and goes through `number`, which keeps the string alive.
      if (node_.qself_position()) {
        text("Some(QSelf { ty: ");
        child();
        text(", position: ");
        number(*node_.qself_position());
        text(" })");
      } else {
        text("None");
      }
      text(node_.leading_colon() ? ", leading_colon: true, segments: [" : ", leading_colon: false, segments: [");
      for (std::size_t i = 0; i < node_.segments().size(); ++i) {
        if (i > 0) text(", ");
        debug_segment(node_.segments()[i]);
      }
      text("] }");
      return;
    case TypeKind::Tuple:
      text("Tuple { elems: ");
      debug_children_list(node_.children().size());
      text(" }");
      return;
    case TypeKind::Reference:
      text("Reference { lifetime: ");
      // An empty text stands for a reference without a lifetime.
      if (node_.text().empty()) {
        text("None");
      } else {
        text("Some(");
        text(node_.text());
        text(")");
      }
      text(node_.is_mut() ? ", mutable: true, elem: " : ", mutable: false, elem: ");
      child();
      text(" }");
      return;
    case TypeKind::Pointer:
      text(node_.is_mut() ? "Pointer { mutable: true, elem: " : "Pointer { mutable: false, elem: ");
      child();
      text(" }");
      return;
    case TypeKind::Array:
      text("Array { elem: ");
      child();
      text(", len: ");
      quoted(node_.text());
      text(" }");
      return;
    case TypeKind::Slice:
      text("Slice { elem: ");
      child();
      text(" }");
      return;
    case TypeKind::Function:
      text("Function { inputs: ");
      debug_children_list(node_.children().size() - (node_.has_output() ? 1 : 0));
      text(", output: ");
      if (node_.has_output()) {
        text("Some(");
        child();
        text(")");
      } else {
        text("None");
      }
      text(" }");
      return;
    case TypeKind::Paren:
      text("Paren { elem: ");
      child();
      text(" }");
      return;
    case TypeKind::Never: text("Never"); return;
    case TypeKind::Infer: text("Infer"); return;
    case TypeKind::ImplTrait:
      text("ImplTrait { bounds: ");
      debug_args(node_.bounds());
      text(" }");
      return;
    case TypeKind::TraitObject:
      text("TraitObject { bounds: ");
      debug_args(node_.bounds());
      text(" }");
      return;
  }
}

// Prints with a stack of laid-out nodes. A node whose last piece is a child
// leaves the stack before that child is entered, so chains of references or
// pointers print in constant stack space.
std::string print(const TypeExpr& root, bool debug) {
  struct Frame {
    std::vector<Piece> pieces;
    std::size_t next = 0;
  };
  std::string out;
  // Declared outside the frames because a number's text has to outlive the layout that made it.
  std::deque<std::string> numbers;
  std::vector<Frame> stack;
  // A node is laid out only when the walk reaches it, so the pieces held at one time are those of
  // nodes still partly printed, not of the whole tree.
  auto enter = [&](const TypeExpr& node) {
    Frame frame;
    Layout layout(node, frame.pieces, numbers);
    if (debug) {
      layout.debug();
    } else {
      layout.display();
    }
    stack.push_back(std::move(frame));
  };
  enter(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    // Reached when a frame's last piece was text, or when the node had no pieces at all, as with a
    // path without segments.
    if (frame.next == frame.pieces.size()) {
      stack.pop_back();
      continue;
    }
    // Copied out, because both the pop below and the growth of `stack` in `enter` can invalidate
    // `frame`.
    const Piece piece = frame.pieces[frame.next++];
    if (piece.child == nullptr) {
      out += piece.text;
      continue;
    }
    // `&T` ends in its child and its frame goes first, while `Box<T>` still has `>` to print and
    // its frame waits on the heap. In the debug form every node with children ends in text, so
    // there the stack grows with the depth.
    if (frame.next == frame.pieces.size()) stack.pop_back();
    enter(*piece.child);
  }
  return out;
}

}  // namespace

std::string TypeExpr::to_string() const { return print(*this, false); }

std::string TypeExpr::debug_string() const { return print(*this, true); }

}  // namespace vornith
