"""A pure-Python reference of the random generator and its draws (seeding,
xoshiro256**, integer draws, the float rules, naturals, sizes and index
subsets), written from their definitions, to check the native generator bit
for bit."""

import math
import struct

import numpy

M64 = (1 << 64) - 1
MAX = 1.7976931348623157e308
TWO_POW_64 = float(1 << 64)


f32 = numpy.float32


def _bits_to_double(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def _rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & M64


class Rng:
    def __init__(self, seed):
        t = seed
        self.s = []
        for _ in range(4):
            t = (t + 0x9E3779B97F4A7C15) & M64
            z = t
            z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
            z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
            self.s.append(z ^ (z >> 31))

    def next_u64(self):
        s0, s1, s2, s3 = self.s
        result = (_rotl((s1 * 5) & M64, 7) * 9) & M64
        t = (s1 << 17) & M64
        s2 ^= s0
        s3 ^= s1
        s1 ^= s2
        s0 ^= s3
        s2 ^= t
        s3 = _rotl(s3, 45)
        self.s = [s0, s1, s2, s3]
        return result

    def next_u32(self):
        return self.next_u64() >> 32

    def _inclusive(self, lo, hi, bits):
        mod = 1 << bits
        draw = self.next_u32 if bits == 32 else self.next_u64
        r = (hi - lo + 1) % mod
        if r == 0:
            return lo + draw()
        m = draw() * r
        high, low = m >> bits, m % mod
        if low > mod - r:
            h2 = (draw() * r) >> bits
            if low + h2 >= mod:
                high += 1
        return lo + high

    def uniform_inclusive(self, lo, hi):
        if hi < lo:
            return None
        return self._inclusive(lo, hi, 32 if hi < (1 << 32) else 64)

    def uniform_below(self, lo, hi):
        assert lo < hi
        return self._inclusive(lo, hi - 1, 32 if hi < (1 << 32) else 64)

    def below_u64(self, n):
        return self._inclusive(0, n - 1, 64)

    def u52(self):
        return _bits_to_double((self.next_u64() >> 12) | 0x3FF0000000000000) - 1.0

    def u53(self):
        return (self.next_u64() >> 11) * 2.0**-53

    def uoc(self):
        return ((self.next_u64() >> 11) + 1) * 2.0**-53

    def uopen(self):
        return _bits_to_double((self.next_u64() >> 12) | 0x3FF0000000000000) - (1.0 - 2.0**-53)


def _kind(bound):
    if bound == "Unbounded":
        return "U", 0.0
    (kind, value), = bound.items()
    return kind[0], value


def sample_float(rng, range_):
    sk, a = _kind(range_["start"])
    ek, b = _kind(range_["end"])

    def scaled(lo, hi):
        w = hi - lo
        if math.isfinite(w) and w < MAX:
            return lo + w * rng.u52()
        u = rng.u52()
        return lo * (1.0 - u) + hi * u

    if sk == "I":
        return scaled(a, MAX if ek == "U" else b)
    if sk == "E":
        u = rng.uopen() if ek == "E" else rng.uoc()
        return a * (1.0 - u) + (MAX if ek == "U" else b) * u
    if ek == "U":
        return rng.u53()
    w = b + MAX
    if math.isfinite(w) and w < MAX:
        return -MAX + w * rng.u52()
    u = rng.u52()
    return b * u + (-MAX) * (1.0 - u)


def _is_u64_integer(x):
    return 0.0 <= x < TWO_POW_64 and math.floor(x) == x


def _saturate(x):
    if not x > 0:
        return 0
    if x >= TWO_POW_64:
        return M64
    return int(x)


def sample_natural(rng, range_):
    sk, a = _kind(range_["start"])
    ek, b = _kind(range_["end"])
    if sk == "U":
        lo = 0
    elif _is_u64_integer(a):
        lo = int(a) + (1 if sk == "E" else 0)
    else:
        lo = _saturate(max(math.ceil(a), 0.0))
    if ek == "U":
        hi = M64
    elif _is_u64_integer(b):
        hi = int(b) - (1 if ek == "E" else 0)
    else:
        hi = _saturate(min(math.floor(b), TWO_POW_64))
    return rng.uniform_inclusive(lo, hi)


def _floyd(rng, n, k):
    out = []
    for m in range(n - k, n):
        t = rng.uniform_inclusive(0, m)
        if t in out:
            out[out.index(t)] = m
        out.append(t)
    return out


def _inplace(rng, n, k):
    indices = list(range(n))
    for i in range(k):
        p = rng.uniform_below(i, n)
        indices[i], indices[p] = indices[p], indices[i]
    return indices[:k]


def _rejection(rng, n, k, bits):
    mod = 1 << bits
    zone = (mod - n) % n
    draw = rng.next_u32 if bits == 32 else rng.next_u64
    out, seen = [], set()
    while len(out) < k:
        m = draw() * n
        if m % mod < zone:
            continue
        pos = m >> bits
        if pos not in seen:
            seen.add(pos)
            out.append(pos)
    return out


def index_subset(rng, n, k):
    assert k <= n
    if n >= 1 << 32:
        return _rejection(rng, n, k, 64)
    j = 1 if n >= 500000 else 0
    nf, kf = f32(n), f32(k)
    if k < 163:
        a = (f32(1.6), f32(8.0) / f32(45.0))[j]
        b = (f32(10.0), f32(70.0) / f32(9.0))[j]
        threshold = (b + a * kf) * kf
        if k > 11 and nf < threshold:
            return _inplace(rng, n, k)
        return _floyd(rng, n, k)
    c = (f32(270.0), f32(330.0) / f32(9.0))[j]
    if nf < c * kf:
        return _inplace(rng, n, k)
    return _rejection(rng, n, k, 32)
