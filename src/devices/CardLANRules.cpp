/*
 * Turns mode numbers, link status values and error codes into the captions, state line, short
 * error texts and log words that screens show. The functions work on the arguments they are given
 * and keep nothing changeable between calls, so they need no order of calls. The largest decision
 * is the state line, which weighs the device's flags against the mode and also says whether a
 * transfer may start. Numbers a table does not know still give a defined result: a fallback
 * layout, the bare code or an empty string.
 */
#include "devices/CardLANRules.h"

#include "common/mdlHelpers.h"
#include "link/CardErrorTexts.h"

namespace devices {

namespace {
// Both are compared with a status masked by 0xF0, so the low four bits must stay zero.
// linkPhaseName spells out the same values, 16 as OPEN and 64 as DEFAULT; keep the two in step.
constexpr int kPhaseOpen = 16;
constexpr int kPhaseDefault = 64;
} // namespace

// The values fill ModeLayout by position, and the first four are all strings, so a swapped pair
// still compiles. The two write modes go back to the edit menu, the others to the top screen. An
// unknown mode gets the layout of CARDLAN_LAN_PROGRAM.
ModeLayout modeLayout(int mode)
{
    const QString toTop = QStringLiteral("トップ画面に戻ります。");
    const QString toEdit = QStringLiteral("編集メニュー画面に戻ります。");
    const QString read = QStringLiteral("登録データを読み込みます。");
    const QString write = QStringLiteral("登録データを書き込みます。");
    const QString program = QStringLiteral("プログラムを書き込みます。");
    const QString top = QStringLiteral("frmMain");
    const QString edit = QStringLiteral("frmEditMenu");
    switch (mode) {
    case CARDLAN_CARD_READ:
        return {QStringLiteral("登録カード読込"), read, toTop, top, 240};
    case CARDLAN_CARD_WRITE:
        return {QStringLiteral("登録カード書込"), write, toEdit, edit, 1080};
    case CARDLAN_CARD_PROGRAM:
        return {QStringLiteral("プログラム書込"), program, toTop, top, 240};
    case CARDLAN_LAN_READ:
        return {QStringLiteral("装置読込"), read, toTop, top, 240};
    case CARDLAN_LAN_WRITE:
        return {QStringLiteral("装置書込"), write, toEdit, edit, 1000};
    case CARDLAN_LAN_PROGRAM:
    default:
        return {QStringLiteral("バージョンアップ"), program, toTop, top, 240};
    }
}

// The result may be longer than the text: 13 characters become 12 plus three dots, 15 in all.
QString mfnvShortenText(const QString &text)
{
    if (text.size() < 13)
        return text;
    return text.left(12) + QStringLiteral("...");
}

bool isNameChar(QChar c)
{
    static const QString refused = QStringLiteral("\\/:,~;*?\"<>|");
    // The refused marks are themselves printable ASCII, so the range test below would accept them.
    if (refused.contains(c))
        return false;
    const char16_t u = c.unicode();
    // Single-byte in Shift-JIS: printable ASCII and the half-width katakana.
    return (u >= 0x20 && u <= 0x7E) || (u >= 0xFF61 && u <= 0xFF9F);
}

// Refused characters are dropped without counting towards the limit: with maxChars 3, "a/bcd"
// gives "abc". A limit of zero or less gives an empty name.
QString filterDeviceName(const QString &text, int maxChars)
{
    QString out;
    for (QChar c : text) {
        if (out.size() >= maxChars)
            break;
        if (isNameChar(c))
            out += c;
    }
    return out;
}

QString startYearText(int startYear)
{
    return startYear != 0 ? QString::number(startYear) + QStringLiteral("年") : QStringLiteral("----年");
}

// The period covers five years counting both ends, hence 4 is added and not 5.
QString endYearText(int startYear)
{
    return startYear != 0 ? QString::number(startYear + 4) + QStringLiteral("年") : QStringLiteral("----年");
}

// The first condition that holds decides the line, so the order of the branches is their priority.
// A device that is both operating and tallying is reported as operating. While the link is
// opening, closeFlag is not looked at and endConnection stays false. The blocking branches leave
// the defaults of StateLine: red text and no action.
StateLine decideState(int mode, const DeviceView &d, bool busy, bool disconnecting)
{
    const bool program = mode == CARDLAN_LAN_PROGRAM;
    StateLine s;
    if ((d.status & 0xF0) == kPhaseOpen)
        s.text = QStringLiteral("接続しています...");
    else if (d.closeFlag) {
        s.text = QStringLiteral("現在接続できません");
        s.endConnection = true;
    } else if (mode == CARDLAN_LAN_READ && !d.fileExists)
        s.text = QStringLiteral("装置内に登録データがありません");
    else if (d.operating)
        s.text = QStringLiteral("装置が操作中です");
    else if (d.tallying)
        s.text = QStringLiteral("装置が集計処理中です");
    else if (mode == CARDLAN_LAN_WRITE && !d.canWrite)
        s.text = QStringLiteral("登録データを書き込みできません");
    else if (busy)
        s.text = QStringLiteral("通信中です");
    else if (!program && mode == CARDLAN_LAN_READ && gfnfIsAlarmBlocking(d.alarmInfo, true, false))
        s.text = QStringLiteral("装置アラーム中です");
    else if (!program && mode == CARDLAN_LAN_WRITE && gfnfIsAlarmBlocking(d.alarmInfo, false, false))
        s.text = QStringLiteral("装置アラーム中です");
    else if (disconnecting) {
        s.text = QStringLiteral("切断します");
        s.colour = LineColour::Black;
    } else {
        // Every mode but CARDLAN_LAN_READ gets the write text, the program upgrade included. The
        // check that follows can take back actionEnabled alone; text, colour and clearBusy stay as
        // set here.
        s.text = mode == CARDLAN_LAN_READ ? QStringLiteral("読み込みできます") : QStringLiteral("書き込みできます");
        s.colour = LineColour::Blue;
        s.actionEnabled = true;
        s.clearBusy = true;
    }
    // Only an idle link to the registered device may be asked for a transfer.
    if (s.actionEnabled && ((d.status & 0xF0) != kPhaseDefault || d.reportedIvrNo != d.registeredIvrNo))
        s.actionEnabled = false;
    return s;
}

bool isTransferComplete(int answer, int progressNow, int progressTotal)
{
    // Without the test for zero, counters still at 0 of 0 would count as complete.
    return answer == 0xF0 && progressTotal != 0 && progressNow == progressTotal;
}

// 10049 and 10061 are the Winsock codes for an address not available and a connection refused.
// connectionTestErrorLine has its own table, so a new code has to be entered in both. Code 22
// shows as a bare number here but is a success there.
QString lanErrorShort(int code)
{
    switch (code) {
    case 17:
    case 19:
    case 20:
        return QStringLiteral("受信したデータが異常です");
    case 18:
        return QStringLiteral("接続できません");
    case 21:
        return QStringLiteral("装置番号が違います");
    case 10049:
        return QStringLiteral("無効なIPアドレスです");
    case 10061:
        return QStringLiteral("接続が拒否されました");
    default:
        return QStringLiteral("ErrorCode: ") + QString::number(code);
    }
}

QString cardErrorShort(int code) { return lanlink::cardErrorLine(code, lanlink::CardScreen::Registration); }

QString linkPhaseName(int status)
{
    // The low four bits are masked off, so 67 (0x43) still reads as DEFAULT. 96 and 112 have no
    // name and give an empty string.
    switch (status & 0xF0) {
    case 0:
        return QStringLiteral("NONE");
    case 16:
        return QStringLiteral("OPEN");
    case 32:
        return QStringLiteral("CLOSE");
    case 48:
        return QStringLiteral("GETINFO");
    case 64:
        return QStringLiteral("DEFAULT");
    case 80:
        return QStringLiteral("CHANGEMODE");
    case 128:
        return QStringLiteral("SENDTDATA");
    case 144:
        return QStringLiteral("RECEIVETDATA");
    case 160:
        return QStringLiteral("RECEIVESDATA");
    case 176:
        return QStringLiteral("RECEIVESDATAEX");
    case 192:
        return QStringLiteral("SENDMDATA");
    case 208:
        return QStringLiteral("SENDLDATA");
    case 224:
        return QStringLiteral("SENDRDATA");
    case 240:
        return QStringLiteral("ERROR");
    default:
        return QString();
    }
}

QString cardStatusName(int status)
{
    // Compared whole, unlike the link status: 33 gives an empty string here, while linkPhaseName
    // would reduce it to 32.
    switch (status) {
    case 0:
        return QStringLiteral("CantAction");
    case 16:
        return QStringLiteral("GetInfo");
    case 32:
        return QStringLiteral("StandBy");
    case 48:
        return QStringLiteral("Delete");
    case 64:
        return QStringLiteral("Write");
    case 112:
        return QStringLiteral("Format");
    default:
        return QString();
    }
}

QString connectionTestErrorLine(int code, const QString &registeredIvrNo, const QString &reportedIvrNo)
{
    switch (code) {
    case 17:
    case 19:
        return QStringLiteral("受信したデータが異常です。");
    case 18:
        return QStringLiteral("接続できません。");
    case 21:
        return QStringLiteral("装置番号が違います。入力内容：") + registeredIvrNo + QStringLiteral("　接続先：") + reportedIvrNo;
    case 22:
        // The device turned the connection down because it is busy, but it answered: the
        // connection itself works, which is what the test reports.
        return QStringLiteral("接続が成功しました。");
    case 10049:
        return QStringLiteral("無効なIPアドレスです。");
    case 10061:
        return QStringLiteral("接続が拒否されました。");
    default:
        return QStringLiteral("ErrorCode: ") + QString::number(code);
    }
}

// The last value is lanFileType, 192 to 194 for kinds 0 to 2. An unknown kind is treated as the
// main program.
ProgramKind programKind(int kind)
{
    switch (kind) {
    case 1:
        return {QStringLiteral("LineProgram"), QStringLiteral("Lineプログラムを選択して下さい。"), QStringLiteral("Line"), 193};
    case 2:
        return {QStringLiteral("R/PProgram"), QStringLiteral("R/Pプログラムを選択して下さい。"), QStringLiteral("R/P"), 194};
    case 0:
    default:
        return {QStringLiteral("MainProgram"), QStringLiteral("Mainプログラムを選択して下さい。"), QStringLiteral("Main"), 192};
    }
}

} // namespace devices
