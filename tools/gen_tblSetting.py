#!/usr/bin/env python3
"""Writes data/rows/tblSetting.tsv: the settings catalogue with its factory values.

Run by hand after changing the tables below; the TSV it writes is committed.
"""
import os

FIELDS = ["fldSetType", "fldSetNo", "fldOrder", "fldLineNo", "fldLineBoard", "fldValue", "fldData",
          "fldTEL1", "fldTEL2", "fldTEL3", "fldTransName1", "fldTransName2", "fldTransName3",
          "fldTransNo1", "fldTransNo2", "fldTransNo3", "fldCall1To2", "fldCall2To3", "fldShukeiGroup",
          "fldkind", "fldItem", "fldTipText"]

# Per-line items of grid rows 1-34, in grid order: (code, caption, factory value).
LINE_GRID = [
    (30, "接続種別（Ｌ１,Ｌ２）", 1), (40, "回線種別", 1), (60, "ダイヤルトーン検出", 0),
    (70, "ダイヤルトーンOFFﾃﾞｨﾚｲ時間", 19), (80, "ベル検出　極性判定", 0), (90, "ベル検出　ON検出", 38),
    (100, "ベル検出　OFF検出", 38), (110, "ベル検出　OFF確定時間", 219), (120, "待機時応答", 0),
    (130, "終話検出　検出ﾃﾞｨﾚｲ", 125), (140, "終話検出　Ｂｕｓｙ検出方法", 2), (150, "Busy検出　検出モード", 0),
    (160, "Busy検出　ONﾃﾞｨﾚｲ時間", 30), (170, "Busy検出　OFFﾃﾞｨﾚｲ(ML7020)", 30),
    (180, "Busy検出　OFFﾃﾞｨﾚｲ(BA1604)", 30), (190, "CPC検出", 0), (200, "終話検出　極性判定", 0),
    (210, "相手応答検出", 0), (211, "相手応答検出　音声検出時間", 45), (212, "相手応答検出　OFFﾃﾞｨﾚｲ時間", 20),
    (213, "相手応答検出　音声検出回数", 1), (220, "ベル中受話器上げ検出時間", 10), (230, "受話器下ろし確定時間", 63),
    (240, "TEL-LINE接続時のノイズ対策", 0), (250, "メッセージ送出ﾃﾞｨﾚｲ", 63), (260, "選択番号　桁間時間", 125),
    (270, "フッキング時間", 75), (280, "追っかけ間隔時間", 63), (290, "PBX内線呼戻しベル検出", 0),
    (310, "回線閉塞時間", 30), (320, "ボイスワープ設定方式", 0), (332, "発信規制", 0),
    (333, "発信規制　交互規制ON時間", 30), (334, "発信規制　交互規制OFF時間", 5),
]
# Per-line items read by code and line.
LINE_OTHER = [
    (300, "接続種別（T1,T2）", 0), (330, "PBダイヤルイン桁数", 4), (331, "モデムダイヤルイン桁数", 10),
    (50, "", 0), (41, "モデム入力信号切替", 0), (335, "フッキング後のDT/Busy検出", 0),
    (336, "通話に戻すフッキング時間", 1), (337, "回線開放後の発信禁止時間", 6),
]
# Unit items by code: (family, code, caption, factory value).
UNIT = [
    (3, 340, "時集計", 1), (3, 350, "日集計", 1), (3, 360, "週集計", 1), (3, 370, "月集計", 1),
    (3, 380, "集計開始時刻", 0), (3, 390, "データの上書き", 1), (3, 400, "即時応答", 10), (3, 410, "即時放棄", 10),
    (3, 420, "本体応答後応答", 10), (3, 430, "本体応答後放棄", 10), (3, 440, "トラフィック集計動作時応答", 10),
    (3, 441, "トラフィック集計動作時放棄", 10), (3, 450, "時刻修正", 0), (3, 460, "出力端子の設定", 0),
    (3, 550, "待機時ダイヤルイン　呼出時間", 30), (8, 570, "マニュアル動作モード", 1),
    (3, 580, "ファン開始温度", 60), (3, 590, "ファン停止温度", 50), (3, 600, "温度異常アラーム開始温度", 70),
    (3, 610, "温度異常アラーム停止温度", 65), (3, 620, "定期ファン稼動", 0), (3, 630, "ファン動作異常時のお知らせ", 0),
    (4, 640, "", 1), (4, 641, "選択転送", 1), (4, 642, "ツリー転送", 1), (4, 643, "ダイレクト転送", 1),
    (4, 644, "無条件転送", 1), (4, 645, "即時応答", 1), (4, 646, "", 1), (4, 647, "応答", 1), (4, 648, "放棄", 1),
    (4, 649, "応答専用", 1), (4, 650, "通話・全回線話中", 1),
]

