#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (valid inputs of each reader) into fuzz/corpus/.
The image target's seeds come from the target itself (RUD_FUZZ_SEEDS); tools/fuzz.sh makes them."""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    d = os.path.join(ROOT, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def cp932():
    put("cp932", "kanji", bytes([20]) + "日本語の転送先ﾃｽﾄ①".encode("cp932"))
    put("cp932", "field", bytes([12]) + "受付".encode("cp932") + b"\0\0\xff\xff")
    put("cp932", "ascii", bytes([8]) + b"Work.dat")


def settings():
    def name(s):
        b = s.encode("cp932")
        return bytes([len(b)]) + b

    head = name("Database") + name("Password") + name("abc") + name("Setting") + name("Port")
    put("settings", "cp932", head + b"\0" + "[Setting]\r\nPort=60060\r\nName=受付\r\n[Database]\r\nPassword=x\r\n".encode("cp932"))
    put("settings", "utf8", head + b"\0" + "\ufeff[Setting]\nPort = \"1\"\n; note\n[setting]\nPort=2\n".encode("utf-8"))
    put("settings", "nofile", head + b"\1")


def s2(address, data):
    body = bytes([len(data) + 4, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF]) + bytes(data)
    return ("S2" + (body + bytes([~sum(body) & 0xFF])).hex().upper() + "\r\n").encode()


def srecord():
    windows = [(0xF90000, b"ZEZ9286-MAIN"), (0x0E8000, b"ZEZ9286-LINE"), (0xFB0000, b"ZEZ9286-RP"), (0xFB0000, b"ZEZ9286-REMOT")]
    for kind, (first, ident) in enumerate(windows):
        text = b"S0030000FC\r\n" + s2(first, b"\x01\x00\x00" + ident) + s2(first + 0x100, range(32)) + b"S804000000FB\r\n"
        put("srecord", "program%d" % kind, bytes([kind]) + text)
    # Damaged files: a record whose checksum does not match, a file cut inside a record.
    first, ident = windows[0]
    good = b"S0030000FC\r\n" + s2(first, b"\x01\x00\x00" + ident) + s2(first + 0x100, range(32)) + b"S804000000FB\r\n"
    third = good.index(b"S2", good.index(b"S2") + 2)
    bad_sum = bytearray(good)
    bad_sum[third + 10] ^= 1
    put("srecord", "damaged-checksum", bytes([0]) + bytes(bad_sum))
    put("srecord", "damaged-cut", bytes([0]) + good[:third + 20])
    # Cut one character into a record; NULs inside a record.
    put("srecord", "damaged-cut-after-s", bytes([0]) + good[:third + 1])
    nuls = bytearray(good)
    nuls[third + 12:third + 20] = bytes(8)
    put("srecord", "damaged-nul", bytes([0]) + bytes(nuls))
    # A page of NULs from a line start, as a crash leaves it, in a longer program; the end record cut
    # before its checksum.
    longer = b"S0030000FC\r\n" + s2(first, b"\x01\x00\x00" + ident)
    longer += b"".join(s2(first + 0x100 + 16 * k, [k] * 16) for k in range(200)) + b"S804000000FB\r\n"
    at = 0
    for _ in range(129):
        at = longer.index(b"\n", at) + 1
    page = bytearray(longer)
    page[at:at + 4096] = bytes(4096)
    put("srecord", "damaged-nul-page", bytes([0]) + bytes(page))
    put("srecord", "damaged-cut-end", bytes([0]) + good[:good.index(b"S804") + 10])
    # Line ends: CR alone, with and without the header; a LF file whose LF became VT (two records on
    # a line); records reaching past either end of the window and one ending on its last address; a
    # byte count below 4.
    put("srecord", "cr-line-ends", bytes([0]) + good.replace(b"\r\n", b"\r"))
    put("srecord", "cr-line-ends-no-header", bytes([0]) + good[good.index(b"S2"):].replace(b"\r\n", b"\r"))
    lf = good.replace(b"\r\n", b"\n")
    third_lf = lf.index(b"S2", lf.index(b"S2") + 2)
    put("srecord", "damaged-joined", bytes([0]) + lf[:third_lf - 1] + b"\v" + lf[third_lf:])
    end = good.index(b"S804")
    put("srecord", "window-edges", bytes([0]) + good[:end] + s2(first - 8, [0x55] * 16) + s2(first + 0x2FFF8, [0x77] * 16)
        + s2(first + 0x2FFF0, [0x66] * 16) + good[end:])
    put("srecord", "damaged-byte-count", bytes([0]) + good[:third] + b"S203F90000FF\r\n" + good[third:])
    # A data record's "S2" read as "R2"; count records, one right and one short; text lines that hold
    # "S" and a digit.
    put("srecord", "damaged-record-start", bytes([0]) + good[:third] + b"R" + good[third + 1:])
    put("srecord", "count-records", bytes([0]) + good[:third] + b"S5030001FB\r\n" + good[third:end] + b"S5030001FB\r\n" + good[end:])
    put("srecord", "text-lines", bytes([0]) + b"Sample S1 file\r\n" + good[:third] + b"; see S2 records below\r\n" + good[third:])


