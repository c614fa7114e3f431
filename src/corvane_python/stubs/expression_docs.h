// The documentation texts of the expression methods and module functions,
// as string-literal macros so that each docstring is one literal: the text
// signature, the separator "\n--\n\n" and the text.
#pragma once

// Builds the help text of the expression operations from shared pieces, so that a module function
// and the method of the same name explain themselves in the same words. The macros hold the body
// text; the constants after them put a signature header in front, and the compiler joins the
// adjacent literals into one. Functions name their operand in the header, while methods have
// `$self` there, which is the main difference between the two sets. A change to a body macro
// therefore reaches the function and the method together. Macros ignore namespaces, which is why
// their names carry the `CORVANE_` prefix.
#define CORVANE_ELEMENTARY_NOTE                                                                  \
  "Note that `expr` must be a scalar. Also, evaluating models where this operation is performed " \
  "on decision variables is currently unsupported."

// An elementary module function: `what` completes "representing ... the
// given expression".
#define CORVANE_ELEMENTARY_FUNCTION_DOC(name, what) \
  name "(expr)\n--\n\nReturns an expression representing " what " the given expression.\n\n" CORVANE_ELEMENTARY_NOTE

// `name` and `what` must be string literals, because they are joined to their neighbours at
// compile time. With "abs" and "the absolute value of" the body starts "Returns an expression
// representing the absolute value of this expression." `what` must therefore end in a preposition.
// The note is written out here instead of reusing CORVANE_ELEMENTARY_NOTE, which speaks of a
// parameter `expr` that a method does not have.
#define CORVANE_ELEMENTARY_METHOD_DOC(name, what)                                                          \
  name "($self)\n--\n\nReturns an expression representing " what " this expression.\n\nNote that this "   \
       "expression must be a scalar. Also, evaluating models where this operation is performed on decision " \
       "variables is currently unsupported."

// The body texts are macros and not constants because only literals can be joined by adjacency. A
// backslash must be the last character of each continued line, and a `//` comment inside would
// swallow the lines after it. As for the meaning: for a 2 by 3 tensor, summing along axis 0 leaves
// three sums, and `sum(N, f)` with N = 3 is f(0) + f(1) + f(2).
#define CORVANE_SUM_TEXT                                                                   \
  "Returns the summation of a set or of a tensor-like expression.\n"                       \
  "With `axis`, a tensor is summed partially, along the given axes only.\n"                \
  "`sum(index_set, f)` sums `f(i)` over the elements `i` of the index set."

// Covers two uses: one operand is reduced to its maximum, two operands are compared with each
// other. `axis` makes sense only for the first, since the second has no tensor to reduce.
#define CORVANE_MAX_TEXT                                                                             \
  "Returns the maximum of a set or of a tensor-like expression, or the larger of two expressions.\n" \
  "With `axis` (single-operand form only), a tensor is reduced partially, along the given axes."

// Worded in parallel with CORVANE_MAX_TEXT; a change to how operands or `axis` are described
// belongs in both.
#define CORVANE_MIN_TEXT                                                                              \
  "Returns the minimum of a set or of a tensor-like expression, or the smaller of two expressions.\n" \
  "With `axis` (single-operand form only), a tensor is reduced partially, along the given axes."

// In the example N serves as the set of indices 0 to N - 1. With c = [1.5, 2] the function gets i
// = 0 and i = 1 and gives 3 and 4; the method form gets the values themselves and so needs no
// subscript. The doubled backslash-quote pairs keep the Python quotes inside the C++ literal.
#define CORVANE_MAP_TEXT                                                                                   \
  "Applies a function to every element of a set or array and returns the results, like Python's built-in " \
  "`map`.\n\n"                                                                                             \
  "The function receives one element at a time (a tuple element is unpacked into several parameters).\n"  \
  "The same operation is available as the method `map` of `Placeholder`, `DecisionVar` and "               \
  "`Expression`.\n\n"                                                                                      \
  "Example:\n\n"                                                                                           \
  "    import corvane as cv\n\n"                                                                           \
  "    p = cv.Problem(\"p\")\n"                                                                            \
  "    N = p.Length(\"N\")\n"                                                                              \
  "    c = p.Float(\"c\", shape=[N])\n"                                                                    \
  "    doubled = cv.map(lambda i: 2 * c[i], N)  # same as c.map(lambda v: 2 * v)\n"

