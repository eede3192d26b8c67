/*
 * Lays out the six call-flow pages as lists of boxes and links, and works out the route of a link
 * between two boxes. Each page function drives a Builder, whose calls append to one PageLayout,
 * and take() then moves that layout out. Boxes are tied together by text keys: parents, link ends
 * and the display rules name a box by its key, so renumbering a box means changing all those
 * places. Calls that use lastLabel() depend on order, as it names the label added last. flowPage
 * builds the pages once and shares them.
 */
#include "editors/flow/FlowLayout.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace flow {

namespace {

// Columns of a page: the loop back to the selection on the left, the main column, the repeated
// transfer and the messages of failure on the right.
enum Col { L, M, R, LM, MR };
// Row n starts at 30 + 28n and a box is 22 high, which leaves 6 pixels between rows; a link
// between neighbouring rows has to fit in that gap.
constexpr int kTop = 30;
constexpr int kPitch = 28;
constexpr int kBoxHeight = 22;

// Gives page coordinates, whatever group the box later lies in. A span includes the gaps between
// its rows: cell(M, 1) is at 144, 58 and 210 by 22, and with two rows the height is 22 + 28 = 50.
QRect cell(Col c, int row, int rows = 1)
{
    int x = 8, w = 124;
    switch (c) {
    case L:
        break;
    case M:
        x = 144, w = 210;
        break;
    case R:
        x = 366, w = 186;
        break;
    case LM:
        // From the left edge of L to the right edge of M: 144 + 210 - 8 = 346. The widths of the
        // joined columns have to follow any change to the single ones.
        w = 346;
        break;
    case MR:
        x = 144, w = 408;
        break;
    }
    return QRect(x, kTop + row * kPitch, w, kBoxHeight + (rows - 1) * kPitch);
}

// A part spans whole rows of the page.
QRect band(int firstRow, int lastRow)
{
    // The band reaches 4 pixels beyond its first and last row. band(2, 10) starts at y 82 and is 8
    // * 28 + 30 = 254 high, so its last pixel is 335, while a band from row 11 starts at 334.
    return QRect(2, kTop + firstRow * kPitch - 4, kPageSize.width() - 4, (lastRow - firstRow) * kPitch + kBoxHeight + 8);
}

QString u(const char *s) { return QString::fromUtf8(s); }

// Collects a page through chained calls. Since C++17 the object of a chained call is evaluated
// before the arguments, so b.lastLabel() inside a chain already sees a label added earlier in the
// same statement.
class Builder {
public:
    explicit Builder(int page) { m_layout.page = page; }

