// The encoder of the schema's messages. One function per message writes its
// fields through a pass: the size pass adds up lengths and records the
// length of every embedded message in the order they are met; the write
// pass then meets them in the same order, so each embedded message's
// length prefix is read from that record instead of being recomputed.
#include "corvane_protobuf/encode_message.h"

#include <string_view>
#include <vector>

#include "corvane_protobuf/wire.h"
#include "support/overloaded.h"

namespace corvane::protobuf {
// Named after the file: the sources of this directory are compiled in
// batches, where file-local names and using-directives would meet.
namespace encode_message_impl {

using namespace schema;

// Adds up the content length of a packed field, without its key or length prefix. `wire` must be
// the conversion used to write the elements. Plain values 1, 127 and 300 take 1 + 1 + 2 = 4 bytes,
// since a varint holds seven bits per byte.
template <class Values, class Wire>
std::uint64_t packed_length(const Values& values, Wire wire) {
  std::uint64_t n = 0;
  for (auto v : values) n += varint_size(wire(v));
  return n;
}

std::uint64_t plain(std::uint64_t v) { return v; }
std::uint64_t signed32(std::int32_t v) { return int32_wire(v); }

// Counts bytes without producing them. It offers the same four field operations as WritePass, so
// one emit template serves both. A change to an operation in one class needs its exact counterpart
// in the other, or prefixes and content stop agreeing.
class SizePass {
 public:
  void varint(std::uint32_t field, std::uint64_t v) { total_ += key_size(field, WireType::Varint) + varint_size(v); }
  void bytes(std::uint32_t field, std::string_view s) {
    total_ += key_size(field, WireType::Len) + varint_size(s.size()) + s.size();
  }
  template <class Values, class Wire>
  void packed(std::uint32_t field, const Values& values, Wire wire) {
    // An empty list costs nothing, not even a key; WritePass::packed makes the same choice.
    if (values.empty()) return;
    const std::uint64_t n = packed_length(values, wire);
    total_ += key_size(field, WireType::Len) + varint_size(n) + n;
  }
  template <class F>
  void message(std::uint32_t field, F&& body) {
    // The slot is claimed before the body runs, so a parent's length stands ahead of its
    // children's: A holding B and C gives [A, B, C], the order in which WritePass needs them. It
    // is kept as an index because nested calls push to the vector and may move its storage.
    const std::size_t slot = sizes_.size();
    sizes_.push_back(0);
    const std::uint64_t outer = total_;
    // total_ restarts at zero so that the body measures itself alone; the outer sum is put back
    // afterwards. With 50 bytes counted outside and a body of 200, field 2 adds a 1-byte key, a
    // 2-byte length and the 200, giving 253.
    total_ = 0;
    body();
    const std::uint64_t inner = total_;
    sizes_[slot] = inner;
    total_ = outer + key_size(field, WireType::Len) + varint_size(inner) + inner;
  }
  std::uint64_t total() const { return total_; }
  const std::vector<std::uint64_t>& sizes() const { return sizes_; }

 private:
  std::uint64_t total_ = 0;
  // Lengths of embedded messages, in the order their message() calls began. Packed fields and byte
  // strings leave no entry here.
  std::vector<std::uint64_t> sizes_;
};

// Appends the bytes that SizePass counted. It must be driven by the same emit calls over the same
// unchanged value, since it takes recorded lengths by position and does not compare them with what
// it writes. Both constructor arguments are held by reference and must outlive the pass.
class WritePass {
 public:
  WritePass(std::string& out, const std::vector<std::uint64_t>& sizes) : out_(out), sizes_(sizes) {}
  void varint(std::uint32_t field, std::uint64_t v) {
    put_key(out_, field, WireType::Varint);
    put_varint(out_, v);
  }
  void bytes(std::uint32_t field, std::string_view s) {
    put_key(out_, field, WireType::Len);
    put_varint(out_, s.size());
    out_.append(s);
  }
  template <class Values, class Wire>
  void packed(std::uint32_t field, const Values& values, Wire wire) {
    if (values.empty()) return;
    put_key(out_, field, WireType::Len);
    put_varint(out_, packed_length(values, wire));
    for (auto v : values) put_varint(out_, wire(v));
  }
  template <class F>
  void message(std::uint32_t field, F&& body) {
    put_key(out_, field, WireType::Len);
    // The next recorded length is taken before the body runs, matching the slot order of
    // SizePass::message. Taking it afterwards would give the first child its parent's length.
    put_varint(out_, sizes_[next_++]);
    body();
  }

