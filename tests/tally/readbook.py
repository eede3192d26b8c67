"""Reads a tally workbook with openpyxl and prints what the tests check, as JSON.

    readbook.py BOOK [SHEET_POSITION ...]

Every sheet gives its name, state and title; the listed sheets also give their non-empty cells
from row 2 on, merged ranges, rows filled with palette colour 34 and hidden columns.
"""
import json
import sys

from openpyxl import load_workbook
from openpyxl.utils import get_column_letter

book = load_workbook(sys.argv[1])
wanted = {int(a) for a in sys.argv[2:]}
out = {"sheets": []}
for pos, ws in enumerate(book.worksheets, start=1):
    s = {"name": ws.title, "state": ws.sheet_state, "title": ws["A1"].value}
    if pos in wanted:
        cells = {}
        filled = []
        for row in ws.iter_rows(min_row=2, max_col=118):
            for c in row:
                if c.value is not None:
                    cells[c.coordinate] = c.value
            a = row[0]
            if a.fill is not None and a.fill.fgColor is not None and a.fill.fgColor.type == "indexed" \
                    and a.fill.fgColor.indexed == 34 and a.fill.fill_type == "solid":
                filled.append(a.row)
        s["cells"] = cells
        s["filled"] = filled
        s["merged"] = sorted(str(m) for m in ws.merged_cells.ranges)
        hidden = set()
        for dim in ws.column_dimensions.values():
            if dim.hidden and dim.min:
                hidden.update(range(dim.min, (dim.max or dim.min) + 1))
        s["hidden"] = [get_column_letter(i) for i in sorted(hidden) if i <= 118]
        s["max_row"] = ws.max_row
    out["sheets"].append(s)
print(json.dumps(out, ensure_ascii=False, default=str))
