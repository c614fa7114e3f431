#include "corvane_constraint_detection/mapping/member_variable_reads.h"

#include <absl/container/inlined_vector.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/children.h"
#include "corvane_ast/pattern_ops.h"
#include "corvane_constraint_detection/mapping/direct_variable_term.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/operations/lambda_pattern.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"

namespace corvane::detection {

// The reads' own types, named (not file-local) since MemberVariableReads
// holds them.
namespace member_reads {

// Inner families nested deeper than this are left to the general path, so
// that reading a member recurses only this far.
constexpr std::size_t kMaxReadLevels = 8;
// An inner family's element positions are kept for every member; a larger
// domain is walked by the general path instead of held.
constexpr std::size_t kMaxHeldElements = std::size_t{1} << 20;

// Where a subscript position comes from: a constant, or the offset-th
// value at a level (0 the member, k > 0 the element of the k-th enclosing
// inner family, outermost first); with its axis's length and the step one
// position of that axis takes in the variable's row-major order.
struct Slot {
  bool constant = false;
  std::uint64_t value = 0;
  std::size_t level = 0;
  std::size_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t stride = 0;
};

// The variable's first id and element count, copied out of its entry,
// with each slot's axis and step worked out once: every member reads every
// variable of its tree, and finding the shape in the entry's domain and
// raveling an index built for each read had been most of the reads of
// 10^4 one-hot rows.
struct VariableRead {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  absl::InlinedVector<Slot, 4> slots;
};

// Every element of a decision variable, or, when the name is none, an
// unfit term.
struct WholeVariable {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  bool unfit = false;
};

struct InnerFamily;
using Item = std::variant<VariableRead, WholeVariable, std::unique_ptr<InnerFamily>>;

// The elements' positions, `stride` per element (one per pattern slot).
struct InnerFamily {
  std::size_t elements = 0;
  std::size_t stride = 0;
  std::vector<std::optional<std::uint64_t>> positions;
  std::vector<Item> body;
};

}  // namespace member_reads

namespace {

using member_reads::InnerFamily;
using member_reads::Item;
using member_reads::kMaxHeldElements;
using member_reads::kMaxReadLevels;
using member_reads::Slot;
using member_reads::VariableRead;
using member_reads::WholeVariable;

// Whether `e` names a bound variable of a binder outside itself.
bool names_outer_binder(const ast::LExpr& e) {
  bool found = false;
  (void)ast::rewrite_bottom_up(e, 0, [&](const ast::LExpr& node, std::uint64_t depth) -> std::optional<ast::LExpr> {
    const auto* v = node.inner.dyn<ast::node::BVar>();
    if (v == nullptr) return std::nullopt;
    if (v->index.binder_index >= depth) found = true;
    return node;
  });
  return found;
}

class ReadsBuilder {
 public:
  ReadsBuilder(const compiler::Compiler& compiler, std::size_t member_vars)
      : compiler_(compiler), member_vars_(member_vars) {}

  // The items of `tree` at `level` families deep, unions flattened in
  // their order on an explicit stack; false for a shape not covered.
  bool items(const VariablesExpr& tree, std::size_t level, std::vector<Item>& out) {
    std::vector<const VariablesExpr*> todo{&tree};
    while (!todo.empty()) {
      const VariablesExpr* node = todo.back();
      todo.pop_back();
      const VariablesExpr::Variant& v = node->variant();
      if (const auto* u = std::get_if<VariablesExpr::Union>(&v)) {
        todo.push_back(u->right.get());
        todo.push_back(u->left.get());
      } else if (const auto* s = std::get_if<VariablesExpr::SubscriptedVar>(&v)) {
        if (!read(*s, level, out)) return false;
      } else if (const auto* set = std::get_if<VariablesExpr::Set>(&v)) {
        whole(*set, out);
      } else if (const auto* f = std::get_if<VariablesExpr::Family>(&v)) {
        if (!family(*f, level, out)) return false;
      } else {
        return false;
      }
    }
    return true;
  }

 private:
  bool read(const VariablesExpr::SubscriptedVar& s, std::size_t level, std::vector<Item>& out) const {
    const compiler::DecisionVarEntry* entry = direct_variable_entry(compiler_, s.id, s.subscripts, s.ext);
    if (entry == nullptr) return false;
    const std::vector<std::uint64_t>& dims = std::get<compiler::decision_var_domain::Shape>(entry->shape.v).dims;
    VariableRead r{entry->first_id.value, entry->count(), {}};
    std::vector<std::uint64_t> strides(dims.size());
    // A shape whose element count overflows is left to the general path,
    // whose ravel reports it; below that no offset of positions inside
    // their axes overflows.
    std::uint64_t stride = 1;
    for (std::size_t k = dims.size(); k-- > 0;) {
      strides[k] = stride;
      if (__builtin_mul_overflow(stride, dims[k], &stride)) return false;
    }
    for (std::size_t k = 0; k < s.subscripts.size(); ++k) {
      const ast::LExpr& subscript = s.subscripts[k];
      Slot slot;
      slot.length = dims[k];
      slot.stride = strides[k];
      if (const auto* v = subscript.inner.dyn<ast::node::BVar>()) {
        const std::uint64_t binder = v->index.binder_index;
        if (binder > level) return false;
        slot.level = level - binder;
        slot.offset = v->index.var_offset;
        if (slot.level == 0 ? slot.offset >= member_vars_ : slot.offset >= strides_[slot.level - 1]) return false;
      } else {
        std::optional<std::uint64_t> p = subscript_position(subscript, {});
        if (!p) return false;
        slot.constant = true;
        slot.value = *p;
      }
      r.slots.push_back(slot);
    }
    out.emplace_back(std::move(r));
    return true;
  }

