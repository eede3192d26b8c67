/*
 * Creates and colours the controls of a destination slot and carries the call-next rules over to
 * real check boxes. buildSlot() hands the new widgets to the editor, LineTypeBadges keeps four
 * stacked frames of which show() picks one, and CallNextChain turns the state worked out in
 * DestRules into hook calls. The widgets are owned by their Qt parents, so the pointers kept here
 * last only as long as those. Nothing is connected to signals here: the editor has to call
 * update() and secondChanged() when its boxes change.
 */
#include "editors/dest/DestPanel.h"

#include "common/SpreadGrid.h"
#include "common/mdlWindow.h"
#include "editors/dest/DestRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace editors::dest {

namespace {

// The captions' names by badge: dial-in, voice warp, hooking, general.
const char *const kCaptionName[BADGE_COUNT] = {"Label6", "Label5", "Label7", "Label4"};

QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

QString named(const char *base, int slot) { return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(slot); }

QLabel *slotLabel(QWidget *frame, const char *base, int slot, const QString &text, const QRect &place)
{
    auto *l = new QLabel(frame);
    l->setObjectName(named(base, slot));
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setGeometry(place);
    return l;
}

QLineEdit *slotBox(QWidget *frame, const char *base, int slot, const QRect &place)
{
    auto *e = new QLineEdit(frame);
    e->setObjectName(named(base, slot));
    e->setGeometry(place);
    return e;
}

} // namespace

void paintLineTypeCell(common_ui::SpreadGrid *grid, int row, int col, int lineType, bool allowCut)
{
    const LineTypeCell look = lineTypeCell(lineType, allowCut);
    if (look.back.isValid())
        grid->setCellBackColor(row, col, look.back);
    if (look.fore.isValid())
        grid->setCellForeColor(row, col, look.fore);
    // Tests for null rather than empty, because a null text means that the cell keeps what it has.
    if (!look.text.isNull())
        grid->setText(row, col, look.text);
}

// Three roles are set because widgets differ in the one they paint with: line edits use Base,
// buttons Button, plain frames Window. A plain frame paints its Window colour only with
// autoFillBackground on.
void fillBackground(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The members of s are references to the editor's pointers, so assigning through the const struct
// still fills the editor.
void buildSlot(QWidget *frame, int slot, const SlotPlaces &places, const DestSlot &s)
{
    s.lblName = slotLabel(frame, "lblName", slot, QStringLiteral("転送先名"), places.nameLabel);
    s.txtName = slotBox(frame, "txtName", slot, places.nameBox);
    s.lblTEL = slotLabel(frame, "lblTEL", slot, QStringLiteral("電話番号"), places.telLabel);
    s.txtTEL = slotBox(frame, "txtTEL", slot, places.telBox);
    limitBoxChars(s.txtTEL, 18);
    s.lblLineType = slotLabel(frame, "lblLineType", slot, QStringLiteral("転送種別"), places.lineTypeLabel);
    s.cmdAs = new QPushButton(QStringLiteral("一覧"), frame);
    s.cmdAs->setObjectName(named("cmdAs", slot));
    s.cmdAs->setToolTip(QStringLiteral("転送先登録の一覧を表示します。"));
    s.cmdAs->setGeometry(places.listButton);
}

LineTypeBadges::LineTypeBadges(QWidget *parent, int slot, const QRect &geometry, BadgeLook look) : m_look(look)
{
    for (int i = 0; i < BADGE_COUNT; ++i) {
        // QLabel derives from QFrame, so both looks fit into m_badge.
        QFrame *badge = look == BadgeLook::Framed ? new QFrame(parent) : new QLabel(parent);
        badge->setObjectName(QStringLiteral("PicLineType%1_%2").arg(slot + 1).arg(i));
        badge->setGeometry(geometry);
        if (look == BadgeLook::Framed)
            badge->setFrameShape(QFrame::Box);
        auto *caption = new QLabel(badge);
        caption->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(kCaptionName[i])).arg(slot));
        caption->setTextFormat(Qt::PlainText);
        caption->setText(badgeCaption(i));
        caption->setAlignment(Qt::AlignCenter);
        if (look == BadgeLook::Framed) {
            // One pixel is left free on each side so that the caption does not cover the box line.
            caption->setGeometry(1, 1, geometry.width() - 2, geometry.height() - 2);
        } else {
            caption->setGeometry(0, 0, geometry.width(), geometry.height());
            // The badge's style sheet in setColoured() has no selector and therefore reaches its
            // children too; without this line the caption would draw a second border.
            caption->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        }
        m_badge[i] = badge;
        m_caption[i] = caption;
    }
    setColoured(true);
    // Only framed badges start hidden. For bordered ones the editor's own show() call settles
    // which is seen.
    if (look == BadgeLook::Framed)
        show(-1);
}

