#!/usr/bin/env python3
"""Writes examples/expected/transit.mod: the module that converting
examples/FT01.F85 with the template examples/pusty.mod must produce.

    python3 tools/make-expected-transit.py

It follows the conversion rules step by step on the files as they lie on disk
and shares no code with the program or with tools/make-examples.py, so the
result can serve as a golden file for the program's own conversion.
"""
import pathlib
import re

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
MARKER = b"      1   "


def lines_of(data):
    """Lines as a text box holds them: text up to the first NUL, any of
    CR LF, LF or CR ends a line, one final break adds no line."""
    data = data.split(b"\0", 1)[0]
    parts = re.split(rb"\r\n|\n|\r", data)
    if parts and parts[-1] == b"":
        parts.pop()
        return parts, True
    return parts, False


results, _ = lines_of((EXAMPLES / "FT01.F85").read_bytes())
module, ends_with_break = lines_of((EXAMPLES / "pusty.mod").read_bytes())

markers = [i for i, line in enumerate(results) if MARKER in line]
first, last = markers[0], markers[1] - 6  # the block ends 6 lines before the second marker

assignments = []
n = 0
for line in results[first:last + 1]:
    n += 1
    field = line[25:34]  # positions 26 to 34, counted from 1
    text = field if n == 1 else field.split(b".", 1)[0] if b"." in field else b""
    if len(text) > 5:
        int(text)  # the conversion must accept every value taken
        if n < 513:
            assignments.append(b"W[" + str(n).encode() + b"]:=" + field)
    else:
        n -= 1

module[19:19] = assignments  # the line for sample n goes to index n + 18
text = b"\r\n".join(module) + (b"\r\n" if ends_with_break else b"")
(EXAMPLES / "expected").mkdir(exist_ok=True)
(EXAMPLES / "expected" / "transit.mod").write_bytes(text)
print(f"markers at {markers}; block {first}..{last}; {n} samples, "
      f"{len(assignments)} assignment lines")
