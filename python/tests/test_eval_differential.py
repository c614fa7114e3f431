"""Differential check of the evaluators: seeded random operation trees run through the evaluation tool
(_corvane_testing.eval_json) and through an independent pure-Python reference written here from the
evaluators' rules (64-bit wrap-around, truncated remainder, fmod, C pow, the NaN order, the min/max rules,
quantified comparisons, short-circuit, folds, ranges, set operations, subscripts and slices, dictionary
lookups, map, filter, roll and jagged arrays). Both must agree on the kind, the value (NaN as NaN, zeros
with their sign), the printed form of scalar results and, for failures, the exact message."""

import decimal
import itertools
import json
import math
import random

import pytest

import testing_module

I64_MIN = -(2**63)
I64_MAX = 2**63 - 1
NAN = float("nan")
INF = float("inf")


class Failure(Exception):
    """The evaluator fails with this exact message."""

    def __init__(self, message):
        super().__init__(message)
        self.message = message


def impossible(message):
    return f"Internal error: {message}."


def wrap(n):
    return ((n + 2**63) % 2**64) - 2**63


def I(n):
    return ("i", n)


def F(x):
    return ("f", x)


def as_float(n):
    return float(n[1])


# ---- JSON nodes of the tool ------------------------------------------------------------


def float_json(x):
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    return x


def node(v):
    """The tool node that builds the reference value v."""
    kind = v[0]
    if kind == "i":
        return {"int": v[1]}
    if kind == "f":
        return {"float": float_json(v[1])}
    if kind == "b":
        return {"bool": v[1]}
    if kind == "s":
        return {"str": v[1]}
    if kind == "err":
        return {"error": v[1]}
    if kind == "tensor":
        return {"tensor": [node(e) for e in v[2]], "shape": list(v[1])}
    if kind == "set":
        return {"set": [node(e) for e in v[1]]}
    if kind == "dict":
        return {"dict": [[k, node(e)] for k, e in v[1]]}
    raise AssertionError(v)


def error_message_of(v):
    """The message an Error value carries."""
    return impossible(v[1])


KIND_NAMES = {"i": "integer", "f": "float", "b": "boolean", "s": "string", "tensor": "tensor", "set": "set",
              "dict": "dict", "fn": "function of decision variable"}


def kind_name(v):
    return KIND_NAMES[v[0]]


def could_not_convert(v, to):
    if v[0] == "err":
        raise Failure(error_message_of(v))
    raise Failure(f"Could not convert value from {kind_name(v)} to {to}")


# ---- expected outputs ----------------------------------------------------------------------


def number_out(n):
    if n[0] == "i":
        return {"int": n[1]}
    return {"float": float_json(n[1])}


def out(v):
    """The tool's output for the reference value v (without "text")."""
    kind = v[0]
    if kind in ("i", "f"):
        return {"kind": "Constant", "value": number_out(v)}
    if kind == "fn":
        return {"kind": "Function", "value": number_out(v[1])}
    if kind == "b":
        return {"kind": "Bool", "value": v[1]}
    if kind == "s":
        return {"kind": "String", "value": v[1]}
    if kind == "err":
        return {"kind": "Error", "error": v[1]}
    if kind == "tensor":
        return {"kind": "Tensor", "value": {"shape": list(v[1]), "data": [out(e) for e in v[2]]}}
    if kind == "set":
        return {"kind": "Set", "value": [out(e) for e in v[1]]}
    if kind == "dict":
        return {"kind": "Dict", "value": [[k, out(e)] for k, e in v[1]]}
    if kind == "tuple":
        return {"kind": "Tuple", "value": [out(e) for e in v[1]]}
    raise AssertionError(v)


def float_debug(x):
    """The debug form of a float: shortest digits, scientific from 1e16 up and below 1e-4, else at least one
    digit after the point."""
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    sign = "-" if math.copysign(1.0, x) < 0 else ""
    if x == 0:
        return sign + "0.0"
    _, digits, exponent = decimal.Decimal(repr(abs(x))).as_tuple()
    digits = list(digits)
    while len(digits) > 1 and digits[-1] == 0:
        digits.pop()
        exponent += 1
    text = "".join(str(d) for d in digits)
    if abs(x) >= 1e16 or abs(x) < 1e-4:
        lead = len(digits) - 1 + exponent
        return sign + text[0] + ("." + text[1:] if len(text) > 1 else "") + "e" + str(lead)
    if exponent >= 0:
        return sign + text + "0" * exponent + ".0"
    point = len(text) + exponent
    if point <= 0:
        return sign + "0." + "0" * -point + text
    return sign + text[:point] + "." + text[point:]


def constant_text(n):
    return f"Constant(Integer({n[1]}))" if n[0] == "i" else f"Constant(Float({float_debug(n[1])}))"


def with_text(expected, text):
    """The expected output with its printed form, for results whose text the check compares too."""
    if "error" not in expected:
        expected = dict(expected, text=text)
    return expected

def same(a, b):
    """Structural equality of decoded JSON where any NaN equals NaN and zeros keep their sign."""
    if isinstance(a, float) and isinstance(b, float):
        if math.isnan(a) or math.isnan(b):
            return math.isnan(a) and math.isnan(b)
        return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


# ---- numbers ---------------------------------------------------------------------------------


def c_div(x, y):
    if y == 0:
        if x == 0 or math.isnan(x):
            return NAN
        return math.copysign(INF, x) * math.copysign(1.0, y)
    return x / y


def c_fmod(x, y):
    if math.isnan(x) or math.isnan(y) or math.isinf(x) or y == 0:
        return NAN
    if math.isinf(y):
        return x
    return math.fmod(x, y)


def is_odd_integer(y):
    return math.isfinite(y) and y == math.floor(y) and abs(y) < 2**53 and int(y) % 2 == 1


def c_pow(x, y):
    """pow of the C library, special cases included."""
    if y == 0:
        return 1.0
    if x == 1:
        return 1.0
    if math.isnan(x) or math.isnan(y):
        return NAN
    if x == 0:
        if y < 0:
            return math.copysign(INF, x) if is_odd_integer(y) else INF
        return x if is_odd_integer(y) else 0.0
    if math.isinf(y):
        if x == -1:
            return 1.0
        if (abs(x) < 1) == (y < 0):
            return INF
        return 0.0
    if math.isinf(x):
        if x < 0:
            if y < 0:
                return -0.0 if is_odd_integer(y) else 0.0
            return -INF if is_odd_integer(y) else INF
        return 0.0 if y < 0 else INF
    if x < 0 and y != math.floor(y):
        return NAN
    try:
        return math.pow(x, y)
    except OverflowError:
        return -INF if (x < 0 and is_odd_integer(y)) else INF


