/*
 * The dialog before a printout: printer, margins in millimetres, year range and what to print. The
 * constructor builds the controls, and the setters then adapt them to the printout at hand. Each
 * margin's value lives in its scroll bar, which limits it to 1 to 20; the text box beside it is
 * checked against that when focus leaves it. After the dialog closes, DialogResult tells whether
 * printing was chosen and the getters read the choices from the controls.
 */
#include "print/ui/frmSetPrinter.h"

#include "common/Widgets.h"
#include "common/mdlMessage.h"
#include "model/ScheduleTexts.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace mb = platform::msgbox;

using platform::setTwipsGeometry;

namespace {

// Shows the box's value again when the typed text is no whole number from 1 to 20.
class MarginFocusFilter final : public QObject {
public:
    MarginFocusFilter(QObject *parent, std::function<void()> onLeave) : QObject(parent), m_onLeave(std::move(onLeave)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is passed on afterwards, so the text box still does its own work on losing the
        // focus.
        if (event->type() == QEvent::FocusOut)
            m_onLeave();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onLeave;
};

// A margin label: the text before its blanks at the left, the unit after them at a fixed place
// right of the box and spinner, whatever the face's width of a blank.
class MarginLabel final : public QLabel {
public:
    MarginLabel(const QString &text, int unitX, QWidget *parent) : QLabel(text, parent), m_unitX(unitX) {}

protected:
    // Replaces the label's own drawing. "左：" is drawn up to the first full-width blank, and what
    // follows the last one, trimmed to "mm", starts m_unitX from the left. A text without such a
    // blank is drawn whole.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Since the label's own painting is bypassed, the grey of a disabled label has to be
        // chosen here.
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QString t = text();
        const int blank = t.indexOf(QChar(0x3000));
        const QRect r = rect();
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, blank < 0 ? t : t.left(blank));
        if (blank >= 0)
            p.drawText(r.adjusted(m_unitX, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, t.mid(t.lastIndexOf(QChar(0x3000)) + 1).trimmed());
    }

private:
    int m_unitX;
};

} // namespace

// The base class is called only when placeBeforeShow returns true.
void frmSetPrinter::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible, platform::Centre::OnScreen))
        QDialog::setVisible(visible);
}

