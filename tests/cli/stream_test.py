#!/usr/bin/python3
"""verdalo-batch --warc and --jsonl, run as a program.

    stream_test.py VERDALO_BATCH [unittest arguments, e.g. a class name]

A page's text from an archive or a stream must be the bytes a folder run
writes into its output file; archives are written by GNU Wget from a local
HTTP server (make-archive), broken ones are made here record by record.
"""
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BATCH = None
SITE = os.path.join(HERE, "archive-site")
CORPUS_SOURCES = ["/usr/share/doc/python3.11/html", "/usr/share/doc/python-django-doc/html",
                  "/usr/share/doc/postgresql-doc-15/html"]
MODES = [[], ["--width", "40"], ["--readable"], ["--article", "--width", "60"], ["--markdown", "--width", "30"]]


def extension(mode):
    return ".md" if "--markdown" in mode else ".txt"


def on_readable_parse(mode):
    """True when the page's declared charset (the HTTP header's) reads it."""
    return any(m in mode for m in ("--readable", "--article", "--markdown"))


def run(args, stdin=None):
    r = subprocess.run([BATCH] + args, input=stdin, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    return r.returncode, r.stdout, r.stderr.decode("utf-8", "surrogateescape")


def texts(out):
    """The objects of JSON Lines output, their strings as bytes again."""
    objects = [json.loads(line) for line in out.decode("ascii" if out.isascii() else "utf-8").splitlines()]
    for o in objects:
        for key in ("text", "html"):
            if key in o:
                o[key] = o[key].encode("utf-8", "surrogateescape")
    return objects


def folder_run(source, mode, work, mask):
    """The output files of a folder run over a copy of `source`: {path without extension: bytes}."""
    copy = os.path.join(work, "folder")
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(source, copy)
    code, _, err = run(mode + ["--mask", mask, copy])
    assert code == 0, err
    outputs = {}
    for folder, _, names in os.walk(copy):
        for name in names:
            ext = extension(mode)
            if name.endswith(ext) and not os.path.exists(os.path.join(source, os.path.relpath(folder, copy), name)):
                with open(os.path.join(folder, name), "rb") as f:
                    outputs[os.path.relpath(os.path.join(folder, name[:-len(ext)]), copy)] = f.read()
    return outputs


def archive_path(url):
    """The page's path without its extension, from its URL."""
    path = url.split("/", 3)[3]
    return path.rsplit(".", 1)[0]


def make_archive(folder, paths, name, plain=False):
    args = [os.path.join(HERE, "make-archive"), folder, name] + (["--plain"] if plain else []) + ["-"]
    subprocess.run(args, input="\n".join(paths).encode(), check=True)
    return name + (".warc" if plain else ".warc.gz")


class WgetArchive(unittest.TestCase):
    """Archives of the fixture site written by Wget, in each of its forms."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        paths = sorted(os.listdir(SITE)) + ["missing.html"]
        cls.gzipped = make_archive(SITE, paths, os.path.join(cls.work, "site"))
        cls.plain = make_archive(SITE, paths, os.path.join(cls.work, "plain"), plain=True)
        cls.whole = os.path.join(cls.work, "whole.warc.gz")
        with open(cls.plain, "rb") as f, gzip.open(cls.whole, "wb") as g:
            g.write(f.read())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    # Every HTML page of the archive gives the text of a folder run, in
    # every mode and every form of the archive, the same for any --jobs.
    def test_texts_are_the_folder_runs_outputs(self):
        for mode in MODES:
            want = folder_run(SITE, mode, self.work, "*.html;*.notype")
            first = {}
            for archive in (self.gzipped, self.plain, self.whole):
                for jobs in ("1", "3"):
                    with self.subTest(mode=mode, archive=os.path.basename(archive), jobs=jobs):
                        code, out, err = run(mode + ["--jobs", jobs, "--warc", archive])
                        self.assertEqual(code, 0, err)
                        # index, other, cyrillic, bare; not data.notype, notes.txt, the 404
                        self.assertIn("; 4 pages converted, 14 other records skipped, 0 bad.", err)
                        got = {archive_path(o["url"]): o["text"] for o in texts(out)}
                        self.assertEqual(sorted(got), ["bare", "cyrillic.charset-windows-1251", "index", "other"])
                        for path, text in got.items():
                            if path.startswith("cyrillic") and on_readable_parse(mode):
                                continue  # read in the HTTP header's charset: below
                            self.assertEqual(text, want[path], path)
                        # The plain archive gzipped whole gives the same bytes; so does any --jobs.
                        self.assertEqual(out, first.setdefault(archive == self.gzipped, out))

    # The HTTP header's charset is the page's declared charset in readable
    # text: it wins over the page's own <meta> (here a wrong one).
    def test_http_charset_reads_the_page(self):
        for mode in (["--readable"], ["--article"], ["--markdown"]):
            code, out, err = run(mode + ["--warc", self.gzipped])
            page = [o for o in texts(out) if "cyrillic" in o["url"]][0]
            self.assertEqual(page["text"], "Привет\r\n\r\nПривет, мир\r\n".encode())
            want = folder_run(SITE, mode, self.work, "*.html")
            self.assertNotIn("Привет".encode(), want["cyrillic.charset-windows-1251"])

    def test_record_fields(self):
        code, out, err = run(["--warc", self.gzipped, "--output", os.path.join(self.work, "out.jsonl")])
        self.assertEqual((code, out), (0, b""), err)
        with open(os.path.join(self.work, "out.jsonl"), "rb") as f:
            first = texts(f.read())[0]
        self.assertEqual(list(first), ["url", "date", "record", "text"])
        self.assertRegex(first["url"], r"^http://127\.0\.0\.1:\d+/bare\.notype$")
        self.assertRegex(first["date"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertRegex(first["record"], r"^<urn:uuid:[0-9a-f-]{36}>$")


class Corpus(unittest.TestCase):
    """The benchmark corpus (three Debian manuals) as a Wget archive."""

    def test_texts_are_the_folder_runs_outputs(self):
        work = tempfile.mkdtemp()
        try:
            corpus = os.path.join(work, "corpus")
            paths = []
            for source in CORPUS_SOURCES:
                self.assertTrue(os.path.isdir(source), source + " (scripts/install-deps installs it)")
                dest = os.path.join(corpus, os.path.basename(os.path.dirname(source)))
                for folder, _, names in os.walk(source):
                    for name in sorted(names):
                        if name.endswith(".html"):
                            rel = os.path.relpath(os.path.join(folder, name), source)
                            os.makedirs(os.path.dirname(os.path.join(dest, rel)), exist_ok=True)
                            shutil.copyfile(os.path.join(folder, name), os.path.join(dest, rel))
                            paths.append(os.path.relpath(os.path.join(dest, rel), corpus))
            archive = make_archive(corpus, paths, os.path.join(work, "corpus"))
            for mode in MODES:
                with self.subTest(mode=mode):
                    want = folder_run(corpus, mode, work, "*.html")
                    code, out, err = run(mode + ["--warc", archive])
                    self.assertEqual(code, 0, err)
                    got = {archive_path(o["url"]): o["text"] for o in texts(out)}
                    self.assertEqual(len(got), len(paths))
                    self.assertEqual(got, want)
        finally:
            shutil.rmtree(work)


def record(fields, block, version="WARC/1.0"):
    head = version + "\r\n" + "".join("%s: %s\r\n" % kv for kv in fields) + "\r\n"
    return head.encode() + block + b"\r\n\r\n"


def page_record(n, body=None, length=None, status="200 OK", ctype="text/html"):
    body = body if body is not None else ("<p>page %d</p>" % n).encode()
    http = ("HTTP/1.1 %s\r\nContent-Type: %s\r\n\r\n" % (status, ctype)).encode() + body
    fields = [("WARC-Type", "response"), ("WARC-Target-URI", "http://example.org/%d" % n),
              ("WARC-Date", "2024-01-0%dT00:00:00Z" % (n % 9 + 1)),
              ("WARC-Record-ID", "<urn:uuid:%08d-0000-0000-0000-000000000000>" % n),
              ("Content-Type", "application/http; msgtype=response")]
    if length is not False:
        fields.append(("Content-Length", str(len(http) if length is None else length)))
    return record(fields, http)


def request_record(n):
    return record([("WARC-Type", "request"), ("Content-Type", "application/http; msgtype=request"),
                   ("Content-Length", "18")], b"GET / HTTP/1.1\r\n\r\n")


def member(data):
    return gzip.compress(data, mtime=0)


class BrokenArchives(unittest.TestCase):
    """Hand-made archives with one broken part: it is reported with its
    place and reason, every good page around it is converted, none is half
    written, and the exit status is 1."""

    def test_cases(self):
        p1, p2, p3 = page_record(1), page_record(2), page_record(3)
        g1, g2 = member(p1), member(p2)
        cases = [
            # name, archive bytes, pages written, report (after "verdalo-batch: <file>: ")
            ("no Content-Length", p1 + page_record(9, length=False) + p2, [1, 2],
             "offset %d: broken record header: no Content-Length" % len(p1)),
            ("not a record header", p1 + b"GARBAGE\r\n\r\n" + p2, [1, 2],
             "offset %d: broken record header: it does not begin with WARC/1.0 or WARC/1.1" % len(p1)),
            ("Content-Length too short", p1 + page_record(9, length=30) + p2, [1, 2],
             "offset %d: broken record: no CR LF CR LF after its Content-Length bytes" % len(p1)),
            ("truncated last record", p1 + p2 + p3[:-40], [1, 2],
             "offset %d: truncated record: %d of its %d bytes" % (
                 len(p1 + p2), len(p3) - len(p3.split(b"\r\n\r\n", 1)[0]) - 4 - 40,
                 len(p3) - len(p3.split(b"\r\n\r\n", 1)[0]) - 8)),
            ("truncated gzip member", g1 + g2 + member(p3)[:-12], [1, 2],
             "offset %d: truncated gzip member" % len(g1 + g2)),
            ("broken gzip member", g1 + member(p3)[:20] + b"\0" * 30 + g2, [1, 2],
             "offset %d: broken gzip member" % len(g1)),
            ("page over --max-size", p1 + page_record(9, body=b"<p>" + b"x" * 2000) + p2, [1, 2],
             "offset %d: page of 2003 bytes is over --max-size" % len(p1)),
            ("whole-file gzip, broken header", gzip.compress(p1 + page_record(9, length=False) + p2, mtime=0),
             [1, 2], "uncompressed offset %d: broken record header: no Content-Length" % len(p1)),
        ]
        work = tempfile.mkdtemp()
        try:
            for name, data, pages, report in cases:
                path = os.path.join(work, "a.warc")
                with open(path, "wb") as f:
                    f.write(data)
                outs = set()
                for jobs in ("1", "3"):
                    with self.subTest(case=name, jobs=jobs):
                        code, out, err = run(["--max-size", "1K", "--jobs", jobs, "--warc", path])
                        self.assertEqual(code, 1, err)
                        lines = err.splitlines()
                        self.assertEqual(len(lines), 2, err)
                        self.assertTrue(lines[0].startswith("verdalo-batch: %s: %s" % (path, report)), err)
                        self.assertIn("; %d pages converted, " % len(pages), lines[1])
                        self.assertTrue(lines[1].endswith(", 1 bad."), lines[1])
                        self.assertEqual([o["url"] for o in texts(out)], ["http://example.org/%d" % n for n in pages])
                        outs.add(out + err.encode())
                self.assertEqual(len(outs), 1, name)
            # A file that cannot be opened is one bad input too; the next file is read.
            code, out, err = run(["--warc", os.path.join(work, "none.warc"), path])
            self.assertEqual(code, 1)
            self.assertIn("Cannot open file %s: No such file or directory" % os.path.join(work, "none.warc"), err)
            self.assertEqual(len(texts(out)), 2)
        finally:
            shutil.rmtree(work)

    def test_other_records_are_skipped(self):
        data = (request_record(1) + page_record(1) + page_record(2, status="404 Not Found") +
                page_record(3, ctype="image/png", body=b"PNG") + page_record(4, ctype="application/xhtml+xml") +
                page_record(5, ctype="text/html; charset=utf-8") +
                record([("WARC-Type", "revisit"), ("Content-Length", "0")], b""))
        with tempfile.NamedTemporaryFile(suffix=".warc") as f:
            f.write(member(data))
            f.flush()
            code, out, err = run(["--warc", f.name])
        self.assertEqual(code, 0, err)
        self.assertEqual([o["url"][-1] for o in texts(out)], ["1", "4", "5"])
        self.assertIn("7 records read from 1 archives; 3 pages converted, 4 other records skipped, 0 bad.", err)


class JsonLines(unittest.TestCase):
    # A cp1251 page: its bytes are not UTF-8, and come back exactly.
    PAGE = b"<p>\xcf\xf0\xe8\xe2\xe5\xf2 &amp; <b>bold</b></p>"

    def line(self, obj):
        return json.dumps(obj).encode() + b"\n"

    def test_texts_are_the_folder_runs_outputs(self):
        work = tempfile.mkdtemp()
        try:
            with open(os.path.join(work, "page.htm"), "wb") as f:
                f.write(self.PAGE)
            source = self.line({"id": 7, "html": self.PAGE.decode("utf-8", "surrogateescape"), "lang": "ru"})
            for mode in MODES + [["--to-html"], ["--to-html", "--markdown"]]:
                with self.subTest(mode=mode):
                    text_in = "--to-html" in mode
                    src = source.replace(b'"html"', b'"text"') if text_in else source
                    code, out, err = run(mode + ["--jsonl"], stdin=src)
                    self.assertEqual(code, 0, err)
                    shutil.rmtree(os.path.join(work, "copy"), ignore_errors=True)
                    os.makedirs(os.path.join(work, "copy"))
                    name = "stdin.txt" if text_in else "stdin.htm"
                    with open(os.path.join(work, "copy", name), "wb") as f:
                        f.write(self.PAGE)
                    self.assertEqual(run(mode + [os.path.join(work, "copy")])[0], 0)
                    with open(os.path.join(work, "copy", "stdin" + (".html" if text_in else extension(mode))), "rb") as f:
                        want = f.read()
                    got = texts(out)
                    self.assertEqual(list(got[0]), ["id", "html" if text_in else "text", "lang"])
                    self.assertEqual(got[0]["html" if text_in else "text"], want)
        finally:
            shutil.rmtree(work)

    def test_bad_lines(self):
        good = self.line({"id": 1, "html": "one"})
        cases = [
            # line, report after "verdalo-batch: line 2: "
            (b'{"id": 2, "html": "<p>two</p>"\n', 'not a JSON object: line ends: expected \',\' or \'}\' at column 31'),
            (b'not json\n', "not a JSON object: expected '{' at column 1"),
            (b'{"id": 2, "text": "x"}\n', 'no "html" key'),
            (b'{"id": 2, "html": 5}\n', '"html" is not a string'),
            (b'{"html": "a", "html": "b"}\n', 'the key "html" is given twice'),
            (self.line({"html": "x" * 2000}), "html of 2000 bytes is over --max-size"),
            # A line is read up to 6 bytes for each byte of a page, and 1 MiB more.
            (b'{"html": "' + b"x" * 1060000 + b'"}\n', "longer than 1054720 bytes, over --max-size"),
            (b'{"html": "bad \\q escape"}\n', "not a JSON object: bad escape at column 15"),
        ]
        for bad, report in cases:
            for jobs in ("1", "3"):
                with self.subTest(line=bad[:40], jobs=jobs):
                    code, out, err = run(["--max-size", "1K", "--jobs", jobs, "--jsonl"],
                                         stdin=good + bad + b"\n" + good.replace(b"1", b"3"))
                    self.assertEqual(code, 1, err)
                    self.assertEqual(err, "verdalo-batch: line 2: %s\n4 lines read; 2 converted, 1 bad.\n" % report)
                    self.assertEqual(out, b'{"id":1,"text":"one\\r\\n"}\n{"id":3,"text":"one\\r\\n"}\n')

    # Many lines with --jobs give the bytes of --jobs 1.
    def test_jobs_keep_the_order(self):
        lines = b"".join(self.line({"n": n, "html": "<p>%s</p>" % ("w " * (n % 300))}) for n in range(3000))
        outs = {run(["--readable", "--jobs", jobs, "--jsonl"], stdin=lines)[1] for jobs in ("1", "2", "7")}
        self.assertEqual(len(outs), 1)
        self.assertEqual([o["n"] for o in texts(outs.pop())], list(range(3000)))


if __name__ == "__main__":
    BATCH = sys.argv.pop(1)
    unittest.main()
