// The type-expression parser: a loop over a stack of open nodes. Each open
// node either asks for its next child type (which the loop then starts) or
// completes, and a completed type is handed to the node below it.
#include "vornith/type_parser.h"

#include <fmt/format.h>

#include <utility>

#include "support/internal_error.h"

namespace vornith {

// Reads one type expression from a token vector, starting at the caller's position and leaving
// that position on the first token that is not part of the type. The loop in run alternates
// between begin, which yields a leaf or pushes a frame, and advance, which lets the top frame
// consume its own punctuation and say whether it needs another child. Finished nodes leave through
// finish and are appended to the frame below. A frame's step, flag and child count are all it
// remembers between children, so each must be up to date before a child is requested.
[[noreturn]] void parse_failure(const Token& at, std::string_view what) {
  throw corvane::InternalError(fmt::format("cannot read type definition at byte {}: {}", at.offset, what));
}

namespace {

// Bracket and Paren name the opening token, not the result: a Bracket becomes a slice or an array,
// a Paren a tuple or a parenthesised type, depending on what follows the first element.
enum class FrameKind : std::uint8_t { Reference, Pointer, Bracket, Paren, Function, Path, Bounds };

// The step an open node is at; each kind uses a few of them.
enum class Step : std::uint8_t {
  // Path
  QSelfType,
  SegmentStart,
  SegmentEnd,
  AngleArg,
  AfterAngleArg,
  AfterParenInput,
  ParenClosed,
  // Function
  AfterInput,
  Output,
  // Bounds
  BoundStart,
  AfterBound,
  // Reference, Pointer, Bracket, Paren
  Element,
};

// The node is built in place while its frame is on the stack. A reference to a frame does not
// survive a push, which may move the vector's storage, so run fetches the top again on each turn.
struct Frame {
  FrameKind kind;
  Step step;
  TypeExpr node;
  // Path: reading the trait of a qualified self; Paren: a comma was seen.
  bool flag = false;
};

enum class Outcome : std::uint8_t { NeedChild, Done };

class TypeParser {
 public:
  TypeParser(const std::vector<Token>& tokens, std::size_t& pos) : cursor_(tokens, pos) {}

  TypeExpr run();

 private:
  const Token& peek(std::size_t ahead = 0) const { return cursor_.peek(ahead); }
  const Token& take() { return cursor_.take(); }
  bool eat(std::string_view punct) { return cursor_.eat(punct); }
  void expect(std::string_view punct) { cursor_.expect(punct); }

  // Starts the type at the current token: either a leaf, returned, or an
  // open node pushed onto the stack (which then asks for its first child).
  std::optional<TypeExpr> begin();
  Outcome advance(Frame& frame);
  Outcome path_step(Frame& frame);
  Outcome function_step(Frame& frame);
  Outcome bounds_step(Frame& frame);
  TypeExpr finish(Frame& frame);
  // The source text up to the `]` that closes an array's length.
  std::string array_length();