def number_max(a, b):
    if a[0] == "i" and b[0] == "i":
        return I(max(a[1], b[1]))
    x, y = as_float(a), as_float(b)
    if math.isnan(y):
        return F(y)
    if x > y or math.isnan(x):
        return F(x)
    return F(y)


def number_min(a, b):
    if a[0] == "i" and b[0] == "i":
        return I(min(a[1], b[1]))
    x, y = as_float(a), as_float(b)
    if math.isnan(y):
        return F(x)
    if x > y or math.isnan(x):
        return F(y)
    return F(x)


BINARY_OPS = ["add", "sub", "mul", "div", "rem", "pow", "min", "max"]


def apply_binary(op, a, b):
    if a[0] == "i" and b[0] == "i":
        x, y = a[1], b[1]
        if op == "add":
            return I(wrap(x + y))
        if op == "sub":
            return I(wrap(x - y))
        if op == "mul":
            return I(wrap(x * y))
        if op == "div":
            return F(c_div(float(x), float(y)))
        if op == "rem":
            if y == 0:
                raise Failure(f"Division by zero: `{x} / 0`")
            r = abs(x) % abs(y)
            return I(wrap(-r if x < 0 else r))
        if op == "pow":
            if 0 <= y <= 2**32 - 1:
                return I(wrap(pow(x, y, 2**64)))
            return F(c_pow(float(x), float(y)))
    if op == "min":
        return number_min(a, b)
    if op == "max":
        return number_max(a, b)
    x, y = as_float(a), as_float(b)
    if op == "add":
        return F(x + y)
    if op == "sub":
        return F(x - y)
    if op == "mul":
        return F(x * y)
    if op == "div":
        return F(c_div(x, y))
    if op == "rem":
        return F(c_fmod(x, y))
    if op == "pow":
        return F(c_pow(x, y))
    raise AssertionError(op)


UNARY_OPS = ["neg", "abs", "sqrt", "exp", "ln", "floor", "ceil"]


def saturate(x):
    if math.isnan(x):
        return 0
    if x >= 2.0**63:
        return I64_MAX
    if x < -(2.0**63):
        return I64_MIN
    return int(x)


def apply_unary(op, a):
    if op == "neg":
        return I(wrap(-a[1])) if a[0] == "i" else F(-a[1])
    if op == "abs":
        return I(wrap(abs(a[1]))) if a[0] == "i" else F(abs(a[1]))
    if op in ("floor", "ceil"):
        if a[0] == "i":
            return a
        x = a[1]
        if math.isnan(x) or math.isinf(x):
            return I(saturate(x))
        return I(saturate(float(math.floor(x) if op == "floor" else math.ceil(x))))
    x = as_float(a)
    if op == "sqrt":
        return F(NAN if (x < 0 or math.isnan(x)) else math.sqrt(x))
    if op == "exp":
        if math.isnan(x):
            return F(NAN)
        try:
            return F(math.exp(x))
        except OverflowError:
            return F(INF)
    if op == "ln":
        if math.isnan(x) or x < 0:
            return F(NAN)
        if x == 0:
            return F(-INF)
        return F(math.log(x))
    raise AssertionError(op)


def into_number(v):
    if v[0] in ("i", "f"):
        return v
    if v[0] == "fn":
        return v[1]
    return could_not_convert(v, "Constant")


def into_function(v):
    """The scalar side of a numeric operator."""
    if v[0] in ("i", "f"):
        return v
    if v[0] == "fn":
        return v[1]
    if v[0] == "tensor":
        raise Failure("Could not convert value from non-scalar tensor to zelqa function")
    return could_not_convert(v, "Function")


def into_arithmetic_function(v):
    if v[0] in ("i", "f"):
        return v
    if v[0] == "fn":
        return v[1]
    return could_not_convert(v, "arithmetic function")


# ---- comparisons -----------------------------------------------------------------------------

COMPARISON_OPS = ["eql", "neq", "leq", "geq", "lt", "gt"]


def numbers_equal(a, b):
    if a[0] == "i" and b[0] == "i":
        return a[1] == b[1]
    x, y = as_float(a), as_float(b)
    if a[0] == "f" and b[0] == "f" and math.isnan(x):
        return math.isnan(y)
    return x == y


def number_order(a, b):
    if a[0] == "i" and b[0] == "i":
        return (a[1] > b[1]) - (a[1] < b[1])
    x, y = as_float(a), as_float(b)
    if math.isnan(x) or math.isnan(y):
        return (1 if math.isnan(x) else 0) - (1 if math.isnan(y) else 0)
    return (x > y) - (x < y)


def compare_numbers(op, a, b):
    if op == "eql":
        return numbers_equal(a, b)
    if op == "neq":
        return not numbers_equal(a, b)
    c = number_order(a, b)
    return {"leq": c <= 0, "geq": c >= 0, "lt": c < 0, "gt": c > 0}[op]


def values_equal(a, b):
    """EvalValue::eq of the elements the sets hold (numbers, strings)."""
    if a[0] in ("i", "f") and b[0] in ("i", "f"):
        return numbers_equal(a, b)
    return a == b


# ---- data ------------------------------------------------------------------------------------

INT_POOL = [0, 1, -1, 2, 3, -3, 7, -7, 10, 64, 2**31, 2**32 - 1, 2**32, 2**62, I64_MAX, I64_MIN, I64_MIN + 1]
FLOAT_POOL = [0.0, -0.0, 1.0, -1.0, 0.5, 2.5, -2.5, 3.0, 9.5, 0.1, 1e300, -1e300, 1e-300, NAN, INF, -INF,
              2.0**63, -(2.0**63), 2.0**64]


def gen_int(rng):
    r = rng.random()
    if r < 0.6:
        return I(rng.choice(INT_POOL))
    if r < 0.9:
        return I(rng.randint(-100, 100))
    return I(rng.randint(I64_MIN, I64_MAX))


def gen_float(rng):
    r = rng.random()
    if r < 0.6:
        return F(rng.choice(FLOAT_POOL))
    if r < 0.9:
        return F(round(rng.uniform(-100, 100), rng.choice([0, 1, 3])))
    return F(rng.uniform(-1e20, 1e20))


