/*
 * Decides whether a printout of a given kind has anything registered, and stops it with a message
 * if not. gfnfCheckPrintData asks nothingToPrint, which picks a test by kind: the line-type flags
 * from mdlUsedTrans, the tree colours, a query of its own on the work database, or a device count
 * supplied from outside. The count comes through a callback kept here, so the device list must
 * install it before its kind can pass.
 */
#include "registration/mdlPrintCheck.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "platform/MsgBox.h"
#include "registration/check/mdlPatternCheck.h"
#include "registration/mdlUsedTrans.h"

namespace mb = platform::msgbox;

namespace {

// A function-local static is built on first use, so installing the source works even during
// start-up of other units. The setter and the check share this one object.
std::function<int()> &deviceCountSource()
{
    static std::function<int()> source;
    return source;
}

struct Usage {
    bool voiceWarp = false, dialIn = false, hooking = false, general = false;
};

// Keeps just the four line-type flags; the marks per destination and the mixed-line result are
// dropped.
Usage usage(int kind, int pattern = 0)
{
    Usage u;
    UsedTransFlags used{};
    bool dbandv = false;
    gsbGetUsedTransKind(kind, u.voiceWarp, u.dialIn, u.hooking, u.general, used, pattern, dbandv);
    return u;
}

bool empty(const QVariant &v) { return v.isNull() || v.toString().isEmpty(); }

bool nothingToPrint(int kind)
{
    switch (kind) {
    case PRINTCHECK_SENTAKU: {
        const Usage u = usage(0, 22);
        return !u.voiceWarp && !u.dialIn && !u.hooking && !u.general;
    }
    case PRINTCHECK_TREE: {
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        // Nothing to print when both trees show the not-set colour.
        const auto colours = registration::check::gsbGetTreeColor(*db);
        const bool none = colours[1] == registration::check::TREECOLOR_UNSET && colours[2] == registration::check::TREECOLOR_UNSET;
        gsbCloseDB(db);
        return none;
    }
    case PRINTCHECK_CS: {
        const Usage u = usage(4);
        return !u.voiceWarp && !u.dialIn && !u.general;
    }
    case PRINTCHECK_OUTOU: {
        const Usage u = usage(5);
        return !u.dialIn && !u.general;
    }
    case PRINTCHECK_TRANSLIST: {
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        // A setting whose row is absent stays a null QVariant, which empty() treats like an empty
        // text. One filled setting or one list entry is enough to print.
        QVariant noAnswer, standby;
        for (const auto &r : db->query(QStringLiteral("SELECT fldSetNo, fldData, fldTEL1, fldTEL2, fldTEL3 FROM tblSetting "
                                                      "WHERE (fldSetNo = 3) OR (fldSetNo = 1014)"))) {
            if (r.at(0).toInt() == 3)
                noAnswer = r.at(1);
            else
                standby = r.at(2);
        }
        const int entries = db->scalar(QStringLiteral("SELECT COUNT(*) FROM tblTransList")).toInt();
        gsbCloseDB(db);
        return empty(noAnswer) && entries == 0 && empty(standby);
    }
    case PRINTCHECK_IVRLIST: {
        // The source is tested first because calling an empty std::function throws
        // std::bad_function_call.
        return !deviceCountSource() || deviceCountSource()() == 0;
    }
    case PRINTCHECK_SYUKUJITU: {
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        const int rows = db->scalar(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu")).toInt();
        gsbCloseDB(db);
        return rows == 1;
    }
    default:
        return false; // the direct-transfer kind and unknown kinds never stop a printout
    }
}

} // namespace

// Replaces an earlier source; an empty function brings back the state in which the list counts as
// empty.
void setDeviceCountSource(std::function<int()> source) { deviceCountSource() = std::move(source); }

bool gfnfCheckPrintData(int kind)
{
    if (!nothingToPrint(kind))
        return true;
    gfniShowMsg(QStringLiteral("登録がないので印刷できません。"), mb::Exclamation);
    return false;
}
