/*
 * Decides whether a packed registration image may go to the device and puts the question that may
 * stand in its way. gfnfCheckBeforeSend reads the file, lets beforeSendVerdict work out a
 * SendVerdict from the image bytes and the device state, and only then shows a box, so the
 * decision itself does no input or output. Use flags and registered patterns are tested first;
 * only when they pass does a MessageCheck compare the channels the image asks for with the
 * recorded ones. The helpers read fixed offsets without a bounds test and rely on the size check
 * made before them.
 */
#include "registration/check/PreSend.h"

#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "common/mdlModelessMsg.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MsgBox.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcPreSend, "rud.registration.presend")

namespace {

constexpr int kImageSize = 65536;

// The cast keeps bytes from 128 up positive; with a signed char, mode 176 would come out as -80
// and match no branch.
int byteAt(const QByteArray &image, int offset) { return static_cast<quint8>(image.at(offset)); }

class MessageCheck {
public:
    MessageCheck(const SendDeviceState &state, SendVerdict &verdict) : m_state(state), m_verdict(verdict)
    {
        // Sized 257 so that a channel number is its own index; entry 0 stays unused.
        m_missing = QVector<bool>(257, false);
        // Set even when nothing turns out to be missing, so in debug mode NothingCh.txt is
        // rewritten and keeps no list from an earlier check.
        m_verdict.messageCheckRan = true;
        m_verdict.nothingCh.clear();
    }
    // A needed channel that is not recorded is missing.
    void need(int ch)
    {
        // Without recording flags from the device, a needed channel counts as missing whatever the
        // array holds.
        if (m_state.messageInfo && m_state.recorded[size_t(ch)])
            return;
        if (m_missing[ch])
            return;
        m_missing[ch] = true;
        m_any = true;
        m_verdict.nothingCh << QString::number(ch) + QStringLiteral("chがありません");
    }
    void finish(const QString &finding)
    {
        // The marks are copied here, so this call has to follow the last need; a channel added
        // later would reach nothingCh but not the question.
        if (m_any)
            m_verdict.question = SendQuestion{finding, m_missing};
    }

private:
    const SendDeviceState &m_state;
    SendVerdict &m_verdict;
    QVector<bool> m_missing;
    bool m_any = false;
};

// The nine channels 1-4, 209-213 of a kind's map, by the kind's bit.
void needNine(MessageCheck &c, const QByteArray &image, int offset, int bit)
{
    static const int kChannels[9] = {1, 2, 3, 4, 209, 210, 211, 212, 213};
    // Tests a bit, not the value 1, because the two trees share one map: a byte of 17 asks for the
    // channel in both trees, a byte of 16 only in the second.
    for (int i = 0; i < 9; ++i)
        if (byteAt(image, offset + i) & bit)
            c.need(kChannels[i]);
}

// A 25-byte message block: 5, 214, calling 1-11, arrival 1-11, and 250 unless the kind has none.
void needBlock(MessageCheck &c, const QByteArray &image, int offset, bool withVoiceWarp)
{
    if (byteAt(image, offset) == 1)
        c.need(5);
    if (byteAt(image, offset + 1) == 1)
        c.need(214);
    // For i = 3 the byte at offset + 4 stands for channel 217 and the byte at offset + 15 for
    // channel 228.
    for (int i = 1; i <= 11; ++i) {
        if (byteAt(image, offset + 1 + i) == 1)
            c.need(214 + i);
        if (byteAt(image, offset + 12 + i) == 1)
            c.need(225 + i);
    }
    if (withVoiceWarp && byteAt(image, offset + 24) == 1)
        c.need(250);
}

void checkModeMessages(int m, const QByteArray &image, const SendDeviceState &state, SendVerdict &verdict)
{
    MessageCheck c(state, verdict);
    if (m >= 1 && m <= 20) {
        needNine(c, image, 0x0416, 1);
        // One block per pattern: mode 1 reads from 0x0122, mode 2 from 0x013B, mode 20 from
        // 0x02FD.
        needBlock(c, image, 0x0122 + 25 * (m - 1), true);
        // Needed whatever the maps say: mode 1 needs channel 6, mode 20 channel 25.
        c.need(m + 5);
        c.finish(QStringLiteral("選択転送で必要なメッセージが録音されていません。"));
    } else if (m == 32) {
        needNine(c, image, 0x041F, 1);
        // Direct transfer: 5 and 214 at 0x0316/7, calling and arrival maps of 11 bytes each, no 250.
        QByteArray block(25, '\0');
        // The separate maps are laid out in the order needBlock expects, so the same channel
        // arithmetic serves here too.
        block[0] = image.at(0x0316);
        block[1] = image.at(0x0317);
        for (int i = 0; i < 11; ++i) {
            block[2 + i] = image.at(0x0318 + i);
            block[13 + i] = image.at(0x0323 + i);
        }
        needBlock(c, block, 0, false);
        c.need(26);
        c.finish(QStringLiteral("ダイレクト転送で必要なメッセージが\r\n録音されていません。"));
    } else if (m == 48 || m == 49) {
        const int t = m - 47;
        needNine(c, image, 0x0428, t == 1 ? 1 : 16);
        needBlock(c, image, 0x032E + 25 * (t - 1), true);
        // Entries 0-90 are channels 27-117 of the first tree, entries 91-181 channels 118-208 of
        // the second. A nonzero byte is enough here, while the blocks ask for exactly 1.
        for (int k = t == 1 ? 0 : 91; k <= (t == 1 ? 90 : 181); ++k)
            if (byteAt(image, 0x0360 + k) != 0)
                c.need(27 + k);
        c.finish(QStringLiteral("ツリー転送で必要なメッセージが録音されていません。"));
    } else if (m == 176) {
        static const int kChannels[6] = {4, 5, 237, 238, 239, 251};
        for (int i = 0; i < 6; ++i)
            if (byteAt(image, 0x0431 + i) == 1)
                c.need(kChannels[i]);
        c.finish(QStringLiteral("お待たせで必要なメッセージが録音されていません。"));
    } else if (m >= 192 && m <= 201) {
        if (byteAt(image, 0x0437) == 1)
            c.need(1);
        if (byteAt(image, 0x0438) == 1)
            c.need(4);
        // Mode 192 needs channel 240, mode 201 channel 249.
        c.need(239 + (m - 191));
        c.finish(QStringLiteral("応答専用で必要なメッセージが録音されていません。"));
    }
}

void checkTimerMessages(const QByteArray &image, const SendDeviceState &state, SendVerdict &verdict)
{
    MessageCheck c(state, verdict);
    // The map starts at 0x0023 for channel 1 and is read up to 0x011B for channel 249.
    for (int ch = 1; ch <= 249; ++ch)
        if (byteAt(image, 0x0022 + ch) == 1)
            c.need(ch);
    c.finish(QStringLiteral("年間タイマーで必要なメッセージが\r\n録音されていません。"));
}

// Leaves the channel marks unset, which tells these findings from those about recordings.
void ask(SendVerdict &v, const char *finding) { v.question = SendQuestion{QString::fromUtf8(finding), std::nullopt}; }

QByteArray readImage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads one byte past the expected size, so a file that is too long fails the callers' size
    // test instead of being cut to fit.
    return f.read(kImageSize + 1);
}

