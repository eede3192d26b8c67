#include "common/mdlWindow.h"

#include "common/mdlSound.h"
#include "common/mdlTextInput.h"
#include "platform/Cp932.h"
#include "platform/QtMessageBoxes.h"

#include <algorithm>
#include <utility>

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QValidator>
#include <QWheelEvent>

void gsbDraw3DBorder(QPainter &p, int left, int top, int right, int bottom)
{
    const QPalette pal = QApplication::palette();
    // One pixel is 15 twips; a line is drawn without its end point, so borders meet without overlap.
    const auto px = [](int t) { return platform::twips(t); };
    const int l = px(left), t = px(top), r = px(right), b = px(bottom);
    const auto rect = [&](int x1, int y1, int x2, int y2, const QColor &c) {
        p.setPen(c);
        p.setBrush(Qt::NoBrush);
        p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    };
    const auto line = [&](int x1, int y1, int x2, int y2, const QColor &c) {
        p.setPen(c);
        if (x1 == x2)
            p.drawLine(x1, y1, x2, y2 - 1);
        else
            p.drawLine(x1, y1, x2 - 1, y2);
    };
    rect(l, t, r, b, pal.color(QPalette::Dark));
    rect(l + 1, t + 1, r - 1, b - 1, pal.color(QPalette::Shadow));
    line(l + 1, b - 1, r, b - 1, pal.color(QPalette::Midlight));
    line(r - 1, t + 1, r - 1, b, pal.color(QPalette::Midlight));
    line(r, t, r, b, pal.color(QPalette::Light));
    line(l, b, r, b, pal.color(QPalette::Light));
    p.setPen(pal.color(QPalette::Light));
    p.drawPoint(r, b);
}

namespace {

class WheelHook final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Horizontal scrolling (tilt wheels, touch pads) is not forwarded: it is not a line step.
        if (!m_busy && event->type() == QEvent::Wheel && static_cast<QWheelEvent *>(event)->angleDelta().y() != 0) {
            m_busy = true;
            const bool forward = static_cast<QWheelEvent *>(event)->angleDelta().y() > 0;
            QPointer<QWidget> target = m_target;
            // Posted: the grid scrolls when it next handles its events.
            QMetaObject::invokeMethod(
                this,
                [target, forward] {
                    if (!target)
                        return;
                    QAbstractSlider *bar = nullptr;
                    if (auto *area = qobject_cast<QAbstractScrollArea *>(target.data()))
                        bar = area->verticalScrollBar();
                    else
                        bar = qobject_cast<QAbstractSlider *>(target.data());
                    if (bar)
                        bar->triggerAction(forward ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
                },
                Qt::QueuedConnection);
            m_busy = false;
        }
        return QObject::eventFilter(watched, event); // the wheel still reaches the source
    }

    QPointer<QWidget> m_source;
    QPointer<QWidget> m_target;
    bool m_busy = false;
};

WheelHook &hook()
{
    static WheelHook h;
    return h;
}
bool mfWheelHooked = false;

std::function<bool(const QUrl &)> &shellHandler()
{
    static std::function<bool(const QUrl &)> h;
    return h;
}

} // namespace

void gsbHookWheel(QWidget *hWndSource, QWidget *hWndTarget)
{
    if (mfWheelHooked || !hWndSource)
        return;
    hook().m_source = hWndSource;
    hook().m_target = hWndTarget;
    hWndSource->installEventFilter(&hook());
    mfWheelHooked = true;
}

void gsbUnhookWheel()
{
    if (hook().m_source)
        hook().m_source->removeEventFilter(&hook());
    mfWheelHooked = false;
}

namespace {

// Refuses any edit that would take the text past the byte limit, so a key or a paste that does
// not fit leaves the text as it was (never cut at its tail). Chains to a validator already set.
class ByteLimitValidator final : public QValidator {
public:
    ByteLimitValidator(int limit, const QValidator *inner, QObject *parent) : QValidator(parent), m_limit(limit), m_inner(inner) {}
    void setLimit(int limit) { m_limit = limit; }
    int limit() const { return m_limit; }
    void setCurrent(const QString &text) { m_current = platform::cp932::byteLength(text); }
    // Whether the last refusal was for the length (and forgets it).
    bool takeLimitRefusal() { return std::exchange(m_limitRefused, false); }
    State validate(QString &input, int &pos) const override
    {
        State s = m_inner ? m_inner->validate(input, pos) : Acceptable;
        m_limitRefused = false;
        // A text the program set past the limit may still be shortened.
        const int bytes = platform::cp932::byteLength(input);
        if (s != Invalid && m_limit > 0 && bytes > m_limit && bytes > m_current) {
            s = Invalid;
            m_limitRefused = true;
        }
        return s;
    }
    void fixup(QString &input) const override
    {
        if (m_inner)
            m_inner->fixup(input);
    }

private:
    int m_limit;
    int m_current = 0; // bytes of the box's text as it stands
    mutable bool m_limitRefused = false;
    QPointer<const QValidator> m_inner;
};

} // namespace