# Explanations the settings screen shows while an item is edited: by set number for the unit
# rows addressed by number ("setno", n), otherwise by code (on the line-1 row of per-line items).
TIPS = {
    ("setno", 1): "ボイスワープによる転送を使用するかどうかを設定します。",
    ("setno", 2): "ボイスワープ転送時に無音を検出するかどうかを設定します。",
    ("setno", 3): "ボイスワープ転送の相手が応答しないときの転送先を設定します。",
    ("setno", 4): "無条件転送時にL-Tをスルーにするかどうかを設定します。",
    ("setno", 5): "リモートメンテナンスのオープンコードを8桁の数字で設定します。",
    300: "T1,T2に接続する回線の種別を設定します。",
    330: "PBダイヤルインの桁数を設定します。",
    331: "モデムダイヤルインの桁数を設定します。",
    30: "L1,L2に接続する回線の種別を設定します。",
    40: "回線のダイヤル種別（20PPS／PB）を設定します。",
    60: "発信するときにダイヤルトーンを検出するかどうかを設定します。",
    70: "ダイヤルトーンOFFディレイ時間を200ms～500msから選択します。",
    80: "ベル検出で極性判定を行うかどうかを設定します。ナンバーディスプレイ(ND)回線では「する」にして下さい。",
    90: "ベル信号をONと検出する時間を100ms～700msから選択します。",
    100: "ベル信号をOFFと検出する時間を100ms～700msから選択します。",
    110: "ベルが鳴り終わったと確定する時間を2.5s～4.0sから選択します。",
    120: "待機時に着信に応答するかどうかを設定します。応答する場合は90秒または120秒を選択します。",
    130: "終話を検出するまでのディレイ時間を1秒～3秒から選択します。",
    140: "終話をBusyで検出する方法をML7020、BA1604、ML7020 or BA1604から選択します。",
    150: "Busy検出の検出モードを「1秒周期」または「周期性」から選択します。",
    160: "Busy検出のONディレイ時間を6～200msで設定します。",
    170: "ML7020でのBusy検出のOFFディレイ時間を6～200msで設定します。",
    180: "BA1604でのBusy検出のOFFディレイ時間を6～200msで設定します。",
    190: "CPC信号を検出するかどうかを設定します。",
    200: "終話検出で極性判定を行うかどうかを設定します。",
    210: "転送先の応答を極性反転で検出するか、音声で検出するかを設定します。",
    211: "相手応答を音声で検出する時間を60～300msで設定します。「相手応答検出　OFFディレイ時間」より短くはできません。",
    212: "相手応答検出のOFFディレイ時間を6～200msで設定します。",
    213: "相手応答と判定するまでの音声検出回数を1回～4回から選択します。",
    220: "ベル中に受話器上げを検出する時間を10～50msで設定します。",
    230: "受話器が下ろされたと確定する時間を0秒～4.0秒から選択します。",
    240: "TEL-LINE接続時にノイズ対策を行うかどうかを設定します。",
    250: "応答してからメッセージを送出するまでのディレイ時間を1秒～3秒から選択します。",
    260: "選択番号の桁と桁の間で待つ時間を1.0秒～4.0秒から選択します。",
    270: "フッキングの時間を400ms～1000msから選択します。",
    280: "追っかけの間隔時間を1秒～4秒から選択します。",
    290: "PBX内線の呼戻しベルを検出するかどうか、検出する場合は何秒後から検出するかを選択します。",
    310: "回線を閉塞する時間を1～99分で設定します。「無制限」にすると時間の制限なく閉塞します。",
    320: "ボイスワープの設定を回線ごとに行う（個別設定）か、選択した回線を大代表として一括で行う（一括設定）かを設定します。",
    332: "発信規制を行うかどうかを設定します。「交互」にすると規制のONとOFFを交互に繰り返します。",
    333: "交互規制で規制をONにする時間を0.1～25.0秒（0.1秒単位）で設定します。",
    334: "交互規制で規制をOFFにする時間を0.1～25.0秒（0.1秒単位）で設定します。",
    560: "回線を集計する集計グループを1～4から選択します。グループ名は各選択肢の横の欄に入力します。",
    41: "モデムに入力する信号をML7020-LI1、ML7020-LI2から選択します。",
    335: "フッキングの後にダイヤルトーン・Busyを検出するかどうかを設定します。",
    336: "通話に戻すときのフッキング時間を「フッキング時間」の1～4倍から選択します。",
    337: "回線を開放してから発信を禁止する時間を0秒～6秒から選択します。",
    340: "1時間ごとの集計を行うかどうかを設定します。",
    350: "1日ごとの集計を行うかどうかを設定します。",
    360: "1週間ごとの集計を行うかどうかを設定します。",
    370: "1か月ごとの集計を行うかどうかを設定します。",
    380: "集計を開始する時刻を0～23時で設定します。",
    390: "集計データの記録領域が一杯になったとき、古いデータに上書きするかどうかを設定します。",
    400: "「即時応答」として集計する時間を1～100秒で設定します。",
    410: "「即時放棄」として集計する時間を1～100秒で設定します。",
    420: "「本体応答後応答」として集計する時間を1～100秒で設定します。",
    430: "「本体応答後放棄」として集計する時間を1～100秒で設定します。",
    440: "トラフィック集計動作時に応答として集計する時間を1～100秒で設定します。",
    441: "トラフィック集計動作時に放棄として集計する時間を1～100秒で設定します。",
    450: "時刻修正信号による時計の修正方法を設定します。",
    460: "出力端子から信号を出力する動作を設定します。",
    540: "待機時ダイヤルインの呼出先を設定します。",
    550: "待機時ダイヤルインの呼出時間を10～240秒で設定します。",
    570: "マニュアル動作時の動作モードを設定します。",
    580: "ファンの運転を開始する温度を設定します。",
    590: "ファンの運転を停止する温度を設定します。",
    600: "温度異常アラームを開始する温度を設定します。",
    610: "温度異常アラームを停止する温度を設定します。",
    620: "ファンを定期的に稼動させるかどうかを設定します。",
    630: "ファンの動作異常をお知らせするかどうかを設定します。",
    641: "集計表示に選択転送の項目を表示するかどうかを設定します。",
    642: "集計表示にツリー転送の項目を表示するかどうかを設定します。",
    643: "集計表示にダイレクト転送の項目を表示するかどうかを設定します。",
    644: "集計表示に無条件転送の項目を表示するかどうかを設定します。",
    645: "集計表示に即時応答の項目を表示するかどうかを設定します。",
    647: "お待たせの応答を集計表示するかどうか、詳細を表示するかどうかを設定します。",
    648: "お待たせの放棄を集計表示するかどうか、詳細を表示するかどうかを設定します。",
    649: "応答専用の項目を集計表示するかどうかを設定します。",
    650: "通話・全回線話中の項目を集計表示するかどうかを設定します。",
}