def ulaw_wav(samples, fact=True, extra=b""):
    fmt = struct.pack("<HHIIHHH", 7, 1, 8000, 8000, 1, 8, 0)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if fact:
        body += b"fact" + struct.pack("<II", 4, len(samples))
    body += extra + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wave():
    put("wave", "ulaw", ulaw_wav(bytes((i * 37) & 0xFF for i in range(1600))))
    put("wave", "nofact", ulaw_wav(bytes(512), fact=False, extra=b"LIST" + struct.pack("<I", 3) + b"abc\0"))


TAG = b"RUD-9286 LAN"


def answer(code, fileno=None, count=None, data=b"", ivr=b"001", close=0):
    info = ivr + bytes(2048 - len(ivr))
    f = TAG + b"\0" + b"\0\0" + bytes([code, close]) + info
    if code in (0xB1, 0xB2, 0xB3):
        f += struct.pack("<HH", fileno, count) + data + bytes(16384 - len(data))
    return f  # the target sets the length field and appends the sum (flag 1)


def chunk(frame, ticks=0, fix=True):
    return bytes([(1 if fix else 0) | (ticks << 2)]) + struct.pack("<H", len(frame)) + frame


def image_block(n):
    return b"RUD-9286DAT" + bytes([0x30 + n]) + b"100" + b"\xff" * 64


def lan():
    keep, ok = answer(0x02), answer(0xF0)
    rx = bytes([0]) + chunk(keep) + chunk(ok)
    for n in range(1, 5):
        rx += chunk(answer(0xB1, n, 4, image_block(n)))
    put("lan", "image-receive", rx + chunk(ok))
    tally = rx + chunk(ok) + bytes([0x80, 1]) + chunk(keep) + chunk(ok)
    rec = bytes(15) + bytes([2]) + bytes(64)
    tally += chunk(answer(0xB2, 1, 2, rec)) + chunk(answer(0xB2, 2, 2, rec)) + chunk(ok)
    put("lan", "tally-receive", tally)
    put("lan", "image-send", bytes([3]) + chunk(keep) + chunk(ok) + chunk(ok) * 4 + chunk(ok))
    put("lan", "busy", bytes([1]) + chunk(keep) + chunk(answer(0xF2)) + chunk(answer(0xFF, close=1), 3))


def ivrlist():
    text = ("[IVRNo]\r\nIVR1=001\r\nIVR2=002\r\nIVR3=003\r\n[IVRName]\r\nIVR1=本社\r\nIVR2=支店\r\n"
            "[LANUse]\r\nIVR1=1\r\nIVR2=0\r\nIVR3=1\r\n[IP]\r\nIVR1=192.168.1.10\r\nIVR3=10.0.0.1\r\n"
            "[Port]\r\nIVR1=60060\r\n[Auto]\r\nIVR1=1\r\n")
    put("ivrlist", "cp932", text.encode("cp932"))
    put("ivrlist", "utf8", b"\xef\xbb\xbf" + text.replace("\r\n", "\n").encode("utf-8"))


def card():
    put("card", "data", b"\0")
    put("card", "message", b"\1")
    put("card", "data-patch", b"\0" + struct.pack("<IB", 600, 4) + b"\x00\x01\x02\x03")
    put("card", "message-patch", b"\1" + struct.pack("<IB", 544, 8) + b"\x10" * 8)


def ivd():
    # Keyed and plain databases are made by tools/fuzz.sh with the sqlcipher tool; these are the rest.
    put("ivd", "empty", b"")
    put("ivd", "header-only", b"SQLite format 3\0" + bytes(84))


TALLY_BLOCK = 16384


def tally_header(traffic=0, unfinished=False):
    """A raw tally file's header: lines 1-4 in groups 1 and 2, two destinations, selection and trees on."""
    h = bytearray(TALLY_BLOCK)
    h[0:12] = b"RUD-9286DAT4"
    if unfinished:
        h[18] = 0xFF
    for line in range(1, 5):
        h[742 + line - 1] = 1
        h[512 + line - 1] = 1 if line <= 2 else 2
    for g, name in ((1, "受付"), (2, "営業")):
        b = name.encode("cp932")
        h[3072 + 20 * (g - 1):3072 + 20 * g] = b + b"\xff" * (20 - len(b))
    for d, tel in ((1, b"\x3a\x12\xff"), (2, b"\x03\x45\x6f")):
        h[1636 + 9 * (d - 1):1636 + 9 * d] = tel + b"\xff" * (9 - len(tel))
    h[1129], h[1130], h[1131], h[1134] = 1, 1, 1, 1
    h[718] = 1        # selection pattern 1
    h[739] = h[740] = 1  # trees 1 and 2
    h[766] = traffic
    return bytes(h)


