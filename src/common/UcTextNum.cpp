/*
 * A right-aligned text box for a 16-bit whole number, kept in range by txtNumeric_Change, which
 * runs on each text change and raises Change once the text is corrected. The number has no copy
 * besides the text, so Value parses it again on every call.
 */
#include "common/UcTextNum.h"

#include "common/mdlSound.h"
#include "common/mdlTextInput.h"
#include "common/mdlWindow.h"
#include "platform/QtMessageBoxes.h"

#include <cmath>

#include <QFocusEvent>
#include <QLineEdit>

using platform::twips;

UcTextNum::UcTextNum(QWidget *parent) : QWidget(parent)
{
    m_txtNumeric = new QLineEdit(this);
    m_txtNumeric->setObjectName(QStringLiteral("txtNumeric"));
    m_txtNumeric->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPointSize(9);
    m_txtNumeric->setFont(f);
    m_txtNumeric->setGeometry(0, 0, twips(495), twips(270));
    m_txtNumeric->installEventFilter(this);
    setFocusProxy(m_txtNumeric);
    connect(m_txtNumeric, &QLineEdit::textChanged, this, &UcTextNum::txtNumeric_Change);
    // The empty text of a new control becomes "0" at once.
    m_beepOn = false;
    // Called directly because no change signal has come yet; with the beep off, creating the
    // control makes no sound.
    txtNumeric_Change();
    m_beepOn = true;
    resize(twips(495), twips(270));
}

UcTextNum::~UcTextNum() = default;

// Clamps before narrowing, so text reading 40000 gives 32767 instead of a wrapped or undefined
// result.
qint16 UcTextNum::Value() const
{
    const double v = std::nearbyint(leadingNumber(m_txtNumeric->text()));
    return qint16(std::clamp(v, -32768.0, 32767.0));
}

void UcTextNum::setValue(qint16 v) { m_txtNumeric->setText(QString::number(v)); }

QString UcTextNum::ToolTipText() const { return m_txtNumeric->toolTip(); }

void UcTextNum::setToolTipText(const QString &text) { m_txtNumeric->setToolTip(text); }

// The correction changes the text and so calls this again; m_busy makes that inner call return,
// leaving one Change per outside change.
void UcTextNum::txtNumeric_Change()
{
    if (m_busy)
        return;
    m_busy = true;
    limitNumericBox(m_txtNumeric, m_min, m_max, m_beepOn);
    m_busy = false;
    emit Change();
}

bool UcTextNum::eventFilter(QObject *watched, QEvent *event)
{
    // Entered by Tab or by a click alike, the number is selected: what is typed replaces it.
    if (watched == m_txtNumeric && event->type() == QEvent::FocusIn && m_selFocus)
        selectOnEntry(m_txtNumeric, static_cast<QFocusEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

// Only the width follows the control; a different height is set back to the text box's.
void UcTextNum::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_txtNumeric->setGeometry(0, 0, width(), m_txtNumeric->height());
    if (height() != m_txtNumeric->height())
        resize(width(), m_txtNumeric->height());
}
