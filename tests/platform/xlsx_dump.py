#!/usr/bin/env python3
"""Independent reader for the workbook tests: opens books with openpyxl and prints, as JSON,
what the tests compare (sheet names and states, cell values and formulas, merges, hidden
columns, column number formats, fills (the colour shown), borders and fonts (name, size, bold) of
written cells, and how every cell with a value or a style looks: number format, font, fill,
horizontal alignment and borders).

    xlsx_dump.py BOOK... [--no-cells]
"""
import json
import sys

from openpyxl import load_workbook
from openpyxl.styles.colors import COLOR_INDEX
from openpyxl.utils import get_column_letter


def shown_fill(cell):
    """The colour a reader shows for a cell's solid fill, as RRGGBB (an indexed colour through the
    book's own palette where it has one, else the package's default palette); None without a solid
    fill."""
    f = cell.fill
    if f is None or f.fill_type != "solid" or f.fgColor is None:
        return None
    if f.fgColor.type == "indexed":
        i = f.fgColor.indexed
        palette = getattr(cell.parent.parent, "_colors", None) or COLOR_INDEX
        return palette[i][-6:] if 0 <= i < len(palette) else "system %d" % i
    if f.fgColor.type == "rgb":
        return f.fgColor.rgb[-6:]
    return "%s %s" % (f.fgColor.type, f.fgColor.value)


def looks_of(cell):
    """What a reader shows of a cell's style, as one text."""
    f, b = cell.font, cell.border
    font = "%s %g%s%s%s" % (f.name, f.sz or 0, " bold" if f.b else "", " italic" if f.i else "",
                            " underline" if f.u else "")
    sides = ",".join(s.style or "" for s in (b.left, b.right, b.top, b.bottom))
    return "|".join([cell.number_format, font, shown_fill(cell) or "", cell.alignment.horizontal or "", sides])


def dump(path, cells):
    wb = load_workbook(path)
    out = {"calc_full": bool(wb.calculation.fullCalcOnLoad), "sheets": []}
    for ws in wb.worksheets:
        s = {"name": ws.title, "state": ws.sheet_state,
             "merges": sorted(str(r) for r in ws.merged_cells.ranges)}
        hidden, fmts = [], {}
        for key, dim in ws.column_dimensions.items():
            lo, hi = dim.min or 0, dim.max or 0
            for c in range(lo, hi + 1):
                if dim.hidden:
                    hidden.append(get_column_letter(c))
                if dim.number_format and dim.number_format != "General":
                    fmts[get_column_letter(c)] = dim.number_format
        s["hidden"] = sorted(set(hidden), key=lambda x: (len(x), x))
        s["colfmt"] = fmts
        if cells:
            vals, fills, borders, fonts, looks = {}, {}, {}, {}, {}
            for row in ws.iter_rows():
                for c in row:
                    if c.value is not None:
                        vals[c.coordinate] = [c.data_type, c.value if isinstance(c.value, (int, float, str)) else str(c.value)]
                    colour = shown_fill(c)
                    if colour is not None:
                        fills[c.coordinate] = colour
                    b = c.border
                    sides = [b.left.style or "", b.right.style or "", b.top.style or "", b.bottom.style or ""]
                    if any(sides):
                        borders[c.coordinate] = sides
                    if c.value is not None or any(sides):
                        fonts[c.coordinate] = "%s %g%s" % (c.font.name, c.font.sz, " bold" if c.font.b else "")
                    if c.value is not None or c.has_style:
                        looks[c.coordinate] = looks_of(c)
            s["cells"], s["fills"], s["borders"], s["fonts"], s["looks"] = vals, fills, borders, fonts, looks
        out["sheets"].append(s)
    return out


def main():
    cells = "--no-cells" not in sys.argv
    books = [a for a in sys.argv[1:] if not a.startswith("--")]
    print(json.dumps({p: dump(p, cells) for p in books}, ensure_ascii=False))


if __name__ == "__main__":
    main()
