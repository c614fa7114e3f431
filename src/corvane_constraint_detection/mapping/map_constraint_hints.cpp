#include "corvane_constraint_detection/mapping/map_constraint_hints.h"

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_constraint_detection/mapping/constraint_instance_resolution.h"
#include "corvane_constraint_detection/mapping/constraint_instance_set.h"
#include "corvane_constraint_detection/mapping/family_domains.h"
#include "corvane_constraint_detection/mapping/member_variable_reads.h"
#include "corvane_constraint_detection/mapping/single_member_shapes.h"
#include "corvane_constraint_detection/mapping/source_instances.h"
#include "corvane_constraint_detection/mapping/variables_collection.h"
#include "corvane_constraint_detection/mapping/variables_expr.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/compile_error_lifts.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/prefetch.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/log.h"
#include "support/stack_per_level.h"

namespace corvane::detection {

namespace {

using compiler::CompileError;

const ConstraintSource& first_source(const ConstraintSources& sources) {
  if (sources.empty()) throw InternalError("a detected constraint hint without a source constraint");
  return *sources.begin();
}

// The typed, compiler-phase tree of each member of one source. Every
// member of a family has the same context and bound variables, so the tree
// is typed and closed over them once, at the first member, and each member
// only puts its values in: typed anew per member, the tree was most of the
// mapping of a family of 10^4 members. A member without bound variables is
// typed in its own context, as it has no values to put in.
template <class Tree>
class MemberTrees {
 public:
  explicit MemberTrees(const Tree& tree) : tree_(tree) {}

  const Tree& tree() const { return tree_; }

  Result<Tree, CompileError> of(SourceInstance& member) {
    if (member.bound_vars.empty()) return typed(member);
    Result<const Tree*, CompileError> c = closed(member);
    if (!c.ok()) return err(std::move(c).error());
    return c.value()->instantiate(0, bound_value_terms(member.bound_values));
  }

  // The tree closed over the member's bound variables, typed at the first
  // member that has them; the member must have bound variables.
  Result<const Tree*, CompileError> closed(SourceInstance& member) {
    if (!closed_) {
      Result<Tree, CompileError> first = typed(member);
      if (!first.ok()) return err(std::move(first).error());
      closed_.emplace(std::move(first).value().abstract_fvars(0, member.bound_vars));
    }
    return &*closed_;
  }

 private:
  Result<Tree, CompileError> typed(SourceInstance& member) const {
    Result<Tree, typing::TypingError> t = infer(*member.context);
    if (!t.ok()) return err(compiler::from_typing_error_with_stack(std::move(t).error()));
    return std::move(t).value().to_compiler_phase();
  }
  Result<Tree, typing::TypingError> infer(typing::TypingContext& cx) const {
    if constexpr (std::is_same_v<Tree, VariablesExpr>) {
      return tree_.infer_types(cx);
    } else {
      return tree_.infer(cx);
    }
  }

  const Tree& tree_;
  std::optional<Tree> closed_;
};

// The variable sets of a hint's members: read straight off the closed
// tree where its shape allows (worked out at the first member with bound
// variables), else the member's own tree evaluated.
class MemberVariables {
 public:
  explicit MemberVariables(const VariablesExpr& tree) : trees_(tree) {}

  // Whether the member was read directly; `out` then holds its ids.
  Result<bool, CompileError> read_directly(const compiler::Compiler& compiler, SourceInstance& member,
                                           MemberReadOut& out) {
    if (member.bound_vars.empty()) return false;
    if (!planned_) {
      Result<const VariablesExpr*, CompileError> closed = trees_.closed(member);
      if (!closed.ok()) return err(std::move(closed).error());
      reads_ = MemberVariableReads::of(compiler, *closed.value(), member.bound_vars.size());
      planned_ = true;
    }
    if (!reads_) return false;
    out.ids.clear();
    out.unfit = false;
    return reads_->read(member.bound_values, out);
  }

  MemberTrees<VariablesExpr>& trees() { return trees_; }

