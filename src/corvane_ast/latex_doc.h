// LaTeX: the LaTeX document tree. Users attach such trees to expression
// nodes (custom LaTeX, set styles); the LaTeX renderer builds and writes
// them. The tree is immutable and shared; equality is structural.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace corvane::ast {

class LaTeX;
struct LaTeXArg;

namespace latex {
struct Raw { std::string text; friend bool operator==(const Raw&, const Raw&) = default; };
struct Text { std::string text; friend bool operator==(const Text&, const Text&) = default; };
// Command and Environment hold LaTeXArg, which is complete only further
// down: their destructors are defined after it, so that nothing destroys a
// vector of an incomplete type (clang refuses that; both stay aggregates).
struct Command {
  std::string name;  // without the leading backslash
  std::vector<LaTeXArg> args;
  ~Command();
  friend bool operator==(const Command&, const Command&);
};
struct Environment {
  std::string name;
  std::vector<LaTeXArg> args;
  std::shared_ptr<const LaTeX> body;
  ~Environment();
  friend bool operator==(const Environment&, const Environment&);
};
struct Group { std::shared_ptr<const LaTeX> body; friend bool operator==(const Group&, const Group&); };
struct Math { std::shared_ptr<const LaTeX> body; friend bool operator==(const Math&, const Math&); };
struct DisplayMath { std::shared_ptr<const LaTeX> body; friend bool operator==(const DisplayMath&, const DisplayMath&); };
struct Superscript {
  std::shared_ptr<const LaTeX> base, exponent;
  friend bool operator==(const Superscript&, const Superscript&);
};
struct Subscript {
  std::shared_ptr<const LaTeX> base, index;
  friend bool operator==(const Subscript&, const Subscript&);
};
struct Concat { std::vector<LaTeX> items; friend bool operator==(const Concat&, const Concat&); };
struct LineBreak { friend bool operator==(const LineBreak&, const LineBreak&) = default; };
}  // namespace latex

class LaTeX {
 public:
  using Variant = std::variant<latex::Raw, latex::Text, latex::Command, latex::Environment, latex::Group,
                               latex::Math, latex::DisplayMath, latex::Superscript, latex::Subscript,
                               latex::Concat, latex::LineBreak>;
  LaTeX() : v(latex::Concat{}) {}
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  LaTeX(T&& x) : v(std::forward<T>(x)) {}

  Variant v;
  friend bool operator==(const LaTeX& a, const LaTeX& b) { return a.v == b.v; }
};

struct LaTeXArg {
  enum class Kind : std::uint8_t { FixArg, OptArg };
  Kind kind = Kind::FixArg;
  LaTeX value;
  friend bool operator==(const LaTeXArg&, const LaTeXArg&) = default;
};

namespace latex {
inline Command::~Command() = default;
inline Environment::~Environment() = default;

inline bool same(const std::shared_ptr<const LaTeX>& a, const std::shared_ptr<const LaTeX>& b) {
  return a == b || (a && b && *a == *b);
}
inline bool operator==(const Command& a, const Command& b) { return a.name == b.name && a.args == b.args; }
inline bool operator==(const Environment& a, const Environment& b) {
  return a.name == b.name && a.args == b.args && same(a.body, b.body);
}
inline bool operator==(const Group& a, const Group& b) { return same(a.body, b.body); }
inline bool operator==(const Math& a, const Math& b) { return same(a.body, b.body); }
inline bool operator==(const DisplayMath& a, const DisplayMath& b) { return same(a.body, b.body); }
inline bool operator==(const Superscript& a, const Superscript& b) {
  return same(a.base, b.base) && same(a.exponent, b.exponent);
}
inline bool operator==(const Subscript& a, const Subscript& b) {
  return same(a.base, b.base) && same(a.index, b.index);
}
inline bool operator==(const Concat& a, const Concat& b) { return a.items == b.items; }
}  // namespace latex

}  // namespace corvane::ast
