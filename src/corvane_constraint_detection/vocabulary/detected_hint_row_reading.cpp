// The detected-hint values read from chosen rows, one decoder per value
// kind, each taking what the term decoder of that kind accepts and
// building the value the same way, or declining.
#include "corvane_constraint_detection/vocabulary/detected_hint_row_reading.h"

#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "corvane_constraint_detection/vocabulary/hint_tree_parts.h"
#include "corvane_sarvik/list_terms.h"
#include "sarvik/core-relations/base_values/boxed.h"
#include "sarvik/sort/base_sort.h"
#include "sarvik/sort/bool.h"
#include "sarvik/sort/f64.h"
#include "sarvik/sort/i64.h"
#include "sarvik/sort/string.h"

namespace corvane::detection {

using sarvik::Extractor;
using NodeRef = Extractor::NodeRef;

// An e-class's head and children, viewing the extractor's tables.
using ReadApp = Extractor::NodeChildren;

class HintRowReading {
 public:
  explicit HintRowReading(HintRowReader& reader) : r_(reader) {}

  std::optional<ConstraintHint> hint(const NodeRef& node) {
    auto n = app(node);
    if (!n) return std::nullopt;
    if (n->head() == "OneHot" && n->size() == 2) {
      auto sources_read = sources((*n)[0]);
      if (!sources_read) return std::nullopt;
      auto binary_sum = variables((*n)[1]);
      if (!binary_sum) return std::nullopt;
      return ConstraintHint{ConstraintHint::OneHot{std::move(*sources_read), std::move(*binary_sum)}};
    }
    if (n->head() == "Sos1" && n->size() == 3) {
      auto sources_read = sources((*n)[0]);
      if (!sources_read) return std::nullopt;
      auto big_m = instances((*n)[1]);
      if (!big_m) return std::nullopt;
      auto vars = variables((*n)[2]);
      if (!vars) return std::nullopt;
      return ConstraintHint{
          ConstraintHint::Sos1{std::move(*sources_read), std::move(*big_m), std::move(*vars)}};
    }
    return std::nullopt;
  }

 private:
  // An e-class's chosen row; a container (whose head and elements may
  // live in the reader's scratch) is read by `set_elements` alone.
  std::optional<ReadApp> app(const NodeRef& node) {
    if (node.column.kind != Extractor::Column::Kind::EClass) return std::nullopt;
    return r_.extractor_.node_children(r_.egraph_, node, r_.container_head_, r_.elements_);
  }

  // The elements of a (set-of ...) container, copied out of the scratch.
  std::optional<absl::InlinedVector<NodeRef, 4>> set_elements(const NodeRef& node) {
    if (node.column.kind != Extractor::Column::Kind::Container) return std::nullopt;
    const auto n = r_.extractor_.node_children(r_.egraph_, node, r_.container_head_, r_.elements_);
    if (!n || n->head() != "set-of") return std::nullopt;
    absl::InlinedVector<NodeRef, 4> out;
    for (std::size_t i = 0; i < n->size(); ++i) out.push_back((*n)[i]);
    return out;
  }

  // A literal's term, for a value of a sort that is none of the four
  // base sorts read below.
  const sarvik::Literal* literal_term(const NodeRef& node, sarvik::Literal::Kind kind) {
    const std::uint64_t mixed =
        (std::uint64_t{node.value.raw()} << 16) ^ reinterpret_cast<std::uintptr_t>(node.column.sort);
    HintRowReader::LiteralSlot& slot =
        r_.literals_[((mixed * 0x9E3779B97F4A7C15ull) >> 56) & (HintRowReader::kLiteralSlots - 1)];
    if (slot.sort != node.column.sort || slot.value != node.value.raw()) {
      slot.term = r_.extractor_.node_leaf(r_.egraph_, node, r_.leaves_);
      slot.sort = node.column.sort;
      slot.value = node.value.raw();
    }
    const sarvik::Term& term = r_.leaves_.get(slot.term);
    if (term.kind() != sarvik::Term::Kind::Lit || term.literal().kind() != kind) return nullptr;
    return &term.literal();
  }

