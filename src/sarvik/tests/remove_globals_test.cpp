// Global removal on resolved commands built from small programs: every
// name is resolved by a stand-in resolver (globals start with '$', every
// sort is i64 except where a literal says otherwise).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sarvik/desugar.h"
#include "sarvik/remove_globals.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/syntax_walks.h"
#include "support/overloaded.h"
#include "support/internal_error.h"

namespace remove_globals_test {

using sarvik::ResolvedCommand;
using RC = sarvik::ResolvedCommand;
using D = sarvik::DesugaredCommand;

struct StandIn : public sarvik::Sort {
  explicit StandIn(std::string n) : n_(std::move(n)) {}
  std::string name() const override { return n_; }
  bool is_eq_sort() const override { return false; }
  std::string n_;
};

class Resolver {
 public:
  Resolver() {
    for (const char* name : {"Unit", "String", "bool", "i64", "f64"}) (void)info_.add_sort(std::make_shared<StandIn>(name), sarvik::Span());
  }
  sarvik::TypeInfo& info() { return info_; }
  sarvik::SortPtr i64() const { return info_.get_sort_by_name("i64"); }

  sarvik::ResolvedExpr expr(const sarvik::Expr& e) {
    switch (e.kind()) {
      case sarvik::Expr::Kind::Lit:
        return sarvik::ResolvedExpr::lit(e.span(), e.as_lit().lit);
      case sarvik::Expr::Kind::Var:
        return sarvik::ResolvedExpr::var(e.span(), var(e.as_var().var));
      case sarvik::Expr::Kind::Call: {
        std::vector<sarvik::ResolvedExpr> args;
        for (const auto& a : e.as_call().args) args.push_back(expr(a));
        return sarvik::ResolvedExpr::call(e.span(), call(e.as_call().head, args.size()), std::move(args));
      }
    }
    return {};
  }
  sarvik::ResolvedVar var(const std::string& name) const { return {name, i64(), name.starts_with('$')}; }
  sarvik::ResolvedCall call(const std::string& name, std::size_t arity) const {
    return sarvik::ResolvedCall::func(
        sarvik::FuncType{name, sarvik::DeclSubtype::Custom, std::vector<sarvik::SortPtr>(arity, i64()), i64()});
  }
  sarvik::ResolvedFact fact(const sarvik::Fact& f) {
    if (!f.is_eq()) return sarvik::ResolvedFact::fact(expr(f.as_fact()));
    return sarvik::ResolvedFact::eq(f.span(), expr(f.as_eq().left), expr(f.as_eq().right));
  }
  sarvik::ResolvedAction action(const sarvik::Action& a) {
    using A = sarvik::Action;
    using R = sarvik::ResolvedAction;
    auto exprs = [&](const std::vector<sarvik::Expr>& list) {
      std::vector<sarvik::ResolvedExpr> out;
      for (const auto& e : list) out.push_back(expr(e));
      return out;
    };
    switch (a.kind()) {
      case A::Kind::Let: {
        const auto& n = a.as<A::LetNode>();
        return R::LetNode{n.span, var(n.var), expr(n.expr)};
      }
      case A::Kind::Set: {
        const auto& n = a.as<A::SetNode>();
        return R::SetNode{n.span, call(n.head, n.args.size()), exprs(n.args), expr(n.value)};
      }
      case A::Kind::Change: {
        const auto& n = a.as<A::ChangeNode>();
        return R::ChangeNode{n.span, n.change, call(n.head, n.args.size()), exprs(n.args)};
      }
      case A::Kind::Union:
        return R::UnionNode{a.span(), expr(a.as<A::UnionNode>().left), expr(a.as<A::UnionNode>().right)};
      case A::Kind::Panic:
        return R::PanicNode{a.span(), a.as<A::PanicNode>().message};
      case A::Kind::Expr:
        return R::ExprNode{a.span(), expr(a.as<A::ExprNode>().expr)};
    }
    return R::PanicNode{};
  }
  sarvik::ResolvedSchedule schedule(const sarvik::Schedule& s) {
    using S = sarvik::Schedule;
    using T = sarvik::ResolvedSchedule;
    switch (s.kind()) {
      case S::Kind::Saturate:
        return T::saturate(s.span(), schedule(*s.as<S::SaturateNode>().schedule));
      case S::Kind::Repeat:
        return T::repeat(s.span(), s.as<S::RepeatNode>().count, schedule(*s.as<S::RepeatNode>().schedule));
      case S::Kind::Run: {
        const auto& config = s.as<S::RunNode>().config;
        sarvik::ResolvedRunConfig out{config.ruleset, std::nullopt};
        if (config.until) {
          out.until.emplace();
          for (const auto& f : *config.until) out.until->push_back(fact(f));
        }
        return T::run(s.span(), std::move(out));
      }
      case S::Kind::Sequence: {
        std::vector<T> list;
        for (const auto& inner : s.as<S::SequenceNode>().schedules) list.push_back(schedule(inner));
        return T::sequence(s.span(), std::move(list));
      }
    }
    return T::sequence(s.span(), {});
  }
  RC command(const D& d) {
    return std::visit(corvane::Overloaded{
                          [&](const D::Action_& c) -> RC { return RC::Action_{action(c.action)}; },
                          [&](const D::Rule& c) -> RC {
                            std::vector<sarvik::ResolvedAction> head;
                            for (const auto& a : c.head) head.push_back(action(a));
                            std::vector<sarvik::ResolvedFact> body;
                            for (const auto& f : c.body) body.push_back(fact(f));
                            return RC::Rule{c.span, std::move(head), std::move(body), c.name, c.ruleset};
                          },
                          [&](const D::Check& c) -> RC {
                            std::vector<sarvik::ResolvedFact> facts;
                            for (const auto& f : c.facts) facts.push_back(fact(f));
                            return RC::Check{c.span, std::move(facts)};
                          },
                          [&](const D::RunSchedule& c) -> RC { return RC::RunSchedule{schedule(c.schedule)}; },
                          [&](const D::Extract& c) -> RC { return RC::Extract{c.span, expr(c.expr), expr(c.variants)}; },
                          [&](const D::Fail& c) -> RC { return RC::Fail{c.span, sarvik::Box<RC>(command(*c.command))}; },
                          [&](const D::Output& c) -> RC {
                            std::vector<sarvik::ResolvedExpr> exprs;
                            for (const auto& e : c.exprs) exprs.push_back(expr(e));
                            return RC::Output{c.span, c.file, std::move(exprs)};
                          },
                          [&](const D::Function& c) -> RC {
                            sarvik::ResolvedFunctionDecl decl;
                            decl.name = c.decl.name;
                            decl.schema = c.decl.schema;
                            if (c.decl.merge) decl.merge = expr(*c.decl.merge);
                            decl.span = c.decl.span;
                            return RC::Function{std::move(decl)};
                          },
                          [&](const auto&) -> RC { return RC::Push{}; },
                      },
                      d.node());
  }