// With N = 2 the inner map gives (0, 0), (0, 1) for i = 0 and (1, 0), (1, 1) for i = 1; flattening
// makes one sequence of four pairs, where `map` would give two sequences of two.
#define CORVANE_FLAT_MAP_TEXT                                                                                \
  "Applies a function that returns a sequence to every element of a set or array, and flattens the "        \
  "nested sequences that `map` would give into one sequence.\n\n"                                            \
  "The same operation is available as the method `flat_map` of `Placeholder`, `DecisionVar` and "            \
  "`Expression`.\n\n"                                                                                        \
  "Example:\n\n"                                                                                             \
  "    import corvane as cv\n\n"                                                                             \
  "    p = cv.Problem(\"p\")\n"                                                                              \
  "    N = p.Length(\"N\")\n"                                                                                \
  "    pairs = cv.flat_map(lambda i: cv.map(lambda j: (i, j), N), N)  # every (i, j) pair\n"

// The result holds elements of the operand, not results of the predicate. Filtering N with c =
// [-1, 2, 0] therefore gives the index 1 and not the value 2; index 2 drops out because the
// comparison is strict.
#define CORVANE_FILTER_TEXT                                                                                 \
  "Keeps the elements of a set or array for which a predicate holds, like Python's built-in `filter`.\n\n" \
  "The predicate receives one element at a time and must return a boolean expression.\n"                  \
  "The same operation is available as the method `filter` of `Placeholder`, `DecisionVar` and "           \
  "`Expression`.\n\n"                                                                                       \
  "Example:\n\n"                                                                                            \
  "    import corvane as cv\n\n"                                                                            \
  "    p = cv.Problem(\"p\")\n"                                                                             \
  "    N = p.Length(\"N\")\n"                                                                               \
  "    c = p.Float(\"c\", shape=[N])\n"                                                                     \
  "    positive = cv.filter(lambda i: c[i] > 0, N)  # the indices with a positive value\n"

// For A = [[1, 2, 3], [4, 5, 6]] the rows are two arrays of length 3, and row_sums is 6 and 15.
#define CORVANE_ROWS_TEXT                                                                                 \
  "Goes over the first axis of an array: the result is the sequence of its rows, each an array of one " \
  "dimension less.\n\n"                                                                                   \
  "The same operation is available as the method `rows` of `Placeholder`, `DecisionVar` and "            \
  "`Expression`.\n\n"                                                                                     \
  "Example:\n\n"                                                                                          \
  "    import corvane as cv\n\n"                                                                          \
  "    p = cv.Problem(\"p\")\n"                                                                           \
  "    A = p.Float(\"A\", ndim=2)\n"                                                                      \
  "    row_sums = cv.map(lambda row: cv.sum(row), cv.rows(A))\n"

// `name` fills in the Corvane function and method, `python` the method of Python's dict, and
// `what` the noun phrase after "Returns the". The calls below pass the same word for `name` and
// `python`; keeping them apart lets either spelling change alone.
#define CORVANE_DICT_VIEW_TEXT(name, what, python)                                                        \
  "Returns the " what " of a dictionary, like Python's `dict." python "()`.\n\n"                         \
  "The same operation is available as the method `" name "` of `Placeholder`, `DecisionVar` and "      \
  "`Expression`.\n\n"                                                                                     \
  "Example:\n\n"                                                                                          \
  "    import corvane as cv\n\n"                                                                          \
  "    p = cv.Problem(\"p\")\n"                                                                           \
  "    d = p.PartialDict(\"d\", dtype=float, dict_keys=str)\n"                                           \
  "    view = cv." name "(d)  # same as d." name "()\n"

// For the elements 3, 1, 3 the result is the set of 1 and 3. It is a set, so it holds no
// duplicates and the number of repeats is lost.
#define CORVANE_UNIQUE_TEXT                                     \
  "Returns the set of the distinct elements of a sequence.\n\n" \
  "Parameters:\n    operand: an array or a set.\n\n"           \
  "Returns:\n    A set expression of the distinct elements."

// For the elements 7 and 9 the result is (0, 7), (1, 9): the position comes first in the pair.
#define CORVANE_ENUMERATE_TEXT                                                    \
  "Pairs every element of a sequence with its position, counting from 0.\n\n"    \
  "Parameters:\n    operand: an array or a set.\n\n"                             \
  "Returns:\n    A sequence expression of `(position, element)` tuples."