    Builder &title(const char *text)
    {
        // The page number serves as the Index, so the title's key differs from page to page.
        add(BoxKind::Heading, "lblFlowType", m_layout.page, {}, text, QRect(8, 4, 300, 22), {});
        return *this;
    }
    Builder &part(const char *name, int index, int firstRow, int lastRow, const QColor &colour, bool visible = true, const char *caption = "")
    {
        // A part has no parent, so the walk up from a box inside it ends here.
        add(BoxKind::Part, name, index, {}, caption, band(firstRow, lastRow), {}, visible, colour);
        return *this;
    }
    Builder &frame(const char *name, Col c, int firstRow, int lastRow, const QString &parent, bool visible = true)
    {
        // A frame has no Index and is referred to by its bare name, such as fraReSel_Sentaku. Both
        // rows are included, hence the + 1: rows 4 to 7 make four rows, 106 pixels high.
        add(BoxKind::Frame, name, -1, {}, "", cell(c, firstRow, lastRow - firstRow + 1), parent, visible);
        return *this;
    }
    Builder &heading(int index, const char *text, int row, const QString &parent)
    {
        // The Index runs on across the pages, from 0 on page 0 to 14 on page 5, and is given by
        // hand.
        add(BoxKind::Heading, "lblFlowPart", index, {}, text, cell(L, row), parent);
        return *this;
    }
    Builder &msg(const char *array, int index, int tag, const char *caption, Col c, int row, const QString &parent,
                 bool visible = true)
    {
        // The channel travels as text in the tag and the in-use rule turns it back into a number,
        // so it must stay purely numeric. The caption is the designed one, which that rule may
        // replace.
        add(BoxKind::Message, array, index, QString::number(tag), caption, cell(c, row), parent, visible, kInUseColour);
        return *this;
    }
    Builder &setting(int index, int tag, const char *caption, Col c, int row, const QString &parent, bool visible = true)
    {
        // Settings may share a tag, as cmdSetting_11 and cmdSetting_7 both carry 108 on page 0, so
        // only the Index tells them apart.
        add(BoxKind::Setting, "cmdSetting", index, QString::number(tag), caption, cell(c, row), parent, visible, kSettingColour);
        return *this;
    }
    Builder &touroku(int index, const char *caption, Col c, int row, const QString &parent, bool visible = true)
    {
        add(BoxKind::Touroku, "cmdTouroku", index, {}, caption, cell(c, row), parent, visible, kTourokuColour);
        return *this;
    }
    // Short labels carry a page-wide running Index of their own.
    Builder &label(const char *text, Col c, int row, const QString &parent, int width = 0)
    {
        QRect r = cell(c, row);
        if (width > 0)
            r.setWidth(width);
        // The Index depends on call order: a label inserted earlier renames those after it. Links
        // should therefore take the name from lastLabel() and not spell it out.
        add(BoxKind::Label, "lblFlowText", m_labels++, {}, text, r, parent);
        return *this;
    }
    // A pair of small labels side by side in the left column, up to the main column: how the
    // destination answered, beside the step that follows that answer.
    Builder &answerLabels(const char *left, const char *right, int row, const QString &parent)
    {
        // With L at 8 and M at 144, the left label covers x 4 to 65 and the right one 68 to 141,
        // two pixels short of the main column. The separate counter keeps these pairs from
        // changing what lastLabel() returns.
        const QRect r = cell(L, row);
        add(BoxKind::Label, "lblAnswer", m_answers++, {}, left, QRect(r.left() - 4, r.top(), 62, r.height()), parent);
        add(BoxKind::Label, "lblAnswer", m_answers++, {}, right, QRect(r.left() + 60, r.top(), cell(M, row).left() - r.left() - 62, r.height()), parent);
        return *this;
    }
    // width > 0: narrower than the column, so that the text breaks where it should.
    Builder &note(const char *name, const char *text, Col c, int row, int rows, const QString &parent, int width = 0)
    {
        QRect r = cell(c, row, rows);
        if (width > 0)
            r.setWidth(width);
        add(BoxKind::Note, name, -1, {}, text, r, parent);
        return *this;
    }
    Builder &line(const char *name, int index, const QRect &r, const QString &parent)
    {
        // A line may lie between rows, so its rectangle comes ready made and not from cell().
        add(BoxKind::Line, name, index, {}, "", r, parent);
        return *this;
    }
    Builder &link(const QString &from, const QString &to, const QString &group = {}, bool arrow = true)
    {
        // The ends are not checked against the boxes, so a link may be added before its boxes, and
        // a misspelt key is not noticed here. The group is the key of the frame or part the link
        // belongs to, or empty for none.
        m_layout.links.push_back({from, to, group, false, arrow});
        return *this;
    }
    // Links along a column, each box to the next.
    Builder &chain(std::initializer_list<QString> keys, const QString &group = {})
    {
        QString prev;
        for (const QString &k : keys) {
            // The first key has no predecessor, so three keys give two links and a single key
            // gives none.
            if (!prev.isEmpty())
                link(prev, k, group);
            prev = k;
        }
        return *this;
    }
    // Needs at least one label; before that it would give lblFlowText_-1. Store the result if
    // another label is added before it is used.
    QString lastLabel() const { return QStringLiteral("lblFlowText_%1").arg(m_labels - 1); }

    // The three parts of a transfer page, the incoming setting, and the greeting, the general
    // guidance and the selection-number setting that open the selection part.
    Builder &transferOpening(const char *title, const char *array, int firstHeading, std::array<int, 2> incoming, std::array<int, 2> greeting,
                             std::array<int, 2> select, int lowerLastRow)
    {
        const int page = m_layout.page;
        const QString base = QStringLiteral("fraScrollBase_%1").arg(page), up = QStringLiteral("fraScrollFlow1_%1").arg(page);
        // this-> is needed because the parameter title hides the method of the same name. Each
        // pair is Index, then tag: {25, 101} makes cmdSetting_25 with tag 101. No links are added
        // here, as each page chains its main column itself.
        return this->title(title)
            .part("fraScrollBase", page, 1, 1, kBaseColour)
            .part("fraScrollFlow1", page, 2, 10, kFlow1Colour)
            .part("fraScrollFlow2", page, 11, lowerLastRow, kFlow2Colour)
            .heading(firstHeading, "【着信】", 1, base)
            .setting(incoming[0], incoming[1], "着信設定", M, 1, base)
            .heading(firstHeading + 1, "【選択】", 2, up)
            .msg(array, greeting[0], 1, "1ch　挨拶", M, 2, up)
            .msg(array, greeting[1], 2, "2ch　総合案内", M, 3, up)
            .setting(select[0], select[1], "選択番号設定", M, 4, up);
    }

