/*
 * Reads and writes the settings kept per mode (kind) in tblTensouSetting, and the bell-call
 * destination that some modes show on an extra grid row. TensouStore turns setting records into
 * numbered grid rows. BellCallDest keeps a destination number in a second table and resolves it
 * through the transfer list, so a change has to keep the table row and the list entry in step.
 * printRows joins both sources into one four-column sheet laid over the grid's fixed captions.
 */
#include "editors/tensou/TensouStore.h"

#include "model/TensouCatalog.h"
#include "platform/Database.h"

namespace tensou {

using registration::TransListItem;

namespace {

// These set numbers keep their content as text in fldTel; other sets are shown from fldValue.
bool usesTel(int kind, int setNo) { return (kind == TSMODE_DIRECT && setNo == 5) || (kind == TSMODE_CS && (setNo == 5 || setNo == 6)); }

// The tree mode is cut at set 14 whatever itemCount says, so later sets never reach the grid.
int lastSetNoShown(int kind) { return kind == TSMODE_TREE ? 14 : itemCount(kind); }

} // namespace

qint32 TensouStore::value(int kind, int item) const
{
    return qint32(m_db.scalar(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = ? AND fldModeNo = ?"), {item, kind})
                      .toLongLong());
}

QString TensouStore::tel(int kind, int setNo) const
{
    return m_db.scalar(QStringLiteral("SELECT fldTel FROM tblTensouSetting WHERE fldModeNo = ? AND fldSetNo = ?"), {kind, setNo}).toString();
}

QString TensouStore::tipText(int item) const
{
    return m_db.scalar(QStringLiteral("SELECT fldTipText FROM tblTensouSetting WHERE fldItemNo = ?"), {item}).toString();
}

bool TensouStore::saveValue(int kind, int item, qint32 value)
{
    // An UPDATE that matches no row still succeeds in SQL, so the change count is what proves the
    // setting exists. Nothing is inserted here.
    return m_db.execute(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldModeNo = ? AND fldItemNo = ?"), {value, kind, item})
        && m_db.changes() > 0;
}

bool TensouStore::saveTel(int kind, int setNo, const QString &tel)
{
    return m_db.execute(QStringLiteral("UPDATE tblTensouSetting SET fldTel = ? WHERE fldModeNo = ? AND fldSetNo = ?"), {tel, kind, setNo})
        && m_db.changes() > 0;
}

bool TensouStore::msbSaveItemValue(int kind, int item, qint32 value, int maxSelectNoLen, const Ask &ask)
{
    // Only item 105 can need confirmation. An empty ask callback counts as a no, so the value is
    // then left unsaved.
    if (item == 105 && selectDigitsNeedQuestion(maxSelectNoLen, value) && !(ask && ask()))
        return false;
    return saveValue(kind, item, value);
}

QVector<std::pair<int, QString>> TensouStore::gridValues(int kind) const
{
    QVector<std::pair<int, QString>> out;
    if (itemCount(kind) == 0)
        return out;
    const QVector<QVariantList> rows = m_db.query(
        QStringLiteral("SELECT fldSetNo, fldValue, fldTel FROM tblTensouSetting WHERE fldModeNo = ? AND fldSetNo BETWEEN 1 AND ? "
                       "ORDER BY fldSetNo ASC"),
        {kind, lastSetNoShown(kind)});
    // Rows follow the records: a missing set number moves the later items up.
    int row = 1;
    for (const QVariantList &r : rows) {
        // The destination row has no setting record. Stepping over it leaves the row free for
        // printRows to fill from BellCallDest.
        if (hasBellDestRow(kind) && row == kBellDestRow)
            row = kBellDestRow + 1;
        const int setNo = r.value(0).toInt();
        const QString text = usesTel(kind, setNo) ? r.value(2).toString() : r.value(1).toString();
        // The text is formatted by set number, not by row, because the two drift apart after a gap
        // or the skipped row.
        out.append({row, mfnsGetValueText(setNo, kind, text)});
        ++row;
    }
    return out;
}

int TensouStore::mfniGetAddTelDigits() const
{
    const int d = m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 331 AND fldLineNo = 1")).toInt();
    const int k = m_db.scalar(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = 204")).toInt();
    // Stored values of 12 and 4 give 8; the result is negative when the second is larger.
    return d - k;
}

QString TensouStore::telConflict(int setNo, int digit) const
{
    if (setNo != 5 && setNo != 6)
        return {};
    // Sets 5 and 6 must not share a digit, so each is checked against the other. Editing set 5 to
    // 3 conflicts if set 6 holds "3", but not "03", since the comparison is on text.
    const QString other = tel(TSMODE_CS, setNo == 5 ? 6 : 5);
    if (other.isEmpty() || other != QString::number(digit))
        return {};
    return QString::fromUtf8(setNo == 5 ? kRepeatConflict : kCallConflict);
}

namespace {

// Every kind except TSMODE_SENTAKU falls through to tblTree, so callers test hasBellDestRow first.
QString destTable(int kind) { return kind == TSMODE_SENTAKU ? QStringLiteral("tblTransInfo") : QStringLiteral("tblTree"); }
QString destWhere(int kind)
{
    return kind == TSMODE_SENTAKU ? QStringLiteral("fldGroupNo = 21 AND fldStepNo = 0") : QStringLiteral("fldGroupNo = 10");
}

} // namespace

int BellCallDest::number(int kind) const
{
    if (!hasBellDestRow(kind))
        return registration::TRANSNO_NONE;
    const QVariant v = m_db.scalar(
        QStringLiteral("SELECT fldTransNo1 FROM %1 WHERE %2 ORDER BY rowid LIMIT 1").arg(destTable(kind), destWhere(kind)));
    return v.isValid() && !v.isNull() ? v.toInt() : registration::TRANSNO_NONE;
}

TransListItem BellCallDest::read(int kind, bool *generalLine) const
{
    const int n = number(kind);
    TransListItem item;
    bool general = n == registration::TRANSNO_GENERAL;
    if (registration::isListNumber(n)) {
        if (const auto got = m_list.TransGet(quint8(n)))
            item = got.value();
        general = item.LineType == registration::LINETYPE_GENERAL;
    }
    // General line can come from the number itself or from the list entry's line type; both end as
    // the same blank item.
    if (general)
        item = TransListItem{QString(), QString(), registration::LINETYPE_GENERAL};
    if (generalLine)
        *generalLine = general;
    return item;
}

QString BellCallDest::cellText(int kind) const
{
    bool general = false;
    const TransListItem item = read(kind, &general);
    // This test must come first: read blanks Tel for a general line, and the next check would
    // return an empty cell.
    if (general)
        return QString::fromUtf8(kGeneralText);
    if (item.Tel.isEmpty())
        return {};
    return item.Name.isEmpty() ? item.Tel : item.Name;
}

BellCallDest::SaveResult BellCallDest::save(int kind, bool general, const TransListItem &item)
{
    if (!hasBellDestRow(kind))
        return SaveResult::Failed;
    int newNo = registration::TRANSNO_GENERAL;
    if (!general) {
        // The list entry is obtained before the table is touched, so a refusal leaves the old
        // destination intact. The caller's line type is ignored.
        newNo = m_list.TransSet(TransListItem{item.Name, item.Tel, registration::LINETYPE_DIALIN}, 0);
        // 255, 240 and 241 are refusals, never destination numbers.
        if (!registration::isListNumber(newNo))
            return SaveResult::Refused;
    }
    // Read before the UPDATE overwrites it, as it is needed for the release at the end.
    const int oldNo = number(kind);
    QString sql = QStringLiteral("UPDATE %1 SET fldUse = -1, fldTransNo1 = ?").arg(destTable(kind));
    QVariantList params{newNo};
    if (kind == TSMODE_TREE) {
        sql += QStringLiteral(", fldTel = ?");
        params << (newNo == registration::TRANSNO_GENERAL ? QString() : item.Tel);
    }
    sql += QStringLiteral(" WHERE rowid = (SELECT rowid FROM %1 WHERE %2 ORDER BY rowid LIMIT 1)").arg(destTable(kind), destWhere(kind));
    if (!m_db.execute(sql, params) || m_db.changes() == 0) {
        // The row does not point to the new entry, so it is given back.
        if (registration::isListNumber(newNo))
            m_list.TransRelease(quint8(newNo));
        return SaveResult::Failed;
    }
    // The old entry is released only once the row holds its replacement.
    if (registration::isListNumber(oldNo))
        m_list.TransRelease(quint8(oldNo));
    return SaveResult::Saved;
}

bool BellCallDest::remove(int kind)
{
    if (!hasBellDestRow(kind))
        return false;
    const int oldNo = number(kind);
    QString sql = QStringLiteral("UPDATE %1 SET fldUse = 0, fldTransNo1 = 255").arg(destTable(kind));
    // In tblTree the cleared state is written to fldTel too, as the text 255.
    if (kind == TSMODE_TREE)
        sql += QStringLiteral(", fldTel = '255'");
    sql += QStringLiteral(" WHERE rowid = (SELECT rowid FROM %1 WHERE %2 ORDER BY rowid LIMIT 1)").arg(destTable(kind), destWhere(kind));
    if (!m_db.execute(sql))
        return false;
    if (registration::isListNumber(oldNo))
        m_list.TransRelease(quint8(oldNo));
    return true;
}

QVector<QStringList> printRows(int kind, const TensouStore &store, const BellCallDest &dest)
{
    QVector<QStringList> rows;
    if (itemCount(kind) == 0)
        return rows;
    rows.append({QStringLiteral("　動作設定"), QString(), QString(), QString()});
    rows.append({QString(), QString(), QString(), QString()});
    rows.append(gridHeads());
    // Three lines precede the grid, so grid row r sits at index r + 2: row 5 is rows[7]. The
    // appended blank is column 3, filled below.
    for (int r = 1; r <= gridRows(kind); ++r)
        rows.append(gridRowTexts(kind, r) << QString());
    for (const auto &[row, text] : store.gridValues(kind))
        rows[row + 2][3] = text;
    if (hasBellDestRow(kind))
        rows[kBellDestRow + 2][3] = dest.cellText(kind);
    // Row 5 of the direct mode has a caption that depends on the computed digit count, so it
    // replaces the fixed one.
    if (kind == TSMODE_DIRECT)
        rows[5 + 2][2] = addTelCaption(store.mfniGetAddTelDigits());
    return rows;
}

} // namespace tensou
