#!/usr/bin/env python3
"""Reference model of KespRandom, written independently of the C++ code.

It keeps the whole sequence as one growing list and applies the lagged
Fibonacci recurrence x(n) = x(n-55) + x(n-24) mod 2^30 directly, instead of
the 55-word ring with two indices that the engine uses. The two agree when
word t of the seeded table is x(t) and draw t is x(55 + t) >> 6.

Prints the golden vectors that tests/foundation_core/random_test.cpp holds
as literals:

    python3 tools/kesp_random_model.py
"""

import struct

MOD = 1 << 30


def to_int32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


class Model:
    def __init__(self, seed):
        seed = to_int32(seed)
        self.x = [seed % MOD, 1]  # Python's % of a negative gives the low 30 bits
        while len(self.x) < 55:
            self.x.append((self.x[-1] + self.x[-2]) % MOD)
        self.steps = 0

    def raw(self):
        n = len(self.x)
        v = (self.x[n - 55] + self.x[n - 24]) % MOD
        self.x.append(v)
        self.steps += 1
        return v

    def generate(self):
        return self.raw() >> 6

    def get(self, n):
        n = to_int32(n)
        if n == 0:
            return 0
        p = 2
        while p < n:
            p *= 2
        masked = self.generate() & (p - 1)
        # C++ remainder truncates toward zero; its sign follows the dividend.
        r = abs(masked) % abs(n)
        return r if masked >= 0 else -r

    def fraction_bits(self, resolution=100000):
        num = self.get(resolution + 1)
        # Both operands are exact in float32; a double quotient rounded once
        # to float32 equals the correctly rounded float32 quotient.
        q = float(num) / float(resolution)
        return struct.unpack("<I", struct.pack("<f", q))[0]

    def table(self):
        """The 55-word ring as the engine holds it, with its indices."""
        j = self.steps % 55
        k = (j + 31) % 55
        n = len(self.x)
        words = [0] * 55
        # The newest 55 values sit in the ring; value x(m) lives in slot m % 55.
        for m in range(n - 55, n):
            words[m % 55] = self.x[m]
        return j, k, words


def shuffle_order(seed, count):
    """Order of items 0..count-1 after the list shuffle driven by Get(count)."""
    m = Model(seed)
    items = list(range(count))
    if count < 2:
        return items
    for i in range(count):
        while True:
            j = m.get(count)
            if j != i:
                break
        items[i], items[j] = items[j], items[i]
    return items


def mix_value(tick):
    """The value MixPhysicsRandom XORs into table[j] when tick is t."""
    x = to_int32(tick + 2)
    x = to_int32(x ^ (x << 21))
    x = to_int32(x ^ (x >> 11))  # Python's >> on a negative int is arithmetic
    x = to_int32(x ^ (x << 4))
    v = (x * 174575567) & 0xFFFFFFFF
    if x < 0:
        v = (-v) & 0xFFFFFFFF
    return v & 0x3FFFFFFF


def fnv1a(data, h=0x811C9DC5):
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def float_bits(f):
    if f != f:
        return 0x7FC00000
    return struct.unpack("<I", struct.pack("<f", f))[0]


def state_hash(physics, zoom, robot, j, k, table, live, parked):
    """The recorder's per-tick state hash; objects are (kind, x, y)."""
    data = b""
    if physics <= 1:
        data += struct.pack("<I", float_bits(zoom))
    rx, ry = robot if robot else (0.0, 0.0)
    data += struct.pack("<II", float_bits(rx), float_bits(ry))
    data += struct.pack("<ii", j, k) + struct.pack("<55i", *table)
    total = 0
    for kind, x, y in list(live) + list(parked):
        total = (total + fnv1a(struct.pack("<iII", kind, float_bits(x), float_bits(y)))) & 0xFFFFFFFF
    data += struct.pack("<Iii", total, len(live), len(parked))
    return fnv1a(data)


def fmt(values):
    return ", ".join(str(v) for v in values)


def main():
    # The worked values, as a self-check of the model.
    m = Model(1)
    assert [m.raw() for _ in range(5)] == [2178310, 3524579, 5702889, 9227468, 14930357]
    m = Model(1)
    assert [m.get(100) for _ in range(10)] == [16, 31, 19, 51, 70, 22, 64, 58, 23, 54]
    m = Model(12345)
    assert [m.get(10) for _ in range(10)] == [7, 0, 8, 9, 2, 2, 5, 1, 0, 6]

    seeds = [0, 7, -2, 987654321, 2147483647, -2147483648]
    for s in seeds:
        m = Model(s)
        print(f"seed {s} Get(6) x16: {fmt(m.get(6) for _ in range(16))}")
    for s in seeds:
        m = Model(s)
        print(f"seed {s} Get(1000) x8: {fmt(m.get(1000) for _ in range(8))}")
    for s in seeds:
        m = Model(s)
        print(f"seed {s} GetFraction bits x6: {fmt(hex(m.fraction_bits()) for _ in range(6))}")
    for s in seeds:
        m = Model(s)
        print(f"seed {s} Generate x6: {fmt(m.generate() for _ in range(6))}")

    # Draw 1000 from seed 42 (Get(n) for n cycling through a list of sizes),
    # then show the ring and the next draws.
    sizes = [1, 2, 3, 6, 10, 100, 255, 256, 1 << 20, (1 << 24) + 3, (1 << 30) + 1, 2147483647, -1, -7]
    m = Model(42)
    out = []
    for i in range(1000):
        out.append(m.get(sizes[i % len(sizes)]))
    print(f"seed 42 mixed sizes x1000: sum {sum(out)} last8 {fmt(out[-8:])}")
    j, k, words = m.table()
    print(f"seed 42 after 1000 draws: mJ {j} mK {k} table[0..4] {fmt(words[:5])} table[54] {words[54]}")

    for count in (5, 9):
        print(f"shuffle seed 1 count {count}: {fmt(shuffle_order(1, count))}")

    # tests/world_core/world_state_hash_test.cpp holds these.
    print(f"MixPhysicsRandom from tick 0, 100: {mix_value(0)} {mix_value(100)}")
    table = [(i * 7919) & 0x3FFFFFFF for i in range(55)]
    live = [(1, 60.0, 100.0), (20, 180.0, 100.0)]
    parked = [(28, -40.5, 1e9)]
    for physics in (1, 2):
        h = state_hash(physics, 0.75, (60.0, 100.0), 3, 34, table, live, parked)
        print(f"state hash physics {physics}: {h:#010x}")


if __name__ == "__main__":
    main()