// The printers are copied because the list index is later used to look up the location. Signals
// are connected at chosen points, so that filling a list does not set off its handler halfway.
frmSetPrinter::frmSetPrinter(const QList<print::PrinterEntry> &printers, const QString &defaultPrinter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_printers(printers)
{
    setObjectName(QStringLiteral("frmSetPrinter"));
    platform::setTitleBarBoxes(this, {});
    setWindowTitle(QStringLiteral("印刷"));
    // The layout was made for a 9-point face: the margin labels hold their boxes in blanks.
    QFont small = font();
    small.setPointSize(9);
    setFont(small);
    setFixedSize(platform::twips(6975), platform::twips(5685));

    fraPrinter = common_ui::groupBox(this, "fraPrinter", QStringLiteral("ﾌﾟﾘﾝﾀ"), common_ui::twipsRect(120, 120, 6735, 1215));
    lblPrinterName = common_ui::label(fraPrinter, "lblPrinterName", QStringLiteral("プリンタ名："), common_ui::twipsRect(360, 420, 1100, 240));
    cboPrinter = new QComboBox(fraPrinter);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    setTwipsGeometry(cboPrinter, 1440, 360, 3615, 300);
    lblPrinter = common_ui::label(fraPrinter, "lblPrinter", QStringLiteral("場所："), common_ui::twipsRect(360, 840, 1100, 240));
    lblPrinterInfo = common_ui::label(fraPrinter, "lblPrinterInfo", QString(), common_ui::twipsRect(1440, 840, 3495, 180));
    // A printer's location is shown as it is, even if it looks like markup.
    lblPrinterInfo->setTextFormat(Qt::PlainText);

    fraPaper = common_ui::groupBox(this, "fraPaper", QStringLiteral("用紙"), common_ui::twipsRect(120, 1440, 3255, 1575));
    lblPaper[0] = common_ui::label(fraPaper, "lblPaper_0", QStringLiteral("用紙サイズ："), common_ui::twipsRect(360, 480, 1100, 240));
    lblPaperSize = common_ui::label(fraPaper, "lblPaperSize", QStringLiteral("Ａ４（210×297mm）"), common_ui::twipsRect(1440, 480, 1780, 240));
    lblPaper[1] = common_ui::label(fraPaper, "lblPaper_1", QStringLiteral("印刷方向："), common_ui::twipsRect(360, 960, 1100, 240));
    lblOrientation = common_ui::label(fraPaper, "lblOrientation", QStringLiteral("縦向き"), common_ui::twipsRect(1440, 960, 1100, 240));

    fraMargin = common_ui::groupBox(this, "fraMargin", QStringLiteral("余白"), common_ui::twipsRect(3600, 1440, 3255, 1575));
    struct MarginPlace {
        const char *label;
        const char *text;
        int labelX, labelY, boxX, boxY, boxW;
    };
    // Index order: left, top, right, bottom.
    const MarginPlace places[4] = {{"lblMarginLeft", "左：　　　　　　 mm", 240, 450, 600, 360, 375},
                                   {"lblMarginTop", "上：　　　　　　 mm", 240, 810, 600, 720, 375},
                                   {"lblMarginRight", "右：　　　　　　 mm", 1680, 450, 2040, 360, 390},
                                   {"lblMarginBottom", "下：　　　　　　 mm", 1680, 810, 2040, 720, 390}};
    // Starting margins in millimetres, in the same index order as the places.
    const int designValues[4] = {10, 15, 15, 15};
    for (int i = 0; i < 4; ++i) {
        // The unit's place is counted from the label's own left edge: for the left margin 600 +
        // 375 + 240 + 60 - 240 = 1035 twips, which is 60 beyond the spinner.
        const MarginPlace &pl = places[i];
        // The label's blanks stand for its box and spinner; "mm" follows the spinner.
        lblMargin[i] = new MarginLabel(QString::fromUtf8(pl.text), platform::twips(pl.boxX + pl.boxW + 240 + 60 - pl.labelX), fraMargin);
        lblMargin[i]->setObjectName(QLatin1String(pl.label));
        setTwipsGeometry(lblMargin[i], pl.labelX, pl.labelY, 1440, 240);
        txtMargin[i] = new QLineEdit(fraMargin);
        txtMargin[i]->setObjectName(QStringLiteral("txtMargin_%1").arg(i));
        txtMargin[i]->setAlignment(Qt::AlignRight);
        setTwipsGeometry(txtMargin[i], pl.boxX, pl.boxY, pl.boxW, 270);
        updMargin[i] = new QScrollBar(Qt::Vertical, fraMargin);
        updMargin[i]->setObjectName(QStringLiteral("updMargin_%1").arg(i));
        // These limits are the ones onMarginLeft checks and the ones that clamp setMargins; they
        // have to change together.
        updMargin[i]->setRange(1, 20);
        updMargin[i]->setSingleStep(1);
        updMargin[i]->setPageStep(1);
        updMargin[i]->setInvertedAppearance(true); // the upper arrow counts up
        setTwipsGeometry(updMargin[i], pl.boxX + pl.boxW, pl.boxY, 240, 270);
        // The arrows reach the text through this connection, so the box follows the scroll bar.
        connect(updMargin[i], &QScrollBar::valueChanged, this, [this, i](int v) { txtMargin[i]->setText(QString::number(v)); });
        updMargin[i]->setValue(designValues[i]);
        // Written directly as well, since valueChanged is not emitted when the value stays the
        // same.
        txtMargin[i]->setText(QString::number(designValues[i]));
        // The filter is a child of the text box and is deleted with it.
        txtMargin[i]->installEventFilter(new MarginFocusFilter(txtMargin[i], [this, i] { onMarginLeft(i); }));
        // The label's rectangle runs under its box and spinner, so it has to lie behind them.
        lblMargin[i]->lower();
    }

    fraPrintRange = common_ui::groupBox(this, "fraPrintRange", QStringLiteral("印刷範囲"), common_ui::twipsRect(120, 3120, 3255, 1575));
    auto *modeGroup = new QButtonGroup(this);
    optMode[0] = new QRadioButton(QStringLiteral("今年１年間のスケジュール"), fraPrintRange);
    optMode[0]->setObjectName(QStringLiteral("optMode_0"));
    setTwipsGeometry(optMode[0], 360, 360, 2715, 300);
    optMode[1] = new QRadioButton(QStringLiteral("指定"), fraPrintRange);
    optMode[1]->setObjectName(QStringLiteral("optMode_1"));
    setTwipsGeometry(optMode[1], 360, 720, 675, 300);
    modeGroup->addButton(optMode[0]);
    modeGroup->addButton(optMode[1]);
    const int year = platform::now().date().year();
    for (int i = 0; i < 2; ++i) {
        cboYear[i] = new QComboBox(fraPrintRange);
        cboYear[i]->setObjectName(QStringLiteral("cboYear_%1").arg(i));
        setTwipsGeometry(cboYear[i], 1200, 720 + 360 * i, 1180, 300);
        QFont yearFont = cboYear[i]->font(); // "２０２６年" whole beside the arrow
        yearFont.setPointSizeF(8);
        cboYear[i]->setFont(yearFont);
        // Five years from the current one, so an index is the distance from this year: index 2
        // means two years ahead.
        for (int y = year; y <= year + 4; ++y)
            cboYear[i]->addItem(gfnsToFullWidth(QString::number(y)) + QStringLiteral("年"));
        lblYear[i] = common_ui::label(fraPrintRange, i == 0 ? "lblYear_0" : "lblYear_1", i == 0 ? QStringLiteral("から") : QStringLiteral("まで"), common_ui::twipsRect(2400, 810 + 360 * i, 700, 240));
        // The activated signal comes from the user's choice and not from setCurrentIndex, so
        // onYearChosen can move the other list without being called again.
        connect(cboYear[i], &QComboBox::activated, this, [this, i] { onYearChosen(i); });
    }
    // Both lists start at this year. onYearChosen also checks the second mode, so the dialog opens
    // with the given range selected rather than the whole year.
    for (int i = 0; i < 2; ++i) {
        cboYear[i]->setCurrentIndex(0);
        onYearChosen(i);
    }

    fraPrintObject = common_ui::groupBox(this, "fraPrintObject", QStringLiteral("印刷対象"), common_ui::twipsRect(3600, 3120, 3255, 1575));
    auto *objectGroup = new QButtonGroup(this);
    optObject[0] = new QRadioButton(QStringLiteral("現在表示中の曜日を印刷"), fraPrintObject);
    optObject[0]->setObjectName(QStringLiteral("optObject_0"));
    setTwipsGeometry(optObject[0], 360, 480, 2535, 300);
    // The first choice is preselected, so printObject returns 0 until the user changes it.
    optObject[0]->setChecked(true);
    optObject[1] = new QRadioButton(QStringLiteral("曜日スケジュールを全て印刷"), fraPrintObject);
    optObject[1]->setObjectName(QStringLiteral("optObject_1"));
    setTwipsGeometry(optObject[1], 360, 960, 2850, 300);
    objectGroup->addButton(optObject[0]);
    objectGroup->addButton(optObject[1]);

    fraButtons = new QWidget(this);
    fraButtons->setObjectName(QStringLiteral("fraButtons"));
    setTwipsGeometry(fraButtons, 3360, 4920, 3495, 615);
    cmdPrint = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("印刷"), fraButtons);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setToolTip(QStringLiteral("印刷を開始します。"));
    cmdPrint->setDefault(true);
    setTwipsGeometry(cmdPrint, 1200, 0, 1095, 615);
    cmdBack = new QPushButton(QStringLiteral("中止"), fraButtons);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("印刷を中止します。"));
    setTwipsGeometry(cmdBack, 2400, 0, 1095, 615);
    connect(cmdPrint, &QPushButton::clicked, this, [this] { onPrint(); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { reject(); });

    // Stays at the first printer when the default one is empty or not in the list.
    int selected = 0;
    for (int i = 0; i < printers.size(); ++i) {
        cboPrinter->addItem(printers.at(i).name);
        if (printers.at(i).name == defaultPrinter && selected == 0 && defaultPrinter.size())
            selected = i;
    }
    // Connected after the list is filled, so the handler does not run while entries are being
    // added.
    connect(cboPrinter, &QComboBox::currentIndexChanged, this, [this] { onPrinterChosen(); });
    // With no printers nothing is selected, and onPrint then refuses to go on.
    cboPrinter->setCurrentIndex(printers.isEmpty() ? -1 : selected);
    // Called directly because the first entry is already current once the list is filled;
    // selecting it again emits no signal and the location would stay blank.
    onPrinterChosen();
}

