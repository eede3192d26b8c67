#!/usr/bin/env python3
"""Writes the annual-timer tables of the template: tblDayPattern (0-30), tblDayStep (the stop
schedule's single step), tblBase (the weekdays) and tblSyukujitu (the settings row and the
national holidays of Japan as rules). Run by hand; the TSVs are committed.
"""
from gen_tblSetting import write

WEEKDAYS = ["日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"]

# (month, day code, name): fixed dates 1-31, 35 the equinox day, 30 + 10 * week + weekday (1 Sunday)
# for the n-th weekday, month 13 code 36 the day between two holidays.
HOLIDAYS = [
    (1, 1, "元日"), (1, 52, "成人の日"), (2, 11, "建国記念の日"), (2, 23, "天皇誕生日"), (3, 35, "春分の日"),
    (4, 29, "昭和の日"), (5, 3, "憲法記念日"), (5, 4, "みどりの日"), (5, 5, "こどもの日"), (7, 62, "海の日"),
    (8, 11, "山の日"), (9, 62, "敬老の日"), (9, 35, "秋分の日"), (10, 52, "スポーツの日"), (11, 3, "文化の日"),
    (11, 23, "勤労感謝の日"), (13, 36, "国民の休日"),
]


def main():
    patterns = [[0, "停止", None, 0, -1, 0]]
    patterns += [[n, WEEKDAYS[n - 1], None, 0, 0, 0] for n in range(1, 8)]
    patterns.append([8, "祝日", None, 0, 0, 0])
    patterns += [[n, "特定日" + chr(ord("A") + n - 9), "", 0, 0, 0] for n in range(9, 31)]
    write("tblDayPattern", patterns, ["fldNo", "fldName", "fldComment", "fldUse", "fldStep", "fldError"])
    write("tblDayStep", [[0, 0, 0, 0, 0]], ["fldPatternNo", "fldHour", "fldMinute", "fldStepMode", "fldMessage"])
    write("tblBase", [[w, 0] for w in range(1, 8)], ["fldWeek", "fldPattern"])
    rules = [[0, 0, None, 255, 255, "登録値保持用"]]
    rules += [[m, d, n, 255, 255, None] for m, d, n in HOLIDAYS]
    write("tblSyukujitu", rules, ["fldMonth", "fldDay", "fldName", "fldSyukujitu", "fldMonday", "fldComment"])


if __name__ == "__main__":
    main()
