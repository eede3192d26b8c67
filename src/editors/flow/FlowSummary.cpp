/*
 * Composes the explanatory texts for the boxes of the call-flow pages. readSummaryData() collects
 * the database values once, and settingSummary() then builds a text from them without further
 * queries. Its builder, Summary, starts with a header and appends a line per setting, skipping
 * settings whose row is missing. The hints for message and registration boxes are simpler and come
 * from the message comments or from fixed sentences.
 */
#include "editors/flow/FlowSummary.h"

#include "platform/Database.h"

#include <QStringList>

#include <functional>

namespace flow {

namespace {

const QString kBreak = QStringLiteral("\r\n");

using Choices = std::function<std::optional<QString>(std::optional<int>)>;

// "：する" for 1, else the other text.
Choices either(int value, const char *match, const char *other)
{
    // An empty value differs from any number and so gets the other text. The lambda keeps the bare
    // pointers, so match and other must be string literals or live as long as the result.
    return [=](std::optional<int> v) { return QString::fromUtf8(v == value ? match : other); };
}
// Only the listed values have a text; any other leaves the line out.
Choices listed(std::initializer_list<const char *> texts)
{
    QStringList t;
    for (const char *s : texts)
        t << QString::fromUtf8(s);
    return [t](std::optional<int> v) -> std::optional<QString> {
        // The value is the position in the list: with three texts, 2 gives the last one and 3
        // gives none.
        if (!v || *v < 0 || *v >= t.size())
            return std::nullopt;
        return t.at(*v);
    };
}

// One summary being built: the lines, each left out when its row is missing.
class Summary {
public:
    // The two breaks leave an empty line between the header and the first setting.
    Summary(const SummaryData &d, const char *header) : m_d(d), m_text(QString::fromUtf8(header) + kBreak + kBreak) {}

    const TensouRow *row(int item) const
    {
        // Null means that the item has no row. The pointer leads into the SummaryData and holds as
        // long as its items are not changed.
        const auto it = m_d.items.constFind(item);
        return it == m_d.items.constEnd() ? nullptr : &*it;
    }
    QString name(int item, const char *without) const
    {
        // The row is not checked here, so callers must first make sure that it exists.
        QString n = row(item)->name;
        // Cuts words that the header already says out of the setting's name, at every place they
        // occur.
        if (without)
            n.remove(QString::fromUtf8(without));
        return n;
    }
    // A row with a NULL value still gets its line, with nothing between the colon and the unit.
    static QString number(std::optional<int> v) { return v ? QString::number(*v) : QString(); }

