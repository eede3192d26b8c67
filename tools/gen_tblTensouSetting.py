#!/usr/bin/env python3
"""Writes data/rows/tblTensouSetting.tsv: the 57 transfer operation items with their 初期値.

Items without an 初期値 take their first choice. Run by hand; the TSV it writes is committed.
"""
from gen_tblSetting import write

FIELDS = ["fldItemNo", "fldModeNo", "fldSetNo", "fldItemName", "fldValue", "fldTel", "fldTipText"]

# (mode, [(name, value, tel)]) in set-number order; item number = 100 * (mode - 1) + set number.
ITEMS = [
    (1, [("ベル回数", 1, None), ("呼出設定", 0, None), ("ダイヤルイン呼出時間", 30, None),
         ("応答専用案内送出回数", 1, None), ("応答専用案内間隔", 1, None)]),
    (2, [("ベル回数", 1, None), ("ベル中呼出", 0, None), ("入力待ち時間", 5, None), ("受付タイミング", 0, None),
         ("桁数", 1, None), ("応答動作回数", 2, None), ("転送動作回数", 2, None), ("呼出時間", 30, None),
         ("ボイスワープ呼出時間", 30, None), ("保留音", 0, None), ("転送中案内繰返", 0, None),
         ("転送中案内間隔", 10, None)]),
    (3, [("ベル回数", 1, None), ("入力待ち時間", 5, None), ("受付タイミング", 0, None), ("桁数", 1, None),
         ("付加する電話番号", 0, ""), ("応答動作回数", 2, None), ("転送動作回数", 2, None), ("呼出時間", 30, None),
         ("保留音", 0, None), ("転送中案内繰返", 0, None), ("転送中案内間隔", 10, None)]),
    (4, [("ベル回数", 1, None), ("ベル中呼出", 0, None), ("入力待ち時間", 5, None), ("受付タイミング", 0, None),
         ("応答動作回数", 2, None), ("案内２、３送出回数", 2, None), ("音声案内送出回数", 2, None),
         ("音声案内送出間隔", 1, None), ("転送動作回数", 2, None), ("呼出時間", 30, None),
         ("ボイスワープ呼出時間", 30, None), ("保留音", 0, None), ("転送中案内繰返", 0, None),
         ("転送中案内間隔", 10, None)]),
    (5, [("動作モード", 0, None), ("コールスクリーニング", 0, None), ("ベル回数", 4, None),
         ("動作中のベル回数", 0, None), ("呼出番号", 0, "1"), ("繰返番号", 0, ""), ("呼出動作", 0, None),
         ("呼出時間", 30, None), ("ボイスワープ呼出時間", 30, None), ("送出タイミング", 0, None),
         ("お待たせ第２送出タイミング", 10, None), ("お待たせ第２後の動作", 0, None),
         ("トラフィック集計機能", 0, None), ("予備1", 0, None), ("予備2", 0, None)]),
]


def main():
    rows = []
    for mode, items in ITEMS:
        for n, (name, value, tel) in enumerate(items, start=1):
            rows.append([100 * (mode - 1) + n, mode, n, name, value, tel, None])
    assert len(rows) == 57
    write("tblTensouSetting", rows, FIELDS)


if __name__ == "__main__":
    main()