def gen_number(rng):
    return gen_int(rng) if rng.random() < 0.5 else gen_float(rng)


def gen_small_number(rng):
    """Numbers whose folds stay readable: small integers and floats, with NaN and -0.0."""
    r = rng.random()
    if r < 0.55:
        return I(rng.randint(-5, 5))
    if r < 0.8:
        return F(rng.choice([0.5, -1.5, 2.0, -0.0, 0.0, 3.25]))
    if r < 0.9:
        return F(NAN)
    return gen_number(rng)


def gen_shape(rng):
    if rng.random() < 0.5:
        return [rng.randint(0, 4)]
    return [rng.randint(0, 4), rng.randint(0, 4)]


def gen_tensor(rng, shape, element=gen_number, error_rate=0.0):
    count = math.prod(shape)
    items = []
    for k in range(count):
        if rng.random() < error_rate:
            items.append(("err", f"bad element {k}"))
        else:
            items.append(element(rng))
    return ("tensor", tuple(shape), items)


def gen_dict(rng, keys=None, element=gen_number, error_rate=0.0):
    if keys is None:
        pool = [0, 1, 2, 3, -4, "a", "b", [1, "x"], [2, "y"]]
        keys = rng.sample(pool, rng.randint(0, 4))
    entries = []
    for k in keys:
        entries.append((k, ("err", f"bad value {k}") if rng.random() < error_rate else element(rng)))
    return ("dict", entries)


def op_node(op, args, case=None, **extra):
    n = {"op": op, "args": args}
    if case is not None:
        n["case"] = case
    n.update(extra)
    return n


# ---- families ----------------------------------------------------------------------------------
# Each generator returns (tree, expected output); a Failure raised while the expected value is
# computed is the expected {"error": message}.


def expect(compute):
    try:
        return compute()
    except Failure as f:
        return {"error": f.message}


def scalar_binary(rng):
    op = rng.choice(BINARY_OPS)
    a, b = gen_number(rng), gen_number(rng)
    if op == "pow" and rng.random() < 0.5:
        b = I(rng.choice([0, 1, 2, 3, 5, 63, 64, -1, -2, 2**32 - 1, 2**32]))
    if op == "rem" and rng.random() < 0.3:
        b = rng.choice([I(0), I(-1), F(0.0), F(-0.0)])
    def compute():
        n = apply_binary(op, a, b)
        return with_text(out(("fn", n)), f"Function({constant_text(n)})")

    return op_node(op, [node(a), node(b)], "scalar"), expect(compute)


def element_binary(op, lhs, rhs):
    """One element of a mapped container: an Error element in place of a failure."""
    try:
        return ("fn", apply_binary(op, into_function(lhs), into_function(rhs)))
    except Failure as f:
        return ("err", f.message)


def tensor_binary(rng):
    op = rng.choice(BINARY_OPS)
    shape = gen_shape(rng)
    case = rng.choice(["tensor_scalar", "scalar_tensor", "tensors"])
    t = gen_tensor(rng, shape, error_rate=0.1)
    if case == "tensors":
        other_shape = shape if rng.random() < 0.8 else gen_shape(rng)
        u = gen_tensor(rng, other_shape, error_rate=0.1)
        tree = op_node(op, [node(t), node(u)], [case])

        def compute():
            if list(t[1]) != list(u[1]):
                lhs = ", ".join(str(d) for d in t[1])
                rhs = ", ".join(str(d) for d in u[1])
                raise Failure(f"Array shape mismatch between `[{lhs}]` and `[{rhs}]`.\n\nBoth operands of an "
                              "elementwise operation or comparison must have the same shape.")
            return out(("tensor", t[1], [element_binary(op, x, y) for x, y in zip(t[2], u[2])]))

        return tree, expect(compute)
    s = gen_number(rng) if rng.random() < 0.9 else rng.choice([("s", "a"), ("err", "bad scalar")])
    if case == "tensor_scalar":
        tree = op_node(op, [node(t), node(s)], [case])

        def compute():
            into_function(s)
            return out(("tensor", t[1], [element_binary(op, x, s) for x in t[2]]))
    else:
        tree = op_node(op, [node(s), node(t)], [case])

        def compute():
            into_function(s)
            return out(("tensor", t[1], [element_binary(op, s, x) for x in t[2]]))

    return tree, expect(compute)


def dict_binary(rng):
    op = rng.choice(BINARY_OPS)
    case = rng.choice(["dict_scalar", "partial_dict_scalar", "scalar_dict", "scalar_partial_dict", "dicts"])
    d = gen_dict(rng, error_rate=0.1)
    if case == "dicts":
        keys = [k for k, _ in d[1]]
        if rng.random() < 0.3 and keys:
            keys = rng.sample(keys, rng.randint(0, len(keys)))
        e = gen_dict(rng, keys=keys + (["extra"] if rng.random() < 0.3 else []), error_rate=0.1)
        rng.shuffle(e[1])
        right = dict((repr(k), v) for k, v in e[1])
        tree = op_node(op, [node(d), node(e)], [case])
        entries = [(k, element_binary(op, v, right[repr(k)])) for k, v in d[1] if repr(k) in right]
        return tree, out(("dict", entries))
    s = gen_number(rng) if rng.random() < 0.9 else rng.choice([("s", "a"), ("err", "bad scalar")])
    if case.startswith("scalar"):
        tree = op_node(op, [node(s), node(d)], [case])
        pairs = [(k, s, v) for k, v in d[1]]
    else:
        tree = op_node(op, [node(d), node(s)], [case])
        pairs = [(k, v, s) for k, v in d[1]]

    def compute():
        into_function(s)
        return out(("dict", [(k, element_binary(op, lhs, rhs)) for k, lhs, rhs in pairs]))

    return tree, expect(compute)

def unary(rng):
    op = rng.choice(UNARY_OPS)
    if rng.random() < 0.75:
        a = gen_number(rng)
        n = apply_unary(op, a)
        return op_node(op, [node(a)], "scalar"), with_text(out(("fn", n)), f"Function({constant_text(n)})")
    t = gen_tensor(rng, gen_shape(rng), error_rate=0.1)

    def element(x):
        if x[0] == "err":
            return ("err", error_message_of(x))
        return ("fn", apply_unary(op, x))

    return op_node(op, [node(t)], ["tensor"]), out(("tensor", t[1], [element(x) for x in t[2]]))


