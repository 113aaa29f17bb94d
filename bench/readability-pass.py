#!/usr/bin/python3
"""readability-lxml over a folder in one process: the article text of every
.html page, written beside it as .readability (for bench/run-article-bench)."""
import os
import sys

import lxml.html
from readability import Document

folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.endswith('.html'):
        continue
    raw = open(os.path.join(folder, name), 'rb').read()
    try:
        text = lxml.html.fromstring(Document(raw).summary()).text_content()
    except Exception:
        text = ''
    with open(os.path.join(folder, name[:-5] + '.readability'), 'w') as out:
        out.write(text)
