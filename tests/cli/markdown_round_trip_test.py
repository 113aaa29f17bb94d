#!/usr/bin/python3
"""The Markdown of the benchmark corpus reads as its pages do.

    markdown_round_trip_test.py VERDALO_BATCH

Every page's Markdown (--markdown), rendered back to HTML by cmark-gfm, has
as readable text the words of the page's own readable text, in the same
order: nothing lost, nothing added, nothing moved.
"""
import json
import os
import subprocess
import shutil
import sys
import tempfile
import unittest

BATCH = None
CORPUS_SOURCES = ["/usr/share/doc/python3.11/html", "/usr/share/doc/python-django-doc/html",
                  "/usr/share/doc/postgresql-doc-15/html"]
READABLE = ["--readable", "--width", "1000000"]


def run(args, data=None):
    return subprocess.run(args, input=data, capture_output=True, check=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8")).stdout


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


class RoundTrip(unittest.TestCase):
    def test_rendered_markdown_has_the_pages_words(self):
        work = tempfile.mkdtemp()
        try:
            corpus = os.path.join(work, "corpus")
            pages = []
            for source in CORPUS_SOURCES:
                self.assertTrue(os.path.isdir(source), source + " (scripts/install-deps installs it)")
                dest = os.path.join(corpus, os.path.basename(os.path.dirname(source)))
                for folder, _, names in os.walk(source):
                    for name in names:
                        if name.endswith(".html"):
                            page = os.path.join(dest, os.path.relpath(os.path.join(folder, name), source))
                            os.makedirs(os.path.dirname(page), exist_ok=True)
                            shutil.copyfile(os.path.join(folder, name), page)
                            pages.append(page)
            run([BATCH, "--markdown", corpus])
            run([BATCH] + READABLE + [corpus])
            # The rendered pages go through one process, as JSON Lines.
            lines = []
            for page in pages:
                stem = os.path.splitext(page)[0]
                rendered = run(["cmark-gfm", "-e", "table", "-e", "strikethrough"], read(stem + ".md").encode())
                lines.append(json.dumps({"id": stem, "html": rendered.decode("utf-8", "replace")}))
            back = run([BATCH] + READABLE + ["--jsonl"], "\n".join(lines).encode() + b"\n")
            differ = []
            for line in back.decode("utf-8").splitlines():
                record = json.loads(line)
                want, got = read(record["id"] + ".txt").split(), record["text"].split()
                if want != got:
                    at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
                    differ.append("%s at word %d: page %r, Markdown %r" % (
                        os.path.relpath(record["id"], corpus), at, " ".join(want[at:at + 6]),
                        " ".join(got[at:at + 6])))
            self.assertGreater(len(pages), 2000)
            self.assertEqual(len(back.splitlines()), len(pages))
            self.assertEqual(differ[:10], [])
        finally:
            shutil.rmtree(work)


if __name__ == "__main__":
    BATCH = os.path.abspath(sys.argv.pop(1))
    unittest.main()
