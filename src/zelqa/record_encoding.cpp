// Records to zelqa.v1 bytes in two passes over one field walk. The walk
// follows convert.cpp field by field; every place where the conversion
// decides what the message holds (plus_zero, a part it always creates, a
// part created only when some term needs it) is decided here the same way.
//
// A nested message is written as its length before its fields, so the
// measuring pass stores the length of every message whose size is not a
// few arithmetic operations away (a variable, a constraint, a function),
// in the order the writing pass meets them; small leaves (a term, a bound,
// a parameter entry, a packed list) are sized again where they are written.
#include "zelqa/record_encoding.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "support/internal_error.h"
#include "support/prefault.h"
#include "zelqa/drain_into.h"

namespace zelqa {

namespace {

static_assert(std::endian::native == std::endian::little, "fixed64 fields are copied as little-endian bytes");

enum WireType : std::uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2 };

double plus_zero(double x) { return x == 0 ? 0.0 : x; }

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// ceil(bits / 7) without a division: 9/64 is just above 1/7, and close
// enough that no width from 1 to 64 rounds otherwise.
std::size_t varint_size(std::uint64_t v) { return (static_cast<std::size_t>(std::bit_width(v | 1)) * 9 + 64) / 64; }

constexpr std::uint32_t tag(std::uint32_t field, WireType type) { return field << 3 | type; }

std::size_t tag_size(std::uint32_t field) { return varint_size(field << 3); }

// The size of a length-delimited field holding `n` bytes.
std::size_t delimited_size(std::uint32_t field, std::size_t n) { return tag_size(field) + varint_size(n) + n; }

// The writing primitives work on a local pointer, which the tight loops
// keep in a register: a byte stored through a char pointer could change
// any pointer kept in memory, so a member would be reloaded at every byte.
char* put_varint(char* p, std::uint64_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<char>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<char>(v);
  return p;
}

char* put_fixed64(char* p, std::uint64_t bits) {
  std::memcpy(p, &bits, 8);
  return p + 8;
}

// Copies `n` bytes, from 4 to 16, as two words that overlap where `n` is
// not twice a word.
template <class Word>
void copy_two_words(char* p, const char* q, std::size_t n) {
  Word head;
  Word tail;
  std::memcpy(&head, q, sizeof(Word));
  std::memcpy(&tail, q + n - sizeof(Word), sizeof(Word));
  std::memcpy(p, &head, sizeof(Word));
  std::memcpy(p + n - sizeof(Word), &tail, sizeof(Word));
}

// Short strings (a block's shared fields, a JSON text of a few digits, a
// name) are copied inline: a call of memcpy costs more than their bytes.
[[gnu::always_inline]] inline char* put_raw(char* p, std::string_view s) {
  const std::size_t n = s.size();
  const char* q = s.data();
  if (n > 32) {
    std::memcpy(p, q, n);
  } else if (n > 16) {
    copy_two_words<std::uint64_t>(p, q, 16);
    copy_two_words<std::uint64_t>(p + n - 16, q + n - 16, 16);
  } else if (n >= 8) {
    copy_two_words<std::uint64_t>(p, q, n);
  } else if (n >= 4) {
    copy_two_words<std::uint32_t>(p, q, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) p[i] = q[i];
  }
  return p + n;
}

std::uint64_t kind_number(Kind k) {
  switch (k) {
    case Kind::Binary:
      return 1;
    case Kind::Integer:
      return 2;
    case Kind::Continuous:
      return 3;
    case Kind::SemiInteger:
      return 4;
    case Kind::SemiContinuous:
      return 5;
  }
  return 0;
}

// The measuring pass: adds up sizes and records nested lengths.
class Measure {
 public:
  static constexpr bool kWrites = false;

  explicit Measure(std::vector<std::uint32_t>& lengths) : lengths_(lengths) {}

  std::size_t size() const { return size_; }
  // Bytes sized by the caller, which writes them itself.
  void add(std::size_t n) { size_ += n; }

  void varint(std::uint32_t field, std::uint64_t v) { size_ += tag_size(field) + varint_size(v); }
  void fixed64(std::uint32_t field, std::uint64_t) { size_ += tag_size(field) + 8; }
  void bytes(std::uint32_t field, std::string_view s) { size_ += delimited_size(field, s.size()); }

  // A message whose length the writing pass reads back.
  template <class Body>
  void message(std::uint32_t field, Body&& body) {
    const std::size_t slot = lengths_.size();
    lengths_.push_back(0);
    const std::size_t start = size_;
    body();
    const std::size_t n = size_ - start;
    // A longer message makes the whole exceed 2 GiB, which is refused
    // before anything is written; the slot only has to stay in range.
    lengths_[slot] = static_cast<std::uint32_t>(n > UINT32_MAX ? UINT32_MAX : n);
    size_ += tag_size(field) + varint_size(n);
  }

  // A message of `n` bytes, sized by the caller in both passes.
  template <class Body>
  void leaf(std::uint32_t field, std::size_t n, Body&&) {
    size_ += delimited_size(field, n);
  }

