#include "registration/TransListLocal.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "platform/Database.h"
#include "registration/TransListClass.h"

namespace registration::local {

namespace {

QVariant settingValue(const QString &where, const QString &field)
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const QVariant v = db->scalar(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM tblSetting WHERE ") + where
                                  + QStringLiteral(" ORDER BY rowid LIMIT 1"));
    gsbCloseDB(db);
    return v;
}

} // namespace

bool gfnfGetVoiceWarpUse() { return settingValue(QStringLiteral("fldSetNo = 1 AND fldOrder = 1"), QStringLiteral("fldValue")).toInt() != 0; }

int gfniGetConnectType() { return settingValue(QStringLiteral("fldOrder = 300"), QStringLiteral("fldValue")).toInt(); }

int gfniGetDialInDigits()
{
    const int type = gfniGetConnectType();
    if (type == 2)
        return settingValue(QStringLiteral("fldOrder = 330"), QStringLiteral("fldValue")).toInt();
    if (type == 3)
        return settingValue(QStringLiteral("fldOrder = 331"), QStringLiteral("fldValue")).toInt();
    return 0;
}

void gsbGetLineTypeUse(LineTypeUse &use)
{
    const int type = gfniGetConnectType();
    if (type < 0 || type > 5)
        return;
    use.VoiceWarp = gfnfGetVoiceWarpUse();
    use.DialIn = type == 2 || type == 3;
    use.Hooking = type == 4 || type == 5;
    use.General = type == 0 || type == 1;
}

bool checkTransListPrintData()
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    bool something = false;
    const auto rows = db->query(QStringLiteral("SELECT fldSetNo, fldData, fldTEL1, fldTEL2, fldTEL3 FROM tblSetting WHERE (fldSetNo = 3) OR (fldSetNo = 1014)"));
    for (const auto &r : rows) {
        if (r.at(0).toInt() == 3 && !r.at(1).toString().isEmpty())
            something = true;
        if (r.at(0).toInt() == 1014 && !r.at(2).toString().isEmpty())
            something = true;
    }
    if (!something)
        something = db->scalar(QStringLiteral("SELECT COUNT(*) FROM tblTransList")).toInt() > 0;
    gsbCloseDB(db);
    if (!something)
        gfniShowMsg(QStringLiteral("登録がないので印刷できません。"), 48);
    return something;
}

QString transMessageText(int code, int index)
{
    QString ordinal;
    if (index == 1)
        ordinal = QStringLiteral("第１転送先");
    else if (index == 2)
        ordinal = QStringLiteral("第２転送先");
    else if (index == 3)
        ordinal = QStringLiteral("第３転送先");
    const QString no = ordinal.isEmpty() ? QString() : ordinal + QStringLiteral("の");
    switch (code) {
    case 0:
        return QStringLiteral("上書きしますか？");
    case 1:
        return QStringLiteral("削除しますか？");
    case 2:
        return QStringLiteral("この登録は転送先に指定されています。\r\nそれらの登録も全て削除しますか？");
    case 3:
        return QStringLiteral("この登録は転送先に指定されています。\r\nそれらの登録も全て編集しますか？");
    case 4:
        return QStringLiteral("現在表示中の選択1～9を全て削除しますか？");
    case 5:
        return QStringLiteral("このパターンを削除しますか？");
    case 6:
        return QStringLiteral("選択番号が入力されていません。");
    case 7:
        return ordinal + QStringLiteral("が入力されていません。");
    case 8:
        return no + QStringLiteral("電話番号が入力されていません。");
    case 9:
        return QStringLiteral("選択番号の桁数が違います。");
    case 10:
        return no + QStringLiteral("電話番号の桁数が違います。");
    case 11:
        return QStringLiteral("ボイスワープ転送先には５桁以上の電話番号を入力して下さい。");
    case 12:
        return QStringLiteral("選択番号が重複しています。");
    case 13:
        return QStringLiteral("同じ転送先を２つ以上登録することはできません。");
    case 14:
        return QStringLiteral("同じ電話番号のボイスワープ転送先を登録することはできません。");
    case 15:
        return QStringLiteral("既に同じ内容の登録があります。");
    case 16:
        return (ordinal.isEmpty() ? QString() : ordinal + QStringLiteral("に、")) + QStringLiteral("使用できない転送種別が入力されています。");
    case 17:
        return QStringLiteral("転送先名に以下の全角・半角文字は使用できません。\r\n"
                              ":(コロン), \\(円記号, ?(疑問符), /(スラッシュ), *(アスタリスク), [](角カッコ)\r\n"
                              "転送先名の先頭か末尾に '(シングルコーテーション)");
    case 18:
        return QStringLiteral("呼出設定の呼出動作が「呼出しない」のときは、転送種別「一般/ND」以外の登録はできません。");
    default:
        return QString();
    }
}

int transMessageStyle(int code) { return (code >= 0 && code <= 5) ? 308 : 48; }

int gfniMsgTrans(int code, int index) { return gfniShowMsg(transMessageText(code, index), transMessageStyle(code)); }

