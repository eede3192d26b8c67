#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The input checks of the device list screen, free of widgets: what the boxes hold, what the
// grid holds, and which message and focus a refusal brings.
namespace devices {

// The grid cells the checks look at, for one row.
struct IVRListGridRow {
    QString ivrNo; // column 1
    QString lanUse; // column 3
    QString ip; // column 4
};

// The input frame as the operator left it.
struct IVRListInputBoxes {
    QString ivrNo;
    QStringList ip{QString(), QString(), QString(), QString()};
    bool lanUse = false;
    bool portVisible = false; // service mode
    QString port;
    // Service mode also takes a loopback host (127.x.y.z): a device simulated on this PC.
    bool allowLoopback = false;
};

// Where the focus goes after a refusal.
enum class IVRListField { None, IVRNo, IP, Port };

struct IVRListCheck {
    bool ok = false;
    int code = -1; // message of the device list table; -1 when none is shown
    IVRListField focus = IVRListField::None;
    int ipBox = 0; // with focus IP: the box 0-3
    bool ipValid = false; // the four boxes hold a complete usable address
    QString address; // the address to store: normalised when ipValid, else empty
};

// rows: the grid from row 1 (all rows, maxRows of them); activeRow 1-based; editMode: the
// register button reads "編集".
IVRListCheck checkIVRInput(const QVector<IVRListGridRow> &rows, int maxRows, int activeRow, bool editMode, const IVRListInputBoxes &in);

} // namespace devices
