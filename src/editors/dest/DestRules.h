#pragma once

#include <QColor>
#include <QString>

// The line types as the destination panels of the selection, tree and direct editors show them:
// badge colours and captions, the summary-grid cell of a destination, and the call-next chain.
namespace editors::dest {

// The colour of a line type's badge and cells; invalid for types without one (cut, none).
QColor lineTypeColour(int lineType);
// The cell colour of a call that is cut.
QColor cutColour();

// A slot's four badges stand for dial-in, voice warp, hooking and the general line (0-3).
constexpr int BADGE_COUNT = 4;
// The badge of a line type; -1 for cut and none.
int badgeOf(int lineType);
int lineTypeOfBadge(int badge);
QString badgeCaption(int badge);

// How a summary-grid cell shows a destination of a line type. Invalid colours and a null text
// leave the cell as it is: a cut cell keeps the row's own text, a list destination its name.
struct LineTypeCell {
    QColor back;
    QColor fore;
    QString text;
};
// allowCut: the cut colours apply (the first destination of a row); otherwise a cut shows nothing.
LineTypeCell lineTypeCell(int lineType, bool allowCut);

// The call-next chain of the three slots: slot 2 is open while the first box is ticked, slot 3
// while both are; the second box may be ticked only while the first is ticked and slot 2 holds a
// destination. Unticking the first unticks and shuts the second.
struct CallNextState {
    bool slot2Open = false;
    bool secondEnabled = false;
    bool secondTicked = false;
    bool slot3Open = false;
};
CallNextState callNextChain(bool firstTicked, bool secondTicked, bool slot2Holds);

} // namespace editors::dest
