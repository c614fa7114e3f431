// Interning, conversion and printing of stored terms.
#include "sarvik/front_end/termdag.h"

#include <fmt/format.h>

#include <unordered_map>

#include "support/hasher.h"
#include "support/internal_error.h"
#include "support/print_quote.h"

namespace sarvik {

Term Term::lit(Literal literal) {
  Term t;
  t.kind_ = Kind::Lit;
  t.literal_ = std::move(literal);
  return t;
}

Term Term::var(std::string name) {
  Term t;
  t.kind_ = Kind::Var;
  t.name_ = std::move(name);
  return t;
}

Term Term::app(std::string head, std::vector<TermId> children) {
  Term t;
  t.kind_ = Kind::App;
  t.name_ = std::move(head);
  t.children_ = std::move(children);
  return t;
}

std::uint64_t Term::hash() const {
  corvane::Hasher h;
  h.byte(static_cast<std::uint8_t>(kind_));
  switch (kind_) {
    case Kind::Lit:
      h.u64(literal_.hash());
      break;
    case Kind::Var:
      h.str(name_);
      break;
    case Kind::App:
      h.str(name_);
      h.u64(children_.size());
      for (TermId child : children_) h.u64(child);
      break;
  }
  return h.finish();
}

std::string Term::debug_string() const {
  switch (kind_) {
    case Kind::Lit:
      return "Lit(" + literal_.debug_string() + ")";
    case Kind::Var:
      return "Var(" + corvane::quoted(name_) + ")";
    case Kind::App:
      return fmt::format("App({}, [{}])", corvane::quoted(name_), fmt::join(children_, ", "));
  }
  return {};
}

TermId TermDag::intern(Term term) {
  auto [it, inserted] = nodes_.insert(std::move(term));
  return static_cast<TermId>(it - nodes_.begin());
}

TermId TermDag::app(std::string head, std::vector<TermId> children) {
  return intern(Term::app(std::move(head), std::move(children)));
}

TermId TermDag::lit(Literal literal) { return intern(Term::lit(std::move(literal))); }

TermId TermDag::var(std::string name) { return intern(Term::var(std::move(name))); }

const Term& TermDag::get(TermId id) const {
  if (id >= nodes_.size()) throw corvane::InternalError("called `Option::unwrap()` on a `None` value");
  return nodes_.values_container()[id];
}

TermId TermDag::lookup(const Term& term) const {
  auto it = nodes_.find(term);
  if (it == nodes_.end()) throw corvane::InternalError("called `Option::unwrap()` on a `None` value");
  return static_cast<TermId>(it - nodes_.begin());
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
      TermId child = term.children()[frame.next++];
      stack.push_back({child, 0});
      continue;
    }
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
  std::unordered_map<TermId, std::pair<std::size_t, std::size_t>> memo;
  while (!stack.empty()) {
    Entry entry = stack.back();
    stack.pop_back();
    if (entry.blank) out += ' ';
    if (entry.close) {
      out += ')';
      memo.emplace(entry.id, std::pair{entry.start, out.size()});
      continue;
    }
    if (auto it = memo.find(entry.id); it != memo.end()) {
      auto [from, to] = it->second;
      out.append(out, from, to - from);
      continue;
    }
    if (entry.id >= nodes_.size()) {
      throw corvane::InternalError(
          fmt::format("index out of bounds: the len is {} but the index is {}", nodes_.size(), entry.id));
    }
    const Term& term = nodes_.values_container()[entry.id];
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
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (i > 0) out += ", ";
    out += nodes_.values_container()[i].debug_string();
  }
  return out + "} }";
}

std::string MultiExtractOutput::to_string() const {
  std::string out = "(\n";
  for (const auto& list : terms) {
    out += "   (\n";
    for (TermId id : list) out += "      " + termdag.to_string(id) + "\n";
    out += "   )\n";
  }
  return out + ")\n";
}

}  // namespace sarvik