  // A message kept as a protobuf message (the instance's description and
  // parameters, which may carry fields this walk does not know).
  void encoded(std::uint32_t field, const google::protobuf::MessageLite& m) {
    size_ += delimited_size(field, m.ByteSizeLong());
  }

  // A packed list of the varints `each` emits: not written when empty.
  template <class Each>
  void packed_varints(std::uint32_t field, Each&& each) {
    const std::size_t n = packed_varint_size(each);
    if (n != 0) size_ += delimited_size(field, n);
  }

  template <class Each>
  static std::size_t packed_varint_size(Each&& each) {
    std::size_t n = 0;
    each([&n](std::uint64_t v) { n += varint_size(v); });
    return n;
  }

  // A packed list of doubles, stored bits kept: not written when empty.
  template <class Each>
  void packed_doubles(std::uint32_t field, Each&& each) {
    std::size_t count = 0;
    each([&count](double) { ++count; });
    if (count != 0) size_ += delimited_size(field, 8 * count);
  }

 private:
  std::vector<std::uint32_t>& lengths_;
  std::size_t size_ = 0;
};

// The run of a fresh buffer faulted in ahead of the writing at a time:
// large enough that the system calls cost nothing beside the pages, small
// enough that the pages the system clears are still in cache when they are
// written, and resident only shortly before.
constexpr std::size_t kPrefaultRun = std::size_t{2} << 20;

// The writing pass: writes into the exactly sized buffer and reads the
// nested lengths in the order the measuring pass recorded them. The pages
// of the buffer up to `limit` are faulted in run by run as the writing
// reaches them.
class Write {
 public:
  static constexpr bool kWrites = true;

  Write(char* out, const std::vector<std::uint32_t>& lengths, char* limit = nullptr)
      : p_(out), lengths_(lengths), limit_(limit) {
    set_faulted(out);
  }

  // A writer of one record measured on its own, at `from`'s position in
  // `from`'s buffer and faulting it in as `from` does; `from` continues
  // after it through resume().
  Write(const Write& from, const std::vector<std::uint32_t>& lengths)
      : p_(from.p_), lengths_(lengths), limit_(from.limit_) {
    set_faulted(from.faulted_);
  }
  void resume(const Write& part) {
    p_ = part.p_;
    set_faulted(part.faulted_);
  }

  char* position() const { return p_; }
  // Continues at `p`, past bytes a tight loop wrote itself.
  void move_to(char* p) { p_ = p; }
  // Continues at `p` in a buffer that moved and now ends at `limit`; only
  // between top-level fields, where no message is open.
  void rebase(char* p, char* limit) {
    p_ = p;
    limit_ = limit;
    set_faulted(p);
  }

  // Called before up to `n` bytes are written from `p`: one subtraction
  // and one comparison, as it comes before every linear term.
  void fault_ahead(const char* p, std::size_t n) {
    if (static_cast<std::intptr_t>(next_fault_ - reinterpret_cast<std::uintptr_t>(p)) < static_cast<std::intptr_t>(n))
      fault_run(p, n);
  }

  void varint(std::uint32_t field, std::uint64_t v) {
    put_varint(tag(field, kVarint));
    put_varint(v);
  }
  void fixed64(std::uint32_t field, std::uint64_t bits) {
    put_varint(tag(field, kFixed64));
    put_fixed64(bits);
  }
  void bytes(std::uint32_t field, std::string_view s) {
    put_varint(tag(field, kLengthDelimited));
    put_varint(s.size());
    p_ = put_raw(p_, s);
  }

  // From here on every nested message's length is written after its
  // fields, none read from the measuring pass: for a record the caller
  // sized from above and made room for, faulted in. A length takes one
  // byte, or the fields move up by the bytes it takes beyond that.
  void write_lengths_after() { lengths_after_ = true; }

  template <class Body>
  void message(std::uint32_t field, Body&& body) {
    if (lengths_after_) {
      message_length_after(field, body);
      return;
    }
    const std::uint32_t n = lengths_[next_++];
    fault_ahead(p_, std::min<std::size_t>(n + 10, kPrefaultRun));
    put_varint(tag(field, kLengthDelimited));
    put_varint(n);
    const char* start = p_;
    body();
    check_length(start, n);
  }

  template <class Body>
  void leaf(std::uint32_t field, std::size_t n, Body&& body) {
    put_varint(tag(field, kLengthDelimited));
    put_varint(n);
    const char* start = p_;
    body();
    check_length(start, n);
  }

  void encoded(std::uint32_t field, const google::protobuf::MessageLite& m) {
    const std::size_t n = m.ByteSizeLong();
    put_varint(tag(field, kLengthDelimited));
    put_varint(n);
    const char* start = p_;
    p_ = reinterpret_cast<char*>(m.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(p_)));
    check_length(start, n);
  }

  template <class Each>
  void packed_varints(std::uint32_t field, Each&& each) {
    const std::size_t n = Measure::packed_varint_size(each);
    if (n == 0) return;
    put_varint(tag(field, kLengthDelimited));
    put_varint(n);
    each([this](std::uint64_t v) { put_varint(v); });
  }