def scan(op, pairs):
    """A quantified comparison over (left, right) pairs, produced lazily: stops at the first false."""
    for lhs, rhs in pairs:
        if not compare_numbers(op, into_number(lhs), into_number(rhs)):
            return False
    return True


def comparison(rng):
    op = rng.choice(COMPARISON_OPS)
    case = rng.choice(["scalar", "scalar", "tensor_scalar", "scalar_tensor", "tensors", "set_scalar",
                       "scalar_set", "dict_scalar", "scalar_dict", "dicts"])
    n = gen_number(rng) if rng.random() < 0.7 else gen_small_number(rng)
    if case == "scalar":
        m = gen_number(rng) if rng.random() < 0.9 else rng.choice([("s", "a"), ("err", "bad"), ("b", True)])
        tree = op_node(op, [node(n), node(m)], case)
        return tree, expect(lambda: out(("b", compare_numbers(op, into_number(n), into_number(m)))))
    if case in ("tensor_scalar", "scalar_tensor", "tensors", "set_scalar", "scalar_set"):
        t = gen_tensor(rng, gen_shape(rng), element=gen_small_number, error_rate=0.1)
        if case == "tensors":
            u = gen_tensor(rng, t[1] if rng.random() < 0.85 else gen_shape(rng), element=gen_small_number,
                           error_rate=0.1)
            tree = op_node(op, [node(t), node(u)], [case])

            def compute():
                if list(t[1]) != list(u[1]):
                    lhs = ", ".join(str(d) for d in t[1])
                    rhs = ", ".join(str(d) for d in u[1])
                    raise Failure(f"Array shape mismatch between `[{lhs}]` and `[{rhs}]`.\n\nBoth operands of an "
                                  "elementwise operation or comparison must have the same shape.")
                return out(("b", scan(op, zip(t[2], u[2]))))

            return tree, expect(compute)
        if case.startswith("set") or case.endswith("set"):
            coll = ("set", t[2])
        else:
            coll = t
        if case in ("tensor_scalar", "set_scalar"):
            tree = op_node(op, [node(coll), node(n)], [case])
            return tree, expect(lambda: out(("b", scan(op, ((x, n) for x in t[2])))))
        tree = op_node(op, [node(n), node(coll)], [case])
        return tree, expect(lambda: out(("b", scan(op, ((n, x) for x in t[2])))))
    d = gen_dict(rng, element=gen_small_number, error_rate=0.1)
    if case == "dicts":
        keys = [k for k, _ in d[1]]
        if rng.random() < 0.2 and keys:
            keys = keys[:-1] if rng.random() < 0.5 else keys[1:]
        elif rng.random() < 0.2:
            keys = keys + ["extra"]
        e = gen_dict(rng, keys=keys, element=gen_small_number, error_rate=0.1)
        rng.shuffle(e[1])
        tree = op_node(op, [node(d), node(e)], [case])

        def compute():
            right = dict((repr(k), v) for k, v in e[1])
            for k, v in d[1]:
                if repr(k) not in right:
                    raise Failure(impossible("Key mismatch in dictionary comparison"))
                lhs = into_number(v)
                rhs = into_number(right[repr(k)])
                if not compare_numbers(op, lhs, rhs):
                    return out(("b", False))
            return out(("b", True))

        return tree, expect(compute)
    if case == "dict_scalar":
        tree = op_node(op, [node(d), node(n)], [case])
        return tree, expect(lambda: out(("b", scan(op, ((v, n) for _, v in d[1])))))
    tree = op_node(op, [node(n), node(d)], [case])
    return tree, expect(lambda: out(("b", scan(op, ((n, v) for _, v in d[1])))))


LOGICAL_OPS = ["and", "or", "xor", "diff"]

# An operand whose evaluation fails (not an Error value: the operation itself fails).
FAILING = ("failing",)
FAILING_MESSAGE = "Division by zero: `1 / 0`"


def operand_node(v):
    if v == FAILING:
        return op_node("rem", [{"int": 1}, {"int": 0}], "scalar")
    return node(v)


def logical(rng):
    op = rng.choice(LOGICAL_OPS)
    pool = [("b", True), ("b", False), ("b", True), ("b", False), ("err", "left failed"), ("i", 1)]
    lhs = rng.choice(pool)
    rhs = rng.choice([("b", True), ("b", False), ("err", "right failed"), ("s", "no"), ("f", 0.0), FAILING])
    tree = op_node(op, [node(lhs), operand_node(rhs)], "bool")

    def into_bool(v):
        if v[0] == "b":
            return v[1]
        if v == FAILING:
            raise Failure(FAILING_MESSAGE)
        return could_not_convert(v, "Bool")

    def compute():
        left = into_bool(lhs)
        if op == "and":
            result = into_bool(rhs) if left else False
        elif op == "or":
            result = True if left else into_bool(rhs)
        elif op == "xor":
            result = left != into_bool(rhs)
        else:
            result = (not into_bool(rhs)) if left else False
        return out(("b", result))

    return tree, expect(compute)


FOLDS = ["sum", "prod", "min", "max"]


def reduce_numbers(fold, items):
    if fold in ("sum", "prod"):
        acc = I(0) if fold == "sum" else I(1)
        for x in items:
            acc = apply_binary("add" if fold == "sum" else "mul", acc, into_arithmetic_function(x))
        return acc
    acc = None
    for x in items:
        n = into_arithmetic_function(x)
        acc = n if acc is None else (number_min(acc, n) if fold == "min" else number_max(acc, n))
    if acc is None:
        raise Failure(f"`{fold}` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, "
                      "or array is non-empty.")
    return acc


def range_elements(start, stop, step):
    x = start
    items = []
    while (x < stop) if step > 0 else (x > stop):
        items.append(I(x))
        x = x + step
        if x > I64_MAX or x < I64_MIN:
            x = stop
    return items


def gen_range(rng, max_count=12):
    """(start, stop, step) of a short range, near the 64-bit limits now and then."""
    step = rng.choice([1, 1, 2, 3, -1, -2, 5, 2**62, -(2**62)])
    base = rng.choice([0, 0, 3, -4, I64_MAX - 10, I64_MIN + 10, I64_MAX, I64_MIN])
    span = rng.randint(-3, max_count) * step
    stop = max(I64_MIN, min(I64_MAX, base + span + rng.randint(-1, 1)))
    return base, stop, step