 private:
  std::string& out_;
  const std::vector<std::uint64_t>& sizes_;
  std::size_t next_ = 0;
};

// A set string is written even when empty, as a key and a zero length, so its bytes differ from
// those of an unset one.
template <class P>
void opt_string(P& p, std::uint32_t field, const std::optional<std::string>& s) {
  if (s) p.bytes(field, *s);
}
// Presence decides, not the value: an id of 0 is written as a key and 0, while an unset id leaves
// no bytes.
template <class P>
void opt_id(P& p, std::uint32_t field, const Id& id) {
  if (id) p.varint(field, *id);
}
// For enumerations without presence: 0 is the default and is left out. Oneof members and optional
// enumerations call varint directly instead, because there a 0 carries information.
template <class P>
void enum_field(P& p, std::uint32_t field, std::int32_t v) {
  if (v != 0) p.varint(field, int32_wire(v));
}

template <class P>
void emit(P& p, const Expr& e);

template <class P>
void emit(P& p, const LatexMetadata& m) {
  opt_string(p, 1, m.custom_latex);
  if (m.set_style) {
    p.message(2, [&] {
      opt_string(p, 1, m.set_style->element);
      enum_field(p, 2, m.set_style->kind);
    });
  }
  p.packed(3, m.subscript_styles, signed32);
}

// Writes the chosen member straight into the enclosing message, with no wrapper of its own. A
// member is written even at its default value: false becomes a key and 0, an empty string a key
// and length 0. Dropping them would leave a literal with no member set.
template <class P>
void emit_member(P& p, const Literal& l) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const NumberLit& n) {
                   p.message(1, [&] {
                     enum_field(p, 1, n.type);
                     if (n.value != 0) p.varint(2, n.value);
                   });
                 },
                 [&](const std::string& s) { p.bytes(2, s); },
                 [&](bool b) { p.varint(3, b ? 1 : 0); },
             },
             l.lit);
}

// Writes the fields inside the node's message; the key and length around them come from emit for
// ExprNode. Operands are referred to by id, so there is no recursion into child nodes. A new
// NodeKind alternative needs its own case here before the visit compiles.
template <class P>
void emit_payload(P& p, const NodeKind& kind) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const Literal& x) { emit_member(p, x); },
                 [&](const FVar& x) { opt_string(p, 1, x.name); },
                 [&](const BVar& x) {
                   opt_id(p, 1, x.binder_index);
                   opt_id(p, 2, x.var_offset);
                 },
                 [&](const Tuple& x) { p.packed(1, x.component_ids, plain); },
                 [&](const List& x) { p.packed(1, x.element_ids, plain); },
                 [&](const Dict& x) {
                   p.packed(1, x.keys, plain);
                   p.packed(2, x.values, plain);
                 },
                 [&](const Slice& x) {
                   opt_id(p, 1, x.start_id);
                   opt_id(p, 2, x.stop_id);
                   opt_id(p, 3, x.step_id);
                 },
                 [&](const Lambda& x) {
                   opt_id(p, 1, x.body_id);
                   opt_id(p, 2, x.pattern_id);
                 },
                 [&](const App& x) {
                   opt_id(p, 1, x.left_id);
                   opt_id(p, 2, x.right_id);
                 },
                 [&](const IterCategoryLabels& x) { opt_string(p, 1, x.label); },
                 [&](const CategoryLabelCount& x) { opt_string(p, 1, x.label); },
                 [&](const UnaryNumeric& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.operand_id);
                 },
                 [&](const UnaryLogical& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.operand_id);
                 },
                 [&](const BinaryNumeric& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.left_id);
                   opt_id(p, 3, x.right_id);
                 },
                 [&](const BinaryLogical& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.left_id);
                   opt_id(p, 3, x.right_id);
                 },
                 [&](const Comparison& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.left_id);
                   opt_id(p, 3, x.right_id);
                 },
                 [&](const NumericFold& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.operand_id);
                 },
                 [&](const TensorFold& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.operand_id);
                   // axis_ids is an unpacked field: one key per entry.
                   for (std::uint64_t id : x.axis_ids) p.varint(3, id);
                   p.packed(4, x.axes, plain);
                 },
                 [&](const ArrayApplication& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.func_id);
                   opt_id(p, 3, x.operand_id);
                 },
                 [&](const ArrayOp& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.operand_id);
                 },
                 [&](const Roll& x) {
                   opt_id(p, 1, x.array_id);
                   opt_id(p, 2, x.offset_id);
                   opt_id(p, 3, x.axis);
                 },
                 [&](const LenAt& x) {
                   opt_id(p, 1, x.operand_id);
                   opt_id(p, 2, x.axis);
                 },
                 [&](const Subscript& x) {
                   opt_id(p, 1, x.body_id);
                   p.packed(2, x.subscript_ids, plain);
                 },
                 [&](const DictOp& x) {
                   enum_field(p, 1, x.kind);
                   opt_id(p, 2, x.dict_id);
                 },
                 [&](const Enumerate& x) { opt_id(p, 1, x.operand_id); },
                 [&](const NdEnumerate& x) { opt_id(p, 1, x.operand_id); },
                 [&](const Unique& x) { opt_id(p, 1, x.operand_id); },
                 [&](const Range& x) {
                   opt_id(p, 1, x.start_id);
                   opt_id(p, 2, x.stop_id);
                   opt_id(p, 3, x.step_id);
                 },
                 [&](const GenArray& x) {
                   opt_id(p, 1, x.func_id);
                   p.packed(2, x.shape_ids, plain);
                 },
                 [&](const GenDict& x) {
                   opt_id(p, 1, x.key_id);
                   opt_id(p, 2, x.func_id);
                 },
             },
             kind);
}