  template <class Each>
  void packed_doubles(std::uint32_t field, Each&& each) {
    std::size_t count = 0;
    each([&count](double) { ++count; });
    if (count == 0) return;
    put_varint(tag(field, kLengthDelimited));
    put_varint(8 * count);
    each([this](double x) { put_fixed64(bits_of(x)); });
  }

 private:
  template <class Body>
  void message_length_after(std::uint32_t field, Body& body) {
    put_varint(tag(field, kLengthDelimited));
    char* const length_at = p_++;
    char* const start = p_;
    body();
    const auto n = static_cast<std::size_t>(p_ - start);
    if (n < 0x80) {
      *length_at = static_cast<char>(n);
      return;
    }
    const std::size_t more = varint_size(n) - 1;
    std::memmove(start + more, start, n);
    zelqa::put_varint(length_at, n);
    p_ += more;
  }

  // Faults in a run from where the last one ended (or from `p`, past it),
  // at least to p + n; never past the buffer's end. Offsets, not pointers,
  // are compared, so that none points past the buffer.
  void fault_run(const char* p, std::size_t n) {
    const char* from = std::max(p, static_cast<const char*>(faulted_));
    const std::ptrdiff_t room = limit_ - from;
    const std::ptrdiff_t to_end = static_cast<std::ptrdiff_t>(std::min(n, kPrefaultRun * 2)) - (from - p);
    const std::ptrdiff_t to_run = static_cast<std::ptrdiff_t>(kPrefaultRun) - (from - faulted_);
    const std::ptrdiff_t length = std::min(room, std::max(to_end, to_run));
    if (length <= 0) return;
    // The buffer is writable: `p` only points into it as a position.
    char* const start = const_cast<char*>(from);
    corvane::prefault_for_writing(start, static_cast<std::size_t>(length));
    set_faulted(start + length);
  }

  // Where the faulted-in pages end, and so where the next run is due: never
  // once they reach the end, or without a buffer end to fault up to.
  void set_faulted(char* faulted) {
    faulted_ = faulted;
    next_fault_ = limit_ == nullptr || faulted >= limit_ ? kNever : reinterpret_cast<std::uintptr_t>(faulted);
  }
  static constexpr auto kNever = static_cast<std::uintptr_t>(INTPTR_MAX);

  void put_varint(std::uint64_t v) { p_ = zelqa::put_varint(p_, v); }
  void put_fixed64(std::uint64_t bits) { p_ = zelqa::put_fixed64(p_, bits); }
  // The two passes walk the same fields; a difference is a fault of this
  // file, caught at the message where it happens.
  void check_length(const char* start, std::size_t n) const {
    if (static_cast<std::size_t>(p_ - start) != n)
      throw corvane::InternalError("a zelqa.v1 message was written with another length than it was measured with");
  }

  char* p_;
  const std::vector<std::uint32_t>& lengths_;
  std::size_t next_ = 0;
  char* limit_;  // the end of the buffer; null: nothing is faulted in
  char* faulted_;  // where the pages faulted in ahead end
  std::uintptr_t next_fault_;
  bool lengths_after_ = false;
};

// Singular proto3 fields: the default (0, empty, all-zero bits) is not written.
template <class Out>
void uint64_field(Out& out, std::uint32_t field, std::uint64_t v) {
  if (v != 0) out.varint(field, v);
}
template <class Out>
void double_field(Out& out, std::uint32_t field, double x) {
  if (bits_of(x) != 0) out.fixed64(field, bits_of(x));
}
template <class Out>
void string_field(Out& out, std::uint32_t field, std::string_view s) {
  if (!s.empty()) out.bytes(field, s);
}
template <class Out>
void optional_string(Out& out, std::uint32_t field, const std::optional<std::string>& s) {
  if (s) out.bytes(field, *s);
}

template <class Out, class Subscripts>
void subscripts_field(Out& out, std::uint32_t field, const Subscripts& subscripts) {
  out.packed_varints(field, [&subscripts](auto emit) {
    for (auto s : subscripts) emit(static_cast<std::uint64_t>(s));
  });
}

// A string field of fewer than 128 bytes, unless empty: one byte of tag,
// one of length.
[[gnu::always_inline]] inline char* put_short_string(char* p, std::uint32_t field, std::string_view s) {
  if (s.empty()) return p;
  *p++ = static_cast<char>(tag(field, kLengthDelimited));
  *p++ = static_cast<char>(s.size());
  return put_raw(p, s);
}

