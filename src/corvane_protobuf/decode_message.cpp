// The decoder of the schema's messages: one function per message reads its
// fields from the message's own bytes and merges them into the struct.
#include "corvane_protobuf/decode_message.h"

#include <string>
#include <string_view>
#include <utility>

#include "corvane_protobuf/wire.h"

namespace corvane::protobuf {
// Named after the file: the sources of this directory are compiled in
// batches, where file-local names and using-directives would meet.
namespace decode_message_impl {

using namespace schema;
using Bytes = std::span<const std::uint8_t>;

// Decodes protobuf wire bytes into the schema structs by recursive descent. decode_message opens a
// cursor over the whole input, read_fields loops over the keys and hands each to a switch on the
// field number, and read_message cuts out an embedded body and runs the nested decoder on it with
// one less of the nesting budget. A failed read returns false up through the levels, and
// decode_message then drops the partly filled result. Whether ids, enum numbers or absent fields
// make sense is not judged here.
bool read_varint(WireCursor& c, WireType wt, std::uint64_t& out) { return wt == WireType::Varint && c.varint(out); }

// The optional is set only after a successful read, so an absent field stays empty and can be told
// from one sent as 0.
bool read_u64(WireCursor& c, WireType wt, std::optional<std::uint64_t>& out) {
  std::uint64_t v = 0;
  if (!read_varint(c, wt, v)) return false;
  out = v;
  return true;
}

// For plain members: an absent field leaves the value the struct was built with.
bool read_u64(WireCursor& c, WireType wt, std::uint64_t& out) { return read_varint(c, wt, out); }

// Enumerations and int32 fields: the low 32 bits of the varint, signed.
bool read_i32(WireCursor& c, WireType wt, std::int32_t& out) {
  std::uint64_t v = 0;
  if (!read_varint(c, wt, v)) return false;
  // A negative int32 is sent sign-extended to 64 bits. For -1 the varint holds sixteen hex digits
  // F; the cast to uint32_t keeps the low eight, and the signed cast turns them back into -1.
  out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return true;
}

bool read_bool(WireCursor& c, WireType wt, bool& out) {
  std::uint64_t v = 0;
  if (!read_varint(c, wt, v)) return false;
  // A varint of 2 also reads as true, since only zero means false.
  out = v != 0;
  return true;
}

bool read_string(WireCursor& c, WireType wt, std::string& out) {
  Bytes b;
  if (wt != WireType::Len || !c.delimited(b)) return false;
  std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  if (!is_valid_utf8(text)) return false;
  // Copies the text, so the result does not point into the input bytes. A repeated field
  // overwrites the earlier text, and invalid UTF-8 returns before this line and leaves the old
  // text in place.
  out.assign(text);
  return true;
}

// Reads into a local string first, so a failed read leaves the optional as it was.
bool read_string(WireCursor& c, WireType wt, std::optional<std::string>& out) {
  std::string s;
  if (!read_string(c, wt, s)) return false;
  out = std::move(s);
  return true;
}

// A repeated varint field, packed or one entry per key.
template <class T, class Convert>
bool read_repeated(WireCursor& c, WireType wt, std::vector<T>& out, Convert convert) {
  // Both forms append, so a field that arrives under several keys, even in mixed forms, keeps its
  // elements in wire order.
  if (wt == WireType::Varint) {
    std::uint64_t v = 0;
    if (!c.varint(v)) return false;
    out.push_back(convert(v));
    return true;
  }
  Bytes b;
  if (wt != WireType::Len || !c.delimited(b)) return false;
  WireCursor packed(b);
  // The payload 03 8E 02 gives two elements: 03 is 3, and 8E 02 is 14 + 2 * 128 = 270. An empty
  // payload adds nothing and succeeds. Elements added before a failure stay in out, which does no
  // harm because the failure ends the whole decode.
  while (!packed.at_end()) {
    std::uint64_t v = 0;
    if (!packed.varint(v)) return false;
    out.push_back(convert(v));
  }
  return true;
}

std::uint64_t as_u64(std::uint64_t v) { return v; }
// Narrows as read_i32 does, so an enum number has the same value in a repeated field as in a
// single one.
std::int32_t as_i32(std::uint64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

bool read_ids(WireCursor& c, WireType wt, Ids& out) { return read_repeated(c, wt, out, as_u64); }

// An embedded message: `decode(cursor, budget)` merges its fields.
template <class F>
bool read_message(WireCursor& c, WireType wt, int budget, F&& decode) {
  // Bounds the recursion, and with it the stack, on deeply nested input. With a budget of 2, a
  // message is read and its decoder gets 1; a message inside it is read and its decoder gets 0; a
  // third level is refused here before its length is looked at.
  if (budget <= 0) return false;
  Bytes b;
  if (wt != WireType::Len || !c.delimited(b)) return false;
  // The nested decoder sees only this message's bytes, so at_end in read_fields marks the end of
  // the message and not of the whole input.
  WireCursor inner(b);
  return decode(inner, budget - 1);
}

// Passes over a field number the schema struct has no place for instead of failing, so bytes with
// additional fields can still be read; the content of such a field is lost. At a budget of 0 even
// an unknown scalar field is refused.
bool skip_unknown(WireCursor& c, std::uint32_t field, WireType wt, int budget) {
  if (budget <= 0) return false;
  return c.skip(field, wt, budget);
}

// Reads every field of one message through `on_field(cursor, field, wire
// type)`, which returns false for a malformed field and skips the unknown.
template <class F>
bool read_fields(WireCursor& c, F&& on_field) {
  // An empty body runs the loop zero times and succeeds, leaving the struct as it was. Fields may
  // come in any order and may repeat; what a repeat does is up to the handler of that field.
  while (!c.at_end()) {
    std::uint32_t field = 0;
    WireType wt = WireType::Varint;
    if (!c.key(field, wt)) return false;
    if (!on_field(field, wt)) return false;
  }
  return true;
}

// The member of a oneof that holds a message: merged into when it is the
// member already held, else started afresh.
template <class T, class Variant>
T& oneof_member(Variant& v) {
  // Two entries of the same member merge, as protobuf asks for embedded messages, so emplace must
  // not run again for the second one. An entry of another member destroys the one held before,
  // with all its fields.
  if (!std::holds_alternative<T>(v)) v.template emplace<T>();
  return std::get<T>(v);
}

// Creates the value for the first entry and returns that same value for later ones, so a singular
// message sent in pieces is merged rather than replaced.
template <class T>
T& optional_member(std::optional<T>& o) {
  if (!o) o.emplace();
  return *o;
}

bool decode(WireCursor& c, Expr& m, int budget);

bool decode(WireCursor& c, LatexMetadata::SetStyle& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_string(c, wt, m.element);
      case 2: return read_i32(c, wt, m.kind);
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

// The decode overload for a nested message is chosen by the type of the struct passed in, so a new
// message needs its overload declared before the code that calls it.
bool decode(WireCursor& c, LatexMetadata& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_string(c, wt, m.custom_latex);
      case 2:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, optional_member(m.set_style), b); });
      case 3: return read_repeated(c, wt, m.subscript_styles, as_i32);
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, NumberLit& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_i32(c, wt, m.type);
      // The 64 bits are stored as sent, without regard to type, which may arrive before or after
      // them.
      case 2: return read_u64(c, wt, m.value);
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, Literal& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<NumberLit>(m.lit), b); });
      case 2: {
        // A scalar member of a oneof has nothing to merge, so it replaces whatever lit holds and
        // the last one on the wire wins. Reading into a local first means that lit changes only if
        // the text is valid.
        std::string s;
        if (!read_string(c, wt, s)) return false;
        m.lit = std::move(s);
        return true;
      }
      case 3: {
        bool v = false;
        if (!read_bool(c, wt, v)) return false;
        m.lit = v;
        return true;
      }
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