  // The literal kind a value of `sort` makes, for the string, i64, f64 and
  // bool sorts, learned once per sort; none for any other sort.
  std::optional<sarvik::Literal::Kind> base_kind(const sarvik::Sort* sort) {
    using Kind = sarvik::Literal::Kind;
    for (std::size_t i = 0; i < HintRowReader::kBaseSorts; ++i) {
      if (r_.base_sorts_[i] == sort) return static_cast<Kind>(r_.base_kinds_[i]);
    }
    std::optional<Kind> kind;
    if (dynamic_cast<const sarvik::BaseSortImpl<sarvik::StringSort>*>(sort) != nullptr) kind = Kind::String;
    if (dynamic_cast<const sarvik::BaseSortImpl<sarvik::I64Sort>*>(sort) != nullptr) kind = Kind::Int;
    if (dynamic_cast<const sarvik::BaseSortImpl<sarvik::F64Sort>*>(sort) != nullptr) kind = Kind::Float;
    if (dynamic_cast<const sarvik::BaseSortImpl<sarvik::BoolSort>*>(sort) != nullptr) kind = Kind::Bool;
    if (!kind) return std::nullopt;
    for (std::size_t i = 0; i < HintRowReader::kBaseSorts; ++i) {
      if (r_.base_sorts_[i] != nullptr) continue;
      r_.base_sorts_[i] = sort;
      r_.base_kinds_[i] = static_cast<std::uint8_t>(*kind);
      break;
    }
    return kind;
  }

  // The base values' table of V, found once per reader.
  template <class V>
  const sarvik::InternTable<V>& table(const sarvik::InternTable<V>*& found) {
    if (found == nullptr) found = &r_.egraph_.database().base_values().table<V>();
    return *found;
  }

  // A literal's value of kind kKind, or none. Values of the base sorts
  // are read straight from the base values: making a term per number
  // first had looked the value up, hashed it into the reader's store and
  // read it back out, a fifth of the reading of single hints, for the
  // value the term holds. A value of any other sort is read through its
  // term, which declines all but a literal of that kind.
  template <sarvik::Literal::Kind kKind, class T, class Get>
  std::optional<T> base_literal(const NodeRef& node, Get get) {
    if (node.column.kind != Extractor::Column::Kind::Primitive) return std::nullopt;
    const sarvik::BaseValues& base_values = r_.egraph_.database().base_values();
    if (const std::optional<sarvik::Literal::Kind> kind = base_kind(node.column.sort)) {
      if (*kind != kKind) return std::nullopt;
      if constexpr (kKind == sarvik::Literal::Kind::String) {
        return T(base_values.unwrap(node.value, table(r_.strings_)).value);
      } else if constexpr (kKind == sarvik::Literal::Kind::Int) {
        return base_values.unwrap(node.value, table(r_.integers_));
      } else if constexpr (kKind == sarvik::Literal::Kind::Float) {
        return base_values.unwrap(node.value, table(r_.floats_)).value();
      } else {
        return base_values.unwrap<bool>(node.value);
      }
    }
    const sarvik::Literal* read = literal_term(node, kKind);
    if (read == nullptr) return std::nullopt;
    return T(get(*read));
  }

  std::optional<std::string> text(const NodeRef& node) {
    return base_literal<sarvik::Literal::Kind::String, std::string>(
        node, [](const sarvik::Literal& l) { return l.as_string(); });
  }
  // A name, read once per string value: values of the string sort are
  // one per text, so a value met again is the name read before. A name of
  // any other sort is read each time.
  std::optional<Symbol> symbol(const NodeRef& node) {
    const bool cached = node.column.kind == Extractor::Column::Kind::Primitive &&
                        base_kind(node.column.sort) == sarvik::Literal::Kind::String;
    if (cached) {
      if (const auto found = r_.names_.find(node.value.raw()); found != r_.names_.end()) return found->second;
    }
    std::optional<std::string> read = text(node);
    if (!read) return std::nullopt;
    const Symbol name = Symbol::intern(*read);
    if (cached) r_.names_.emplace(node.value.raw(), name);
    return name;
  }
  std::optional<std::int64_t> integer(const NodeRef& node) {
    return base_literal<sarvik::Literal::Kind::Int, std::int64_t>(node,
                                                                   [](const sarvik::Literal& l) { return l.as_int(); });
  }
  std::optional<double> floating(const NodeRef& node) {
    return base_literal<sarvik::Literal::Kind::Float, double>(node,
                                                              [](const sarvik::Literal& l) { return l.as_float(); });
  }
  std::optional<bool> boolean(const NodeRef& node) {
    return base_literal<sarvik::Literal::Kind::Bool, bool>(node, [](const sarvik::Literal& l) { return l.as_bool(); });
  }

