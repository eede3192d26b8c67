#pragma once

#include <QString>
#include <QVector>

#include <functional>

// The program's own message box (frmModelessMsgBox) behind a seam: the screen layer installs the
// real box; until it does, and in logic tests, a plain platform box stands in.

// ModelessButtonStyle
enum ModelessButtonStyle : int {
    MODELESS_OK = 0,
    MODELESS_STOP_CLOSE = 1,
    MODELESS_MAKE_DELETE_CANCEL = 3,
    MODELESS_YES_NO = 4,
};

struct ModelessMsgRequest {
    QString prompt;
    QString caption;
    int icon = 0;
    int buttonStyle = MODELESS_OK;
    bool playAlarm = false;
    bool hasNothingCh = false;
    QVector<bool> nothingCh; // indexed by channel; element 0 is never looked at
};

using ModelessMsgHandler = std::function<int(const ModelessMsgRequest &)>;

// Shows the box and returns its Result. An empty caption becomes the program title, written back
// into the caller's variable.
int gfniModelessMsg(QString &prompt, QString &caption, int icon, int buttonStyle, bool playAlarm,
                    const QVector<bool> *nothingCh = nullptr);

void setModelessMsgHandler(ModelessMsgHandler handler);
ModelessMsgHandler modelessMsgHandler();
