// The text form of LaTeX document trees: one explicit work stack writes a
// tree of any depth straight into the sink.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "corvane_ast/latex_doc.h"
#include "corvane_ast/print_sink.h"
#include "corvane_ast/escape_latex_text.h"

namespace corvane::ast {
namespace {

// One step of the walk: a node or an argument still to be written, or a
// piece of text that follows them. Pieces point into the tree or at
// literals, both of which outlive the walk.
struct Step {
  enum class Kind : std::uint8_t { Node, Arg, Piece };
  // Selects which one of the three fields below is read; the other two keep their null or empty
  // defaults.
  Kind kind;
  const LaTeX* node = nullptr;
  const LaTeXArg* arg = nullptr;
  std::string_view piece{};
};

// The stack is last in, first out, so a handler writes its opening text at once and pushes the
// rest backwards, the piece due last going in first. Children are pushed, never called into, which
// keeps the call depth constant however deep the tree is.
class TextWriter {
 public:
  explicit TextWriter(TextSink& sink) : sink_(sink) {}

  bool run(const LaTeX& root) {
    stack_.push_back(Step{Step::Kind::Node, &root});
    while (!stack_.empty()) {
      // Copied and popped before the dispatch, because the handlers push onto the same vector and
      // its growth would invalidate a reference into it.
      Step s = stack_.back();
      stack_.pop_back();
      bool ok = s.kind == Step::Kind::Node  ? node(*s.node)
                : s.kind == Step::Kind::Arg ? arg(*s.arg)
                                            : sink_.write(s.piece);
      // One refused write ends the walk; the remaining steps stay on the stack and the text
      // already written stays in the sink.
      if (!ok) return false;
    }
    return true;
  }

 private:
  void later(std::string_view piece) { stack_.push_back(Step{Step::Kind::Piece, nullptr, nullptr, piece}); }
  void later(const LaTeX& n) { stack_.push_back(Step{Step::Kind::Node, &n}); }
  void later(const std::shared_ptr<const LaTeX>& n) {
    // A missing child writes nothing, like an empty Concat.
    if (n) later(*n);
  }
  // Pushed from last to first so that the first argument ends up on top. The steps point at the
  // elements of the vector, which must not change during the walk.
  void later_args(const std::vector<LaTeXArg>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) stack_.push_back(Step{Step::Kind::Arg, nullptr, &*it});
  }

  // Sends unescaped stretches in one write each. If only the b of "abc" had a replacement, the
  // sink would get "a", the replacement, then "c".
  bool escaped(std::string_view text) {
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::string_view replacement = latex_escape_of(text[i]);
      if (replacement.empty()) continue;
      // The test skips an empty write when a replaced character comes first or directly follows
      // another.
      if (i > run_start && !sink_.write(text.substr(run_start, i - run_start))) return false;
      if (!sink_.write(replacement)) return false;
      run_start = i + 1;
    }
    if (run_start == text.size()) return true;
    return sink_.write(text.substr(run_start));
  }

  // Writes what comes before the node's first child and schedules the rest,
  // in reverse order, on the stack.
  bool node(const LaTeX& n) {
    return std::visit(
        [&](const auto& x) -> bool {
          using L = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<L, latex::Raw>) {
            return sink_.write(x.text);
          } else if constexpr (std::is_same_v<L, latex::Text>) {
            return escaped(x.text);
          } else if constexpr (std::is_same_v<L, latex::Command>) {
            if (!sink_.write("\\") || !sink_.write(x.name)) return false;
            // The space ends the command name, since LaTeX would read following letters as part of
            // it: alpha followed by a raw x must give "\alpha x", not "\alphax".
            if (x.args.empty()) return sink_.write(" ");
            later_args(x.args);
            return true;
          } else if constexpr (std::is_same_v<L, latex::Environment>) {
            if (!sink_.write("\\begin{") || !sink_.write(x.name) || !sink_.write("}")) return false;
            // Read from the bottom up for the output order. Name "cases", no arguments and body
            // "x" give "\begin{cases}", a newline, "x\end{cases}" and a newline; nothing is
            // inserted between body and end.
            later("}\n");
            later(x.name);
            later("\\end{");
            later(x.body);
            later("\n");
            later_args(x.args);
            return true;
          } else if constexpr (std::is_same_v<L, latex::Group>) {
            return wrapped("{", x.body, "}");
          } else if constexpr (std::is_same_v<L, latex::Math>) {
            return wrapped("$", x.body, "$");
          } else if constexpr (std::is_same_v<L, latex::DisplayMath>) {
            return wrapped("$$", x.body, "$$");
          } else if constexpr (std::is_same_v<L, latex::Superscript>) {
            return scripted(x.base, "}^{", x.exponent);
          } else if constexpr (std::is_same_v<L, latex::Subscript>) {
            return scripted(x.base, "}_{", x.index);
          } else if constexpr (std::is_same_v<L, latex::Concat>) {
            for (auto it = x.items.rbegin(); it != x.items.rend(); ++it) later(*it);
            return true;
          } else {
            // A new alternative of the variant without a branch of its own stops compilation here
            // instead of being written as a line break.
            static_assert(std::is_same_v<L, latex::LineBreak>);
            return sink_.write("\\\\");
          }
        },
        n.v);
  }

  // The closing text goes in before the body so that it comes out after it; a null body still
  // yields both delimiters.
  bool wrapped(std::string_view open, const std::shared_ptr<const LaTeX>& body, std::string_view close) {
    if (!sink_.write(open)) return false;
    later(close);
    later(body);
    return true;
  }

  // The middle piece closes the base's brace and opens the second one. Base x with exponent 2
  // gives "{x}^{2}"; using that as the base of exponent 3 gives "{{x}^{2}}^{3}", where the outer
  // braces avoid TeX's double superscript error.
  bool scripted(const std::shared_ptr<const LaTeX>& base, std::string_view middle,
                const std::shared_ptr<const LaTeX>& second) {
    if (!sink_.write("{")) return false;
    later("}");
    later(second);
    later(middle);
    later(base);
    return true;
  }

  bool arg(const LaTeXArg& a) {
    switch (a.kind) {
      case LaTeXArg::Kind::FixArg:
        if (!sink_.write("{")) return false;
        later("}");
        later(a.value);
        return true;
      case LaTeXArg::Kind::OptArg:
        if (!sink_.write("[")) return false;
        later("]");
        later(a.value);
        return true;
      case LaTeXArg::Kind::MOptArg:
        // Each value gets its own brackets, so values a and b give "[a][b]", and an empty list
        // writes nothing.
        for (auto it = a.values.rbegin(); it != a.values.rend(); ++it) {
          later("]");
          later(*it);
          later("[");
        }
        return true;
    }
    // Reached only for a kind that no case handles; it writes nothing and lets the walk go on.
    return true;
  }

  TextSink& sink_;
  std::vector<Step> stack_;
};

}  // namespace

bool LaTeX::fmt(TextSink& sink) const { return TextWriter(sink).run(*this); }

std::string LaTeX::to_string() const {
  std::string out;
  StringSink sink(out);
  (void)fmt(sink);
  return out;
}

}  // namespace corvane::ast
