// Equality and hashing of evaluated values.
#include "corvane_zelqa_compiler/values/value_equality.h"

#include <optional>
#include <vector>

#include "corvane_model/delayed_array_compare.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::compiler {

namespace {

// Decides whether two evaluated values have the same structure, and writes that structure to a
// hash stream. EqWalk and HashWalk keep their own work stack for operands stored inside a value,
// and recurse for lambdas, dictionaries, arrays and sets. A lambda is handled by applying it to a
// fresh quoted variable and walking the resulting body one level deeper. The two halves must
// change together: whatever equality ignores must stay out of the hash, or equal values would hash
// differently.
constexpr std::size_t kCompareStackReserve = 256 * 1024;

// Only recursion uses the call stack, so this runs where recursion enters: at each walk, lambda
// and set. It throws while the reserve is still free, which turns an overflow into an ordinary
// error.
void check_compare_stack() {
  if (stack_nearly_exhausted(kCompareStackReserve))
    throw InternalError("an evaluated value nested too deeply to compare or hash with the remaining stack");
}

// The level serves as the variable's name: two quoted variables are equal exactly when their
// levels are. At level 0, x -> y -> x yields variable 0 and x -> y -> y yields variable 1, so the
// two lambdas differ.
EvalValue fresh_variable(std::uint64_t level) { return EvalValue::neutral(fv::quoted_var(level)); }

// The next key from position `pos` on that the dictionary holds, advancing
// `pos` past it. A keys array may list keys outside the membership (a
// dictionary combined with one lacking some of its keys); they have no value
// and are passed over.
std::optional<model::DictKey> next_member_key(const DictValue& d, std::uint64_t& pos) {
  while (pos < d.size()) {
    // The position moves on before the membership test, so the next call starts after the returned
    // key. With keys [a, b, c] and b not held, the calls return a (pos 1), c (pos 3), then
    // nothing.
    const model::ArrayIndex index{pos++};
    model::DictKey k = d.keys().call_element(model::IndexView(index.data(), index.size()));
    if (d.contains_key(k)) return k;
  }
  return std::nullopt;
}

// The entries walked in step: equal keys with equal values, in order.
bool dict_eq(const DictValue& a, const DictValue& b, std::uint64_t level) {
  // Each side has its own cursor because the two may skip different numbers of keys. For the same
  // reason the sizes are not compared up front: size() also counts keys that are not held.
  std::uint64_t pa = 0;
  std::uint64_t pb = 0;
  while (true) {
    const std::optional<model::DictKey> ka = next_member_key(a, pa);
    const std::optional<model::DictKey> kb = next_member_key(b, pb);
    // Equal only if both sides run out in the same round. For {a: 1} and {a: 1, b: 2} the second
    // round finds nothing on the left and b on the right, so the answer is false.
    if (!ka || !kb) return !ka && !kb;
    if (!(*ka == *kb)) return false;
    if (!value_eq(a.get(*ka), b.get(*kb), level)) return false;
  }
}

// Compares everything in two neutral nodes except the operands themselves. The operand counts are
// checked here, so the caller may index both lists with one bound.
bool neutral_fields_eq(const FunctionValueNode& a, const FunctionValueNode& b) {
  if (a.kind != b.kind || a.op != b.op || a.side != b.side || a.operands.size() != b.operands.size()) return false;
  switch (a.kind) {
    case FunctionValueKind::QuotedVar:
      return a.level == b.level;
    case FunctionValueKind::ShapeOp:
      return a.shape_op == b.shape_op;
    case FunctionValueKind::Roll:
      return a.axis == b.axis;
    case FunctionValueKind::LogicalOp:
      // With at least one side null, comparing the pointers gives true only when both are null,
      // and equals is never called through a null handle.
      if (!a.deferred || !b.deferred) return a.deferred.get() == b.deferred.get();
      return a.deferred->equals(*b.deferred);
    default:
      return true;
  }
}

// Works through pending pairs on an explicit stack, so deeply nested tuples cost no call stack.
// The pairs are plain pointers: push only operands that live inside a value outliving the walk.
// Values made during the walk, such as lambda bodies and array elements, go through a nested
// value_eq instead.
class EqWalk {
 public:
  explicit EqWalk(std::uint64_t level) : level_(level) {}

