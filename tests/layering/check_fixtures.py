#!/usr/bin/python3
"""Runs the layering check over one of the fixture trees beside this file and compares its exit
code and its report, line for line, with what that tree must give.

usage: check_fixtures.py CHECKER clean|forbidden
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The forbidden tree breaks each rule once; the clean tree uses each kind of include the rules
# allow (and its tests/, bench/ and fuzz/ folders, which break every rule, are not read).
EXPECTED = {
    "clean": (0, []),
    "forbidden": (1, [
        'app/App.h:2: folder app may not include "app/ui/Frame.h"',
        "app/App.h:3: folder app may not include <QMainWindow> (app uses Qt without Widgets)",
        'autogauge/Engine.h:2: folder autogauge may not include "autogauge/driver/Driver.h"',
        "autogauge/Engine.h:3: folder autogauge may not include <QString> (autogauge uses no Qt)",
        'jobs/JobUsesCal.h:2: folder jobs may not include "calibration/CalDoc.h"',
        'celledit/Cell.h:2: folder celledit may not include "core/A.h"',
        'core/A.h:2: folder core may not include "jobs/B.h"',
        'core/Bare.h:2: folder core may not include "Missing.h" (a bare name that is neither '
        'beside it nor generated)',
        'gauge/Ftp.h:2: folder gauge may not include "settings/Options.h"',
        'gauge/ui/GaugePanel.h:2: folder gauge/ui may not include "jobs/ui/View.h"',
        'jobs/Doc.h:2: folder jobs may not include "jobs/autogauge/Run.h"',
        'jobs/Doc.h:3: folder jobs may not include "jobs/ui/View.h"',
        "jobs/Doc.h:4: folder jobs may not include <QDialog> (jobs uses Qt without Widgets)",
        'jobs/ui/View.h:2: folder jobs/ui may not include "app/App.h"',
        "misc/Stray.h:1: folder misc belongs to no layer",
        'platform/Store.h:2: folder platform may not include "platform/ui/Dialogs.h"',
        "platform/Store.h:3: folder platform may not include <QtWidgets/QWidget> (platform uses "
        "Qt without Widgets)",
        'settings/Options.h:2: folder settings may not include "jobs/Doc.h"',
        'tools/Gen.cpp:1: folder tools may not include "platform/Store.h"',
    ]),
}


def main(argv):
    if len(argv) != 3 or argv[2] not in EXPECTED:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    checker, name = argv[1], argv[2]
    want_code, want_lines = EXPECTED[name]
    run = subprocess.run([sys.executable, checker, os.path.join(HERE, "fixture", name)],
                         capture_output=True, text=True)
    got_lines = run.stdout.splitlines()
    ok = run.returncode == want_code and sorted(got_lines) == sorted(want_lines)
    if not ok:
        print(f"fixture {name}: exit code {run.returncode}, expected {want_code}")
        for line in sorted(set(want_lines) - set(got_lines)):
            print(f"  missing:    {line}")
        for line in sorted(set(got_lines) - set(want_lines)):
            print(f"  unexpected: {line}")
        if run.stderr:
            print(run.stderr, end="")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