// Differs from enumerate in that the first half of the pair is itself a tuple: in a
// two-dimensional array the element in row 1, column 0 comes with (1, 0).
#define CORVANE_NDENUMERATE_TEXT                                                              \
  "Pairs every element of an array with its index tuple, over all dimensions.\n\n"           \
  "Parameters:\n    operand: an array of any number of dimensions.\n\n"                      \
  "Returns:\n    A sequence expression of `(index_tuple, element)` tuples."

// The type error arises when the expression is checked, so building the expression with a wrong
// operand does not yet report it.
#define CORVANE_INDICES_TEXT                                                                       \
  "Returns the set of indices of an array or a jagged array.\n\n"                                 \
  "Raises a type error (when the expression is checked) for a value of any other type."

// Used for the module function only; the method `count` has its own text, kCategoryLabelCountDoc,
// so the two need separate edits. For a category with three labels, n evaluates to 3.
#define CORVANE_COUNT_TEXT                                              \
  "Returns the number of labels in the category, as an expression.\n\n" \
  "Example:\n\n"                                                        \
  "    import corvane as cv\n\n"                                        \
  "    p = cv.Problem(\"p\")\n"                                         \
  "    L = p.CategoryLabel(\"L\")\n"                                    \
  "    n = cv.count(L)  # same as L.count()\n"

// The function gets one argument per dimension. With N = 3 and c = [1, 2, 3], the example gives
// [1, 4, 9]; the sizes come after the function, as in `map`.
#define CORVANE_GENARRAY_TEXT                                                               \
  "Returns an array generated from a shape and a function of the indices: the element at " \
  "index `(i, j, ...)` is `func(i, j, ...)`.\n\n"                                           \
  "Example:\n\n"                                                                            \
  "    import corvane as cv\n\n"                                                            \
  "    p = cv.Problem(\"p\")\n"                                                             \
  "    N = p.Length(\"N\")\n"                                                               \
  "    c = p.Float(\"c\", shape=[N])\n"                                                     \
  "    squares = cv.genarray(lambda i: c[i] * c[i], N)\n"

// The dictionary counterpart of genarray: with K = 2 and c = [5, 7], the example maps key 0 to 10
// and key 1 to 14.
#define CORVANE_GENDICT_TEXT                                                                 \
  "Returns a dictionary generated from a key set and a function of the keys: the value at " \
  "key `k` is `func(k)`.\n\n"                                                                \
  "Example:\n\n"                                                                             \
  "    import corvane as cv\n\n"                                                             \
  "    p = cv.Problem(\"p\")\n"                                                              \
  "    K = p.Length(\"K\")\n"                                                                \
  "    c = p.Float(\"c\", shape=[K])\n"                                                      \
  "    doubled = cv.gendict(lambda k: 2 * c[k], K)\n"

// With N = 2 and M = 3 the product has six pairs, of which the filter keeps (0, 1), (0, 2) and (1,
// 2). The predicate takes two parameters because a tuple element is unpacked.
#define CORVANE_PRODUCT_TEXT                                                                        \
  "Returns the cartesian product of sets, a set of tuples to be mapped or filtered.\n"             \
  "Not to be confused with `prod`, which multiplies numbers.\n\n"                                  \
  "Example:\n\n"                                                                                   \
  "    import corvane as cv\n\n"                                                                   \
  "    p = cv.Problem(\"p\")\n"                                                                    \
  "    N = p.Length(\"N\")\n"                                                                      \
  "    M = p.Length(\"M\")\n"                                                                      \
  "    pairs = cv.filter(lambda i, j: i < j, cv.product(N, M))\n"

