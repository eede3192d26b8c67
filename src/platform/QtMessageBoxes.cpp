#include "platform/QtMessageBoxes.h"

#include "platform/MsgBox.h"
#include "platform/WindowOwner.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

// QMessageBox wraps any line wider than about 500 pixels, and Japanese wraps at any character. The
// texts carry their own line breaks, so the box is made as wide as its longest line instead (up to
// the screen's width, where a longer line has to wrap). The box is sized here alone, also at every
// layout request once shown: QMessageBox would first size it to its own wrapped width, and the
// window manager may show that size for a moment. It is placed on its owner at its final size,
// before it is mapped.
class UnwrappedBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && isVisible()) {
            const bool done = QDialog::event(event);
            unwrap();
            return done;
        }
        return QMessageBox::event(event);
    }
    void showEvent(QShowEvent *event) override
    {
        // QMessageBox sizes it to its own wrapped width here: back to the size it was placed at.
        QMessageBox::showEvent(event);
        unwrap();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QMessageBox::resizeEvent(event);
        // QMessageBox sizes a shown box again itself when its text changes (wrapped at its own
        // width, its layout request taken away): unwrapped and placed again. A resize the server
        // tells of is the answer to an earlier request, the later ones on their way: sizing the box
        // by it would ask again for the place that request had.
        if (isVisible() && !m_unwrapping && !event->spontaneous() && m_size.isValid() && event->size() != m_size)
            unwrap();
    }
    void moveEvent(QMoveEvent *event) override
    {
        QMessageBox::moveEvent(event);
        // Until the server tells of the box where it was last placed, a place it tells of is the
        // answer to an earlier request (a size asked before the move crossing it): asked again.
        // The operator's own moves come after that and are left alone.
        if (!m_confirmed && isVisible() && event->spontaneous() && m_placedRect.isValid()) {
            if (geometry() == m_placedRect)
                m_confirmed = true;
            else if (!m_unwrapping)
                QMetaObject::invokeMethod(this, [this] {
                    if (!m_confirmed && isVisible() && geometry() != m_placedRect)
                        setGeometry(m_placedRect);
                }, Qt::QueuedConnection);
        }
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

public:
    // Sized and placed before it is shown: it is made and mapped where it stays.
    void setVisible(bool visible) override
    {
        if (visible && !isVisible()) {
            ensurePolished();
            unwrap();
            // Shown once the manager has said what frame it will draw (the show comes again).
            if (!platform::placeBeforeShow(this, true))
                return;
            m_placedRect = geometry();
            m_confirmed = false;
        } else if (!visible) {
            static_cast<void>(platform::placeBeforeShow(this, false));
        }
        QMessageBox::setVisible(visible);
    }

private:
    void unwrap()
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label || !layout() || m_unwrapping)
            return;
        m_unwrapping = true;
        const QSize before = size();
        label->setWordWrap(false);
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
        // From one fixed size straight to the next: limits that let the box be resized, even for a
        // moment, give it the manager's resize handle, and openbox keeps the handle (a taller frame
        // than the one counted) once the limits are fixed again. Sized again once placed: moved
        // back on its owner (its own layout keeps the top left corner); the server's answer to the
        // resize is not taken for the operator's move (moveEvent).
        // A size that stays asks nothing of the window (Qt tells the window manager its size
        // limits, and the position it then has, at every change of them).
        if (want != before || minimumSize() != want || maximumSize() != want) {
            setFixedSize(want);
            if (m_placedRect.isValid() && want != before && want != m_placedRect.size())
                place();
        }
        m_size = want;
        // The requests this sizing raised would only size the box again.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        m_unwrapping = false;
    }

    // The window the box belongs to, or none when that is hidden (the collector lives behind its
    // tray icon): the box then stands in the middle of the screen.
    void place()
    {
        platform::placeOnOwner(this);
        m_placedRect = geometry();
        m_confirmed = false;
    }

    QRect m_placedRect; // where it was last placed (client area); invalid until then
    bool m_confirmed = false; // the server has told of it there
    QSize m_size; // the size unwrap gave
    bool m_unwrapping = false;
};

int runBox(const msgbox::Request &req)
{
    using namespace msgbox;
    // Not the owner's child: an owner that closes itself while the box is open (a progress window
    // at the end of its read, the alarm list) leaves the box up.
    UnwrappedBox box;
    setOwner(&box, ownerWindow());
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
    // A withdrawn question closes unanswered; show() then gives its closed answer. A box whose show
    // still waits for the manager is called off too (reject() hides only a box that is shown).
    msgbox::onWithdraw([&box] {
        box.reject();
        box.hide();
    });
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
