#!/usr/bin/python3
"""Independent reader of the binary calibration file ".ca2" (revision 1.02).

Decodes the file from its published layout with nothing but `struct` and prints one line per
field, so a test can compare what the program wrote with what it meant to write. Texts are
printed as the hex of their bytes up to the terminator (at most the field size - 1), floats as
the hex of their IEEE bits. Exit code 0 when the file was decoded to its last byte.

    ca2_reader.py FILE             a whole file
    ca2_reader.py --record FILE    one record on its own, as the clipboard carries it

    file header:  <f H I I 16s>
    record:       <16s 16s H 16s H H I I 16s>, then the layers, then the guide waves
    layer:        <16s 16s 9s 5s f 4I 16s 16s>
    guide wave:   <H H>, markers <i i i> each, then the wave: <d i>, samples <h> each
"""

import struct
import sys


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise ValueError("file ends at byte %d inside a %r field" % (len(self.data), fmt))
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return values


def text(raw):
    return raw[: len(raw) - 1].split(b"\0", 1)[0].hex()


def f32(value):
    return struct.pack("<f", value).hex()


def f64(value):
    return struct.pack("<d", value).hex()


def read_record(r, i, out):
    rid, group, rtype, serial, nlayers, nwaves, r1, r2, expiry = r.take("<16s16sH16sHHII16s")
    out.append("record %d id=%s group=%s type=%d serial=%s layers=%d guidewaves=%d "
               "reserved=%d,%d expiration=%s"
               % (i, text(rid), text(group), rtype, text(serial), nlayers, nwaves, r1, r2,
                  text(expiry)))
    for j in range(nlayers):
        (name, code, vendor, short, velocity, w1, w2, w3, w4,
         f1, f2) = r.take("<16s16s9s5sf4I16s16s")
        out.append("layer %d.%d name=%s code=%s vendor=%s short=%s velocity=%s "
                   "reserved=%d,%d,%d,%d,%s,%s"
                   % (i, j, text(name), text(code), text(vendor), text(short), f32(velocity),
                      w1, w2, w3, w4, f1.hex(), f2.hex()))
    for g in range(nwaves):
        ns_per_div, nmarkers = r.take("<HH")
        out.append("guidewave %d.%d nsdiv=%d markers=%d" % (i, g, ns_per_div, nmarkers))
        for m in range(nmarkers):
            position, start, end = r.take("<iii")
            out.append("marker %d.%d.%d position=%d start=%d end=%d"
                       % (i, g, m, position, start, end))
        interval, nsamples = r.take("<di")
        if nsamples < 0 or nsamples > 65535:
            raise ValueError("sample count %d out of range" % nsamples)
        samples = r.take("<%dh" % nsamples)
        out.append("wave %d.%d interval=%s count=%d samples=%s"
                   % (i, g, f64(interval), nsamples, ",".join(str(s) for s in samples)))


def main(path, record_only=False):
    with open(path, "rb") as f:
        r = Reader(f.read())
    out = []
    if record_only:
        read_record(r, 0, out)
    else:
        revision, count, res1, res2, res_field = r.take("<fHII16s")
        out.append("file revision=%s records=%d reserved=%d,%d,%s"
                   % (f32(revision), count, res1, res2, res_field.hex()))
        for i in range(count):
            read_record(r, i, out)
    if r.pos != len(r.data):
        raise ValueError("%d bytes after the last record" % (len(r.data) - r.pos))
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    try:
        if sys.argv[1] == "--record":
            sys.exit(main(sys.argv[2], record_only=True))
        sys.exit(main(sys.argv[1]))
    except (ValueError, struct.error, OSError) as e:
        sys.stderr.write("ca2_reader: %s\n" % e)
        sys.exit(1)