    // The loop back to the selection after a wrong input (3ch), or its end, as two branch frames.
    Builder &reselect(const char *suffix, const char *array, int ch3, int answerSetting, int selectSetting, int firstRow, int lastRow,
                      const QString &parent)
    {
        // The first and last row should be those of the selection and answer settings in the main
        // column. On page 0 these are rows 4 and 7, so the loop leaves row 7 to the left, rises to
        // the 3ch box and returns level into row 4. The two frames share the last row and only the
        // loop is designed visible; the refresh swaps them by the answer count.
        const QString re = QStringLiteral("fraReSel_%1").arg(QLatin1String(suffix)), notRe = QStringLiteral("fraNotReSel_%1").arg(QLatin1String(suffix));
        const QString answer = QStringLiteral("cmdSetting_%1").arg(answerSetting), box = QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(ch3);
        frame(qPrintable(re), L, firstRow, lastRow, parent)
            .msg(array, ch3, 3, "3ch　選択繰返し", L, firstRow, re)
            .label("誤入力", L, lastRow - 1, re)
            .link(answer, box, re)
            .link(box, QStringLiteral("cmdSetting_%1").arg(selectSetting), re)
            .frame(qPrintable(notRe), L, lastRow, lastRow, parent, false)
            .label("繰返し終了", L, lastRow, notRe);
        // The last label is now 繰返し終了, inside the ending frame, and the group ties the link to
        // that same frame.
        return link(answer, lastLabel(), notRe);
    }
    // The transfer count, then the retried transfer (211ch) or its end, as two branch frames.
    Builder &retransfer(const char *suffix, const char *array, int ch211, int countSetting, int countTag, int row, const QString &parent)
    {
        // The count setting goes one row above the row passed in, and both branch frames take that
        // row itself: with 6 the count is on row 5. As the frames cover the same place, one must
        // be hidden whenever the other is shown, which pair() in the display rules takes care of.
        const QString re = QStringLiteral("fraReTrans_%1").arg(QLatin1String(suffix)), notRe = QStringLiteral("fraNotReTrans_%1").arg(QLatin1String(suffix));
        const QString count = QStringLiteral("cmdSetting_%1").arg(countSetting);
        setting(countSetting, countTag, "転送動作回数", R, row - 1, parent)
            .frame(qPrintable(re), R, row, row, parent)
            .msg(array, ch211, 211, "211ch　転送繰返し案内", R, row, re)
            .link(count, QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(ch211), re)
            .frame(qPrintable(notRe), R, row, row, parent, false)
            .label("次転送先なし", R, row, notRe);
        return link(count, lastLabel(), notRe);
    }
    // The lower part of a transfer page: calling guidance, the transfer setting, hold music and
    // the transfer message, arrival guidance, then the talk; no answer and busy on the right.
    Builder &transferPart(const char *suffix, const char *array, std::array<int, 6> ch, int setIndex, int setTag, int row,
                          const QString &parent)
    {
        // ch lists box numbers in the order 215, 5, 214, 226, 209, 210. That is not the order of
        // kTransferPages, yet both must name the same boxes: on page 0 the list 8, 12, 9, 14, 11,
        // 10 makes channel 214 box 9, as the table there has it. The main column fills six rows,
        // from row to row + 5.
        const auto box = [array](int i) { return QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(i); };
        const QString set = QStringLiteral("cmdSetting_%1").arg(setIndex);
        msg(array, ch[0], 215, "215-225ch　呼出案内", M, row, parent)
            .setting(setIndex, setTag, "転送中設定", M, row + 1, parent)
            .msg(array, ch[1], 5, "5ch　保留音", M, row + 2, parent)
            .msg(array, ch[2], 214, "214ch　転送中案内", M, row + 3, parent)
            .msg(array, ch[3], 226, "226-236ch　着信案内", M, row + 4, parent)
            .label("通話", M, row + 5, parent);
        // Names the talk label while it is still the last one; 次転送先あり takes that place further
        // down.
        const QString talk = lastLabel();
        chain({box(ch[0]), set, box(ch[1]), box(ch[2]), box(ch[3]), talk})
            .msg(array, ch[4], 209, "209ch　不応答案内", R, row + 2, parent)
            .msg(array, ch[5], 210, "210ch　話中案内", R, row + 3, parent)
            .link(set, box(ch[4]))
            // No answer or busy with a further destination: that one is called next.
            .label("次転送先あり", R, row, parent)
            .link(lastLabel(), box(ch[0]), parent)
            // How the destination answered: on the unit's own lines the arrival guidance is
            // played first; through a PBX or the carrier the talk starts at once.
            .answerLabels("一般応答", "ﾀﾞｲﾔﾙｲﾝ応答", row + 4, parent)
            .answerLabels("ﾌｯｷﾝｸﾞ応答", "ﾎﾞｲｽﾜｰﾌﾟ応答", row + 5, parent);
        // The member owns the bytes, so the pointer handed to note() stays valid throughout that
        // call.
        m_noteName = QStringLiteral("lblRingTone_%1").arg(QLatin1String(suffix)).toLatin1();
        return note(m_noteName.constData(), "※リングバックトーンが　 送出されます。", L, row + 2, 2, parent);
    }
    // Moves the layout out, so this has to be the last call on a builder.
    PageLayout take() { return std::move(m_layout); }

private:
    void add(BoxKind kind, const char *name, int index, const QString &tag, const char *caption, const QRect &r,
             const QString &parent, bool visible = true, const QColor &back = {})
    {
        // Every box is made here, and the list keeps the order of the calls. Captions are decoded
        // as UTF-8, while names pass through Latin-1 and must stay plain ASCII.
        BoxDef b;
        b.kind = kind;
        b.name = QLatin1String(name);
        b.index = index;
        b.tag = tag;
        b.caption = u(caption);
        b.rect = r;
        b.parent = parent;
        b.visible = visible;
        b.back = back;
        m_layout.boxes.push_back(b);
    }
    PageLayout m_layout;
    int m_labels = 0;
    int m_answers = 0;
    QByteArray m_noteName;
};

// Builds the key of an indexed box. It has to match the text BoxDef::key() gives, or parents and
// links will not find the box.
QString k(const char *name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name), QString::number(index)); }
QString k(const char *name) { return QLatin1String(name); }

