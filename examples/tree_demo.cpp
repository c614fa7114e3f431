// Builds a small expression tree the way the Python layer will (a lambda
// made by closing its body over a fresh variable) and prints it in its
// Python-like text and its debug form.
#include <cstdio>
#include <vector>

#include "corvane_ast/abstract.h"
#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"

using namespace corvane;
using namespace corvane::ast;

int main() {
  // lambda i: x[i] * 2 + 1, built with a free variable for i, then closed.
  const Symbol i = Symbol::intern("i");
  LExpr body = make_binary(BinaryNumericOp::Add,
                           make_binary(BinaryNumericOp::Mul, make_subscript(make_fvar("x"), make_fvar(i)), make_int(2)),
                           make_int(1));
  LExpr closed = abstract_fvars(body, 0, std::vector<Symbol>{i});
  LExpr lam = make_lam(Pattern::bvar(0, Located<IrrelevantName>(IrrelevantName{i})), closed);

  std::printf("text:  %s\n", display(lam).c_str());
  std::printf("debug: %s\n", debug(lam.inner).c_str());
  return 0;
}