def folds(rng):
    fold = rng.choice(FOLDS)
    op = rng.choice(["fold", "reduce"])
    source = rng.choice(["natural", "range", "set", "tensor", "tensor"])
    if source == "natural":
        n = rng.choice([I(0), I(1), I(4), I(7), I(-2), F(3.0), F(2.5), F(-0.0)])
        tree = op_node(op, [node(n)], "natural", fn=fold)

        def compute():
            if n[0] == "i" and n[1] < 0:
                raise Failure(f"Could not convert value from negative integer {n[1]} to usize")
            if n[0] == "f" and n[1] != math.floor(n[1]):
                raise Failure(f"Could not convert value from floating point number {n[1]} to usize")
            return out(("fn", reduce_numbers(fold, [I(k) for k in range(int(n[1]))])))

        return tree, expect(compute)
    if source == "range":
        start, stop, step = gen_range(rng)
        tree = op_node(op, [op_node("range", [{"int": start}, {"int": stop}, {"int": step}])], "set", fn=fold)
        return tree, expect(lambda: out(("fn", reduce_numbers(fold, range_elements(start, stop, step)))))
    t = gen_tensor(rng, gen_shape(rng), element=gen_small_number, error_rate=0.05)
    if source == "set":
        tree = op_node(op, [node(("set", t[2]))], "set", fn=fold)
    else:
        tree = op_node(op, [node(t)], "tensor", fn=fold)
    return tree, expect(lambda: out(("fn", reduce_numbers(fold, t[2]))))


def ranges(rng):
    r = rng.random()
    if r < 0.1:
        kinds = [rng.choice([I(1), F(1.0), ("b", True), ("s", "a")]) for _ in range(3)]
        tree = op_node("range", [node(k) for k in kinds])
        if all(k[0] == "i" for k in kinds):
            return tree, out(("set", range_elements(1, 1, 1)))
        names = ", ".join(kind_name(k) for k in kinds)
        return tree, {"error": impossible(f"Inconsistent types! Ranges should be composed of naturals/integers "
                                          f"but got ({names})")}
    start, stop, step = gen_range(rng)
    if r < 0.15:
        step = 0
    tree = op_node("range", [{"int": start}, {"int": stop}, {"int": step}])
    if step == 0:
        return tree, {"error": "The step of a range cannot be zero.\n\nPossible fix: use a non-zero step."}
    return tree, out(("set", range_elements(start, stop, step)))


SET_OPS = {"and": "intersect", "or": "union", "diff": "diff", "xor": "xor"}


def gen_element(rng):
    r = rng.random()
    if r < 0.5:
        return I(rng.randint(-2, 4))
    if r < 0.75:
        return F(rng.choice([1.0, 2.0, -0.0, 0.0, NAN, 0.5]))
    if r < 0.95:
        return ("s", rng.choice(["a", "b", "1"]))
    return ("err", "bad member")


def contains(collected, x):
    return any(values_equal(x, y) for y in collected)


def collect(items):
    for x in items:
        if x[0] == "err":
            raise Failure(error_message_of(x))
    return items


def element_out(x):
    return ("err", error_message_of(x)) if x[0] == "err" else x


def set_operations(rng):
    lhs = [gen_element(rng) for _ in range(rng.randint(0, 5))]
    rhs = [gen_element(rng) for _ in range(rng.randint(0, 5))]
    if rng.random() < 0.2:
        items = lhs + rhs
        tree = op_node("unique", [node(("set", items))], "set")

        def compute_unique():
            kept = []
            for x in collect(items):
                if not contains(kept, x):
                    kept.append(x)
            return out(("set", kept))

        return tree, set_output(compute_unique)
    op = rng.choice(list(SET_OPS))
    if rng.random() < 0.15:
        # The right operand is evaluated first; then the left one must be a set.
        left = rng.choice([("set", lhs), I(1), ("err", "left failed")])
        right = rng.choice([("set", rhs), FAILING, ("s", "no")])
        tree = op_node(op, [node(left), operand_node(right)], "set")

        def compute_operands():
            if right == FAILING:
                raise Failure(FAILING_MESSAGE)
            for v in (left, right):
                if v[0] != "set":
                    could_not_convert(v, "Set")
            return None

        try:
            compute_operands()
        except Failure as f:
            return tree, {"error": f.message}
        tree = op_node(op, [node(("set", lhs)), node(("set", rhs))], "set")
    else:
        tree = op_node(op, [node(("set", lhs)), node(("set", rhs))], "set")

    def compute():
        if op == "or":
            return out(("set", [element_out(x) for x in lhs + rhs]))
        if op in ("and", "diff"):
            right = collect(rhs)
            kept = [element_out(x) for x in lhs
                    if x[0] == "err" or contains(right, x) == (op == "and")]
            return out(("set", kept))
        left, right = collect(lhs), collect(rhs)
        return out(("set", [x for x in left if not contains(right, x)] + [x for x in right if not contains(left, x)]))

    return tree, set_output(compute)


def set_output(compute):
    """A set whose enumeration fails when it starts is written with its failure."""
    try:
        return compute()
    except Failure as f:
        return {"kind": "Set", "iter_error": f.message}


def tensor_folds(rng):
    fold = rng.choice(FOLDS)
    shape = gen_shape(rng) if rng.random() < 0.9 else []
    t = gen_tensor(rng, shape, element=gen_small_number, error_rate=0.05)
    if not shape or rng.random() < 0.4:
        tree = op_node("fold_tensor", [node(t)], fn=fold)
        return tree, expect(lambda: out(("fn", reduce_numbers(fold, t[2]))))
    axes = rng.sample(range(len(shape)), rng.randint(1, len(shape)))
    if rng.random() < 0.2:
        axes.append(axes[0])
    tree = op_node("fold_tensor", [node(t)], fn=fold, axes=axes)

    def compute():
        if fold in ("min", "max") and 0 in shape:
            reduce_numbers(fold, [])
        kept = [a for a in range(len(shape)) if a not in axes]
        groups = {}
        for position, index in enumerate(itertools.product(*(range(d) for d in shape))):
            groups.setdefault(tuple(index[a] for a in kept), []).append(t[2][position])
        elements = []
        for index in itertools.product(*(range(shape[a]) for a in kept)):
            try:
                elements.append(("fn", reduce_numbers(fold, groups.get(index, []))))
            except Failure as f:
                elements.append(("err", f.message))
        return out(("tensor", tuple(shape[a] for a in kept), elements))

    return tree, expect(compute)