// The lower part ends at row 17, so the note on row 18 lies below it and has no parent.
// cmdTouroku_9, cmdSetting_7 and message box 13 are designed hidden, and the refresh has no rule
// that shows them; it may still recolour box 13, whose channel 250 is in its set.
PageLayout sentakuPage()
{
    Builder b(0);
    const QString up = k("fraScrollFlow1", 0), low = k("fraScrollFlow2", 0);
    const char *a = "cmdMessage_Sentaku";
    // The last chain of this statement runs down the main column across both parts, from the
    // incoming setting to the 215 box, where the links of transferPart take over.
    b.transferOpening("選択転送フロー", a, 0, {25, 101}, {0, 1}, {2, 103}, 17)
        .touroku(2, "選択転送1-20", M, 5, up)
        .msg(a, 3, 6, "6-25ch　選択転送案内", M, 6, up)
        .setting(6, 106, "応答動作回数", M, 7, up)
        .reselect("Sentaku", a, 2, 6, 2, 4, 7, up)
        .retransfer("Sentaku", a, 4, 5, 107, 6, up)
        .msg(a, 7, 213, "213ch　転送先不出案内", R, 7, up)
        .msg(a, 5, 212, "212ch　転送先未確定案内", R, 8, up)
        .msg(a, 6, 4, "4ch　終了案内", R, 9, up)
        .label("切断", R, 10, up)
        .chain({k(a, 7), k(a, 5), k(a, 6), b.lastLabel()})
        .heading(2, "【転送】", 11, low)
        .transferPart("Sentaku", a, {8, 12, 9, 14, 11, 10}, 11, 108, 11, low)
        .touroku(9, "第1～第3転送先", L, 11, low, false)
        .setting(7, 108, "呼出時間設定", L, 12, low, false)
        .msg(a, 13, 250, "250ch　ﾎﾞｲｽﾜｰﾌﾟ呼出案内", L, 16, low, false)
        .note("lblInvalidPath_Sentaku", "※点線は無効な経路を示しています。", LM, 18, 1, {})
        .chain({k("cmdSetting", 25), k(a, 0), k(a, 1), k("cmdSetting", 2), k("cmdTouroku", 2), k(a, 3), k("cmdSetting", 6), k(a, 8)});
    return b.take();
}