// The payload messages of ExprNode whose fields are all ids, kinds or
// labels, by field number.
template <class T, class F>
bool decode_payload(WireCursor& c, T& m, int budget, F&& field) {
  // The field callback returns a three-way code because it has no budget of its own to skip with.
  // It reports 2 for a number it does not know, and the skipping is done here; a plain bool could
  // not tell that case from a malformed field.
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (field(m, f, wt)) {
      case 1: return true;
      case 0: return false;
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

// 1 read, 0 malformed, 2 unknown.
int ok(bool b) { return b ? 1 : 0; }

// Apart from field 1, which the ExprNode decoder takes itself, a node's known fields are the
// members of one oneof, each a payload message. The field number selects the alternative that kind
// will hold, so a second payload of another number replaces the first. The case numbers are the
// wire format and must not be changed to suit the source order.
bool decode_kind(WireCursor& c, std::uint32_t field, WireType wt, NodeKind& kind, int budget) {
  // Shared path of the payload cases: read the embedded message, make kind hold T, and pass each
  // inner field to field_fn. The type_identity value carries T as an ordinary argument, from which
  // the generic lambda recovers the type.
  auto into = [&](auto tag, auto&& field_fn) {
    using T = typename decltype(tag)::type;
    return read_message(c, wt, budget, [&](WireCursor& in, int b) {
      // The alternative is put in place before the fields are read, so an empty payload still sets
      // the kind; a Tuple without components arrives this way.
      return decode_payload(in, oneof_member<T>(kind), b,
                            [&](T& m, std::uint32_t f, WireType w) { return field_fn(in, m, f, w); });
    });
  };
  // These four adapters turn a reader's bool into the codes 1 and 0 that decode_payload expects.
  // The cursor is a parameter because the payload's own cursor exists only while into is running.
  auto id = [](WireCursor& in, WireType w, Id& out) { return ok(read_u64(in, w, out)); };
  auto i32 = [](WireCursor& in, WireType w, std::int32_t& out) { return ok(read_i32(in, w, out)); };
  auto ids = [](WireCursor& in, WireType w, Ids& out) { return ok(read_ids(in, w, out)); };
  auto str = [](WireCursor& in, WireType w, std::optional<std::string>& out) { return ok(read_string(in, w, out)); };
  switch (field) {
    case 2:
      // A literal does not go through into, since its own decoder has embedded and scalar members
      // and skips unknown fields itself.
      return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, oneof_member<Literal>(kind), b); });
    case 3:
      return into(std::type_identity<FVar>{}, [&](WireCursor& in, FVar& m, std::uint32_t f, WireType w) {
        return f == 1 ? str(in, w, m.name) : 2;
      });
    case 4:
      return into(std::type_identity<BVar>{}, [&](WireCursor& in, BVar& m, std::uint32_t f, WireType w) {
        // With f = 2 the chain reads var_offset; with f = 5 it ends in 2, and decode_payload skips
        // the field.
        return f == 1 ? id(in, w, m.binder_index) : f == 2 ? id(in, w, m.var_offset) : 2;
      });
    case 5:
      return into(std::type_identity<Tuple>{}, [&](WireCursor& in, Tuple& m, std::uint32_t f, WireType w) {
        return f == 1 ? ids(in, w, m.component_ids) : 2;
      });
    case 6:
      return into(std::type_identity<List>{}, [&](WireCursor& in, List& m, std::uint32_t f, WireType w) {
        return f == 1 ? ids(in, w, m.element_ids) : 2;
      });
    case 7:
      return into(std::type_identity<Dict>{}, [&](WireCursor& in, Dict& m, std::uint32_t f, WireType w) {
        // The two id lists fill independently, in whatever order their entries are mixed on the
        // wire. Their lengths are not compared at this stage.
        return f == 1 ? ids(in, w, m.keys) : f == 2 ? ids(in, w, m.values) : 2;
      });
    case 8:
      return into(std::type_identity<Slice>{}, [&](WireCursor& in, Slice& m, std::uint32_t f, WireType w) {
        // A bound that is not sent leaves its member at the value the struct started with.
        return f == 1 ? id(in, w, m.start_id) : f == 2 ? id(in, w, m.stop_id) : f == 3 ? id(in, w, m.step_id) : 2;
      });
    case 9:
      return into(std::type_identity<Lambda>{}, [&](WireCursor& in, Lambda& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.body_id) : f == 2 ? id(in, w, m.pattern_id) : 2;
      });
    case 10:
      return into(std::type_identity<App>{}, [&](WireCursor& in, App& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.left_id) : f == 2 ? id(in, w, m.right_id) : 2;
      });
    case 11:
      return into(std::type_identity<IterCategoryLabels>{},
                  [&](WireCursor& in, IterCategoryLabels& m, std::uint32_t f, WireType w) {
                    return f == 1 ? str(in, w, m.label) : 2;
                  });
    // The payload has the same shape as that of field 11, a single label, so only the alternative
    // held in kind tells the two apart.
    case 31:
      return into(std::type_identity<CategoryLabelCount>{},
                  [&](WireCursor& in, CategoryLabelCount& m, std::uint32_t f, WireType w) {
                    return f == 1 ? str(in, w, m.label) : 2;
                  });
    case 12:
      return into(std::type_identity<UnaryNumeric>{}, [&](WireCursor& in, UnaryNumeric& m, std::uint32_t f, WireType w) {
        return f == 1 ? i32(in, w, m.kind) : f == 2 ? id(in, w, m.operand_id) : 2;
      });
    case 13:
      return into(std::type_identity<UnaryLogical>{}, [&](WireCursor& in, UnaryLogical& m, std::uint32_t f, WireType w) {
        return f == 1 ? i32(in, w, m.kind) : f == 2 ? id(in, w, m.operand_id) : 2;
      });
    case 14:
      return into(std::type_identity<BinaryNumeric>{},
                  [&](WireCursor& in, BinaryNumeric& m, std::uint32_t f, WireType w) {
                    return f == 1 ? i32(in, w, m.kind) : f == 2 ? id(in, w, m.left_id) : f == 3 ? id(in, w, m.right_id) : 2;
                  });
    case 15:
      return into(std::type_identity<BinaryLogical>{},
                  [&](WireCursor& in, BinaryLogical& m, std::uint32_t f, WireType w) {
                    return f == 1 ? i32(in, w, m.kind) : f == 2 ? id(in, w, m.left_id) : f == 3 ? id(in, w, m.right_id) : 2;
                  });
    case 16:
      return into(std::type_identity<Comparison>{}, [&](WireCursor& in, Comparison& m, std::uint32_t f, WireType w) {
        return f == 1 ? i32(in, w, m.kind) : f == 2 ? id(in, w, m.left_id) : f == 3 ? id(in, w, m.right_id) : 2;
      });
    case 17:
      return into(std::type_identity<NumericFold>{}, [&](WireCursor& in, NumericFold& m, std::uint32_t f, WireType w) {
        return f == 1 ? i32(in, w, m.kind) : f == 2 ? id(in, w, m.operand_id) : 2;
      });
    case 18:
      return into(std::type_identity<TensorFold>{}, [&](WireCursor& in, TensorFold& m, std::uint32_t f, WireType w) {
        // Fields 3 and 4 go into separate lists, so a message that carries both keeps both.
        // ConflictingAxesFields in decode_error.h is the failure that names this case; it is not
        // raised here.
        return f == 1   ? i32(in, w, m.kind)
               : f == 2 ? id(in, w, m.operand_id)
               : f == 3 ? ids(in, w, m.axis_ids)
               : f == 4 ? ids(in, w, m.axes)
                        : 2;
      });
    case 19:
      return into(std::type_identity<ArrayApplication>{},
                  [&](WireCursor& in, ArrayApplication& m, std::uint32_t f, WireType w) {
                    return f == 1 ? i32(in, w, m.kind) : f == 2 ? id(in, w, m.func_id) : f == 3 ? id(in, w, m.operand_id) : 2;
                  });
    case 20:
      return into(std::type_identity<ArrayOp>{}, [&](WireCursor& in, ArrayOp& m, std::uint32_t f, WireType w) {
        return f == 1 ? i32(in, w, m.kind) : f == 2 ? id(in, w, m.operand_id) : 2;
      });
    case 21:
      return into(std::type_identity<Roll>{}, [&](WireCursor& in, Roll& m, std::uint32_t f, WireType w) {
        // The axis passes through the same reader as the two ids, so it is taken from the wire as
        // an unsigned varint.
        return f == 1 ? id(in, w, m.array_id) : f == 2 ? id(in, w, m.offset_id) : f == 3 ? id(in, w, m.axis) : 2;
      });
    case 22:
      return into(std::type_identity<LenAt>{}, [&](WireCursor& in, LenAt& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.operand_id) : f == 2 ? id(in, w, m.axis) : 2;
      });
    case 23:
      return into(std::type_identity<Subscript>{}, [&](WireCursor& in, Subscript& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.body_id) : f == 2 ? ids(in, w, m.subscript_ids) : 2;
      });
    case 24:
      return into(std::type_identity<DictOp>{}, [&](WireCursor& in, DictOp& m, std::uint32_t f, WireType w) {
        return f == 1 ? i32(in, w, m.kind) : f == 2 ? id(in, w, m.dict_id) : 2;
      });
    case 25:
      return into(std::type_identity<Enumerate>{}, [&](WireCursor& in, Enumerate& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.operand_id) : 2;
      });
    case 26:
      return into(std::type_identity<NdEnumerate>{}, [&](WireCursor& in, NdEnumerate& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.operand_id) : 2;
      });
    case 27:
      return into(std::type_identity<Unique>{}, [&](WireCursor& in, Unique& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.operand_id) : 2;
      });
    case 28:
      return into(std::type_identity<Range>{}, [&](WireCursor& in, Range& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.start_id) : f == 2 ? id(in, w, m.stop_id) : f == 3 ? id(in, w, m.step_id) : 2;
      });
    case 29:
      return into(std::type_identity<GenArray>{}, [&](WireCursor& in, GenArray& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.func_id) : f == 2 ? ids(in, w, m.shape_ids) : 2;
      });
    case 30:
      return into(std::type_identity<GenDict>{}, [&](WireCursor& in, GenDict& m, std::uint32_t f, WireType w) {
        return f == 1 ? id(in, w, m.key_id) : f == 2 ? id(in, w, m.func_id) : 2;
      });
    // A payload number without a case leaves kind as it was and is not an error at this stage.
    default: return skip_unknown(c, field, wt, budget);
  }
}

