/*
 * Reads, checks and stores the no-answer number and the three standby numbers held in two
 * tblSetting rows of the working data. Input is meant to pass mfnfCheckDialInInput before
 * mfnfSetDialInTel, which itself checks nothing but only asks, closes a gap between the boxes and
 * writes. The functions share no state: they open the database for their own work and close it
 * again, and the questions are asked before it is opened.
 */
#include "registration/StandbyDest.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStandby, "rud.registration.standby")

namespace registration {

namespace {
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
} // namespace

FixedRows readFixedRows()
{
    FixedRows f;
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    auto rows = db->query(QStringLiteral("SELECT fldData, fldTransName1 FROM tblSetting WHERE fldOrder = 1 AND fldSetNo = 3 ORDER BY rowid LIMIT 1"));
    if (!rows.isEmpty()) {
        f.noAnswerTel = text(rows.first().at(0));
        f.noAnswerName = text(rows.first().at(1));
    }
    // Column positions matter below: 0 to 2 are the numbers, 3 and 4 the call flags, 5 to 7 the
    // names, hence 5 + i.
    rows = db->query(QStringLiteral("SELECT fldTEL1, fldTEL2, fldTEL3, fldCall1To2, fldCall2To3, fldTransName1, fldTransName2, fldTransName3 "
                                    "FROM tblSetting WHERE fldOrder = 540 ORDER BY rowid LIMIT 1"));
    if (!rows.isEmpty()) {
        const auto &r = rows.first();
        for (int i = 0; i < 3; ++i) {
            f.tel[size_t(i)] = text(r.at(i));
            f.name[size_t(i)] = text(r.at(5 + i));
        }
        f.call1To2 = !r.at(3).isNull() && r.at(3).toInt() != 0;
        f.call2To3 = !r.at(4).isNull() && r.at(4).toInt() != 0;
    }
    // The destinations form a chain: the third is active only if the calls 1 to 2 and 2 to 3 are
    // both set. The chain follows the flags, not the numbers, so an empty second number does not
    // by itself make the third inactive.
    f.active[0] = !f.tel[0].isEmpty();
    f.active[1] = !f.tel[1].isEmpty() && f.call1To2;
    f.active[2] = !f.tel[2].isEmpty() && f.call1To2 && f.call2To3;
    gsbCloseDB(db);
    return f;
}

bool mfnfSetNoAnswerTel(bool clear, const QString &shownTel, const QString &newTel)
{
    if (!clear && !shownTel.isEmpty() && gfniMsgTrans(0, 0) == platform::msgbox::IdNo)
        return false;
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    // An UPDATE that matches no row succeeds in SQL, so changes() is what reveals a missing row.
    const bool ok = db->execute(QStringLiteral("UPDATE tblSetting SET fldData = ? WHERE fldOrder = 1 AND fldSetNo = 3"),
                                {clear ? QString(QLatin1String("")) : newTel})
        && db->changes() > 0;
    if (!ok)
        qCWarning(lcStandby) << "no-answer number not stored" << db->lastError();
    gsbCloseDB(db);
    return ok;
}

bool mfnfCheckTransName(const QString &name)
{
    // A name passes only if removing the invalid characters leaves it unchanged; the name itself
    // is not corrected.
    if (gfnsRemoveInvalidChars(name) == name)
        return true;
    gfniMsgTrans(17, 0);
    return false;
}

// Checks run in a fixed order (names, missing numbers, lengths, duplicates) and stop at the first
// failure, so the user sees one message at a time. The focus pointer may be null.
bool mfnfCheckDialInInput(const StandbyInput &in, int connectType, int dialInDigits, InputFocus *focus)
{
    const auto fail = [focus](InputFocus::Kind kind, int index) {
        if (focus)
            *focus = InputFocus{kind, index};
        return false;
    };
    for (int i = 0; i < 3; ++i)
        if (!mfnfCheckTransName(in.name[size_t(i)]))
            return fail(InputFocus::Name, i);
    if (in.tel[0].isEmpty()) {
        gfniMsgTrans(8, 1);
        return fail(InputFocus::Tel, 0);
    }
    // Boxes 2 and 3 may stay empty while they are disabled; box 1 is required whatever its enabled
    // flag says.
    for (int i = 1; i < 3; ++i)
        if (in.tel[size_t(i)].isEmpty() && in.telEnabled[size_t(i)]) {
            gfniMsgTrans(8, i + 1);
            return fail(InputFocus::Tel, i);
        }
    if (connectType == 2 || connectType == 3) {
        for (int i = 0; i < 3; ++i)
            if (in.telEnabled[size_t(i)] && in.tel[size_t(i)].size() != dialInDigits) {
                gfniMsgTrans(10, i + 1);
                return fail(InputFocus::Tel, i);
            }
    }
    // Box 1 takes part without a look at its flag. Enabled boxes are known to be filled by now, so
    // two empty boxes cannot count as duplicates.
    const bool dup = (in.tel[1] == in.tel[0] && in.telEnabled[1]) || (in.tel[2] == in.tel[0] && in.telEnabled[2])
        || (in.tel[2] == in.tel[1] && in.telEnabled[1] && in.telEnabled[2]);
    if (dup) {
        gfniMsgTrans(13, 0);
        return fail(InputFocus::None, 0);
    }
    if (focus)
        *focus = InputFocus{};
    return true;
}

bool mfnfSetDialInTel(bool clear, StandbyInput &in, const QString &storedTel1)
{
    if (clear) {
        if (gfniMsgTrans(1, 0) == platform::msgbox::IdNo)
            return false;
    } else {
        if (!storedTel1.isEmpty() && gfniMsgTrans(0, 0) == platform::msgbox::IdNo)
            return false;
        // With numbers 11, empty, 33 and destination 2 not called, the row is stored as 11, 33,
        // empty. callNext1 is dropped because box 3 has nothing left to call. The caller sees the
        // shift through in.
        if (in.tel[1].isEmpty() && !in.callNext0) {
            in.tel[1] = in.tel[2];
            in.tel[2].clear();
            in.callNext1 = false;
        }
    }
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const QString none = QStringLiteral("");
    // A set flag is stored as -1; readFixedRows takes any non-zero value as set.
    const QVariantList params = clear ? QVariantList{none, none, none, 0, 0}
                                      : QVariantList{in.tel[0], in.tel[1], in.tel[2], in.callNext0 ? -1 : 0, in.callNext1 ? -1 : 0};
    const bool ok = db->execute(QStringLiteral("UPDATE tblSetting SET fldTEL1 = ?, fldTEL2 = ?, fldTEL3 = ?, fldCall1To2 = ?, fldCall2To3 = ? "
                                               "WHERE fldOrder = 540"),
                                params)
        && db->changes() > 0;
    if (!ok)
        qCWarning(lcStandby) << "standby numbers not stored" << db->lastError();
    gsbCloseDB(db);
    return ok;
}

} // namespace registration
