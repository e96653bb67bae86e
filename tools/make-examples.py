#!/usr/bin/env python3
"""Writes the example files in examples/: an FFTSES input file (przyklad.f05),
an FFTSES results file with four points (FT01.F85) and the module template
(pusty.mod), all with CR LF line breaks as Windows tools write them.

    python3 tools/make-examples.py

Running it again gives the same bytes. The expected module for these files,
examples/expected/transit.mod, is not written here: tools/make-expected-transit.py
derives it from the written files by the conversion rules alone, so that it
does not share this script's knowledge of the samples.
"""
import math
import pathlib

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
MARKER = "      1   "
DT = 1.0e-7  # sampling step of the series [s]


def write_crlf(name, lines):
    text = "".join(line + "\r\n" for line in lines)
    (EXAMPLES / name).write_bytes(text.encode("ascii"))


def input_file():
    return [
        "C     VELUNOR - przykladowy plik wejsciowy FFTSES",
        "C     Stacja 110/15 kV: odpowiedz uziemienia na udar pradowy 1.2/50 us",
        "      FFTSES",
        "      OPTIONS",
        "      RUN-IDENTIFIC,PRZYKLAD-GPR",
        "      UNITS,METRIC",
        "      PRINTOUT,DETAILED",
        "      TIME-SIGNAL",
        "      SIGNAL,DOUBLE-EXPONENTIAL,10000.0,1.2E-06,50.0E-06",
        "      SAMPLING,512,1.0E-07",
        "      FREQUENCY-DOMAIN",
        "      FILE,HIFREQ,PRZYKLAD.F21",
        "      FREQUENCIES,LOGARITHMIC,10.0,10.0E+06,64",
        "      COMPUTATIONS",
        "      TRANSFORM,INVERSE,,,",
        "      EXTRACT,CONDUCTOR-GPR,,,",
        "      EXTRACT,CONDUCTOR-CURRENT,,,",
        "      PLOT,TIME-DOMAIN,,,",
        "      ENDPROGRAM",
    ]


# Four visibly different responses [V]: later samples are written with one
# decimal in a 9-character field, so negative values must stay above -1e6.
def p1(t):
    return 1.4e6 * math.exp(-t / 6e-6) * math.cos(2 * math.pi * t / 4e-6) \
        + 0.8e6 * math.exp(-t / 10e-6)


def p2(t):
    return 1.0e6 * math.exp(-t / 2e-6) * math.cos(2 * math.pi * t / 1.5e-6) \
        + 0.6e6 * math.exp(-t / 4e-6)


def p3(t):
    return -0.9e6 * math.exp(-t / 2e-6) * math.cos(2 * math.pi * t / 2.5e-6)


def p4(t):
    return 2.3e6 * (math.exp(-t / 3e-6) - math.exp(-t / 0.5e-6)) + 123456.0


POINTS = [  # (curve, samples, conductor)
    (p1, 190, 12),
    (p2, 64, 15),
    (p3, 60, 21),
    (p4, 56, 33),
]
PAGE_BREAK_AFTER = 120  # point 1 is long enough to run onto a second page

COLUMNS = "  SAMPLE   TIME (S)        GPR (V)"
RULE = "  ------   ------------   ---------"
BANNER = " " + "=" * 66


def value_field(curve, i):
    """First sample: an integer (it is converted whole); later: one decimal."""
    v = curve((i - 1) * DT)
    field = f"{round(v):9d}" if i == 1 else f"{v:9.1f}"
    assert len(field) == 9 and "-0.0" not in field, field
    if i > 1:
        assert field.index(".") == 7, field  # "." at position 8: accepted
    return field


def sample_line(curve, i):
    line = f"{i:7d}   {(i - 1) * DT:12.6E}   {value_field(curve, i)}"
    assert (MARKER in line) == (i == 1), line
    return line


def point_header(k, conductor):
    return [
        BANNER,
        f"  CONDUCTOR-GPR   PUNKT NR {k:2d}   (PRZEWOD {conductor:3d})",
        COLUMNS,
        RULE,
    ]


def point_summary(curve, count):
    """Four lines after a series; the block that the conversion reads ends at
    the blank one. The maximum stands right of the value columns, so that the
    last series, which runs to the end of the file, takes no summary value."""
    top = max(float(value_field(curve, i)) for i in range(1, count + 1))
    return [
        RULE,
        f"  PROBEK     {count:4d}",
        "",
        f"  MAKSIMUM (V)                      {top:9.1f}",
    ]


def results_file():
    lines = [
        BANNER,
        "  FFTSES  -  ODPOWIEDZ CZASOWA UKLADU UZIEMIENIA",
        "  RUN-ID : PRZYKLAD-GPR       PLIK WEJSCIOWY : PRZYKLAD.F05",
        "  SYGNAL : DOUBLE-EXPONENTIAL 1.2/50 US      DT = 1.00E-07 S",
        "",
    ]
    for k, (curve, count, conductor) in enumerate(POINTS, start=1):
        lines += point_header(k, conductor)
        for i in range(1, count + 1):
            lines.append(sample_line(curve, i))
            if k == 1 and i == PAGE_BREAK_AFTER:
                lines += ["", "  FFTSES  -  CIAG DALSZY            STRONA   2", COLUMNS]
        lines += point_summary(curve, count)
    lines += [BANNER, "  KONIEC WYNIKOW FFTSES"]
    markers = [n for n, line in enumerate(lines) if MARKER in line]
    assert len(markers) == len(POINTS), markers
    return lines


def template():
    return [
        "MODEL transit",
        "-- Zrodlo napiecia GPR dla ATP/EMTP z wynikow programu FFTSES (CDEGS).",
        "-- Probki punktu 1 trafiaja do tablicy W[1..512] w sekcji INIT.",
        "DATA  dtc  {dflt: 1.0E-7}   -- krok czasowy CDEGS [s]",
        "      kmax {dflt: 512}      -- liczba miejsc w tablicy W",
        "OUTPUT u                    -- napiecie przekazywane do jadra ATP",
        "VAR   u, k, tk, ra",
        "      W[1..512]",
        "HISTORY u {dflt: 0}",
        "INIT",
        "  u  := 0",
        "  k  := 1",
        "  tk := 0",
        "  ra := 0",
        "  FOR i := 1 TO kmax DO",
        "    W[i] := 0",
        "  ENDFOR",
        "  -- ponizej probki z pliku FT*.F85: wiersze W[n]:=wartosc, n = 1..512,",
        "  -- wstawiane przez kreator (wartosci w woltach)",
        "ENDINIT",
        "EXEC",
        "  -- przedzial tablicy danych dla chwili t",
        "  k := trunc(t / dtc) + 1",
        "  IF k >= kmax THEN",
        "    u := W[kmax]",
        "  ELSE",
        "    tk := (k - 1) * dtc",
        "    -- interpolacja wykladnicza miedzy probkami tego samego znaku",
        "    IF W[k] * W[k+1] > 0 THEN",
        "      ra := W[k+1] / W[k]",
        "      u  := W[k] * ra ** ((t - tk) / dtc)",
        "    ELSE",
        "      u  := W[k] + (W[k+1] - W[k]) * (t - tk) / dtc",
        "    ENDIF",
        "  ENDIF",
        "ENDEXEC",
        "ENDMODEL",
    ]


def main():
    EXAMPLES.mkdir(exist_ok=True)
    write_crlf("przyklad.f05", input_file())
    write_crlf("FT01.F85", results_file())
    mod = template()
    assert mod[18].startswith("  --") and mod[19] == "ENDINIT"
    write_crlf("pusty.mod", mod)


if __name__ == "__main__":
    main()
