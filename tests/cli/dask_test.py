#!/usr/bin/python3
"""verdalo-batch --jsonl on a real cluster engine: a Dask distributed
cluster of two worker processes on this machine reads JSON Lines partitions
of the benchmark corpus as a bag and converts each partition through one
verdalo-batch process; every text must equal the folder run's output.

    dask_test.py VERDALO_BATCH
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import dask.bag
from dask.distributed import Client, LocalCluster

SOURCES = ["/usr/share/doc/python3.11/html", "/usr/share/doc/python-django-doc/html",
           "/usr/share/doc/postgresql-doc-15/html"]
PARTITIONS = 16


def convert_partition(lines, batch):
    """One verdalo-batch process for the whole partition (the README's recipe)."""
    result = subprocess.run([batch, "--jsonl"], input="".join(lines).encode(), capture_output=True, check=True)
    return result.stdout.decode().splitlines()


def main(batch):
    work = tempfile.mkdtemp()
    try:
        corpus = os.path.join(work, "corpus")
        for source in SOURCES:
            assert os.path.isdir(source), source + " is missing (scripts/install-deps installs it)"
            shutil.copytree(source, os.path.join(corpus, os.path.basename(os.path.dirname(source))),
                            ignore=lambda folder, names: [n for n in names if not n.endswith(".html")
                                                          and not os.path.isdir(os.path.join(folder, n))])
        pages = sorted(os.path.relpath(os.path.join(folder, name), corpus)
                       for folder, _, names in os.walk(corpus) for name in names if name.endswith(".html"))
        # The partitions: JSON Lines files, the page's bytes kept exactly.
        for p in range(PARTITIONS):
            with open(os.path.join(work, "part-%02d.jsonl" % p), "w", encoding="ascii") as f:
                for rel in pages[p::PARTITIONS]:
                    with open(os.path.join(corpus, rel), "rb") as page:
                        html = page.read().decode("utf-8", "surrogateescape")
                    f.write(json.dumps({"id": rel, "html": html}) + "\n")
        subprocess.run([batch, "--jobs", "1", corpus], check=True, capture_output=True)

        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
                Client(cluster):
            bag = dask.bag.read_text(os.path.join(work, "part-*.jsonl"))
            assert bag.npartitions == PARTITIONS
            lines = bag.map_partitions(convert_partition, batch).compute()

        texts = {}
        for line in lines:
            o = json.loads(line)
            texts[o["id"]] = o["text"].encode("utf-8", "surrogateescape")
        assert sorted(texts) == pages, "%d texts for %d pages" % (len(texts), len(pages))
        wrong = []
        for rel in pages:
            with open(os.path.join(corpus, rel[: -len(".html")] + ".txt"), "rb") as f:
                if f.read() != texts[rel]:
                    wrong.append(rel)
        assert not wrong, "%d texts differ from the folder run's, e.g. %s" % (len(wrong), wrong[:3])
        print("%d pages in %d partitions on a Dask cluster of 2 workers: every text is the folder run's"
              % (len(pages), PARTITIONS))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv[1])