bool decode(WireCursor& c, ExprNode& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    if (f == 1) {
      return read_message(c, wt, budget, [&](WireCursor& in, int b) {
        // The flag records that the field was present, while the heap object is made only when
        // there are bytes to put in it. A node with an empty metadata message therefore has
        // has_latex true and latex null, and code that reads the node must allow for that pair. If
        // latex already exists, an empty repeat goes on to decode, which changes nothing.
        m.has_latex = true;
        if (in.at_end() && !m.latex) return true;
        if (!m.latex) m.latex = std::make_unique<LatexMetadata>();
        return decode(in, *m.latex, b);
      });
    }
    return decode_kind(c, f, wt, m.kind, budget);
  });
}

// The nodes are a flat list joined by ids, not nested messages. A deep expression therefore uses
// no more nesting budget than a shallow one, since each node lies one level below its Expr.
bool decode(WireCursor& c, Expr& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_u64(c, wt, m.root_id);
      case 2:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) {
          // Each entry adds a node, so nodes keeps the wire order. The reference from back() stays
          // valid during the nested decode, because decoding a node does not add to this vector.
          m.nodes.emplace_back();
          return decode(in, m.nodes.back(), b);
        });
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool read_expr(WireCursor& c, WireType wt, int budget, std::optional<Expr>& out) {
  // If the field is sent twice, both go into one expression: the nodes of the second are appended
  // to those of the first, and a second root_id replaces the first.
  return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, optional_member(out), b); });
}

