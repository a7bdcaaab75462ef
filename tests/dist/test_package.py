"""The Debian package, made by cpack in a build tree configured for it,
unpacked into a scratch root with dpkg-deb and used from there."""

import gzip
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import buildtree  # noqa: E402

SOURCE = None
WORK = None


def gzip_header(path):
    """(name stored, time stored, extra flags) of a gzip file's header."""
    with open(path, "rb") as data:
        header = data.read(10)
    assert header[:3] == b"\x1f\x8b\x08", path
    return bool(header[3] & 0x08), int.from_bytes(header[4:8], "little"), header[8]


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = os.path.join(WORK, "tree")
        buildtree.configure(SOURCE, cls.tree, "-DODOVANT_PACKAGE=ON")
        for old in os.listdir(cls.tree):
            if old.endswith(".deb"):
                os.remove(os.path.join(cls.tree, old))
        buildtree.build(cls.tree)
        # Under a umask that lets no one else in, as a careful maintainer's
        # may be: the package's directories must still be 0755.
        buildtree.run(["cpack", "-G", "DEB"], cwd=cls.tree, umask=0o077)
        cls.version = buildtree.cache(cls.tree)["CMAKE_PROJECT_VERSION"]
        architecture = buildtree.run(["dpkg", "--print-architecture"])[1].strip()
        cls.deb = os.path.join(cls.tree, "odovant_%s_%s.deb" % (cls.version, architecture))
        cls.root = os.path.join(WORK, "root")
        shutil.rmtree(cls.root, ignore_errors=True)
        buildtree.run(["dpkg-deb", "-x", cls.deb, cls.root])
        cls.doc = os.path.join(cls.root, "usr/share/doc/odovant")

    def field(self, name):
        return buildtree.run(["dpkg-deb", "-f", self.deb, name])[1].strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "odovant")
        self.assertEqual(self.field("Version"), self.version)
        self.assertEqual(self.field("Section"), "utils")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        summary, _, extended = self.field("Description").partition("\n")
        self.assertTrue(summary.strip())
        self.assertGreater(len(extended.split()), 20)
        # Computed from the libraries the program links, not written by hand.
        depends = self.field("Depends")
        for library in ("libc6", "libstdc++6"):
            self.assertRegex(depends, r"(^|, )%s \(>= [\w.~+-]+\)" % re.escape(library))

    def test_program_is_linked_dynamically_stripped_and_runs(self):
        program = os.path.join(self.root, "usr/bin/odovant")
        self.assertTrue(buildtree.is_dynamic(program))
        self.assertNotIn(".symtab", buildtree.sections(program))
        self.assertLess(os.path.getsize(program), 3 * 1024 * 1024)
        self.assertEqual(buildtree.run([program, "--version"])[1], "odovant %s\n" % self.version)

    def test_man_page_and_changelog_are_compressed_reproducibly(self):
        for name in ("usr/share/man/man1/odovant.1.gz", "usr/share/doc/odovant/changelog.gz"):
            with self.subTest(file=name):
                has_name, stamp, flags = gzip_header(os.path.join(self.root, name))
                self.assertFalse(has_name)
                self.assertEqual(stamp, 0)
                self.assertEqual(flags, 2)  # best compression, as gzip -9 marks it
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        page = subprocess.run(["man", "--warnings", "-l",
                               os.path.join(self.root, "usr/share/man/man1/odovant.1.gz")],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env, timeout=60)
        self.assertEqual(page.stderr, b"")
        self.assertIn("odovant %s" % self.version, page.stdout.decode())
        with gzip.open(os.path.join(self.doc, "changelog.gz"), "rt", encoding="utf-8") as text:
            self.assertEqual(text.readline().split()[:2], ["odovant", "(%s)" % self.version])

    def test_directories_are_open_to_all(self):
        listing = buildtree.run(["dpkg-deb", "-c", self.deb])[1].splitlines()
        directories = {line.split()[-1]: line.split()[0] for line in listing
                       if line.startswith("d")}
        self.assertIn("./usr/", directories)
        for directory, mode in sorted(directories.items()):
            with self.subTest(directory=directory):
                self.assertEqual(mode, "drwxr-xr-x")

    def test_documents_copyright_and_completion(self):
        for name in ("copyright", "README.md", "docs/architecture.md"):
            with self.subTest(file=name):
                self.assertTrue(os.path.isfile(os.path.join(self.doc, name)))
        self.assertTrue(os.path.isfile(os.path.join(
            self.root, "usr/share/bash-completion/completions/odovant")))

    def test_ships_the_daily_reminder_units(self):
        units = os.path.join(self.root, "usr/lib/systemd/user")
        self.assertEqual(sorted(os.listdir(units)), ["odovant-due.service", "odovant-due.timer"])
        with open(os.path.join(units, "odovant-due.service"), encoding="utf-8") as unit:
            self.assertRegex(unit.read(), r"(?m)^ExecStart=.* /usr/bin/odovant$")

    def test_lintian_finds_no_error_or_warning(self):
        status, out, err = buildtree.run(["lintian", "--no-cfg", self.deb], check=False)
        problems = [line for line in out.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(problems, [], out + err)
        self.assertEqual(status, 0, out + err)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    WORK = os.path.abspath(sys.argv.pop(1))
    os.makedirs(WORK, exist_ok=True)
    unittest.main()
