#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// ModelessButtonStyle: the button set of the program's own message box.
enum ModelessButtonStyle : int {
    MODELESS_OK = 0,
    MODELESS_STOP_CLOSE = 1,
    MODELESS_MAKE_DELETE_CANCEL = 3,
    MODELESS_YES_NO = 4,
};

// OverwriteAnswer of the overwrite question.
enum OverwriteAnswer : int { OVERWRITE_YES = 1, OVERWRITE_NO = 2, OVERWRITE_ALL = 3, OVERWRITE_CANCEL = 4 };

namespace common {

struct ModelessMsgRequest {
    QString prompt;
    QString title;
    int icon = 0;
    int buttonStyle = 0;
    bool playAlarm = false;
    // Flags indexed by channel number; element 0 is never looked at.
    std::optional<QVector<bool>> nothingCh;
};

using ModelessMsgHandler = std::function<int(const ModelessMsgRequest &)>;
using OverwriteHandler = std::function<int(const QString &existFile, const QString &overwriteFile)>;

// The screen library installs the real boxes. Without one, the program's own box falls back to the
// plain message-box seam (OK, yes/no/cancel or yes/no by its button set) and the overwrite question
// answers Cancel, so widget-free callers and their tests never block.
void setModelessMsgHandler(ModelessMsgHandler handler);
void setOverwriteHandler(OverwriteHandler handler);

} // namespace common

// The program's own message box: fills it, shows it modally and returns the pressed button
// (1 OK, 6 Yes/作成, 7 No/削除, 2 キャンセル). An empty caption becomes the program title, also in
// the caller's variable.
int gfniModelessMsg(QString &prompt, QString &caption, int icon, int buttonStyle, bool playAlarm,
                    const std::optional<QVector<bool>> &nothingCh = std::nullopt);

// Asks whether the existing file of a channel may be overwritten; an OverwriteAnswer.
int gfniAskOverwriteMessage(const QString &existFile, int ch);