bool decode(WireCursor& c, CategoryLabelRef& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    return f == 1 ? read_string(c, wt, m.label) : skip_unknown(c, f, wt, budget);
  });
}

// Declared ahead because the decoders of DataType and DataTypeTuple call each other.
bool decode(WireCursor& c, DataType& m, int budget);

bool decode(WireCursor& c, DataTypeTuple& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    if (f != 1) return skip_unknown(c, f, wt, budget);
    return read_message(c, wt, budget, [&](WireCursor& in, int b) {
      // A repeated message gets a new element for each entry, in contrast to a singular one, where
      // a second entry merges into the first.
      m.types.emplace_back();
      return decode(in, m.types.back(), b);
    });
  });
}

// Recursion through tuples is bounded by the nesting budget.
bool decode(WireCursor& c, DataType& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: {
        // Goes through a local so that an alternative already held in dtype survives a failed
        // read; the assignment then replaces it.
        std::int32_t v = 0;
        if (!read_i32(c, wt, v)) return false;
        m.dtype = v;
        return true;
      }
      case 2:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<DataTypeTuple>(m.dtype), b); });
      case 3:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, oneof_member<Expr>(m.dtype), b); });
      case 4:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<CategoryLabelRef>(m.dtype), b); });
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, Variants& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    if (f != 1) return skip_unknown(c, f, wt, budget);
    // The element is added before its text is read. If the read fails, an empty element is left
    // behind, but the failure also discards the message that holds it.
    m.variants.emplace_back();
    return read_string(c, wt, m.variants.back());
  });
}

