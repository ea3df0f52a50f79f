#!/usr/bin/env python3
"""Writes the parity corpus of the numeric floor (engine/parity/corpus/numeric.jsonl).

Each function gets its edge values and a few thousand arguments from fixed
random streams (bit patterns and ranges), as "0x..." bit patterns:

    python3 engine/geometry/numeric_corpus.py > engine/parity/corpus/numeric.jsonl
"""
import json
import math
import random
import struct

PER_LINE = 250


def bits(x):
    return "0x%016x" % struct.unpack("<Q", struct.pack("<d", x))[0]


def any_double(rng):
    return struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]


EDGES = [0.0, 5e-324, 2.2250738585072009e-308, 2.2250738585072014e-308, 2.0 ** -60, 2.0 ** -27,
         0.5, 1.0 - 2.0 ** -53, 1.0, 1.0 + 2.0 ** -52, 1.5, 2.0, 3.0, math.pi / 4, math.pi / 2, math.pi,
         3 * math.pi / 2, 2 * math.pi, 709.782712893384, 709.7827128933841, 745.1332191019411,
         1e20, 2.0 ** 20, float.fromhex("0x1.6ac5b262ca1ffp+849"), 2.0 ** 52 + 1, 2.0 ** 53, 1e300,
         1.7976931348623157e308, math.inf, math.nan]
EDGES = [s * v for v in EDGES for s in (1.0, -1.0)]


def unary(rng, ranges):
    args = list(EDGES)
    for count, draw in ranges:
        args += [draw(rng) for _ in range(count)]
    return args


def pairs(rng, ranges):
    args = [(a, b) for a in EDGES[::3] for b in EDGES[::3]]
    for count, draw in ranges:
        args += [draw(rng) for _ in range(count)]
    return args


def main():
    rng = random.Random(20240601)
    u = rng.uniform
    angle = [(1500, lambda r: u(-2 * math.pi, 2 * math.pi)), (500, lambda r: u(-2.0 ** 20, 2.0 ** 20)),
             (500, lambda r: math.floor(u(1, 1e5)) * (math.pi / 2)), (500, any_double)]
    functions = {
        "num.sin": unary(rng, angle),
        "num.cos": unary(rng, angle),
        "num.exp": unary(rng, [(2000, lambda r: u(-745.2, 709.8)), (500, lambda r: u(-1, 1)),
                               (500, lambda r: u(-745.2, -708)), (500, any_double)]),
        "num.log": unary(rng, [(2000, lambda r: abs(any_double(r))), (1000, lambda r: u(0.5, 2)),
                               (500, lambda r: 1 + u(-1e-6, 1e-6))]),
        "num.jsRound": unary(rng, [(1000, lambda r: math.floor(u(-1e3, 1e3)) + 0.5), (1000, lambda r: u(-10, 10)),
                                   (500, any_double)]),
        "num.atan2": pairs(rng, [(2000, lambda r: (u(-10, 10), u(-10, 10))),
                                 (500, lambda r: (any_double(r), any_double(r)))]),
        "num.pow": pairs(rng, [(1500, lambda r: (u(0, 5), u(-300, 300))),
                               (500, lambda r: (u(-10, 0), math.floor(u(-300, 300)))),
                               (500, lambda r: (1 + u(-1e-9, 1e-9), u(-1e11, 1e11))),
                               (500, lambda r: (any_double(r), any_double(r)))]),
        "num.numberToText": unary(rng, [(1500, any_double), (1000, lambda r: round(u(-1e6, 1e6), 3)),
                                        (500, lambda r: 2.0 ** math.floor(u(-1074, 1024)))]),
    }
    for name, args in functions.items():
        for i in range(0, len(args), PER_LINE):
            chunk = args[i:i + PER_LINE]
            encoded = [[bits(a), bits(b)] for a, b in chunk] if isinstance(chunk[0], tuple) else [bits(a) for a in chunk]
            print(json.dumps({"fn": name, "args": encoded}, separators=(",", ":")))


if __name__ == "__main__":
    main()