  void whole(const VariablesExpr::Set& s, std::vector<Item>& out) const {
    Result<const compiler::DecisionVarEntry*, compiler::DVarNamespaceError> entry = compiler_.dvar_namespace.lookup(s.id);
    if (!entry.ok()) {
      out.emplace_back(WholeVariable{0, 0, true});
      return;
    }
    out.emplace_back(WholeVariable{entry.value()->first_id.value, entry.value()->end_id.value, false});
  }

  bool family(const VariablesExpr::Family& f, std::size_t level, std::vector<Item>& out) {
    if (level + 1 > kMaxReadLevels || !f.head->dict || names_outer_binder(f.head->domain)) return false;
    compiler::EvalResult<compiler::EvalValue> domain = compiler::eval_expr_traced(compiler_, f.head->domain);
    if (!domain.ok()) return false;
    compiler::EvalResult<compiler::SetValue> set = compiler::into_set(std::move(domain).value());
    if (!set.ok()) return false;
    compiler::EvalResult<compiler::SetIterator> elements = compiler::iter(std::move(set).value());
    if (!elements.ok()) return false;
    const std::uint64_t count = ast::bound_var_count(f.head->pattern.inner);
    auto inner = std::make_unique<InnerFamily>();
    bool first = true;
    while (std::optional<compiler::EvalValue> element = elements.value().next()) {
      compiler::EvalResult<compiler::PatternBindings> bound =
          compiler::bind_lambda_pattern(std::move(*element), count, *f.head->dict);
      if (!bound.ok()) return false;
      if (first) inner->stride = bound.value().size();
      first = false;
      if (bound.value().size() != inner->stride || inner->elements >= kMaxHeldElements) return false;
      for (const compiler::PatternBinding& b : bound.value()) inner->positions.push_back(value_position(b.value));
      ++inner->elements;
    }
    strides_.push_back(inner->stride);
    const bool covered = items(*f.body, level + 1, inner->body);
    strides_.pop_back();
    if (!covered) return false;
    out.emplace_back(std::move(inner));
    return true;
  }

  const compiler::Compiler& compiler_;
  const std::size_t member_vars_;
  // The stride of each enclosing inner family, outermost first.
  std::vector<std::size_t> strides_;
};

// The positions in force while a member is read, one row per level.
using Frames = absl::InlinedVector<const std::optional<std::uint64_t>*, kMaxReadLevels + 1>;

bool read_items(const std::vector<Item>& items, Frames& frames, MemberReadOut& out) {
  for (const Item& item : items) {
    if (const auto* r = std::get_if<VariableRead>(&item)) {
      // As direct_element_id ravels the positions: each inside its axis
      // and no larger than the largest integer a subscript holds.
      std::uint64_t offset = 0;
      for (const Slot& slot : r->slots) {
        std::uint64_t p = slot.value;
        if (!slot.constant) {
          const std::optional<std::uint64_t>& at = frames[slot.level][slot.offset];
          if (!at) return false;
          p = *at;
        }
        if (p > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) || p >= slot.length) return false;
        offset += p * slot.stride;
      }
      if (offset >= r->count) return false;
      out.ids.emplace_back(r->first + offset);
    } else if (const auto* w = std::get_if<WholeVariable>(&item)) {
      if (w->unfit) out.unfit = true;
      for (std::uint64_t id = w->first; id < w->end; ++id) out.ids.emplace_back(id);
    } else {
      const InnerFamily& f = *std::get<std::unique_ptr<InnerFamily>>(item);
      frames.push_back(nullptr);
      for (std::size_t e = 0; e < f.elements; ++e) {
        frames.back() = f.positions.data() + e * f.stride;
        if (!read_items(f.body, frames, out)) return false;
      }
      frames.pop_back();
    }
  }
  return true;
}

}  // namespace

struct MemberVariableReads::Items {
  std::size_t member_vars = 0;
  std::vector<member_reads::Item> items;
};

MemberVariableReads::MemberVariableReads(std::unique_ptr<Items> items) : items_(std::move(items)) {}
MemberVariableReads::MemberVariableReads(MemberVariableReads&&) noexcept = default;
MemberVariableReads& MemberVariableReads::operator=(MemberVariableReads&&) noexcept = default;
MemberVariableReads::~MemberVariableReads() = default;

std::optional<MemberVariableReads> MemberVariableReads::of(const compiler::Compiler& compiler,
                                                           const VariablesExpr& closed, std::size_t member_vars) {
  auto items = std::make_unique<Items>();
  items->member_vars = member_vars;
  if (!ReadsBuilder(compiler, member_vars).items(closed, 0, items->items)) return std::nullopt;
  return MemberVariableReads(std::move(items));
}

bool MemberVariableReads::read(std::span<const compiler::PatternBinding> member_values, MemberReadOut& out) const {
  // The general path puts exactly these values in; fewer than the tree's
  // variables fail there.
  if (member_values.size() < items_->member_vars) return false;
  absl::InlinedVector<std::optional<std::uint64_t>, 4> member;
  // A stored-value term of a value gives the value's own position.
  for (const compiler::PatternBinding& v : member_values) member.push_back(value_position(v.value));
  return read_positions(member, out);
}

bool MemberVariableReads::read_positions(std::span<const std::optional<std::uint64_t>> member_positions,
                                         MemberReadOut& out) const {
  if (member_positions.size() < items_->member_vars) return false;
  Frames frames{member_positions.data()};
  return read_items(items_->items, frames, out);
}

}  // namespace corvane::detection
