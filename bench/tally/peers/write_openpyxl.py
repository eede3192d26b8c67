#!/usr/bin/python3
"""Writes a book from a dump of dump_book.py with openpyxl's write-only workbook.

    write_openpyxl.py DUMP.txt OUT.xlsx"""
import sys

import openpyxl


def main():
    book = openpyxl.Workbook(write_only=True)
    ws = None
    last = 0
    with open(sys.argv[1], encoding="utf-8") as dump:
        for line in dump:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "S":
                ws = book.create_sheet(parts[1])
                last = 0
                continue
            row = int(parts[0])
            while last + 1 < row:
                ws.append([])
                last += 1
            cells = []
            for i in range(1, len(parts), 3):
                col, kind, text = int(parts[i]), parts[i + 1], parts[i + 2]
                while len(cells) < col - 1:
                    cells.append(None)
                if kind == "n":
                    cells.append(float(text) if "." in text or "e" in text else int(text))
                elif kind == "f":
                    cells.append("=" + text)
                else:
                    cells.append(text)
            ws.append(cells)
            last = row
    book.save(sys.argv[2])


if __name__ == "__main__":
    main()
