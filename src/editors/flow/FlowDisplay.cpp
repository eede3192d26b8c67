/*
 * Turns the working data of one call-flow page into the visibility, caption, tag and colour of its
 * boxes. computeFlowDisplay has a Refresh start from designedStates, apply the rules of the page
 * to its own copy and hand that copy back; the shared layout is only read. On the transfer and
 * hold pages the in-use rule runs before the rules that repaint single boxes, because those
 * overwrite its result and read the flags it leaves behind. effectivelyVisible is a separate step
 * on the result, since hiding a group does not change the states of the boxes inside it.
 */
#include "editors/flow/FlowDisplay.h"

namespace flow {

namespace {

// Message arrays and the designed Index of the boxes that the rules of pages 0-2 address.
struct TransferPage {
    const char *array;
    const char *suffix; // of the branch frames and the ring-back note
    int answerCountItem, transCountItem, ringToneItem, repeatItem, intervalItem;
    // These are box numbers within the message array, not channels: on page 0 ch211 is 4, so
    // channel 211 is the box cmdMessage_Sentaku_4.
    int ch3, ch211, ch215, ch226, ch214, ch5;
    bool keeps214WithVoiceWarp;
};

// Indexed directly by page, so the rows must stay in the order 0, 1, 2. The box numbers must agree
// with those FlowLayout.cpp gives the same channels.
constexpr TransferPage kTransferPages[3] = {
    {"cmdMessage_Sentaku", "Sentaku", 106, 107, 110, 111, 112, 2, 4, 8, 14, 9, 12, true},
    {"cmdMessage_Tree", "Tree", 305, 309, 312, 313, 314, 21, 24, 16, 2, 0, 17, true},
    {"cmdMessage_Direct", "Direct", 206, 207, 209, 210, 211, 21, 24, 16, 0, 7, 17, false},
};

const char *messageArray(int page)
{
    switch (page) {
    case 0:
    case 1:
    case 2:
        return kTransferPages[page].array;
    case 4:
        return "cmdMessage_CS";
    case 5:
        return "cmdMessage_Outou";
    default:
        return nullptr;
    }
}

// Tells which channels useRule may repaint. Channels 215 and 226 are left out because transferPage
// decides their boxes from the guidance marks.
bool inChannelSet(int page, int ch)
{
    if ((ch >= 1 && ch <= 5) || (ch >= 209 && ch <= 214))
        return true;
    if (page == 0 || page == 1)
        return ch == 250;
    if (page == 4)
        return ch == 238 || ch == 251;
    return false;
}

class Refresh {
public:
    // m_s is computed from m_layout, so m_layout must stay declared before it. The data is held by
    // reference and has to outlive the object.
    Refresh(int page, const FlowData &data) : m_page(page), m_data(data), m_layout(flowPage(page)), m_s(designedStates(m_layout)) {}

    BoxStates run()
    {
        if (m_page >= 0 && m_page <= 2)
            transferPage(kTransferPages[m_page]);
        else if (m_page == 4)
            csPage();
        else if (m_page == 5)
            outouPage();
        return m_s;
    }

private:
    static QString key(const char *name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name), QString::number(index)); }
    // operator[] adds a default state for a new key, which is how cmdMessage and lblAllow_1,
    // absent from the layout, enter the result of page 4.
    void show(const QString &k, bool on) { m_s[k].visible = on; }
    void face(const QString &k) { m_s[k].buttonFace = true; }
    void inUse(const QString &k, const QString &caption)
    {
        BoxState &b = m_s[k];
        b.buttonFace = false;
        b.back = kInUseColour;
        b.caption = caption;
    }
    // The caption of channel 5 for the hold-music rules ("転送先" removed only).
    QString holdMusicCaption() const { return messageCaption(5, m_data.messages.value(5).name, false); }

