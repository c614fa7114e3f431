// Interning, conversion and printing of stored terms.
#include "sarvik/front_end/termdag.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "support/hasher.h"
#include "support/internal_error.h"
#include "support/print_quote.h"

namespace sarvik {

// Turns literals, variables and applications into dense ids and turns ids back into expressions or
// text. A candidate is hashed and probed for in index_; on a miss its name and child list are
// copied into the dag's own storage and the term is appended to chunks_, with its hash at the same
// position in hashes_. Once unshared applications are switched on, they skip hashing and index
// alike. Children are ids, so they must be stored before their parent. The readers walk those ids
// with explicit stacks, so deep terms don't exhaust the call stack.
Term Term::lit(Literal literal) {
  Term t;
  t.kind_ = Kind::Lit;
  t.literal_ = std::move(literal);
  return t;
}

Term Term::var(const std::string& name) {
  Term t;
  t.kind_ = Kind::Var;
  t.name_ = &name;
  return t;
}

Term Term::app(const std::string& head, std::span<const TermId> children) {
  Term t;
  t.kind_ = Kind::App;
  t.name_ = &head;
  t.children_ = children;
  return t;
}

const std::string& Term::empty_name() {
  // name() returns a reference even for a literal, so the empty string must outlive the call.
  static const std::string empty;
  return empty;
}

bool operator==(const Term& a, const Term& b) {
  // The kind keeps a variable x apart from an application x without children, whose names and
  // child lists are equal.
  return a.kind_ == b.kind_ && a.literal_ == b.literal_ && a.name() == b.name() &&
         std::ranges::equal(a.children(), b.children());
}

namespace {

// The hash of an application, for a stored term and for one not built yet.
corvane::Hasher app_head_hasher(std::string_view head) {
  corvane::Hasher h;
  // Term::hash and both app_of overloads end up feeding kind, head, child count and child ids in
  // this one order. Were they to differ, lookup would miss applications that app_of had indexed.
  h.byte(static_cast<std::uint8_t>(Term::Kind::App));
  h.str(head);
  return h;
}

// An application's hash from its head's hasher on.
std::uint64_t app_hash_after(corvane::Hasher h, std::span<const TermId> children) {
  // The hasher arrives by value, so an AppHead's prefix_ stays as it was and can start the hash of
  // the next term.
  h.u64(children.size());
  for (TermId child : children) h.u64(child);
  return h.finish();
}

std::uint64_t app_hash(std::string_view head, std::span<const TermId> children) {
  return app_hash_after(app_head_hasher(head), children);
}

}  // namespace

std::uint64_t Term::hash() const {
  // Children enter by id, so the cost depends on the number of direct children, not on the depth
  // of the term.
  if (kind_ == Kind::App) return app_hash(name(), children());
  corvane::Hasher h;
  h.byte(static_cast<std::uint8_t>(kind_));
  if (kind_ == Kind::Lit) {
    h.u64(literal_.hash());
  } else {
    h.str(name());
  }
  return h.finish();
}

std::string Term::debug_string() const {
  switch (kind_) {
    case Kind::Lit:
      return "Lit(" + literal_.debug_string() + ")";
    case Kind::Var:
      return "Var(" + corvane::quoted(name()) + ")";
    case Kind::App:
      return fmt::format("App({}, [{}])", corvane::quoted(name()), fmt::join(children(), ", "));
  }
  return {};
}

TermDag::TermDag(const TermDag& other)
    : hashes_(other.hashes_), index_(other.index_), indexed_(other.indexed_), unshared_apps_(other.unshared_apps_) {
  // Every term is stored again in this dag's own name and child storage,
  // in id order, so the copy holds the same ids and no view into `other`.
  chunks_.reserve(other.chunks_.size());
  for (const std::vector<Term>& chunk : other.chunks_) {
    // Reserving the full chunk up front keeps each term's address fixed while later ones are
    // pushed.
    chunks_.emplace_back().reserve(kChunk);
    for (const Term& term : chunk) chunks_.back().push_back(stored_copy(term));
  }
}

TermDag& TermDag::operator=(const TermDag& other) {
  // The copy is finished before the move assignment starts, so an exception while copying leaves
  // this dag unchanged.
  if (this != &other) *this = TermDag(other);
  return *this;
}

std::size_t TermDag::probe(const Term& term, std::uint64_t hash) const {
  // The size is a power of two, so the mask takes the place of a modulo: with 64 slots, hash 130
  // starts at slot 2. The index must not be empty here, and the loop ends because at least half
  // the slots are free.
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = index_[slot];
    if (held == 0) return slot;
    // The stored hash is compared first, so the full comparison runs just for terms whose whole
    // 64-bit hash agrees.
    if (hashes_[held - 1] == hash && node(held - 1) == term) return slot;
  }
}

