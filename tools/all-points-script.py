#!/usr/bin/env python3
"""The modules of all points of a results file as a plain script writes
them: OUT/punkt-NNN/transit.mod for every series, from TEMPLATE, each file
written whole in its place (and flushed with --fsync). It knows only the
layout of the benchmark's files (tools/make-bench-files.py) and writes no
record, no temporary and no folder flush: the floor that the cost per
point of velunor-convert --all-points is held against in
tools/run-benchmarks, which checks that both write the same modules.

Usage: all-points-script.py [--fsync] TEMPLATE RESULTS OUT
"""
import os
import re
import sys

MARKER = b"      1   "


def lines_of(data):
    """Lines as a text box holds them: text up to the first NUL, any of
    CR LF, LF or CR ends a line, one final break adds no line."""
    data = data.split(b"\0", 1)[0]
    parts = re.split(rb"\r\n|\n|\r", data)
    ends = bool(parts) and parts[-1] == b""
    if ends:
        parts.pop()
    return parts, ends


def main(argv):
    flush = argv[:1] == ["--fsync"]
    if flush:
        argv = argv[1:]
    template_path, results_path, out = argv
    with open(template_path, "rb") as f:
        template, ends = lines_of(f.read())
    with open(results_path, "rb") as f:
        results, _ = lines_of(f.read())
    markers = [i for i, line in enumerate(results) if MARKER in line]
    width = 3
    head, tail = template[:19], template[19:]
    os.makedirs(out, exist_ok=True)
    for k, first in enumerate(markers):
        # A series ends six lines before the next marker, the last with the file.
        last = markers[k + 1] - 6 if k + 1 < len(markers) else len(results) - 1
        rows = []
        n = 0
        for line in results[first:last + 1]:
            n += 1
            field = line[25:34]
            text = field if n == 1 else field.split(b".", 1)[0] if b"." in field else b""
            if len(text) > 5:
                if n < 513:
                    rows.append(b"W[" + str(n).encode() + b"]:=" + field)
            else:
                n -= 1
        text = b"\r\n".join(head + rows + tail) + (b"\r\n" if ends else b"")
        folder = os.path.join(out, "punkt-%0*d" % (width, k + 1))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "transit.mod"), "wb") as f:
            f.write(text)
            if flush:
                f.flush()
                os.fsync(f.fileno())


main(sys.argv[1:])