// `parameters`: Parameters, or the views of a block's element. An entry
// of fewer than 128 bytes (a row's "forall.0" and its digits) has lengths
// of one byte, which the writing pass puts down itself.
template <class Out, class Entries>
void parameters_field(Out& out, std::uint32_t field, const Entries& parameters) {
  for (const auto& [key, value] : parameters) {
    const std::size_t n = (key.empty() ? 0 : delimited_size(1, key.size())) +
                          (value.empty() ? 0 : delimited_size(2, value.size()));
    if constexpr (Out::kWrites) {
      if (field < 16 && n < 0x80) {
        char* p = out.position();
        *p++ = static_cast<char>(tag(field, kLengthDelimited));
        *p++ = static_cast<char>(n);
        p = put_short_string(p, 1, key);
        out.move_to(put_short_string(p, 2, value));
        continue;
      }
    }
    out.leaf(field, n, [&] {
      string_field(out, 1, key);
      string_field(out, 2, value);
    });
  }
}

// Walks a map's entries in order; the writing pass frees each entry once
// `put` has written it.
template <class Out, class Map, class Put>
void drain(Out&, Map& map, Put&& put) {
  if constexpr (Out::kWrites) {
    drain_into(map, put);
  } else {
    for (auto& [key, record] : map) put(key, record);
  }
}

// A LinearTerm: the id unless 0, the coefficient unless it is zero; its
// fields take at most 20 bytes, so its length is one byte.
std::size_t linear_term_fields_size(std::uint64_t id, std::uint64_t coefficient_bits) {
  return (id == 0 ? 0 : 1 + varint_size(id)) + (coefficient_bits == 0 ? 0 : 9);
}

constexpr std::size_t kLargestLinearTerm = 22;

std::size_t linear_term_size(std::uint32_t field, VariableID id, double c) {
  return delimited_size(field, linear_term_fields_size(id.value, bits_of(plus_zero(c))));
}

[[gnu::always_inline]] inline char* put_linear_term(char* p, std::uint32_t field, VariableID id, double c) {
  const std::uint64_t bits = bits_of(plus_zero(c));
  p = put_varint(p, tag(field, kLengthDelimited));
  *p++ = static_cast<char>(linear_term_fields_size(id.value, bits));
  if (id.value != 0) {
    *p++ = static_cast<char>(tag(1, kVarint));
    p = put_varint(p, id.value);
  }
  if (bits != 0) {
    *p++ = static_cast<char>(tag(2, kFixed64));
    p = put_fixed64(p, bits);
  }
  return p;
}

template <class Out>
void linear_term(Out& out, std::uint32_t field, VariableID id, double c) {
  if constexpr (Out::kWrites) {
    out.move_to(put_linear_term(out.position(), field, id, c));
  } else {
    out.add(linear_term_size(field, id, c));
  }
}

// The terms of a linear function in one tight loop each way: they are
// most of the bytes of a large model besides its variables.
template <class Out>
void put_linear(Out& out, const LinearTerms& terms) {
  std::optional<double> constant;
  if constexpr (Out::kWrites) {
    char* p = out.position();
    for (const auto& [key, c] : terms) {
      if (key.is_constant()) {
        constant = c;
        continue;
      }
      out.fault_ahead(p, kLargestLinearTerm);
      p = put_linear_term(p, 1, key.id(), c);
    }
    out.move_to(p);
  } else {
    std::size_t n = 0;
    for (const auto& [key, c] : terms) {
      if (key.is_constant()) {
        constant = c;
        continue;
      }
      n += linear_term_size(1, key.id(), c);
    }
    out.add(n);
  }
  if (constant) double_field(out, 2, plus_zero(*constant));
}

template <class Out>
void put_quadratic(Out& out, const QuadraticTerms& terms) {
  using Tag = QuadraticTermKey::Tag;
  out.packed_varints(1, [&terms](auto emit) {
    for (const auto& [key, c] : terms)
      if (key.tag() == Tag::Pair) emit(key.lower().value);
  });
  out.packed_varints(2, [&terms](auto emit) {
    for (const auto& [key, c] : terms)
      if (key.tag() == Tag::Pair) emit(key.upper().value);
  });
  out.packed_doubles(3, [&terms](auto emit) {
    for (const auto& [key, c] : terms)
      if (key.tag() == Tag::Pair) emit(c);
  });
  // The conversion creates the linear part at the first term of degree
  // below two, so a constant that reads as zero still leaves it present.
  bool has_linear = false;
  for (const auto& [key, c] : terms) has_linear |= key.tag() != Tag::Pair;
  if (!has_linear) return;
  out.message(4, [&] {
    std::optional<double> constant;
    for (const auto& [key, c] : terms) {
      if (key.tag() == Tag::Variable) linear_term(out, 1, key.lower(), c);
      if (key.tag() == Tag::Constant) constant = c;
    }
    if (constant) double_field(out, 2, plus_zero(*constant));
  });
}

template <class Out>
void put_polynomial(Out& out, const PolynomialTerms& terms) {
  for (const auto& [key, c] : terms) {
    const auto ids = key.ids();
    auto each_id = [&ids](auto emit) {
      for (auto id : ids) emit(id);
    };
    const std::size_t id_bytes = Measure::packed_varint_size(each_id);
    const double coefficient = plus_zero(c);
    const std::size_t n = (id_bytes == 0 ? 0 : delimited_size(1, id_bytes)) + (bits_of(coefficient) == 0 ? 0 : 9);
    out.leaf(1, n, [&] {
      out.packed_varints(1, each_id);
      double_field(out, 2, coefficient);
    });
  }
}

