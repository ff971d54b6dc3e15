#!/usr/bin/env python3
"""States of the shared generator n draws after a start state, stepped one draw at a time: the
reference for rand15Skip (tests/sources/rand15_test.cpp)."""

def step(s):
    return (s * 214013 + 2531011) % 2**32

for start, n in [(1, 0), (1, 1), (1, 2), (1, 10), (12345, 1000), (0xFFFFFFFF, 65537), (7, 1048579)]:
    s = start
    for _ in range(n):
        s = step(s)
    print(f"    {{{start}u, {n}u, {s}u}},")
