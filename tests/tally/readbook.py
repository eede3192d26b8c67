"""Reads a tally workbook with openpyxl and prints what the tests check, as JSON.

    readbook.py BOOK [SHEET_POSITION ...]

Every sheet gives its name, state and title; the listed sheets also give their non-empty cells
from row 2 on, merged ranges, hidden columns, the rows highlighted light turquoise, the colour
shown by every solid fill (RRGGBB, an indexed colour through the package's default palette) and
the font (name, size, bold, italic) of every non-empty cell and of columns A and B and the cells of columns
A and B shown centred (merged ones but the first left out).
"""
import json
import os
import sys

# The colour a reader shows is read one way for every book test.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform"))
from xlsx_dump import shown_fill  # noqa: E402

from openpyxl import load_workbook
from openpyxl.cell.cell import MergedCell
from openpyxl.utils import get_column_letter

LIGHT_TURQUOISE = "CCFFFF"


def shown_font(cell):
    f = cell.font
    return "%s %g%s%s" % (f.name, f.sz, " bold" if f.b else "", " italic" if f.i else "")


book = load_workbook(sys.argv[1])
wanted = {int(a) for a in sys.argv[2:]}
out = {"sheets": []}
for pos, ws in enumerate(book.worksheets, start=1):
    s = {"name": ws.title, "state": ws.sheet_state, "title": ws["A1"].value}
    if pos in wanted:
        cells, fills, fonts = {}, {}, {}
        filled = []
        for row in ws.iter_rows(min_row=2, max_col=118):
            for c in row:
                if c.value is not None:
                    cells[c.coordinate] = c.value
                # A merged cell other than the first shows nothing of its own.
                if (c.value is not None or c.column <= 2) and not isinstance(c, MergedCell):
                    fonts[c.coordinate] = shown_font(c)
                colour = shown_fill(c)
                if colour is not None:
                    fills[c.coordinate] = colour
            if shown_fill(row[0]) == LIGHT_TURQUOISE:
                filled.append(row[0].row)
        s["cells"] = cells
        s["filled"] = filled
        s["fills"] = fills
        s["fonts"] = fonts
        s["centred"] = [c.coordinate for row in ws.iter_rows(min_row=2, max_col=2) for c in row
                        if not isinstance(c, MergedCell) and c.alignment.horizontal == "center"]
        s["merged"] = sorted(str(m) for m in ws.merged_cells.ranges)
        hidden = set()
        for dim in ws.column_dimensions.values():
            if dim.hidden and dim.min:
                hidden.update(range(dim.min, (dim.max or dim.min) + 1))
        s["hidden"] = [get_column_letter(i) for i in sorted(hidden) if i <= 118]
        s["max_row"] = ws.max_row
    out["sheets"].append(s)
print(json.dumps(out, ensure_ascii=False, default=str))
