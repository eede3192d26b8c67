#include "platform/MsgBox.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMsgBox, "rud.msgbox")

namespace platform::msgbox {

namespace {
Handler &current()
{
    static Handler h;
    return h;
}
} // namespace

int defaultAnswer(int style)
{
    const int buttons = style & 7;
    const int def = (style & 0x300) >> 8; // 0, 1 or 2
    static const int answers[6][3] = {
        {IdOk, IdOk, IdOk},         {IdOk, IdCancel, IdCancel}, {IdAbort, IdRetry, IdIgnore},
        {IdYes, IdNo, IdCancel},    {IdYes, IdNo, IdNo},        {IdRetry, IdCancel, IdCancel},
    };
    if (buttons > 5)
        return IdOk;
    return answers[buttons][def];
}

int show(const QString &text, int style, const QString &caption)
{
    if (current())
        return current()(Request{text, style, caption});
    qCWarning(lcMsgBox) << "no message box handler:" << caption << text;
    return defaultAnswer(style);
}

void setHandler(Handler handler) { current() = std::move(handler); }

Handler handler() { return current(); }

} // namespace platform::msgbox