def print_value(v):
    """The printed form of the subscripts a missing-key message names."""
    if v[0] == "i":
        return f"Constant(Integer({v[1]}))"
    if v[0] == "f":
        return f"Constant(Float({v[1]!r}))"
    if v[0] == "s":
        return f'String("{v[1]}")'
    if v[0] == "tuple":
        return "Tuple(Tuple([" + ", ".join(print_value(c) for c in v[1]) + "]))"
    raise AssertionError(v)


def tuple_node(items):
    return {"tuple": [node(c) for c in items]}


def subscript_node(v):
    return tuple_node(v[1]) if v[0] == "tuple" else node(v)


def key_component(v):
    if v[0] == "s":
        return v[1]
    if v[0] == "i":
        return v[1]
    if v[0] == "f" and v[1] == math.floor(v[1]):
        return int(v[1])
    raise Failure(f"Could not convert value from {kind_name(v)} to subscript item")


def dict_lookup(rng):
    d = gen_dict(rng, error_rate=0.1)
    present = [k for k, _ in d[1]]
    r = rng.random()
    if present and r < 0.5:
        k = rng.choice(present)
        if isinstance(k, list):
            subs = [("tuple", [I(c) if isinstance(c, int) else ("s", c) for c in k])]
            if rng.random() < 0.5:
                subs = subs[0][1]
        elif isinstance(k, int) and rng.random() < 0.3:
            subs = [F(float(k))]
        else:
            subs = [I(k) if isinstance(k, int) else ("s", k)]
    else:
        subs = [rng.choice([I(5), I(-4), ("s", "zz"), F(3.0), F(2.5), ("b", True),
                            ("tuple", [I(1), ("s", "y")]), ("tuple", [I(9), ("s", "x")])])]
        if rng.random() < 0.2:
            subs = [("s", "a"), I(1)]
    tree = op_node("subscript", [node(d)] + [subscript_node(s) for s in subs], "dict")

    def compute():
        if len(subs) == 1 and subs[0][0] == "tuple":
            key = [key_component(c) for c in subs[0][1]]
        else:
            key = [key_component(s) for s in subs]
        for k, v in d[1]:
            stored = k if isinstance(k, list) else [k]
            if stored == key:
                return out(element_out(v))
        shown = print_value(subs[0]) if len(subs) == 1 else print_value(("tuple", subs))
        raise Failure(f"Dict key `{shown}` was not found in the dict.\n\nPossible fix: make sure an entry with this "
                      "key exists in the data.")

    return tree, expect(compute)


def natural_subscript(v):
    if v[0] == "i":
        if v[1] < 0:
            raise Failure(f"Could not convert value from negative integer {v[1]} to usize")
        return v[1]
    if v[0] == "f":
        if v[1] >= 0 and v[1] == math.floor(v[1]):
            return int(v[1])
        raise Failure(f"Could not convert value from floating point number {v[1]} to usize")
    return could_not_convert(v, "Constant")


def integer_bound(v):
    if v[0] == "i":
        return v[1]
    if v[0] == "f":
        if v[1] == math.floor(v[1]):
            return int(v[1])
        raise Failure(f"Could not convert value from floating point number {v[1]} to i64")
    return could_not_convert(v, "Constant")


def slice_positions(start, stop, step):
    positions = []
    x = start
    while (x < stop) if step > 0 else (x > stop):
        positions.append(x)
        x += step
    return positions


def axis_positions(entry, sub, length, axis):
    """The positions one subscript selects on an axis; None keeps the axis whole, "drop" removes it."""
    def checked(positions):
        for p in positions:
            if p >= length:
                raise Failure(f"Index {p} is out of bounds for axis {axis}, which has size {length}")
        return positions

    if entry == "all":
        return None
    if entry == "index":
        return ("drop", checked([natural_subscript(sub)]))
    if entry == "set":
        return checked([natural_subscript(sub)])
    if sub[0] != "slice":
        raise Failure(impossible(f"Inconsistent types! Operator accepts a slice, but got {kind_name(sub)}"))
    start, stop, step = sub[1]
    if start is None and stop is None and step is None:
        return None
    step_n = 1 if step is None else integer_bound(step)
    if step_n == 0:
        raise Failure("The step of a slice cannot be zero.\n\nPossible fix: use a non-zero step.")
    start_n = (length - 1 if step_n < 0 else 0) if start is None else natural_subscript(start)
    if stop is None:
        stop_n = length if step_n > 0 else -1
    else:
        stop_n = natural_subscript(stop)
        if step_n > 0:
            stop_n = min(stop_n, length)
    return checked(slice_positions(start_n, stop_n, step_n))


def gen_bound(rng, length):
    r = rng.random()
    if r < 0.35:
        return None
    if r < 0.95:
        return I(rng.randint(0, length + 1))
    return rng.choice([I(-1), F(2.0), F(1.5)])


def gen_axis_subscript(rng, entry, length):
    """Mostly positions on the axis, now and then one past it or one that does not convert."""
    if entry in ("index", "set"):
        if length > 0 and rng.random() < 0.85:
            return rng.choice([I, lambda n: F(float(n))])(rng.randrange(length))
        return rng.choice([I(length), I(5), I(-1), F(0.5)])
    if entry == "all":
        return ("slice", (None, None, None))
    if rng.random() < 0.03:
        return I(1)
    step = rng.choice([None, None, I(1), I(2), I(-1), I(-1), I(-2), I(3), I(0), F(-1.0), F(0.5)])
    return ("slice", (gen_bound(rng, length), gen_bound(rng, length), step))


def slice_node(s):
    return {"slice": [None if b is None else node(b) for b in s[1]]}