def row(**kw):
    return [kw.get(f) for f in FIELDS]


def main():
    rows = []
    unit_items = [(1, "ボイスワープ　転送", 0, None), (1, "ボイスワープ　無音検出", 0, None),
                  (1, "ボイスワープ　無応答時転送先", 0, ""), (1, "無条件転送時のL-Tスルー設定", 0, None),
                  (2, "リモートメンテ　オープンコード", 0, "")]
    for n, (order, kind, value, data) in enumerate(unit_items, start=1):
        rows.append(row(fldSetType=1, fldSetNo=n, fldOrder=order, fldValue=value, fldData=data,
                        fldTransName1="" if n == 3 else None, fldkind=kind, fldTipText=TIPS.get(("setno", n))))
    setno = 6
    for family, code, kind, value in UNIT:
        rows.append(row(fldSetType=family, fldSetNo=setno, fldOrder=code, fldValue=value, fldkind=kind or None,
                        fldTipText=TIPS.get(code)))
        setno += 1
    for line in range(1, 25):
        board = (line - 1) // 6 + 1
        for k, (code, kind, value) in enumerate(LINE_GRID, start=1):
            rows.append(row(fldSetType=2, fldSetNo=100 + 34 * (line - 1) + k, fldOrder=code, fldLineNo=line,
                            fldLineBoard=board, fldValue=value, fldkind=kind if line == 1 else None,
                            fldTipText=TIPS.get(code) if line == 1 else None))
    rows.append(row(fldSetType=3, fldSetNo=1014, fldOrder=540, fldValue=0, fldTEL1="", fldTEL2="", fldTEL3="",
                    fldTransName1="", fldTransName2="", fldTransName3="", fldTransNo1=255, fldTransNo2=255,
                    fldTransNo3=255, fldCall1To2=0, fldCall2To3=0, fldkind="待機時ダイヤルイン　呼出先",
                    fldTipText=TIPS.get(540)))
    rows.append(row(fldSetType=1, fldSetNo=1058, fldOrder=651, fldValue=1,
                    fldkind="フッキング転送回線切断タイミング",
                    fldItem="0：転送にてダイヤル後切断、1or255：転送応答後に切断",
                    fldTipText="この登録は、RUD-9286本体のLINEバージョンが1.03以降の場合に有効となり、"
                               "それ以前のバージョンでは登録に関わらず1.2秒の固定動作となります。"))
    rows.append(row(fldSetType=1, fldSetNo=1059, fldOrder=652, fldValue=150, fldkind="転送応答後の切断時間",
                    fldItem="0～1.2秒"))
    for line in range(1, 25):
        board = (line - 1) // 6 + 1
        first = line == 1
        rows.append(row(fldSetType=2, fldSetNo=1059 + line, fldOrder=653, fldLineNo=line, fldLineBoard=board,
                        fldValue=0, fldkind="受話器下ろし確定設定" if first else None,
                        fldItem="0:設定「7」に従う、1:0.1秒固定" if first else None,
                        fldTipText="「0.1秒固定」にすると、「7.受話器下ろし確定時間」の設定に関係なく、"
                                   "T1,T2が受話器を下ろしたと判定する時間が0.1秒に固定されます。" if first else None))
    for line in range(1, 25):
        board = (line - 1) // 6 + 1
        first = line == 1
        rows.append(row(fldSetType=2, fldSetNo=1083 + line, fldOrder=654, fldLineNo=line, fldLineBoard=board,
                        fldValue=0, fldkind="TEL-LINE接続動作" if first else None,
                        fldItem="0:そのまま切替、1:100ms、2:200ms、3:300ms、4:400ms、5:500ms" if first else None,
                        fldTipText="IVRが応答していない状態で受話器上げされた場合、IVRがLINE閉塞してから切替を行うか、"
                                   "そのまま切替を行うかを設定します。100ms～500msの値を設定すると、"
                                   "その時間LINE閉塞後に切替します。" if first else None))
    for i, (code, kind, value) in enumerate(LINE_OTHER):
        for line in range(1, 25):
            rows.append(row(fldSetType=2, fldSetNo=1200 + 24 * i + line, fldOrder=code, fldLineNo=line,
                            fldLineBoard=(line - 1) // 6 + 1, fldValue=value,
                            fldkind=kind if line == 1 and kind else None,
                            fldTipText=TIPS.get(code) if line == 1 else None))
    for line in range(1, 25):
        rows.append(row(fldSetType=7, fldSetNo=1400 + line, fldOrder=560, fldLineNo=line,
                        fldLineBoard=(line - 1) // 6 + 1, fldValue=1 if line <= 6 else 0, fldShukeiGroup=1,
                        fldkind="集計グループ" if line == 1 else None,
                        fldTipText=TIPS.get(560) if line == 1 else None))
    write("tblSetting", rows)


def cell(v):
    if v is None:
        return ""
    if v == "":
        return '""'
    return str(v).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def write(table, rows, fields=FIELDS):
    path = os.path.join(os.path.dirname(__file__), "..", "data", "rows", table + ".tsv")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\t".join(fields) + "\n")
        for r in rows:
            f.write("\t".join(cell(v) for v in r) + "\n")


if __name__ == "__main__":
    main()