namespace corvane::python {

// The docstrings of the module functions, shared by the function table and
// the type stubs' records.
inline constexpr const char kMinFunctionDoc[] =
    "min(*args, axis=None)\n--\n\n" CORVANE_MIN_TEXT;

// `*args` takes the operands, so `axis` can be passed only by keyword; a second positional value
// is read as another operand.
inline constexpr const char kMaxFunctionDoc[] =
    "max(*args, axis=None)\n--\n\n" CORVANE_MAX_TEXT;

// The function comes before the operand, as in Python's built-in `map`. The same order holds for
// filter, flat_map, genarray and gendict.
inline constexpr const char kMapFunctionDoc[] =
    "map(func, arg)\n--\n\n" CORVANE_MAP_TEXT;

inline constexpr const char kGenarrayFunctionDoc[] =
    "genarray(func, shape)\n--\n\n" CORVANE_GENARRAY_TEXT;

inline constexpr const char kGendictFunctionDoc[] =
    "gendict(func, keys)\n--\n\n" CORVANE_GENDICT_TEXT;

// Here the operand comes first, unlike in map: the optional function of `sum(index_set, f)`
// arrives through `*args`.
inline constexpr const char kSumFunctionDoc[] =
    "sum(operand, *args, axis=None)\n--\n\n" CORVANE_SUM_TEXT;

inline constexpr const char kFilterFunctionDoc[] =
    "filter(predicate, operand)\n--\n\n" CORVANE_FILTER_TEXT;

inline constexpr const char kFlatMapFunctionDoc[] =
    "flat_map(func, arg)\n--\n\n" CORVANE_FLAT_MAP_TEXT;

inline constexpr const char kRowsFunctionDoc[] =
    "rows(array)\n--\n\n" CORVANE_ROWS_TEXT;

inline constexpr const char kIndicesFunctionDoc[] =
    "indices(array)\n--\n\n" CORVANE_INDICES_TEXT;

inline constexpr const char kEnumerateFunctionDoc[] =
    "enumerate(operand)\n--\n\n" CORVANE_ENUMERATE_TEXT;

inline constexpr const char kUniqueFunctionDoc[] =
    "unique(operand)\n--\n\n" CORVANE_UNIQUE_TEXT;

inline constexpr const char kNdenumerateFunctionDoc[] =
    "ndenumerate(operand)\n--\n\n" CORVANE_NDENUMERATE_TEXT;

// The header is written by hand next to the macro, since the function takes `dictionary` and the
// method takes only `$self`; its name must match the entry in the function table for CPython to
// recognise the signature.
inline constexpr const char kKeysFunctionDoc[] =
    "keys(dictionary)\n--\n\n" CORVANE_DICT_VIEW_TEXT("keys", "keys", "keys");

inline constexpr const char kValuesFunctionDoc[] =
    "values(dictionary)\n--\n\n" CORVANE_DICT_VIEW_TEXT("values", "values", "values");

// Takes any number of sets as separate arguments rather than one list of them.
inline constexpr const char kProductFunctionDoc[] =
    "product(*sets)\n--\n\n" CORVANE_PRODUCT_TEXT;

inline constexpr const char kCountFunctionDoc[] =
    "count(category_label)\n--\n\n" CORVANE_COUNT_TEXT;

// The comma inside the second argument does not split it, because the preprocessor treats a string
// literal as one token. The text becomes "Returns the `(key, value)` pairs of a dictionary, like
// Python's `dict.items()`."
inline constexpr const char kItemsFunctionDoc[] =
    "items(dictionary)\n--\n\n" CORVANE_DICT_VIEW_TEXT("items", "`(key, value)` pairs", "items");

// Written out in full because no method shares it. The examples declare `a` on separate Problem
// objects with the same name, which shows that the comparison goes by content and not by Python
// identity: a different `ndim` gives False, a different `latex` still gives True.
inline constexpr const char kIsSameFunctionDoc[] =
    "is_same(src, dst)\n--\n\n"
    "Returns `True` when `src` and `dst` are the same object defined by Corvane.\n\n"
    "Either argument may be such an object (a `Problem`, `Constraint`, placeholder, decision variable,\n"
    "named expression, category label or expression, or any value that converts into an expression)\n"
    "or an iterable of them, compared element by element.\n\n"
    "Raises `TypeError` when the two arguments are of different types that are not iterable, or of a\n"
    "type Corvane cannot compare (such as `NoneType`).\n\n"
    "`description` and `latex` are not compared:\n\n"
    ">>> p = Problem(\"p\")\n"
    ">>> a = p.Float(\"a\", ndim=1)\n"
    ">>> q = Problem(\"p\")\n"
    ">>> is_same(a, q.Float(\"a\", ndim=2))\n"
    "False\n"
    ">>> r = Problem(\"p\")\n"
    ">>> is_same(a, r.Float(\"a\", ndim=1, latex=\"A\"))\n"
    "True\n";

// The docstrings of the expression methods, shared by the method tables of
// the expression classes and the type stubs' records.
inline constexpr const char kAbsMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("abs", "the absolute value of");
inline constexpr const char kSqrtMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("sqrt", "the square root of");
inline constexpr const char kSinMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("sin", "the sine of");
inline constexpr const char kCosMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("cos", "the cosine of");
inline constexpr const char kTanMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("tan", "the tangent of");
inline constexpr const char kAsinMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("asin", "the arcsine of");
inline constexpr const char kAcosMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("acos", "the arccosine of");
inline constexpr const char kAtanMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("atan", "the arctangent of");
inline constexpr const char kSinhMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("sinh", "the hyperbolic sine of");
inline constexpr const char kCoshMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("cosh", "the hyperbolic cosine of");
inline constexpr const char kTanhMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("tanh", "the hyperbolic tangent of");
inline constexpr const char kAsinhMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("asinh", "the hyperbolic arcsine of");
inline constexpr const char kAcoshMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("acosh", "the hyperbolic arccosine of");
inline constexpr const char kAtanhMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("atanh", "the hyperbolic arctangent of");
// Ends in "on" so that the sentence reads "the application of the exponential function on this
// expression".
inline constexpr const char kExpMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("exp", "the application of the exponential function on");
inline constexpr const char kLnMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("ln", "the natural logarithm of");
// The name literal includes the base, since CPython matches the header against the full method
// name `log10`.
inline constexpr const char kLog10MethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("log10", "the decimal logarithm of");
inline constexpr const char kLog2MethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("log2", "the binary logarithm of");
inline constexpr const char kCeilMethodDoc[] = CORVANE_ELEMENTARY_METHOD_DOC("ceil", "the ceiling of");

// The header differs from that of the function `items` only in its parameter; the body, with its
// example showing both spellings, is the same.
inline constexpr const char kItemsMethodDoc[] =
    "items($self)\n--\n\n" CORVANE_DICT_VIEW_TEXT("items", "`(key, value)` pairs", "items");

inline constexpr const char kRowsMethodDoc[] =
    "rows($self)\n--\n\n" CORVANE_ROWS_TEXT;

inline constexpr const char kIndicesMethodDoc[] =
    "indices($self)\n--\n\n" CORVANE_INDICES_TEXT;

// The body speaks of a parameter `operand`, which for the method is the object it is called on.
inline constexpr const char kEnumerateMethodDoc[] =
    "enumerate($self)\n--\n\n" CORVANE_ENUMERATE_TEXT;

inline constexpr const char kNdenumerateMethodDoc[] =
    "ndenumerate($self)\n--\n\n" CORVANE_NDENUMERATE_TEXT;

inline constexpr const char kUniqueMethodDoc[] =
    "unique($self)\n--\n\n" CORVANE_UNIQUE_TEXT;

inline constexpr const char kKeysMethodDoc[] =
    "keys($self)\n--\n\n" CORVANE_DICT_VIEW_TEXT("keys", "keys", "keys");

inline constexpr const char kValuesMethodDoc[] =
    "values($self)\n--\n\n" CORVANE_DICT_VIEW_TEXT("values", "values", "values");

// Only the function is passed, as the object itself supplies the elements: `c.map(f)` corresponds
// to `map(f, c)`.
inline constexpr const char kMapMethodDoc[] =
    "map($self, func)\n--\n\n" CORVANE_MAP_TEXT;

inline constexpr const char kFilterMethodDoc[] =
    "filter($self, predicate)\n--\n\n" CORVANE_FILTER_TEXT;

inline constexpr const char kFlatMapMethodDoc[] =
    "flat_map($self, func)\n--\n\n" CORVANE_FLAT_MAP_TEXT;

// Has no `*args`, so the method offers the full and the partial sum; the form with an index set
// and a function is open to the module function.
inline constexpr const char kSumMethodDoc[] =
    "sum($self, axis=None)\n--\n\n" CORVANE_SUM_TEXT;

// `x.max()` reduces x itself, `x.max(y)` gives the larger of the two, and `x.max(axis=0)` reduces
// along one axis. `axis` must be named, or its value would be taken as a second operand.
inline constexpr const char kMaxMethodDoc[] =
    "max($self, *args, axis=None)\n--\n\n" CORVANE_MAX_TEXT;

inline constexpr const char kMinMethodDoc[] =
    "min($self, *args, axis=None)\n--\n\n" CORVANE_MIN_TEXT;

}  // namespace corvane::python
