/*
 * Keeps numbered transfer destinations in tblTransList, with a use count in each row. TransSet
 * either raises the count of an identical row or inserts a new one at count 1; TransAddUse and
 * TransRelease move the count afterwards, and a row stays in the table at count 0 until
 * TransDelete removes it. No method begins a transaction, so a caller that needs several changes
 * to stand or fall together begins one on the connection it passes in. TransGetFirst and
 * TransGetNext walk a copy of the rows, not the table itself.
 */
#include "registration/TransListClass.h"

#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"

#include <QLoggingCategory>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcTransList, "rud.registration.translist")

namespace registration {

namespace {
const QString kTable = QStringLiteral("tblTransList");
}

QString lineTypeText(int lineType)
{
    // These texts are also the keys that lineTypeFromText compares with, so they must stay
    // distinct; changing one changes what can be read back.
    switch (lineType) {
    case LINETYPE_DIALIN:
        return QStringLiteral("ﾀﾞｲﾔﾙｲﾝ");
    case LINETYPE_VOICEWARP:
        return QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ");
    case LINETYPE_HOOKING:
        return QStringLiteral("ﾌｯｷﾝｸﾞ");
    case LINETYPE_CUT:
        return QStringLiteral("切断");
    case LINETYPE_GENERAL:
        return QStringLiteral("一般/ND");
    default:
        return QString();
    }
}

int lineTypeFromText(const QString &text)
{
    // Relies on the codes 0 to 4 being consecutive. A type added after LINETYPE_GENERAL is not
    // found until this bound moves.
    for (int t = LINETYPE_DIALIN; t <= LINETYPE_GENERAL; ++t)
        if (!text.isEmpty() && lineTypeText(t) == text)
            return t;
    return -1;
}

TransListClass::TransListClass() { DBOpen(gsWorkDatPath); }

TransListClass::TransListClass(const QString &path) { DBOpen(path); }

TransListClass::TransListClass(platform::Database &db) : m_db(&db), m_borrowed(true) {}

TransListClass::~TransListClass() { DBClose(); }

bool TransListClass::DBOpen(const QString &path)
{
    gsbOpenDB(m_db, path);
    // The constructors drop this result, so an object can exist after a failed check; the public
    // methods therefore test m_db and report on their own.
    if (!m_db || !m_db->tableExists(kTable)) {
        showError("DBOpenError!", m_db ? m_db->lastError() : QString());
        return false;
    }
    return true;
}

bool TransListClass::DBClose()
{
    // Gives up the pointer without closing it: the caller goes on using the connection, often in
    // the middle of a transaction.
    if (m_borrowed) {
        (void)m_db.release();
        return true;
    }
    gsbCloseDB(m_db);
    return true;
}

void TransListClass::showError(const char *word, const QString &detail)
{
    qCWarning(lcTransList) << word << detail;
    gfniShowMsg(QString::fromLatin1(word) + QStringLiteral("\r\n") + detail, mb::OkOnly);
}

quint8 TransListClass::Count()
{
    bool ok = false;
    const QVariant v = m_db ? m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM tblTransList"), {}, &ok) : QVariant();
    if (!ok || !v.isValid()) {
        showError("CountError!", m_db ? m_db->lastError() : QStringLiteral("no database"));
        return 255;
    }
    // Capped before narrowing, because 256 would wrap to 0 in a quint8.
    return quint8(std::min(v.toInt(), 255));
}

bool TransListClass::TransRelease(quint8 n)
{
    // Stored markers such as 0 and 255 end here, so a holder may pass whatever number it has
    // without testing it first.
    if (!isListNumber(n))
        return false;
    bool ok = false;
    const QVariant count = m_db ? m_db->scalar(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = ?"), {int(n)}, &ok)
                                : QVariant();
    if (!ok) {
        showError("TransReleaseError!", m_db ? m_db->lastError() : QStringLiteral("no database"));
        return false;
    }
    // A holder that releases twice must not drive the count below what the data refers to.
    if (!count.isValid() || count.toInt() <= 0)
        return false;
    // Reaching 0 does not delete the row. From count 1 this call leaves 0 and returns true; the
    // next call stops at the test above and returns false.
    if (!m_db->execute(QStringLiteral("UPDATE tblTransList SET fldUseCount = fldUseCount - 1 WHERE fldTransNo = ?"), {int(n)})) {
        showError("TransReleaseError!", m_db->lastError());
        return false;
    }
    return true;
}

bool TransListClass::TransAddUse(quint8 n)
{
    if (!isListNumber(n) || !m_db)
        return false;
    if (!m_db->execute(QStringLiteral("UPDATE tblTransList SET fldUseCount = fldUseCount + 1 WHERE fldTransNo = ?"), {int(n)})) {
        showError("TransSetError!", m_db->lastError());
        return false;
    }
    // An UPDATE that matches no row still succeeds, so the number of changed rows is what reveals
    // a missing entry.
    return m_db->changes() > 0;
}

platform::Result<TransListItem> TransListClass::TransGet(quint8 n)
{
    bool ok = false;
    const auto rows = m_db ? m_db->query(QStringLiteral("SELECT fldName, fldTel, fldLineType FROM tblTransList WHERE fldTransNo = ?"),
                                         {int(n)}, &ok)
                           : QVector<QVariantList>();
    if (!ok) {
        const QString detail = m_db ? m_db->lastError() : QStringLiteral("no database");
        showError("TransGetError!", detail);
        return platform::makeError(m_db ? m_db->lastErrorCode() : -1, detail);
    }
    // Without a row the item keeps its defaults, and the empty Tel marks it as "no entry".
    // LineType cannot do that: its default 0 is LINETYPE_DIALIN.
    TransListItem item;
    if (!rows.isEmpty()) {
        const QVariantList &r = rows.first();
        item.Name = r.at(0).isNull() ? QString() : r.at(0).toString();
        item.Tel = r.at(1).isNull() ? QString() : r.at(1).toString();
        item.LineType = quint8(r.at(2).toInt());
    }
    return item;
}

quint8 TransListClass::TransFindSame(const TransListItem &item, bool *ok)
{
    // Bound values: names may hold quotes. The comparison is exact, letter case included.
    bool qok = false;
    // IFNULL makes a NULL column compare as empty text; a plain = would never match it. If several
    // rows are identical, the lowest number wins.
    const auto rows = m_db ? m_db->query(QStringLiteral("SELECT fldTransNo FROM tblTransList WHERE IFNULL(fldName, '') = ? "
                                                        "AND IFNULL(fldTel, '') = ? AND fldLineType = ? ORDER BY fldTransNo LIMIT 1"),
                                         {item.Name, item.Tel, int(item.LineType)}, &qok)
                           : QVector<QVariantList>();
    if (ok)
        *ok = qok;
    // 0 stands for both "no match" and "query failed"; a caller that must tell them apart has to
    // pass ok.
    if (!qok || rows.isEmpty())
        return 0;
    return quint8(rows.first().at(0).toInt());
}

int TransListClass::CheckExistType(const TransListItem &item)
{
    bool ok = false;
    const quint8 n = TransFindSame(item, &ok);
    if (!ok) {
        showError("CheckExistTypeError!", m_db ? m_db->lastError() : QStringLiteral("no database"));
        // The same value as "does not exist", so after a failed read only the error box shows the
        // difference.
        return 0;
    }
    return n != 0 ? 1 : 0;
}

quint8 TransListClass::TransSet(const TransListItem &item, quint8 requested)
{
    if (item.Tel.isEmpty())
        return TRANSNO_NONE;
    if (!m_db) {
        showError("TransSetError!", QStringLiteral("no database"));
        return TRANSSET_ERROR;
    }
    bool ok = false;
    const quint8 same = TransFindSame(item, &ok);
    if (!ok) {
        showError("TransSetError!", m_db->lastError());
        return TRANSSET_ERROR;
    }
    // An identical entry takes precedence over the requested number. With requested = 7 and the
    // same item stored as 3, the count of 3 rises, 3 is returned and 7 stays free, so callers must
    // store the returned number, not the one they asked for.
    if (same != 0) {
        if (!m_db->execute(QStringLiteral("UPDATE tblTransList SET fldUseCount = fldUseCount + 1 WHERE fldTransNo = ?"), {int(same)})) {
            showError("TransSetError!", m_db->lastError());
            return TRANSSET_ERROR;
        }
        return same;
    }
    bool rowsOk = false;
    const auto rows = m_db->query(QStringLiteral("SELECT fldTransNo FROM tblTransList ORDER BY fldTransNo"), {}, &rowsOk);
    if (!rowsOk) {
        showError("TransSetError!", m_db->lastError());
        return TRANSSET_ERROR;
    }
    if (rows.size() >= TRANSLIST_MAX)
        return TRANSSET_FULL;
    // One element more than the list holds, so that a number is its own index; element 0 is
    // unused. The range test below keeps a stray number in the table from writing outside the
    // vector.
    QVector<bool> taken(TRANSLIST_MAX + 1, false);
    for (const auto &r : rows) {
        const int n = r.at(0).toInt();
        if (isListNumber(n))
            taken[n] = true;
    }
    int number = 0;
    if (requested != 0) {
        // Callers pass the number of a free row; anything else is refused, not overwritten.
        if (!isListNumber(requested) || taken[requested]) {
            showError("TransSetError!", QStringLiteral("destination number %1 is not free").arg(requested));
            return TRANSSET_ERROR;
        }
        number = requested;
    } else {
        // Takes the lowest gap: with 1, 2 and 4 taken, the new entry becomes 3.
        for (int n = 1; n <= TRANSLIST_MAX && number == 0; ++n)
            if (!taken[n])
                number = n;
    }
    if (number == 0)
        return TRANSSET_FULL;
    // The count starts at 1 for the caller, who must not call TransAddUse for this same use.
    if (!m_db->execute(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, 1)"),
                       {number, item.Name, item.Tel, int(item.LineType)})) {
        showError("TransSetError!", m_db->lastError());
        return TRANSSET_ERROR;
    }
    return quint8(number);
}

bool TransListClass::TransEdit(quint8 n, const TransListItem &item)
{
    if (!isListNumber(n) || item.Tel.isEmpty() || !m_db)
        return false;
    // The number and use count stay as they are, so the change shows for all holders of a shared
    // entry. Unlike TransSet, this does not look for an identical row to merge with.
    if (!m_db->execute(QStringLiteral("UPDATE tblTransList SET fldName = ?, fldTel = ?, fldLineType = ? WHERE fldTransNo = ?"),
                       {item.Name, item.Tel, int(item.LineType), int(n)})) {
        showError("TransEditError!", m_db->lastError());
        return false;
    }
    return m_db->changes() > 0;
}

bool TransListClass::TransDelete(quint8 n)
{
    if (!isListNumber(n) || !m_db)
        return false;
    // The use count is not consulted, and references in other tables stay. msbDeleteTrans pairs
    // this call with clearing them in one transaction.
    if (!m_db->execute(QStringLiteral("DELETE FROM tblTransList WHERE fldTransNo = ?"), {int(n)})) {
        showError("TransDeleteError!", m_db->lastError());
        return false;
    }
    return m_db->changes() > 0;
}

TransListEntry TransListClass::entryAt(int index) const
{
    // The default entry has TransNo 255, which is how a caller of TransGetFirst and TransGetNext
    // recognises the end.
    if (index < 0 || index >= m_cursor.size())
        return TransListEntry{};
    return m_cursor.at(index);
}

TransListEntry TransListClass::TransGetFirst()
{
    // Emptied before the query, so that after a failed read TransGetNext does not continue through
    // rows of an earlier enumeration.
    m_cursor.clear();
    m_cursorPos = 0;
    bool ok = false;
    const auto rows = m_db ? m_db->query(QStringLiteral("SELECT fldUseCount, fldName, fldTel, fldLineType, fldTransNo FROM tblTransList ORDER BY fldTransNo"),
                                         {}, &ok)
                           : QVector<QVariantList>();
    if (!ok) {
        showError("TransGetFirstError!", m_db ? m_db->lastError() : QStringLiteral("no database"));
        return TransListEntry{};
    }
    for (const auto &r : rows) {
        TransListEntry e;
        e.UseCount = qint16(r.at(0).toInt());
        e.Name = r.at(1).isNull() ? QString() : r.at(1).toString();
        e.Tel = r.at(2).isNull() ? QString() : r.at(2).toString();
        e.LineType = quint8(r.at(3).toInt());
        e.TransNo = quint8(r.at(4).toInt());
        m_cursor << e;
    }
    return entryAt(0);
}

TransListEntry TransListClass::TransGetNext()
{
    // Stops one past the last row, so further calls keep returning the end entry. With two rows
    // the position goes 0, 1, 2 and then stays at 2. Changes made since TransGetFirst are not
    // seen.
    if (m_cursorPos < m_cursor.size())
        ++m_cursorPos;
    return entryAt(m_cursorPos);
}

} // namespace registration
