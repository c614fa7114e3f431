// TypeExpr: a type expression of the declaration syntax, read from a type's
// definition at run time (`i64`, `Box<Self>`, `Vec<Condition<X>>`,
// `X::XBelongTo`, and every other form: tuples, references, pointers,
// arrays, slices, function types, parenthesised, never, inferred,
// `impl`/`dyn` bounds, qualified-self paths).
//
// Every node keeps its nested types in one ordered list, `children`, and
// describes in its own fields which slot each child fills. That lets the
// copy, destruction, comparison, printing and the mutable walk treat all
// forms alike, with explicit stacks: a chain of a million `&` or `Box<…>`
// levels is an ordinary input for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornith {

enum class TypeKind : std::uint8_t {
  Path,       // [<Q as T>::]a::b<…>::c
  Tuple,      // (), (A,), (A, B)
  Reference,  // &'a mut T
  Pointer,    // *const T, *mut T
  Array,      // [T; N]
  Slice,      // [T]
  Function,   // fn(A, B) -> C
  Paren,      // (T)
  Never,      // !
  Infer,      // _
  ImplTrait,  // impl A + 'a
  TraitObject,  // dyn A + B
};

// One generic argument, or one bound of `impl`/`dyn`. Type and Binding
// arguments (and type bounds) take the next child of their node.
struct GenericArg {
  enum class Kind : std::uint8_t { Type, Lifetime, Binding, Const };
  Kind kind = Kind::Type;
  // The lifetime with its quote ('a), the bound name of a binding, or the
  // constant's source text.
  std::string text;

  friend bool operator==(const GenericArg&, const GenericArg&) = default;
};

struct PathSegment {
  enum class Args : std::uint8_t { None, Angle, Paren };
  std::string ident;
  Args args = Args::None;
  // A turbofish `::<` before the angle arguments.
  bool turbofish = false;
  // Angle: the arguments. Paren: one Type argument per input.
  std::vector<GenericArg> generic_args;
  // Paren: whether an output (`-> T`) follows the inputs; it is the child
  // after them.
  bool has_output = false;

  std::size_t child_count() const;
  friend bool operator==(const PathSegment&, const PathSegment&) = default;
};

class TypeExpr {
 public:
  // The inferred type `_`; a node of another kind gets its fields set after.
  TypeExpr() : TypeExpr(TypeKind::Infer) {}
  explicit TypeExpr(TypeKind kind) : kind_(kind) {}
  // The single-segment path `ident` without arguments.
  static TypeExpr path(std::string ident);

  TypeExpr(const TypeExpr& other);
  TypeExpr(TypeExpr&& other) noexcept = default;
  TypeExpr& operator=(const TypeExpr& other);
  // Detaches the old value first, so that assigning a node one of its own
  // descendants is safe.
  TypeExpr& operator=(TypeExpr&& other) noexcept;
  ~TypeExpr();

  TypeKind kind() const { return kind_; }
  bool is_path() const { return kind_ == TypeKind::Path; }

  // Path: a leading `::`.
  bool leading_colon() const { return flag_; }
  void set_leading_colon(bool on) { flag_ = on; }
  // Reference and Pointer: `mut` (a pointer without it is `*const`).
  bool is_mut() const { return flag_; }
  void set_mut(bool on) { flag_ = on; }
  // Function: an output type is the last child.
  bool has_output() const { return flag_; }
  void set_has_output(bool on) { flag_ = on; }

  // Path: the number of segments that belong to the qualified-self part's
  // trait (`<Q as a::T>::X` has 2), when the path has a qualified self,
  // whose type is then child 0.
  const std::optional<std::uint32_t>& qself_position() const { return qself_; }
  void set_qself_position(std::optional<std::uint32_t> position) { qself_ = position; }

  // Reference: the lifetime ('a) or empty. Array: the length's source text.
  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }

  const std::vector<PathSegment>& segments() const { return segments_; }
  std::vector<PathSegment>& segments() { return segments_; }
  // ImplTrait and TraitObject: the bounds, in order.
  const std::vector<GenericArg>& bounds() const { return bounds_; }
  std::vector<GenericArg>& bounds() { return bounds_; }

  const std::vector<TypeExpr>& children() const { return children_; }
  std::vector<TypeExpr>& children() { return children_; }

  // A Path's last segment, or null for other kinds and empty paths.
  const PathSegment* last_segment() const;
  // Path: the index in `children` of segment `index`'s first child.
  std::size_t first_child_of_segment(std::size_t index) const;

  // The declaration syntax: `Vec<Box<Self>>`, `&'a mut [T; 3]`.
  std::string to_string() const;
  // A structural form naming every node and field, for diagnostics:
  // Path { segments: [Segment { ident: "Box", args: Angle [Type(Path { … })] }] }.
  std::string debug_string() const;

  // Structural equality of every field and child.
  friend bool operator==(const TypeExpr& a, const TypeExpr& b);

 private:
  // Every field but the children, which the copy fills in one at a time.
  TypeExpr shallow_copy() const;
  bool shallow_equal(const TypeExpr& other) const;

  TypeKind kind_;
  bool flag_ = false;
  std::optional<std::uint32_t> qself_;
  std::string text_;
  std::vector<PathSegment> segments_;
  std::vector<GenericArg> bounds_;
  std::vector<TypeExpr> children_;
};

}  // namespace vornith
