#!/usr/bin/env python3
"""Configures and builds the import fuzzer with clang in a build tree of its
own, then runs it for a bounded time from the seed files.

    run_fuzzer.py BUILD_DIR [SECONDS]

Exits 77 (a skipped test) when clang or libFuzzer is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77


def main():
    build = os.path.abspath(sys.argv[1])
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    clang = shutil.which("clang++") or shutil.which("clang++-14")
    if clang is None:
        print("clang++ is not installed (Debian: clang, libclang-rt-14-dev): fuzzing skipped")
        return SKIP
    configure = subprocess.run(["cmake", "-S", HERE, "-B", build, "-DCMAKE_CXX_COMPILER=" + clang,
                                "-DCMAKE_BUILD_TYPE=", "-DODOVANT_SOURCE=" + os.path.dirname(
                                    os.path.dirname(HERE))],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if configure.returncode != 0:
        print(configure.stdout)
        return 1
    built = subprocess.run(["cmake", "--build", build, "-j3"], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
    if built.returncode != 0:
        print(built.stdout)
        if "libclang_rt.fuzzer" in built.stdout or "fsanitize=fuzzer" in built.stdout:
            print("libFuzzer is not installed (Debian: libclang-rt-14-dev): fuzzing skipped")
            return SKIP
        return 1
    fuzzer = os.path.join(build, "import_fuzzer")
    with tempfile.TemporaryDirectory() as corpus:
        for name in os.listdir(os.path.join(HERE, "seeds")):
            shutil.copy(os.path.join(HERE, "seeds", name), corpus)
        run = subprocess.run([fuzzer, corpus, "-max_total_time=%d" % seconds, "-max_len=4096",
                              "-rss_limit_mb=1024", "-timeout=10", "-print_final_stats=1",
                              "-artifact_prefix=" + build + "/"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        print(run.stdout[-20000:])
    else:
        # The figures of the run; the fuzzer's dictionary of hints is left out.
        print("\n".join(line for line in run.stdout.splitlines()
                        if line.startswith(("Done", "stat::", "INFO: Seed", "#"))
                        and "NEW" not in line and "REDUCE" not in line and "pulse" not in line))
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