  bool run(const EvalValue& a, const EvalValue& b) {
    check_compare_stack();
    stack_.push_back({&a, &b});
    while (!stack_.empty()) {
      const Pair p = stack_.back();
      stack_.pop_back();
      // The first difference ends the walk and leaves the remaining pairs on the stack, so a walk
      // serves one comparison; value_eq makes a new one each time.
      if (!step(*p.a, *p.b)) return false;
    }
    return true;
  }

 private:
  struct Pair {
    const EvalValue* a;
    const EvalValue* b;
  };

  // Present on one side only is a difference, reported by clearing `ok`; absent on both sides is
  // equal and pushes nothing. `ok` is never set back to true, so several calls can share it.
  void push_optional(const std::optional<EvalValue>& a, const std::optional<EvalValue>& b, bool& ok) {
    if (a.has_value() != b.has_value()) {
      ok = false;
      return;
    }
    if (a) stack_.push_back({&*a, &*b});
  }

  bool step(const EvalValue& a, const EvalValue& b) {
    // Past this line both values have the same kind, which is what lets each case read `b` by the
    // kind of `a`.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
      case ValueKind::Constant:
        return model::numbers_equal(a.as<ValueKind::Constant>(), b.as<ValueKind::Constant>());
      case ValueKind::Bool:
        return a.as<ValueKind::Bool>() == b.as<ValueKind::Bool>();
      case ValueKind::Lam:
        return lambda_eq(a.as<ValueKind::Lam>(), b.as<ValueKind::Lam>(), level_);
      case ValueKind::String:
        return a.as<ValueKind::String>() == b.as<ValueKind::String>();
      case ValueKind::Tuple: {
        // Every value equals itself, so two shares of one node are equal.
        if (a.as<ValueKind::Tuple>().node.get() == b.as<ValueKind::Tuple>().node.get()) return true;
        const auto& x = a.as<ValueKind::Tuple>().items();
        const auto& y = b.as<ValueKind::Tuple>().items();
        if (x.size() != y.size()) return false;
        // Pushed from last to first so that component 0 is popped and compared first. The size
        // check above keeps y[i] in range.
        for (std::size_t i = x.size(); i-- > 0;) stack_.push_back({&x[i], &y[i]});
        return true;
      }
      case ValueKind::Dict:
        return dict_eq(a.as<ValueKind::Dict>(), b.as<ValueKind::Dict>(), level_);
      case ValueKind::Comparison: {
        const auto& x = a.as<ValueKind::Comparison>();
        const auto& y = b.as<ValueKind::Comparison>();
        if (x.node.get() == y.node.get()) return true;
        if (x.op() != y.op()) return false;
        stack_.push_back({&x.rhs(), &y.rhs()});
        stack_.push_back({&x.lhs(), &y.lhs()});
        return true;
      }
      case ValueKind::Tensor:
        // Elements are compared at the unchanged level, since an array binds no variable.
        return model::delayed_arrays_equal(a.as<ValueKind::Tensor>(), b.as<ValueKind::Tensor>(),
                                           [&](const EvalValue& x, const EvalValue& y) {
                                             return value_eq(x, y, level_);
                                           });
      case ValueKind::JaggedArray:
        return model::jagged_arrays_equal(a.as<ValueKind::JaggedArray>(), b.as<ValueKind::JaggedArray>(),
                                          [&](const EvalValue& x, const EvalValue& y) {
                                            return value_eq(x, y, level_);
                                          });
      case ValueKind::Function:
        return a.as<ValueKind::Function>() == b.as<ValueKind::Function>();
      case ValueKind::Slice: {
        const auto& x = a.as<ValueKind::Slice>();
        const auto& y = b.as<ValueKind::Slice>();
        bool ok = true;
        // Pushed in reverse, so start is compared first, then stop, then step. If `ok` comes back
        // false, the pairs already pushed are never looked at.
        push_optional(x.step(), y.step(), ok);
        push_optional(x.stop(), y.stop(), ok);
        push_optional(x.start(), y.start(), ok);
        return ok;
      }
      case ValueKind::Set:
        return set_value_eq(a.as<ValueKind::Set>(), b.as<ValueKind::Set>(), level_);
      case ValueKind::Option: {
        const auto& x = a.as<ValueKind::Option>();
        const auto& y = b.as<ValueKind::Option>();
        if (x.has_value() != y.has_value()) return false;
        if (x.has_value()) stack_.push_back({&x.value(), &y.value()});
        return true;
      }
      case ValueKind::Neutral: {
        const FunctionValueNode& x = neutral_node(a);
        const FunctionValueNode& y = neutral_node(b);
        if (&x == &y) return true;
        if (!neutral_fields_eq(x, y)) return false;
        for (std::size_t i = x.operands.size(); i-- > 0;) stack_.push_back({&x.operands[i], &y.operands[i]});
        return true;
      }
      // Being of the same kind is enough: nothing else about two errors is compared, and HashWalk
      // likewise writes only their kind.
      case ValueKind::Error:
        return true;
    }
    throw InternalError("an evaluated value of an unknown kind");
  }

