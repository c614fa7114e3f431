// GenericSchedule and GenericRunConfig: how rule sets are run, with their
// printed forms.
//
// Schedules nest only as deep as a program writes them by hand; the parser
// refuses nesting beyond kMaxScheduleDepth with a parse error, so the
// recursive walks here stay far from the end of the stack.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "sarvik/sarvik-ast/box.h"
#include "sarvik/sarvik-ast/expr.h"
#include "sarvik/sarvik-ast/span.h"

namespace sarvik {

// Describes how rule sets are run as a tree: runs are the leaves, while saturate, repeat and
// sequence nodes hold further schedules. Printing goes down the tree by recursion, with append_to
// of each node writing into one shared string and runs handing over to their config. The parser
// holds nesting to this limit, but the factory functions do not check it, so code that builds
// schedules itself must keep to it.
inline constexpr std::size_t kMaxScheduleDepth = 1000;

template <class H, class L>
struct GenericRunConfig {
  // Empty: the default rule set.
  std::string ruleset;
  // Absent and present-but-empty differ.
  std::optional<std::vector<GenericFact<H, L>>> until;

  // An `until` that is present but empty still prints its key, as "(run :until )". The parser
  // reads that as a key with no values, so the difference from an absent `until` survives a round
  // trip.
  void append_to(std::string& out) const {
    out += "(run";
    if (!ruleset.empty()) {
      out += ' ';
      out += ruleset;
    }
    if (until) {
      out += " :until ";
      for (std::size_t i = 0; i < until->size(); ++i) {
        if (i > 0) out += ' ';
        (*until)[i].append_to(out);
      }
    }
    out += ')';
  }
  std::string to_string() const {
    std::string out;
    append_to(out);
    return out;
  }
  friend bool operator==(const GenericRunConfig&, const GenericRunConfig&) = default;
};

template <class H, class L>
class GenericSchedule {
 public:
  using RunConfig = GenericRunConfig<H, L>;
  // The order must match the alternatives of Node, because kind() casts the variant's index
  // straight to this enum.
  enum class Kind : std::uint8_t { Saturate, Repeat, Run, Sequence };

  struct SaturateNode {
    Span span;
    // The class is still incomplete here and could not contain itself by value, so the child is
    // held through a Box.
    Box<GenericSchedule> schedule;
    friend bool operator==(const SaturateNode&, const SaturateNode&) = default;
  };
  struct RepeatNode {
    Span span;
    std::uint64_t count;
    Box<GenericSchedule> schedule;
    friend bool operator==(const RepeatNode&, const RepeatNode&) = default;
  };
  struct RunNode {
    Span span;
    RunConfig config;
    friend bool operator==(const RunNode&, const RunNode&) = default;
  };
  struct SequenceNode {
    Span span;
    std::vector<GenericSchedule> schedules;
    friend bool operator==(const SequenceNode&, const SequenceNode&) = default;
  };
  using Node = std::variant<SaturateNode, RepeatNode, RunNode, SequenceNode>;

  // The constraint takes this template out of overload resolution when the argument is itself a
  // GenericSchedule. Otherwise it would be a better match than the copy constructor for a
  // non-const lvalue.
  template <class T>
    requires std::is_constructible_v<Node, T&&>
  GenericSchedule(T&& node) : node_(std::forward<T>(node)) {}
  static GenericSchedule saturate(Span span, GenericSchedule inner) {
    return GenericSchedule(SaturateNode{std::move(span), Box<GenericSchedule>(std::move(inner))});
  }
  static GenericSchedule repeat(Span span, std::uint64_t count, GenericSchedule inner) {
    return GenericSchedule(RepeatNode{std::move(span), count, Box<GenericSchedule>(std::move(inner))});
  }
  static GenericSchedule run(Span span, RunConfig config) {
    return GenericSchedule(RunNode{std::move(span), std::move(config)});
  }
  static GenericSchedule sequence(Span span, std::vector<GenericSchedule> schedules) {
    return GenericSchedule(SequenceNode{std::move(span), std::move(schedules)});
  }

  Kind kind() const { return static_cast<Kind>(node_.index()); }
  const Node& node() const { return node_; }
  Node& node() { return node_; }
  template <class T>
  const T& as() const {
    return std::get<T>(node_);
  }
  const Span& span() const {
    // The visitor needs a `span` member in each alternative, so a new node type must have one too.
    return std::visit([](const auto& n) -> const Span& { return n.span; }, node_);
  }

  // (saturate S), (repeat N S), (run R :until ...), (seq S1 S2).
  void append_to(std::string& out) const {
    // The parser wraps the body of saturate and repeat in a sequence, so "(repeat 2 a)" prints as
    // "(repeat 2 (seq (run a)))". An empty sequence prints as "(seq )", which reads back as an
    // empty sequence.
    switch (kind()) {
      case Kind::Saturate:
        out += "(saturate ";
        as<SaturateNode>().schedule->append_to(out);
        out += ')';
        return;
      case Kind::Repeat:
        out += "(repeat ";
        out += std::to_string(as<RepeatNode>().count);
        out += ' ';
        as<RepeatNode>().schedule->append_to(out);
        out += ')';
        return;
      case Kind::Run:
        as<RunNode>().config.append_to(out);
        return;
      case Kind::Sequence: {
        out += "(seq ";
        const auto& list = as<SequenceNode>().schedules;
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (i > 0) out += ' ';
          list[i].append_to(out);
        }
        out += ')';
        return;
      }
    }
  }
  std::string to_string() const {
    std::string out;
    append_to(out);
    return out;
  }
  // Compares the spans along with the structure, so Span's own equality decides whether the same
  // schedule from two places is equal.
  friend bool operator==(const GenericSchedule&, const GenericSchedule&) = default;
  friend std::ostream& operator<<(std::ostream& os, const GenericSchedule& s) { return os << s.to_string(); }

 private:
  Node node_;
};

using RunConfig = GenericRunConfig<std::string, std::string>;
using Schedule = GenericSchedule<std::string, std::string>;

}  // namespace sarvik
