#!/usr/bin/env python3
"""Writes data/rows/tblTree.tsv and tblTree2F.tsv: the two empty tree menus.

Per tree: the header row (no pattern number), 9 first-level boxes, 81 second-level boxes,
729 choices and the time-out row; before them the bell-time call row (tree number 0).
Run by hand; the TSVs it writes are committed.
"""
from gen_tblSetting import write

TREE = ["fldID", "fldTreeNo", "fldGroupNo", "fldPatternNo", "fldStepNo", "fldGroupName", "fldMode", "fldUse",
        "fldTransNo1", "fldTransNo2", "fldTransNo3", "fldCall1To2", "fldCall2To3", "fldCallCh", "fldArrivalCh",
        "fldTransCut", "fldTel"]
TREE2F = ["fldId", "fldTreeNo", "fldGroupNo", "fldStepNo", "fldUse", "fldTransNo1", "fldTransNo2", "fldTransNo3",
          "fldCall1To2", "fldCall2To3", "fldCallCh", "fldArrivalCh", "fldTransCut"]


def main():
    rows = []

    def add(tree, group, pattern, step, mode, name=None, cut=0, tel=None):
        rows.append([len(rows), tree, group, pattern, step, name, mode, 0, 255, 255, 255, 0, 0, 0, 0, cut, tel])

    add(0, 10, 0, 0, 0, tel="")
    for t in (1, 2):
        add(t, 0, None, 0, 255, name="")
        for g in range(1, 10):
            add(t, g, 0, 0, 255)
        for g in range(1, 10):
            for p in range(1, 10):
                add(t, g, p, 0, 255)
                for s in range(1, 10):
                    add(t, g, p, s, 0)
        add(t, 11, 0, 10, 0, cut=-1)
    write("tblTree", rows, TREE)

    rows2f = []
    for t in (1, 2):
        for g in range(1, 10):
            for s in range(1, 10):
                rows2f.append([len(rows2f), t, g, s, 0, 255, 255, 255, 0, 0, 0, 0, 0])
    write("tblTree2F", rows2f, TREE2F)


if __name__ == "__main__":
    main()
