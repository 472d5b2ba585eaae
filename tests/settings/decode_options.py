#!/usr/bin/python3
"""Independent reader of the options data file "TROVMgr.dat".

Runs the sample writer in a private home, decodes the file it wrote with struct alone and
compares every field with the values the writer set.
"""
import os
import stat
import struct
import subprocess
import sys
import tempfile


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("file ends inside a field at %d" % self.pos)
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def text(self):
        (n,) = struct.unpack("<B", self.take(1))
        if n == 0xFF:
            (n,) = struct.unpack("<H", self.take(2))
            if n == 0xFFFF:
                (n,) = struct.unpack("<I", self.take(4))
        return self.take(n)


def decode(data):
    r = Reader(data)
    f = {"version": r.i32()}
    for name in ("SpareWord1", "SpareWord2", "DecimalComma", "LpfCutoff", "Units", "SpareWord3"):
        f[name] = r.i32()
    f["JobsFolder"] = r.text()
    f["ExportToIpqc"] = r.i32()
    f["DataSourceName"] = r.text()
    for name in ("RecordsToSkip", "MinExportConfidence", "CalLayerReadOnly", "AutogaugeEnabled",
                 "AutoMarkVerified", "AutogaugeAdvancedLayout", "AutogaugeThreshold"):
        f[name] = r.i32()
    f["AutogaugeCalPath"] = r.text()
    f["AutogaugeSourceTab"] = r.i32()
    f["reserved text"] = r.text()
    f["reserved bytes"] = r.take(8)
    for name in ("SortWaveRecordsBy", "AutoBaseline", "MinComPort", "MaxComPort",
                 "ImportSortColumn", "ImportFileType", "GaugeExportFilterIndex",
                 "ShowAutogaugeConfidence"):
        f[name] = r.i32()
    f["AutogaugeIniFiles"] = [r.text() for _ in range(r.i32())]
    f["AutogaugeIniIndex"] = r.i32()
    f["trailing bytes"] = len(data) - r.pos
    return f


EXPECTED = {
    "version": 14, "SpareWord1": 9600, "SpareWord2": 1, "DecimalComma": 1, "LpfCutoff": 150,
    "Units": 1, "SpareWord3": -7, "JobsFolder": "/data/jobs \xe9t\xe9".encode("latin-1"),
    "ExportToIpqc": 0, "DataSourceName": b"DSN", "RecordsToSkip": 3, "MinExportConfidence": 80,
    "CalLayerReadOnly": 0, "AutogaugeEnabled": 1, "AutoMarkVerified": 1,
    "AutogaugeAdvancedLayout": 0, "AutogaugeThreshold": 72, "AutogaugeCalPath": b"c" * 300,
    "AutogaugeSourceTab": 1, "reserved text": b"", "reserved bytes": bytes(8),
    "SortWaveRecordsBy": 4, "AutoBaseline": 0, "MinComPort": 2, "MaxComPort": 8,
    "ImportSortColumn": -3, "ImportFileType": 2, "GaugeExportFilterIndex": 1,
    "ShowAutogaugeConfidence": 1,
    "AutogaugeIniFiles": [b"/opt/trov/Autogage.ini", b"i" * 70000], "AutogaugeIniIndex": 1,
    "trailing bytes": 0,
}


def check_run(writer, data_setting, expected_data):
    """Runs the writer in a fresh home; returns the problems found."""
    problems = []
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "share"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        args = [writer] if data_setting is None else [writer, data_setting.replace("HOME", home)]
        path = subprocess.run(args, env=env, check=True, capture_output=True,
                              text=True).stdout.strip()
        if not path.startswith(env["XDG_DATA_HOME"] + "/") or not path.endswith("/Trov/TROVMgr.dat"):
            problems.append("unexpected place %r" % path)
        mode = stat.S_IMODE(os.stat(path).st_mode)
        if mode & 0o077:
            problems.append("file open to other users: %o" % mode)
        data = expected_data.replace("HOME", home)
        for sub in ("Jobs", "Cal", "Log"):
            if not os.path.isdir(os.path.join(data, sub)):
                problems.append("data folder %s missing" % os.path.join(data, sub))
        with open(path, "rb") as f:
            fields = decode(f.read())
        for name, value in EXPECTED.items():
            got = fields.get(name)
            if got != value:
                def short(v):
                    return v if not isinstance(v, (bytes, list)) or len(v) < 80 else "(long)"
                problems.append("%s: %r, expected %r" % (name, short(got), short(value)))
    return problems


def main():
    writer = sys.argv[1]
    problems = []
    # No setting: ~/TROVData. A setting too short to name a folder counts as none.
    for setting, data in ((None, "HOME/TROVData"), ("x", "HOME/TROVData"),
                          ("HOME/Plant Data", "HOME/Plant Data")):
        problems += ["[%s] %s" % (setting, p) for p in check_run(writer, setting, data)]
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