void TermDag::grow_index() {
  std::vector<std::uint32_t> grown(index_.empty() ? 64 : index_.size() * 2, 0);
  const std::size_t mask = grown.size() - 1;
  // The indexed terms are those the index holds: an application appended
  // unshared has a slot in hashes_ but none here.
  for (const std::uint32_t held : index_) {
    if (held == 0) continue;
    // The home slot depends on the mask, so each entry is placed anew from its kept hash rather
    // than copied across.
    std::size_t slot = static_cast<std::size_t>(hashes_[held - 1]) & mask;
    while (grown[slot] != 0) slot = (slot + 1) & mask;
    grown[slot] = held;
  }
  index_ = std::move(grown);
}

void TermDag::make_room() {
  check_room();
  // With 64 slots the 32nd indexed term still fits (2 * 32 <= 64), and the 33rd doubles the index
  // to 128. An empty index fails the test too and gets its first 64 slots.
  if (2 * (indexed_ + 1) <= index_.size()) return;
  grow_index();
}

void TermDag::check_room() const {
  // Slots hold id + 1 in 32 bits with 0 meaning free, so ids must stop short of the 32-bit
  // maximum.
  if (size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    throw corvane::InternalError("too many terms in one term store");
  }
}

const std::string* TermDag::intern_name(std::string_view name) {
  // The slot comes from the address of the caller's text: 0x1230 >> 4 is 291, which gives slot 3
  // of 32. Another text may later sit at the same address, hence the content check on the next
  // line.
  const std::size_t recent = (reinterpret_cast<std::uintptr_t>(name.data()) >> 4) % kRecentNames;
  if (const std::string* held = recent_names_[recent]; held != nullptr && *held == name) return held;
  if (auto it = name_index_.find(name); it != name_index_.end()) return recent_names_[recent] = it->second;
  const std::string& stored = names_.emplace_back(name);
  try {
    // The key must view the stored string, since the caller's text may be gone after the call. If
    // the insertion throws, the name is taken out again so that names_ and name_index_ stay in
    // step.
    name_index_.emplace(std::string_view(stored), &stored);
  } catch (...) {
    names_.pop_back();
    throw;
  }
  return &stored;
}

std::span<const TermId> TermDag::store_children(std::span<const TermId> children) {
  if (children.size() > kChildBlock) {
    // Before the open block, so that later lists still fill that one.
    const auto at = child_blocks_.end() - (child_blocks_.empty() ? 0 : 1);
    // Inserting here may move the vectors in child_blocks_, but their heap buffers stay put, so
    // spans handed out earlier remain valid.
    return *child_blocks_.emplace(at, children.begin(), children.end());
  }
  if (child_blocks_.empty() || child_blocks_.back().capacity() - child_blocks_.back().size() < children.size()) {
    // Blocks double up to kChildBlock, so a dag of a few terms (one per
    // printed row, say) keeps a few small blocks, not a full one.
    const std::size_t last = child_blocks_.empty() ? kFirstChildBlock / 2 : child_blocks_.back().capacity();
    // The first block holds 16 ids, then 32, 64 and so on up to 1024. A list of 40 arriving first
    // gets a block of exactly 40, and the next block then has room for 80.
    const std::size_t capacity = std::max(children.size(), std::min(kChildBlock, 2 * last));
    child_blocks_.emplace_back().reserve(capacity);
  }
  std::vector<TermId>& block = child_blocks_.back();
  const std::size_t at = block.size();
  block.insert(block.end(), children.begin(), children.end());
  return {block.data() + at, children.size()};
}

Term TermDag::stored_copy(const Term& term) {
  Term stored = term;
  if (term.name_ != nullptr) stored.name_ = intern_name(term.name());
  if (!term.children_.empty()) stored.children_ = store_children(term.children());
  return stored;
}

