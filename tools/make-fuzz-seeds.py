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

# More samples than a row holds (1001) and than get assignment lines (512):
# two series of 1100 and 1050 lines, LF breaks to keep the seed short.
def series(count, first):
    lines = [b" POINT      1   "]
    for n in range(count):
        field = b"%9d" % first if n == 0 else b"%9.1f" % (n * 7.5 - 4000)
        lines.append(b" " * 25 + field[:9])
    return lines


long_series = series(1100, 123456) + [b" END"] * 5 + series(1050, -654321)
seed("conversion_fuzz", "over-1001-samples", b"\n".join(long_series) + b"\n" + b"\xfe" + template)

# The index: FILE + 0xFE + the sizes of the pieces it is fed in.
seed("index_fuzz", "examples", small_results + b"\xfe" + bytes([16, 17, 1, 64]))
seed("index_fuzz", "lone-breaks", small_results.replace(b"\r\n", b"\r") + b"\xfe" + bytes([7]))
seed("index_fuzz", "over-1001-samples", b"\n".join(long_series) + b"\n" + b"\xfe" + bytes([255, 3]))

# The load from a file: each seed is FILE + 0xFE + capacity byte, repetition
# byte (0xFC and above: repeated past the 1 MiB read chunk) and read sizes.
seed("loadfile_fuzz", "examples", input_file + b"\xfe" + bytes([0, 0, 1, 7, 63, 200]))
seed("loadfile_fuzz", "breaks-at-read-ends", b"a\rb\r\nc\n\r\r\n\x00tail" + b"\xfe" + bytes([0, 0, 0, 1, 2]))
seed("loadfile_fuzz", "past-the-chunk", b"line\r\nCR only\r" + b"\xfe" + bytes([0, 0xFE, 0xFF, 5, 0xC1]))
seed("loadfile_fuzz", "capacity", b"x\ny\nz\n" * 40 + b"\xfe" + bytes([3, 0, 9]))
for name, text in [("max", b"2147483647"), ("over-max", b"2147483648"), ("under-min", b"-2147483649"),
                   ("zeros", b"0000000000002147483647"), ("hex-zeros", b"$000000001FFFFFFFF"),
                   ("hex-min", b"-$80000000"), ("nine-hex", b"0x123456789")]:
    seed("strtoint_fuzz", name, text)