  std::optional<ConstraintSources> sources(const NodeRef& node) {
    auto elements = set_elements(node);
    if (!elements) return std::nullopt;
    ConstraintSources out;
    for (const NodeRef& element : *elements) {
      auto n = app(element);
      if (!n || n->head() != "MkConstraintSource" || n->size() != 2) return std::nullopt;
      std::optional<std::string> name = text((*n)[0]);
      if (!name) return std::nullopt;
      auto read_domain = domain((*n)[1]);
      if (!read_domain) return std::nullopt;
      out.insert(ConstraintSource{std::move(*name), std::move(*read_domain)});
    }
    return out;
  }

  std::optional<ConstraintDomain> domain(const NodeRef& node) {
    auto n = app(node);
    if (!n) return std::nullopt;
    if (n->head() == "Single" && n->size() == 0) return ConstraintDomain{ConstraintDomain::Single{}};
    if (n->head() == "Family" && n->size() == 2) {
      auto domain_expr = expr((*n)[0]);
      if (!domain_expr) return std::nullopt;
      auto elements = expr((*n)[1]);
      if (!elements) return std::nullopt;
      return ConstraintDomain{ConstraintDomain::Family{std::move(*domain_expr), std::move(*elements)}};
    }
    if (n->head() == "Instantiated" && n->size() == 1) {
      auto subscripts = exprs((*n)[0], nullptr);
      if (!subscripts) return std::nullopt;
      return ConstraintDomain{ConstraintDomain::Instantiated{std::move(*subscripts)}};
    }
    return std::nullopt;
  }

  using Seen = absl::flat_hash_map<std::uint32_t, HintExpr>;

  // A list in its cons form, walked in a loop, each element read by
  // `read`; none when a cell or an element is not of the list's shape.
  template <class T, class Read>
  std::optional<std::vector<T>> cons_list(const NodeRef& node, const sarvik_conversion::ListSort& sort, Read read) {
    if (!sort.repr.is_list()) return std::nullopt;
    const sarvik_conversion::ListConstructors& names = sort.repr.constructors();
    std::vector<T> out;
    NodeRef at = node;
    while (true) {
      auto cell = app(at);
      if (!cell) return std::nullopt;
      if (cell->head() == names.nil && cell->size() == 0) return out;
      if (cell->head() != names.cons || cell->size() != 2) return std::nullopt;
      std::optional<T> element = read((*cell)[0]);
      if (!element) return std::nullopt;
      out.push_back(std::move(*element));
      at = (*cell)[1];
    }
  }

  // An "Exprs" list, each element through `seen` when given (read once
  // per e-class).
  std::optional<std::vector<HintExpr>> exprs(const NodeRef& node, Seen* seen) {
    return cons_list<HintExpr>(node, sarvik_conversion::exprs_list_sort(),
                               [&](const NodeRef& element) -> std::optional<HintExpr> {
                                 if (seen == nullptr) return expr(element);
                                 return seen_expr(element);
                               });
  }

  // A leaf expression read once per e-class for all the rows of the
  // reader: the variables' subscripts and the conditions' operands.
  std::optional<HintExpr> seen_expr(const NodeRef& node) {
    if (const auto found = r_.exprs_.find(node.value.raw()); found != r_.exprs_.end()) return found->second;
    std::optional<HintExpr> read = expr(node);
    if (read) r_.exprs_.emplace(node.value.raw(), *read);
    return read;
  }