TermId TermDag::append(const Term& term, std::uint64_t hash, std::size_t slot) {
  // What may fail to allocate comes first; the push into the reserved
  // chunk then copies the term without allocating.
  if (chunks_.empty() || chunks_.back().size() == kChunk) chunks_.emplace_back();
  // Repeated on every append because an earlier call may have added the chunk and then failed to
  // reserve; on a chunk already reserved it does nothing.
  chunks_.back().reserve(kChunk);
  const TermId id = size();
  hashes_.push_back(hash);
  chunks_.back().push_back(term);
  // The slot is filled last, so a failed allocation above can't leave the index pointing at a term
  // that isn't there.
  index_[slot] = static_cast<std::uint32_t>(id + 1);
  ++indexed_;
  return id;
}

TermId TermDag::append_unshared(std::string_view head, std::span<const TermId> children) {
  check_room();
  if (chunks_.empty() || chunks_.back().size() == kChunk) chunks_.emplace_back();
  chunks_.back().reserve(kChunk);
  Term term;
  term.kind_ = Term::Kind::App;
  term.name_ = intern_name(head);
  if (!children.empty()) term.children_ = store_children(children);
  // size() counts hashes_, so the id has to be read before the push, and even an unindexed term
  // needs its entry there.
  const TermId id = size();
  // Never read: the index does not hold the term.
  hashes_.push_back(0);
  chunks_.back().push_back(term);
  return id;
}

TermId TermDag::intern(const Term& term) {
  // Room comes before probing: growing moves the slots, and an empty index can't be probed.
  // Copying the name and children afterwards doesn't touch index_, so the slot found stays valid.
  make_room();
  const std::uint64_t hash = term.hash();
  const std::size_t slot = probe(term, hash);
  if (index_[slot] != 0) return index_[slot] - 1;
  return append(stored_copy(term), hash, slot);
}

TermId TermDag::app(std::string head, std::vector<TermId> children) { return app_of(head, children); }

AppHead::AppHead(std::string_view name) : name_(name), prefix_(app_head_hasher(name)) {}

TermId TermDag::app_of(std::string_view head, std::span<const TermId> children) {
  if (unshared_apps_) return append_unshared(head, children);
  return app_hashed(head, children, app_hash(head, children));
}

TermId TermDag::app_of(const AppHead& head, std::span<const TermId> children) {
  if (unshared_apps_) return append_unshared(head.name_, children);
  return app_hashed(head.name_, children, app_hash_after(head.prefix_, children));
}

TermId TermDag::app_hashed(std::string_view head, std::span<const TermId> children, std::uint64_t hash) {
  make_room();
  const std::size_t mask = index_.size() - 1;
  // The same walk as probe, but against the loose head and children, so that a term already stored
  // is found without building a Term or copying anything.
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = index_[slot];
    if (held == 0) {
      Term term;
      term.kind_ = Term::Kind::App;
      term.name_ = intern_name(head);
      if (!children.empty()) term.children_ = store_children(children);
      return append(term, hash, slot);
    }
    if (hashes_[held - 1] != hash) continue;
    const Term& stored = node(held - 1);
    if (stored.kind() == Term::Kind::App && stored.name() == head && std::ranges::equal(children, stored.children())) {
      return held - 1;
    }
  }
}

TermId TermDag::lit(Literal literal) { return intern(Term::lit(std::move(literal))); }

// The temporary term views the parameter, which lives until intern returns; by then a new term has
// its own copy.
TermId TermDag::var(std::string name) { return intern(Term::var(name)); }

const Term& TermDag::get(TermId id) const {
  if (id >= size()) throw corvane::InternalError("called `Option::unwrap()` on a `None` value");
  return node(id);
}

TermId TermDag::lookup(const Term& term) const {
  // Before the first indexed term there are no slots, and the mask in probe would wrap around, so
  // an empty index counts as a miss.
  const std::uint32_t held = index_.empty() ? 0 : index_[probe(term, term.hash())];
  if (held == 0) throw corvane::InternalError("called `Option::unwrap()` on a `None` value");
  return held - 1;
}

