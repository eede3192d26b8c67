#!/usr/bin/env python3
"""Writes data/rows/tblMessage.tsv: the 252 voice-message channels with their purpose names.

fldType is the tab of the message screen that lists the channel (9 for the answer-only messages).
Run by hand; the TSV is committed.
"""
from gen_tblSetting import write

FIELDS = ["fldCh", "fldName", "fldComment", "fldUse", "fldType"]
SINGLE = {1: "挨拶", 2: "総合案内", 3: "選択繰返し", 4: "終了案内", 5: "保留音", 26: "ダイレクト転送案内",
          209: "不応答案内", 210: "話中案内", 211: "転送繰返し案内", 212: "転送先未確定案内", 213: "転送先不出案内",
          214: "転送中案内", 237: "お待たせ第1", 238: "お待たせ第2", 239: "選択呼出", 250: "ﾎﾞｲｽﾜｰﾌﾟ呼出案内",
          251: "ﾎﾞｲｽﾜｰﾌﾟ呼出案内", 252: "予備"}


def tab(ch):
    if 6 <= ch <= 25: return 2
    if ch == 26: return 3
    if 27 <= ch <= 208: return 4
    if 209 <= ch <= 214: return 5
    if 215 <= ch <= 225 or ch == 250: return 6
    if 226 <= ch <= 236: return 7
    if 237 <= ch <= 239 or ch == 251: return 8
    if 240 <= ch <= 249: return 9
    if ch == 252: return 0
    return 1


def name(ch):
    if ch in SINGLE: return SINGLE[ch]
    if 6 <= ch <= 25: return "選択転送案内%d" % (ch - 5)
    if 27 <= ch <= 208:
        t = 1 if ch < 118 else 2
        c = ch - 91 * (t - 1)
        if c == 27: return "ツリー%d案内1" % t
        if c <= 36: return "ツリー%d案内2-%d" % (t, c - 27)
        g, p = divmod(c - 37, 9)
        return "ツリー%d案内3-%d-%d" % (t, g + 1, p + 1)
    if 215 <= ch <= 225: return "呼出案内%d" % (ch - 214)
    if 226 <= ch <= 236: return "着信案内%d" % (ch - 225)
    return "応答専用案内%d" % (ch - 239)


def main():
    write("tblMessage", [[ch, name(ch), None, 0, tab(ch)] for ch in range(1, 253)], FIELDS)


if __name__ == "__main__":
    main()