// The fields of a Function message; the writing pass then frees its terms.
template <class Out>
void put_function(Out& out, Function& f) {
  switch (f.kind()) {
    case Function::Kind::Zero:
      out.fixed64(1, bits_of(0.0));
      break;
    case Function::Kind::Constant:
      out.fixed64(1, bits_of(f.constant_value()));
      break;
    case Function::Kind::Linear:
      out.message(2, [&] { put_linear(out, *f.as_linear()); });
      break;
    case Function::Kind::Quadratic:
      out.message(3, [&] { put_quadratic(out, *f.as_quadratic()); });
      break;
    case Function::Kind::Polynomial:
      out.message(4, [&] { put_polynomial(out, *f.as_polynomial()); });
      break;
  }
  if constexpr (Out::kWrites) f = Function();
}

// A variable's fields from 2 to 4: those a block's elements share between
// their id and their subscripts.
template <class Out, class Record>
void put_variable_kind_to_name(Out& out, const Record& v) {
  out.varint(2, kind_number(v.kind));
  const double lower = plus_zero(v.bound.lower);
  const double upper = plus_zero(v.bound.upper);
  out.leaf(3, (bits_of(lower) == 0 ? 0 : 9) + (bits_of(upper) == 0 ? 0 : 9), [&] {
    double_field(out, 1, lower);
    double_field(out, 2, upper);
  });
  optional_string(out, 4, v.name);
}

// A variable's fields after its parameters, also shared by a block's elements.
template <class Out, class Record>
void put_variable_description_on(Out& out, const Record& v) {
  optional_string(out, 7, v.description);
  if (v.substituted_value) out.fixed64(8, bits_of(*v.substituted_value));
}

// `v`: a DecisionVariable, or a VariableElement read from its block.
template <class Out, class Record>
void put_variable(Out& out, const Record& v) {
  uint64_field(out, 1, v.id.value);
  put_variable_kind_to_name(out, v);
  subscripts_field(out, 5, v.subscripts);
  parameters_field(out, 6, v.parameters);
  put_variable_description_on(out, v);
}

// The bytes of `put` on `v`, through both passes; `put` opens no message
// whose length the writing pass would read back.
template <class Put>
std::string encoded_fields(const VariableElement& v, Put put) {
  std::vector<std::uint32_t> lengths;
  Measure measure(lengths);
  put(measure, v);
  std::string out(measure.size(), '\0');
  Write write(out.data(), lengths);
  put(write, v);
  if (!lengths.empty() || write.position() != out.data() + out.size())
    throw corvane::InternalError("the shared fields of a variable block were written with another length");
  return out;
}

// A block's elements as variable messages (field 2 of an instance), the
// same bytes as put_variable's: the fields every element shares are
// encoded once, from the first element, and each element adds only its
// id, subscripts and JSON text. Elements whose id, subscripts and text take
// as many bytes as the last one's have its sizes and its bytes but for
// those three: such an element is sized by a comparison and written as a
// copy of the last one written in full, patched. A block of 10^6 binaries
// then costs no measuring walk per element, and a few stores.
class BlockElementWriter {
 public:
  explicit BlockElementWriter(const VariableElement& first)
      : shared_head_(encoded_fields(first, [](auto& out, const VariableElement& v) { put_variable_kind_to_name(out, v); })),
        shared_tail_(encoded_fields(first, [](auto& out, const VariableElement& v) { put_variable_description_on(out, v); })),
        key_field_(key_field(first.parameters[0].first)) {}

  // The whole size of `e`'s field, its tag and length included. It must
  // come right before `e` is written, if it is.
  std::size_t size(const VariableElement& e) {
    const Widths widths{e.id.value == 0 ? 0 : varint_size(e.id.value), subscripts_size(e),
                        e.parameters[0].second.size()};
    if (widths != layout_.widths) lay_out(widths);
    return layout_.field;
  }

  // Writes `e` at `p`, which has room for size(e) bytes; returns where it
  // ends.
  char* write(char* p, const VariableElement& e) {
    if (last_.size() != layout_.field) return write_in_full(p, e);
    char* const start = p;
    p = put_raw(p, last_);
    if (e.id.value != 0) put_varint(start + layout_.id_at, e.id.value);
    char* q = start + layout_.subscripts_at;
    for (auto s : e.subscripts) q = put_varint(q, static_cast<std::uint64_t>(s));
    put_raw(start + layout_.text_at, e.parameters[0].second);
    return p;
  }

 private:
  // What sizes an element: the bytes of its id, of its packed subscripts
  // and of its text.
  struct Widths {
    std::size_t id = SIZE_MAX;
    std::size_t subscripts = 0;
    std::size_t text = 0;
    bool operator==(const Widths&) const = default;
  };
  // The sizes and offsets of every element of those widths.
  struct Layout {
    Widths widths;
    std::size_t entry = 0;  // the parameter's map entry
    std::size_t body = 0;   // the variable message
    std::size_t field = 0;  // all of it
    std::size_t id_at = 0;
    std::size_t subscripts_at = 0;
    std::size_t text_at = 0;
  };