Expr TermDag::term_to_expr(TermId root, const Span& span) const {
  // Post-order with an explicit stack: a call is built once its children
  // are on `done`.
  struct Frame {
    TermId id;
    std::size_t next;
  };
  std::vector<Frame> stack{{root, 0}};
  std::vector<Expr> done;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const Term& term = get(frame.id);
    if (term.kind() == Term::Kind::Lit) {
      done.push_back(Expr::lit(span, term.literal()));
      stack.pop_back();
      continue;
    }
    if (term.kind() == Term::Kind::Var) {
      done.push_back(Expr::var(span, term.name()));
      stack.pop_back();
      continue;
    }
    if (frame.next < term.children().size()) {
      // The child id is read and next advanced before the push, which may reallocate the stack and
      // invalidate `frame`.
      TermId child = term.children()[frame.next++];
      stack.push_back({child, 0});
      continue;
    }
    // For (f x 1), done ends in x, 1 when f is reached again; those two become its arguments and
    // the finished call takes their place. Values before them belong to calls still open.
    auto first = done.end() - static_cast<std::ptrdiff_t>(term.children().size());
    std::vector<Expr> args(std::make_move_iterator(first), std::make_move_iterator(done.end()));
    done.erase(first, done.end());
    done.push_back(Expr::call(span, term.name(), std::move(args)));
    stack.pop_back();
  }
  return std::move(done.back());
}

std::string TermDag::to_string(TermId root) const {
  struct Entry {
    TermId id;
    bool blank;
    bool close;
    std::size_t start;
  };
  std::string out;
  std::vector<Entry> stack{{root, false, false, 0}};
  // For each finished term, the range of `out` holding its text; offsets stay valid when the
  // string reallocates.
  std::unordered_map<TermId, std::pair<std::size_t, std::size_t>> memo;
  while (!stack.empty()) {
    Entry entry = stack.back();
    stack.pop_back();
    // The blank is written before the start is noted, so a remembered range never includes it and
    // a copied sub-term still gets its own separator.
    if (entry.blank) out += ' ';
    if (entry.close) {
      out += ')';
      memo.emplace(entry.id, std::pair{entry.start, out.size()});
      continue;
    }
    if (auto it = memo.find(entry.id); it != memo.end()) {
      auto [from, to] = it->second;
      // In (f (g x) (g x)) the first (g x) fills offsets 3 to 8, and the second is appended from
      // that range without visiting its children.
      out.append(out, from, to - from);
      continue;
    }
    if (entry.id >= size()) {
      throw corvane::InternalError(
          fmt::format("index out of bounds: the len is {} but the index is {}", size(), entry.id));
    }
    const Term& term = node(entry.id);
    const std::size_t start = out.size();
    switch (term.kind()) {
      case Term::Kind::Lit:
        term.literal().append_to(out);
        memo.emplace(entry.id, std::pair{start, out.size()});
        break;
      case Term::Kind::Var:
        out += term.name();
        memo.emplace(entry.id, std::pair{start, out.size()});
        break;
      case Term::Kind::App:
        // The closing entry goes under the children, so it is popped once they are all printed;
        // the children are pushed last to first so that they print left to right.
        stack.push_back({entry.id, false, true, start});
        out += '(';
        out += term.name();
        for (std::size_t i = term.children().size(); i-- > 0;) stack.push_back({term.children()[i], true, false, 0});
        break;
    }
  }
  return out;
}

void TermDag::collect_subterms(TermId root, tsl::ordered_set<TermId>& out) const {
  // Kept apart from `out`, which may already hold ids from an earlier call; those still have to be
  // walked to reach what lies below them.
  tsl::ordered_set<TermId> visited;
  std::vector<TermId> stack{root};
  while (!stack.empty()) {
    TermId id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    out.insert(id);
    const Term& term = get(id);
    for (std::size_t i = term.children().size(); i-- > 0;) stack.push_back(term.children()[i]);
  }
}

std::string TermDag::debug_string() const {
  std::string out = "TermDag { nodes: {";
  for (std::size_t i = 0; i < size(); ++i) {
    if (i > 0) out += ", ";
    out += node(i).debug_string();
  }
  return out + "} }";
}

std::string MultiExtractOutput::to_string() const {
  std::string out = "(\n";
  for (const auto& list : terms) {
    out += "   (\n";
    // Each root is rendered on its own, so text is reused within one term but not between terms.
    // An empty list still prints its pair of brackets.
    for (TermId id : list) out += "      " + termdag.to_string(id) + "\n";
    out += "   )\n";
  }
  return out + ")\n";
}

}  // namespace sarvik