def tally_record(start, end, seq):
    """One period record: BCD stamps (yy mm dd weekday hh mm ss) and counters made from seq."""
    def bcd(v):
        return ((v // 10) << 4) | (v % 10)

    r = bytearray(TALLY_BLOCK)
    for off, (y, mo, d, wd, hh, mi) in ((16, start), (24, end)):
        r[off:off + 7] = bytes([bcd(y), bcd(mo), bcd(d), wd, bcd(hh), bcd(mi), 0])
    for line in range(1, 5):
        for k in range(32):
            struct.pack_into("<i", r, 1792 + 168 * (line - 1) + 4 * k, (seq * 7 + line * 3 + k) % 40)
    for d in range(3):
        for i in range(20):
            struct.pack_into("<i", r, 5824 + 104 * d + 4 * i, (seq + d + i) % 9)
    for i in range(91):
        struct.pack_into("<i", r, 168 + 4 * i, (seq + i) % 5)
    struct.pack_into("<i", r, 896, seq)
    struct.pack_into("<ii", r, 128, 3600, seq)
    return bytes(r)


def tally():
    # First byte: the period (hour, day, week, month, extra); bit 7 an upper-case last letter.
    hours = b"".join(tally_record((26, 12, 13, 1, h, 0), (26, 12, 13, 1, h + 1, 0), h) for h in (9, 10, 11))
    put("tally", "hour", bytes([0]) + tally_header() + hours)
    put("tally", "day", bytes([1]) + tally_header(traffic=1) + tally_record((26, 12, 13, 1, 0, 0), (26, 12, 14, 2, 0, 0), 4))
    put("tally", "extra", bytes([0x84]) + tally_header() + tally_record((26, 12, 13, 1, 9, 0), (26, 12, 13, 1, 12, 0), 5))
    put("tally", "header-only", bytes([2]) + tally_header())
    put("tally", "unfinished", bytes([3]) + tally_header(unfinished=True))
    put("tally", "cut", bytes([1]) + b"RUD-9286DAT4" + bytes(100))


MAIN_NS = b'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'


def sheet_xml(rows, extra_before=b"", extra_after=b""):
    return (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet ' + MAIN_NS +
            b' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">' + extra_before +
            b"<sheetData>" + rows + b"</sheetData>" + extra_after + b"</worksheet>")


def workbook():
    # First byte: what is done besides the append (prefetch, fill, border, hidden columns,
    # alignment, finish); then the sheet, shared strings and styles, separated by NUL.
    sst = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst ' + MAIN_NS.decode() +
           ' count="3" uniqueCount="3"><si><t>受付</t></si><si><t xml:space="preserve"> 計 </t></si>'
           '<si><r><t>rich</t></r><r><rPr><b/></rPr><t>text</t></r><rPh sb="0" eb="1"><t>ﾌﾘ</t></rPh></si></sst>').encode()
    rows = (b'<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>&lt;head&amp;&gt;</t></is></c></row>'
            b'<row r="2" spans="1:4"><c r="A2"><v>1.5</v></c><c r="B2" t="s"><v>1</v></c><c r="C2"><f>A2*2</f><v>3</v></c>'
            b'<c r="D2" t="b"><v>1</v></c><c r="E2" t="e"><v>#REF!</v></c></row>'
            b'<row r="4"><c r="A4" t="s"><v>2</v></c><c r="C4" t="str"><f>"x"&amp;A2</f><v>x1.5</v></c></row>')
    put("workbook", "plain", bytes([0]) + sheet_xml(rows) + b"\0" + sst)
    styles = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<styleSheet ' + MAIN_NS + b'>'
              b'<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy/mm/dd"/></numFmts>'
              b'<fonts count="1"><font><sz val="11"/><name val="MS Gothic"/></font></fonts>'
              b'<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>'
              b'<fill><patternFill patternType="solid"><fgColor indexed="34"/></patternFill></fill></fills>'
              b'<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>'
              b'<border><left style="thin"/><right/><top/><bottom style="double"/><diagonal/></border></borders>'
              b'<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              b'<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
              b'<xf numFmtId="164" fontId="0" fillId="2" borderId="1" xfId="0" applyFill="1" applyBorder="1"/>'
              b'<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment horizontal="center"/></xf>'
              b'</cellXfs></styleSheet>')
    styled = (b'<row r="1" s="2" customFormat="1"><c r="A1" s="2" t="inlineStr"><is><t>title</t></is></c></row>'
              b'<row r="3"><c r="A3" s="1"><v>46000</v></c><c r="B3" s="1"/><c r="C3"><v>-0.25</v></c></row>')
    put("workbook", "styled", bytes([2 | 4 | 8 | 16]) +
        sheet_xml(styled, b'<dimension ref="A1:C3"/><cols><col min="1" max="3" width="12" style="1" customWidth="1"/>'
                  b'<col min="6" max="6" width="8" hidden="1"/></cols>',
                  b'<mergeCells count="1"><mergeCell ref="A1:C1"/></mergeCells>') + b"\0\0" + styles)
    # Extensions a spreadsheet program writes in the styles: other namespaces, extension blocks.
    extended = (styles.replace(b'<styleSheet ' + MAIN_NS, b'<styleSheet ' + MAIN_NS +
                               b' xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
                               b' xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" mc:Ignorable="x14ac"')
                .replace(b'<fonts count="1">', b'<fonts count="1" x14ac:knownFonts="1">')
                .replace(b'</styleSheet>', b'<dxfs count="0"/><tableStyles count="0"/><extLst><ext uri="{EB79DEF2-80B8-43e5-95BD-54CBDDF9020C}"'
                         b' xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">'
                         b'<x14:slicerStyles defaultSlicerStyle="SlicerStyleLight1"/></ext></extLst></styleSheet>'))
    put("workbook", "styled-extensions", bytes([2 | 16]) + sheet_xml(styled) + b"\0\0" + extended)
    # Comments and CDATA send the sheet past the fast row scanner to the full XML reader.
    odd = (b'<row r="1"><!-- edited by hand --><c r="A1" t="inlineStr"><is><t><![CDATA[a<b]]></t></is></c>'
           b'<c r="B1" t="inlineStr"><is><r><t>x</t></r><r><t>y</t></r></is></c></row>'
           b'<row r="2"><c r="A2" t="inlineStr"><is><t>_x0007_bell</t></is></c><c><v>7</v></c></row>')
    put("workbook", "hand-edited", bytes([1 | 32]) + sheet_xml(odd))
    put("workbook", "empty", bytes([32]) + sheet_xml(b""))


