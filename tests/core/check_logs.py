#!/usr/bin/python3
"""Reads the measurement logs the program wrote with Python's csv module and checks field counts
and values against the log the test built: two records, the first with three layers (the last
without a thickness) and the variables done=1 and log=0, the second without layers.

usage: check_logs.py FOLDER   (FOLDER holds comma.prn, semicolon.prn, comma.csv, semicolon.csv)
"""
import csv
import os
import sys

FORMATS = {"comma": (",", "."), "semicolon": (";", ",")}
PRN_HEADER = ["Date", "Time", "Revision", "Operator", "Job Number", "Panel", "Samples", "Atten",
              "Grade", "Layers"]
CSV_HEADER = ["Date", "Time", "Grade", "Job", "Panel", "Operator", "Atten", "NSamples",
              "Revision", "VarCount", "Variables"] + [
    "%s_%d" % (name, i) for i in range(7)
    for name in ("Coating_Name", "Coating_Code", "Coating_Vendor", "Velocity", "Interval",
                 "Thickness", "Confidence")]
LAYERS = [("E-Coat", "EC1", "VendA", 2350.0, 12.5, 25.4, 0.9),
          ("Base", "B2", "VendB", 1800.0, 8.25, 14.75, 0.8),
          ("Substrate", "S", "V", 5900.0, 0.0, -1.0, 0.0)]

failures = []


def check(what, got, expected):
    if got != expected:
        failures.append("%s: got %r, expected %r" % (what, got, expected))


def close(what, got, expected, tolerance):
    if abs(got - expected) > tolerance:
        failures.append("%s: got %r, expected %r" % (what, got, expected))


def rows_of(path, sep):
    with open(path, newline="", encoding="cp1252") as f:
        return list(csv.reader(f, delimiter=sep, quotechar='"'))


def check_prn(path, sep, point):
    num = lambda text: float(text.strip().replace(point, "."))
    rows = rows_of(path, sep)
    check(path + " rows", len(rows), 4)
    if len(rows) != 4:
        return
    check(path + " header", rows[0], PRN_HEADER + [""])
    check(path + " empty line", rows[1], [])
    first, second = rows[2], rows[3]
    check(path + " fields of record 1", len(first), 10 + 8 * 3 + 1)
    check(path + " fields of record 2", len(second), 10 + 1)
    if len(first) != 35 or len(second) != 11:
        return
    check(path + " date", first[0], "01/02/2024")
    check(path + " time", first[1], "12:34:56")
    check(path + " revision text", first[2], " 4%s20" % point)
    check(path + " operator", first[3], "Ann" + " " * 12)
    check(path + " job", first[4].rstrip(), "J-17")
    check(path + " panel", first[5].rstrip(), "Hood, left")
    check(path + " samples", int(first[6]), 500)
    check(path + " atten", int(first[7]), 3)
    check(path + " grade", first[8].rstrip(), "85")
    check(path + " layers", int(first[9]), 1)
    for i, (name, code, vendor, velocity, time, thickness, _) in enumerate(LAYERS):
        f = first[10 + 8 * i: 18 + 8 * i]
        tag = "%s layer %d" % (path, i)
        check(tag + " name", f[0].rstrip(), name)
        check(tag + " code", f[1].rstrip(), code)
        check(tag + " vendor", (len(f[2]), f[2].rstrip()), (8, vendor))
        check(tag + " velocity text", f[5].strip(), "%d%s" % (velocity, point))
        close(tag + " velocity", num(f[5]), velocity, 0)
        if thickness < 0:
            check(tag + " blank time and thickness", (f[6], f[7]), (" " * 6, " " * 7))
        else:
            close(tag + " time", num(f[6]), time, 0.0005)
            close(tag + " thickness", num(f[7]), thickness, 0.0005)
    check(path + " line ends with a separator", first[-1], "")
    check(path + " operator 2", second[3].rstrip(), "Bob")
    check(path + " layers 2", int(second[9]), -2)


def check_csv(path, sep, point):
    num = lambda text: float(text.replace(point, "."))
    rows = rows_of(path, sep)
    check(path + " rows", len(rows), 3)
    if len(rows) != 3:
        return
    check(path + " header", rows[0], CSV_HEADER)
    first, second = rows[1], rows[2]
    check(path + " fields of record 1", len(first), 11 + 7 * 3)
    check(path + " fields of record 2", len(second), 11)
    if len(first) != 32 or len(second) != 11:
        return
    check(path + " texts", first[:6], ["01/02/2024", "12:34:56", "85", "J-17", "Hood, left", "Ann"])
    check(path + " atten and samples", (int(first[6]), int(first[7])), (3, 500))
    check(path + " revision text", first[8], "4%s200000" % point)
    check(path + " variables", (first[9], first[10]), ("2", "done=1;log=0;"))
    for i, layer in enumerate(LAYERS):
        f = first[11 + 7 * i: 18 + 7 * i]
        tag = "%s layer %d" % (path, i)
        check(tag + " texts", f[:3], list(layer[:3]))
        for k, what in enumerate(("velocity", "time", "thickness", "confidence")):
            close("%s %s" % (tag, what), num(f[3 + k]), layer[3 + k], 0.0000005)
    check(path + " record 2", (second[5], second[9], second[10]), ("Bob", "0", ""))


def main():
    folder = sys.argv[1]
    for name, (sep, point) in FORMATS.items():
        check_prn(os.path.join(folder, name + ".prn"), sep, point)
        check_csv(os.path.join(folder, name + ".csv"), sep, point)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
