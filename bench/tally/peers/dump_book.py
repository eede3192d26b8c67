#!/usr/bin/python3
"""Dumps every cell of a workbook (value or formula) into a plain text file that the other
writers of bench/tally/peers read, so that they write books of the same shape.

    dump_book.py BOOK.xlsx OUT.txt

Format: a line "S<TAB>sheet name" starts a sheet; then one line a row: the row number, then one
field a cell "<column><TAB><kind><TAB><text>" with kind n (number), s (text) or f (formula,
without its "=")."""
import sys

import openpyxl


def main():
    book = openpyxl.load_workbook(sys.argv[1], read_only=True)
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as out:
        for ws in book.worksheets:
            out.write("S\t%s\n" % ws.title)
            for row in ws.iter_rows():
                fields = []
                number = None
                for cell in row:
                    v = cell.value
                    if v is None or not hasattr(cell, "column"):
                        continue
                    number = cell.row
                    if isinstance(v, str) and v.startswith("="):
                        fields.append("%d\tf\t%s" % (cell.column, v[1:]))
                    elif isinstance(v, (int, float)) and not isinstance(v, bool):
                        fields.append("%d\tn\t%r" % (cell.column, v))
                    else:
                        text = str(v).replace("\t", " ").replace("\n", " ")
                        fields.append("%d\ts\t%s" % (cell.column, text))
                if fields:
                    out.write("%d\t%s\n" % (number, "\t".join(fields)))


if __name__ == "__main__":
    main()
