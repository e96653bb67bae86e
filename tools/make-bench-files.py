#!/usr/bin/env python3
"""Writes the large synthetic files the benchmarks read, into FOLDER:

  FT-1gb.F85      a results file of about 1 GB whose first five series lie in
                  its first 100 MB: each series is opened by its
                  sample-number-1 line (the marker), values in positions
                  26-34; the first five run on for about 19 MB each, the
                  rest are short
  FT-100mb.F85    the first 100 MB of FT-1gb.F85, cut after a whole line
  FT-1gb-100.F85  about 1 GB in 100 series of about 10 MB each
  FT-1gb-1m.F85   about 1 GB in a million series of about 1 kB each
  pusty.mod       a small module template (19 lines before the assignments)
  input-10mb.f05  an FFTSES input file of about 10 MB with one extraction line
  transit-10mb.mod a module file of about 10 MB
  FT-1000.F85     1,000 short series (about 72 MB), for the modules of all points
  FT-100000.F85   100,000 series of one sample each (about 4.6 MB), for the cost
                  of all points per series
  FT-lines.F85    30 million series of one marker line each (330 MB), for a
                  point past the last series
  atp-100mb.pl4   an ATP output file of about 100 MB in the newer layout:
                  200 node voltages, about 124,000 steps of 1 microsecond

Usage: make-bench-files.py FOLDER [RESULTS_MB]
"""
import math
import os
import struct
import sys

MB = 1000 * 1000


def series(point, samples):
    """One point's series: its header, then `samples` sample lines."""
    rows = [f" POINT NO. {point:5d}   CONDUCTOR-GPR (V)\r\n"
            " --------------------------------------------------------\r\n"
            "  SAMPLE       TIME (S)     VALUE   ANGLE     REAL       IMAG\r\n"
            "\r\n\r\n\r\n\r\n"]
    for i in range(1, 1200):
        t = i * 1e-6
        v = 2.0e6 * math.exp(-i / 300.0) * math.sin(i / (7.0 + point % 5))
        field = f"{int(v):9d}" if i == 1 else f"{v:9.1f}"[:9]
        rows.append(f"{i:7d}   {t:15.6E}{field}{v * 0.1:12.4E}{v * 0.2:12.4E}\r\n")
    first = "".join(rows).encode("ascii")
    # Later samples repeat the last stretch of the series: the sample numbers
    # stay above 1, so no later line holds the marker.
    repeat = "".join(rows[200:]).encode("ascii")
    out = [first]
    length = len(first)
    while length < samples:
        out.append(repeat)
        length += len(repeat)
    return b"".join(out)


def results_file(path, total_bytes, first_series_bytes):
    with open(path, "wb") as out:
        written = 0
        for point in range(1, 6):
            chunk = series(point, first_series_bytes)
            out.write(chunk)
            written += len(chunk)
        short = b"".join(series(point, 0) for point in range(6, 18))
        while written < total_bytes:
            out.write(short)
            written += len(short)


