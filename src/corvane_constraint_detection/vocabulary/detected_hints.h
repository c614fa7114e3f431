// The values in which detected hints travel from the engine to the
// compiler: which constraints a hint rests on (ConstraintSource, gathered
// in ConstraintSources, with the ConstraintDomain it means), which members
// of constraint families (ConstraintInstance, ConstraintInstances), which
// decision variables it covers (Variables), and the hint itself
// (ConstraintHint). The engine holds each type as a sort of the analysis
// universe, one constructor per variant (declared with the universe).
//
// All are plain tree values with structural equality. ConstraintDomain and
// ConstraintSource also carry a total structural order (variants in
// declaration order, then the fields in order), which keeps a
// ConstraintSources set in ascending order.
//
// Variables and ConstraintInstances are as long as the sums they describe:
// a sum built by a Python loop gives a union chain 10^6 deep. They are
// handles to immutable shared nodes, like CVExpr: a copy is O(1), equality
// walks with an explicit stack, and the nodes die iteratively (support/rc.h).
#pragma once

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_zelqa_compiler/errors/compiler_frame.h"
#include "support/rc.h"
#include "support/symbol.h"

namespace corvane::detection {

// The kind of a hint stays with the compiler's frames, which name it in
// "evaluating detected `{}` constraint hint": the compiler library sits
// below this one and cannot include it.
using compiler::ConstraintHintName;
using compiler::constraint_hint_name_text;

using HintExpr = sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>;
using HintCondition = sarvik_ast::Condition<sarvik_ast::AnalysisUniverse>;

// Which part of a named constraint a source means.
namespace domain {
// The whole of a constraint that is one comparison.
struct Single {
  friend bool operator==(const Single&, const Single&) = default;
  friend auto operator<=>(const Single&, const Single&) = default;
};
// Every member of a family: `domain` is the set its index ranges over,
// `elements` the bound index as an expression (a Var, or a Tuple nested as
// the lambda's pattern is).
struct Family {
  HintExpr domain;
  HintExpr elements;
  friend bool operator==(const Family&, const Family&) = default;
  friend std::strong_ordering operator<=>(const Family&, const Family&) = default;
};
// One member of a family, selected by its index values.
struct Instantiated {
  std::vector<HintExpr> subscripts;
  friend bool operator==(const Instantiated&, const Instantiated&) = default;
  friend std::strong_ordering operator<=>(const Instantiated&, const Instantiated&) = default;
};
}  // namespace domain

struct ConstraintDomain {
  using Single = domain::Single;
  using Family = domain::Family;
  using Instantiated = domain::Instantiated;
  std::variant<Single, Family, Instantiated> v;

  friend bool operator==(const ConstraintDomain&, const ConstraintDomain&) = default;
  friend std::strong_ordering operator<=>(const ConstraintDomain&, const ConstraintDomain&) = default;
};

// A named constraint and the part of it that is meant.
struct ConstraintSource {
  std::string name;
  ConstraintDomain domain;

  friend bool operator==(const ConstraintSource&, const ConstraintSource&) = default;
  friend std::strong_ordering operator<=>(const ConstraintSource&, const ConstraintSource&) = default;
};

// The sources of a hint: ascending by name, then domain; equal sources
// collapse. May be empty.
class ConstraintSources {
 public:
  using Set = std::set<ConstraintSource>;
  ConstraintSources() = default;
  explicit ConstraintSources(Set items) : items_(std::move(items)) {}
  ConstraintSources(std::initializer_list<ConstraintSource> items) : items_(items) {}

  void insert(ConstraintSource s) { items_.insert(std::move(s)); }
  const Set& items() const { return items_; }
  Set::const_iterator begin() const { return items_.begin(); }
  Set::const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  friend bool operator==(const ConstraintSources&, const ConstraintSources&) = default;

 private:
  Set items_;
};

// One member of a constraint family.
struct ConstraintInstance {
  std::string name;
  std::vector<HintExpr> subscripts;

  friend bool operator==(const ConstraintInstance&, const ConstraintInstance&) = default;
};

struct ConstraintInstancesNode;
struct VariablesNode;
namespace instances {
struct Instance;
struct Union;
struct Family;
struct Empty;
}  // namespace instances
namespace variables {
struct Var;
struct Family;
struct Set;
struct Union;
}  // namespace variables

// A set of constraint instances, built up by rules.
class ConstraintInstances {
 public:
  using Instance = instances::Instance;
  using Union = instances::Union;
  using Family = instances::Family;
  using Empty = instances::Empty;
  using Variant = std::variant<Instance, Union, Family, Empty>;

  static ConstraintInstances instance(ConstraintInstance instance);
  static ConstraintInstances union_of(ConstraintInstances left, ConstraintInstances right);
  static ConstraintInstances family(std::vector<HintCondition> conditions, ConstraintInstances body);
  static ConstraintInstances empty();

