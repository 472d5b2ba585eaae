#!/usr/bin/python3
"""bench/run_smallest.py as the smoke tests run it: a stand-in benchmark program lists its runs
and records the filter it is given; the filter must match exactly the smallest run of each
variant, each name as it is (the characters a regular expression gives a meaning to included).

    test_run_smallest.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else "."
SCRIPT = os.path.join(SOURCE, "bench", "run_smallest.py")

CASES = [
    # (what it shows, the runs listed, the runs chosen)
    ("one size of each benchmark without arguments",
     ["BM_Read", "BM_Write/real_time"], ["BM_Read", "BM_Write/real_time"]),
    ("the smallest of one argument",
     ["BM_Ini/1000", "BM_Ini/0", "BM_Ini/100000"], ["BM_Ini/0"]),
    ("the smallest size of each mode",
     ["BM_Run/40/1", "BM_Run/400/1", "BM_Run/10000/1", "BM_Run/400/0", "BM_Run/4000/0"],
     ["BM_Run/40/1", "BM_Run/400/0"]),
    ("named arguments and settings",
     ["BM_Open/records:10000/real_time", "BM_Open/records:1/real_time",
      "BM_Open/records:1/iterations:3"],
     ["BM_Open/records:1/real_time", "BM_Open/records:1/iterations:3"]),
    ("names a regular expression would misread",
     ["BM_T<int>/8", "BM_T<int>/64", "BM_a.b(c)+d", "BM_axb(c)+d"],
     ["BM_T<int>/8", "BM_a.b(c)+d", "BM_axb(c)+d"]),
]


class RunSmallest(unittest.TestCase):
    def run_with(self, listed):
        with tempfile.TemporaryDirectory() as work:
            program = os.path.join(work, "bench_fake")
            with open(program, "w") as f:
                f.write(textwrap.dedent(f"""\
                    #!/bin/sh
                    if [ "$1" = --benchmark_list_tests=true ]; then
                      printf '%s\\n' {' '.join(repr(n) for n in listed)}
                      exit 0
                    fi
                    printf '%s\\n' "$@" >{work}/arguments
                    """))
            os.chmod(program, 0o755)
            result = subprocess.run(["/usr/bin/python3", SCRIPT, program, "--benchmark_min_time=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(work, "arguments")) as f:
                return f.read().splitlines()

    def test_cases(self):
        for shows, listed, chosen in CASES:
            with self.subTest(shows):
                arguments = self.run_with(listed)
                self.assertEqual(arguments[1:], ["--benchmark_min_time=1"])
                self.assertTrue(arguments[0].startswith("--benchmark_filter="))
                # Python's expressions read these filters as Google Benchmark's do.
                pattern = re.compile(arguments[0][len("--benchmark_filter="):])
                self.assertEqual([n for n in listed if pattern.search(n)], chosen)

    def test_a_program_that_lists_nothing_fails(self):
        with tempfile.TemporaryDirectory() as work:
            program = os.path.join(work, "bench_empty")
            with open(program, "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(program, 0o755)
            result = subprocess.run(["/usr/bin/python3", SCRIPT, program],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertNotEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