bool decode(WireCursor& c, KeyType& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, oneof_member<Expr>(m.type), b); });
      case 2:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, oneof_member<Variants>(m.type), b); });
      case 3:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<CategoryLabelRef>(m.type), b); });
      case 4: {
        // Fields 4 and 5 both carry an int32, so each has its own wrapper type. With a bare
        // integer in the variant, a 1 from field 4 and a 1 from field 5 would look the same.
        KeyTypeStr s;
        if (!read_i32(c, wt, s.value)) return false;
        m.type = s;
        return true;
      }
      case 5: {
        KeyTypeScalar s;
        if (!read_i32(c, wt, s.kind)) return false;
        m.type = s;
        return true;
      }
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, DictType& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    if (f != 1) return skip_unknown(c, f, wt, budget);
    return read_message(c, wt, budget, [&](WireCursor& in, int b) {
      m.key_types.emplace_back();
      return decode(in, m.key_types.back(), b);
    });
  });
}

bool decode(WireCursor& c, DictKeyExpr& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    return f == 1 ? read_expr(c, wt, budget, m.inner) : skip_unknown(c, f, wt, budget);
  });
}

bool decode(WireCursor& c, DictSpec& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, oneof_member<DictType>(m.spec), b); });
      case 2:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<DictKeyExpr>(m.spec), b); });
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