// Three guidance boxes carry the tag 27, a channel outside the set of the in-use rule, so they
// keep their designed look. They push the answer setting down to row 9, and the loop therefore
// spans rows 4 to 9. The lower part reaches row 19 to hold the five-row caution that starts on row
// 15.
PageLayout treePage()
{
    Builder b(1);
    const QString up = k("fraScrollFlow1", 1), low = k("fraScrollFlow2", 1);
    const char *a = "cmdMessage_Tree";
    b.transferOpening("ツリー転送フロー", a, 3, {1, 301}, {18, 19}, {3, 303}, 19)
        .touroku(6, "ツリー転送1, 2", M, 5, up)
        .msg(a, 3, 27, "27, 118ch　ツリー案内1", M, 6, up)
        .msg(a, 4, 27, "28-36, 119-127ch　ツリー案内2", M, 7, up)
        .msg(a, 5, 27, "37-117, 128-208ch　ツリー案内3", M, 8, up)
        .setting(4, 305, "応答動作設定", M, 9, up)
        .reselect("Tree", a, 21, 4, 3, 4, 9, up)
        .retransfer("Tree", a, 24, 8, 309, 5, up)
        .msg(a, 25, 213, "213ch　転送先不出案内", R, 6, up)
        .setting(9, 307, "音声案内送出設定", R, 7, up)
        .msg(a, 23, 4, "4ch　終了案内", R, 8, up)
        .msg(a, 22, 212, "212ch　転送先未確定案内", R, 9, up)
        .label("切断", R, 10, up)
        .chain({k(a, 25), k("cmdSetting", 9), k(a, 23), k(a, 22), b.lastLabel()})
        .heading(5, "【転送】", 11, low)
        .transferPart("Tree", a, {16, 17, 0, 2, 15, 14}, 12, 310, 11, low)
        .setting(10, 310, "呼出時間設定", L, 12, low, false)
        .msg(a, 1, 250, "250ch　ﾎﾞｲｽﾜｰﾌﾟ呼出案内", L, 16, low, false)
        .note("lblCaution_Tree",
              "※転送先が不応答や話中のため\r\n　 ツリー案内を繰返す場合は、\r\n　 転送直前に案内したツリー案内ch\r\n"
              "　 の送出から行います。\r\n　 上図はツリー案内1から転送した\r\n　 場合のフローです。",
              R, 15, 5, low)
        .chain({k("cmdSetting", 1), k(a, 18), k(a, 19), k("cmdSetting", 3), k("cmdTouroku", 6), k(a, 3), k(a, 4), k(a, 5),
                k("cmdSetting", 4), k(a, 16)});
    return b.take();
}

// Box numbers cannot be carried over from another page: box 0 is channel 226 here but channel 214
// on the tree page. There is no box for channel 250, in line with the in-use rule, which does not
// accept that channel on page 2.
PageLayout directPage()
{
    Builder b(2);
    const QString up = k("fraScrollFlow1", 2), low = k("fraScrollFlow2", 2);
    const char *a = "cmdMessage_Direct";
    b.transferOpening("ダイレクト転送フロー", a, 6, {13, 201}, {18, 19}, {14, 202}, 17)
        .touroku(7, "ダイレクト転送", M, 5, up)
        .msg(a, 20, 26, "26ch　ダイレクト転送案内", M, 6, up)
        .setting(16, 206, "応答動作回数", M, 7, up)
        .reselect("Direct", a, 21, 16, 14, 4, 7, up)
        .retransfer("Direct", a, 24, 15, 207, 6, up)
        .msg(a, 25, 213, "213ch　転送先不出案内", R, 7, up)
        .msg(a, 22, 212, "212ch　転送先未確定案内", R, 8, up)
        .msg(a, 23, 4, "4ch　終了案内", R, 9, up)
        .label("切断", R, 10, up)
        .chain({k(a, 25), k(a, 22), k(a, 23), b.lastLabel()})
        .heading(8, "【転送】", 11, low)
        .transferPart("Direct", a, {16, 17, 7, 0, 15, 14}, 18, 208, 11, low)
        .setting(17, 208, "呼出時間設定", L, 12, low, false)
        .note("lblInvalidPath_Direct", "※点線は無効な経路を示しています。", LM, 18, 1, {})
        .chain({k("cmdSetting", 13), k(a, 18), k(a, 19), k("cmdSetting", 14), k("cmdTouroku", 7), k(a, 20), k("cmdSetting", 16),
                k(a, 16)});
    return b.take();
}

