#include "platform/QtMessageBoxes.h"

#include "platform/MsgBox.h"
#include "platform/WindowOwner.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// QMessageBox wraps any line wider than about 500 pixels, and Japanese wraps at any character. The
// texts carry their own line breaks, so the box is made as wide as its longest line instead (up to
// the screen's width, where a longer line has to wrap). QMessageBox sizes itself again at every
// layout request after it is shown, so the box is unwrapped after each of them, not only once.
class UnwrappedBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent *event) override
    {
        const bool done = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible())
            unwrap();
        return done;
    }
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        unwrap();
        // Placed by its final size: QDialog placed it by the size it had before it was unwrapped.
        place(ownerCentre());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QMessageBox::resizeEvent(event);
        // QMessageBox sizes a shown box again itself when its text changes (wrapped at its own
        // width, its layout request taken away): unwrapped and placed again.
        if (isVisible() && !m_unwrapping && m_size.isValid() && event->size() != m_size)
            unwrap();
    }
    void moveEvent(QMoveEvent *event) override
    {
        QMessageBox::moveEvent(event);
        // Placed before the window manager framed it: placed again by the frame it was given.
        if (isVisible() && m_centre && !m_realFrame && frameGeometry() != geometry())
            place(*m_centre);
    }
    void changeEvent(QEvent *event) override
    {
        QMessageBox::changeEvent(event);
        if (isVisible() && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
            unwrap();
    }

private:
    // A window manager cuts a title wider than its room, and draws it in a title-bar font of its
    // own, bold and often larger than the program's, centred over the whole bar: the icon stands on
    // one side, three buttons on the other, so the buttons' room is kept on both sides. The box is
    // made wide enough for the title in a bold font a quarter larger, and four bar heights on each
    // side of it (a bar a little taller than that font).
    int titleRoom() const
    {
        QFont titleFont = font();
        titleFont.setBold(true);
        if (titleFont.pointSizeF() > 0)
            titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
        else
            titleFont.setPixelSize(titleFont.pixelSize() * 5 / 4);
        const QFontMetrics title(titleFont);
        return title.horizontalAdvance(windowTitle()) + 8 * title.height();
    }

    void unwrap()
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label || !layout() || m_unwrapping)
            return;
        m_unwrapping = true;
        label->setWordWrap(false);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->invalidate();
        layout()->activate();
        QSize want = layout()->totalSizeHint();
        const QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
        const int room = where ? where->availableGeometry().width() : want.width();
        want.setWidth(std::min(room, std::max(want.width(), titleRoom())));
        if (want.width() > room) {
            label->setWordWrap(true);
            layout()->invalidate();
            layout()->activate();
            want = QSize(room, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(room) : layout()->totalMinimumSize().height());
        }
        setFixedSize(want);
        m_size = want;
        // The requests this sizing raised would only size the box again.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        // Sized again once shown (its own layout keeps the top left corner): back on the centre it
        // was placed on.
        if (m_centre && isVisible())
            place(*m_centre);
        m_unwrapping = false;
    }

    // The centre of the window the box belongs to, or of the screen when that is hidden (the
    // collector lives behind its tray icon).
    QPoint ownerCentre() const
    {
        const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (owner && owner->isVisible() && !owner->isMinimized())
            return owner->frameGeometry().center();
        const QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
        return where ? where->availableGeometry().center() : geometry().center();
    }

    // Centres the box on a point and keeps it, with the frame the window manager adds, within the
    // screen's free area. Before the box is first mapped its frame is not known: the owner's frame
    // stands for it, else a title bar of the style's height.
    void place(const QPoint &centre)
    {
        const QScreen *where = QGuiApplication::screenAt(centre);
        if (!where)
            where = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!where)
            return;
        const auto margins = [](const QWidget *w) {
            const QRect f = w->frameGeometry();
            const QRect g = w->geometry();
            return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
        };
        QMargins frame = margins(this);
        m_realFrame = !frame.isNull();
        const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (frame.isNull() && owner && owner->isVisible())
            frame = margins(owner);
        if (frame.isNull())
            frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
        QRect box(QPoint(0, 0), size());
        box.moveCenter(centre);
        box = box.marginsAdded(frame);
        const QRect area = where->availableGeometry();
        box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() - box.width() + 1)));
        box.moveTop(std::max(area.top(), std::min(box.top(), area.bottom() - box.height() + 1)));
        // Placed by its client area: the window manager keeps that where it is asked, whereas a
        // frame position given before the frame is known may be taken for the client's.
        setGeometry(QRect(box.topLeft() + QPoint(frame.left(), frame.top()), size()));
        m_centre = centre;
    }

    std::optional<QPoint> m_centre;
    bool m_realFrame = false; // placed by the frame the window manager gave it
    QSize m_size; // the size unwrap gave
    bool m_unwrapping = false;
};

int runBox(const msgbox::Request &req)
{
    using namespace msgbox;
    UnwrappedBox box(ownerWindow());
    box.setWindowTitle(req.caption);
    box.setTextFormat(Qt::PlainText);
    // The texts carry their own line breaks ("\r", "\r\n"); Japanese has no spaces, so letting the
    // label wrap as well would break words at any character.
    QString text = req.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (req.style & 0x70) {
    case Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct B {
        QMessageBox::StandardButton button;
        int answer;
    };
    QVector<B> buttons;
    switch (req.style & 7) {
    case OkCancel:
        buttons = {{QMessageBox::Ok, IdOk}, {QMessageBox::Cancel, IdCancel}};
        break;
    case AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, IdAbort}, {QMessageBox::Retry, IdRetry}, {QMessageBox::Ignore, IdIgnore}};
        break;
    case YesNoCancel:
        buttons = {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}, {QMessageBox::Cancel, IdCancel}};
        break;
    case YesNo:
        buttons = {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}};
        break;
    case RetryCancel:
        buttons = {{QMessageBox::Retry, IdRetry}, {QMessageBox::Cancel, IdCancel}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IdOk}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const B &b : buttons)
        set |= b.button;
    box.setStandardButtons(set);
    const int def = std::min(int(buttons.size()) - 1, (req.style & 0x300) >> 8);
    box.setDefaultButton(buttons.at(def).button);
    if (req.style & SystemModal)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A box asked during a busy step gets the ordinary pointer.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // A withdrawn question closes unanswered; show() then gives its closed answer.
    msgbox::onWithdraw([&box] { box.reject(); });
    box.exec();
    msgbox::onWithdraw({});
    if (busy)
        QApplication::restoreOverrideCursor();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const B &b : buttons)
        if (b.button == clicked)
            return b.answer;
    // Closed with Escape or the title bar: Cancel where there is one, else the only button.
    for (const B &b : buttons)
        if (b.answer == IdCancel || b.answer == IdNo)
            return b.answer;
    return buttons.first().answer;
}

} // namespace

void installQtMessageBoxes() { msgbox::setHandler(runBox); }

void setTwipsGeometry(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

} // namespace platform