def even_file(path, total_bytes, count):
    """`count` series of equal length filling about `total_bytes`."""
    per = total_bytes // count
    head = series(1, 0)
    if per <= len(head):
        # A short series: the marker line and as many sample lines as fit.
        lines = head.split(b"\r\n")
        marker = next(i for i, line in enumerate(lines) if line.startswith(b"      1   "))
        one = b""
        for line in lines[:marker] + lines[marker:]:
            if len(one) + len(line) + 2 > per:
                break
            one += line + b"\r\n"
    else:
        one = series(1, per)[:per]
        one = one[:one.rfind(b"\n") + 1]
    block = one * max(1, (4 * MB) // len(one))
    per_block = len(block) // len(one)
    with open(path, "wb") as out:
        for _ in range(count // per_block):
            out.write(block)
        out.write(one * (count % per_block))


def prefix_file(source, path, length):
    with open(source, "rb") as src:
        data = src.read(length)
    end = data.rfind(b"\n") + 1
    with open(path, "wb") as out:
        out.write(data[:end])


def template_file(path):
    lines = ["MODEL transit", "COMMENT synthetic template ENDCOMMENT"]
    lines += [f"-- line {i}" for i in range(2, 19)]
    lines += ["INIT", "ENDINIT", "ENDMODEL"]
    with open(path, "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def lines_until(path, target_bytes, line_for):
    """Writes line_for(1), line_for(2), ... until the file holds target_bytes or more."""
    with open(path, "wb") as out:
        written = 0
        n = 0
        while written < target_bytes:
            n += 1
            data = line_for(n).encode("ascii")
            out.write(data)
            written += len(data)


def input_file(path, target_bytes):
    def line(n):
        if n == 5000:
            return "      EXTRACT,CONDUCTOR-GPR,,,\r\n"
        return f"      CONDUCTOR,{n},0,{n * 0.5:.3f},-0.800,{n * 0.5 + 1:.3f},-0.800,0.0070\r\n"

    lines_until(path, target_bytes, line)


def module_file(path, target_bytes):
    lines_until(path, target_bytes, lambda n: f"W[{n}]:= {n * 3.5:8.1f}\r\n")


def pl4_file(path, target_bytes, variables):
    """An ATP output file in the newer layout: the byte 0x84, the run's
    date, the step (float) at byte 40, twice the number of variables at 48,
    the 1-based position of the samples at 52, one 16-byte row a variable
    (type code 4, a node voltage, right-aligned in 4 characters, then the
    6-character FROM and TO names), then a row of little-endian floats a
    step: the time, then every variable."""
    step = 1e-6
    header = bytearray(76)
    header[0] = 0x84
    header[1:20] = b"31-Oct-96  03.13.56"
    header[40:44] = struct.pack("<f", step)
    header[48:52] = struct.pack("<i", 2 * variables)
    header[52:56] = struct.pack("<i", 76 + 16 * variables + 1)
    rows = b"".join(b"   4" + f"N{v:05d}".encode("ascii") + b"      "
                    for v in range(1, variables + 1))
    row = 4 * (variables + 1)
    steps = max(1, (target_bytes - len(header) - len(rows)) // row)
    # Values of a few magnitudes and signs, as a run's voltages have.
    shape = [1.0e5 * math.sin(v / 7.0) * (10.0 ** (v % 4 - 2)) for v in range(variables)]
    with open(path, "wb") as out:
        out.write(bytes(header) + rows)
        block = []
        for s in range(steps):
            damp = math.exp(-s / 40000.0)
            values = [s * step] + [x * damp * math.cos(s / (50.0 + v))
                                   for v, x in enumerate(shape)]
            block.append(struct.pack(f"<{variables + 1}f", *values))
            if len(block) == 4096:
                out.write(b"".join(block))
                block = []
        out.write(b"".join(block))


def main():
    folder = sys.argv[1]
    results_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    os.makedirs(folder, exist_ok=True)
    big = os.path.join(folder, "FT-1gb.F85")
    # Five series filling about 97 % of the small file: its fifth marker lies
    # near its end, where the large file's does too.
    results_file(big, 10 * results_mb * MB, results_mb * MB * 97 // 500)
    prefix_file(big, os.path.join(folder, "FT-100mb.F85"), results_mb * MB)
    even_file(os.path.join(folder, "FT-1gb-100.F85"), 10 * results_mb * MB, 100)
    even_file(os.path.join(folder, "FT-1gb-1m.F85"), 10 * results_mb * MB, 1000000)
    template_file(os.path.join(folder, "pusty.mod"))
    input_file(os.path.join(folder, "input-10mb.f05"), 10 * MB)
    module_file(os.path.join(folder, "transit-10mb.mod"), 10 * MB)
    with open(os.path.join(folder, "FT-1000.F85"), "wb") as out:
        for point in range(1, 1001):
            out.write(series(point, 0))
    with open(os.path.join(folder, "FT-100000.F85"), "wb") as out:
        for point in range(1, 100001):
            # The marker line holds the one sample; the five empty lines
            # keep it out of the five lines before the next marker.
            out.write((f"{' POINT      1   ':25}{100000 + point:9d}\r\n" + "\r\n" * 5)
                      .encode("ascii"))
    with open(os.path.join(folder, "FT-lines.F85"), "wb") as out:
        block = b"      1   \n" * 100000
        for _ in range(300):
            out.write(block)
    pl4_file(os.path.join(folder, "atp-100mb.pl4"), 100 * MB, 200)


if __name__ == "__main__":
    main()