frmSetPrinter::~frmSetPrinter() = default;

// Relies on the combo box having its entries in the order of m_printers. With no selection the
// location is cleared.
void frmSetPrinter::onPrinterChosen()
{
    const int i = cboPrinter->currentIndex();
    lblPrinterInfo->setText(i >= 0 && i < m_printers.size() ? m_printers.at(i).location : QString());
}

// Choosing a year also switches to the given range. The list just used wins and the other is moved
// to it: with "from" set to index 3 and "to" at 1, "to" becomes 3. The range therefore never runs
// backwards.
void frmSetPrinter::onYearChosen(int list)
{
    optMode[1]->setChecked(true);
    // The from-year never follows the to-year.
    if (list == 0 && cboYear[0]->currentIndex() > cboYear[1]->currentIndex())
        cboYear[1]->setCurrentIndex(cboYear[0]->currentIndex());
    if (list == 1 && cboYear[1]->currentIndex() < cboYear[0]->currentIndex())
        cboYear[0]->setCurrentIndex(cboYear[1]->currentIndex());
}

// Takes the typed margin over into the scroll bar if it is valid, and rewrites the box from the
// scroll bar in either case. " 7 " becomes 7, while 25, an empty box or letters bring back the
// last valid value.
void frmSetPrinter::onMarginLeft(int index)
{
    bool ok = false;
    const int v = txtMargin[index]->text().trimmed().toInt(&ok);
    if (ok && v >= 1 && v <= 20)
        updMargin[index]->setValue(v);
    txtMargin[index]->setText(QString::number(updMargin[index]->value()));
}

