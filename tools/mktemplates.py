#!/usr/bin/env python3
"""Makes the 30 tally workbook templates of the program folder's XLFormat/.

    mktemplates.py OUTDIR

The tables below are the definition: sheets of each book, heading captions of each sheet
layout, and which columns show ratios. Every template holds, on every sheet: a title in A1,
heading rows above the first data row, "計" in column A of the first data row (the journal's
total row before any run), ratio columns formatted as percentages by their column style, and
the bookkeeping columns DH:DN hidden.

The same sources give the same bytes: the document's times and the package's entry times and
attributes are fixed, so every build's templates are equal and a book copied from one is
recognised by another program folder's.
"""
import datetime
import io
import os
import sys
import zipfile

from openpyxl import Workbook
from openpyxl.xml.functions import tostring
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.utils import column_index_from_string, get_column_letter

# ---------------------------------------------------------------------------- books and sheets

PERIODS = [  # template prefix, period word, captions of columns A and B
    ("Hour", "時集計", "日付", "時間帯"),
    ("Day", "日集計", "年", "月日"),
    ("Week", "週集計", "年", "週"),
    ("Month", "月集計", "年", "月"),
    ("Extra", "臨時集計", "年", "期間"),
]


def fw(n):
    """Full-width digits, as the titles use them."""
    return str(n).translate(str.maketrans("0123456789", "０１２３４５６７８９"))


# Per book: its words and its sheets as (tab name, title suffix, layout).
BOOKS = [
    ("Line", "回線別",
     [("全回線", "全回線", "line_all")] + [(f"回線{n}", f"回線{fw(n)}", "line") for n in range(1, 25)]),
    ("LineGroup", "回線グループ別",
     [("全回線", "全回線", "group")] + [(f"回線グループ{n}", f"回線グループ{fw(n)}", "group") for n in range(1, 5)]),
    ("Trans", "転送先別",
     [("全転送先", "全転送先", "trans")] + [(f"転送先{n}", f"転送先{fw(n)}", "trans") for n in range(1, 101)]
     + [("一般・ND", "一般・ND", "trans")]),
    ("Tree", "ツリーメッセージ別",
     [(f"ツリー{n}", f"ツリー応答メッセージ送出回数：ツリー{fw(n)}", "tree") for n in (1, 2)]),
    ("SentakuTrans", "選択転送先別",
     [(f"選択転送{n}", f"選択転送先別：選択転送パターン{fw(n)}", "sentaku") for n in range(1, 21)]),
    ("TreeTrans", "ツリー転送先別",
     [(f"ツリー{n}", f"ツリー転送先別：ツリー{fw(n)}", "treetrans") for n in (1, 2)]),
]

# ---------------------------------------------------------------------------- sheet layouts
# Each layout: first data row F0, last bordered column, and its heading cells. A heading is
# (range, text): a range of more than one cell is merged. Ratio columns get a percentage style.


def class_captions(unit, counts):
    """Default wait-time class captions (a run rewrites them from the device's units)."""
    out = []
    for n in range(1, counts):
        out.append(f"{unit * n}秒")
    out.append(f"{unit * (counts - 1)}秒以上")
    return out


def counted_pairs(first, captions):
    """Columns from `first` on, in pairs: a count captioned in row 5 and its ratio."""
    cells = []
    col = column_index_from_string(first)
    for cap in captions:
        cells.append((f"{get_column_letter(col)}5", cap))
        cells.append((f"{get_column_letter(col + 1)}5", "比率"))
        col += 2
    return cells


def hold_queue_headings(first):
    """The hold-queue block shared by line and group sheets, starting at its total column."""
    c = column_index_from_string(first)
    L = lambda k: get_column_letter(c + k)  # noqa: E731
    cells = [
        (f"{L(0)}4:{L(0)}5", "待ち呼合計"),
        (f"{L(1)}4:{L(2)}4", "即時応答"), (f"{L(3)}4:{L(4)}4", "応答"),
        (f"{L(5)}4:{L(6)}4", "即時放棄"), (f"{L(7)}4:{L(8)}4", "放棄"),
        (f"{L(9)}4:{L(10)}4", "トラフィック応答"), (f"{L(11)}4:{L(12)}4", "トラフィック放棄"),
    ]
    cells += counted_pairs(L(1), ["回数"] * 6)
    families = [  # caption, number of classes, default unit
        ("即時応答　待ち時間別", 3, 10), ("応答　待ち時間別", 4, 10),
        ("即時放棄　待ち時間別", 3, 10), ("放棄　待ち時間別", 4, 10),
        ("トラフィック応答　待ち時間別", 7, 10), ("トラフィック放棄　待ち時間別", 7, 10),
    ]
    col = c + 13
    for caption, count, unit in families:
        cells.append((f"{get_column_letter(col)}4:{get_column_letter(col + 2 * count - 1)}4", caption))
        cells += counted_pairs(get_column_letter(col), class_captions(unit, count))
        col += 2 * count
    cells.append((f"{L(0)}3:{get_column_letter(col - 1)}3", "待ち呼（保留キュー）"))
    return cells, col


