#!/usr/bin/python3
"""Opens every book the workbook target kept (RUD_FUZZ_KEEP_BOOKS) with openpyxl, reads every cell,
and prints the books it refuses with the reason, then the count.

    /usr/bin/python3 fuzz/openpyxl_check.py FOLDER   (Debian's python3-openpyxl)
"""
import os
import sys
import warnings

from openpyxl import load_workbook


def main():
    folder = sys.argv[1]
    books = sorted(f for f in os.listdir(folder) if f.endswith(".xlsx"))
    refused = 0
    for name in books:
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                wb = load_workbook(os.path.join(folder, name))
                for ws in wb.worksheets:
                    for _ in ws.iter_rows(values_only=True):
                        pass
        except Exception as e:  # any refusal counts, whatever openpyxl raises
            refused += 1
            print(f"{name}: {type(e).__name__}: {str(e)[:200]}")
    print(f"{len(books) - refused} of {len(books)} books read in openpyxl")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
