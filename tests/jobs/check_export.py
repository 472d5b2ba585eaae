#!/usr/bin/python3
"""Reads what the measurement-data export wrote, with Python's own csv and XML readers, and checks
it field by field against the expectations the test wrote beside it (expect.json, Windows-1252).

usage: check_export.py EXPECT_JSON
The JSON names the files: {"prn": path or null, "xml": path or null, "decimal": "." or ",",
"separator": "," or ";", "units": "Mils"/"Microns", "fields": {...}, "records": [...]}.
"""
import csv
import json
import sys
import xml.etree.ElementTree as ET

PRN_HEADER = ["Date", "Time", "Revision", "Operator", "Job Number", "Panel", "Samples", "Atten",
              "Grade", "Layers"]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append("%s: got %r, expected %r" % (what, got, expected))


def close(what, got, expected, tolerance):
    if got is None or abs(got - expected) > tolerance:
        failures.append("%s: got %r, expected %r" % (what, got, expected))


def number(text, point, what):
    text = text.strip()
    if point == "," and "." in text:
        failures.append("%s: %r has a '.' where the decimal comma belongs" % (what, text))
    try:
        return float(text.replace(point, "."))
    except ValueError:
        failures.append("%s: %r is no number" % (what, text))
        return None


def check_prn(path, spec):
    sep, point = spec["separator"], spec["decimal"]
    with open(path, newline="", encoding="cp1252") as f:
        rows = list(csv.reader(f, delimiter=sep, quotechar='"'))
    records = spec["records"]
    check("prn rows", len(rows), 2 + len(records))
    if len(rows) < 2:
        return
    check("prn header", rows[0], PRN_HEADER + [""])
    check("prn empty line", rows[1], [])
    for i, (row, rec) in enumerate(zip(rows[2:], records)):
        tag = "prn record %d" % i
        layers = rec["layers"]
        check(tag + " field count", len(row), 10 + 8 * len(layers) + 1)
        if len(row) != 10 + 8 * len(layers) + 1:
            continue
        check(tag + " date", row[0].rstrip(), rec["date"])
        check(tag + " time", row[1].rstrip(), rec["time"])
        close(tag + " revision", number(row[2], point, tag), rec["revision"], 0.01)
        check(tag + " operator", row[3].rstrip(), rec["operator"])
        check(tag + " job", row[4].rstrip(), rec["job"])
        check(tag + " panel", row[5].rstrip(), rec["panel"])
        check(tag + " samples", int(row[6]), 0)
        check(tag + " atten", int(row[7]), rec["atten"])
        check(tag + " grade", row[8].rstrip(), rec["grade"])
        check(tag + " layers", int(row[9]), len(layers) - 2)
        for j, layer in enumerate(layers):
            f = row[10 + 8 * j: 18 + 8 * j]
            ltag = "%s layer %d" % (tag, j)
            check(ltag + " name", f[0].rstrip(), layer["name"])
            check(ltag + " code", f[1].rstrip(), layer["code"])
            check(ltag + " vendor", f[2].rstrip(), layer["vendor"])
            close(ltag + " velocity", number(f[5], point, ltag), layer["velocity"], 0.5)
            if layer["thickness"] < 0:
                check(ltag + " blank time and thickness", (f[6].strip(), f[7].strip()), ("", ""))
            else:
                close(ltag + " time", number(f[6], point, ltag), layer["time"], 0.0005)
                close(ltag + " thickness", number(f[7], point, ltag), layer["thickness"], 0.0005)
        check(tag + " line ends with a separator", row[-1], "")


def text_of(element, name):
    child = element.find(name)
    if child is None:
        failures.append("missing element %s" % name)
        return None
    return child.text or ""


def check_xml(path, spec):
    point = spec["decimal"]
    with open(path, "rb") as f:
        raw = f.read()
    check("xml declaration", raw.split(b"\n")[0], b'<?xml version = "1.0" encoding="UTF-8"?>')
    check("xml doctype", raw.split(b"\n")[1], b'<!DOCTYPE TROVWave SYSTEM "TROVWave.dtd" >')
    raw.decode("utf-8")
    root = ET.fromstring(raw)
    check("xml root", root.tag, "TROVWave")
    records = spec["records"]
    first = records[0] if records else None
    rev = text_of(root, "Revision")
    if first is None:
        check("xml revision of an empty export", rev, "")
    else:
        check("xml revision six decimals", rev.split(point)[-1] if rev else rev, "000000")
        close("xml revision", number(rev, point, "revision"), first["revision"], 0.01)
    info = root.find("JobInformation")
    expect_info = {"Date": first["xmlDate"] if first else "", "Id": first["job"] if first else "",
                   "Operator": first["operator"] if first else "", "MeasurementUnits": spec["units"],
                   "StyleNumber": spec["fields"]["style"], "Booth": spec["fields"]["booth"],
                   "BaseColor": spec["fields"]["color"]}
    check("xml job information order", [c.tag for c in info],
          ["Date", "Id", "Operator", "MeasurementUnits", "StyleNumber", "Booth", "BaseColor"])
    for name, value in expect_info.items():
        check("xml " + name, text_of(info, name), value)
    measurements = root.find("Measurements").findall("Measurement")
    check("xml measurement count", len(measurements), len(records))
    for i, (m, rec) in enumerate(zip(measurements, records)):
        tag = "xml record %d" % i
        check(tag + " panel", text_of(m, "PanelName"), rec["panel"])
        check(tag + " time", text_of(m, "Timestamp"), rec["time"])
        check(tag + " layer count", text_of(m, "LayerCount"), str(len(rec["layers"])))
        layers = m.find("Layers").findall("Layer")
        check(tag + " layers", len(layers), len(rec["layers"]))
        for j, (el, layer) in enumerate(zip(layers, rec["layers"])):
            ltag = "%s layer %d" % (tag, j)
            check(ltag + " name", text_of(el, "LayerName"), layer["name"])
            check(ltag + " code", text_of(el, "LayerCode"), layer["code"])
            check(ltag + " vendor", text_of(el, "LayerVendor"), layer["vendor"])
            close(ltag + " velocity", number(text_of(el, "LayerVelocity"), point, ltag), layer["velocity"], 0.0001)
            if layer["thickness"] < 0:
                check(ltag + " empty time and thickness",
                      (text_of(el, "LayerTime"), text_of(el, "LayerThickness")), ("", ""))
            else:
                close(ltag + " time", number(text_of(el, "LayerTime"), point, ltag), layer["time"], 0.000002)
                close(ltag + " thickness", number(text_of(el, "LayerThickness"), point, ltag),
                      layer["thickness"], 0.000002)
            check(ltag + " confidence", text_of(el, "Confidence"), layer["xmlConfidence"])


def main():
    with open(sys.argv[1], encoding="cp1252") as f:
        spec = json.load(f)
    if spec.get("prn"):
        check_prn(spec["prn"], spec)
    if spec.get("xml"):
        check_xml(spec["xml"], spec)
    for line in failures[:40]:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