// Without a selected printer a message is shown and the dialog stays open.
void frmSetPrinter::onPrint()
{
    if (cboPrinter->currentIndex() < 0) {
        gfniShowMsg(QStringLiteral("プリンターを選択してください。"), mb::Exclamation);
        return;
    }
    // Set before the dialog closes, so the result is in place when the caller goes on.
    DialogResult = true;
    QDialog::accept();
}

// Overrides the dialog's own reject, so the Escape key takes this way as well as the cancel
// button.
void frmSetPrinter::reject()
{
    DialogResult = false;
    QDialog::reject();
}

// Greys the controls out but leaves their choices, so rangeMode and yearIndex still return what
// was set.
void frmSetPrinter::setYearRangeEnabled(bool enabled)
{
    for (int i = 0; i < 2; ++i) {
        optMode[i]->setEnabled(enabled);
        cboYear[i]->setEnabled(enabled);
    }
}

// An empty caption keeps the existing text and means there is no choice to make: both buttons are
// disabled, and the one that is checked still counts in printObject.
void frmSetPrinter::setObjectCaptions(const QString &caption0, const QString &caption1)
{
    if (!caption0.isEmpty())
        optObject[0]->setText(caption0);
    if (!caption1.isEmpty())
        optObject[1]->setText(caption1);
    if (caption0.isEmpty() || caption1.isEmpty()) {
        optObject[0]->setEnabled(false);
        optObject[1]->setEnabled(false);
    }
}

// The labels are included so that their text is drawn grey; margin still returns the values.
void frmSetPrinter::setMarginsEnabled(bool enabled)
{
    for (int i = 0; i < 4; ++i) {
        txtMargin[i]->setEnabled(enabled);
        updMargin[i]->setEnabled(enabled);
        lblMargin[i]->setEnabled(enabled);
    }
}

// Takes millimetres. The scroll bar clamps each value, so 0 becomes 1 and 25 becomes 20, and the
// text is taken from the scroll bar to show what really counts.
void frmSetPrinter::setMargins(int left, int top, int right, int bottom)
{
    const int values[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i) {
        updMargin[i]->setValue(values[i]);
        txtMargin[i]->setText(QString::number(updMargin[i]->value()));
    }
}

// In millimetres, in the order left, top, right, bottom. It comes from the scroll bar, so it is
// within 1 to 20 whatever the box holds.
int frmSetPrinter::margin(int index) const { return updMargin[index]->value(); }

// Changes the text shown and nothing else; 2 stands for landscape and any other value for
// portrait.
void frmSetPrinter::setOrientationText(int orientation)
{
    lblOrientation->setText(orientation == 2 ? QStringLiteral("横向き") : QStringLiteral("縦向き"));
}

// Works in one direction: false hides the range and object groups, while true changes nothing and
// does not bring them back.
void frmSetPrinter::setRangeObjectShown(bool shown)
{
    if (shown)
        return;
    fraPrintRange->hide();
    fraPrintObject->hide();
    // The buttons move up to where the hidden groups began. The dialog shrinks to 5685 - 1575 -
    // 150 = 3960 twips, which leaves 225 below the buttons, whose lower edge is at 3120 + 615 =
    // 3735.
    setTwipsGeometry(fraButtons, 3360, 3120, 3495, 615);
    setFixedSize(platform::twips(6975), platform::twips(5685 - 1575 - 150));
}

// Empty when there is no printer to choose.
QString frmSetPrinter::selectedPrinter() const { return cboPrinter->currentIndex() >= 0 ? cboPrinter->currentText() : QString(); }

// List 0 is the first year and list 1 the last; the value is the number of years after the one in
// which the dialog was made.
int frmSetPrinter::yearIndex(int list) const { return cboYear[list]->currentIndex(); }

// 0 for the whole current year, 1 for the range in the two year lists, 2 if neither button is
// checked.
int frmSetPrinter::rangeMode() const { return optMode[0]->isChecked() ? 0 : optMode[1]->isChecked() ? 1 : 2; }

// 0 and 1 follow the order of the two buttons, whose captions setObjectCaptions may have replaced;
// 2 means neither is checked.
int frmSetPrinter::printObject() const { return optObject[0]->isChecked() ? 0 : optObject[1]->isChecked() ? 1 : 2; }