    // Step U.
    void useRule()
    {
        // The walk goes over boxes and not over channels, because several boxes may share a
        // channel: boxes 2 and 4 of page 4 both carry 5.
        const char *array = messageArray(m_page);
        const bool halfWidth = m_page == 0 || m_page == 1 || m_page == 4;
        for (const BoxDef &b : m_layout.boxes) {
            if (b.kind != BoxKind::Message || b.name != QLatin1String(array))
                continue;
            const int ch = b.tag.toInt();
            const auto row = m_data.messages.constFind(ch);
            // A channel the data lacks leaves its box as designed.
            if (row == m_data.messages.constEnd() || !inChannelSet(m_page, ch))
                continue;
            if (m_page == 4 && ch == 238)
                m_238InUse = row->use;
            if (row->use) {
                inUse(b.key(), messageCaption(ch, row->name, halfWidth));
                if (ch == 214 && m_page <= 2)
                    m_214InUse = true;
            } else {
                // An unused channel loses only its colour; the designed caption stays.
                face(b.key());
            }
        }
    }

    void pair(const QString &shown, const QString &hidden)
    {
        show(shown, true);
        show(hidden, false);
    }

    void transferPage(const TransferPage &p)
    {
        const int c = m_data.connectType;
        const QString ch5 = key(p.array, p.ch5), ch214 = key(p.array, p.ch214);
        const QString note = QStringLiteral("lblRingTone_%1").arg(QLatin1String(p.suffix));
        const bool hooking = c == 4 || c == 5;
        // Hiding here survives the later rules: useRule changes colour and caption only, and T6
        // does not show the note again when hooking is set.
        if (hooking) { // step C
            show(ch5, false);
            show(ch214, false);
            show(note, false);
        }
        useRule();
        // A missing setting leaves its branch as designed.
        if (const auto n = m_data.value(p.answerCountItem)) { // T2
            const QString re = QStringLiteral("fraReSel_%1").arg(QLatin1String(p.suffix)), notRe = QStringLiteral("fraNotReSel_%1").arg(QLatin1String(p.suffix));
            // Below 2 the ending frame replaces the loop, and the loop's message loses the colour
            // useRule may have given it.
            if (*n >= 2) {
                pair(re, notRe);
            } else {
                pair(notRe, re);
                face(key(p.array, p.ch3));
            }
        }
        if (const auto n = m_data.value(p.transCountItem)) { // T3
            const QString re = QStringLiteral("fraReTrans_%1").arg(QLatin1String(p.suffix)), notRe = QStringLiteral("fraNotReTrans_%1").arg(QLatin1String(p.suffix));
            if (*n >= 2) {
                pair(re, notRe);
            } else {
                pair(notRe, re);
                face(key(p.array, p.ch211));
            }
        }
        const auto ringTone = m_data.value(p.ringToneItem);
        // T4
        if (!m_data.guide.anyCall())
            face(key(p.array, p.ch215));
        // A missing ring-tone setting counts as 0 here, whereas T5 and T6 are skipped for it
        // altogether.
        if (!m_data.guide.anyArrival() || ringTone.value_or(0) == 0)
            face(key(p.array, p.ch226));
        if (!ringTone)
            return;
        // A missing value becomes -1, which matches neither the 1 of T5 nor the 2 of T6.
        const int repeat = m_data.value(p.repeatItem).value_or(-1);
        if (*ringTone == 0) { // T5
            show(note, false);
            // An empty optional does not equal 0, so a missing interval takes the else branch.
            // That branch marks the hold music in use even if the row of channel 5 says otherwise.
            if (m_data.value(p.intervalItem) == 0 && repeat == 1 && m_214InUse)
                face(ch5);
            else
                inUse(ch5, holdMusicCaption());
        } else { // T6
            if (!hooking)
                show(note, true);
            // On page 0 with voice warp on and item 111 at 2, the 214 box keeps what useRule gave
            // it. On page 2 the flag is false, so the box always turns to button face here.
            if (!(p.keeps214WithVoiceWarp && m_data.voiceWarp && repeat == 2))
                face(ch214);
            face(ch5);
        }
    }