  static std::size_t subscripts_size(const VariableElement& e) {
    std::size_t n = 0;
    for (auto s : e.subscripts) n += varint_size(static_cast<std::uint64_t>(s));
    return n;
  }

  void lay_out(const Widths& w) {
    Layout l;
    l.widths = w;
    l.entry = key_field_.size() + (w.text == 0 ? 0 : delimited_size(2, w.text));
    l.body = (w.id == 0 ? 0 : 1 + w.id) + shared_head_.size() +
             (w.subscripts == 0 ? 0 : delimited_size(5, w.subscripts)) + delimited_size(6, l.entry) +
             shared_tail_.size();
    l.field = 1 + varint_size(l.body) + l.body;
    layout_ = l;
    last_.clear();  // the next element is written in full
  }

  char* write_in_full(char* p, const VariableElement& e) {
    char* const start = p;
    p = put_varint(p, tag(2, kLengthDelimited));
    p = put_varint(p, layout_.body);
    if (e.id.value != 0) {
      p = put_varint(p, tag(1, kVarint));
      layout_.id_at = static_cast<std::size_t>(p - start);
      p = put_varint(p, e.id.value);
    }
    p = put_raw(p, shared_head_);
    if (layout_.widths.subscripts != 0) {
      p = put_varint(p, tag(5, kLengthDelimited));
      p = put_varint(p, layout_.widths.subscripts);
    }
    layout_.subscripts_at = static_cast<std::size_t>(p - start);
    for (auto s : e.subscripts) p = put_varint(p, static_cast<std::uint64_t>(s));
    p = put_varint(p, tag(6, kLengthDelimited));
    p = put_varint(p, layout_.entry);
    p = put_raw(p, key_field_);
    const std::string_view text = e.parameters[0].second;
    if (!text.empty()) {
      p = put_varint(p, tag(2, kLengthDelimited));
      p = put_varint(p, text.size());
    }
    layout_.text_at = static_cast<std::size_t>(p - start);
    p = put_raw(p, text);
    p = put_raw(p, shared_tail_);
    if (static_cast<std::size_t>(p - start) != layout_.field)
      throw corvane::InternalError("a variable block's element was written with another length than it was sized with");
    last_.assign(start, layout_.field);
    return p;
  }

  // The entry's key field, the same for every element; none for an empty key.
  static std::string key_field(std::string_view key) {
    if (key.empty()) return {};
    std::string out(delimited_size(1, key.size()), '\0');
    char* p = put_varint(out.data(), tag(1, kLengthDelimited));
    p = put_varint(p, key.size());
    put_raw(p, key);
    return out;
  }

  std::string shared_head_;
  std::string shared_tail_;
  std::string key_field_;
  Layout layout_;
  // The bytes of the last element written in full, of layout_'s widths;
  // empty until one is (no element's field is empty).
  std::string last_;
};

// Hands each element of `block` to `f` with the block's writer.
template <class F>
void for_each_block_element(const VariableBlock& block, F&& f) {
  std::optional<BlockElementWriter> writer;
  block.for_each([&](const VariableElement& e) {
    if (!writer) writer.emplace(e);
    f(*writer, e);
  });
}

// Every variable in id order, a block's elements read from the block; the
// writing pass then frees them.
template <class Out>
void put_variables(Out& out, VariableMap& variables) {
  variables.walk([&](const auto& entry) { out.message(2, [&] { put_variable(out, entry.second); }); },
                 [&](const VariableBlock& block) {
                   for_each_block_element(block, [&](BlockElementWriter& writer, const VariableElement& e) {
                     const std::size_t size = writer.size(e);
                     if constexpr (Out::kWrites) {
                       out.fault_ahead(out.position(), size);
                       out.move_to(writer.write(out.position(), e));
                     } else {
                       out.add(size);
                     }
                   });
                 });
  if constexpr (Out::kWrites) variables.clear();
}

template <class Out>
void put_constraint(Out& out, Constraint& c) {
  uint64_field(out, 1, c.id.value);
  out.varint(2, c.equality == Equality::EqualToZero ? 1 : 2);
  out.message(3, [&] { put_function(out, c.function); });
  parameters_field(out, 5, c.parameters);
  optional_string(out, 6, c.name);
  optional_string(out, 7, c.description);
  subscripts_field(out, 8, c.subscripts);
}