  std::uint64_t level_;
  std::vector<Pair> stack_;
};

// Leading words keep key shapes apart: 0 for a single key, 1 for a tuple, and within a component 0
// for an integer, 1 for text. The key 5 writes 0, 0, 5, while the one-component tuple of 5 writes
// 1, 1, 0, 5.
void hash_key(model::HashStream& s, const model::DictKey& key) {
  auto component = [&](const model::PrimValue& p) {
    if (p.is_integer()) {
      s.word(0);
      s.word(static_cast<std::uint64_t>(std::get<std::int64_t>(p.v)));
    } else {
      s.word(1);
      s.str(std::get<std::string>(p.v));
    }
  };
  if (const auto* prim = std::get_if<model::PrimValue>(&key.v)) {
    s.word(0);
    component(*prim);
    return;
  }
  const auto& components = std::get<model::DictKey::Tuple>(key.v).components;
  s.word(1);
  s.word(components.size());
  for (const auto& c : components) component(c);
}

// Writes a value in prefix order: kind, own fields, then operands from left to right. As in
// EqWalk, the stack holds pointers, so only operands stored in the value may be pushed;
// temporaries are hashed by a nested call before they go away.
class HashWalk {
 public:
  HashWalk(model::HashStream& s, std::uint64_t depth) : s_(s), depth_(depth) {}

  void run(const EvalValue& v) {
    check_compare_stack();
    stack_.push_back(Task{&v, 0});
    while (!stack_.empty()) {
      const Task t = stack_.back();
      stack_.pop_back();
      if (t.v == nullptr) {
        s_.word(t.word);
      } else {
        step(*t.v);
      }
    }
  }

 private:
  // A task is either a value to walk or a bare word to write. The bare words let a presence mark
  // land between two operands, after everything the first one writes.
  struct Task {
    const EvalValue* v;  // nullptr: write `word`
    std::uint64_t word;
  };
  using Seq = std::vector<Task>;

  // Takes the tasks in the order they should be written and pushes them reversed, because the
  // stack pops the last one first.
  void push(const Seq& q) {
    for (auto it = q.rbegin(); it != q.rend(); ++it) stack_.push_back(*it);
  }
  // The mark 0 or 1 keeps the three slice positions apart. A slice with only a stop writes 0, then
  // 1 and the stop, then 0; with only a start it writes 1 and the start, then 0, 0.
  static void optional_items(Seq& q, const std::optional<EvalValue>& o) {
    if (!o) {
      q.push_back(Task{nullptr, 0});
      return;
    }
    q.push_back(Task{nullptr, 1});
    q.push_back(Task{&*o, 0});
  }