void gsbLimitText(QLineEdit *hWnd, int lChars)
{
    if (!hWnd)
        return;
    // Text set by the program is left alone: QLineEdit validates only what the user types or pastes.
    if (auto *v = const_cast<ByteLimitValidator *>(dynamic_cast<const ByteLimitValidator *>(hWnd->validator()))) {
        v->setLimit(lChars);
        return;
    }
    auto *v = new ByteLimitValidator(lChars, hWnd->validator(), hWnd);
    v->setCurrent(hWnd->text());
    QObject::connect(hWnd, &QLineEdit::textChanged, v, &ByteLimitValidator::setCurrent);
    // A refused key or paste is told at the box; text the program sets is never refused, and is
    // still there when the check runs.
    QObject::connect(hWnd, &QLineEdit::inputRejected, v, [hWnd, v] {
        if (!v->takeLimitRefusal())
            return;
        const QString attempted = hWnd->text();
        QTimer::singleShot(0, hWnd, [hWnd, v, attempted] {
            if (hWnd->text() == attempted)
                return;
            showBoxNotice(hWnd, QStringLiteral("入力できる文字数を超えています。（半角%1文字、全角%2文字まで）")
                                    .arg(v->limit())
                                    .arg(v->limit() / 2));
        });
    });
    hWnd->setValidator(v);
}

void setShellOpenHandler(std::function<bool(const QUrl &)> handler) { shellHandler() = std::move(handler); }

bool gsbShellOpen(QWidget *, const QString &sFile)
{
    const QUrl url = QUrl::fromLocalFile(sFile);
    if (shellHandler())
        return shellHandler()(url);
    return QDesktopServices::openUrl(url);
}

void gsbSetTopMost(QWidget *hWnd)
{
    if (!hWnd)
        return;
    const bool visible = hWnd->isVisible();
    const QRect g = hWnd->geometry();
    hWnd->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible) {
        hWnd->setGeometry(g);
        hWnd->show();
    }
}

void gsbRemoveCloseMenu(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    const Qt::WindowFlags flags = (window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                   | Qt::WindowMinMaxButtonsHint)
                                  & ~Qt::WindowCloseButtonHint;
    if (flags == window->windowFlags())
        return;
    // Changing the flags hides a shown window.
    const bool visible = window->isVisible();
    window->setWindowFlags(flags);
    if (visible)
        window->show();
}

qint16 gfniGetVScrollWidth() { return qint16(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) * 15); }

namespace {
QSet<const QWidget *> &loadedForms()
{
    static QSet<const QWidget *> forms;
    return forms;
}
} // namespace

void gsbRegisterLoadedForm(QWidget *frm)
{
    if (!frm || loadedForms().contains(frm))
        return;
    loadedForms().insert(frm);
    // Only the address is kept: it is removed before the object is gone.
    QObject::connect(frm, &QObject::destroyed, [frm] { loadedForms().remove(frm); });
}

bool gfnfIsFormLoaded(const QWidget *frm)
{
    if (!frm)
        return false;
    if (loadedForms().contains(frm))
        return true;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w == frm)
            return true;
    return false;
}

void showBoxNotice(QWidget *box, const QString &text)
{
    if (!box || !box->window())
        return;
    QWidget *window = box->window();
    auto *note = window->findChild<QLabel *>(QStringLiteral("boxNotice"), Qt::FindDirectChildrenOnly);
    if (!note) {
        note = new QLabel(window);
        note->setObjectName(QStringLiteral("boxNotice"));
        note->setTextFormat(Qt::PlainText);
        note->setAutoFillBackground(true);
        note->setFrameShape(QFrame::Box);
        note->setMargin(3);
        note->setForegroundRole(QPalette::ToolTipText);
        note->setBackgroundRole(QPalette::ToolTipBase);
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *timer = new QTimer(note);
        timer->setObjectName(QStringLiteral("boxNoticeTimer"));
        timer->setSingleShot(true);
        timer->setInterval(4000);
        QObject::connect(timer, &QTimer::timeout, note, &QWidget::hide);
    }
    note->setText(text);
    // One line when the window is wide enough, else wrapped to the window's width.
    note->setWordWrap(true);
    const int frameAndMargin = 2 * (note->frameWidth() + note->margin()) + 2;
    const int width = std::min(note->fontMetrics().horizontalAdvance(text) + frameAndMargin, window->width());
    note->resize(width, note->heightForWidth(width));
    // Below the box, kept inside the window.
    QPoint at = box->mapTo(window, QPoint(0, box->height() + 2));
    if (at.y() + note->height() > window->height())
        at.setY(box->mapTo(window, QPoint(0, 0)).y() - note->height() - 2);
    at.setX(std::max(0, std::min(at.x(), window->width() - note->width())));
    note->move(at);
    note->show();
    note->raise();
    note->findChild<QTimer *>(QStringLiteral("boxNoticeTimer"))->start();
}

void gsbSelectAllText(QLineEdit *txt)
{
    if (txt)
        txt->setSelection(0, int(txt->text().size()));
}

void gsbShowSelectAll(QLineEdit *txt)
{
    if (!txt)
        return;
    txt->setVisible(true);
    gsbSelectAllText(txt);
}

void limitNumericBox(QLineEdit *txt, int min, int max, bool beep)
{
    const QString text = txt->text();
    const QString clamped = gfnsLimitNumText(text, min, max);
    if (clamped == text)
        return;
    txt->setText(clamped);
    gsbSelectAllText(txt);
    if (beep)
        common::soundOutput().beep();
}

namespace {

class InputSwallower final : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
        }
    }
};

int &busyDepth()
{
    static int depth = 0;
    return depth;
}

} // namespace

BusyCursor::BusyCursor()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    ++busyDepth();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (--busyDepth() == 0) {
        // What the operator pressed while the step ran is delivered now, and dropped.
        InputSwallower swallow;
        qApp->installEventFilter(&swallow);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        qApp->removeEventFilter(&swallow);
    }
    QApplication::restoreOverrideCursor();
}
