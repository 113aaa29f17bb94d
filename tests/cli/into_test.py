#!/usr/bin/python3
"""verdalo-batch --into DIR, run as a program.

    into_test.py VERDALO_BATCH [unittest arguments, e.g. a class name]

Under DIR a run writes the files that a folder run writes beside the
inputs, at the same paths, and leaves the source tree as it was.
"""
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

BATCH = None
CORPUS_SOURCES = ["/usr/share/doc/python3.11/html", "/usr/share/doc/python-django-doc/html",
                  "/usr/share/doc/postgresql-doc-15/html"]


def run(args):
    r = subprocess.run([BATCH] + args, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    return r.returncode, r.stdout.decode("utf-8", "surrogateescape"), r.stderr.decode("utf-8", "surrogateescape")


def files(top):
    """{path relative to top: bytes} of the regular files below top."""
    found = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            if stat.S_ISREG(os.lstat(path).st_mode):
                with open(path, "rb") as f:
                    found[os.path.relpath(path, top)] = f.read()
    return found


def snapshot(top):
    """Every entry below top: its mode and time, and a file's digest or a link's target."""
    entries = {}
    for folder, dirs, names in os.walk(top):
        for name in dirs + names:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            what = os.readlink(path) if stat.S_ISLNK(st.st_mode) else None
            if stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    what = hashlib.sha256(f.read()).hexdigest()
            entries[os.path.relpath(path, top)] = (st.st_mode, st.st_mtime_ns, what)
    return entries


def set_folder_modes(top, mode):
    for folder, _, _ in os.walk(top):
        os.chmod(folder, mode)


def write(path, data=b"<p>page</p>"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class Corpus(unittest.TestCase):
    """The benchmark corpus (three Debian manuals, their HTML pages and the
    texts beside them), its files and folders read-only."""

    def test_into_gives_the_folder_runs_outputs(self):
        work = tempfile.mkdtemp()
        try:
            corpus = os.path.join(work, "corpus")
            for source in CORPUS_SOURCES:
                self.assertTrue(os.path.isdir(source), source + " (scripts/install-deps installs it)")
                dest = os.path.join(corpus, os.path.basename(os.path.dirname(source)))
                for folder, _, names in os.walk(source):
                    for name in names:
                        if name.endswith((".html", ".txt")):
                            path = os.path.join(dest, os.path.relpath(os.path.join(folder, name), source))
                            os.makedirs(os.path.dirname(path), exist_ok=True)
                            shutil.copyfile(os.path.join(folder, name), path)
                            os.chmod(path, 0o444)
            set_folder_modes(corpus, 0o555)
            inputs = files(corpus)
            before = snapshot(corpus)
            for mode in ([], ["--readable", "--width", "60"], ["--to-html"]):
                with self.subTest(mode=mode):
                    beside = os.path.join(work, "beside")
                    shutil.copytree(corpus, beside)
                    set_folder_modes(beside, 0o755)
                    code, _, beside_err = run(mode + [beside])
                    self.assertEqual(code, 0, beside_err)
                    want = {path: data for path, data in files(beside).items() if inputs.get(path) != data}
                    into = os.path.join(work, "into")
                    code, _, err = run(mode + ["--into", into, corpus])
                    self.assertEqual(code, 0, err)
                    self.assertEqual(err, beside_err)  # the same summary
                    got = files(into)
                    self.assertGreater(len(got), 400)
                    self.assertEqual(sorted(got), sorted(want))
                    self.assertEqual(got, want)
                    self.assertEqual(snapshot(corpus), before)
                    shutil.rmtree(beside)
                    shutil.rmtree(into)
        finally:
            set_folder_modes(work, 0o755)
            shutil.rmtree(work)


class Rules(unittest.TestCase):
    """The rules of a folder run, under DIR."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.src = os.path.join(self.work, "src")
        self.dir = os.path.join(self.work, "dir")
        write(os.path.join(self.src, "a.htm"))
        write(os.path.join(self.src, "sub", "b.htm"))

    def tearDown(self):
        shutil.rmtree(self.work)

    # A link or a file where a folder of DIR should be ends the run, and
    # nothing is written through it; a link in an output's place is
    # skipped, as beside the inputs. The same with any --jobs, and planned
    # alike by a dry run, which makes nothing.
    def test_refuses_links_and_files_on_the_way(self):
        elsewhere = os.path.join(self.work, "elsewhere")
        victim = os.path.join(self.work, "victim")
        sub, b = os.path.join(self.dir, "sub"), os.path.join(self.dir, "sub", "b.txt")
        cases = [
            (lambda: os.symlink(elsewhere, sub), 1, "verdalo-batch: Cannot create folder %s: Is a symbolic link\n" % sub),
            (lambda: write(sub, b"file"), 1, "verdalo-batch: Cannot create folder %s: Not a directory\n" % sub),
            (lambda: (os.makedirs(sub), os.symlink(victim, b)), 0,
             "Skipped b.htm: its output %s is a symbolic link, not a regular file\n" % b),
        ]
        for plant, status, report in cases:
            for args in (["--jobs", "1"], ["--jobs", "2"], ["--dry-run"]):
                with self.subTest(report=report, args=args):
                    shutil.rmtree(self.dir, ignore_errors=True)
                    os.makedirs(elsewhere, exist_ok=True)
                    os.makedirs(self.dir)
                    write(victim, b"keep")
                    plant()
                    planted = snapshot(self.dir)
                    code, out, err = run(args + ["--into", self.dir, self.src])
                    self.assertEqual(code, status, err)
                    self.assertIn(report, err if args != ["--dry-run"] or status else out)
                    self.assertEqual(os.listdir(elsewhere), [])
                    with open(victim, "rb") as f:
                        self.assertEqual(f.read(), b"keep")
                    a = os.path.join(self.dir, "a.txt")
                    if args == ["--dry-run"]:
                        self.assertEqual(snapshot(self.dir), planted)
                        if status == 0:
                            self.assertIn("%s -> %s\n" % (os.path.join(self.src, "a.htm"), a), out)
                    else:
                        self.assertTrue(os.path.isfile(a))

    # --newer compares an input with its output under DIR, not with a file
    # beside it.
    def test_newer_compares_with_the_output_under_dir(self):
        code, _, err = run(["--into", self.dir, self.src])
        self.assertEqual(code, 0, err)
        a_out, b_out = os.path.join(self.dir, "a.txt"), os.path.join(self.dir, "sub", "b.txt")
        write(os.path.join(self.src, "a.txt"), b"beside, newer")
        write(os.path.join(self.src, "sub", "b.txt"), b"beside, older")
        os.utime(os.path.join(self.src, "sub", "b.txt"), (1, 1))
        os.utime(a_out, (1, 1))  # older than its input: converted again
        b_time = os.stat(b_out).st_mtime_ns
        code, _, err = run(["--newer", "--into", self.dir, self.src])
        self.assertEqual(code, 0, err)
        self.assertIn("; 1 files written, 0 skipped, 1 up to date.", err)
        self.assertGreater(os.stat(a_out).st_mtime, 1)
        with open(os.path.join(self.src, "a.txt"), "rb") as f:
            self.assertEqual(f.read(), b"beside, newer")
        self.assertEqual(os.stat(b_out).st_mtime_ns, b_time)

    # Trees inside each other, and the modes without a FOLDER, are refused
    # before anything is read.
    def test_refuses_what_it_cannot_do(self):
        write(os.path.join(self.work, "file"), b"x")
        cases = [
            (["--into", os.path.join(self.src, "out"), self.src], "it lies inside the source folder"),
            (["--into", os.path.join(self.src, "sub"), self.src], "it lies inside the source folder"),
            (["--into", self.work, self.src], "the source folder %s lies inside it" % self.src),
            (["--into", os.path.join(self.work, "file"), self.src], "--into: not a folder"),
            (["--into", self.dir, "-"], "need a FOLDER, not -"),
            (["--into", self.dir, "--jsonl"], "--warc and --jsonl take no"),
            (["--into", self.dir, "--warc", "x.warc"], "--warc and --jsonl take no"),
        ]
        before = snapshot(self.work)
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = run(args)
                self.assertEqual(code, 2, err)
                self.assertIn(message, err)
        self.assertEqual(snapshot(self.work), before)


if __name__ == "__main__":
    BATCH = sys.argv.pop(1)
    unittest.main()