// Any value that matches no index, such as -1, hides all four.
void LineTypeBadges::show(int badge)
{
    for (int i = 0; i < BADGE_COUNT; ++i)
        m_badge[i]->setVisible(i == badge);
}

// isHidden() reflects the badge's own flag, so the answer holds even while the editor around it is
// not on screen; isVisible() would then be false.
bool LineTypeBadges::isShown(int badge) const { return badge >= 0 && badge < BADGE_COUNT && !m_badge[badge]->isHidden(); }

void LineTypeBadges::setColoured(bool coloured)
{
    for (int i = 0; i < BADGE_COUNT; ++i) {
        const QColor back = coloured ? lineTypeColour(lineTypeOfBadge(i)) : buttonFace();
        // Framed badges take a palette colour and disable just the caption, so the box line keeps
        // its colour. Bordered ones are coloured by style sheet and disabled as a whole, caption
        // included.
        if (m_look == BadgeLook::Framed) {
            fillBackground(m_badge[i], back);
            m_caption[i]->setEnabled(coloured);
        } else {
            m_badge[i]->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(back.name()));
            m_badge[i]->setEnabled(coloured);
        }
    }
}

// A default-constructed chain has null boxes and must be replaced by one built here before
// update() or secondChanged() is called.
CallNextChain::CallNextChain(QCheckBox *first, QCheckBox *second, Hooks hooks) : m_first(first), m_second(second), m_hooks(std::move(hooks)) {}

void CallNextChain::open(int slot, bool on) const
{
    // Hooks are optional, and calling an empty std::function would throw.
    if (m_hooks.open)
        m_hooks.open(slot, on);
}

void CallNextChain::opened(int slot, bool byOwnBox) const
{
    if (m_hooks.opened)
        m_hooks.opened(slot, byOwnBox);
}

void CallNextChain::update()
{
    if (!m_first->isChecked()) {
        const CallNextState s = callNextChain(false, m_second->isChecked(), false);
        open(1, s.slot2Open);
        m_second->setEnabled(s.secondEnabled);
        m_second->setChecked(s.secondTicked);
        // Shut explicitly, because clearing a second box that was already unticked emits no signal
        // that could do it.
        open(2, s.slot3Open);
        return;
    }
    open(1, true);
    opened(1, true);
    // Asked after the opened hook has run, so whatever that hook does to slot 2 counts. A missing
    // secondHolds hook means no destination.
    const CallNextState s = callNextChain(true, m_second->isChecked(), m_hooks.secondHolds && m_hooks.secondHolds());
    m_second->setEnabled(s.secondEnabled);
    if (s.slot3Open) {
        open(2, true);
        // Without this flag an unticked second box leaves slot 3 as it was.
        opened(2, false);
    } else if (m_hooks.shutThirdWhileUnticked) {
        open(2, false);
    }
}

void CallNextChain::secondChanged()
{
    if (m_second->isChecked()) {
        open(2, true);
        opened(2, true);
    } else {
        open(2, false);
    }
}

} // namespace editors::dest