RTAG = b"RUD-9286 RMT"


def remote_answer(code, act=4, fileno=0, count=4, data=b"", close=0):
    """An answer without its sum: the target sets the length field and appends the sum (flag 1)."""
    f = bytearray(315 if code != 0xB1 else 18453)
    f[0:12] = RTAG
    f[12] = 0x1B
    f[15], f[16], f[19] = code, close, act
    f[308:311] = b"100"
    if code == 0xB1:
        struct.pack_into("<HH", f, 2065, fileno, count)
        f[2069:2069 + len(data)] = data
    return bytes(f)


def remote():
    ok, keep, busy = remote_answer(0xF0), remote_answer(0x02), remote_answer(0xF1)
    up = chunk(ok, 1) + chunk(keep, 1)
    rx = up + bytes([0x80, 0]) + chunk(keep, 1) + chunk(busy, 1) + chunk(ok, 1)
    for n in range(1, 5):
        rx += chunk(remote_answer(0xB1, fileno=n, data=image_block(n)), 1)
    put("remote", "image-receive", rx + chunk(ok, 1))
    put("remote", "image-send", up + bytes([0x80, 7]) + chunk(keep, 1) + chunk(ok, 1) * 5)
    put("remote", "modem-program", up + bytes([0x80, 11]) + chunk(keep, 1) + chunk(ok, 1) * 8 + chunk(busy, 1) + chunk(ok, 1))
    put("remote", "info-and-close", up + bytes([0x80, 1]) + chunk(keep, 1) + chunk(busy, 1) + chunk(ok, 1) +
        chunk(remote_answer(0x02, close=1), 1) + bytes([0x80, 5]) + chunk(keep, 1) + chunk(ok, 1))
    # An answer cut in pieces, and one whose sum is wrong.
    whole = bytearray(ok)
    struct.pack_into("<H", whole, 13, len(ok) + 2)
    whole += struct.pack("<H", sum(whole) & 0xFFFF)
    bad = bytes(whole[:-1]) + bytes([whole[-1] ^ 1])
    put("remote", "pieces", chunk(bytes(whole[:10]), 0, False) + chunk(bytes(whole[10:200]), 0, False) +
        chunk(bytes(whole[200:]), 1, False) + chunk(keep, 1) + chunk(bad, 1, False))
    put("remote", "refused", chunk(remote_answer(0xF4), 1))


if __name__ == "__main__":
    for f in (cp932, settings, srecord, wave, lan, ivrlist, card, ivd, tally, workbook, remote):
        f()
    sys.exit(0)
