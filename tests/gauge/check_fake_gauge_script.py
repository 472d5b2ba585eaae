#!/usr/bin/python3
"""Runs scripts/fake-gauge.sh as a person does: its usage text, its answer to an unknown
option, the calibration-record database its gauge serves, and the temporary folder it removes
however it ends (a folder given with -d stays).

usage: check_fake_gauge_script.py SCRIPT SAMPLEGEN
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile

# The names tests/gauge/fake_gauge.py misbehaves on; the usage text names each.
MISBEHAVING_NAMES = ["hang_", "stall_", "drop_", "short_", "refuse_", "evil.marker"]

# Run as the script's program: fetches the database from the gauge and prints its entry count.
FETCH_DATABASE = r"""
import ftplib, io, struct, sys
ftp = ftplib.FTP()
ftp.connect("127.0.0.1", int(sys.argv[1]), timeout=10)
ftp.login()
data = io.BytesIO()
ftp.retrbinary("RETR Storage Card/TROV/Settings/CalRecords.blob", data.write)
ftp.quit()
length, negated, kind, count = struct.unpack_from("<iiii", data.getvalue())
print("entries", count if (length, negated, kind) == (4, -4, 5) else "none")
sys.exit(7)
"""

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    script, samplegen = argv[1], argv[2]
    with tempfile.TemporaryDirectory() as scratch:
        tmp = os.path.join(scratch, "tmp")
        os.mkdir(tmp)
        env = dict(os.environ, TMPDIR=tmp, TROV_SAMPLEGEN=samplegen)

        def run(*args):
            return subprocess.run(["/bin/bash", script, *args], env=env, capture_output=True,
                                   text=True, timeout=60)

        # -h: the usage text alone, on standard output.
        r = run("-h")
        check(r.returncode == 0, f"-h exits {r.returncode}")
        check(r.stdout.startswith("usage: ") and r.stderr == "", "-h prints the usage only")
        check(not any(line.startswith("#") or "getopts" in line or "set -e" in line
                      for line in r.stdout.splitlines()), "-h prints lines of the script")
        for name in MISBEHAVING_NAMES:
            check(name in r.stdout, f"the usage text does not name {name}")
        check(not os.listdir(tmp), "-h leaves a folder behind")

        # An unknown option: the usage on standard error, exit code 2.
        r = run("-x")
        check(r.returncode == 2, f"-x exits {r.returncode}")
        check(r.stdout == "" and "usage: " in r.stderr, "-x prints the usage on standard error")

        # The gauge serves its database while the program runs; the program's exit code is the
        # script's, and the temporary folder goes with the script.
        port = free_port()
        r = run("-p", str(port), "--", sys.executable, "-c", FETCH_DATABASE, str(port))
        check(r.returncode == 7, f"the run with a program exits {r.returncode}: {r.stderr}")
        check("entries 2" in r.stdout, f"the gauge's database: {r.stdout!r}")
        check(not os.listdir(tmp), "the temporary folder stays after the program ended")
        check(not accepts(port), "the gauge stays up after the program ended")

        # Ctrl+C while the script keeps the gauge up reaches its whole process group.
        port = free_port()
        p = subprocess.Popen(["/bin/bash", script, "-p", str(port)], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             start_new_session=True)
        started = p.stdout.readline()
        check(started.startswith("Fake gauge on") and len(os.listdir(tmp)) == 1,
              f"the gauge did not start: {started!r}")
        os.killpg(p.pid, signal.SIGINT)
        try:
            code = p.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            code = p.wait()
        p.stdout.close()
        p.stderr.close()
        check(code == 130, f"Ctrl+C ends the script with {code}")
        check(not os.listdir(tmp), "the temporary folder stays after Ctrl+C")
        check(not accepts(port), "the gauge stays up after Ctrl+C")

        # A folder given with -d is the user's: it stays, with the gauge's files.
        kept = os.path.join(scratch, "kept")
        r = run("-d", kept, "-p", str(free_port()), "--", "true")
        check(r.returncode == 0, f"the run with -d exits {r.returncode}: {r.stderr}")
        check(os.path.isfile(os.path.join(kept, "gauge/Storage Card/TROV/Settings/CalRecords.blob")),
              "the folder given with -d is gone or has no database")

    for what in failures:
        print(what)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