def line_layout(all_lines):
    cells = [
        ("C3:M3", "自動応答（ＲＵＤ）"),
        ("C4:C5", "着信合計"),
        ("D4:E4", "選択転送"), ("D5", "転送"), ("E5", "不成立"),
        ("F4:G4", "ツリー転送"), ("F5", "転送"), ("G5", "不成立"),
        ("H4:I4", "直接転送"), ("H5", "転送"), ("I5", "不成立"),
        ("J4:J5", "無条件転送"), ("K4:K5", "メッセージ終了"), ("L4:L5", "即時応答"), ("M4:M5", "途中切断"),
    ]
    hold, col = hold_queue_headings("N")
    assert get_column_letter(col) == "CE"
    cells += hold
    cells += [("CE3:CG3", "応答専用"), ("CE4:CE5", "着信"), ("CF4:CF5", "応答"), ("CG4:CG5", "不応答")]
    other = "CH3:CK3" if all_lines else "CH3:CI3"
    cells += [(other, "その他"), ("CH4:CH5", "通話時間"), ("CI4:CI5", "全回線使用中")]
    if all_lines:
        cells += [("CJ4:CJ5", "追加時間"), ("CK4:CK5", "追加回数")]
    ratios = [c for c in range(16, 27, 2)] + [c for c in range(28, 83, 2)]
    return dict(first_row=6, last_col="CK" if all_lines else "CI", cells=cells, ratios=ratios,
                hidden_captions={"DH": "今回", "DI": "トラフィック", "DJ": "期間キー", "DK": "追加秒", "DL": "通話秒"})


def group_layout():
    hold, col = hold_queue_headings("C")
    assert get_column_letter(col) == "BT"
    cells = hold + [("BT3:BV3", "応答専用"), ("BT4:BT5", "着信"), ("BU4:BU5", "応答"), ("BV4:BV5", "不応答"),
                    ("BW3:BZ3", "その他"), ("BW4:BW5", "通話時間"), ("BX4:BX5", "全回線使用中"),
                    ("BY4:BY5", "追加時間"), ("BZ4:BZ5", "追加回数")]
    ratios = [c for c in range(5, 16, 2)] + [c for c in range(17, 72, 2)]
    return dict(first_row=6, last_col="BZ", cells=cells, ratios=ratios,
                hidden_captions={"DH": "今回", "DI": "トラフィック", "DJ": "期間キー", "DK": "追加秒", "DL": "通話秒"})


def trans_layout():
    cells = [
        ("C3:K3", "自動応答（ＲＵＤ）からの転送"),
        ("C4:D4", "選択転送"), ("C5:C6", "転送"), ("D5:D6", "不成立"),
        ("E4:F4", "ツリー転送"), ("E5:E6", "転送"), ("F5:F6", "不成立"),
        ("G4:G6", "直接転送"), ("H4:H6", "即時応答"), ("I4:I6", "直接転送不成立"),
        ("J4:J6", "無条件転送"), ("K4:K6", "話中"),
        ("L3:R3", "待ち呼（保留キュー）からの転送"),
        ("L4:L6", "転送合計"),
        ("M4:P4", "通常"), ("M5:M6", "即時応答"), ("N5:N6", "応答"), ("O5:O6", "即時放棄"), ("P5:P6", "放棄"),
        ("Q4:R4", "トラフィック"), ("Q5:Q6", "応答"), ("R5:R6", "放棄"),
        ("S3:T3", "通話時間"), ("S4:S6", "合計"), ("T4:T6", "平均"),
        ("U3:V3", "その他"), ("U4:U6", "保留転送"), ("V4:V6", "転送失敗"),
    ]
    return dict(first_row=7, last_col="V", cells=cells, ratios=[],
                hidden_captions={"DH": "今回", "DI": "トラフィック", "DJ": "期間キー", "DM": "通話秒", "DN": "平均秒"})


def tree_layout():
    cells = [("C3:CO3", "ツリー応答メッセージ送出回数"), ("C4:CO4", "メッセージボックス")]
    cells += [(f"{get_column_letter(b + 2)}5", f"{b}") for b in range(1, 92)]
    return dict(first_row=6, last_col="CO", cells=cells, ratios=[],
                hidden_captions={"DH": "今回", "DI": "トラフィック", "DJ": "期間キー"})


def sentaku_layout():
    cells = [("C3:L3", "選択番号／転送先")]
    cells += [(f"{get_column_letter(s + 2)}4", f"{s}") for s in range(1, 10)]
    cells += [("L4", "なし")]
    cells += [(f"{get_column_letter(s + 2)}5", "転送先") for s in range(1, 11)]
    cells += [("M3:M5", "合計")]
    return dict(first_row=6, last_col="M", cells=cells, ratios=[],
                hidden_captions={"DH": "今回", "DI": "トラフィック", "DJ": "期間キー"})


def treetrans_layout():
    cells = [(f"{get_column_letter(d + 2)}2", f"転送先{d}") for d in range(1, 101)]
    cells += [(f"{get_column_letter(d + 2)}3", "") for d in range(1, 101)]
    cells += [("CY2:CY3", "一般・ND"), ("CZ2:CZ3", "ツリー"), ("DA2:DA3", "合計")]
    return dict(first_row=4, last_col="DA", cells=cells, ratios=[],
                hidden_captions={"DH": "今回", "DI": "トラフィック", "DJ": "期間キー"})


