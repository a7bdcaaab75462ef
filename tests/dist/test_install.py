"""A user's build and install from the sources, in a build tree of its own:
the program alone by default, a Release build, and an install that puts a
stripped program, its man page, its completion and its documents in place."""

import glob
import os
import pty
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import buildtree  # noqa: E402

SOURCE = None
WORK = None

MAX_PROGRAM_SIZE = 3 * 1024 * 1024


def run_on_terminal(program, descriptors):
    """Starts PROGRAM on a pseudo-terminal with at most DESCRIPTORS files
    open at once (standard input, output and error among them); returns its
    exit status and everything it wrote, once it has ended (within 10 s)."""
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            os.environ.update(TERM="xterm", LC_ALL="C.UTF-8")
            os.closerange(3, 1024)
            resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))
            os.execv(program, [program])
        finally:
            os._exit(127)
    output = b""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if not select.select([terminal], [], [], 0.1)[0]:
            continue
        try:
            data = os.read(terminal, 4096)
        except OSError:  # EIO: the program has ended and its output is read
            break
        if not data:
            break
        output += data
    else:
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    os.close(terminal)
    return os.waitstatus_to_exitcode(status), output


class PlainBuild(unittest.TestCase):
    """One tree, configured as the README's first command does, then again
    as if GoogleTest and Google Benchmark were not installed."""

    @classmethod
    def setUpClass(cls):
        cls.tree = os.path.join(WORK, "tree")
        cls.prefix = os.path.join(WORK, "prefix")
        shutil.rmtree(cls.prefix, ignore_errors=True)
        cls.configure_errors = buildtree.configure(SOURCE, cls.tree)
        buildtree.build(cls.tree)
        # A umask that lets no one else in: what the install makes must still
        # be readable by all.
        buildtree.run(["cmake", "--install", cls.tree, "--prefix", cls.prefix], umask=0o077)
        cls.version = buildtree.cache(cls.tree)["CMAKE_PROJECT_VERSION"]

    def test_builds_the_program_alone_for_release(self):
        entries = buildtree.cache(self.tree)
        self.assertEqual(entries["CMAKE_BUILD_TYPE"], "Release")
        self.assertNotIn("GoogleTest", self.configure_errors)
        self.assertTrue(os.access(os.path.join(self.tree, "odovant"), os.X_OK))
        built = [os.path.relpath(path, self.tree)
                 for path in glob.glob(os.path.join(self.tree, "**", "odovant_*"), recursive=True)
                 if os.path.isfile(path) and os.access(path, os.X_OK)]
        self.assertEqual(built, [])
        # Release keeps NDEBUG: the asserts the test build checks are not in
        # the program (an assert keeps the text of its condition).
        with open(os.path.join(self.tree, "odovant"), "rb") as program:
            self.assertNotIn(b"row <= kScreenRows", program.read())

    def test_installs_a_small_stripped_program_that_runs(self):
        program = os.path.join(self.prefix, "bin", "odovant")
        self.assertLess(os.path.getsize(program), MAX_PROGRAM_SIZE)
        self.assertNotIn(".symtab", buildtree.sections(program))
        self.assertNotIn(".comment", buildtree.sections(program))
        status, out, _ = buildtree.run([program, "--version"])
        self.assertEqual(out, "odovant %s\n" % self.version)

    def test_installs_the_man_page_completion_and_documents(self):
        expected = {"share/man/man1/odovant.1", "share/bash-completion/completions/odovant",
                    "share/doc/odovant/README.md", "share/doc/odovant/copyright",
                    "share/doc/odovant/changelog", "lib/systemd/user/odovant-due.service",
                    "lib/systemd/user/odovant-due.timer"}
        for document in glob.glob(os.path.join(SOURCE, "docs", "*.md")):
            expected.add("share/doc/odovant/docs/" + os.path.basename(document))
        for name in sorted(expected):
            with self.subTest(file=name):
                path = os.path.join(self.prefix, name)
                self.assertTrue(os.path.isfile(path))
                self.assertEqual(os.stat(path).st_mode & 0o777, 0o644)
        for directory, _, _ in os.walk(self.prefix):
            with self.subTest(directory=os.path.relpath(directory, self.prefix)):
                self.assertEqual(os.stat(directory).st_mode & 0o777, 0o755)
        page = subprocess.run(["man", "-l", os.path.join(self.prefix, "share/man/man1/odovant.1")],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              env=dict(os.environ, MANWIDTH="80"), timeout=60).stdout.decode()
        self.assertIn("odovant %s" % self.version, page)
        # The service runs the program where it was installed.
        with open(os.path.join(self.prefix, "lib/systemd/user/odovant-due.service"),
                  encoding="utf-8") as unit:
            self.assertRegex(unit.read(), r"(?m)^ExecStart=.* %s$" %
                             re.escape(os.path.join(self.prefix, "bin", "odovant")))

    def test_on_a_terminal_with_too_few_descriptors_the_program_says_so(self):
        # Checked here because this is the suite's one build without the
        # sanitizers, whose runtime needs descriptors of its own.
        program = os.path.join(self.prefix, "bin", "odovant")
        for limit in (3, 4):
            with self.subTest(limit=limit):
                status, output = run_on_terminal(program, limit)
                self.assertEqual(status, 2, output)
                self.assertIn(b"Too many open files", output)
                self.assertIn(b"(ulimit -n is %d): raise the limit" % limit, output)
                self.assertNotIn(b"\x1b[?1049h", output, "nothing drawn")

    def test_cpack_refuses_a_package_of_the_static_program(self):
        status, out, err = buildtree.run(["cpack", "-G", "DEB"], cwd=self.tree, check=False)
        self.assertNotEqual(status, 0)
        self.assertIn("-DODOVANT_PACKAGE=ON", out + err)
        self.assertEqual(glob.glob(os.path.join(self.tree, "*.deb")), [])

    def test_builds_the_program_when_the_test_libraries_are_missing(self):
        errors = buildtree.configure(SOURCE, self.tree, "-DODOVANT_TESTS=ON", "-DODOVANT_BENCH=ON",
                                     "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                     "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON", fresh=False)
        try:
            self.assertIn("GoogleTest was not found", errors)
            self.assertIn("Google Benchmark was not found", errors)
            os.remove(os.path.join(self.tree, "odovant"))
            buildtree.build(self.tree)
            self.assertTrue(os.access(os.path.join(self.tree, "odovant"), os.X_OK))
        finally:
            buildtree.configure(SOURCE, self.tree)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    WORK = os.path.abspath(sys.argv.pop(1))
    os.makedirs(WORK, exist_ok=True)
    unittest.main()
