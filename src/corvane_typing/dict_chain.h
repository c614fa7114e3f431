// Equality of dictionaries that nest one level inside the next through
// `element()`: compared level by level in a loop, so a deep nesting needs
// no recursion; a shared level ends the walk as equal.
#pragma once

namespace corvane::typing {

// `level_equal(x, y)` compares one level of each, not what is below it.
template <class D, class LevelEqual>
bool chain_equal(const D& a, const D& b, LevelEqual level_equal) {
  const D* x = &a;
  const D* y = &b;
  while (x && y) {
    if (x == y) return true;
    if (!level_equal(*x, *y)) return false;
    x = x->element();
    y = y->element();
  }
  return x == y;
}

}  // namespace corvane::typing