def tensor_subscripts(rng):
    shape = gen_shape(rng)
    t = gen_tensor(rng, shape, error_rate=0.1)
    ndim = len(shape)
    into_element = rng.random() < 0.4
    entries = ["index"] * ndim if into_element else [rng.choice(["index", "set", "slice", "slice", "all"])
                                                      for _ in range(ndim)]
    if not into_element and all(e == "index" for e in entries):
        entries[-1] = "slice"
    subs = [gen_axis_subscript(rng, e, n) for e, n in zip(entries, shape)]
    if not into_element and rng.random() < 0.1 and ndim > 1:
        subs = subs[:-1]
    if rng.random() < 0.05:
        subs = subs + [I(3)]
    case = {"tensor": entries, "element": into_element}
    tree = op_node("subscript", [node(t)] + [slice_node(s) if s[0] == "slice" else node(s) for s in subs], case)

    def compute():
        if len(subs) > ndim:
            raise Failure(impossible(f"Overflowed subscript: {print_value(subs[-1])} exceeds {ndim}"))
        selections = [None] * ndim
        for k in reversed(range(len(subs))):
            selections[k] = axis_positions(entries[k], subs[k], shape[k], k)
        axes = []
        for k in range(ndim):
            s = selections[k]
            if s is None:
                axes.append((True, list(range(shape[k]))))
            elif isinstance(s, tuple):
                axes.append((False, s[1]))
            else:
                axes.append((True, s))
        strides = [math.prod(shape[k + 1:]) for k in range(ndim)]
        elements = []
        for index in itertools.product(*(positions for _, positions in axes)):
            elements.append(element_out(t[2][sum(i * s for i, s in zip(index, strides))]))
        if into_element:
            return out(elements[0])
        return out(("tensor", tuple(len(p) for kept, p in axes if kept), elements))

    return tree, expect(compute)


def tuple_subscripts(rng):
    items = [gen_number(rng) for _ in range(rng.randint(1, 4))]
    r = rng.random()
    if r < 0.1:
        subs = []
    elif r < 0.2:
        subs = [rng.choice([I(-1), F(0.5)])]
    else:
        subs = [rng.choice([I(rng.randrange(len(items))), F(float(rng.randrange(len(items))))])]
        if rng.random() < 0.3:
            subs.append(I(7))
    tree = op_node("subscript", [tuple_node(items)] + [node(s) for s in subs], "tuple")

    def compute():
        if not subs:
            return out(("tuple", items))
        return out(items[natural_subscript(subs[0])])

    return tree, expect(compute)


def subscripts(rng):
    r = rng.random()
    if r < 0.55:
        return tensor_subscripts(rng)
    if r < 0.85:
        return dict_lookup(rng)
    return tuple_subscripts(rng)


def scalar_x():
    return {"var": "x"}


def gen_lambda(rng):
    """A small numeric lambda and its model."""
    c = rng.choice([I(0), I(2), I(-3), F(0.5), F(NAN)])
    op = rng.choice(["add", "mul", "sub", "rem", "max", "pow"])
    if rng.random() < 0.5:
        body = op_node(op, [scalar_x(), node(c)], "scalar")

        def model(x):
            return ("fn", apply_binary(op, into_function(x), c))
    else:
        body = op_node(op, [node(c), op_node("neg", [scalar_x()], "scalar")], "scalar")

        def model(x):
            return ("fn", apply_binary(op, c, apply_unary("neg", into_function(x))))
    return {"lam": "x", "body": body}, model


def gen_predicate(rng):
    op = rng.choice(COMPARISON_OPS)
    c = rng.choice([I(0), I(1), F(0.5), F(NAN)])
    if rng.random() < 0.1:
        body = op_node("add", [scalar_x(), node(c)], "scalar")
        return {"lam": "x", "body": body}, None
    body = op_node(op, [scalar_x(), node(c)], "scalar")
    return {"lam": "x", "body": body}, (lambda x: compare_numbers(op, into_number(x), c))


def applied(model, x):
    """The lambda's result in an element's place: an Error element for a failure."""
    try:
        return model(x)
    except Failure as f:
        return ("err", f.message)


def maps_filters(rng):
    r = rng.random()
    t = gen_tensor(rng, gen_shape(rng), element=gen_small_number, error_rate=0.1)
    if r < 0.35:
        lam, model = gen_lambda(rng)
        return op_node("map", [lam, node(t)], "tensor"), out(("tensor", t[1], [applied(model, x) for x in t[2]]))
    if r < 0.55:
        lam, model = gen_lambda(rng)
        source, case = (("set", t[2]), "set") if rng.random() < 0.5 else (t, "tensor")
        tree = op_node("map", [lam, node(source)], {"set": case})
        return tree, out(("set", [applied(model, x) for x in t[2]]))
    lam, predicate = gen_predicate(rng)
    source, case = (("set", t[2]), "set") if rng.random() < 0.5 else (t, "tensor")
    tree = op_node("filter", [lam, node(source)], case)
    kept = []
    for x in t[2]:
        if predicate is None:
            kept.append(("err", error_message_of(x)) if x[0] == "err" else
                        ("err", "Could not convert value from function of decision variable to Bool"))
            continue
        try:
            if predicate(x):
                kept.append(x)
        except Failure as f:
            kept.append(("err", f.message))
    return tree, out(("set", kept))


def rolls(rng):
    shape = gen_shape(rng)
    t = gen_tensor(rng, shape, error_rate=0.05)
    offset = rng.choice([I(0), I(1), I(-1), I(2), I(5), I(-7), I(I64_MAX), I(I64_MIN), F(1.0), F(1.5), ("s", "a")])
    axis = rng.choice([None, None, 0, 1, 5])
    extra = {} if axis is None else {"axis": axis}
    tree = op_node("roll", [node(t), node(offset)], **extra)

    def compute():
        k = integer_bound(offset) if offset[0] != "s" else could_not_convert(offset, "Constant")
        a = len(shape) - 1 if axis is None else axis
        if a >= len(shape):
            return out(("tensor", t[1], [element_out(x) for x in t[2]]))
        strides = [math.prod(shape[j + 1:]) for j in range(len(shape))]
        elements = []
        for index in itertools.product(*(range(d) for d in shape)):
            source = list(index)
            source[a] = (index[a] - k) % shape[a]
            elements.append(element_out(t[2][sum(i * s for i, s in zip(source, strides))]))
        return out(("tensor", t[1], elements))

    return tree, expect(compute)


def gen_jagged(rng, element=gen_small_number, error_rate=0.05):
    """('jagged', depth, rows): one level of values, or two levels with at least one row."""
    def row():
        return [("err", "bad leaf") if rng.random() < error_rate else element(rng) for _ in range(rng.randint(0, 4))]

    if rng.random() < 0.3:
        return ("jagged", 1, row())
    return ("jagged", 2, [row() for _ in range(rng.randint(1, 3))])


