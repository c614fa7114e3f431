"""The engine's big integers and big rationals agree with Python's exact numbers.

Seeded cases over operands of up to 4,096 bits (both signs, zero) for the
"BigInt" primitives and for "BigRat" "+", "-", "*", "/", "floor", "ceil",
"round", "pow", "sqrt" and "to-f64" run as one engine program through the
sarvik-run program of the build directory named by CORVANE_BUILD_DIR
(default: build/ of the repository), one case a part, and each extracted
text is compared with the one computed here with int and fractions.Fraction.
"""

import fractions
import math
import random
import re
import subprocess
import sys

import pytest

CASES = 2000
SEED = 36
MAX_BITS = 4096
# Results of "pow" grow with the exponent; bases stay smaller so that the
# program's output stays a few megabytes.
MAX_POW_BASE_BITS = 512

if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)

NONE = object()  # the primitive yields no value


# ---- literal and printed forms


def z_lit(n):
    return f'(from-string "{n}")'


def q_lit(q):
    return f"(bigrat {z_lit(q.numerator)} {z_lit(q.denominator)})"


def z_text(n):
    return f'(from-string "{n}")'


def q_text(q):
    return f"(bigrat {z_text(q.numerator)} {z_text(q.denominator)})"


def float_text(x):
    """The engine's debug float text: Python's shortest repr with the
    exponent written without sign padding (1e-05 is 1e-5, 1e+16 is 1e16)."""
    text = repr(x)
    match = re.fullmatch(r"(-?[0-9.]+)e([+-])0*([0-9]+)", text)
    if match:
        mantissa, sign, digits = match.groups()
        return f"{mantissa}e{'-' if sign == '-' else ''}{digits}"
    return text


# ---- reference semantics


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def trunc_rem(a, b):
    return a - b * trunc_div(a, b)


def round_half_away(q):
    floor = q.numerator // q.denominator
    rest = q - floor
    if rest > fractions.Fraction(1, 2) or (rest == fractions.Fraction(1, 2) and q > 0):
        return floor + 1
    return floor


def to_f64(q):
    try:
        return float(q)
    except OverflowError:
        return float("inf") if q > 0 else float("-inf")


def isqrt_exact(n):
    r = math.isqrt(n)
    return r if r * r == n else None


def q_sqrt(q):
    if q <= 0:
        return NONE
    r, s = isqrt_exact(q.numerator), isqrt_exact(q.denominator)
    if r is None or s is None:
        return NONE
    return fractions.Fraction(r, s)


def q_pow(base, exponent):
    if exponent == 0:
        return fractions.Fraction(1)
    if base == 0:
        return fractions.Fraction(0) if exponent > 0 else NONE
    return base**exponent


# ---- case generation


def big_int(rng, max_bits=MAX_BITS):
    kind = rng.random()
    if kind < 0.05:
        return 0
    if kind < 0.2:
        n = rng.randint(1, 1000)
    else:
        n = rng.getrandbits(rng.randint(1, max_bits)) or 1
    return -n if rng.random() < 0.5 else n


def big_rat(rng, max_bits=MAX_BITS):
    num = big_int(rng, max_bits)
    den = big_int(rng, max_bits) or 1
    return fractions.Fraction(num, den)


