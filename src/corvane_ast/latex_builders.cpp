// The builders of recurring LaTeX shapes: tokens, delimiters, commands,
// big operators, lists and aligned rows, each a fresh tree.
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_ast/latex_doc.h"

namespace corvane::ast {
namespace {

// Builds document nodes out of a few private helpers, with the public builders mostly choosing
// names and delimiters for them. Single children go behind shared pointers, while sequences and
// arguments are held by value in vectors. Those vectors are mostly filled with push_back and then
// moved, because a braced list would copy each subtree it is given.
LaTeX raw(std::string_view s) { return latex::Raw{std::string(s)}; }
LaTeX bare_command(std::string_view name) { return latex::Command{std::string(name), {}}; }
// Once boxed, a child is const and shared: copying its parent copies the pointer, not the subtree.
std::shared_ptr<const LaTeX> boxed(LaTeX node) { return std::make_shared<const LaTeX>(std::move(node)); }
LaTeX group(LaTeX node) { return latex::Group{boxed(std::move(node))}; }

std::string decimal(std::uint64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;  // 24 characters hold every 64-bit value
  // to_chars writes no terminating zero, so the length has to come from the end pointer.
  return std::string(buffer, end);
}

// "\op", then "_{lower}" and "^{upper}" when given, then "{body}".
LaTeX big_operator(std::string_view op, std::optional<LaTeX> lower, std::optional<LaTeX> upper, LaTeX body) {
  // An absent bound adds no item at all: with only a lower bound the result has three items, the
  // command, the subscript and the grouped body.
  std::vector<LaTeX> items;
  items.reserve(4);
  items.push_back(bare_command(op));
  // The braced list copies its elements, but the group holds the bound through a shared pointer,
  // so the copy does not walk the bound's tree.
  if (lower) items.push_back(latex::Concat{{raw("_"), group(std::move(*lower))}});
  if (upper) items.push_back(latex::Concat{{raw("^"), group(std::move(*upper))}});
  items.push_back(group(std::move(body)));
  return latex::Concat{std::move(items)};
}

// The delimiter builders keep "\left" and "\right" apart from the
// delimiters; the written text is the same as one piece would give.
LaTeX delimited(LaTeX open, LaTeX node, LaTeX close) {
  // The result has five items in written order, and the opening and closing delimiters may be any
  // nodes, such as commands.
  std::vector<LaTeX> items;
  items.reserve(5);
  items.push_back(raw("\\left"));
  items.push_back(std::move(open));
  items.push_back(std::move(node));
  items.push_back(raw("\\right"));
  items.push_back(std::move(close));
  return latex::Concat{std::move(items)};
}

}  // namespace

LaTeX LaTeX::text(std::string_view text) { return latex::Text{std::string(text)}; }

LaTeX LaTeX::integer(std::int32_t value) {
  // The magnitude is taken as unsigned, so the smallest value has one too.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value >= 0) return latex::Text{decimal(magnitude)};
  // Unsigned subtraction wraps to the absolute value: -5 is stored as 4294967291, and 0 minus that
  // is 5. The smallest value gives 2147483648, which a signed negation could not represent.
  return latex::Text{"-" + decimal(0u - magnitude)};
}

LaTeX LaTeX::unsigned_integer(std::uint64_t value) { return latex::Text{decimal(value)}; }

// Makes a command with exactly one fixed argument; the name is given without its backslash.
LaTeX LaTeX::command(std::string_view name, LaTeX arg) {
  std::vector<LaTeXArg> args;
  args.push_back(LaTeXArg{LaTeXArg::Kind::FixArg, std::move(arg)});
  return latex::Command{std::string(name), std::move(args)};
}

LaTeX LaTeX::command_with_text(std::string_view name, std::string_view text) {
  return command(name, LaTeX::text(text));
}

LaTeX LaTeX::environment(std::string_view name, std::vector<LaTeXArg> args, LaTeX body) {
  return latex::Environment{std::string(name), std::move(args), boxed(std::move(body))};
}

// The delimiters are joined to \left and \right here, giving three items instead of the five from
// delimited, so the two shapes are not structurally equal even where their text would match.
LaTeX LaTeX::parenthesized(LaTeX node) {
  std::vector<LaTeX> items;
  items.reserve(3);
  items.push_back(raw("\\left("));
  items.push_back(std::move(node));
  items.push_back(raw("\\right)"));
  return latex::Concat{std::move(items)};
}

LaTeX LaTeX::parenthesized_if(bool flag, LaTeX node) {
  // Without the flag the node comes back as it was, with no Concat around it.
  if (!flag) return node;
  return parenthesized(std::move(node));
}

// The braces are escaped because plain braces only group in LaTeX and print nothing.
LaTeX LaTeX::braced(LaTeX node) { return delimited(raw("\\{"), std::move(node), raw("\\}")); }

LaTeX LaTeX::braced_text(std::string_view text) { return braced(LaTeX::text(text)); }

LaTeX LaTeX::bracketed(LaTeX node) { return delimited(raw("["), std::move(node), raw("]")); }

LaTeX LaTeX::angle_bracketed(LaTeX node) {
  return delimited(bare_command("langle"), std::move(node), bare_command("rangle"));
}

LaTeX LaTeX::subscript(LaTeX base, LaTeX index) {
  return latex::Subscript{boxed(std::move(base)), boxed(std::move(index))};
}

LaTeX LaTeX::superscript(LaTeX base, LaTeX exponent) {
  return latex::Superscript{boxed(std::move(base)), boxed(std::move(exponent))};
}

// This and the next three builders differ only in the operator's name; either bound may be left
// out.
LaTeX LaTeX::sum_over(std::optional<LaTeX> lower, std::optional<LaTeX> upper, LaTeX body) {
  return big_operator("sum", std::move(lower), std::move(upper), std::move(body));
}
LaTeX LaTeX::prod_over(std::optional<LaTeX> lower, std::optional<LaTeX> upper, LaTeX body) {
  return big_operator("prod", std::move(lower), std::move(upper), std::move(body));
}
LaTeX LaTeX::max_over(std::optional<LaTeX> lower, std::optional<LaTeX> upper, LaTeX body) {
  return big_operator("max", std::move(lower), std::move(upper), std::move(body));
}
LaTeX LaTeX::min_over(std::optional<LaTeX> lower, std::optional<LaTeX> upper, LaTeX body) {
  return big_operator("min", std::move(lower), std::move(upper), std::move(body));
}

LaTeX LaTeX::comma_separated(std::vector<LaTeX> nodes) {
  std::vector<LaTeX> items;
  // The empty case is tested first because 2 * 0 - 1 wraps to the largest size, and reserving that
  // would throw.
  items.reserve(nodes.empty() ? 0 : 2 * nodes.size() - 1);
  for (LaTeX& n : nodes) {
    // A comma goes before each node except the first, so three nodes give five items and no nodes
    // give an empty Concat.
    if (!items.empty()) items.push_back(comma());
    items.push_back(std::move(n));
  }
  return latex::Concat{std::move(items)};
}

// Gives the same tree as comma_separated does for two nodes.
LaTeX LaTeX::comma_pair(LaTeX first, LaTeX second) {
  std::vector<LaTeX> items;
  items.reserve(3);
  items.push_back(std::move(first));
  items.push_back(comma());
  items.push_back(std::move(second));
  return latex::Concat{std::move(items)};
}

LaTeX LaTeX::array(std::string_view left_spec, std::string_view right_spec,
                   std::vector<std::pair<LaTeX, LaTeX>> rows) {
  std::vector<LaTeXArg> args;
  // Both specs go into one argument, so they share a single pair of braces, but they stay two Text
  // nodes in the tree.
  args.push_back(LaTeXArg{LaTeXArg::Kind::FixArg, latex::Concat{{text(left_spec), text(right_spec)}}});
  // The line break only separates rows: two rows give three items, and nothing follows the last
  // row.
  return environment("array", std::move(args), latex::Concat{aligned_rows(std::move(rows), latex::LineBreak{})});
}

LaTeX LaTeX::alignedat_block(std::vector<std::array<LaTeX, 4>> rows) {
  std::vector<LaTeX> out;
  // Counts the begin and end commands plus four cells and four separators per row, so two rows
  // need 18.
  out.reserve(2 + 8 * rows.size());
  std::vector<LaTeXArg> args;
  args.push_back(LaTeXArg{LaTeXArg::Kind::FixArg, text("alignedat")});
  // alignedat takes the number of column pairs, and the four cells of a row make two pairs.
  args.push_back(LaTeXArg{LaTeXArg::Kind::FixArg, unsigned_integer(2)});
  out.push_back(latex::Command{"begin", std::move(args)});
  for (auto& row : rows) {
    for (std::size_t k = 0; k < 4; ++k) {
      out.push_back(std::move(row[k]));
      out.push_back(k < 3 ? ampersand() : LaTeX(latex::LineBreak{}));
    }
  }
  out.push_back(command("end", text("alignedat")));
  return latex::Concat{std::move(out)};
}

std::vector<LaTeX> LaTeX::aligned_rows(std::vector<std::pair<LaTeX, LaTeX>> rows, LaTeX separator) {
  std::vector<LaTeX> out;
  // Guards the same wrap to a huge size as in comma_separated.
  out.reserve(rows.empty() ? 0 : 2 * rows.size() - 1);
  for (auto& [left, right] : rows) {
    // The separator is copied, not moved, since each gap between rows needs its own.
    if (!out.empty()) out.push_back(separator);
    std::vector<LaTeX> row;
    row.reserve(3);
    row.push_back(std::move(left));
    row.push_back(ampersand());
    row.push_back(std::move(right));
    // Each row is wrapped in its own Concat, so the returned list alternates whole rows and
    // separators.
    out.push_back(latex::Concat{std::move(row)});
  }
  return out;
}

std::optional<LaTeX> LaTeX::description_text(const std::optional<std::string>& description) {
  // Only a missing description gives no node; an empty string still yields a \text command with an
  // empty argument.
  if (!description) return std::nullopt;
  // The description is the user's own LaTeX source: it is not escaped.
  return command("text", raw(*description));
}

LaTeX LaTeX::comma() { return raw(","); }
LaTeX LaTeX::semicolon() { return raw(";"); }
LaTeX LaTeX::ampersand() { return raw("&"); }
LaTeX LaTeX::less_than() { return raw("<"); }
LaTeX LaTeX::greater_than() { return raw(">"); }
// This is a Text node while the neighbouring symbols are Raw. Equality compares node kinds first,
// so it does not equal a Raw node with the same character.
LaTeX LaTeX::equals() { return latex::Text{"="}; }
LaTeX LaTeX::thick_space() { return raw("\\;"); }
LaTeX LaTeX::displaystyle() { return bare_command("displaystyle"); }
LaTeX LaTeX::in() { return bare_command("in"); }
LaTeX LaTeX::geq() { return bare_command("geq"); }
LaTeX LaTeX::leq() { return bare_command("leq"); }
LaTeX LaTeX::neq() { return bare_command("neq"); }
LaTeX LaTeX::quad() { return bare_command("quad"); }
LaTeX LaTeX::qquad() { return bare_command("qquad"); }
LaTeX LaTeX::colon() { return bare_command("colon"); }
LaTeX LaTeX::ldots() { return bare_command("ldots"); }
LaTeX LaTeX::times() { return bare_command("times"); }
LaTeX LaTeX::forall() { return bare_command("forall"); }

}  // namespace corvane::ast