 private:
  sarvik::TypeInfo info_;
};

// A printed form of the resolved commands these tests meet.
std::string print(const RC& c) {
  return std::visit(
      corvane::Overloaded{
          [](const RC::Action_& a) { return a.action.to_string(); },
          [](const RC::Rule& r) {
            return sarvik::ResolvedRule{r.span, r.head, r.body, "", r.ruleset}.to_string();
          },
          [](const RC::Check& c) {
            std::string out = "(check";
            for (const auto& f : c.facts) out += " " + f.to_string();
            return out + ")";
          },
          [](const RC::RunSchedule& s) { return "(run-schedule " + s.schedule.to_string() + ")"; },
          [](const RC::Extract& e) { return "(extract " + e.expr.to_string() + " " + e.variants.to_string() + ")"; },
          [](const RC::Output& o) {
            std::string out = "(output";
            for (const auto& e : o.exprs) out += " " + e.to_string();
            return out + ")";
          },
          [](const RC::Fail& f) { return "(fail " + print(*f.command) + ")"; },
          [](const RC::Function& f) {
            const auto& d = f.decl;
            std::string out = "(table " + d.name + " ";
            d.schema.append_to(out);
            if (d.merge) out += " :merge " + d.merge->to_string();
            if (d.unextractable) out += " :unextractable";
            if (d.internal_let) out += " :internal-let";
            return out + ")";
          },
          [](const auto&) { return std::string("?"); },
      },
      c.node());
}

std::string remove(std::string_view program) {
  sarvik::Parser parser;
  Resolver resolver;
  auto commands = sarvik::parse_program(parser, std::nullopt, program);
  EXPECT_TRUE(commands.ok());
  std::vector<RC> resolved;
  for (auto& command : commands.value()) {
    auto desugared = sarvik::desugar_command(std::move(command), parser.symbol_gen(), false);
    EXPECT_TRUE(desugared.ok());
    for (const auto& d : desugared.value()) resolved.push_back(resolver.command(d));
  }
  std::string out;
  for (const auto& c : sarvik::remove_globals(std::move(resolved), parser.symbol_gen(), resolver.info())) {
    out += print(c) + "\n";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(RemoveGlobals, Programs) {
  const std::pair<std::string, std::string> rows[] = {
      // No globals: unchanged.
      {"(set (f 1) 2) (check (f x))", "(set (f 1) 2)\n(check (f x))"},
      {"(let $x 1)", "(table $x () i64 :unextractable :internal-let)\n(set ($x) 1)"},
      {"(let $s \"a\")", "(table $s () String :unextractable :internal-let)\n(set ($s) \"a\")"},
      {"(let $y (+ $x 1))", "(table $y () i64 :unextractable :internal-let)\n(set ($y) (+ ($x ) 1))"},
      {"(set (f $x) $y) (union $x (g $y))", "(set (f ($x )) ($y ))\n(union ($x ) (g ($y )))"},
      {"(function f () i64 :merge (max old $x))", "(table f () i64 :merge (max old ($x )))"},
      // Actions use a fresh variable bound by an appended query fact; the
      // query uses the lookup in place.
      {"(rule ((= e (Add a $x))) ((union e $x)))",
       "(rule ((= e (Add a ($x )))\n       (= ($x ) @$x))\n      ((union e @$x))\n         )"},
      {"(rule ((f a)) ((union a $x) (set (g $x) 1)))",
       "(rule ((f a)\n       (= ($x ) @$x1))\n      ((union a @$x1)\n       (set (g @$x1) 1))\n         )"},
      {"(rule ((f a)) ((union $y $x))) (rule ((f a)) ((union a $x)))",
       "(rule ((f a)\n       (= ($y ) @$y)\n       (= ($x ) @$x))\n      ((union @$y @$x))\n         )\n"
       "(rule ((f a)\n       (= ($x ) @$x1))\n      ((union a @$x1))\n         )"},
      {"(rule ((= $x a)) ((union a b)))", "(rule ((= ($x ) a))\n      ((union a b))\n         )"},
      {"(fail (let $x 1))", "(table $x () i64 :unextractable :internal-let)\n(fail (set ($x) 1))"},
      {"(check (= $x 1)) (run-schedule (saturate (repeat 2 (run r :until (= $x 2)))))",
       "(check (= ($x ) 1))\n(run-schedule (seq (saturate (seq (repeat 2 (seq (run r :until (= ($x ) 2))))))))"},
      {"(extract $x $n) (output \"o\" (f $x) $y)", "(extract ($x ) ($n ))\n(output (f ($x )) ($y ))"},
  };
  for (const auto& [program, expected] : rows) EXPECT_EQ(remove(program), expected) << program;
}

TEST(RemoveGlobals, InternalFaults) {
  Resolver resolver;
  EXPECT_THROW((void)sarvik::resolved_var_to_call(resolver.var("x")), corvane::InternalError);
  // A registry without the built-in sorts cannot type a literal.
  sarvik::TypeInfo empty;
  EXPECT_THROW((void)sarvik::literal_sort(empty, sarvik::Literal::integer(1)), corvane::InternalError);
}

TEST(RemoveGlobals, CollectGlobalRef) {
  Resolver resolver;
  sarvik::SymbolGen gen;
  sarvik::GlobalRefMap map;
  const auto local = sarvik::ResolvedExpr::var(sarvik::Span(), resolver.var("x"));
  const auto global = sarvik::ResolvedExpr::var(sarvik::Span(), resolver.var("$g"));
  EXPECT_EQ(&sarvik::collect_global_ref(local, gen, map), &local);
  EXPECT_TRUE(map.empty());
  sarvik::collect_global_ref(global, gen, map);
  sarvik::collect_global_ref(global, gen, map);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->second.as_var().var.name, "@$g1");
  EXPECT_FALSE(map.begin()->second.as_var().var.is_global_ref);
  EXPECT_EQ(gen.fresh("x"), "@x");
}

TEST(RemoveGlobals, DeepExpression) {
  Resolver resolver;
  sarvik::ResolvedExpr e = sarvik::ResolvedExpr::var(sarvik::Span(), resolver.var("$x"));
  for (int i = 0; i < 1000000; ++i) {
    std::vector<sarvik::ResolvedExpr> args;
    args.push_back(std::move(e));
    e = sarvik::ResolvedExpr::call(sarvik::Span(), resolver.call("f", 1), std::move(args));
  }
  sarvik::ResolvedExpr out = sarvik::rebuild_expr(e, sarvik::replace_global_reference);
  EXPECT_EQ(out.depth(), 1000001u);
  const sarvik::ResolvedExpr* leaf = &out;
  while (leaf->is_call() && !leaf->as_call().args.empty()) leaf = &leaf->as_call().args[0];
  EXPECT_EQ(leaf->as_call().head.display(), "$x");
}

}  // namespace remove_globals_test
