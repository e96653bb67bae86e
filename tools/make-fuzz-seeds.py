#!/usr/bin/env python3
"""Writes the small seed corpus of the fuzz targets (fuzz/corpus/<target>/)
from the example files. Each input is FILE + 0xFE + SECOND PART, as the
targets split it. Run from anywhere; rewrites the seeds."""
import os

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
examples = os.path.join(root, "examples")
corpus = os.path.join(root, "fuzz", "corpus")


def read(name):
    with open(os.path.join(examples, name), "rb") as f:
        return f.read()


def seed(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


results = read("FT01.F85").split(b"\r\n")
# Two short series with the lines between them, so the seed stays small.
small_results = b"\r\n".join(results[:40] + results[200:240] + results[275:300])
template = read("pusty.mod")
input_file = read("przyklad.f05")

seed("conversion_fuzz", "examples", small_results + b"\xfe" + template)
seed("conversion_fuzz", "lf-only", small_results.replace(b"\r\n", b"\n") + b"\xfe" + template[:200])
seed("inputrewrite_fuzz", "examples", input_file + b"\xfe" + b"12\r\n15\r\n")
seed("inputrewrite_fuzz", "no-command", input_file.replace(b"EXTRACT,CONDUCTOR-GPR", b"EXTRACT,X") + b"\xfe" + b"7\n\n")
seed("linelist_fuzz", "examples", input_file + b"\xfe" + bytes([0, 3, 1, 2, 2, 5, 19, 0, 64, 1]))
seed("linelist_fuzz", "breaks", b"a\rb\nc\r\n\r\n\x00tail" + b"\xfe" + bytes([3, 0, 2, 1, 1, 7]))
for name, text in [("field", b"   123456"), ("hex", b"$FFFFFFFF"), ("min", b"-2147483648"),
                   ("prefix", b" +0x7fFF")]:
    seed("strtoint_fuzz", name, text)