 private:
  MemberTrees<VariablesExpr> trees_;
  bool planned_ = false;
  std::optional<MemberVariableReads> reads_;
};

// The member's big-M constraint ids, ascending.
Result<std::set<compiler::ConstraintId>, CompileError> member_big_m_ids(const compiler::Compiler& compiler,
                                                                        MemberTrees<ConstraintInstanceSet>& big_m,
                                                                        SourceInstance& member) {
  if (!member.bound_vars.empty()) {
    // An empty set names no constraint whatever the member's values: an
    // SOS1 over binaries alone has no big-M side for any member.
    Result<const ConstraintInstanceSet*, CompileError> closed = big_m.closed(member);
    if (!closed.ok()) return err(std::move(closed).error());
    if (std::holds_alternative<ConstraintInstanceSet::Empty>(closed.value()->variant()))
      return std::set<compiler::ConstraintId>();
  }
  Result<ConstraintInstanceSet, CompileError> compiled = big_m.of(member);
  if (!compiled.ok()) return err(std::move(compiled).error());
  Result<std::unique_ptr<ConstraintIdSequence>, CompileError> ids =
      resolve_constraint_instances(compiler, std::move(compiled).value());
  if (!ids.ok()) return err(std::move(ids).error());
  std::set<compiler::ConstraintId> out;
  while (std::optional<ConstraintIdItem> item = ids.value()->next()) {
    if (!item->ok()) return err(std::move(*item).error());
    out.insert(item->value());
  }
  return out;
}

void log_left_out(const std::string& name, compiler::ConstraintId member, bool repeated) {
  log_lazy(LogLevel::Debug, "corvane_constraint_detection", [&] {
    return "left out the hint record of constraint `" + name + "` (id " + std::to_string(member.value) +
           "): " + (repeated ? "a decision variable occurs twice" : "a variable term is not one decision variable");
  });
}

using VariableIdSet = absl::btree_set<zelqa::VariableID>;

// The instance's ids of decision variables given in ascending order.
template <class Ids>
VariableIdSet variable_ids(const Ids& ascending) {
  VariableIdSet out;
  for (compiler::DecisionVarId id : ascending) out.insert(out.end(), zelqa::VariableID(id.value));
  return out;
}

// The member's ids read by its tree's shape: true with `out` filled, false
// for the general path. A member with bound variables is read through its
// hint's own reads; the first member of a shape is typed here, `typed`
// then holding its tree for the general path.
Result<bool, CompileError> read_by_shape(const compiler::Compiler& compiler, MemberVariables& vars,
                                         SourceInstance& member, SingleMemberShapes& shapes, MemberReadOut& out,
                                         std::optional<VariablesExpr>& typed) {
  if (!member.bound_vars.empty()) return false;
  std::optional<SingleMemberShapes::Shape> shape = shapes.of(vars.trees().tree());
  if (!shape) return false;
  const SingleMemberShapes::Lookup known = shapes.read(*shape, out);
  if (known != SingleMemberShapes::Lookup::Unknown) return known == SingleMemberShapes::Lookup::Read;
  Result<VariablesExpr, CompileError> first = vars.trees().of(member);
  if (!first.ok()) return err(std::move(first).error());
  shapes.learn(compiler, std::move(*shape), first.value());
  typed.emplace(std::move(first).value());
  return false;
}

// The decision variables of a member read without evaluation, or nothing
// when its record is left out.
std::optional<VariableIdSet> kept_read(const std::string& name, compiler::ConstraintId member, MemberReadOut& read) {
  std::vector<compiler::DecisionVarId>& ids = read.ids;
  std::sort(ids.begin(), ids.end());
  const bool repeated = std::adjacent_find(ids.begin(), ids.end()) != ids.end();
  if (repeated || read.unfit) {
    log_left_out(name, member, repeated);
    return std::nullopt;
  }
  return variable_ids(ids);
}

// The decision variables of a member, or nothing when its record is left
// out. `scratch` is reused from member to member.
Result<std::optional<VariableIdSet>, CompileError> kept_variables(const compiler::Compiler& compiler,
                                                                  MemberVariables& vars, SourceInstance& member,
                                                                  const std::string& name, MemberReadOut& scratch,
                                                                  SingleMemberShapes& shapes) {
  Result<bool, CompileError> direct = vars.read_directly(compiler, member, scratch);
  if (!direct.ok()) return err(std::move(direct).error());
  std::optional<VariablesExpr> typed;
  if (!direct.value()) {
    direct = read_by_shape(compiler, vars, member, shapes, scratch, typed);
    if (!direct.ok()) return err(std::move(direct).error());
  }
  if (direct.value()) return kept_read(name, member.constraint_id, scratch);
  if (!typed) {
    Result<VariablesExpr, CompileError> compiled = vars.trees().of(member);
    if (!compiled.ok()) return err(std::move(compiled).error());
    typed.emplace(std::move(compiled).value());
  }
  Result<VariableCollection, CompileError> collected = collect_member_variables(compiler, *typed);
  if (!collected.ok()) return err(std::move(collected).error());
  if (!collected.value().fit()) {
    log_left_out(name, member.constraint_id, collected.value().repeated);
    return std::optional<VariableIdSet>();
  }
  return std::optional<VariableIdSet>(variable_ids(collected.value().ids));
}

using VariablesTree = Result<VariablesExpr, sarvik_conversion::SarvikConversionError>;
using BigMTree = Result<ConstraintInstanceSet, sarvik_conversion::SarvikConversionError>;

// What the mapping of one hint needs that is a function of the hint and
// the namespace alone: its depth, a single source's id and its term's
// shape, none of which reads the compiler's evaluation, so a long list's
// hints are all prepared first, in fixed chunks on the engine's pool (a
// short one's single sources are looked up just before the mapping:
// prepare_sources). What a preparation throws is kept and rethrown when
// the mapping reaches its hint, so that a hint after a failing one still
// fails as it did.
struct PreparedHint {
  std::size_t depth = 0;
  std::optional<SingleSourceId> single;
  // The variables term's shape, when it was taken on the pool
  // (term_shaped): nothing for a term without one.
  bool term_shaped = false;
  std::optional<SingleMemberShapes::TermShape> term_shape;
  std::exception_ptr thrown;
};

// The hint's terms, converted by its mapping only when their term shape
// does not read them, and freed as soon as their hint is mapped. They are
// the mapping's own rather than kept with each prepared hint: held there,
// their room had been 208 of each prepared hint's 352 bytes, and a list of
// 10^4 hints, which its term shapes mostly read unconverted, had cleared
// and freed two megabytes that no hint used.
struct ConvertedTerms {
  std::optional<VariablesTree> variables;
  std::optional<BigMTree> big_m;
};

// The members of the hint's source, a single source by its prepared id.
Result<SourceInstancesPtr, CompileError> members_of(const compiler::Compiler& compiler, const ConstraintSource& source,
                                                    const PreparedHint& prepared) {
  if (prepared.single) return single_source_instances(compiler, source.name, *prepared.single);
  return source_instances(compiler, source);
}

// The variables term of a hint whose one member has no bound variables,
// read by its term shape before it is converted; `read` then holds the
// member's ids.
struct TermRead {
  std::optional<SingleMemberShapes::TermShape> shape;
  MemberReadOut read;
  bool done = false;
};

// Whether the hint's variables term may be read by its shape: its one
// member has no bound variables. Rows that each sum over a lambda are read
// so too; converting each row's family had been half of the mapping of
// 10^4 such rows, on one thread at any count.
bool term_readable(const ConstraintSource& source) {
  return !std::holds_alternative<ConstraintDomain::Family>(source.domain.v);
}

TermRead read_by_term(const ConstraintSource& source, const Variables& term, PreparedHint& prepared,
                      SingleMemberShapes& shapes) {
  TermRead out;
  if (!term_readable(source)) return out;
  // A row of a long list mostly has the shape of the row before it.
  if (!prepared.term_shaped && shapes.read_like_last(term, out.read)) {
    out.done = true;
    return out;
  }
  if (prepared.term_shaped) {
    out.shape = std::move(prepared.term_shape);
  } else {
    out.shape = shapes.of_term(term);
  }
  out.done = out.shape && shapes.read_term(*out.shape, out.read);
  return out;
}

// The hint's variables tree, converted here unless it was prepared.
VariablesTree& converted(const Variables& term, ConvertedTerms& terms, FamilyDomains& domains) {
  if (!terms.variables) terms.variables.emplace(VariablesExpr::from_term(term, &domains));
  return *terms.variables;
}

// The member's variables: read by the term, else through its tree (whose
// term shape is recorded once the member was mapped).
Result<std::optional<VariableIdSet>, CompileError> member_variables(const compiler::Compiler& compiler,
                                                                    std::optional<MemberVariables>& trees,
                                                                    TermRead& term, SourceInstance& member,
                                                                    const std::string& name, MemberReadOut& scratch,
                                                                    SingleMemberShapes& shapes) {
  if (term.done) {
    if (!member.bound_vars.empty()) throw InternalError("a hint read by its term has a member with bound variables");
    return kept_read(name, member.constraint_id, term.read);
  }
  auto vars = kept_variables(compiler, *trees, member, name, scratch, shapes);
  if (vars.ok() && term.shape && member.bound_vars.empty() && !shapes.knows_term(*term.shape)) {
    shapes.learn_term(std::move(*term.shape), trees->trees().tree());
    term.shape.reset();
  }
  return vars;
}

// The one member of a single source whose variables the hint's term read:
// nothing of it but its id is needed, so it is neither made as a sequence's
// item nor given a typing context of its own. Nothing when its record is
// left out; the error its sequence gives when the name has no member.
struct ReadMember {
  zelqa::ConstraintID id;
  VariableIdSet variables;
};
Result<std::optional<ReadMember>, CompileError> read_single_member(const ConstraintSource& source,
                                                                   SingleSourceId looked_up, TermRead& term) {
  Result<compiler::ConstraintId, CompileError> id = single_member_id(source.name, looked_up);
  if (!id.ok()) return err(std::move(id).error());
  std::optional<VariableIdSet> variables = kept_read(source.name, id.value(), term.read);
  if (!variables) return std::optional<ReadMember>();
  return std::optional<ReadMember>(ReadMember{zelqa::ConstraintID(id.value().value), std::move(*variables)});
}

// The converted trees of a hint's variables, for members its term's shape
// did not read; none when the shape read them all.
Result<std::optional<MemberVariables>, CompileError> unread_trees(const TermRead& term, const Variables& variables,
                                                                  ConvertedTerms& terms, FamilyDomains& domains) {
  if (term.done) return std::optional<MemberVariables>();
  VariablesTree& tree = converted(variables, terms, domains);
  if (!tree.ok()) return err(detected_term_error(std::move(tree).error()));
  return std::optional<MemberVariables>(std::in_place, tree.value());
}

Result<Unit, CompileError> map_one_hot(const compiler::Compiler& compiler, const ConstraintHint::OneHot& hint,
                                       PreparedHint& prepared, ConvertedTerms& terms, SingleMemberShapes& shapes,
                                       FamilyDomains& domains, std::vector<zelqa::OneHot>& out) {
  const ConstraintSource& source = first_source(hint.sources);
  // What its preparation threw, after the checks the mapping made first.
  if (prepared.thrown) std::rethrow_exception(prepared.thrown);
  TermRead term = read_by_term(source, hint.binary_sum, prepared, shapes);
  Result<std::optional<MemberVariables>, CompileError> trees = unread_trees(term, hint.binary_sum, terms, domains);
  if (!trees.ok()) return err(std::move(trees).error());
  if (term.done && prepared.single) {
    Result<std::optional<ReadMember>, CompileError> read = read_single_member(source, *prepared.single, term);
    if (!read.ok()) return err(std::move(read).error());
    if (read.value()) out.push_back(zelqa::OneHot{read.value()->id, std::move(read.value()->variables)});
    return Unit{};
  }
  Result<SourceInstancesPtr, CompileError> members = members_of(compiler, source, prepared);
  if (!members.ok()) return err(std::move(members).error());
  MemberReadOut scratch;
  while (std::optional<SourceInstanceItem> item = members.value()->next()) {
    if (!item->ok()) return err(std::move(*item).error());
    SourceInstance& member = item->value();
    auto vars = member_variables(compiler, trees.value(), term, member, source.name, scratch, shapes);
    if (!vars.ok()) return err(std::move(vars).error());
    if (!vars.value()) continue;
    out.push_back(zelqa::OneHot{zelqa::ConstraintID(member.constraint_id.value), std::move(*vars.value())});
  }
  return Unit{};
}

Result<Unit, CompileError> map_sos1(const compiler::Compiler& compiler, const ConstraintHint::Sos1& hint,
                                    PreparedHint& prepared, ConvertedTerms& terms, SingleMemberShapes& shapes,
                                    FamilyDomains& domains, std::vector<zelqa::Sos1>& out) {
  const ConstraintSource& source = first_source(hint.binary_var_source);
  // What its preparation threw, after the checks the mapping made first.
  if (prepared.thrown) std::rethrow_exception(prepared.thrown);
  TermRead term = read_by_term(source, hint.variables, prepared, shapes);
  Result<std::optional<MemberVariables>, CompileError> trees = unread_trees(term, hint.variables, terms, domains);
  if (!trees.ok()) return err(std::move(trees).error());
  if (!terms.big_m) terms.big_m.emplace(ConstraintInstanceSet::from_term(hint.big_m_source, &domains));
  BigMTree& big_m = *terms.big_m;
  if (!big_m.ok()) return err(detected_term_error(std::move(big_m).error()));
  // An SOS1 over binaries alone names no big-M constraint for any member.
  if (term.done && prepared.single && std::holds_alternative<ConstraintInstanceSet::Empty>(big_m.value().variant())) {
    Result<std::optional<ReadMember>, CompileError> read = read_single_member(source, *prepared.single, term);
    if (!read.ok()) return err(std::move(read).error());
    if (read.value()) out.push_back(zelqa::Sos1{read.value()->id, {}, std::move(read.value()->variables)});
    return Unit{};
  }
  Result<SourceInstancesPtr, CompileError> members = members_of(compiler, source, prepared);
  if (!members.ok()) return err(std::move(members).error());
  MemberTrees<ConstraintInstanceSet> big_m_trees(big_m.value());
  MemberReadOut scratch;
  while (std::optional<SourceInstanceItem> item = members.value()->next()) {
    if (!item->ok()) return err(std::move(*item).error());
    SourceInstance& member = item->value();
    Result<std::set<compiler::ConstraintId>, CompileError> big_m_ids =
        member_big_m_ids(compiler, big_m_trees, member);
    if (!big_m_ids.ok()) return err(std::move(big_m_ids).error());
    auto vars = member_variables(compiler, trees.value(), term, member, source.name, scratch, shapes);
    if (!vars.ok()) return err(std::move(vars).error());
    if (!vars.value()) continue;
    zelqa::Sos1 record{zelqa::ConstraintID(member.constraint_id.value), {}, std::move(*vars.value())};
    for (compiler::ConstraintId id : big_m_ids.value())
      record.big_m_constraint_ids.insert(zelqa::ConstraintID(id.value));
    out.push_back(std::move(record));
  }
  return Unit{};
}

// The nesting of a hint's trees, walked on an explicit stack (a sum built
// by a Python loop gives a union chain as long as the loop).
struct TreeNesting {
  std::size_t depth = 0;
};

template <class Tree>
void add_nesting(const Tree& root, TreeNesting& out) {
  // A row's few levels stay on the stack: every hint is walked.
  absl::InlinedVector<std::pair<const Tree*, std::size_t>, 16> todo{{&root, 1}};
  while (!todo.empty()) {
    auto [t, depth] = todo.back();
    todo.pop_back();
    out.depth = std::max(out.depth, depth);
    if (const auto* u = t->template get_if<typename Tree::Union>()) {
      todo.emplace_back(&u->left, depth + 1);
      todo.emplace_back(&u->right, depth + 1);
    } else if (const auto* f = t->template get_if<typename Tree::Family>()) {
      todo.emplace_back(&f->body, depth + 1);
    }
  }
}

TreeNesting hint_nesting(const ConstraintHint& hint) {
  TreeNesting out;
  if (const auto* h = std::get_if<ConstraintHint::OneHot>(&hint.v)) {
    add_nesting(h->binary_sum, out);
  } else {
    const auto& sos1 = std::get<ConstraintHint::Sos1>(hint.v);
    add_nesting(sos1.variables, out);
    add_nesting(sos1.big_m_source, out);
  }
  return out;
}

// The stack one level of the trees takes in the walks of a member (the
// conversion, typing, substitution and evaluation frames), with room to
// spare; the sanitizers' redzones make those frames several times larger.
constexpr std::size_t kHintTreeBytesPerLevel = stack_bytes_per_level(std::size_t{2} << 10, std::size_t{16} << 10);
// Deeper trees are left out: their walks would need a stack of gigabytes,
// and a hint is advice that may be dropped. Detection leaves out every
// constraint deeper than 64 levels, so its hints stay far below.
constexpr std::size_t kMaxMappedHintDepth = 10'000;

// Whether no two records name the same constraint: their keys then differ
// too, and there is nothing to drop.
template <class Record, class Id>
bool distinct_constraints(const std::vector<Record>& records, Id id) {
  std::vector<std::uint64_t> ids;
  ids.reserve(records.size());
  for (const Record& r : records) ids.push_back(id(r));
  // A list of rows mostly maps onto ascending ids, which need no sort.
  if (std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end()) return true;
  // Ids of a list of rows lie close together, and marking each in their
  // range finds a repeated one without the sort, which had been most of
  // this check where the hints do not come in the order of their
  // constraints (10^4 SOS1 rows). Ids spread wider are sorted.
  const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
  if (*high - *low < 4 * ids.size()) {
    std::vector<bool> met(*high - *low + 1);
    const std::uint64_t base = *low;
    for (std::uint64_t id : ids) {
      if (met[id - base]) return false;
      met[id - base] = true;
    }
    return true;
  }
  std::sort(ids.begin(), ids.end());
  return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

template <class Record, class Key>
void keep_first_occurrences(std::vector<Record>& records, Key key) {
  std::set<decltype(key(records.front()))> seen;
  std::vector<Record> kept;
  kept.reserve(records.size());
  for (Record& r : records) {
    if (seen.insert(key(r)).second) kept.push_back(std::move(r));
  }
  records = std::move(kept);
}

template <class Ids>
std::vector<std::uint64_t> id_values(const Ids& ids) {
  std::vector<std::uint64_t> out;
  out.reserve(ids.size());
  for (const auto& id : ids) out.push_back(id.value);
  return out;
}

// Hints per chunk of their preparation and of their release.
constexpr std::size_t kHintsPerChunk = 256;

// The source a hint's members come from, if it has one.
const ConstraintSource* hint_source(const ConstraintHint& hint) {
  const ConstraintSources& sources = std::visit(
      [](const auto& h) -> const ConstraintSources& {
        if constexpr (std::is_same_v<std::decay_t<decltype(h)>, ConstraintHint::OneHot>) {
          return h.sources;
        } else {
          return h.binary_var_source;
        }
      },
      hint.v);
  return sources.empty() ? nullptr : &*sources.begin();
}

// The hint's single source id. `family`, when given, is the namespace's
// family of a single source's name, looked up already.
void prepare_hint(const compiler::Compiler& compiler, const ConstraintHint& hint, PreparedHint& out,
                  const std::optional<const compiler::ConstraintFamily*>& family = std::nullopt) {
  try {
    const ConstraintSource* source = hint_source(hint);
    if (source != nullptr && std::holds_alternative<ConstraintDomain::Single>(source->domain.v)) {
      out.single = family ? single_source_id(*family) : single_source_id(compiler, source->name);
    }
  } catch (...) {
    out.thrown = std::current_exception();
  }
}

// The variables term of a hint, the one its shape reads.
const Variables& variables_term(const ConstraintHint& hint) {
  if (const auto* h = std::get_if<ConstraintHint::OneHot>(&hint.v)) return h->binary_sum;
  return std::get<ConstraintHint::Sos1>(hint.v).variables;
}

// Whether the pool takes the hint's term shape: a hint that is mapped, its
// term readable by its shape as read_by_term tells.
bool shaped_on_pool(const ConstraintHint& hint, const PreparedHint& prepared) {
  const ConstraintSource* source = hint_source(hint);
  return source != nullptr && prepared.depth <= kMaxMappedHintDepth && !prepared.thrown &&
         term_readable(*source);
}

// Prepares hints [begin, end). Nothing here walks a tree by recursion, so
// a chunk runs on the worker's own stack. No term is converted on the
// pool: a long list's rows are mostly read by their term shapes, which
// converts none, and each term converted here had been converted and
// freed for nothing, on 15 threads whose allocations then stood in line
// to grow their heaps, and each chunk had started a thread of its own for
// the stack the conversion might need (10^4 single rows' preparation
// took 9 to 11 ms at 15 threads, the serial lookups 2). A family's
// conversion besides interns its bound names under the symbol table's one
// lock, which 10^4 rows that each sum over a lambda, converted on 15
// threads at once, had waited on for twice their serial mapping.
void prepare_chunk(const compiler::Compiler& compiler, const std::vector<ConstraintHint>& hints, std::size_t begin,
                   std::size_t end, std::vector<PreparedHint>& prepared,
                   std::vector<SingleMemberShapes::NumberHole>& numbers) {
  for (std::size_t i = begin; i < end; ++i) {
    const TreeNesting nesting = hint_nesting(hints[i]);
    prepared[i].depth = nesting.depth;
    if (nesting.depth <= kMaxMappedHintDepth) prepare_hint(compiler, hints[i], prepared[i]);
  }
  // The chunk's numbers, each once: a list of rows repeats a few.
  absl::flat_hash_set<std::uint64_t> seen;
  std::vector<const HintExpr*> all;
  for (std::size_t i = begin; i < end; ++i) {
    if (!shaped_on_pool(hints[i], prepared[i])) continue;
    all.clear();
    SingleMemberShapes::term_numbers(variables_term(hints[i]), all);
    for (const HintExpr* n : all) {
      if (!seen.insert(std::bit_cast<std::uint64_t>(n->get_if<sarvik_ast::expr::Scalar>()->value)).second) continue;
      if (std::optional<SingleMemberShapes::NumberHole> hole = SingleMemberShapes::number_hole(*n))
        numbers.push_back(std::move(*hole));
    }
  }
}

// The term shapes of the chunk's hints, from the holes learned.
void shape_chunk(const std::vector<ConstraintHint>& hints, std::size_t begin, std::size_t end,
                 const SingleMemberShapes& shapes, std::vector<PreparedHint>& prepared) {
  for (std::size_t i = begin; i < end; ++i) {
    if (!shaped_on_pool(hints[i], prepared[i])) continue;
    bool known = true;
    std::optional<SingleMemberShapes::TermShape> shape = shapes.known_term(variables_term(hints[i]), known);
    if (!known) continue;
    prepared[i].term_shape = std::move(shape);
    prepared[i].term_shaped = true;
  }
}

// How far ahead of the hint whose single source is looked up the lookup
// of a later hint is loaded: its source, then (that source loaded) its
// family's blocks, the family's own slot read on the way.
constexpr std::size_t kSourcesAhead = 16;
constexpr std::size_t kFamiliesAhead = 8;

// The hint's single source, if it has one.
const ConstraintSource* single_source(const ConstraintHint& hint) {
  const ConstraintSource* source = hint_source(hint);
  if (source == nullptr || !std::holds_alternative<ConstraintDomain::Single>(source->domain.v)) return nullptr;
  return source;
}

// The hints' single source ids, looked up in hint order ahead of their
// mapping on one thread, with the hints' sources and families loaded a few
// hints ahead: each of 10^4 single rows is a family of its own, and the
// lookups, a handful of misses of the cache one after the other in the
// source's set, the namespace's table and the family's blocks, had been a
// third of the mapping at one thread.
void prepare_sources(const compiler::Compiler& compiler, const std::vector<ConstraintHint>& hints,
                     std::vector<PreparedHint>& prepared) {
  // The families found for the loads ahead, kept for their hints' own
  // lookups, which had hashed and probed each name a second time.
  std::array<std::optional<const compiler::ConstraintFamily*>, kFamiliesAhead + 1> ahead;
  for (std::size_t i = 0; i < hints.size(); ++i) {
    if (i + kSourcesAhead < hints.size()) {
      if (const ConstraintSource* source = hint_source(hints[i + kSourcesAhead])) sarvik::prefetch_read(source);
    }
    if (i + kFamiliesAhead < hints.size()) {
      std::optional<const compiler::ConstraintFamily*>& found = ahead[(i + kFamiliesAhead) % ahead.size()];
      found.reset();
      if (const ConstraintSource* source = single_source(hints[i + kFamiliesAhead])) {
        const compiler::ConstraintFamily* family = compiler.constraint_namespace.family(source->name);
        if (family != nullptr && !family->blocks().empty()) sarvik::prefetch_read(family->blocks().data());
        found = family;
      }
    }
    const std::optional<const compiler::ConstraintFamily*> found =
        i < kFamiliesAhead ? std::nullopt : ahead[i % ahead.size()];
    prepare_hint(compiler, hints[i], prepared[i], found);
  }
}

// Whether the hints are prepared and released on the engine's pool. At
// any count each hint's trees are converted just before it is mapped and
// freed right after, while they are hot: converted all at once, 10^4
// single rows' trees freed together had cost a third more than their
// mapping.
bool on_pool(const std::vector<ConstraintHint>& hints) { return sarvik::should_parallelize_large(hints.size()); }

// The hints prepared, their term shapes taken with the holes of their
// numbers learned into `shapes` in hint order.
std::vector<PreparedHint> prepared_on_pool(const compiler::Compiler& compiler, const std::vector<ConstraintHint>& hints,
                                           SingleMemberShapes& shapes) {
  std::vector<PreparedHint> prepared(hints.size());
  const std::size_t chunk = sarvik::parallel_chunk_size(hints.size(), kHintsPerChunk);
  std::vector<std::vector<SingleMemberShapes::NumberHole>> numbers((hints.size() + chunk - 1) / chunk);
  sarvik::parallel_for(
      hints.size(),
      [&](std::size_t begin, std::size_t end) {
        prepare_chunk(compiler, hints, begin, end, prepared, numbers[begin / chunk]);
      },
      kHintsPerChunk);
  for (const std::vector<SingleMemberShapes::NumberHole>& listed : numbers) shapes.learn_term_holes(listed);
  const SingleMemberShapes& learned = shapes;
  sarvik::parallel_for(
      hints.size(), [&](std::size_t begin, std::size_t end) { shape_chunk(hints, begin, end, learned, prepared); },
      kHintsPerChunk);
  return prepared;
}

// Frees the hints in fixed chunks on the engine's pool: every hint owns
// trees of its own (its sources, its variables' subscripts), and freeing
// 10^4 single-row hints one by one had been a fifth of their mapping. A
// short list is left to the vector's destructor.
void release_on_pool(std::vector<ConstraintHint>& hints) {
  sarvik::parallel_for(
      hints.size(),
      [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) ConstraintHint released = std::move(hints[i]);
      },
      kHintsPerChunk);
}

}  // namespace

Result<zelqa::ConstraintHints, CompileError> map_constraint_hints(const compiler::Compiler& compiler,
                                                                  std::vector<ConstraintHint> hints) {
  zelqa::ConstraintHints out;
  // A long list of single rows gives one hint each, alike but for their
  // subscripts: their shapes are shared by the whole mapping.
  SingleMemberShapes shapes;
  const bool pooled = on_pool(hints);
  std::vector<PreparedHint> prepared =
      pooled ? prepared_on_pool(compiler, hints, shapes) : std::vector<PreparedHint>(hints.size());
  if (!pooled) prepare_sources(compiler, hints, prepared);
  // The domains the hints prepared here share.
  FamilyDomains domains;
  for (std::size_t i = 0; i < hints.size(); ++i) {
    const ConstraintHint& hint = hints[i];
    PreparedHint& ready = prepared[i];
    if (!pooled) {
      const TreeNesting nesting = hint_nesting(hint);
      ready.depth = nesting.depth;
    }
    const std::size_t depth = ready.depth;
    if (depth > kMaxMappedHintDepth) {
      log_lazy(LogLevel::Warn, "corvane_constraint_detection", [&] {
        return "left out a detected " + std::string(constraint_hint_name_text(hint.kind())) + " hint " +
               std::to_string(depth) + " levels deep (at most " + std::to_string(kMaxMappedHintDepth) + " are mapped)";
      });
      continue;
    }
    // Trees converted here are freed while they are hot, with the hint.
    ConvertedTerms terms;
    Result<Unit, CompileError> r =
        run_with_deep_stack([depth] { return depth; }, kHintTreeBytesPerLevel,
                            [&]() -> Result<Unit, CompileError> {
                              if (const auto* h = std::get_if<ConstraintHint::OneHot>(&hint.v)) {
                                return map_one_hot(compiler, *h, ready, terms, shapes, domains,
                                                   out.one_hot_constraints);
                              }
                              return map_sos1(compiler, std::get<ConstraintHint::Sos1>(hint.v), ready, terms, shapes,
                                              domains, out.sos1_constraints);
                            });
    if (!r.ok()) {
      CompileError e = std::move(r).error();
      e.push(compiler::compiler_frame::EvalConstraintHint{hint.kind(), ast::SrcSpan()});
      return err(std::move(e));
    }
    ready = PreparedHint();
  }
  if (pooled) release_on_pool(hints);
  if (!distinct_constraints(out.one_hot_constraints, [](const zelqa::OneHot& h) { return h.constraint_id.value; })) {
    keep_first_occurrences(out.one_hot_constraints, [](const zelqa::OneHot& h) {
      return std::make_pair(h.constraint_id.value, id_values(h.decision_variables));
    });
  }
  if (!distinct_constraints(out.sos1_constraints, [](const zelqa::Sos1& h) { return h.binary_constraint_id.value; })) {
    keep_first_occurrences(out.sos1_constraints, [](const zelqa::Sos1& h) {
      return std::make_tuple(h.binary_constraint_id.value, id_values(h.big_m_constraint_ids),
                             id_values(h.decision_variables));
    });
  }
  return out;
}

}  // namespace corvane::detection