  TokenCursor cursor_;
  std::vector<Frame> stack_;
};

// Words that begin another form of type, or cannot begin one, are excluded, so `mut` or `as` in a
// type's place is reported instead of becoming a path of that name.
bool is_path_start(const Token& t) {
  if (t.kind != Token::Kind::Ident) return false;
  return t.text != "fn" && t.text != "impl" && t.text != "dyn" && t.text != "_" && t.text != "mut" &&
         t.text != "const" && t.text != "as";
}

std::optional<TypeExpr> TypeParser::begin() {
  const Token& t = peek();
  if (t.is_punct("&")) {
    take();
    TypeExpr node(TypeKind::Reference);
    if (peek().kind == Token::Kind::Lifetime) node.set_text(take().text);
    if (peek().is_ident("mut")) {
      take();
      node.set_mut(true);
    }
    stack_.push_back({FrameKind::Reference, Step::Element, std::move(node)});
    return std::nullopt;
  }
  if (t.is_punct("*")) {
    take();
    TypeExpr node(TypeKind::Pointer);
    if (peek().is_ident("mut")) {
      node.set_mut(true);
    } else if (!peek().is_ident("const")) {
      parse_failure(peek(), "expected `const` or `mut` after `*`");
    }
    take();
    stack_.push_back({FrameKind::Pointer, Step::Element, std::move(node)});
    return std::nullopt;
  }
  if (t.is_punct("[")) {
    take();
    // Opened as a slice; advance replaces the node by an array if a `;` follows the element.
    stack_.push_back({FrameKind::Bracket, Step::Element, TypeExpr(TypeKind::Slice)});
    return std::nullopt;
  }
  if (t.is_punct("(")) {
    take();
    // The empty tuple has to be settled here, since an opened Paren frame asks for a child at
    // once.
    if (eat(")")) return TypeExpr(TypeKind::Tuple);
    stack_.push_back({FrameKind::Paren, Step::Element, TypeExpr(TypeKind::Tuple)});
    return std::nullopt;
  }
  if (t.is_punct("!")) {
    take();
    return TypeExpr(TypeKind::Never);
  }
  if (t.is_ident("_")) {
    take();
    return TypeExpr(TypeKind::Infer);
  }
  if (t.is_ident("fn")) {
    take();
    expect("(");
    // AfterInput also serves as the entry step; function_step tells the start of the inputs by the
    // absence of children.
    stack_.push_back({FrameKind::Function, Step::AfterInput, TypeExpr(TypeKind::Function)});
    return std::nullopt;
  }
  if (t.is_ident("impl") || t.is_ident("dyn")) {
    bool is_impl = t.is_ident("impl");
    take();
    stack_.push_back({FrameKind::Bounds, Step::BoundStart, TypeExpr(is_impl ? TypeKind::ImplTrait : TypeKind::TraitObject)});
    return std::nullopt;
  }
  if (t.is_punct("<")) {
    take();
    TypeExpr node(TypeKind::Path);
    // Position 0 stands for a self type without a trait, as in `<T>::Name`; path_step raises it
    // when `as` names one.
    node.set_qself_position(0);
    stack_.push_back({FrameKind::Path, Step::QSelfType, std::move(node)});
    return std::nullopt;
  }
  if (t.is_punct("::") || is_path_start(t)) {
    TypeExpr node(TypeKind::Path);
    if (eat("::")) node.set_leading_colon(true);
    stack_.push_back({FrameKind::Path, Step::SegmentStart, std::move(node)});
    return std::nullopt;
  }
  // parse_failure does not return, so no value is needed after it.
  parse_failure(t, "expected a type");
}

std::string TypeParser::array_length() {
  std::string text;
  int depth = 0;
  while (true) {
    const Token& t = peek();
    if (t.kind == Token::Kind::End) parse_failure(t, "unterminated array type");
    if (depth == 0 && t.is_punct("]")) return text;
    if (t.is_punct("(") || t.is_punct("[") || t.is_punct("{")) ++depth;
    if (t.is_punct(")") || t.is_punct("]") || t.is_punct("}")) --depth;
    // Tokens are joined by single spaces whatever the source spacing: `[u8; 2*N]` gives `2 * N`.
    // The closing `]` is left for the caller.
    if (!text.empty()) text += ' ';
    text += t.raw.empty() ? t.text : t.raw;
    take();
  }
}

// Runs through as many steps as it can without a child. The step left in the frame on NeedChild is
// the one that resumes once the child has been appended.
Outcome TypeParser::path_step(Frame& frame) {
  TypeExpr& node = frame.node;
  while (true) {
    switch (frame.step) {
      case Step::QSelfType:
        if (node.children().empty()) return Outcome::NeedChild;
        if (peek().is_ident("as")) {
          take();
          frame.flag = true;
          if (eat("::")) node.set_leading_colon(true);
        } else {
          expect(">");
          expect("::");
        }
        frame.step = Step::SegmentStart;
        continue;
      case Step::SegmentStart: {
        const Token& t = peek();
        if (t.kind != Token::Kind::Ident) parse_failure(t, "expected a path segment");
        node.segments().push_back(PathSegment{take().text, PathSegment::Args::None, false, {}, false});
        PathSegment& segment = node.segments().back();
        // A `::` before `<` is taken here because SegmentEnd goes on only when an identifier
        // follows `::`.
        if (peek().is_punct("::") && peek(1).is_punct("<")) {
          take();
          segment.turbofish = true;
        }
        if (eat("<")) {
          segment.args = PathSegment::Args::Angle;
          frame.step = Step::AngleArg;
          continue;
        }
        if (eat("(")) {
          segment.args = PathSegment::Args::Paren;
          if (eat(")")) {
            frame.step = Step::ParenClosed;
            continue;
          }
          segment.generic_args.push_back({GenericArg::Kind::Type, {}});
          frame.step = Step::AfterParenInput;
          return Outcome::NeedChild;
        }
        frame.step = Step::SegmentEnd;
        continue;
      }
      case Step::SegmentEnd:
        // Closes the trait of a qualified self. The position is the number of trait segments: for
        // `<T as a::B>::C` it is set to 2, after `a` and `B`, and `C` follows as the third
        // segment. Clearing the flag leaves any later `>` to the enclosing node.
        if (frame.flag && peek().is_punct(">")) {
          take();
          node.set_qself_position(static_cast<std::uint32_t>(node.segments().size()));
          frame.flag = false;
          expect("::");
          frame.step = Step::SegmentStart;
          continue;
        }
        if (peek().is_punct("::") && peek(1).kind == Token::Kind::Ident) {
          take();
          frame.step = Step::SegmentStart;
          continue;
        }
        if (frame.flag) parse_failure(peek(), "expected `>` after the trait of a qualified path");
        return Outcome::Done;
      case Step::AngleArg: {
        PathSegment& segment = node.segments().back();
        const Token& t = peek();
        // Reached for an empty `<>` and after a trailing comma alike.
        if (t.is_punct(">")) {
          take();
          frame.step = Step::SegmentEnd;
          continue;
        }
        // Set ahead of the branches because every argument, with or without a child, is followed
        // by `,` or `>`.
        frame.step = Step::AfterAngleArg;
        if (t.kind == Token::Kind::Lifetime) {
          segment.generic_args.push_back({GenericArg::Kind::Lifetime, take().text});
          continue;
        }
        if (t.kind == Token::Kind::Number || t.kind == Token::Kind::Str || t.kind == Token::Kind::Char) {
          segment.generic_args.push_back({GenericArg::Kind::Const, t.raw.empty() ? t.text : t.raw});
          take();
          continue;
        }
        if (t.is_punct("-") && peek(1).kind == Token::Kind::Number) {
          take();
          segment.generic_args.push_back({GenericArg::Kind::Const, "-" + take().text});
          continue;
        }
        if (t.kind == Token::Kind::Ident && peek(1).is_punct("=")) {
          segment.generic_args.push_back({GenericArg::Kind::Binding, take().text});
          take();
          return Outcome::NeedChild;
        }
        // Type and Binding entries each stand for one child, in source order; Lifetime and Const
        // entries have none. `A<'a, T, 3>` gives three arguments but one child. A bare name such
        // as `N` is recorded as a type even where it means a constant, as the syntax does not tell
        // them apart.
        segment.generic_args.push_back({GenericArg::Kind::Type, {}});
        return Outcome::NeedChild;
      }
      case Step::AfterAngleArg:
        if (eat(",")) {
          frame.step = Step::AngleArg;
          continue;
        }
        expect(">");
        frame.step = Step::SegmentEnd;
        continue;
      case Step::AfterParenInput:
        if (eat(",")) {
          if (eat(")")) {
            frame.step = Step::ParenClosed;
            continue;
          }
          node.segments().back().generic_args.push_back({GenericArg::Kind::Type, {}});
          return Outcome::NeedChild;
        }
        expect(")");
        frame.step = Step::ParenClosed;
        continue;
      case Step::ParenClosed:
        // Set before the output is requested, so that the path goes on after it. The output gets
        // no generic_args entry: `Fn(A) -> B` has one argument, two children and has_output set.
        frame.step = Step::SegmentEnd;
        if (eat("->")) {
          node.segments().back().has_output = true;
          return Outcome::NeedChild;
        }
        continue;
      default: parse_failure(peek(), "internal parser state");
    }
  }
}

// Inputs and output share the child list, so with has_output set the last child is the output. For
// `fn(A, B) -> C` the calls ask for A, take `,` and ask for B, take `)` and `->` and ask for C,
// then finish. A comma before `)` is accepted, because `)` is tried again after it.
Outcome TypeParser::function_step(Frame& frame) {
  if (frame.step == Step::Output) return Outcome::Done;
  // AfterInput: at the start of the inputs, or after one of them.
  if (!frame.node.children().empty() && !peek().is_punct(")")) expect(",");
  if (eat(")")) {
    if (!eat("->")) return Outcome::Done;
    frame.node.set_has_output(true);
    frame.step = Step::Output;
    return Outcome::NeedChild;
  }
  return Outcome::NeedChild;
}

// Each bound gets an entry, but only types become children: `dyn A + 'a + B` has three bounds and
// two children. Lifetimes are handled inside the loop since they need no child.
Outcome TypeParser::bounds_step(Frame& frame) {
  while (true) {
    if (frame.step == Step::AfterBound) {
      if (!eat("+")) return Outcome::Done;
      frame.step = Step::BoundStart;
    }
    frame.step = Step::AfterBound;
    if (peek().kind == Token::Kind::Lifetime) {
      frame.node.bounds().push_back({GenericArg::Kind::Lifetime, take().text});
      continue;
    }
    frame.node.bounds().push_back({GenericArg::Kind::Type, {}});
    return Outcome::NeedChild;
  }
}

// Called on an open node when it is entered and after each child it asked
// for has been appended to it.
Outcome TypeParser::advance(Frame& frame) {
  // These four kinds need at least one child, so having none means the node was just opened. The
  // other kinds are left out because they may lack children at later steps too.
  bool entered = frame.node.children().empty() && frame.kind != FrameKind::Path && frame.kind != FrameKind::Function &&
                 frame.kind != FrameKind::Bounds;
  switch (frame.kind) {
    case FrameKind::Reference:
    case FrameKind::Pointer: return entered ? Outcome::NeedChild : Outcome::Done;
    case FrameKind::Bracket:
      if (entered) return Outcome::NeedChild;
      if (eat(";")) {
        // The element is moved into the new array before the assignment replaces the slice that
        // held it.
        frame.node = [&] {
          TypeExpr array(TypeKind::Array);
          array.children() = std::move(frame.node.children());
          return array;
        }();
        frame.node.set_text(array_length());
      }
      expect("]");
      return Outcome::Done;
    case FrameKind::Paren:
      if (entered) return Outcome::NeedChild;
      if (eat(",")) {
        // The comma alone makes a tuple: `(A,)` is a tuple of one, while `(A)` leaves the flag
        // unset and finish turns it into a Paren node.
        frame.flag = true;
        if (!peek().is_punct(")")) return Outcome::NeedChild;
      }
      expect(")");
      return Outcome::Done;
    case FrameKind::Function: return function_step(frame);
    case FrameKind::Path: return path_step(frame);
    case FrameKind::Bounds: return bounds_step(frame);
  }
  return Outcome::Done;
}

// Moves the children or the whole node out, so the frame must be popped straight afterwards, as
// both calls in run do.
TypeExpr TypeParser::finish(Frame& frame) {
  if (frame.kind == FrameKind::Paren && !frame.flag) {
    TypeExpr paren(TypeKind::Paren);
    paren.children() = std::move(frame.node.children());
    return paren;
  }
  return std::move(frame.node);
}

// An empty `done` means the top frame was just opened; a filled one is a complete type looking for
// its parent. For `&[u8]`, begin opens a Reference, a Bracket and a Path in turn; the path
// completes without a child, is appended to the slice, which takes `]`, and the slice is appended
// to the reference. With the stack then empty, the reference is the result.
TypeExpr TypeParser::run() {
  std::optional<TypeExpr> done = begin();
  while (true) {
    if (!done) {
      // A node was just opened: let it take its first step.
      Frame& top = stack_.back();
      if (advance(top) == Outcome::NeedChild) {
        done = begin();
        continue;
      }
      done = finish(top);
      stack_.pop_back();
      continue;
    }
    if (stack_.empty()) return std::move(*done);
    Frame& top = stack_.back();
    // Must come before advance, which judges by the child list whether a node has just been
    // entered.
    top.node.children().push_back(std::move(*done));
    done.reset();
    if (advance(top) == Outcome::NeedChild) {
      done = begin();
      continue;
    }
    done = finish(top);
    stack_.pop_back();
  }
}

}  // namespace

TypeExpr parse_type_at(const std::vector<Token>& tokens, std::size_t& pos) { return TypeParser(tokens, pos).run(); }

TypeExpr parse_type(std::string_view text) {
  std::vector<Token> tokens = tokenize(text);
  std::size_t pos = 0;
  TypeExpr type = parse_type_at(tokens, pos);
  // parse_type_at accepts trailing tokens because its callers may go on from there; here they are
  // an error, so `A + B` fails at the `+`.
  if (tokens[pos].kind != Token::Kind::End) parse_failure(tokens[pos], "unexpected text after the type");
  return type;
}

}  // namespace vornith