// Turns the alternative's position into its field number: Literal at index 1 gives 1 + 2 - 1 = 2,
// GenDict at 29 gives 30. The order of NodeKind is therefore part of the wire format. An empty
// kind must be filtered out by the caller, since index 0 would give 1, the metadata's number.
std::uint32_t node_kind_field(const NodeKind& kind) {
  if (std::holds_alternative<CategoryLabelCount>(kind)) return kCategoryLabelCountField;
  return static_cast<std::uint32_t>(kind.index()) + kFirstNodeKindField - 1;
}

template <class P>
void emit(P& p, const ExprNode& n) {
  // has_latex decides whether field 1 exists, and `latex` what it holds. With the flag set and a
  // null pointer the field is written as the two bytes 0A 00: field 1, length-delimited, length
  // zero. A pointer without the flag writes nothing.
  if (n.has_latex) {
    p.message(1, [&] {
      if (n.latex) emit(p, *n.latex);
    });
  }
  // A payload with no fields set still gets its key and a zero length, so the kind of the node
  // survives.
  if (!std::holds_alternative<std::monostate>(n.kind)) {
    p.message(node_kind_field(n.kind), [&] { emit_payload(p, n.kind); });
  }
}

template <class P>
void emit(P& p, const Expr& e) {
  if (e.root_id != 0) p.varint(1, e.root_id);
  // Both lists go out as field 2 with the same layout: a string holding a node's encoded content
  // is written byte for byte like the embedded message. Strings take no slot in sizes_ in either
  // pass, so they do not disturb the recorded order.
  for (const ExprNode& n : e.nodes) p.message(2, [&] { emit(p, n); });
  for (const std::string& n : e.encoded_nodes) p.bytes(2, n);
}

template <class P>
void emit(P& p, const CategoryLabelRef& r) {
  opt_string(p, 1, r.label);
}

// Members that are plain numbers are written even when 0, as their presence is the information. A
// string key with value 0 becomes 20 00: field 4 as a varint, then the 0.
template <class P>
void emit_member(P& p, const KeyType& k) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const Expr& e) { p.message(1, [&] { emit(p, e); }); },
                 [&](const Variants& v) {
                   p.message(2, [&] {
                     for (const std::string& s : v.variants) p.bytes(1, s);
                   });
                 },
                 [&](const CategoryLabelRef& r) { p.message(3, [&] { emit(p, r); }); },
                 [&](const KeyTypeStr& s) { p.varint(4, int32_wire(s.value)); },
                 [&](const KeyTypeScalar& s) { p.varint(5, int32_wire(s.kind)); },
             },
             k.type);
}