  void step(const EvalValue& v) {
    s_.word(static_cast<std::uint64_t>(v.kind()));
    switch (v.kind()) {
      case ValueKind::Constant:
        // hash_number must write the same for any two numbers that numbers_equal accepts, or equal
        // constants would hash differently.
        model::hash_number(s_, v.as<ValueKind::Constant>());
        return;
      case ValueKind::Bool:
        s_.byte(v.as<ValueKind::Bool>() ? 1 : 0);
        return;
      case ValueKind::Lam: {
        check_compare_stack();
        // Must use the same scheme as lambda_eq, so lambdas with equal bodies hash alike. The body
        // is a local, so it is hashed right here; a pushed pointer to it would dangle.
        const EvalValue body = v.as<ValueKind::Lam>().apply(fresh_variable(depth_));
        hash_value(body, s_, depth_ + 1);
        return;
      }
      case ValueKind::String:
        s_.str(v.as<ValueKind::String>());
        return;
      case ValueKind::Tuple: {
        const auto& items = v.as<ValueKind::Tuple>().items();
        // Without the length, a pair of (1) and 2 would write the same stream as a one-component
        // tuple holding (1, 2).
        s_.word(items.size());
        for (std::size_t i = items.size(); i-- > 0;) stack_.push_back(Task{&items[i], 0});
        return;
      }
      case ValueKind::Dict: {
        // The entries equality walks: the held keys and their values.
        const DictValue& d = v.as<ValueKind::Dict>();
        // The count has to precede the entries, hence two passes over the keys. It counts held
        // keys only: keys [a, b] with b not held give 1, the same as keys [a], and dict_eq can
        // call those two equal.
        std::uint64_t count = 0;
        d.keys().for_each([&](model::DictKey&& key) { count += d.contains_key(key) ? 1 : 0; });
        s_.word(count);
        d.keys().for_each([&](model::DictKey&& key) {
          if (!d.contains_key(key)) return;
          hash_key(s_, key);
          hash_value(d.get(key), s_, depth_);
        });
        return;
      }
      case ValueKind::Comparison: {
        const auto& c = v.as<ValueKind::Comparison>();
        s_.word(static_cast<std::uint64_t>(c.op()));
        stack_.push_back(Task{&c.rhs(), 0});
        stack_.push_back(Task{&c.lhs(), 0});
        return;
      }
      case ValueKind::Tensor: {
        const TensorValue& t = v.as<ValueKind::Tensor>();
        // The rank and lengths come first, so a 2 by 3 and a 3 by 2 array with the same six
        // elements write different streams.
        s_.word(t.ndim());
        for (const std::uint64_t len : t.shape()) s_.word(len);
        t.for_each([&](EvalValue&& element) { hash_value(element, s_, depth_); });
        return;
      }
      case ValueKind::JaggedArray:
        model::hash_delayed_jagged(v.as<ValueKind::JaggedArray>(), s_,
                                   [&](model::HashStream& s, const EvalValue& leaf) { hash_value(leaf, s, depth_); });
        return;
      case ValueKind::Function:
        hash_function(s_, v.as<ValueKind::Function>());
        return;
      case ValueKind::Slice: {
        const auto& x = v.as<ValueKind::Slice>();
        Seq q;
        optional_items(q, x.start());
        optional_items(q, x.stop());
        optional_items(q, x.step());
        push(q);
        return;
      }
      case ValueKind::Set:
        hash_set_value(v.as<ValueKind::Set>(), s_, depth_);
        return;
      case ValueKind::Option: {
        const auto& o = v.as<ValueKind::Option>();
        if (!o.has_value()) {
          s_.word(0);
          return;
        }
        s_.word(1);
        stack_.push_back(Task{&o.value(), 0});
        return;
      }
      case ValueKind::Neutral: {
        const FunctionValueNode& n = neutral_node(v);
        s_.word(static_cast<std::uint64_t>(n.kind));
        s_.word(n.op);
        s_.word(static_cast<std::uint64_t>(n.side));
        switch (n.kind) {
          case FunctionValueKind::QuotedVar:
            s_.word(n.level);
            break;
          case FunctionValueKind::ShapeOp:
            s_.word(static_cast<std::uint64_t>(n.shape_op.kind));
            // Equality compares the whole shape_op, while the axis is hashed for LenAt only.
            // Leaving a field out can at worst make unequal values collide.
            if (n.shape_op.kind == ast::ShapeOp::Kind::LenAt) s_.word(n.shape_op.axis.inner);
            break;
          case FunctionValueKind::Roll:
            // The mark separates no axis, written as 0, from axis 0, written as 1, 0.
            s_.word(n.axis ? 1 : 0);
            if (n.axis) s_.word(*n.axis);
            break;
          case FunctionValueKind::LogicalOp:
            if (n.deferred) {
              // A deferred operand can hash only into a Hasher, not into this stream, so it gets
              // its own and its digest goes in as one word.
              Hasher h;
              n.deferred->hash(h);
              s_.word(h.finish());
            }
            break;
          default:
            break;
        }
        s_.word(n.operands.size());
        for (std::size_t i = n.operands.size(); i-- > 0;) stack_.push_back(Task{&n.operands[i], 0});
        return;
      }
      case ValueKind::Error:
        return;
    }
    throw InternalError("an evaluated value of an unknown kind");
  }