// NothingCh.txt: the missing channels, CR LF after each and one more, in code page 932.
void writeNothingChFile(const QStringList &lines)
{
    QSaveFile out(platform::appFile(QStringLiteral("NothingCh.txt")));
    if (!out.open(QIODevice::WriteOnly)) {
        qCWarning(lcPreSend) << "NothingCh.txt:" << out.errorString();
        return;
    }
    // The added empty entry gives the closing blank line: one missing channel is written as its
    // line and two line ends, an empty list as a single line end.
    QStringList all = lines;
    all << QString();
    out.write(platform::cp932::encode(all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    if (!out.commit())
        qCWarning(lcPreSend) << "NothingCh.txt:" << out.errorString();
}

} // namespace

SendVerdict beforeSendVerdict(const QByteArray &image, const SendDeviceState &state, int pcYear)
{
    SendVerdict v;
    if (image.size() != kImageSize)
        return v; // the caller refuses an unreadable image
    const int m = byteAt(image, 0x050D);
    bool use[8];
    for (int i = 0; i < 8; ++i)
        use[i] = byteAt(image, 0x043A + i) == 1;
    // Without voice response, selection, tree, direct and unconditional transfer are off.
    if (!use[0])
        use[1] = use[2] = use[3] = use[4] = false;
    // A device that does not answer calls has no operation mode to lose, so no question is raised.
    if (!state.responseMode)
        return v;
    // Under the annual timer the mode byte m is not consulted; this branch returns before the mode
    // tests.
    if (state.timerMode) {
        if (!use[7]) {
            ask(v, "年間タイマーが選択されていません。");
            return v;
        }
        checkTimerMessages(image, state, v);
        if (v.question || state.year == 0)
            return v;
        // With a PC year of 2024, device years 24 to 28 pass, while 23 and 29 raise the question.
        const int d = 2000 + state.year;
        if (d > pcYear + 4 || d < pcYear)
            ask(v, "無効な年間タイマー登録を送信しようとしています。");
        return v;
    }
    // In each branch the use flag is tested before the pattern and the recordings, so the operator
    // sees the most basic finding first. A mode outside the listed ranges raises no question.
    if (m >= 1 && m <= 20) {
        if (!use[1])
            ask(v, "選択転送が選択されていません。");
        else if (byteAt(image, 0x0442 + m - 1) != 1)
            ask(v, "選択転送で必要なパターンが登録されていません。");
        else
            checkModeMessages(m, image, state, v);
    } else if (m == 32) {
        if (!use[3])
            ask(v, "ダイレクト転送が選択されていません。");
        else
            checkModeMessages(m, image, state, v);
    } else if (m == 48 || m == 49) {
        if (!use[2])
            ask(v, "ツリー転送が選択されていません。");
        else if (byteAt(image, 0x0457 + m - 48) != 1)
            ask(v, "ツリー転送で必要なパターンが登録されていません。");
        else
            checkModeMessages(m, image, state, v);
    } else if (m >= 64 && m <= 163) {
        // This kind needs a registered destination but no recordings, so messageCheckRan stays
        // false.
        if (!use[4])
            ask(v, "無条件転送が選択されていません。");
        else if (byteAt(image, 0x4010 + (m - 64)) != 1)
            ask(v, "無条件転送で必要な転送先が登録されていません。");
    } else if (m == 176) {
        if (!use[5])
            ask(v, "お待たせが選択されていません。");
        else
            checkModeMessages(m, image, state, v);
    } else if (m >= 192 && m <= 201) {
        if (!use[6])
            ask(v, "応答専用が選択されていません。");
        else
            checkModeMessages(m, image, state, v);
    }
    return v;
}

bool answerLinesPresent(const QByteArray &image, const std::array<bool, 5> &boards)
{
    if (image.size() != kImageSize)
        return false;
    for (int line = 1; line <= 24; ++line)
        if (byteAt(image, 0xA730 + line - 1) != 0 && boards[size_t((line - 1) / 6 + 1)])
            return true;
    return false;
}

QString sendQuestionText(const QString &finding)
{
    return finding + QStringLiteral("\r\n送信すると装置が応答動作しなくなります。\r\n送信しますか？");
}

bool gfnfCheckBeforeSend(const QString &imagePath, const SendDeviceState &state)
{
    const QByteArray image = readImage(imagePath);
    if (image.size() != kImageSize) {
        qCWarning(lcPreSend) << "registration image unreadable:" << imagePath;
        gfniShowMsg(QStringLiteral("登録データを読み込めませんでした。"), platform::msgbox::Exclamation);
        return false; // an image that cannot be read is never sent
    }
    const SendVerdict v = beforeSendVerdict(image, state, platform::now().date().year());
    bool send = true;
    if (v.question) {
        QString prompt = sendQuestionText(v.question->finding);
        QString caption;
        // Only Yes lets the image go; another result of the box counts as a refusal.
        send = gfniModelessMsg(prompt, caption, platform::msgbox::Exclamation, MODELESS_YES_NO, false, v.question->missing)
            == platform::msgbox::IdYes;
    }
    if (v.messageCheckRan && gfDebugMode)
        writeNothingChFile(v.nothingCh);
    return send;
}

bool gfnfCheckAnswerLines(const std::array<bool, 5> &boards, const QString &imagePath)
{
    if (answerLinesPresent(readImage(imagePath), boards))
        return true;
    QString prompt = QStringLiteral("送信すると応答動作する回線が１つもなくなります。\r\n送信しますか？");
    QString caption;
    return gfniModelessMsg(prompt, caption, platform::msgbox::Exclamation, MODELESS_YES_NO, false) == platform::msgbox::IdYes;
}