// The page has neither parts nor message boxes, and the refresh has no rule for it, so it always
// appears as designed.
PageLayout muzyoukenPage()
{
    Builder b(3);
    b.title("無条件転送フロー").label("着信", M, 2, {});
    // Saved before the second label is added, because lastLabel() then names 通話.
    const QString in = b.lastLabel();
    b.touroku(1, "転送先", M, 4, {}).label("通話", M, 6, {});
    b.chain({in, k("cmdTouroku", 1), b.lastLabel()});
    return b.take();
}

// Two routes lie over each other from row 2 down: fraScrollFlow1_6 with fraScrollFlow2_3, designed
// visible, and the short fraScrollFlow2_4, designed hidden. Setting 413 picks one in the refresh.
// A box must have a part of its own route as ancestor to disappear with it; one without a parent,
// such as FlowLine_CS_0, has to be hidden by name.
PageLayout csPage()
{
    Builder b(4);
    const QString base = k("fraScrollBase", 4), up = k("fraScrollFlow1", 6), low = k("fraScrollFlow2", 3),
                  direct = k("fraScrollFlow2", 4);
    const char *a = "cmdMessage_CS";
    // QRect::bottom() is the last pixel inside a box, so FlowLine_CS_0 starts at 79 + 1 = 80 and
    // is 142 - 79 - 1 = 62 high, ending just above row 4. The three fraAfter frames share rows 11
    // and 12 of the left column, and each link from cmdSetting_45 into one of them carries that
    // frame as its group. The refresh picks the frame by setting 412.
    b.title("お待たせフロー")
        .part("fraScrollBase", 4, 1, 1, kBaseColour)
        .part("fraScrollFlow1", 6, 2, 3, kFlow1Colour, true, "本体応答～呼出")
        .part("fraScrollFlow2", 3, 4, 13, kFlow2Colour, true, "呼出先呼出")
        .part("fraScrollFlow2", 4, 2, 4, kFlow2Colour, false, "呼出先呼出")
        .heading(9, "【着信】", 1, base)
        .setting(40, 413, "着信設定", M, 1, base)
        .line("FlowLine_CS", 0, QRect(cell(M, 1).center().x(), cell(M, 1).bottom() + 1, 0, cell(M, 4).top() - cell(M, 1).bottom() - 1), {})
        .heading(10, "【選択】", 2, up)
        .frame("fraCSSentaku", MR, 2, 3, up)
        .msg(a, 0, 239, "239ch　選択呼出", M, 2, k("fraCSSentaku"))
        .setting(41, 405, "選択呼出設定", M, 3, k("fraCSSentaku"))
        .label("呼出番号入力", R, 2, k("fraCSSentaku"))
        .label("繰返番号入力", R, 3, k("fraCSSentaku"))
        .line("lineSeparator", 7, QRect(2, cell(M, 4).top() - 4, kPageSize.width() - 4, 0), {})
        .heading(11, "【呼出】", 4, low)
        .touroku(8, "呼出先設定", M, 4, low)
        .setting(39, 407, "呼出設定", M, 5, low)
        .setting(27, 410, "お待たせアラーム設定", M, 6, low)
        // The unit answers with the hold messages while the PBX keeps ringing the destinations.
        .note("lblPBXCall_CS", "※ＰＢＸにより呼出　 を継続します。", R, 7, 2, low, 112)
        .msg(a, 1, 237, "237ch　お待たせ第1", M, 7, low)
        .msg(a, 2, 5, "5ch　保留音", M, 8, low)
        .msg(a, 3, 238, "238ch　お待たせ第2", M, 9, low)
        .setting(45, 411, "お待たせ第2設定", M, 10, low)
        .chain({k("cmdTouroku", 8), k("cmdSetting", 39), k("cmdSetting", 27), k(a, 1), k(a, 2), k(a, 3), k("cmdSetting", 45)}, low)
        .frame("fraAfterHold", L, 11, 12, low)
        .msg(a, 5, 4, "4ch　終了案内", L, 11, k("fraAfterHold"), false)
        .label("開放", L, 12, k("fraAfterHold"))
        .link(k("cmdSetting", 45), b.lastLabel(), k("fraAfterHold"))
        .frame("fraAfterOriginal", L, 11, 12, low, false)
        .msg(a, 4, 5, "5ch　保留音", L, 11, k("fraAfterOriginal"))
        .link(k("cmdSetting", 45), k(a, 4), k("fraAfterOriginal"))
        .frame("fraAfterRepeat", L, 11, 12, low, false)
        .label("繰返し", L, 11, k("fraAfterRepeat"))
        .link(k("cmdSetting", 45), b.lastLabel(), k("fraAfterRepeat"))
        .label("通話", M, 12, low)
        .link(k("cmdSetting", 45), b.lastLabel(), low)
        .heading(12, "【呼出】", 2, direct)
        .touroku(11, "呼出先設定", M, 2, direct)
        .setting(44, 408, "呼出設定", M, 3, direct)
        .label("通話", M, 4, direct)
        .chain({k("cmdSetting", 40), k("cmdTouroku", 11), k("cmdSetting", 44), b.lastLabel()}, direct)
        .chain({k(a, 0), k("cmdSetting", 41)}, k("fraCSSentaku"));
    // Value boxes of the design, never shown.
    const std::array<std::tuple<int, int, const char *>, 13> values{{{19, 414, "TA機能　使用しない"},
                                                                      {20, 401, "着信ベル回数　３回"},
                                                                      {34, 0, "回線閉塞時間　２０分"},
                                                                      {21, 412, "繰返しダイヤル　９"},
                                                                      {22, 413, "受付ダイヤル　０"},
                                                                      {23, 409, "呼出時間(ﾎﾞｲｽﾜｰﾌﾟ)　１０秒"},
                                                                      {26, 410, "呼出時間(ﾀﾞｲﾔﾙｲﾝ)　１０秒"},
                                                                      {24, 411, "呼出時間(ﾌｯｷﾝｸﾞ)　１０秒"},
                                                                      {28, 406, "第２ﾒｯｾｰｼﾞﾀｲﾐﾝｸﾞ　５０秒"},
                                                                      {29, 407, "第2ﾒｯｾｰｼﾞ後　回線開放"},
                                                                      {36, 409, "呼出時間(ﾎﾞｲｽﾜｰﾌﾟ)　１０秒"},
                                                                      {38, 410, "呼出時間(ﾀﾞｲﾔﾙｲﾝ)　１０秒"},
                                                                      {37, 411, "呼出時間(ﾌｯｷﾝｸﾞ)　１０秒"}}};
    // Thirteen values fill rows 5 to 17, which puts the 251 box after the loop on row 18. They
    // have no parent, so their own visible flag is what hides them.
    int row = 5;
    for (const auto &[index, tag, caption] : values)
        b.setting(index, tag, caption, R, row++, {}, false);
    b.msg(a, 6, 251, "251ch　ﾎﾞｲｽﾜｰﾌﾟ呼出案内", R, row, {}, false);
    return b.take();
}

