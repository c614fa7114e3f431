// The types of literal values.
#include "corvane_typing/literal_types.h"

#include <array>
#include <utility>
#include <variant>

#include "support/overloaded.h"

namespace corvane::typing {

namespace {
// The four static scalar types, built once and shared: a list literal of a
// million numbers then holds one type node, not a million.
const ast::Type& static_scalar(ast::ScalarKind kind) {
  // Built on the first call, which C++ makes thread-safe, and never deleted, so the nodes stay
  // usable while other statics are destroyed. The kind's numeric value is the index below, so the
  // slots must keep the order of the ScalarKind values.
  static const auto* const types = new std::array<ast::Type, 4>{
      ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Binary),
      ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural),
      ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Integer),
      ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Float)};
  return (*types)[static_cast<std::size_t>(kind)];
}
}  // namespace

ast::Type literal_own_type(const ast::Literal& literal) {
  return std::visit(Overloaded{
                        [](const ast::lit::Integer& i) -> ast::Type {
                          return static_scalar(integer_literal_kind(i.value.inner));
                        },
                        [](const ast::lit::Float&) -> ast::Type { return static_scalar(ast::ScalarKind::Float); },
                        [](const ast::lit::String&) -> ast::Type { return ast::make_string(); },
                        [](const ast::lit::Bool&) -> ast::Type { return ast::make_bool(); },
                    },
                    literal.v);
}

ast::ScalarKind integer_literal_kind(std::int64_t value) {
  // The second test is reached only for values of 0 or more, so `value <= 1` there means exactly 0
  // or 1.
  return value < 0 ? ast::ScalarKind::Integer : value <= 1 ? ast::ScalarKind::Binary : ast::ScalarKind::Natural;
}

ast::Literal literal_type(const ast::Literal& literal) {
  ast::Literal out = literal;
  ast::Type own = literal_own_type(literal);
  std::visit(
      [&](auto& record) {
        // One record is visited, so `own` is moved once. The metadata is read from the old
        // extension before the assignment replaces it.
        record.ext = ast::WithType{std::move(own), ast::extension_metadata(record.ext)};
      },
      out.v);
  return out;
}

ast::Expr typed_int_literal(std::int64_t n) {
  ast::Literal record = literal_type(ast::Literal::integer(n));
  // Taken before `record` is moved into the node below. The own type depends on the value alone,
  // so it matches the one the record already carries.
  ast::Type type = literal_own_type(record);
  return ast::Expr::make(ast::node::Literal{ast::Located<ast::Literal>(std::move(record)),
                                            ast::WithType{std::move(type), {}}});
}

}  // namespace corvane::typing