  model::HashStream& s_;
  std::uint64_t depth_;
  std::vector<Task> stack_;
};

// Turns an unset function into an internal error instead of reading an empty optional.
const Lambda& set_fun(const SetNode& n) {
  if (!n.fun) throw InternalError("a set value without its function");
  return *n.fun;
}

}  // namespace

bool value_eq(const EvalValue& a, const EvalValue& b, std::uint64_t level) { return EqWalk(level).run(a, b); }

// Both lambdas get the same variable, so x -> x + 1 and y -> y + 1 produce the same body and are
// equal. `level` must not already be in use by a variable free in either lambda, or the parameter
// could not be told from it; hence level + 1 for the bodies.
bool lambda_eq(const Lambda& a, const Lambda& b, std::uint64_t level) {
  check_compare_stack();
  const EvalValue x = a.apply(fresh_variable(level));
  const EvalValue y = b.apply(fresh_variable(level));
  return value_eq(x, y, level + 1);
}

bool function_value_eq(const FunctionValue& a, const FunctionValue& b, std::uint64_t level) {
  return value_eq(EvalValue::neutral(a), EvalValue::neutral(b), level);
}

// Compares descriptions, not members: the range from 0 to 3 is unequal to a set built from an
// array of the same numbers, because the kinds differ. Nested sets recurse on the call stack,
// hence the check.
bool set_value_eq(const SetValue& a, const SetValue& b, std::uint64_t level) {
  check_compare_stack();
  const SetNode& x = node_of(a);
  const SetNode& y = node_of(b);
  if (&x == &y) return true;
  if (x.kind != y.kind) return false;
  auto sets_eq = [&] {
    if (x.sets.size() != y.sets.size()) return false;
    for (std::size_t i = 0; i < x.sets.size(); ++i)
      if (!set_value_eq(x.sets[i], y.sets[i], level)) return false;
    return true;
  };
  switch (x.kind) {
    case SetKind::FromTensor:
      if (!x.tensor || !y.tensor) throw InternalError("a set value without its array");
      return model::delayed_arrays_equal(*x.tensor, *y.tensor,
                                         [&](const EvalValue& p, const EvalValue& q) { return value_eq(p, q, level); });
    case SetKind::FromJaggedArray:
      if (!x.jagged || !y.jagged) throw InternalError("a set value without its jagged array");
      return model::jagged_arrays_equal(*x.jagged, *y.jagged,
                                        [&](const EvalValue& p, const EvalValue& q) { return value_eq(p, q, level); });
    case SetKind::Range:
      return x.start == y.start && x.end == y.end;
    case SetKind::Map:
    case SetKind::Filter:
      // The functions are compared at the level of the set itself; lambda_eq raises it for their
      // bodies only, so the inner sets keep the same level.
      return lambda_eq(set_fun(x), set_fun(y), level) && sets_eq();
    case SetKind::FlatMap:
      return lambda_eq(set_fun(x), set_fun(y), level) && sets_eq() && x.codomain_to_set == y.codomain_to_set;
    case SetKind::Product:
    case SetKind::Enumerate:
    case SetKind::Unique:
    case SetKind::Intersect:
    case SetKind::Union:
    case SetKind::Diff:
    case SetKind::SymmetricDiff:
      return sets_eq();
  }
  throw InternalError("a set value of an unknown kind");
}