// The loop leaves cmdSetting_43 on row 5, passes the 繰返し label on row 4 and runs level into the
// 240 box. The end label stands beside the setting on row 5. The refresh shows one of the two
// frames by setting 4, and the links carry their frame as group.
PageLayout outouPage()
{
    Builder b(5);
    const char *a = "cmdMessage_Outou";
    b.title("応答専用フロー")
        .heading(13, "【着信】", 1, {})
        .setting(42, 1, "着信設定", M, 1, {})
        .heading(14, "【応答】", 3, {})
        .msg(a, 0, 1, "1ch　挨拶", M, 3, {})
        .msg(a, 1, 240, "240-249ch　応答専用案内", M, 4, {})
        .setting(43, 4, "応答設定", M, 5, {})
        .msg(a, 2, 4, "4ch　終了案内", M, 6, {})
        .label("切断", M, 7, {})
        .chain({k("cmdSetting", 42), k(a, 0), k(a, 1), k("cmdSetting", 43), k(a, 2), b.lastLabel()})
        .frame("fraRepeat_Outou", R, 4, 4, {})
        .label("繰返し", R, 4, k("fraRepeat_Outou"), 80)
        .link(k("cmdSetting", 43), b.lastLabel(), k("fraRepeat_Outou"))
        .link(b.lastLabel(), k(a, 1), k("fraRepeat_Outou"))
        .frame("fraNoRepeat_Outou", R, 5, 5, {}, false)
        .label("繰返し終了", R, 5, k("fraNoRepeat_Outou"), 80)
        .link(k("cmdSetting", 43), b.lastLabel(), k("fraNoRepeat_Outou"));
    const std::array<std::tuple<int, int, const char *>, 5> values{{{31, 1, "着信ベル　６回"},
                                                                     {30, 4, "内線ベル　着信中のみ"},
                                                                     {35, 5, "呼出時間　２０秒"},
                                                                     {32, 3, "繰り返し間隔　５秒"},
                                                                     {33, 4, "繰り返し　６回"}}};
    // The hidden values start below row 7, the last row the visible column uses.
    int row = 8;
    for (const auto &[index, tag, caption] : values)
        b.setting(index, tag, caption, R, row++, {}, false);
    return b.take();
}

} // namespace

