/*
 * Sends the program's own message box and the overwrite question to two replaceable handlers, so
 * nothing here depends on screen classes. With no handler installed, the box goes to plainFallback
 * and the question is answered with OVERWRITE_CANCEL. Installing a handler replaces the previous
 * one, and an empty handler brings the fallback back.
 */
#include "common/mdlModelessMsg.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/MsgBox.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcModeless, "rud.common.modeless")

namespace {

int plainFallback(const common::ModelessMsgRequest &r)
{
    int style = 0;
    switch (r.buttonStyle) {
    case MODELESS_MAKE_DELETE_CANCEL:
        style = platform::msgbox::YesNoCancel;
        break;
    case MODELESS_YES_NO:
        style = platform::msgbox::YesNo | platform::msgbox::DefaultButton2;
        break;
    default:
        style = platform::msgbox::OkOnly;
        break;
    }
    // The icon is ORed into the button style, so only the four listed values pass; another one,
    // such as 52, becomes 0 and its extra bits cannot change the buttons.
    const int icon = (r.icon == 16 || r.icon == 32 || r.icon == 48 || r.icon == 64) ? r.icon : 0;
    return platform::msgbox::show(r.prompt, style | icon, r.title);
}

common::ModelessMsgHandler &modelessHandler()
{
    // Created on first use, so a handler can be installed even while other files' globals are
    // still being initialised.
    static common::ModelessMsgHandler h;
    return h;
}

common::OverwriteHandler &overwriteHandler()
{
    static common::OverwriteHandler h;
    return h;
}

} // namespace

namespace common {
void setModelessMsgHandler(ModelessMsgHandler handler) { modelessHandler() = std::move(handler); }
void setOverwriteHandler(OverwriteHandler handler) { overwriteHandler() = std::move(handler); }
} // namespace common

int gfniModelessMsg(QString &prompt, QString &caption, int icon, int buttonStyle, bool playAlarm,
                    const std::optional<QVector<bool>> &nothingCh)
{
    if (caption.isEmpty())
        caption = kProgramTitle;
    common::ModelessMsgRequest r;
    r.prompt = prompt;
    r.title = caption;
    r.icon = icon;
    r.buttonStyle = buttonStyle;
    r.playAlarm = playAlarm;
    r.nothingCh = nothingCh;
    if (modelessHandler())
        return modelessHandler()(r);
    return plainFallback(r);
}

int gfniAskOverwriteMessage(const QString &existFile, int ch)
{
    DbHandle db;
    int code = 0;
    QString text;
    if (!gfnfOpenDBReadOnly(db, gsRegistDatPath, &code, &text)) {
        raiseErr(code, text);
        qCWarning(lcModeless) << "template database not readable" << gsRegistDatPath << code << text;
        gsbErrorProc(QString(), true);
        return OVERWRITE_CANCEL;
    }
    bool ok = false;
    const auto rows = db->query(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh = ? ORDER BY rowid LIMIT 1"),
                                {ch}, &ok);
    if (!ok) {
        // The code and text are read from the open handle, so this has to come before gsbCloseDB.
        raiseErr(db->lastErrorCode(), db->lastError());
        gsbCloseDB(db);
        gsbErrorProc(QString(), true);
        return OVERWRITE_CANCEL;
    }
    // Closed before the question is asked, so the database is not held open while the operator
    // decides.
    gsbCloseDB(db);
    QString overwriteFile = QString::number(ch) + QStringLiteral("ch ");
    // Channel 3 with the comment "ABC" gives "3ch ABC"; with no row or a null comment it stays
    // "3ch ".
    if (!rows.isEmpty() && !rows.first().first().isNull())
        overwriteFile += rows.first().first().toString();
    if (overwriteHandler())
        return overwriteHandler()(existFile, overwriteFile);
    qCWarning(lcModeless) << "no overwrite question installed; answering cancel";
    return OVERWRITE_CANCEL;
}