    void csPage()
    {
        useRule();
        if (const auto tally = m_data.value(413)) { // H2
            const bool on = *tally != 0;
            // The reference is finished with before show() below adds new keys, since an insertion
            // may invalidate references into a QHash.
            BoxState &incoming = m_s[key("cmdSetting", 40)];
            incoming.caption = on ? QStringLiteral("トラフィック集計設定") : QStringLiteral("着信設定");
            incoming.tag = on ? QStringLiteral("413") : QStringLiteral("403");
            // A nonzero tally swaps the upper and lower parts for the short route in
            // fraScrollFlow2_4, and the base band takes the lower part's colour.
            m_s[key("fraScrollBase", 4)].back = on ? m_s[key("fraScrollFlow2", 3)].back : kBaseColour;
            for (const QString &k : {key("FlowLine_CS", 0), key("fraScrollFlow1", 6), key("fraScrollFlow2", 3), QStringLiteral("cmdMessage"),
                                     key("lblAllow", 1)})
                show(k, !on);
            show(key("fraScrollFlow2", 4), on);
        }
        if (const auto mode = m_data.value(401)) { // H3
            const bool selective = *mode != 0;
            show(QStringLiteral("fraCSSentaku"), selective);
            m_s[key("lblFlowPart", 10)].caption = selective ? QStringLiteral("【選択】") : QStringLiteral("【呼出】");
            show(key("lblFlowPart", 11), selective);
            show(key("lineSeparator", 7), selective);
            // Without selection the upper band takes the lower band's colour and its heading
            // already reads 【呼出】, so the second heading is hidden.
            m_s[key("fraScrollFlow1", 6)].back = selective ? kFlow1Colour : m_s[key("fraScrollFlow2", 3)].back;
        }
        const auto after = m_data.value(412);
        // Any other value leaves the designed choice standing, which is fraAfterHold.
        if (after && *after >= 0 && *after <= 2) { // H4
            show(QStringLiteral("fraAfterHold"), *after == 0);
            show(QStringLiteral("fraAfterOriginal"), *after == 1);
            show(QStringLiteral("fraAfterRepeat"), *after == 2);
        }
        const auto second = m_data.value(411); // H5
        // The two channel 5 boxes of this page are decided here and in H7, replacing what useRule
        // gave them.
        if (after == 1) // H6
            inUse(key("cmdMessage_CS", 4), holdMusicCaption());
        else
            face(key("cmdMessage_CS", 4));
        // With 411 at 0 and 412 at 1 the box is in use only while channel 238 is not.
        if ((second && *second != 0) || (after == 1 && !m_238InUse)) // H7
            inUse(key("cmdMessage_CS", 2), holdMusicCaption());
        else
            face(key("cmdMessage_CS", 2));
    }

    void outouPage()
    {
        if (const auto count = m_data.value(4)) { // A2
            // Only exactly 1 selects the end frame; 0 falls into the repeating branch just as 2
            // does.
            if (*count == 1)
                pair(QStringLiteral("fraNoRepeat_Outou"), QStringLiteral("fraRepeat_Outou"));
            else
                pair(QStringLiteral("fraRepeat_Outou"), QStringLiteral("fraNoRepeat_Outou"));
        }
        useRule();
    }

    int m_page;
    const FlowData &m_data;
    const PageLayout &m_layout;
    BoxStates m_s;
    // Both flags are set by useRule and stay false when the channel has no row, so read them only
    // after it has run.
    bool m_214InUse = false;
    bool m_238InUse = false;
};

} // namespace

QString messageCaption(int channel, const QString &name, bool halfWidthVoiceWarp)
{
    QString n = name;
    n.remove(QStringLiteral("転送先"));
    if (halfWidthVoiceWarp)
        n.replace(QStringLiteral("ボイスワープ"), QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ"));
    return QString::number(channel) + QStringLiteral("ch　") + n;
}

BoxStates designedStates(const PageLayout &layout)
{
    BoxStates s;
    for (const BoxDef &b : layout.boxes)
        s.insert(b.key(), BoxState{b.visible, b.caption, b.tag, b.back, false});
    return s;
}

BoxStates computeFlowDisplay(int page, const FlowData &data)
{
    BoxStates s = Refresh(page, data).run();
    if (page != 4) {
        s.remove(QStringLiteral("cmdMessage"));
        s.remove(QStringLiteral("lblAllow_1"));
    }
    return s;
}

bool effectivelyVisible(const PageLayout &layout, const BoxStates &states, const QString &key)
{
    QString k = key;
    // The limit of eight levels ends the walk even if parents formed a loop. A key without a state
    // hides nothing, and a key unknown to the layout has no parent to follow.
    for (int depth = 0; depth < 8 && !k.isEmpty(); ++depth) {
        const auto it = states.constFind(k);
        if (it != states.constEnd() && !it->visible)
            return false;
        const BoxDef *b = layout.find(k);
        k = b ? b->parent : QString();
    }
    return true;
}

} // namespace flow