// Called once per entry of a repeated field and adds one expression per call, even for an empty
// entry. Unlike read_expr, a second entry does not merge.
bool read_exprs(WireCursor& c, WireType wt, int budget, std::vector<Expr>& out) {
  return read_message(c, wt, budget, [&](WireCursor& in, int b) {
    out.emplace_back();
    return decode(in, out.back(), b);
  });
}

bool decode(WireCursor& c, PlaceholderArrayRepr& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_u64(c, wt, m.ndim);
      case 2: return read_exprs(c, wt, budget, m.shape_exprs);
      case 3: {
        bool v = false;
        if (!read_bool(c, wt, v)) return false;
        m.jagged = v;
        return true;
      }
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, Placeholder& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_string(c, wt, m.name);
      case 2: return read_string(c, wt, m.description);
      case 3: return read_string(c, wt, m.custom_latex);
      case 4:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, optional_member(m.dtype), b); });
      case 5:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<PlaceholderArrayRepr>(m.repr), b); });
      case 6:
        // Fields 6 and 7 share the decoder of DictSpec and differ only in the alternative that
        // wraps it. The wrapper is not a message level of its own, so it uses no extra budget.
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<TotalDict>(m.repr).spec, b); });
      case 7:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<PartialDict>(m.repr).spec, b); });
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, DecisionVarArrayRepr& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    return f == 1 ? read_exprs(c, wt, budget, m.shapes) : skip_unknown(c, f, wt, budget);
  });
}

bool decode(WireCursor& c, DecisionVar& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_string(c, wt, m.name);
      case 2: return read_string(c, wt, m.description);
      case 3: return read_string(c, wt, m.custom_latex);
      case 4: return read_i32(c, wt, m.kind);
      case 5:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<DecisionVarArrayRepr>(m.repr), b); });
      case 6:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<TotalDict>(m.repr).spec, b); });
      // Field numbers are local to their message: 7 is the lower bound here but the partial
      // dictionary in Placeholder, so cases cannot be copied between the two decoders unchanged.
      case 7: return read_expr(c, wt, budget, m.lower_bound);
      case 8: return read_expr(c, wt, budget, m.upper_bound);
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, NamedExpr& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_string(c, wt, m.name);
      case 2: return read_expr(c, wt, budget, m.expr);
      case 3: return read_string(c, wt, m.description);
      case 4: return read_string(c, wt, m.custom_latex);
      case 5: {
        bool v = false;
        if (!read_bool(c, wt, v)) return false;
        m.save_in_zelqa = v;
        return true;
      }
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

// A parameter holds one of the three kinds. A second entry of the same kind merges into it, while
// one of another kind starts afresh and drops what was read before.
bool decode(WireCursor& c, Parameter& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, oneof_member<DecisionVar>(m.var), b); });
      case 2:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, oneof_member<Placeholder>(m.var), b); });
      case 3:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, oneof_member<NamedExpr>(m.var), b); });
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, CategoryLabel& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_string(c, wt, m.name);
      case 2: return read_string(c, wt, m.description);
      case 3: return read_string(c, wt, m.custom_latex);
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