void hash_value(const EvalValue& v, model::HashStream& s, std::uint64_t depth) { HashWalk(s, depth).run(v); }

// Adapts the Hasher to a stream, so both overloads write the same sequence.
void hash_value(const EvalValue& v, Hasher& h, std::uint64_t depth) {
  model::HasherStream s(h);
  hash_value(v, s, depth);
}

// Follows set_value_eq case by case, and a field added to one belongs in the other. Equal sets
// hash alike only when hashed from the same depth, since the depth ends up in the quoted variables
// of their functions.
void hash_set_value(const SetValue& set, model::HashStream& s, std::uint64_t depth) {
  check_compare_stack();
  const SetNode& n = node_of(set);
  s.word(static_cast<std::uint64_t>(n.kind));
  auto fun = [&] {
    const EvalValue body = set_fun(n).apply(fresh_variable(depth));
    hash_value(body, s, depth + 1);
  };
  auto sets = [&] {
    // The count marks where the list ends, so a product of products cannot run together with a
    // flatter one.
    s.word(n.sets.size());
    for (const SetValue& inner : n.sets) hash_set_value(inner, s, depth);
  };
  switch (n.kind) {
    case SetKind::FromTensor: {
      if (!n.tensor) throw InternalError("a set value without its array");
      // Wrapping the array as a value reuses the tensor case of HashWalk, including its shape
      // words.
      hash_value(EvalValue::tensor(*n.tensor), s, depth);
      return;
    }
    case SetKind::FromJaggedArray:
      if (!n.jagged) throw InternalError("a set value without its jagged array");
      hash_value(EvalValue::jagged(*n.jagged), s, depth);
      return;
    case SetKind::Range:
      s.word(n.start);
      s.word(n.end);
      return;
    case SetKind::Map:
    case SetKind::Filter:
      fun();
      sets();
      return;
    case SetKind::FlatMap: {
      fun();
      sets();
      // Absent evidence writes nothing; present evidence goes in as one digest word, as with a
      // deferred operand.
      if (n.codomain_to_set) {
        Hasher h;
        n.codomain_to_set->hash(h);
        s.word(h.finish());
      }
      return;
    }
    case SetKind::Product:
    case SetKind::Enumerate:
    case SetKind::Unique:
    case SetKind::Intersect:
    case SetKind::Union:
    case SetKind::Diff:
    case SetKind::SymmetricDiff:
      sets();
      return;
  }
  throw InternalError("a set value of an unknown kind");
}

// Equal values give equal hashes, but not the reverse, so a match still has to be confirmed with
// value_eq.
std::uint64_t value_hash(const EvalValue& v) {
  Hasher h;
  hash_value(v, h);
  return h.finish();
}

}  // namespace corvane::compiler