def jagged_node(j):
    if j[1] == 1:
        return {"jagged": [node(x) for x in j[2]]}
    return {"jagged": [[node(x) for x in r] for r in j[2]]}


def jagged_leaves(j):
    return list(j[2]) if j[1] == 1 else [x for r in j[2] for x in r]


def jagged_map(j, f):
    if j[1] == 1:
        return ("jagged_out", 1, [f(x) for x in j[2]])
    return ("jagged_out", 2, [[f(x) for x in r] for r in j[2]])


def jagged_out(j):
    data = [out(x) for x in j[2]] if j[1] == 1 else [[out(x) for x in r] for r in j[2]]
    return {"kind": "JaggedArray", "value": {"dim": j[1], "data": data}}


def jagged_subscript_text(v):
    return "Slice(Slice { start: None, stop: None, step: None })" if v[0] == "slice" else print_value(v)


def jagged(rng):
    j = gen_jagged(rng)
    r = rng.random()
    if r < 0.2:
        op = rng.choice(BINARY_OPS)
        s = gen_number(rng) if rng.random() < 0.9 else ("s", "a")
        if rng.random() < 0.5:
            tree = op_node(op, [jagged_node(j), node(s)], ["jagged_scalar"])
            element = lambda x: element_binary(op, x, s)
        else:
            tree = op_node(op, [node(s), jagged_node(j)], ["scalar_jagged"])
            element = lambda x: element_binary(op, s, x)

        def compute():
            into_function(s)
            return jagged_out(jagged_map(j, element))

        return tree, expect(compute)
    if r < 0.35:
        op = rng.choice(UNARY_OPS)
        tree = op_node(op, [jagged_node(j)], ["jagged"])
        return tree, jagged_out(jagged_map(j, lambda x: applied(lambda y: ("fn", apply_unary(op, into_number(y))), x)))
    if r < 0.5:
        lam, model = gen_lambda(rng)
        return op_node("map", [lam, jagged_node(j)], "jagged"), jagged_out(jagged_map(j, lambda x: applied(model, x)))
    if r < 0.7:
        fold = rng.choice(FOLDS)
        if rng.random() < 0.5:
            tree = op_node("fold_tensor", [jagged_node(j)], fn=fold, jagged=True)
        else:
            tree = op_node("fold", [jagged_node(j)], "jagged", fn=fold)
        return tree, expect(lambda: out(("fn", reduce_numbers(fold, jagged_leaves(j)))))
    depth = j[1]
    every = ("slice", (None, None, None))

    def position(rows_length):
        if rng.random() < 0.8 and rows_length > 0:
            return rng.choice([I, lambda n: F(float(n))])(rng.randrange(rows_length))
        return rng.choice([I(rows_length), I(4), I(-1), F(0.5)])

    longest = max([len(r) for r in j[2]] if depth == 2 else [len(j[2])])
    if depth == 1:
        entries, into_element = ["index"], True
        subs = [position(len(j[2]))]
    else:
        entries, into_element = rng.choice([(["index", "index"], True), (["index", "all"], False),
                                            (["all", "index"], False)])
        subs = []
        for e, n in zip(entries, [len(j[2]), longest]):
            subs.append(every if e == "all" else position(n))
    if rng.random() < 0.05:
        subs = subs + [I(3)]
    case = {"jagged": entries, "element": into_element}
    tree = op_node("subscript", [jagged_node(j)] + [slice_node(s) if s[0] == "slice" else node(s) for s in subs], case)

    def compute():
        fixed = []
        for k, e in enumerate(entries):
            fixed.append(None if e == "all" else natural_subscript(subs[k]))
        if len(subs) > len(entries):
            raise Failure(impossible(f"Overflowed subscript: {print_value(subs[len(entries)])} exceeds {depth}"))
        missing = Failure("Subscript [" + ", ".join(jagged_subscript_text(s) for s in subs) +
                          "] is out of bounds for the jagged array")
        if depth == 1:
            if fixed[0] >= len(j[2]):
                raise missing
            return out(element_out(j[2][fixed[0]]))
        i, k = fixed
        if i is not None and i >= len(j[2]):
            raise missing
        if k is not None:
            rows = [j[2][i]] if i is not None else j[2]
            if any(k >= len(row) for row in rows):
                raise missing
        if into_element:
            return out(element_out(j[2][i][k]))
        if i is not None:
            return jagged_out(("jagged_out", 1, [element_out(x) for x in j[2][i]]))
        return jagged_out(("jagged_out", 1, [element_out(row[k]) for row in j[2]]))

    return tree, expect(compute)


# ---- the check -------------------------------------------------------------------------------------

FAMILIES = {
    "scalar_binary": (scalar_binary, 1400),
    "tensor_binary": (tensor_binary, 600),
    "dict_binary": (dict_binary, 300),
    "unary": (unary, 700),
    "comparison": (comparison, 900),
    "logical": (logical, 400),
    "folds": (folds, 600),
    "ranges": (ranges, 400),
    "set_operations": (set_operations, 600),
    "tensor_folds": (tensor_folds, 500),
    "subscripts": (subscripts, 800),
    "maps_filters": (maps_filters, 500),
    "rolls": (rolls, 300),
    "jagged": (jagged, 500),
}


@pytest.fixture(scope="module")
def eval_json():
    return testing_module.load().eval_json


def run_family(eval_json, name):
    generate, count = FAMILIES[name]
    rng = random.Random(f"differential/{name}")
    mismatches = []
    for _ in range(count):
        tree, expected = generate(rng)
        got = json.loads(eval_json(json.dumps(tree)))
        if "text" not in expected:
            got.pop("text", None)
        if not same(got, expected):
            mismatches.append((tree, expected, got))
    return count, mismatches


def describe(mismatches):
    lines = [f"{len(mismatches)} mismatches; the first ones:"]
    for tree, expected, got in mismatches[:5]:
        lines += [f"  tree:     {json.dumps(tree)}", f"  expected: {json.dumps(expected)}", f"  got:      {json.dumps(got)}"]
    return "\n".join(lines)


def test_at_least_five_thousand_trees():
    assert sum(count for _, count in FAMILIES.values()) >= 5000


@pytest.mark.parametrize("family", sorted(FAMILIES))
def test_family_agrees_with_the_reference(eval_json, family):
    _, mismatches = run_family(eval_json, family)
    assert not mismatches, describe(mismatches)