// Nests as deep as the tuples of the element type.
template <class P>
void emit(P& p, const DataType& d) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](std::int32_t kind) { p.varint(1, int32_wire(kind)); },
                 [&](const DataTypeTuple& t) {
                   // One message for the tuple, then one per component inside it, so an empty
                   // tuple is still written and nested tuples keep their grouping.
                   p.message(2, [&] {
                     for (const DataType& c : t.types) p.message(1, [&] { emit(p, c); });
                   });
                 },
                 [&](const Expr& e) { p.message(3, [&] { emit(p, e); }); },
                 [&](const CategoryLabelRef& r) { p.message(4, [&] { emit(p, r); }); },
             },
             d.dtype);
}

template <class P>
void emit(P& p, const DictSpec& s) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const DictType& t) {
                   p.message(1, [&] {
                     // Each key type gets a message of its own around its member. Side by side in
                     // one message, the members would collapse into one, since a later member of a
                     // oneof replaces an earlier one.
                     for (const KeyType& k : t.key_types) p.message(1, [&] { emit_member(p, k); });
                   });
                 },
                 [&](const DictKeyExpr& k) {
                   p.message(2, [&] {
                     if (k.inner) p.message(1, [&] { emit(p, *k.inner); });
                   });
                 },
             },
             s.spec);
}

template <class P>
void emit(P& p, const Placeholder& ph) {
  opt_string(p, 1, ph.name);
  opt_string(p, 2, ph.description);
  opt_string(p, 3, ph.custom_latex);
  if (ph.dtype) p.message(4, [&] { emit(p, *ph.dtype); });
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const PlaceholderArrayRepr& a) {
                   p.message(5, [&] {
                     // ndim and jagged have presence, so 0 and false are written when set. An
                     // empty shape Expr also keeps its entry, as a key and a zero length, which
                     // holds its axis in place.
                     if (a.ndim) p.varint(1, *a.ndim);
                     for (const Expr& e : a.shape_exprs) p.message(2, [&] { emit(p, e); });
                     if (a.jagged) p.varint(3, *a.jagged ? 1 : 0);
                   });
                 },
                 [&](const TotalDict& t) { p.message(6, [&] { emit(p, t.spec); }); },
                 [&](const PartialDict& t) { p.message(7, [&] { emit(p, t.spec); }); },
             },
             ph.repr);
}

template <class P>
void emit(P& p, const DecisionVar& d) {
  opt_string(p, 1, d.name);
  opt_string(p, 2, d.description);
  opt_string(p, 3, d.custom_latex);
  enum_field(p, 4, d.kind);
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const DecisionVarArrayRepr& a) {
                   p.message(5, [&] {
                     for (const Expr& e : a.shapes) p.message(1, [&] { emit(p, e); });
                   });
                 },
                 [&](const TotalDict& t) { p.message(6, [&] { emit(p, t.spec); }); },
             },
             d.repr);
  if (d.lower_bound) p.message(7, [&] { emit(p, *d.lower_bound); });
  if (d.upper_bound) p.message(8, [&] { emit(p, *d.upper_bound); });
}

template <class P>
void emit(P& p, const NamedExpr& n) {
  opt_string(p, 1, n.name);
  if (n.expr) p.message(2, [&] { emit(p, *n.expr); });
  opt_string(p, 3, n.description);
  opt_string(p, 4, n.custom_latex);
  if (n.save_in_zelqa) p.varint(5, *n.save_in_zelqa ? 1 : 0);
}

template <class P>
void emit(P& p, const Parameter& param) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const DecisionVar& d) { p.message(1, [&] { emit(p, d); }); },
                 [&](const Placeholder& ph) { p.message(2, [&] { emit(p, ph); }); },
                 [&](const NamedExpr& n) { p.message(3, [&] { emit(p, n); }); },
             },
             param.var);
}

template <class P>
void emit(P& p, const CategoryLabel& c) {
  opt_string(p, 1, c.name);
  opt_string(p, 2, c.description);
  opt_string(p, 3, c.custom_latex);
}

template <class P>
void emit(P& p, const Namespace& ns) {
  for (const Parameter& param : ns.parameters) p.message(1, [&] { emit(p, param); });
  for (const CategoryLabel& c : ns.cat_labels) p.message(2, [&] { emit(p, c); });
}

