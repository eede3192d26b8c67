#pragma once

#include <QRect>

#include <array>
#include <functional>

class QCheckBox;
class QColor;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace common_ui {
class SpreadGrid;
}

// The pieces of the destination panel the selection, tree and direct editors share: a slot's
// controls, its line-type badges, and the call-next chain over the slots' check boxes.
namespace editors::dest {

// The places of a slot's controls inside its frame.
struct SlotPlaces {
    QRect nameLabel, nameBox, telLabel, telBox, lineTypeLabel, listButton;
};

// The editor's members that receive one slot's controls.
struct DestSlot {
    QLabel *&lblName;
    QLineEdit *&txtName;
    QLabel *&lblTEL;
    QLineEdit *&txtTEL;
    QLabel *&lblLineType;
    QPushButton *&cmdAs;
};
// Builds the controls of one destination slot: "転送先名" and "電話番号" with their boxes,
// "転送種別" and the "一覧" button that opens the destination list. Names carry the slot index
// (txtName_0 ...).
void buildSlot(QWidget *frame, int slot, const SlotPlaces &places, const DestSlot &into);

// Colours a summary-grid cell of a destination by its line type (lineTypeCell).
void paintLineTypeCell(common_ui::SpreadGrid *grid, int row, int col, int lineType, bool allowCut);

// Fills a widget's background (window, base and button roles) with one colour.
void fillBackground(QWidget *w, const QColor &colour);

// How a slot's badges are drawn: a box line in the text colour with the caption inset (Framed),
// or a grey one-pixel border with the caption over the whole badge (Bordered).
enum class BadgeLook { Framed, Bordered };

// The four line-type badges of one slot, stacked at one place; at most one is shown. Their names
// are PicLineType<slot+1>_<badge> with the captions Label6/5/7/4_<slot> (dial-in, voice warp,
// hooking, general).
class LineTypeBadges {
public:
    LineTypeBadges() = default;
    LineTypeBadges(QWidget *parent, int slot, const QRect &geometry, BadgeLook look);

    // Shows badge 0-3 alone; -1 hides them all.
    void show(int badge);
    bool isShown(int badge) const;
    // The line-type colours while the slot is in use, the button face and grey captions otherwise.
    void setColoured(bool coloured);
    QFrame *badge(int i) const { return m_badge[i]; }

private:
    BadgeLook m_look = BadgeLook::Framed;
    std::array<QFrame *, 4> m_badge{};
    std::array<QLabel *, 4> m_caption{};
};

// Drives the call-next chain (callNextChain) on the two boxes: slots open and shut through the
// hooks, in the order the editors rely on. Slots are numbered 0-2.
class CallNextChain {
public:
    struct Hooks {
        // Opens or shuts a slot's controls (and colours or greys its badges).
        std::function<void(int slot, bool open)> open;
        // Slot 2 (index 1) holds a destination: a number or the general line.
        std::function<bool()> secondHolds;
        // After a slot opened: byOwnBox is false when slot 3 opens again through the first box.
        std::function<void(int slot, bool byOwnBox)> opened;
        // While the first box is ticked and the second not, slot 3 is shut again on each update.
        bool shutThirdWhileUnticked = false;
    };

    CallNextChain() = default;
    CallNextChain(QCheckBox *first, QCheckBox *second, Hooks hooks);

    // The whole chain from the first box's state.
    void update();
    // The second box alone changed.
    void secondChanged();

private:
    void open(int slot, bool on) const;
    void opened(int slot, bool byOwnBox) const;

    QCheckBox *m_first = nullptr;
    QCheckBox *m_second = nullptr;
    Hooks m_hooks;
};

} // namespace editors::dest
