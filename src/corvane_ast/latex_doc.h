// LaTeX: the LaTeX document tree. Users attach such trees to expression
// nodes (custom LaTeX, set styles); the LaTeX renderer builds and writes
// them. The tree is immutable and shared; equality is structural.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::ast {

class LaTeX;
struct LaTeXArg;

namespace latex {
struct Raw { std::string text; friend bool operator==(const Raw&, const Raw&) = default; };
struct Text { std::string text; friend bool operator==(const Text&, const Text&) = default; };
// Command and Environment hold LaTeXArg, which is complete only further
// down: their special members are defined after it, so that nothing
// destroys a vector of an incomplete type (clang refuses that). The moves
// are spelled out because a declared destructor would otherwise turn every
// move into a deep copy.
struct Command {
  std::string name;  // without the leading backslash
  std::vector<LaTeXArg> args;
  Command(std::string name, std::vector<LaTeXArg> args);
  Command(const Command&);
  Command(Command&&) noexcept;
  Command& operator=(const Command&);
  Command& operator=(Command&&) noexcept;
  ~Command();
  friend bool operator==(const Command&, const Command&);
};
struct Environment {
  std::string name;
  std::vector<LaTeXArg> args;
  std::shared_ptr<const LaTeX> body;
  Environment(std::string name, std::vector<LaTeXArg> args, std::shared_ptr<const LaTeX> body);
  Environment(const Environment&);
  Environment(Environment&&) noexcept;
  Environment& operator=(const Environment&);
  Environment& operator=(Environment&&) noexcept;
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

class TextSink;

class LaTeX {
 public:
  using Variant = std::variant<latex::Raw, latex::Text, latex::Command, latex::Environment, latex::Group,
                               latex::Math, latex::DisplayMath, latex::Superscript, latex::Subscript,
                               latex::Concat, latex::LineBreak>;
  LaTeX() : v(latex::Concat{}) {}
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  LaTeX(T&& x) : v(std::forward<T>(x)) {}
  // Copying, comparing and destroying walk with explicit stacks
  // (latex_doc.cpp), so a million-deep tree (the rendering of a long
  // Python-built chain) never recurses per level. Boxed children are
  // immutable and shared by a copy.
  LaTeX(const LaTeX& other);
  LaTeX(LaTeX&&) noexcept = default;
  LaTeX& operator=(const LaTeX& other);
  LaTeX& operator=(LaTeX&&) noexcept = default;
  ~LaTeX();

  Variant v;
  friend bool operator==(const LaTeX& a, const LaTeX& b);

  // The text form and the builders: latex_text.cpp and latex_builders.cpp.
  // Writes the text form; false when the sink failed (what was written
  // before the failure stays in the sink).
  bool fmt(TextSink& sink) const;
  std::string to_string() const;

  static LaTeX text(std::string_view text);
  static LaTeX integer(std::int32_t value);
  static LaTeX unsigned_integer(std::uint64_t value);
  static LaTeX command(std::string_view name, LaTeX arg);
  static LaTeX command_with_text(std::string_view name, std::string_view text);
  static LaTeX environment(std::string_view name, std::vector<LaTeXArg> args, LaTeX body);
  static LaTeX parenthesized(LaTeX node);
  static LaTeX parenthesized_if(bool flag, LaTeX node);
  static LaTeX braced(LaTeX node);
  static LaTeX braced_text(std::string_view text);
  static LaTeX bracketed(LaTeX node);
  static LaTeX angle_bracketed(LaTeX node);
  static LaTeX subscript(LaTeX base, LaTeX index);
  static LaTeX superscript(LaTeX base, LaTeX exponent);
  static LaTeX sum_over(std::optional<LaTeX> lower, std::optional<LaTeX> upper, LaTeX body);
  static LaTeX prod_over(std::optional<LaTeX> lower, std::optional<LaTeX> upper, LaTeX body);
  static LaTeX max_over(std::optional<LaTeX> lower, std::optional<LaTeX> upper, LaTeX body);
  static LaTeX min_over(std::optional<LaTeX> lower, std::optional<LaTeX> upper, LaTeX body);
  static LaTeX comma_separated(std::vector<LaTeX> nodes);
  static LaTeX comma_pair(LaTeX first, LaTeX second);
  static std::vector<LaTeX> aligned_rows(std::vector<std::pair<LaTeX, LaTeX>> rows, LaTeX separator);
  // "\begin{array}{<left><right>}" LF, the rows "l&r" separated by "\\",
  // "\end{array}" LF.
  static LaTeX array(std::string_view left_spec, std::string_view right_spec,
                     std::vector<std::pair<LaTeX, LaTeX>> rows);
  // "\begin{alignedat}{2}", each row "c0&c1&c2&c3\\" (the last too),
  // "\end{alignedat}": written without an environment node, so no line
  // feed anywhere.
  static LaTeX alignedat_block(std::vector<std::array<LaTeX, 4>> rows);
  static std::optional<LaTeX> description_text(const std::optional<std::string>& description);

  static LaTeX comma();
  static LaTeX semicolon();
  static LaTeX ampersand();
  static LaTeX less_than();
  static LaTeX greater_than();
  static LaTeX equals();
  static LaTeX thick_space();
  static LaTeX displaystyle();
  static LaTeX in();
  static LaTeX geq();
  static LaTeX leq();
  static LaTeX neq();
  static LaTeX quad();
  static LaTeX qquad();
  static LaTeX colon();
  static LaTeX ldots();
  static LaTeX times();
  static LaTeX forall();
};

struct LaTeXArg {
  enum class Kind : std::uint8_t { FixArg, OptArg, MOptArg };
  Kind kind = Kind::FixArg;
  LaTeX value;                  // FixArg and OptArg
  std::vector<LaTeX> values{};  // MOptArg: each written as an optional argument of its own
  friend bool operator==(const LaTeXArg&, const LaTeXArg&) = default;
};

namespace latex {
inline Command::Command(std::string n, std::vector<LaTeXArg> a) : name(std::move(n)), args(std::move(a)) {}
inline Command::Command(const Command&) = default;
inline Command::Command(Command&&) noexcept = default;
inline Command& Command::operator=(const Command&) = default;
inline Command& Command::operator=(Command&&) noexcept = default;
inline Command::~Command() = default;
inline Environment::Environment(std::string n, std::vector<LaTeXArg> a, std::shared_ptr<const LaTeX> b)
    : name(std::move(n)), args(std::move(a)), body(std::move(b)) {}
inline Environment::Environment(const Environment&) = default;
inline Environment::Environment(Environment&&) noexcept = default;
inline Environment& Environment::operator=(const Environment&) = default;
inline Environment& Environment::operator=(Environment&&) noexcept = default;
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