template <class P>
void emit(P& p, const Constraint& c) {
  opt_string(p, 1, c.name);
  opt_string(p, 2, c.description);
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const SimpleComparison& s) {
                   p.message(3, [&] {
                     // The sense is optional, so a stored 0 is written here, where enum_field
                     // would drop it.
                     if (s.sense) p.varint(1, int32_wire(*s.sense));
                     if (s.left) p.message(2, [&] { emit(p, *s.left); });
                     if (s.right) p.message(3, [&] { emit(p, *s.right); });
                   });
                 },
                 [&](const ComparisonFamily& f) {
                   p.message(4, [&] {
                     if (f.domain) p.message(1, [&] { emit(p, *f.domain); });
                     if (f.body) p.message(2, [&] { emit(p, *f.body); });
                   });
                 },
             },
             c.body);
}

template <class P>
void emit(P& p, const Problem& pr) {
  opt_string(p, 1, pr.name);
  opt_string(p, 2, pr.description);
  if (pr.sense) p.varint(3, int32_wire(*pr.sense));
  if (pr.namespace_) p.message(4, [&] { emit(p, *pr.namespace_); });
  if (pr.objective) p.message(5, [&] { emit(p, *pr.objective); });
  // A map entry leaves out an empty key and an empty list, as protobuf maps
  // leave out default values.
  for (const auto& [name, list] : pr.constraints) {
    // A repeated message with the key as field 1 and the value as field 2 is the wire layout of a
    // protobuf map. The std::map yields its entries sorted by key, so the bytes do not depend on
    // insertion order.
    p.message(6, [&] {
      if (!name.empty()) p.bytes(1, name);
      if (!list.constraints.empty()) {
        p.message(2, [&] {
          for (const Constraint& c : list.constraints) p.message(1, [&] { emit(p, c); });
        });
      }
    });
  }
}

template <class P>
void emit(P& p, const Message& m) {
  if (m.version != 0) p.varint(1, m.version);
  if (m.problem) p.message(2, [&] { emit(p, *m.problem); });
}

// Runs both passes over one value, with no capacity limit, and returns the number of bytes
// appended. emit_fn has to make the same field calls both times. Callers pass a generic lambda
// because the name of an overloaded template cannot be passed as an argument here.
template <class T, class Emit>
std::uint64_t encode_into(const T& value, std::string& out, Emit emit_fn) {
  SizePass sizes;
  emit_fn(sizes, value);
  out.reserve(out.size() + sizes.total());
  WritePass write(out, sizes.sizes());
  emit_fn(write, value);
  return sizes.total();
}

}  // namespace encode_message_impl

Result<Unit, EncodeError> encode_message(const schema::Message& message, std::string& out, std::size_t capacity) {
  using namespace encode_message_impl;
  SizePass sizes;
  emit(sizes, message);
  // Stops at 0 rather than wrapping round when `out` is already longer than the capacity. Capacity
  // 30 with 20 bytes held leaves 10, and a message of 23 bytes is then refused with required 23
  // and remaining 10.
  const std::uint64_t remaining = capacity > out.size() ? capacity - out.size() : 0;
  // The check comes before the first append, so a refusal leaves `out` untouched. A message
  // exactly as long as the room left is accepted.
  if (sizes.total() > remaining) {
    return err(EncodeError{enc::InsufficientBufferCapacity{BufferCapacityError{sizes.total(), remaining}}});
  }
  out.reserve(out.size() + sizes.total());
  WritePass write(out, sizes.sizes());
  emit(write, message);
  return Unit{};
}

// The result can go into Expr::encoded_nodes as it stands, where emit adds the key and length. A
// node with neither metadata nor kind gives an empty string.
std::string encode_expr_node(const schema::ExprNode& node) {
  using namespace encode_message_impl;
  std::string out;
  encode_into(node, out, [](auto& p, const ExprNode& n) { emit(p, n); });
  return out;
}

// No Literal key or length goes around the member: the literal `true` appends 18 01, which is
// field 3 as a varint and then the 1.
void encode_lit(const schema::Literal& literal, std::string& out) {
  using namespace encode_message_impl;
  encode_into(literal, out, [](auto& p, const Literal& l) { emit_member(p, l); });
}

void encode_key_type(const schema::KeyType& key_type, std::string& out) {
  using namespace encode_message_impl;
  encode_into(key_type, out, [](auto& p, const KeyType& k) { emit_member(p, k); });
}

}  // namespace corvane::protobuf