  const Variant& v() const;
  template <class T>
  const T* get_if() const;
  bool same_node(const ConstraintInstances& other) const { return node_.get() == other.node_.get(); }

  // Structural, on an explicit stack.
  friend bool operator==(const ConstraintInstances& a, const ConstraintInstances& b) { return equal(a, b); }
  static bool equal(const ConstraintInstances& a, const ConstraintInstances& b);

 private:
  explicit ConstraintInstances(Rc<const ConstraintInstancesNode> node) : node_(std::move(node)) {}
  static ConstraintInstances make(Variant v);
  Rc<const ConstraintInstancesNode> node_;
};

// A set (in order: a sequence) of free decision variables.
class Variables {
 public:
  using Var = variables::Var;
  using Family = variables::Family;
  using Set = variables::Set;
  using Union = variables::Union;
  using Variant = std::variant<Var, Family, Set, Union>;

  static Variables var(Symbol var, std::vector<HintExpr> subs);
  static Variables family(std::vector<HintCondition> condition, Variables body);
  static Variables set(Symbol body);
  static Variables union_of(Variables left, Variables right);

  const Variant& v() const;
  template <class T>
  const T* get_if() const;
  bool same_node(const Variables& other) const { return node_.get() == other.node_.get(); }

  // Structural, on an explicit stack.
  friend bool operator==(const Variables& a, const Variables& b) { return equal(a, b); }
  static bool equal(const Variables& a, const Variables& b);

 private:
  explicit Variables(Rc<const VariablesNode> node) : node_(std::move(node)) {}
  static Variables make(Variant v);
  Rc<const VariablesNode> node_;
};

namespace instances {
// One member.
struct Instance {
  ConstraintInstance instance;
};
// The members of both.
struct Union {
  ConstraintInstances left;
  ConstraintInstances right;
};
// The members of `body` for every binding that satisfies `conditions`.
struct Family {
  std::vector<HintCondition> conditions;
  ConstraintInstances body;
};
// No member.
struct Empty {};
}  // namespace instances

namespace variables {
// A single free variable, with its subscripts (none for a scalar).
struct Var {
  Symbol var;
  std::vector<HintExpr> subs;
};
// A sum over bound variables: Σ_i x[i].
struct Family {
  std::vector<HintCondition> condition;
  Variables body;
};
// A fold over a set-like variable as a whole (x.sum()).
struct Set {
  Symbol body;
};
// The addition of two binary sums.
struct Union {
  Variables left;
  Variables right;
};
}  // namespace variables

struct ConstraintInstancesNode final : RcObject {
  explicit ConstraintInstancesNode(ConstraintInstances::Variant v) : v(std::move(v)) {}
  ConstraintInstances::Variant v;
};

struct VariablesNode final : RcObject {
  explicit VariablesNode(Variables::Variant v) : v(std::move(v)) {}
  Variables::Variant v;
};

inline const ConstraintInstances::Variant& ConstraintInstances::v() const { return node_->v; }
inline const Variables::Variant& Variables::v() const { return node_->v; }
template <class T>
const T* ConstraintInstances::get_if() const {
  return std::get_if<T>(&node_->v);
}
template <class T>
const T* Variables::get_if() const {
  return std::get_if<T>(&node_->v);
}

// A detected structure.
namespace hint {
// The constraints `sources` state that exactly one of `binary_sum` is one.
struct OneHot {
  ConstraintSources sources;
  Variables binary_sum;
  friend bool operator==(const OneHot&, const OneHot&) = default;
};
// `variables` form an SOS1 set: `binary_var_source` holds their binary
// indicators, `big_m_source` the big-M instances that tie each variable to
// its indicator.
struct Sos1 {
  ConstraintSources binary_var_source;
  ConstraintInstances big_m_source;
  Variables variables;
  friend bool operator==(const Sos1&, const Sos1&) = default;
};
}  // namespace hint

struct ConstraintHint {
  using OneHot = hint::OneHot;
  using Sos1 = hint::Sos1;
  std::variant<OneHot, Sos1> v;

  ConstraintHintName kind() const {
    return std::holds_alternative<OneHot>(v) ? ConstraintHintName::OneHot : ConstraintHintName::Sos1;
  }
  friend bool operator==(const ConstraintHint&, const ConstraintHint&) = default;
};

// The structured debug forms. Trees print under the writer's depth guard:
// one too deep for the stack stops with an InternalError.
void write_debug(ast::DebugOut& o, const ConstraintDomain& d);
void write_debug(ast::DebugOut& o, const ConstraintSource& s);
void write_debug(ast::DebugOut& o, const ConstraintSources& s);
void write_debug(ast::DebugOut& o, const ConstraintInstance& i);
void write_debug(ast::DebugOut& o, const ConstraintInstances& i);
void write_debug(ast::DebugOut& o, const Variables& v);
void write_debug(ast::DebugOut& o, const ConstraintHint& h);

}  // namespace corvane::detection