LAYOUTS = {
    "line": line_layout(False), "line_all": line_layout(True), "group": group_layout(),
    "trans": trans_layout(), "tree": tree_layout(), "sentaku": sentaku_layout(), "treetrans": treetrans_layout(),
}

# ---------------------------------------------------------------------------- writing

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
HEAD_FILL = PatternFill(fill_type="solid", fgColor="FFDDEBF7")
HEAD_FONT = Font(name="ＭＳ Ｐゴシック", size=9, bold=True)
BODY_FONT = Font(name="ＭＳ Ｐゴシック", size=9)
TITLE_FONT = Font(name="ＭＳ Ｐゴシック", size=12, bold=True)
CENTRE = Alignment(horizontal="center", vertical="center", wrap_text=True)


def heading(ws, ref, text):
    first = ref.split(":")[0]
    ws[first] = text
    if ":" in ref:
        ws.merge_cells(ref)
    for row in ws[ref] if ":" in ref else [[ws[ref]]]:
        for cell in row:
            cell.font = HEAD_FONT
            cell.fill = HEAD_FILL
            cell.border = BOX
            cell.alignment = CENTRE


def write_sheet(ws, period, book_word, title_suffix, layout):
    _, period_word, cap_a, cap_b = period
    f0 = layout["first_row"]
    ws["A1"] = f"{period_word}　{book_word}（{title_suffix}）"
    ws["A1"].font = TITLE_FONT
    top = 3 if f0 > 4 else 2
    heading(ws, f"A{top}:A{f0 - 1}", cap_a)
    heading(ws, f"B{top}:B{f0 - 1}", cap_b)
    for ref, text in layout["cells"]:
        heading(ws, ref, text)
    for letters, text in layout["hidden_captions"].items():
        heading(ws, f"{letters}{f0 - 1}", text)
    # The total row of a journal that has no rows yet.
    ws[f"A{f0}"] = "計"
    ws.merge_cells(f"A{f0}:B{f0}")
    last = column_index_from_string(layout["last_col"])
    for col in range(1, last + 1):
        cell = ws.cell(row=f0, column=col)
        cell.font = BODY_FONT
        cell.border = Border(left=THIN, right=THIN, top=Side(style="double"), bottom=THIN)
    ws[f"A{f0}"].alignment = Alignment(horizontal="center")
    # Every column a run writes carries the body font: the cells of the rows a run adds take
    # their column's style, the period labels in A and B and the total "計" included.
    ws.column_dimensions["A"].width = 20
    ws.column_dimensions["B"].width = 24 if period[0] == "Extra" else 18
    for col in range(1, last + 1):
        dim = ws.column_dimensions[get_column_letter(col)]
        if col > 2:
            dim.width = 9
        dim.font = BODY_FONT
    for col in layout["ratios"]:
        dim = ws.column_dimensions[get_column_letter(col)]
        dim.number_format = "0.0%"
        dim.font = BODY_FONT
        ws.cell(row=f0, column=col).number_format = "0.0%"
    for letters in ("DH", "DI", "DJ", "DK", "DL", "DM", "DN"):
        ws.column_dimensions[letters].hidden = True
        ws.column_dimensions[letters].width = 9
        ws.column_dimensions[letters].font = BODY_FONT
    ws.freeze_panes = f"C{f0}"


# The document's creation and modification time and every entry's time in the package.
FIXED_TIME = datetime.datetime(2020, 1, 1)
ENTRY_TIME = (1980, 1, 1, 0, 0, 0)  # the earliest a zip directory can hold


def fixed_package(wb):
    """The workbook's package with nothing of the time or machine it was made on."""
    wb.properties.created = FIXED_TIME
    wb.properties.modified = FIXED_TIME
    made = io.BytesIO()
    wb.save(made)
    # The writer may stamp the time of the save; the properties are written again as fixed.
    wb.properties.created = FIXED_TIME
    wb.properties.modified = FIXED_TIME
    core = tostring(wb.properties.to_tree())
    out = io.BytesIO()
    with zipfile.ZipFile(made) as src, zipfile.ZipFile(out, "w") as dst:
        for entry in src.infolist():
            data = core if entry.filename == "docProps/core.xml" else src.read(entry)
            info = zipfile.ZipInfo(entry.filename, date_time=ENTRY_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = 0o644 << 16
            dst.writestr(info, data)
    return out.getvalue()


def make_book(path, period, book):
    suffix, book_word, sheets = book
    wb = Workbook()
    wb.remove(wb.active)
    for tab, title, layout in sheets:
        write_sheet(wb.create_sheet(tab), period, book_word, title, LAYOUTS[layout])
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(fixed_package(wb))
    os.replace(tmp, path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for period in PERIODS:
        for book in BOOKS:
            make_book(os.path.join(out, period[0] + book[0] + ".xlsx"), period, book)


if __name__ == "__main__":
    main()
