"""Reads how a book's cells look with openpyxl and prints it as JSON, for comparing two books.

    bookstyles.py BOOK FIRST_ROW

Per sheet (by tab position): every cell from FIRST_ROW on that has a value or a style, as its
number format, font, fill shown, horizontal alignment and borders (xlsx_dump.looks_of).
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform"))
from xlsx_dump import looks_of  # noqa: E402

from openpyxl import load_workbook
from openpyxl.cell.cell import MergedCell

book = load_workbook(sys.argv[1])
first = int(sys.argv[2])
out = []
for ws in book.worksheets:
    looks = {}
    for row in ws.iter_rows(min_row=first, max_col=118):
        for c in row:
            # A merged cell other than the first shows nothing of its own.
            if not isinstance(c, MergedCell) and (c.value is not None or c.has_style):
                looks[c.coordinate] = looks_of(c)
    out.append({"name": ws.title, "state": ws.sheet_state, "looks": looks})
print(json.dumps(out, ensure_ascii=False))