// At most the bytes of a constraint as field 4 of an instance, from sizes
// alone, without the measuring walk; the largest size_t for a function
// that is neither linear nor a constant (it is measured instead). Each
// message's head counts a tag byte and a length of five.
std::size_t constraint_size_bound(const Constraint& c) {
  constexpr std::size_t kHead = 6;
  std::size_t n = kHead + 11 + 2 + kHead;
  switch (c.function.kind()) {
    case Function::Kind::Zero:
    case Function::Kind::Constant:
      n += 9;
      break;
    case Function::Kind::Linear:
      n += kHead + c.function.as_linear()->size() * kLargestLinearTerm + 9;
      break;
    default:
      return SIZE_MAX;
  }
  for (const auto& [key, value] : c.parameters) n += kHead + 2 * kHead + key.size() + value.size();
  if (c.name) n += kHead + c.name->size();
  if (c.description) n += kHead + c.description->size();
  return n + kHead + 10 * c.subscripts.size();
}

template <class Out>
void put_removed_constraint(Out& out, RemovedConstraint& r) {
  out.message(1, [&] { put_constraint(out, r.constraint); });
  string_field(out, 2, r.removed_reason);
  parameters_field(out, 3, r.removed_reason_parameters);
}

template <class Out>
void put_named_function(Out& out, NamedFunction& nf) {
  uint64_field(out, 1, nf.id.value);
  out.message(2, [&] { put_function(out, nf.function); });
  subscripts_field(out, 3, nf.subscripts);
  parameters_field(out, 4, nf.parameters);
  optional_string(out, 5, nf.name);
  optional_string(out, 6, nf.description);
}

template <class Out, class Ids>
void id_list(Out& out, std::uint32_t field, const Ids& ids) {
  out.packed_varints(field, [&ids](auto emit) {
    for (auto id : ids) emit(id.value);
  });
}

template <class Out>
void put_hints(Out& out, const ConstraintHints& hints) {
  for (const auto& h : hints.one_hot_constraints) {
    out.message(2, [&] {
      uint64_field(out, 1, h.constraint_id.value);
      id_list(out, 2, h.decision_variables);
    });
  }
  for (const auto& h : hints.sos1_constraints) {
    out.message(3, [&] {
      uint64_field(out, 1, h.binary_constraint_id.value);
      id_list(out, 2, h.big_m_constraint_ids);
      id_list(out, 3, h.decision_variables);
    });
  }
}

// The fields of an Instance; `variables` puts the decision variables
// (field 2) in their place, `constraints` the constraints (field 4).
template <class Out, class Variables, class Constraints>
void put_instance(Out& out, Instance& instance, Variables&& variables, Constraints&& constraints) {
  if (instance.description) out.encoded(1, *instance.description);
  variables();
  out.message(3, [&] { put_function(out, instance.objective); });
  constraints();
  out.varint(5, instance.sense == Sense::Minimize ? 1 : 2);
  if (instance.parameters) out.encoded(6, *instance.parameters);
  out.message(7, [&] { put_hints(out, instance.constraint_hints); });
  if constexpr (Out::kWrites) instance.constraint_hints = ConstraintHints();
  drain(out, instance.removed_constraints,
        [&](ConstraintID, RemovedConstraint& r) { out.message(8, [&] { put_removed_constraint(out, r); }); });
  drain(out, instance.decision_variable_dependency, [&](VariableID id, Function& f) {
    out.message(9, [&] {
      uint64_field(out, 1, id.value);
      out.message(2, [&] { put_function(out, f); });
    });
  });
  drain(out, instance.named_functions,
        [&](NamedFunctionID, NamedFunction& nf) { out.message(10, [&] { put_named_function(out, nf); }); });
}

template <class Out>
void put_instance(Out& out, Instance& instance) {
  put_instance(
      out, instance, [&] { put_variables(out, instance.decision_variables); },
      [&] {
        drain(out, instance.constraints,
              [&](ConstraintID, Constraint& c) { out.message(4, [&] { put_constraint(out, c); }); });
      });
}

// The protobuf encoding cannot describe a message of 2 GiB or more.
void check_encodable(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw MessageTooLarge();
}

// Measures `record` with `put`, asks for the buffer, then writes.
template <class Record, class Put>
void encode_with(Record& record, EncodeBuffer buffer, Put put) {
  std::vector<std::uint32_t> lengths;
  Measure measure(lengths);
  put(measure, record);
  const std::size_t size = measure.size();
  check_encodable(size);
  char* out = buffer(size);
  Write write(out, lengths, out + size);
  put(write, record);
  if (write.position() != out + size)
    throw corvane::InternalError("encoded length of a zelqa.v1 record differs from its measured length");
}

// The room first asked for per variable and per constraint, beyond the
// other parts: a named binary with one subscript and its parameter takes
// about 50 bytes, a row of a family with a few terms, its subscripts and
// parameters about 100. A wrong guess costs a growth, or a shrink at the
// end, not a copy of the bytes where the buffer is a large allocation (it
// is then remapped).
constexpr std::size_t kVariableGuess = 64;
constexpr std::size_t kConstraintGuess = 128;
// The largest bound of a constraint written in one pass.
constexpr std::size_t kLengthsAfterLargest = 4096;

