#!/usr/bin/python3
"""Reads a ".csv" measurement log with Python's csv module and prints its records as JSON, the
numbers turned into floats with the given decimal character, so that a test can compare them
with what the program holds.

usage: read_csv_log.py FILE DELIMITER DECIMAL
"""
import csv
import json
import sys

RECORD_FIELDS = ["Date", "Time", "Grade", "Job", "Panel", "Operator", "Atten", "NSamples",
                 "Revision", "VarCount", "Variables"]
LAYER_FIELDS = ["Coating_Name", "Coating_Code", "Coating_Vendor", "Velocity", "Interval",
                "Thickness", "Confidence"]


def main():
    path, delimiter, decimal = sys.argv[1], sys.argv[2], sys.argv[3]

    def number(text):
        return float(text.strip().replace(decimal, "."))

    with open(path, newline="", encoding="cp1252") as f:
        rows = list(csv.reader(f, delimiter=delimiter, quotechar='"'))
    header = RECORD_FIELDS + ["%s_%d" % (name, i) for i in range(7) for name in LAYER_FIELDS]
    if rows[0] != header:
        sys.exit("unexpected header: %r" % rows[0])
    records = []
    for row in rows[1:]:
        if (len(row) - 11) % 7 != 0:
            sys.exit("a record line of %d fields" % len(row))
        record = {
            "date": row[0], "time": row[1], "grade": row[2], "job": row[3], "panel": row[4],
            "operator": row[5], "atten": int(row[6]), "samples": int(row[7]),
            "revision": number(row[8]), "varcount": int(row[9]), "variables": row[10],
            "layers": [],
        }
        for at in range(11, len(row), 7):
            name, code, vendor, velocity, interval, thickness, confidence = row[at:at + 7]
            record["layers"].append({
                "name": name, "code": code, "vendor": vendor, "velocity": number(velocity),
                "time": number(interval), "thickness": number(thickness),
                "confidence": number(confidence),
            })
        records.append(record)
    json.dump(records, sys.stdout)


main()
