#include "editors/dest/DestPanel.h"

#include "editors/dest/DestRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>

namespace editors::dest {

namespace {

// The captions' names by badge: dial-in, voice warp, hooking, general.
const char *const kCaptionName[BADGE_COUNT] = {"Label6", "Label5", "Label7", "Label4"};

QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

void fill(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

LineTypeBadges::LineTypeBadges(QWidget *parent, int slot, const QRect &geometry, BadgeLook look) : m_look(look)
{
    for (int i = 0; i < BADGE_COUNT; ++i) {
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
            caption->setGeometry(1, 1, geometry.width() - 2, geometry.height() - 2);
        } else {
            caption->setGeometry(0, 0, geometry.width(), geometry.height());
            caption->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        }
        m_badge[i] = badge;
        m_caption[i] = caption;
    }
    setColoured(true);
    if (look == BadgeLook::Framed)
        show(-1);
}

void LineTypeBadges::show(int badge)
{
    for (int i = 0; i < BADGE_COUNT; ++i)
        m_badge[i]->setVisible(i == badge);
}

bool LineTypeBadges::isShown(int badge) const { return badge >= 0 && badge < BADGE_COUNT && !m_badge[badge]->isHidden(); }

void LineTypeBadges::setColoured(bool coloured)
{
    for (int i = 0; i < BADGE_COUNT; ++i) {
        const QColor back = coloured ? lineTypeColour(lineTypeOfBadge(i)) : buttonFace();
        if (m_look == BadgeLook::Framed) {
            fill(m_badge[i], back);
            m_caption[i]->setEnabled(coloured);
        } else {
            m_badge[i]->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(back.name()));
            m_badge[i]->setEnabled(coloured);
        }
    }
}

CallNextChain::CallNextChain(QCheckBox *first, QCheckBox *second, Hooks hooks) : m_first(first), m_second(second), m_hooks(std::move(hooks)) {}

void CallNextChain::open(int slot, bool on) const
{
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
        open(2, s.slot3Open);
        return;
    }
    open(1, true);
    opened(1, true);
    const CallNextState s = callNextChain(true, m_second->isChecked(), m_hooks.secondHolds && m_hooks.secondHolds());
    m_second->setEnabled(s.secondEnabled);
    if (s.slot3Open) {
        open(2, true);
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