// The instance into a growing buffer: the parts other than the variables
// and the constraints are measured in one pass; each variable and each
// constraint is then measured and written at once, while its record is in
// cache, the buffer growing whenever the next one and the measured parts
// still to come do not fit.
void encode_growing(Instance& record, GrowingBuffer& buffer) {
  std::vector<std::uint32_t> lengths;
  Measure measure(lengths);
  put_instance(measure, record, [] {}, [] {});
  const std::size_t rest = measure.size();
  check_encodable(rest);
  // No encodable record needs more than INT_MAX bytes; asking for more
  // could fail for want of address space where the bytes would fit.
  constexpr auto kLargest = static_cast<std::size_t>(INT_MAX);
  const double guess = static_cast<double>(rest) +
                       static_cast<double>(record.decision_variables.size()) * kVariableGuess +
                       static_cast<double>(record.constraints.size()) * kConstraintGuess;
  std::size_t capacity = guess < static_cast<double>(kLargest) ? static_cast<std::size_t>(guess) : kLargest;
  char* base = buffer.reserve(capacity, 0);
  Write write(base, lengths, base + capacity);
  // The bytes of the records written one at a time so far.
  std::size_t one_by_one = 0;
  // Room for up to `n` more bytes of one record and for every measured
  // part not yet written, faulted in.
  auto room_for = [&](std::size_t n) __attribute__((always_inline)) {
    if (rest + one_by_one + n > capacity) {
      const std::size_t used = static_cast<std::size_t>(write.position() - base);
      capacity = std::max(rest + one_by_one + n, std::min(capacity + capacity / 2, kLargest));
      base = buffer.reserve(capacity, used);
      write.rebase(base + used, base + capacity);
    }
    write.fault_ahead(write.position(), n);
  };
  // The same for a record of exactly `n` bytes, which they then count.
  auto make_room = [&](std::size_t n) __attribute__((always_inline)) {
    check_encodable(rest + one_by_one + n);
    room_for(n);
    one_by_one += n;
  };
  std::vector<std::uint32_t> one_lengths;
  // A record of field `field`, measured and written at once.
  auto put_one = [&](std::uint32_t field, auto& item, auto put) {
    one_lengths.clear();
    Measure one(one_lengths);
    one.message(field, [&] { put(one, item); });
    make_room(one.size());
    Write out(write, one_lengths);
    out.message(field, [&] { put(out, item); });
    write.resume(out);
  };
  put_instance(
      write, record,
      [&] {
        record.decision_variables.walk(
            [&](const auto& entry) {
              put_one(2, entry.second, [](auto& out, const DecisionVariable& v) { put_variable(out, v); });
            },
            [&](const VariableBlock& block) {
              for_each_block_element(block, [&](BlockElementWriter& writer, const VariableElement& e) {
                make_room(writer.size(e));
                write.move_to(writer.write(write.position(), e));
              });
            });
        record.decision_variables.clear();
      },
      [&] {
        const std::vector<std::uint32_t> no_lengths;
        drain_into(record.constraints, [&](ConstraintID, Constraint& c) {
          // A row of a few terms is written in one pass, its lengths after
          // its fields: measuring it first was about a third of its
          // encoding. A larger one (whose fields a late length would move
          // far) and one near the size limit are measured first.
          const std::size_t bound = constraint_size_bound(c);
          if (bound > kLengthsAfterLargest || rest + one_by_one + bound > kLargest) {
            put_one(4, c, [](auto& out, Constraint& r) { put_constraint(out, r); });
            return;
          }
          room_for(bound);
          const char* const start = write.position();
          Write out(write, no_lengths);
          out.write_lengths_after();
          out.message(4, [&] { put_constraint(out, c); });
          write.resume(out);
          one_by_one += static_cast<std::size_t>(write.position() - start);
        });
      });
  const std::size_t size = static_cast<std::size_t>(write.position() - base);
  if (size != rest + one_by_one)
    throw corvane::InternalError("encoded length of a zelqa.v1 record differs from its measured length");
  buffer.finish(size);
}

// The conversion writes the parameter values through plus_zero; doing it
// first lets both passes size the stored message as it will be written.
void zero_signs_of_parameters(Instance& record) {
  if (!record.parameters) return;
  for (auto& e : *record.parameters->mutable_values()) e.set_value(plus_zero(e.value()));
}

}  // namespace

void encode_record(Instance&& record, EncodeBuffer buffer) {
  zero_signs_of_parameters(record);
  encode_with(record, buffer, [](auto& out, Instance& r) { put_instance(out, r); });
}

void encode_record(Instance&& record, GrowingBuffer& buffer) {
  zero_signs_of_parameters(record);
  encode_growing(record, buffer);
}

void encode_record(Function&& record, EncodeBuffer buffer) {
  encode_with(record, buffer, [](auto& out, Function& r) { put_function(out, r); });
}

void encode_record(DecisionVariable&& record, EncodeBuffer buffer) {
  encode_with(record, buffer, [](auto& out, DecisionVariable& r) { put_variable(out, r); });
}

void encode_record(Constraint&& record, EncodeBuffer buffer) {
  encode_with(record, buffer, [](auto& out, Constraint& r) { put_constraint(out, r); });
}

}  // namespace zelqa
