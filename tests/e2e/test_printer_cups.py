"""A history hard copy printed on a real CUPS queue: the test starts its
own scheduler (configuration, spool and logs in a temporary directory,
listening only on a socket there), adds a cups-pdf queue with lpadmin,
prints through ODOVANT_PRINTER='lp -d QUEUE', and checks the PDF that
cups-pdf writes into the submitting user's ~/PDF; then it stops the
scheduler and removes what it made. A queue that does not exist shows lp's
own reason on the screen.

The cups-pdf back end runs only as root, so as any other user this test is
skipped (exit status 77) with the reason."""

import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402

PROGRAM = None
SKIPPED = 77

QUEUE = "odovant-test"
NAME = "Ford Escort"
BACKEND = "/usr/lib/cups/backend/cups-pdf"
PPD_PATTERNS = ["/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/share/ppd/cups-pdf/*.ppd"]


def ppd_file():
    for pattern in PPD_PATTERNS:
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


def missing_tools():
    missing = [tool for tool in ("cupsd", "lpadmin", "lp", "lpstat", "pdfinfo", "pdftotext")
               if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool)]
    if not os.path.exists(BACKEND) or ppd_file() is None:
        missing.append("the cups-pdf back end and its PPD")
    return missing


class Scheduler:
    """A CUPS scheduler of the test's own, in the foreground, on a socket."""

    def __init__(self, root):
        self.root = root
        os.makedirs(root)
        # The filters run as the lp user: the way to the spool must be open.
        os.chmod(os.path.dirname(root), 0o755)
        os.chmod(root, 0o755)
        for part in ("etc/ppd", "etc/ssl", "spool/tmp", "log", "cache", "state"):
            os.makedirs(os.path.join(root, part))
        self.socket = os.path.join(root, "cups.sock")
        with open(os.path.join(root, "etc/cups-files.conf"), "w") as conf:
            conf.write("\n".join([
                "ServerRoot %s/etc" % root, "RequestRoot %s/spool" % root,
                "TempDir %s/spool/tmp" % root, "CacheDir %s/cache" % root,
                "StateDir %s/state" % root, "ErrorLog %s/log/error_log" % root,
                "AccessLog %s/log/access_log" % root, "PageLog %s/log/page_log" % root,
                "Printcap %s/state/printcap" % root, "ServerBin /usr/lib/cups",
                "DataDir /usr/share/cups", "SystemGroup root", ""]))
        with open(os.path.join(root, "etc/cupsd.conf"), "w") as conf:
            conf.write("\n".join([
                "Listen %s" % self.socket, "LogLevel info", "Browsing No", "WebInterface No",
                "DefaultAuthType None", "<Location />", "  Order allow,deny", "  Allow all",
                "</Location>", "<Policy default>", "  <Limit All>", "    Order deny,allow",
                "  </Limit>", "</Policy>", ""]))
        self.env = dict(os.environ, CUPS_SERVER=self.socket)
        cupsd = shutil.which("cupsd") or "/usr/sbin/cupsd"
        self.process = subprocess.Popen(
            [cupsd, "-f", "-c", os.path.join(root, "etc/cupsd.conf"),
             "-s", os.path.join(root, "etc/cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        until = time.monotonic() + 30
        # lpstat -r exits 0 either way; only its words tell.
        while self.run("lpstat", "-r").stdout.strip() != "scheduler is running":
            if self.process.poll() is not None or time.monotonic() > until:
                raise AssertionError("the scheduler did not start:\n" + self.log())
            time.sleep(0.1)

    def run(self, *argv):
        return subprocess.run(list(argv), env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def log(self):
        try:
            with open(os.path.join(self.root, "log/error_log")) as handle:
                return handle.read()[-4000:]
        except OSError:
            return "(no log)"

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class CupsQueue(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.holder = tempfile.mkdtemp(prefix="odovant-cups-")
        cls.scheduler = Scheduler(os.path.join(cls.holder, "cups"))
        added = cls.scheduler.run("lpadmin", "-p", QUEUE, "-E", "-v", "cups-pdf:/", "-P", ppd_file())
        if added.returncode != 0:
            cls.tearDownClass()
            raise AssertionError("lpadmin failed: " + added.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.scheduler.stop()
        shutil.rmtree(cls.holder, ignore_errors=True)

    def setUp(self):
        self.directory = tempfile.mkdtemp(dir=self.holder)
        records = b"".join(
            files.entry_record(12000 + 1500 * n, "%d/5/91" % (n + 1), "Oil change %d" % (n + 1),
                               "Smith Motors", "Springfield", 19.95 + n, "A%d" % n, "Receipt")
            for n in range(3))
        files.write_files(self.directory, {
            files.SETTINGS: files.COLOUR_SET, files.NAMES: files.name_record(NAME),
            files.log_name(1): records,
            files.sheet_name(1): files.sheet_record(make="Ford", interval=3000)})

    def print_history(self, command, then):
        """The history hard copy through the given printer command, on piped
        input, then the answers `then`; returns the exit status and the final
        screen (the one where the answers ran out)."""
        env = dict(self.scheduler.env, ODOVANT_PRINTER=command)
        answers = ["", "2", "1", "y", ""] + then
        result = subprocess.run([PROGRAM], cwd=self.directory, env=env, timeout=120,
                                input="".join(a + "\n" for a in answers).encode(),
                                capture_output=True)
        return result.returncode, result.stdout.decode("utf-8", "replace")

    def test_history_hard_copy_becomes_a_pdf_with_pages(self):
        pdf_dir = os.path.join(pwd.getpwuid(os.geteuid()).pw_dir, "PDF")
        had_dir = os.path.isdir(pdf_dir)
        before = set(os.listdir(pdf_dir)) if had_dir else set()

        def clean_up():
            for name in set(os.listdir(pdf_dir)) - before if os.path.isdir(pdf_dir) else ():
                os.remove(os.path.join(pdf_dir, name))
            if not had_dir and os.path.isdir(pdf_dir) and not os.listdir(pdf_dir):
                os.rmdir(pdf_dir)
        self.addCleanup(clean_up)

        status, screen = self.print_history("lp -d %s -t 'Odovant history'" % QUEUE,
                                            ["n", "7"])
        self.assertEqual(status, 0, screen)
        self.assertNotIn("request id", screen)  # lp's output is the program's to keep
        self.assertFalse(os.path.exists(os.path.join(self.directory, files.PRINTER)))

        made = []
        until = time.monotonic() + 90
        while time.monotonic() < until:
            made = sorted(set(os.listdir(pdf_dir)) - before) if os.path.isdir(pdf_dir) else []
            if made and self.scheduler.run("lpstat", "-o", QUEUE).stdout.strip() == "":
                break
            time.sleep(0.25)
        self.assertEqual(len(made), 1, "no PDF in %s:\n%s" % (pdf_dir, self.scheduler.log()))
        pdf = os.path.join(pdf_dir, made[0])
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60)
        self.assertEqual(info.returncode, 0, info.stderr)
        pages = [line for line in info.stdout.splitlines() if line.startswith("Pages:")]
        self.assertTrue(pages and int(pages[0].split()[1]) >= 1, info.stdout)
        self.assertRegex(info.stdout, r"Title:\s+\(?Odovant history\)?\n")
        # The text is drawn as glyphs without their characters, so pdftotext
        # cannot read it back: the first page must at least not be blank.
        page = subprocess.run(["pdftoppm", "-gray", "-r", "30", "-f", "1", "-l", "1", pdf],
                              capture_output=True, timeout=60).stdout
        self.assertTrue(page.startswith(b"P5"), page[:20])
        header_end = 0
        for _ in range(3):  # magic, size, maximum
            header_end = page.index(b"\n", header_end) + 1
        dark = sum(1 for value in page[header_end:] if value < 128)
        self.assertGreater(dark, 100)

    def test_a_queue_that_does_not_exist_shows_lps_reason(self):
        status, screen = self.print_history("lp -d no-such-queue", [])
        self.assertEqual(status, 0, screen)
        # The input ends at the notice, which stands over the history.
        self.assertIn("No data entered for " + NAME, screen)
        lines = screen.split("\n")
        # Over rows 11 and 12, broken between words.
        shown = " ".join(line.strip() for line in lines[10:12]).strip()
        self.assertRegex(shown, r"^the printer command exited with status [1-9][0-9]*: lp: ")
        self.assertIn("does not exist", shown)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if os.geteuid() != 0:
        print("test_printer_cups: skipped: the cups-pdf back end runs only as root, and this "
              "test runs as %s" % pwd.getpwuid(os.geteuid()).pw_name)
        sys.exit(SKIPPED)
    missing = missing_tools()
    if missing:
        print("test_printer_cups: failed: missing %s (Debian: cups, printer-driver-cups-pdf, "
              "poppler-utils)" % ", ".join(missing))
        sys.exit(1)
    unittest.main()
