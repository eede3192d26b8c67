#!/usr/bin/env python3
"""Writes data/rows/tblTransInfo.tsv and tblAnsTrans.tsv: 20 empty selection patterns of ten
entries each, and the bell-time call row (group 21). Run by hand; the TSVs are committed.
"""
from gen_tblSetting import write

INFO = ["fldGroupNo", "fldStepNo", "fldSelectNo", "fldTransNo1", "fldTransNo2", "fldTransNo3", "fldCall1To2",
        "fldCall2To3", "fldCallCh", "fldArrivalCh", "fldUse", "fldTransCut"]
ANS = ["fldGroupNo", "fldGroupName", "fldUse", "fldRegist", "fldMessage"]


def main():
    rows = []
    for g in range(1, 21):
        for s in range(1, 11):
            # An unselected entry without destination hangs up.
            rows.append([g, s, "", 255, 255, 255, 0, 0, 0, 0, 0, -1 if s == 10 else 0])
    rows.append([21, 0, "", 255, 255, 255, 0, 0, 0, 0, 0, 0])
    write("tblTransInfo", rows, INFO)
    write("tblAnsTrans", [[g, "", 0, 0, g + 5] for g in range(1, 21)], ANS)


if __name__ == "__main__":
    main()