def square_rat(rng):
    root = fractions.Fraction(big_int(rng, MAX_BITS // 2) or 1, big_int(rng, MAX_BITS // 2) or 1)
    return root * root


Z_BINARY = {
    "+": lambda a, b: a + b,
    "-": lambda a, b: a - b,
    "*": lambda a, b: a * b,
    "/": lambda a, b: NONE if b == 0 else trunc_div(a, b),
    "%": lambda a, b: NONE if b == 0 else trunc_rem(a, b),
    "&": lambda a, b: a & b,
    "|": lambda a, b: a | b,
    "^": lambda a, b: a ^ b,
    "min": min,
    "max": max,
}
Z_COMPARE = {"<": lambda a, b: a < b, ">": lambda a, b: a > b, "<=": lambda a, b: a <= b, ">=": lambda a, b: a >= b}
Q_BINARY = {
    "+": lambda a, b: a + b,
    "-": lambda a, b: a - b,
    "*": lambda a, b: a * b,
    "/": lambda a, b: NONE if b == 0 else a / b,
}


def make_case(rng):
    """(expression, expected text or NONE, head primitive)."""
    group = rng.random()
    if group < 0.5:
        op = rng.choice(sorted(Z_BINARY) + sorted(Z_COMPARE) + ["bool-<", "bool-="]
                        + ["<<", ">>", "not-Z", "bits", "to-string", "from-string", "bigint"])
        a, b = big_int(rng), big_int(rng)
        if op == "/" or op == "%":
            b = 0 if rng.random() < 0.1 else b
        if op in Z_BINARY:
            r = Z_BINARY[op](a, b)
            return f"({op} {z_lit(a)} {z_lit(b)})", (NONE if r is NONE else z_text(r)), op
        if op in Z_COMPARE:
            return f"({op} {z_lit(a)} {z_lit(b)})", ("()" if Z_COMPARE[op](a, b) else NONE), op
        if op == "bool-<":
            return f"({op} {z_lit(a)} {z_lit(b)})", ("true" if a < b else "false"), op
        if op == "bool-=":
            b = a if rng.random() < 0.3 else b
            return f"({op} {z_lit(a)} {z_lit(b)})", ("true" if a == b else "false"), op
        if op == "<<":
            n = rng.randint(-3, 300)
            return f"(<< {z_lit(a)} {n})", (NONE if n < 0 else z_text(a << n)), op
        if op == ">>":
            n = rng.randint(-3, MAX_BITS + 100)
            return f"(>> {z_lit(a)} {n})", (NONE if n < 0 else z_text(a >> n)), op
        if op == "not-Z":
            return f"(not-Z {z_lit(a)})", z_text(~a), op
        if op == "bits":
            return f"(bits {z_lit(a)})", z_text(abs(a).bit_length()), op
        if op == "to-string":
            return f"(to-string {z_lit(a)})", f'"{a}"', op
        if op == "from-string":
            # Signs and leading zeros are read; the value prints canonically.
            signed = rng.random() < 0.5
            text = ("-" if a < 0 else "+") * signed + "0" * rng.randint(0, 3) + str(abs(a))
            value = a if signed else abs(a)
            return f'(from-string "{text}")', z_text(value), op
        n = rng.randint(-(2**63), 2**63 - 1)
        return f"(bigint {n})", z_text(n), op
    op = rng.choice(sorted(Q_BINARY) + ["floor", "ceil", "round", "pow", "sqrt", "to-f64"])
    a, b = big_rat(rng), big_rat(rng)
    if op in Q_BINARY:
        if op == "/" and rng.random() < 0.1:
            b = fractions.Fraction(0)
        r = Q_BINARY[op](a, b)
        return f"({op} {q_lit(a)} {q_lit(b)})", (NONE if r is NONE else q_text(r)), op
    if op == "floor":
        return f"(floor {q_lit(a)})", q_text(fractions.Fraction(a.numerator // a.denominator)), op
    if op == "ceil":
        return f"(ceil {q_lit(a)})", q_text(fractions.Fraction(-((-a.numerator) // a.denominator))), op
    if op == "round":
        return f"(round {q_lit(a)})", q_text(fractions.Fraction(round_half_away(a))), op
    if op == "pow":
        base = big_rat(rng, MAX_POW_BASE_BITS) if rng.random() < 0.9 else fractions.Fraction(0)
        exponent = rng.randint(-20, 20)
        r = q_pow(base, exponent)
        return f"(pow {q_lit(base)} {q_lit(fractions.Fraction(exponent))})", (NONE if r is NONE else q_text(r)), op
    if op == "sqrt":
        x = square_rat(rng) if rng.random() < 0.5 else a
        if rng.random() < 0.2:
            x = -x
        r = q_sqrt(x)
        return f"(sqrt {q_lit(x)})", (NONE if r is NONE else q_text(r)), op
    return f"(to-string (to-f64 {q_lit(a)}))", to_f64(a), "to-f64"


def program_and_expectations():
    rng = random.Random(SEED)
    cases = [make_case(rng) for _ in range(CASES)]
    # The first zero a program interns is the one kept, so every later zero
    # prints with its sign.
    first_zero = None
    expectations = []
    for expr, expected, head in cases:
        if isinstance(expected, float):
            if expected == 0.0:
                first_zero = expected if first_zero is None else first_zero
                expected = first_zero
            expected = f'"{float_text(expected)}"'
        expectations.append((expr, expected, head))
    program = "\n;;--\n".join(f"(extract {expr})" for expr, _, _ in expectations) + "\n"
    return program, expectations


@pytest.mark.parametrize("threads", [1, 15])
def test_big_numbers_match_python(sarvik_runner, tmp_path, threads):
    program, expectations = program_and_expectations()
    source = tmp_path / "bignum.sarvik"
    source.write_text(program)
    done = subprocess.run([str(sarvik_runner), "--threads", str(threads), str(source)], cwd=tmp_path, capture_output=True,
                          text=True, timeout=600)
    # Status 1: some parts failed, as the cases without a value do.
    assert done.returncode in (0, 1), done.stderr
    lines = done.stdout.split("\n")
    assert lines[-1] == ""
    lines = lines[:-1]
    assert len(lines) == len(expectations)
    differences = []
    for (expr, expected, head), line in zip(expectations, lines):
        if expected is NONE:
            if not line.endswith(f": call of primitive {head} failed"):
                differences.append(f"{expr}\n  expected no value, got {line[:300]}")
        elif line != expected:
            differences.append(f"{expr[:300]}\n  expected {expected[:300]}\n  got      {line[:300]}")
    assert not differences, f"{len(differences)} of {len(expectations)} cases differ:\n" + "\n".join(differences[:20])
