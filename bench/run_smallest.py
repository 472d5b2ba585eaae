#!/usr/bin/python3
"""Runs a benchmark program at its smallest sizes, as the test run's smoke test of it.

    run_smallest.py PROGRAM [ARGUMENT...]

Of each benchmark's runs (the arguments a benchmark registers), only those that no other run of
the same benchmark undercuts in every number are run: the smallest size of each variant. The
full runs are for people, in a release build. The ARGUMENTs go to the program as they are.
"""
import re
import subprocess
import sys

# A part of a run's name that is a number: "500", or "records:500" for named arguments.
NUMBER = re.compile(r"^(?:[A-Za-z_]\w*:)?(-?\d+)$")
# Parts that say how a run is measured, not what it works on.
SETTING = re.compile(r"^(?:iterations|repeats|threads|min_time|min_warmup_time):")


def size_of(name):
    """The run's family and its numbers, in order."""
    family, *parts = name.split("/")
    numbers = []
    for part in parts:
        if SETTING.match(part):
            family += "/" + part
            continue
        match = NUMBER.match(part)
        if match:
            numbers.append(int(match.group(1)))
        else:
            family += "/" + part
    return family, tuple(numbers)


def undercuts(a, b):
    """True when a is no larger than b in every number and smaller in one."""
    return len(a) == len(b) and all(x <= y for x, y in zip(a, b)) and a != b


def smallest(names):
    runs = [(name, *size_of(name)) for name in names]
    return [
        name
        for name, family, size in runs
        if not any(f == family and undercuts(s, size) for _, f, s in runs)
    ]


def literal(name):
    """The name as a regular expression that matches it alone."""
    return re.sub(r"([.\[\](){}*+?|^$\\])", r"\\\1", name)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program, arguments = sys.argv[1], sys.argv[2:]
    listed = subprocess.run([program, "--benchmark_list_tests=true"], stdout=subprocess.PIPE,
                            text=True, check=True).stdout.split()
    chosen = smallest(listed)
    if not chosen:
        sys.exit(f"{program} lists no benchmark")
    print(f"{len(chosen)} of {len(listed)} runs: {' '.join(chosen)}", flush=True)
    pattern = "^(" + "|".join(literal(name) for name in chosen) + ")$"
    sys.exit(subprocess.run([program, "--benchmark_filter=" + pattern, *arguments]).returncode)


if __name__ == "__main__":
    main()