    Summary &unit(int item, const char *unitText, const char *without = nullptr)
    {
        if (row(item))
            line(name(item, without) + QStringLiteral("：") + number(row(item)->value) + QString::fromUtf8(unitText));
        return *this;
    }
    Summary &count(int item, const char *without = nullptr) { return unit(item, "回", without); }
    Summary &seconds(int item, const char *without = nullptr) { return unit(item, "秒", without); }
    Summary &digits(int item) { return unit(item, "桁"); }
    Summary &secondsOrUnlimited(int item)
    {
        // Zero stands for no limit here. With 0 the line ends in "：無制限", with 30 in "：30秒"; a
        // missing row falls through to seconds(), which skips it.
        if (const TensouRow *r = row(item); r && r->value == 0)
            return line(r->name + QStringLiteral("：無制限"));
        return seconds(item);
    }
    Summary &choice(int item, const Choices &texts, const char *without = nullptr)
    {
        if (!row(item))
            return *this;
        // A line can be dropped for two reasons: the row is missing, or the chooser has no text
        // for its value.
        if (const auto t = texts(row(item)->value))
            line(name(item, without) + *t);
        return *this;
    }
    Summary &tel(int item)
    {
        if (row(item))
            line(name(item, nullptr) + QStringLiteral("：") + row(item)->tel);
        return *this;
    }
    // No destination leaves the line out, and 0 means the general one. Other numbers are looked up
    // in dests, where the telephone number replaces an empty name; a number not found there still
    // gives a line, with nothing after the colon.
    Summary &bell(std::optional<int> dest)
    {
        if (!dest)
            return *this;
        QString who;
        if (*dest == 0) {
            who = QStringLiteral("一般");
        } else if (const auto it = m_d.dests.constFind(*dest); it != m_d.dests.constEnd()) {
            who = it->first.isEmpty() ? it->second : it->first;
        }
        return line(QStringLiteral("ベル中呼出先：") + who);
    }
    Summary &line(const QString &l)
    {
        m_lines << l;
        return *this;
    }
    // A replacement over the whole text built so far.
    Summary &replace(const char *from, const char *to)
    {
        // Lines added later are not touched, so the position in the call chain matters: in case 2
        // the digits(105) line follows the replacement and keeps its wording.
        m_text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
        for (QString &l : m_lines)
            l.replace(QString::fromUtf8(from), QString::fromUtf8(to));
        return *this;
    }
    int lines() const { return int(m_lines.size()); }
    QString text(bool breakAtEnd) const
    {
        // The break at the end is added only if there is at least one line, so a summary without
        // settings ends with its header and the empty line.
        QString t = m_text + m_lines.join(kBreak);
        if (breakAtEnd && !m_lines.isEmpty())
            t += kBreak;
        return t;
    }

private:
    // Held by reference, so the data must outlive the builder; settingSummary() uses each builder
    // up before it returns.
    const SummaryData &m_d;
    QString m_text;
    QStringList m_lines;
};

const Choices kDoOrNot = either(1, "：する", "：しない");
// Anything but 0, a NULL value included, reads as the ring-back tone.
const Choices kRingTone = [](std::optional<int> v) { return QString::fromUtf8(v == 0 ? "：保留音" : "：リングバックトーン"); };
const Choices kRepeat = listed({"：しない", "：する", "：転送種別切替時"});

} // namespace

SummaryData readSummaryData(platform::Database &db)
{
    SummaryData d;
    d.items = readTensouRows(db);
    d.connectType = readConnectType(db);
    // Gives the first column of the first row, or nothing if there is no row or the column is
    // NULL.
    auto bell = [&db](const QString &sql) -> std::optional<int> {
        const auto rows = db.query(sql);
        if (rows.isEmpty() || rows.first().value(0).isNull())
            return std::nullopt;
        return rows.first().value(0).toInt();
    };
    d.sentakuBellDest = bell(QStringLiteral("SELECT fldTransNo1 FROM tblTransInfo WHERE fldGroupNo = 21 ORDER BY rowid LIMIT 1"));
    d.treeBellDest = bell(QStringLiteral("SELECT fldTransNo1 FROM tblTree WHERE fldGroupNo = 10 ORDER BY rowid LIMIT 1"));
    for (const auto &dest : {d.sentakuBellDest, d.treeBellDest}) {
        // Destination 0 needs no lookup because bell() has a fixed word for it; numbers outside 1
        // to 100 are not looked up either.
        if (!dest || *dest < 1 || *dest > 100)
            continue;
        const auto rows = db.query(QStringLiteral("SELECT fldName, fldTel FROM tblTransList WHERE fldTransNo = ?"), {*dest});
        if (!rows.isEmpty())
            d.dests.insert(*dest, {rows.first().value(0).toString(), rows.first().value(1).toString()});
    }
    return d;
}

std::optional<QString> settingSummary(int index, const SummaryData &d)
{
    // Index 0 has no summary at all, which the caller can tell apart from the empty string
    // returned for an index not listed below.
    if (index == 0)
        return std::nullopt;
    // A missing row and a NULL value both come out as nullopt, so the comparisons below treat them
    // alike.
    const auto v = [&d](int item) { return d.items.contains(item) ? d.items.value(item).value : std::nullopt; };
    switch (index) {
    case 25:
        return Summary(d, "着信に関する設定を行います。").count(101).choice(102, kDoOrNot).bell(d.sentakuBellDest).text(false);
    case 2:
        return Summary(d, "選択番号に関する設定を行います。")
            .seconds(103)
            .choice(104, either(0, "：挨拶から", "：選択転送案内から"))
            .replace("タイミング", "ﾀｲﾐﾝｸﾞ")
            .digits(105)
            .text(false);
    case 6:
        return Summary(d, "応答動作回数に関する設定を行います。").count(106).text(false);
    case 5:
        return Summary(d, "転送動作回数に関する設定を行います。").count(107).text(false);
    case 11:
        return Summary(d, "転送に関する設定を行います。")
            .secondsOrUnlimited(108)
            .secondsOrUnlimited(109)
            .choice(110, kRingTone)
            .choice(111, kRepeat)
            .seconds(112)
            .text(true);
    case 1:
        return Summary(d, "着信に関する設定を行います。").count(301).choice(302, kDoOrNot).bell(d.treeBellDest).text(false);
    case 3:
        return Summary(d, "選択番号に関する設定を行います。")
            .seconds(303, "選択番号")
            .choice(304, either(0, "：挨拶から", "：ﾂﾘｰ案内1から"), "選択番号")
            .replace("タイミング", "ﾀｲﾐﾝｸﾞ")
            .text(false);
    case 4:
        return Summary(d, "応答動作に関する設定を行います。").count(305).count(306).text(false);
    case 8:
        return Summary(d, "転送動作に関する設定を行います。").count(309).text(false);
    case 9:
        return Summary(d, "音声案内送出に関する設定を行います。")
            .count(307, "音声案内送出")
            .seconds(308, "音声案内送出")
            .replace("メッセージ", "MSG")
            .text(false);
    case 12:
        return Summary(d, "転送に関する設定を行います。")
            .secondsOrUnlimited(310)
            .secondsOrUnlimited(311)
            .choice(312, kRingTone)
            .choice(313, kRepeat)
            .seconds(314)
            .text(true);
    case 13:
        return Summary(d, "着信に関する設定を行います。").count(201).text(false);
    case 14: {
        Summary s(d, "選択番号に関する設定を行います。");
        s.seconds(202, "選択番号").choice(203, either(0, "：挨拶から", "：ダイレクト転送案内から"), "選択番号").replace("タイミング", "ﾀｲﾐﾝｸﾞ");
        // Connect type 3 adds items 204 and 205 and leaves off the break at the end; other types
        // stop after item 203 and end with the break.
        const bool modem = d.connectType == 3;
        if (modem)
            s.digits(204).tel(205);
        return s.text(!modem);
    }
    case 16:
        return Summary(d, "応答動作回数に関する設定を行います。").count(206).text(false);
    case 15:
        return Summary(d, "転送動作回数に関する設定を行います。").count(207).text(false);
    case 18:
        return Summary(d, "転送に関する設定を行います。")
            .secondsOrUnlimited(208)
            .choice(209, kRingTone)
            .choice(210, either(0, "：しない", "：する"))
            .seconds(211)
            .text(true);
    case 40: {
        // With item 413 at 1 the summary consists of that one line, and items 403 and 404 are not
        // shown. The match also proves that the row exists, as name() requires.
        if (v(413) == 1) {
            Summary s(d, "トラフィック集計機能に関する設定を行います。");
            s.line(s.name(413, nullptr) + QStringLiteral("：使用する"));
            return s.text(false);
        }
        Summary s(d, "着信に関する設定を行います。");
        s.count(403).choice(404, either(0, "：設定した回数", "：1回で応答"));
        // name() needs the row, hence the check. Any value other than 1 gets here, so a NULL also
        // reads as not used.
        if (s.row(413))
            s.line(s.name(413, nullptr) + QStringLiteral("：使用しない"));
        return s.text(true);
    }
    case 41:
        return Summary(d, "選択呼出に関する設定を行います。").tel(405).tel(406).text(true);
    case 39:
    // Both indexes share the time limits, while the choice of item 407 belongs to 39 alone. Item
    // 409 is left out when item 413 is 1.
    case 44: {
        Summary s(d, "呼出に関する設定を行います。");
        if (index == 39)
            s.choice(407, listed({"：呼出しない", "：お待たせ中の回線", "：最古着信のみ"}));
        s.secondsOrUnlimited(408);
        if (v(413) != 1)
            s.secondsOrUnlimited(409);
        return s.text(true);
    }
    case 27: {
        Summary s(d, "お待たせアラームに関する設定を行います。");
        s.choice(410, listed({"：使用しない", "：お待たせ第1開始時", "：お待たせ第1終了時", "：お待たせ第2開始時", "：お待たせ第2終了時"}),
                 "お待たせアラーム");
        // Value 0 ends without a break and 1 to 4 end with one. A missing or unlisted value adds
        // no line, so text() adds no break either.
        return s.text(v(410) != 0);
    }
    case 45: {
        Summary s(d, "お待たせ第2に関する設定を行います。");
        if (s.row(411)) {
            // 65535 is a marker and not a duration, so it gets words instead of a number of
            // seconds. loadFlowOptions() tests item 411 for the same value.
            if (v(411) == 65535)
                s.line(s.name(411, "お待たせ第２") + QStringLiteral("：切り替えた時"));
            else
                s.seconds(411, "お待たせ第２");
        }
        // Comparing the line counts shows whether item 412 produced a line, and the break at the
        // end is added only if it did not. With 411 = 30 and 412 = 1 there are two lines and no
        // final break; with 412 = 5 there is one line followed by a break.
        const int before = s.lines();
        s.choice(412, listed({"：回線切断", "：保留音送出", "：第1ﾒｯｾｰｼﾞ後を繰返し"}));
        return s.text(s.lines() == before);
    }
    case 42:
        return Summary(d, "着信に関する設定を行います。").count(1).choice(2, listed({"：呼出なし", "：応答まで呼出", "：応答中も呼出"})).seconds(3).text(false);
    case 43:
        return Summary(d, "応答に関する設定を行います。").count(4).seconds(5).text(false);
    default:
        return QString();
    }
}

// A number inside one of the ranges is described by the first and last message of that range: 10
// names messages 6 and 25, and 230 names 226 and 236. Other numbers name their own message, except
// 27, whose sentence is fixed. A message missing from the table leaves the brackets empty.
QString messageHint(int n, const QHash<int, MessageRow> &messages)
{
    if (n == 27)
        return QStringLiteral("「ツリー案内」の設定を行います。");
    const auto comment = [&messages](int ch) { return messages.value(ch).comment; };
    const std::pair<int, int> ranges[] = {{6, 25}, {215, 225}, {226, 236}, {240, 249}};
    for (const auto &[a, b] : ranges)
        if (n >= a && n <= b)
            return QStringLiteral("「") + comment(a) + QStringLiteral("」 ～ 「") + comment(b) + QStringLiteral("」の設定を行います。");
    return QStringLiteral("「") + comment(n) + QStringLiteral("」の設定を行います。");
}

// Several registration boxes share a sentence; an index without one gives nullopt, so the caller
// can tell that there is no hint.
std::optional<QString> tourokuHint(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("回線種別がボイスワープの転送先の名前・電話番号を設定します。");
    case 2:
    case 6:
    case 9:
        return QStringLiteral("転送先の名前・電話番号・転送種別を設定します。");
    case 7:
        return QStringLiteral("お客様からの選択番号が受付けられなかったときの転送先の名前・電話番号・転送種別を設定します。");
    case 8:
    case 11:
        return QStringLiteral("呼出先の名前・電話番号・転送種別を設定します。");
    default:
        return std::nullopt;
    }
}

} // namespace flow
