#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// The drawing of the six call-flow pages as data: every box with its name, Index, Tag, caption and
// rectangle, the groups it lies in, and the lines between boxes. The page widgets draw from these
// tables and the display rules start from their designed state.
namespace flow {

enum class BoxKind {
    Message, // message box: Tag is a voice-message channel
    Setting, // operation-setting group: Tag is the item to preselect
    Touroku, // registration box
    Part,    // coloured band of the page (incoming, upper and lower flow part)
    Frame,   // branch frame: a group shown or hidden as one
    Heading, // part heading "【着信】" …
    Label,   // short label of the diagram
    Note,    // multi-line note
    Line,    // a drawn line that the display may hide (a rectangle of width or height 0)
};

struct BoxDef {
    BoxKind kind = BoxKind::Label;
    QString name;
    int index = -1; // -1: not an element of a control array
    QString tag;
    QString caption;
    QRect rect;     // in page pixels
    QString parent; // key of the frame or part it lies in; empty: the page
    bool visible = true;
    QColor back;    // designed colour; invalid: transparent

    // objectName of the control: "cmdMessage_Sentaku_3", "fraReSel_Sentaku".
    QString key() const { return index < 0 ? name : name + QLatin1Char('_') + QString::number(index); }
    bool isButton() const { return kind == BoxKind::Message || kind == BoxKind::Setting || kind == BoxKind::Touroku; }
    bool isGroup() const { return kind == BoxKind::Part || kind == BoxKind::Frame; }
};

// A line from one box to another, with an arrow at the second unless plain; drawn while both ends
// and its group are shown.
struct LinkDef {
    QString from;
    QString to;
    QString group; // frame or part that owns the line; empty: the page
    bool dotted = false;
    bool arrow = true;
};

struct PageLayout {
    int page = 0;
    QVector<BoxDef> boxes;
    QVector<LinkDef> links;
    const BoxDef *find(const QString &key) const;
};

constexpr QSize kPageSize{560, 600};

// The layout of page 0-5 (the page index is the transfer kind).
const PageLayout &flowPage(int page);

// Designed colours.
inline const QColor kInUseColour{0x80, 0x80, 0xFF};
inline const QColor kSettingColour{0xFF, 0xC0, 0x80};
inline const QColor kTourokuColour{0x80, 0xFF, 0x80};
inline const QColor kBaseColour{0xD0, 0xFF, 0xFF};
inline const QColor kFlow1Colour{0xC0, 0xFF, 0xC0};
inline const QColor kFlow2Colour{0xFF, 0xE0, 0xC0};

// The polyline of a link between two rectangles: straight down or across when they face each
// other, else across from the side of the first and then up or down into the second.
QVector<QPoint> linkPath(const QRect &from, const QRect &to);

} // namespace flow
