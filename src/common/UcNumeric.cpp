/*
 * A text box with up and down buttons for entering whole numbers, along with the functions that
 * turn Qt keys, modifiers and mouse buttons into the integers its signals carry. Setting, stepping
 * and typing all change the text, and each change runs txtNumeric_Change, which clamps it and then
 * raises Change. An event filter on the text box reports key and mouse actions as signals and
 * screens typed characters before the box handles them. Range, wrap and beep settings are read at
 * the next step or change.
 */
#include "common/UcNumeric.h"

#include "common/mdlTextInput.h"
#include "common/mdlWindow.h"
#include "platform/QtMessageBoxes.h"

#include <cmath>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

using platform::twips;

namespace common_ui {

// Qt gives digit and letter keys the codes of their ASCII characters, so they pass through
// unchanged: the A key is 65 with or without Shift. Shift+Tab reaches Qt as Key_Backtab, which is
// not listed and so gives 0.
int keyCode(int qtKey)
{
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

// Shift with Alt gives 1 + 4 = 5; other modifiers, such as Meta, add nothing.
int modifierMask(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int mouseButtonMask(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

} // namespace common_ui

namespace {
constexpr int kSpinWidth = 240;
constexpr int kSpinHeight = 255;
constexpr int kTextWidth = 500;
constexpr int kTextHeight = 270;
} // namespace

UcNumeric::UcNumeric(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_txtNumeric = new QLineEdit(this);
    m_txtNumeric->setObjectName(QStringLiteral("txtNumeric"));
    m_txtNumeric->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPointSize(9);
    m_txtNumeric->setFont(f);
    m_txtNumeric->setGeometry(0, 0, twips(kTextWidth), twips(kTextHeight));
    m_txtNumeric->installEventFilter(this);

    m_updNumeric = new QWidget(this);
    m_updNumeric->setObjectName(QStringLiteral("updNumeric"));
    m_updNumeric->setGeometry(twips(kTextWidth), 0, twips(kSpinWidth), twips(kSpinHeight));
    m_up = new QToolButton(m_updNumeric);
    m_up->setObjectName(QStringLiteral("updNumericUp"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setAutoRepeat(true);
    m_down = new QToolButton(m_updNumeric);
    m_down->setObjectName(QStringLiteral("updNumericDown"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAutoRepeat(true);
    // The lower button takes what is left after the halving, so an odd height leaves no gap: 17
    // pixels split into 8 and 9.
    const int half = twips(kSpinHeight) / 2;
    m_up->setGeometry(0, 0, twips(kSpinWidth), half);
    m_down->setGeometry(0, half, twips(kSpinWidth), twips(kSpinHeight) - half);
    m_up->setFocusPolicy(Qt::NoFocus);
    m_down->setFocusPolicy(Qt::NoFocus);
    connect(m_up, &QToolButton::clicked, this, &UcNumeric::stepUp);
    connect(m_down, &QToolButton::clicked, this, &UcNumeric::stepDown);
    // Releasing the mouse over the spin button gives the text box the focus.
    connect(m_up, &QToolButton::released, this, [this] { SetFocus(); });
    connect(m_down, &QToolButton::released, this, [this] { SetFocus(); });

    connect(m_txtNumeric, &QLineEdit::textChanged, this, &UcNumeric::txtNumeric_Change);
    // The control's focus is its text box's: Tab and Shift+Tab enter it (selecting the text) and
    // leave it again in either direction.
    setFocusProxy(m_txtNumeric);
    // A new control starts with the text of its Min.
    m_txtNumeric->setText(QString::number(m_min));
    resize(twips(kTextWidth + kSpinWidth), twips(kTextHeight));
}

UcNumeric::~UcNumeric() = default;

// nearbyint rounds a half to the even neighbour in the default rounding mode, so 2.5 gives 2 and
// 3.5 gives 4.
qint32 UcNumeric::Value() const { return qint32(std::nearbyint(leadingNumber(m_txtNumeric->text()))); }

// Goes through the same change handler as typing: with Max 10, setting 50 leaves 10. Setting the
// text already there raises no Change, because QLineEdit reports only real changes.
void UcNumeric::setValue(qint32 v) { m_txtNumeric->setText(QString::number(v)); }

void UcNumeric::setMin(qint32 v) { m_min = v; }

void UcNumeric::setMax(qint32 v) { m_max = v; }

// Disables the two children, not the control itself. step checks the flag too, so stepUp and
// stepDown called from code do nothing either.
void UcNumeric::setEnabledFlag(bool on)
{
    m_enabled = on;
    m_txtNumeric->setEnabled(on);
    m_updNumeric->setEnabled(on);
}

QString UcNumeric::ToolText() const { return m_txtNumeric->toolTip(); }

void UcNumeric::setToolText(const QString &text) { m_txtNumeric->setToolTip(text); }

QColor UcNumeric::BackColor() const { return m_txtNumeric->palette().color(QPalette::Base); }

// Base is the role a line edit fills its background with. Changing a copy of the palette keeps the
// other roles.
void UcNumeric::setBackColor(const QColor &c)
{
    QPalette p = m_txtNumeric->palette();
    p.setColor(QPalette::Base, c);
    m_txtNumeric->setPalette(p);
}

QColor UcNumeric::ForeColor() const { return m_txtNumeric->palette().color(QPalette::Text); }

void UcNumeric::setForeColor(const QColor &c)
{
    QPalette p = m_txtNumeric->palette();
    p.setColor(QPalette::Text, c);
    m_txtNumeric->setPalette(p);
}

QFont UcNumeric::Font() const { return m_txtNumeric->font(); }

void UcNumeric::setFont(const QFont &f) { m_txtNumeric->setFont(f); }

int UcNumeric::BorderStyle() const { return m_txtNumeric->hasFrame() ? 1 : 0; }

void UcNumeric::setBorderStyle(int style) { m_txtNumeric->setFrame(style != 0); }

void UcNumeric::Refresh() { m_txtNumeric->update(); }

void UcNumeric::SetFocus()
{
    if (m_txtNumeric->isVisible() && m_txtNumeric->isEnabled())
        m_txtNumeric->setFocus();
}

void UcNumeric::stepUp() { step(1); }

void UcNumeric::stepDown() { step(-1); }

// Moves by one from the number now in the text and handles the ends of the range. With 0 to 10,
// stepping up from 10 makes 11, which becomes 0 with wrap on and 10 without.
void UcNumeric::step(int delta)
{
    if (!m_enabled)
        return;
    const int lo = qint16(m_min);
    const int hi = qint16(m_max);
    int v = Value() + delta;
    if (v > hi)
        v = m_wrap ? lo : hi;
    else if (v < lo)
        v = m_wrap ? hi : lo;
    // At a bound without wrap the text stays the same, so nothing is written and no Change is
    // raised.
    if (QString::number(v) != m_txtNumeric->text())
        m_txtNumeric->setText(QString::number(v));
}

// One change from outside raises one Change, sent after the correction, so a handler reads the
// clamped number: with Max 10, typing 12 reports once, with 10.
void UcNumeric::txtNumeric_Change()
{
    if (m_busy)
        return; // the nested change of the correction below
    m_busy = true;
    // Typed, pasted, stepped or set: a value outside the range becomes the nearest bound, selected so
    // the next digit starts afresh, with the beep.
    limitNumericBox(m_txtNumeric, qint16(m_min), qint16(m_max), m_beepOn);
    // Cleared before the signal, so that a handler calling setValue gets its text clamped and
    // reported as well.
    m_busy = false;
    emit Change();
}

bool UcNumeric::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_txtNumeric)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        int code = common_ui::keyCode(k->key());
        int shift = common_ui::modifierMask(k->modifiers());
        emit KeyDown(code, shift);
        const QString text = k->text();
        // Shortcuts (select all, copy, paste, undo) go to the text box as they are; only
        // characters pass the digit filter.
        const bool shortcut = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool character = text.size() == 1 && !shortcut && (text.at(0).unicode() >= 0x20 || text.at(0).unicode() == 8)
            && k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter && k->key() != Qt::Key_Escape && k->key() != Qt::Key_Tab
            && k->key() != Qt::Key_Backtab;
        if (!character)
            return false;
        // Handlers of KeyPress get the code by reference and can change it: 0 drops the key, and
        // another character is inserted in place of the typed one, replacing any selection.
        int keyAscii = gfniFilterDigitKey(text.at(0).unicode());
        emit KeyPress(keyAscii);
        if (keyAscii == 0)
            return true; // dropped
        if (keyAscii == 8 || keyAscii == text.at(0).unicode())
            return false;
        m_txtNumeric->insert(QString(QChar(keyAscii)));
        return true;
    }
    case QEvent::KeyRelease: {
        auto *k = static_cast<QKeyEvent *>(event);
        int code = common_ui::keyCode(k->key());
        int shift = common_ui::modifierMask(k->modifiers());
        emit KeyUp(code, shift);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(event);
        // Qt names no single button for a move, so the held buttons are used there; a press or
        // release names the one that changed.
        int button = common_ui::mouseButtonMask(event->type() == QEvent::MouseMove ? m->buttons() : m->button());
        int shift = common_ui::modifierMask(m->modifiers());
        // Positions are scaled by 15 before they are sent: 10 pixels across goes out as 150.
        float x = float(m->position().x() * 15);
        float y = float(m->position().y() * 15);
        if (event->type() == QEvent::MouseButtonPress)
            emit MouseDown(button, shift, x, y);
        else if (event->type() == QEvent::MouseMove)
            emit MouseMove(button, shift, x, y);
        else {
            emit MouseUp(button, shift, x, y);
            // A press dragged out of the box and released there raises MouseUp but no Click.
            if (m_txtNumeric->rect().contains(m->position().toPoint()))
                emit Click();
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        emit DblClick();
        return false;
    case QEvent::FocusIn:
        // Entered by Tab or by a click alike, the number is selected: what is typed replaces it.
        if (m_focusSel)
            selectOnEntry(m_txtNumeric, static_cast<QFocusEvent *>(event));
        return false;
    default:
        return false;
    }
}

void UcNumeric::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    SetFocus();
}

// Keeps the spin button's width and the text box's height, and gives the text box the remaining
// width, never less than the spin button's. With a 16 pixel spin button, a width of 20 becomes 32.
void UcNumeric::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int spinW = m_updNumeric->width();
    int w = width();
    if (2 * spinW >= w)
        w = 2 * spinW;
    m_txtNumeric->setGeometry(0, 0, w - spinW, m_txtNumeric->height());
    m_updNumeric->move(w - spinW, 0);
    // This resize raises another resize event, in which both sizes already match, so it ends
    // there.
    if (w != width() || height() != m_txtNumeric->height())
        resize(w, m_txtNumeric->height());
}