  // A "Conditions" list.
  std::optional<std::vector<HintCondition>> conditions(const NodeRef& node) {
    return cons_list<HintCondition>(node, sarvik_conversion::conditions_list_sort(),
                                    [&](const NodeRef& element) { return condition(element); });
  }

  // (Let e e), (BelongTo e e (MkNoExt)) or (SuchThat e), over leaf
  // expressions. A family's bound variable is both its conditions'
  // operand and its body's subscript (j in sum(10, lambda j: x[i, j])),
  // and its domain is the same in every row of a run, so the operands are
  // read once, along with the subscripts.
  std::optional<HintCondition> condition(const NodeRef& node) {
    using X = sarvik_ast::AnalysisUniverse;
    namespace c = sarvik_ast::cond;
    static_assert(std::is_same_v<X::BelongTo, sarvik_ast::NoExt>);
    auto n = app(node);
    if (!n) return std::nullopt;
    if (n->head() == "Let" && n->size() == 2) {
      auto lhs = seen_expr((*n)[0]);
      if (!lhs) return std::nullopt;
      auto rhs = seen_expr((*n)[1]);
      if (!rhs) return std::nullopt;
      return HintCondition{c::Let<X>{std::move(*lhs), std::move(*rhs)}};
    }
    if (n->head() == "BelongTo" && n->size() == 3) {
      auto element = seen_expr((*n)[0]);
      if (!element) return std::nullopt;
      auto set = seen_expr((*n)[1]);
      if (!set) return std::nullopt;
      auto slot = app((*n)[2]);
      if (!slot || slot->head() != "MkNoExt" || slot->size() != 0) return std::nullopt;
      return HintCondition{c::BelongTo<X>{std::move(*element), std::move(*set), sarvik_ast::NoExt{}}};
    }
    if (n->head() == "SuchThat" && n->size() == 1) {
      auto test = seen_expr((*n)[0]);
      if (!test) return std::nullopt;
      return HintCondition{c::SuchThat<X>{std::move(*test)}};
    }
    return std::nullopt;
  }

  // The leaves among expressions: every other variant is declined, so no
  // expression read here nests.
  std::optional<HintExpr> expr(const NodeRef& node) {
    namespace e = sarvik_ast::expr;
    auto n = app(node);
    if (!n) return std::nullopt;
    if (n->head() == "Nothing") {
      if (!n->size() == 0) return std::nullopt;
      return HintExpr::make(e::Nothing{});
    }
    if (n->size() != 1) return std::nullopt;
    const NodeRef& arg = (*n)[0];
    if (n->head() == "Scalar") {
      const std::optional<double> value = floating(arg);
      if (!value) return std::nullopt;
      return HintExpr::make(e::Scalar{*value});
    }
    if (n->head() == "Var") {
      auto variable = variable_of(arg);
      if (!variable) return std::nullopt;
      return HintExpr::make(e::Var{std::move(*variable)});
    }
    if (n->head() == "FVar") {
      std::optional<Symbol> name = symbol(arg);
      if (!name) return std::nullopt;
      return HintExpr::make(e::FVar{*name});
    }
    if (n->head() == "Str") {
      std::optional<std::string> read = text(arg);
      if (!read) return std::nullopt;
      return HintExpr::make(e::Str{std::move(*read)});
    }
    if (n->head() == "Bool") {
      const std::optional<bool> value = boolean(arg);
      if (!value) return std::nullopt;
      return HintExpr::make(e::Bool{*value});
    }
    return std::nullopt;
  }