// A linear search in which the first match wins. The pointer leads into boxes and holds only while
// that list is unchanged. nullptr means no such key, which ends the parent walk in
// effectivelyVisible.
const BoxDef *PageLayout::find(const QString &key) const
{
    for (const BoxDef &b : boxes)
        if (b.key() == key)
            return &b;
    return nullptr;
}

// The pages are built on the first call and kept until the program ends, so a caller may hold the
// reference, as Refresh does. The array position is the page number. A number outside the range is
// clamped: -1 gives page 0 and 9 gives page 5.
const PageLayout &flowPage(int page)
{
    static const std::array<PageLayout, 6> pages{sentakuPage(), treePage(), directPage(), muzyoukenPage(), csPage(), outouPage()};
    return pages[std::clamp(page, 0, 5)];
}

// Tries three shapes in turn: a vertical line if the boxes share x positions, a horizontal one if
// they share y positions, otherwise a path with one bend. right() and bottom() of a QRect are the
// last pixels inside, so the + 1 and - 1 put the ends just outside the boxes.
QVector<QPoint> linkPath(const QRect &from, const QRect &to)
{
    const int ox1 = std::max(from.left(), to.left()), ox2 = std::min(from.right(), to.right());
    if (ox1 <= ox2) {
        // The middle of the shared stretch, which matters when one box is narrower. From cell(M,
        // 1) to cell(M, 2) the stretch is 144 to 353, so x is 248 and the line runs from y 80 to
        // 85.
        const int x = (ox1 + ox2) / 2;
        if (from.bottom() < to.top())
            return {QPoint(x, from.bottom() + 1), QPoint(x, to.top() - 1)};
        return {QPoint(x, from.top() - 1), QPoint(x, to.bottom() + 1)};
    }
    const int oy1 = std::max(from.top(), to.top()), oy2 = std::min(from.bottom(), to.bottom());
    if (oy1 <= oy2) {
        // From cell(L, 4) to cell(M, 4) the shared stretch is 142 to 163, so y is 152 and the line
        // runs from x 132 to 143.
        const int y = (oy1 + oy2) / 2;
        if (from.right() < to.left())
            return {QPoint(from.right() + 1, y), QPoint(to.left() - 1, y)};
        return {QPoint(from.left() - 1, y), QPoint(to.right() + 1, y)};
    }
    // Leaves the side of the first box at half height and enters the second from above or below at
    // its centre. From cell(M, 12) to cell(R, 13) the points are (354, 376), (458, 376) and (458,
    // 393).
    const int y = from.center().y();
    const int sx = from.right() < to.left() ? from.right() + 1 : from.left() - 1;
    const int x = to.center().x();
    const int ey = from.bottom() < to.top() ? to.top() - 1 : to.bottom() + 1;
    return {QPoint(sx, y), QPoint(x, y), QPoint(x, ey)};
}

} // namespace flow