// Parameters and category labels go into two lists, each in wire order. Entries with equal names
// stay separate elements, since names are not compared here.
bool decode(WireCursor& c, Namespace& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) {
          m.parameters.emplace_back();
          return decode(in, m.parameters.back(), b);
        });
      case 2:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) {
          m.cat_labels.emplace_back();
          return decode(in, m.cat_labels.back(), b);
        });
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, SimpleComparison& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: {
        std::int32_t v = 0;
        if (!read_i32(c, wt, v)) return false;
        // The number is stored as sent, without a check that it names a known sense.
        m.sense = v;
        return true;
      }
      case 2: return read_expr(c, wt, budget, m.left);
      case 3: return read_expr(c, wt, budget, m.right);
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, ComparisonFamily& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_expr(c, wt, budget, m.domain);
      case 2: return read_expr(c, wt, budget, m.body);
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

// The body is either a single comparison or a family, whichever was sent last. If neither field is
// sent, body stays as the struct was built.
bool decode(WireCursor& c, Constraint& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_string(c, wt, m.name);
      case 2: return read_string(c, wt, m.description);
      case 3:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<SimpleComparison>(m.body), b); });
      case 4:
        return read_message(c, wt, budget,
                            [&](WireCursor& in, int b) { return decode(in, oneof_member<ComparisonFamily>(m.body), b); });
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

bool decode(WireCursor& c, ConstraintList& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    if (f != 1) return skip_unknown(c, f, wt, budget);
    return read_message(c, wt, budget, [&](WireCursor& in, int b) {
      m.constraints.emplace_back();
      return decode(in, m.constraints.back(), b);
    });
  });
}

// One entry of the constraints map; a later entry of a key replaces the
// earlier one.
bool decode_constraint_entry(WireCursor& c, Problem& m, int budget) {
  // A map entry is a small message with the key in field 1 and the value in field 2, and either
  // may be absent or come second. Both are gathered in locals first, because the key must be known
  // before the list can be stored; an absent one is stored as its default.
  std::string key;
  ConstraintList list;
  const bool read = read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_string(c, wt, key);
      case 2: return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, list, b); });
      default: return skip_unknown(c, f, wt, budget);
    }
  });
  if (!read) return false;
  // With a plain insert the first entry of a key would win. Lists of equal keys are not joined:
  // two entries with one constraint each leave only the second constraint.
  m.constraints.insert_or_assign(std::move(key), std::move(list));
  return true;
}

bool decode(WireCursor& c, Problem& m, int budget) {
  return read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_string(c, wt, m.name);
      case 2: return read_string(c, wt, m.description);
      case 3: {
        std::int32_t v = 0;
        if (!read_i32(c, wt, v)) return false;
        m.sense = v;
        return true;
      }
      case 4:
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode(in, optional_member(m.namespace_), b); });
      case 5: return read_expr(c, wt, budget, m.objective);
      case 6:
        // The entry decoder is given the whole Problem because an entry has no struct of its own
        // and ends as an insertion into m.constraints.
        return read_message(c, wt, budget, [&](WireCursor& in, int b) { return decode_constraint_entry(in, m, b); });
      default: return skip_unknown(c, f, wt, budget);
    }
  });
}

}  // namespace decode_message_impl

// Returns nullopt only when a read fails. Empty input is well formed and gives a Message with its
// initial values, so the caller must look at the fields to notice that nothing was sent. The
// version is likewise passed on without being compared with a supported range.
std::optional<schema::Message> decode_message(std::span<const std::uint8_t> bytes) {
  using namespace decode_message_impl;
  Message m;
  WireCursor c(bytes);
  const bool read = read_fields(c, [&](std::uint32_t f, WireType wt) {
    switch (f) {
      case 1: return read_u64(c, wt, m.version);
      case 2:
        // The full budget is spent from here: the Problem decoder receives kNestingBudget - 1, and
        // each embedded message below takes one more.
        return read_message(c, wt, kNestingBudget,
                            [&](WireCursor& in, int b) { return decode(in, optional_member(m.problem), b); });
      default: return skip_unknown(c, f, wt, kNestingBudget);
    }
  });
  if (!read) return std::nullopt;
  return m;
}

}  // namespace corvane::protobuf
