// TermDag: the hash-consed store of terms outside the e-graph. Every
// distinct term is stored once and named by its position, so a term with
// shared sub-terms is a DAG and comparing stored terms is comparing ids.
// Extraction writes into it; the layers above read terms back by id.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <tsl/ordered_set.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sarvik/sarvik-ast/expr.h"
#include "support/hasher.h"

namespace sarvik {

using TermId = std::size_t;

// A term as the store holds it: its head and children are views into the
// storage of the TermDag that made it, so a term is read in place and
// never owns a heap block of its own. A Term outlives neither that dag
// nor, for one built to look up, the head and children it was built from.
class Term {
 public:
  enum class Kind : std::uint8_t { Lit, Var, App };

  Kind kind() const { return kind_; }
  const Literal& literal() const { return literal_; }
  // The variable's name or the application's head; empty for a literal.
  const std::string& name() const { return name_ != nullptr ? *name_ : empty_name(); }
  // A reference, so that a decoder may keep a pointer to a stored term's
  // children as it keeps one to the term.
  const std::span<const TermId>& children() const { return children_; }

  // Floats compare as OrderedDouble: all NaNs are one term, -0.0 is 0.0.
  // Heads and children compare by content, so terms of two dags compare
  // as the terms they print.
  friend bool operator==(const Term& a, const Term& b);
  std::uint64_t hash() const;
  std::string debug_string() const;

  // A term to look up, viewing the name and children it is given.
  static Term lit(Literal literal);
  static Term var(const std::string& name);
  static Term app(const std::string& head, std::span<const TermId> children);

 private:
  friend class TermDag;

  static const std::string& empty_name();

  Kind kind_ = Kind::Lit;
  Literal literal_;
  const std::string* name_ = nullptr;
  std::span<const TermId> children_;
};

struct TermHash {
  std::size_t operator()(const Term& term) const { return static_cast<std::size_t>(term.hash()); }
};

// An application head with its share of a term's hash fed in once: a
// rebuild makes many terms of each of a few heads, and feeding the head
// again for every one was much of the hashing. Views `name`, which must
// outlive it.
class AppHead {
 public:
  explicit AppHead(std::string_view name);
  std::string_view name() const { return name_; }

 private:
  friend class TermDag;

  std::string_view name_;
  corvane::Hasher prefix_;
};

class TermDag {
 public:
  TermDag() = default;
  TermDag(const TermDag& other);
  TermDag& operator=(const TermDag& other);
  TermDag(TermDag&&) noexcept = default;
  TermDag& operator=(TermDag&&) noexcept = default;

  // The id of an equal stored term, or of the term appended now.
  TermId app(std::string head, std::vector<TermId> children);
  // As app, for a head and children the caller keeps: they are copied
  // only into a term that is new, where app's owned arguments cost a
  // caller holding them elsewhere (extraction's stack of finished
  // children) a string and a vector on every call, a stored term's too.
  TermId app_of(std::string_view head, std::span<const TermId> children);
  TermId app_of(const AppHead& head, std::span<const TermId> children);
  TermId lit(Literal literal);
  TermId var(std::string name);
  // Applications made from now on are appended, never looked up: for a
  // caller that shares its sub-terms itself, as a rebuild from an
  // e-graph does by e-class, the look-up finds nothing, and hashing and
  // probing for it was much of making each term. An equal application
  // made twice is then two terms that print the same, and lookup does
  // not find an application appended so. Literals and variables are
  // still stored once.
  void append_applications_unshared() { unshared_apps_ = true; }

  // Throws InternalError for an id the store never handed out.
  const Term& get(TermId id) const;
  // Throws InternalError for a term that is not stored.
  TermId lookup(const Term& term) const;
  std::size_t size() const { return hashes_.size(); }

  // A fresh expression tree: shared sub-terms once per occurrence, every
  // node with `span`.
  Expr term_to_expr(TermId id, const Span& span) const;
  // One line: (f x 1), (g), x; a shared sub-term is rendered once and
  // copied.
  std::string to_string(TermId id) const;
  // Adds the id and every id below it; each distinct sub-term is walked
  // once.
  void collect_subterms(TermId id, tsl::ordered_set<TermId>& out) const;

  std::string debug_string() const;

 private:
  // `term` may view storage of the caller's: a new term is stored with
  // its head and children copied into this dag's own.
  TermId intern(const Term& term);
  // Grows the index when one more term would fill it past half.
  void make_room();
  // Appends a term not stored yet, whose free slot probe gave; its head
  // and children are already this dag's.
  TermId append(const Term& term, std::uint64_t hash, std::size_t slot);
  // Appends an application without indexing it.
  TermId append_unshared(std::string_view head, std::span<const TermId> children);
  // Throws InternalError when one more id would not fit the index.
  void check_room() const;
  TermId app_hashed(std::string_view head, std::span<const TermId> children, std::uint64_t hash);
  // The dag's own copy of a head or variable name, made on first use.
  const std::string* intern_name(std::string_view name);
  // The dag's own copy of a child list, where it stays while others are
  // added.
  std::span<const TermId> store_children(std::span<const TermId> children);
  // `term` with its head or name and its children in this dag's storage.
  Term stored_copy(const Term& term);
  // The slot of `term` (hash `hash`) in index_: the one holding it, or
  // the free one it would go to.
  std::size_t probe(const Term& term, std::uint64_t hash) const;
  void grow_index();

  static constexpr std::size_t kChunk = 64;
  const Term& node(TermId id) const { return chunks_[id / kChunk][id % kChunk]; }

  // The stored terms by id, kChunk to a chunk: a chunk never grows past
  // the capacity it is made with, so a term read stays where it is while
  // others are added.
  std::vector<std::vector<Term>> chunks_;
  // Each stored term's hash, so that growing the index rehashes nothing.
  std::vector<std::uint64_t> hashes_;
  // Open addressing over the ids, with linear probing: id + 1, or 0 for
  // a free slot; the size is a power of two, at most half full. It holds
  // every term but the applications appended unshared.
  std::vector<std::uint32_t> index_;
  std::size_t indexed_ = 0;
  bool unshared_apps_ = false;
  // Each distinct head and variable name once: a deque never moves what
  // it holds, so the terms' pointers and the index's keys stay valid as
  // names are added and when the dag is moved.
  std::deque<std::string> names_;
  absl::flat_hash_map<std::string_view, const std::string*> name_index_;
  // The names last interned, by where the caller's copy is: a rebuild
  // appends many terms of each of a few heads, each viewed in one place,
  // and hashing the head's text for every new term was most of interning
  // it. A slot is a hint, checked against the text.
  static constexpr std::size_t kRecentNames = 32;
  std::array<const std::string*, kRecentNames> recent_names_{};
  // The children of every application, back to back in blocks that never
  // grow past the capacity they are made with; a list longer than the
  // largest block gets a block of its own.
  static constexpr std::size_t kFirstChildBlock = 16;
  static constexpr std::size_t kChildBlock = 1024;
  std::vector<std::vector<TermId>> child_blocks_;
};

// The terms of a multi-variant extraction: one list of roots per
// extracted expression.
struct MultiExtractOutput {
  TermDag termdag;
  std::vector<std::vector<TermId>> terms;

  std::string to_string() const;
  friend std::ostream& operator<<(std::ostream& os, const MultiExtractOutput& m) { return os << m.to_string(); }
};

}  // namespace sarvik
