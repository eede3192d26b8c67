#include "common/mdlWindow.h"

#include "common/mdlSound.h"
#include "common/mdlTextInput.h"
#include "platform/Cp932.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TitleBar.h"

#include <algorithm>
#include <utility>

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QKeyEvent>
#include <QFocusEvent>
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
    using QObject::QObject;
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

// Owned by the application, so that it ends with it.
WheelHook &hook()
{
    static QPointer<WheelHook> h;
    if (!h)
        h = new WheelHook(QCoreApplication::instance());
    return *h;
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

// Refuses any edit that would take the text past the box's limit, so a key or a paste that does
// not fit leaves the text as it was (never cut at its tail), and tells why at the box. Where the
// limit is also the box's maxLength, the box cuts an insertion before any validator sees it: the
// cut is caught as it happens and the whole edit refused. Chains to a validator already set.
class LengthLimitValidator final : public QValidator {
public:
    enum class Unit { Bytes, Chars };

    LengthLimitValidator(QLineEdit *box, Unit unit, int limit, const QValidator *inner)
        : QValidator(box), m_box(box), m_unit(unit), m_limit(limit), m_inner(inner), m_current(box->text())
    {
        QObject::connect(box, &QLineEdit::textChanged, this, [this](const QString &text) { m_current = text; });
        QObject::connect(box, &QLineEdit::inputRejected, this, &LengthLimitValidator::rejected);
    }
    static LengthLimitValidator *of(const QLineEdit *box)
    {
        return const_cast<LengthLimitValidator *>(dynamic_cast<const LengthLimitValidator *>(box->validator()));
    }
    Unit unit() const { return m_unit; }
    const QValidator *inner() const { return m_inner; }
    void setLimit(int limit) { m_limit = limit; }

    State validate(QString &input, int &pos) const override
    {
        m_refusal = Refusal::None;
        m_refused = input;
        if (std::exchange(m_cut, false) && input == m_cutText) {
            m_refusal = Refusal::Limit;
            return Invalid;
        }
        const State s = m_inner ? m_inner->validate(input, pos) : Acceptable;
        if (s == Invalid) {
            m_refusal = Refusal::Other;
            return s;
        }
        // A text the program set past the limit may still be shortened.
        const int length = lengthOf(input);
        if (m_limit > 0 && length > m_limit && length > lengthOf(m_current)) {
            m_refusal = Refusal::Limit;
            return Invalid;
        }
        return s;
    }
    void fixup(QString &input) const override
    {
        if (m_inner)
            m_inner->fixup(input);
    }

private:
    enum class Refusal { None, Limit, Other };

    int lengthOf(const QString &text) const { return m_unit == Unit::Bytes ? platform::cp932::byteLength(text) : int(text.size()); }

    // The box refuses an edit in two ways: its validator (this one) turned it down, and the box
    // undoes it right after; or its maxLength cut an insertion short, and the edit is still to be
    // validated when its text changed at all.
    void rejected()
    {
        const QString text = m_box->text();
        if (m_refusal != Refusal::None && text == m_refused) {
            if (std::exchange(m_refusal, Refusal::None) == Refusal::Limit)
                tellLater(text);
            return;
        }
        if (text != m_current) {
            m_cut = true;
            m_cutText = text;
        }
        tellLater({});
    }
    // Told once the edit is over. A refusal of text the program sets is not the operator's: that
    // text stays in the box, and nothing is told. A null attempted text tells whatever happens.
    void tellLater(const QString &attempted)
    {
        if (attempted.isNull())
            m_tellAlways = true;
        else
            m_attempted = attempted;
        if (std::exchange(m_tellPending, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_tellPending = false;
            m_cut = false;
            if (!std::exchange(m_tellAlways, false) && m_box->text() == m_attempted)
                return;
            showLengthLimitNotice(m_box, m_limit, m_unit == Unit::Bytes);
        });
    }

    QLineEdit *m_box;
    Unit m_unit;
    int m_limit;
    QPointer<const QValidator> m_inner;
    QString m_current; // the box's text as it stands
    mutable Refusal m_refusal = Refusal::None;
    mutable QString m_refused;
    mutable bool m_cut = false;
    QString m_cutText;
    bool m_tellPending = false;
    bool m_tellAlways = false;
    QString m_attempted;
};

void limitBox(QLineEdit *box, LengthLimitValidator::Unit unit, int limit, bool asMaxLength = false)
{
    if (!box)
        return;
    if (asMaxLength)
        box->setMaxLength(limit);
    // Text set by the program is left alone: QLineEdit validates only what the user types or pastes.
    LengthLimitValidator *old = LengthLimitValidator::of(box);
    if (old && old->unit() == unit) {
        old->setLimit(limit);
        return;
    }
    // A limit in the other unit is replaced, not stacked: one count, one note.
    box->setValidator(new LengthLimitValidator(box, unit, limit, old ? old->inner() : box->validator()));
    delete old;
}

} // namespace

void showLengthLimitNotice(QWidget *box, int limit, bool bytes)
{
    showBoxNotice(box, bytes ? QStringLiteral("入力できる文字数を超えています。（半角%1文字、全角%2文字まで）").arg(limit).arg(limit / 2)
                             : QStringLiteral("入力できる文字数を超えています。（%1文字まで）").arg(limit));
}

void gsbLimitText(QLineEdit *hWnd, int lChars) { limitBox(hWnd, LengthLimitValidator::Unit::Bytes, lChars); }

void limitBoxChars(QLineEdit *box, int chars) { limitBox(box, LengthLimitValidator::Unit::Chars, chars, true); }

void limitFurtherChars(QLineEdit *box, int chars) { limitBox(box, LengthLimitValidator::Unit::Chars, chars); }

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
    platform::setTitleBarBoxes(window, platform::titleBarBoxes(window) & ~platform::TitleBoxes(platform::TitleBox::Close));
}

namespace {
class EscapeEater final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key the focused control left unused reaches the dialog, whose Escape would reject it.
        if (watched == parent() && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier))
                return true;
        }
        return false;
    }
};
} // namespace

void keepOpenOnEscape(QDialog *dialog)
{
    static const QString name = QStringLiteral("escapeEater");
    if (!dialog || dialog->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *eater = new EscapeEater(dialog);
    eater->setObjectName(name);
    dialog->installEventFilter(eater);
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

void selectOnEntry(QLineEdit *box, const QFocusEvent *event)
{
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, box, [box] {
            if (box->hasFocus())
                box->selectAll();
        });
    else
        box->selectAll();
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