  // (MkVar "name" suffix (MkNonce n))
  std::optional<sarvik_ast::Variable> variable_of(const NodeRef& node) {
    auto n = app(node);
    if (!n || n->head() != "MkVar" || n->size() != 3) return std::nullopt;
    sarvik_ast::Variable out;
    const std::optional<Symbol> name = symbol((*n)[0]);
    if (!name) return std::nullopt;
    out.name = *name;
    const std::optional<std::int64_t> suffix = integer((*n)[1]);
    if (!suffix) return std::nullopt;
    out.suffix = std::bit_cast<std::uint64_t>(*suffix);
    auto nonce = app((*n)[2]);
    if (!nonce || nonce->head() != "MkNonce" || nonce->size() != 1) return std::nullopt;
    const std::optional<std::int64_t> nonce_value = integer((*nonce)[0]);
    if (!nonce_value) return std::nullopt;
    out.nonce = sarvik_ast::Nonce{*nonce_value};
    return out;
  }

  // A tree of unions and families over leaves, on an explicit stack, each
  // part before the next one is looked at (a family's conditions before
  // its body); an e-class met again is the value read the first time.
  template <class T, class Leaf>
  std::optional<T> tree(const NodeRef& root, std::string_view union_head, std::string_view family_head, Leaf leaf) {
    using Frame = TreeFrame<NodeRef>;
    absl::InlinedVector<Frame, 8> pending;
    pending.push_back({root, Frame::Step::Read, {}});
    TreeParts<std::uint32_t, T> parts;
    while (!pending.empty()) {
      Frame frame = std::move(pending.back());
      pending.pop_back();
      const std::uint32_t key = frame.node.value.raw();
      if (parts.join(key, frame) || parts.reuse(key)) continue;
      auto n = app(frame.node);
      if (!n) return std::nullopt;
      if (n->head() == union_head) {
        if (n->size() != 2) return std::nullopt;
        pending.push_back({frame.node, Frame::Step::JoinUnion, {}});
        pending.push_back({(*n)[1], Frame::Step::Read, {}});
        pending.push_back({(*n)[0], Frame::Step::Read, {}});
        continue;
      }
      if (n->head() == family_head) {
        if (n->size() != 2) return std::nullopt;
        auto read = conditions((*n)[0]);
        if (!read) return std::nullopt;
        pending.push_back({frame.node, Frame::Step::JoinFamily, std::move(*read)});
        pending.push_back({(*n)[1], Frame::Step::Read, {}});
        continue;
      }
      std::optional<T> value = leaf(*n);
      if (!value) return std::nullopt;
      parts.finish(key, std::move(*value));
    }
    return parts.take_root();
  }

  std::optional<Variables> variables(const NodeRef& root) {
    return tree<Variables>(root, "VarsUnion", "VarsFamily", [&](const ReadApp& n) -> std::optional<Variables> {
      const bool is_var = n.head() == "VarsVar" && n.size() == 2;
      const bool is_set = n.head() == "VarsSet" && n.size() == 1;
      if (!is_var && !is_set) return std::nullopt;
      const std::optional<Symbol> name = symbol(n[0]);
      if (!name) return std::nullopt;
      if (is_set) return Variables::set(*name);
      auto subs = exprs(n[1], &r_.exprs_);
      if (!subs) return std::nullopt;
      return Variables::var(*name, std::move(*subs));
    });
  }

  std::optional<ConstraintInstances> instances(const NodeRef& root) {
    return tree<ConstraintInstances>(
        root, "ConstrsUnion", "ConstrsFamily", [&](const ReadApp& n) -> std::optional<ConstraintInstances> {
          if (n.head() == "ConstrsEmpty" && n.size() == 0) return ConstraintInstances::empty();
          if (n.head() != "ConstrsInstance" || n.size() != 1) return std::nullopt;
          auto record = app(n[0]);
          if (!record || record->head() != "MkConstraintInstance" || record->size() != 2) return std::nullopt;
          std::optional<std::string> name = text((*record)[0]);
          if (!name) return std::nullopt;
          auto subscripts = exprs((*record)[1], nullptr);
          if (!subscripts) return std::nullopt;
          return ConstraintInstances::instance(ConstraintInstance{std::move(*name), std::move(*subscripts)});
        });
  }

  HintRowReader& r_;
};

std::optional<ConstraintHint> HintRowReader::hint(const NodeRef& node) { return HintRowReading(*this).hint(node); }

}  // namespace corvane::detection