QString gfnsRemoveInvalidChars(const QString &name)
{
    static const QString half = QStringLiteral("[]:\\￥?/*");
    static const QString full = QStringLiteral("［］：＼￥？／＊");
    QString s = name;
    for (int i = 0; i < half.size(); ++i) {
        s.remove(half.at(i));
        s.remove(full.at(i));
    }
    const auto isQuote = [](QChar c) { return c == QLatin1Char('\'') || c == QChar(0x2019); };
    while (!s.isEmpty() && isQuote(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && isQuote(s.back()))
        s.chop(1);
    return s;
}

std::array<bool, 101> allUsedTrans(platform::Database &db)
{
    std::array<bool, 101> used{};
    const auto mark = [&used](const QVariant &v) {
        bool ok = false;
        const int n = v.toInt(&ok);
        if (ok && n >= 0 && n <= 100)
            used[size_t(n)] = true;
    };
    for (const QString &t : {QStringLiteral("tblTransInfo"), QStringLiteral("tblTree"), QStringLiteral("tblTree2F")})
        for (const auto &r : db.query(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3 FROM ") + t + QStringLiteral(" WHERE fldUse <> 0")))
            for (const QVariant &v : r)
                mark(v);
    for (const QString &t : {QStringLiteral("tblDirect"), QStringLiteral("tblCS"), QStringLiteral("tblOutou")})
        for (const auto &r : db.query(QStringLiteral("SELECT fldTransNo FROM ") + t + QStringLiteral(" WHERE fldTransUse <> 0")))
            mark(r.at(0));
    used[0] = false; // a general/ND destination is no list entry
    return used;
}

namespace {

bool boxHasDestination(platform::Database &db, int tree, int g, int p, int mode)
{
    const auto rows = p == 0
        ? db.query(QStringLiteral("SELECT fldTransNo1 FROM tblTree2F WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo <> 0 ORDER BY fldStepNo"), {tree, g})
        : db.query(QStringLiteral("SELECT fldTransNo1 FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo <> 0 ORDER BY fldStepNo"),
                   {tree, g, p});
    const int choices = mode == 3 ? 1 : 9;
    for (int k = 0; k < rows.size() && k < choices; ++k)
        if (!rows.at(k).at(0).isNull() && rows.at(k).at(0).toInt() != TRANSNO_NONE)
            return true;
    return false;
}

void disableNode(platform::Database &db, int tree, int g, int p)
{
    QString where = QStringLiteral("fldTreeNo = ? AND fldID BETWEEN 0 AND 180");
    QVariantList params{tree};
    if (g != 0) {
        where += QStringLiteral(" AND fldGroupNo = ?");
        params << g;
    }
    if (p != 0) {
        where += QStringLiteral(" AND fldPatternNo = ?");
        params << p;
    }
    db.execute(QStringLiteral("UPDATE tblTree SET fldMode = 255, fldUse = 0 WHERE rowid = (SELECT rowid FROM tblTree WHERE ") + where
                   + QStringLiteral(" ORDER BY fldID LIMIT 1)"),
               params);
    const int base = 91 * (tree - 1);
    const int ch = g == 0 ? 27 + base : (p == 0 ? 27 + base + g : 37 + base + 9 * (g - 1) + (p - 1));
    db.execute(QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldCh = ?"), {ch});
}

} // namespace

void disableBadNodes(platform::Database &db)
{
    for (int tree = 1; tree <= 2; ++tree) {
        int root = 255;
        int first[10];
        int second[10][10];
        std::fill(std::begin(first), std::end(first), 255);
        for (auto &row : second)
            std::fill(std::begin(row), std::end(row), 255);
        const auto rows = db.query(QStringLiteral("SELECT fldGroupNo, fldPatternNo, fldMode FROM tblTree WHERE fldTreeNo = ? AND fldID BETWEEN 0 AND 180 ORDER BY fldID"),
                                   {tree});
        for (const auto &r : rows) {
            const int g = r.at(0).toInt();
            const int mode = r.at(2).isNull() ? 255 : r.at(2).toInt();
            if (r.at(1).isNull())
                root = mode;
            else if (r.at(1).toInt() == 0 && g >= 1 && g <= 9)
                first[g] = mode;
            else if (g >= 1 && g <= 9 && r.at(1).toInt() >= 1 && r.at(1).toInt() <= 9)
                second[g][r.at(1).toInt()] = mode;
        }
        if (root == 255)
            continue;
        bool nothingUsable = true;
        for (int g = 1; g <= 9; ++g) {
            const int m = first[g];
            if (m == 1 || m == 3) {
                if (boxHasDestination(db, tree, g, 0, m))
                    nothingUsable = false;
                else
                    disableNode(db, tree, g, 0);
            } else if (m == 4) {
                bool empty = true;
                for (int p = 1; p <= 9; ++p) {
                    const int mm = second[g][p];
                    if (((mm == 1 || mm == 3) && boxHasDestination(db, tree, g, p, mm)) || mm == 2) {
                        empty = false;
                        nothingUsable = false;
                    } else if (mm == 1 || mm == 3) {
                        disableNode(db, tree, g, p);
                    }
                }
                if (empty)
                    disableNode(db, tree, g, 0);
            } else if (m == 2) {
                nothingUsable = false;
            }
        }
        const QVariant timeout = db.scalar(QStringLiteral("SELECT fldTransNo1 FROM tblTree WHERE fldGroupNo = 11 AND fldTreeNo = ? ORDER BY fldID LIMIT 1"), {tree});
        const bool timeoutUnset = !timeout.isValid() || timeout.isNull() || timeout.toInt() == TRANSNO_NONE;
        if (nothingUsable && timeoutUnset)
            disableNode(db, tree, 0, 0);
    }
}

} // namespace registration::local
