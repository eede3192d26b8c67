/*
 * Shows the transfer destinations in a grid of 105 rows, lets the user add, edit, delete and print
 * them, and hands a chosen one back to the caller. Rows 1 to 5 are fixed: no-answer number, three
 * standby numbers, general call. Row n + 5 holds list entry n. After exec has loaded the data, the
 * cells with their hidden columns and grey flags are the working state. Selecting a row drives the
 * input panels and buttons from those cells, and a successful save or deletion refills the grid,
 * then selects, then redraws.
 */
#include "editors/translist/frmTourokuAs.h"

#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "model/mdlReaders.h"
#include "common/mdlWindow.h"
#include "model/TransKind.h"
#include "platform/Cp932.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "registration/StandbyDest.h"
#include "registration/TransUsage.h"
#include "registration/mdlPrintCheck.h"
#include "registration/mdlUsedTrans.h"
#include "print/ui/mdlPrintDialog.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <QCloseEvent>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcTourokuAs, "rud.registration.tourokuas")

namespace registration::ui {

using platform::setTwipsGeometry;
using platform::twips;

namespace {

// Five fixed rows plus 100 list entries: entry 1 is row 6 and entry 100 is row 105. Rows in this
// class count from 1 while the table widget counts from 0, so the cell helpers subtract one.
constexpr int kRows = 105;
// Columns 5 and 6 stay hidden. Column 5 holds the entry's number and is empty on a free row;
// column 6 holds the stored names of fixed rows 1 to 4.
constexpr int kCols = 7;
// The three states of msbSetInputState: editable, enabled but locked, disabled. Its range check
// uses the first and the last as bounds, so they must keep this order.
constexpr int INPUT_EDIT = 0;
constexpr int INPUT_READONLY = 1;
constexpr int INPUT_DISABLED = 2;
constexpr int kNameBytes = 20;

const QColor kDialInColour(192, 255, 192);
const QColor kVoiceWarpColour(192, 192, 255);
const QColor kHookingColour(255, 255, 192);
const QColor kGeneralColour(192, 255, 255);
const QColor kGreyText(109, 109, 109);
const QColor kButtonText(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kButtonFace(240, 240, 240);

// The caption of cmdSet is also its mode: mfnfCheckInput, mfnfSetTransList and onSet compare it
// with these texts to tell a new entry from a change. Setting the caption from any other text
// would make a press save nothing.
const QString kRegister = QStringLiteral("登録");
const QString kEdit = QStringLiteral("編集");
// Also read back from the grid: the edit and delete handlers compare column 1 with this text to
// choose their question.
const QString kUsedMark = QStringLiteral("○");
const QString kGeneralName = QStringLiteral("一般／ＮＤ呼出");
const QString kNoTel = QStringLiteral("------");

// Index i belongs to grid row i + 1, and kFixedTypes runs in the same order. The check boxes of
// the standby section take their captions from indexes 2 and 3, so a changed order would show up
// there too.
const char *const kFixedNames[5] = {"ボイスワープ無応答時転送先", "待機時ダイヤルイン呼出先１", "待機時ダイヤルイン呼出先２", "待機時ダイヤルイン呼出先３",
                                    "一般／ＮＤ呼出"};
const int kFixedTypes[5] = {LINETYPE_VOICEWARP, LINETYPE_DIALIN, LINETYPE_DIALIN, LINETYPE_DIALIN, LINETYPE_GENERAL};

int serialCounter = 0; // the debug serial registration, kept while the program runs

// A kind without a colour of its own, such as LINETYPE_CUT, gets the plain button face.
QColor badgeColour(int lineType)
{
    switch (lineType) {
    case LINETYPE_DIALIN:
        return kDialInColour;
    case LINETYPE_VOICEWARP:
        return kVoiceWarpColour;
    case LINETYPE_HOOKING:
        return kHookingColour;
    case LINETYPE_GENERAL:
        return kGeneralColour;
    default:
        return kButtonFace;
    }
}

// Sets both roles because a line edit paints its field with Base, while labels and frames use
// Window.
void setBackground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

// Refuses text with characters that code page 932 cannot hold; remembers whether a refused edit
// brought in more than one character (a paste), which is told with a message.
class Cp932CharsValidator final : public QValidator {
public:
    // The box is the parent, so the validator is destroyed together with the box it points to.
    // m_current starts at 0, which fits a box that is still empty when the validator is attached.
    Cp932CharsValidator(QLineEdit *box, std::function<void()> refusedPaste) : QValidator(box), m_box(box), m_refusedPaste(std::move(refusedPaste))
    {
        // The box already holds the edited text while it asks: the length before comes from here.
        connect(box, &QLineEdit::textChanged, this, [this](const QString &t) { m_current = int(t.size()); });
    }
    // An edit is accepted or refused as a whole, with no intermediate state. With 3 characters in
    // the box, a paste that makes 5 gives 5 - 3 = 2 and is reported; one typed character gives 4 -
    // 3 = 1 and is refused silently.
    State validate(QString &input, int &) const override
    {
        bool ok = true;
        platform::cp932::encode(input, &ok);
        if (ok)
            return Acceptable;
        // Told once the edit is over, never from inside the box's own change.
        if (input.size() - m_current > 1 && !m_pending) {
            // Merges all refusals that happen before the timer fires into one message. The flag is
            // mutable because validate is const.
            m_pending = true;
            // With the box as context object, Qt drops the call if the box is destroyed first, so
            // the lambda cannot run on a deleted validator.
            QTimer::singleShot(0, m_box, [this] {
                m_pending = false;
                m_refusedPaste();
            });
        }
        return Invalid;
    }

private:
    QLineEdit *m_box;
    std::function<void()> m_refusedPaste;
    int m_current = 0;
    mutable bool m_pending = false;
};

// Takes exactly one ASCII digit. QChar::isDigit would also let full-width digits through, which
// the filters of the number boxes remove.
bool isDigitKey(const QString &t) { return t.size() == 1 && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9'); }

} // namespace

// The position has to be settled before the window appears. The base class call is skipped when
// placeBeforeShow answers false.
void frmTourokuAs::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible, platform::Centre::OnScreen))
        QDialog::setVisible(visible);
}

// Builds the controls but reads no destinations, since the permissions that decide the layout are
// not set yet.
frmTourokuAs::frmTourokuAs(int kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("frmTourokuAs"));
    setWindowTitle(QStringLiteral("転送先登録"));
    platform::setTitleBarBoxes(this, {});
    // Left only by its buttons.
    keepOpenOnEscape(this);
    setModal(true);
    buildUi();
}

// leave takes the hook off and clears the flag, so this covers a dialog that is destroyed after
// loading without having passed through leave.
frmTourokuAs::~frmTourokuAs()
{
    if (m_wheelHooked)
        gsbUnhookWheel();
}

// Creates the controls for the full editor; load later hides or moves what the kind at hand does
// not need. Sizes and positions given to the twips helpers are in twips, 1440 to the inch.
void frmTourokuAs::buildUi()
{
    setFixedSize(twips(14505), twips(8400));

    ssTransList = new QTableWidget(kRows, kCols, this);
    ssTransList->setObjectName(QStringLiteral("ssTransList"));
    setTwipsGeometry(ssTransList, 240, 240, 9000, 7065);
    ssTransList->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("使用"), QStringLiteral("転送先名"), QStringLiteral("電話番号"),
                                            QStringLiteral("転送種別"), QStringLiteral("転送先番号"), QString()});
    ssTransList->verticalHeader()->hide();
    ssTransList->verticalHeader()->setDefaultSectionSize(17); // 12.75 points
    ssTransList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ssTransList->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Tab leaves the grid (the selection stays the whole row) instead of moving between its cells.
    ssTransList->setTabKeyNavigation(false);
    ssTransList->setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 9));
    const int widths[kCols] = {40, 40, 210, 150, 80, 80, 80};
    for (int c = 0; c < kCols; ++c)
        ssTransList->setColumnWidth(c, widths[c]);
    ssTransList->setColumnHidden(5, true);
    ssTransList->setColumnHidden(6, true);
    // Puts an item into every cell once. setCellText and setCellColour use the item without a null
    // test, so the grid has to stay fully populated; clearing is done by writing empty texts.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            ssTransList->setItem(r, c, new QTableWidgetItem());
    // Both objects are watched because keys and focus changes arrive at the table itself, but
    // mouse releases arrive at its viewport.
    ssTransList->installEventFilter(this);
    ssTransList->viewport()->installEventFilter(this);

    // Stays hidden and is filled by onPrint. Print rows run up to 106, because a blank row
    // separates the fixed rows from the list, so kRows rows would be too few.
    ssPrint = new QTableWidget(kRows + 2, 6, this);
    ssPrint->setObjectName(QStringLiteral("ssPrint"));
    ssPrint->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("使用"), QStringLiteral("転送先名"), QStringLiteral("電話番号"),
                                        QStringLiteral("転送種別"), QStringLiteral("転送先番号")});
    ssPrint->hide();

    // Registration frame.
    fraCallTo = new QGroupBox(QStringLiteral("転送先登録"), this);
    fraCallTo->setObjectName(QStringLiteral("fraCallTo"));
    setTwipsGeometry(fraCallTo, 9360, 2760, 4935, 2535);
    lblName = new QLabel(QStringLiteral("転送先名"), fraCallTo);
    lblName->setObjectName(QStringLiteral("lblName"));
    setTwipsGeometry(lblName, 240, 300, 2000, 250);
    txtName = new QLineEdit(fraCallTo);
    txtName->setObjectName(QStringLiteral("txtName"));
    // Names go to the device in code page 932: what it cannot hold is refused before it is typed in.
    txtName->setValidator(
        new Cp932CharsValidator(txtName, [] { gfniShowMsg(QStringLiteral("転送先名に使用できない文字が含まれています。"), mb::Exclamation); }));
    setTwipsGeometry(txtName, 240, 560, 4400, 330);
    lblTEL = new QLabel(QStringLiteral("電話番号(12桁)"), fraCallTo);
    lblTEL->setObjectName(QStringLiteral("lblTEL"));
    setTwipsGeometry(lblTEL, 240, 960, 2400, 250);
    txtTEL = new QLineEdit(fraCallTo);
    txtTEL->setObjectName(QStringLiteral("txtTEL"));
    limitFurtherChars(txtTEL, 18);
    setTwipsGeometry(txtTEL, 240, 1220, 4400, 330);
    // The event filter stops wrong keys as they are typed. What gets in by other ways, such as a
    // paste, is filtered afterwards by onTelChanged.
    txtTEL->installEventFilter(this);
    lblLineType = new QLabel(QStringLiteral("転送種別"), fraCallTo);
    lblLineType->setObjectName(QStringLiteral("lblLineType"));
    setTwipsGeometry(lblLineType, 240, 1620, 2000, 250);
    fraLineType = new QFrame(fraCallTo);
    fraLineType->setObjectName(QStringLiteral("fraLineType"));
    setTwipsGeometry(fraLineType, 240, 1900, 2700, 450);
    auto *optLayout = new QHBoxLayout(fraLineType);
    optLayout->setContentsMargins(0, 0, 0, 0);
    // The index of the first three buttons is the line type number that gets saved. The last three
    // are hidden and disabled, and selectedOption does not look at them.
    for (int i = 0; i < 6; ++i) {
        optLineType[size_t(i)] = new QRadioButton(i < 3 ? lineTypeText(i) : QStringLiteral("ﾀﾞﾐｰ"), fraLineType);
        optLineType[size_t(i)]->setObjectName(QStringLiteral("optLineType_%1").arg(i));
        if (i < 3) {
            // Picture buttons in the badge colour: the chosen one sunk in (a darker face inside a
            // dark inset edge), grey text on button face while not allowed.
            const QColor c = badgeColour(i);
            const QColor down = c.darker(135);
            // Each arg call fills the lowest place marker left, at all its occurrences, so the
            // calls must stay in the order of the numbers. The last call fills %10 and %11
            // together with the two darker shades.
            optLineType[size_t(i)]->setStyleSheet(
                QStringLiteral("QRadioButton { background: rgb(%1,%2,%3); color: black; border: 2px outset rgb(%1,%2,%3); padding: 1px 2px; }"
                               "QRadioButton:checked { background: %10; border: 2px inset %11; }"
                               "QRadioButton { spacing: 0px; } QRadioButton::indicator { width: 0px; height: 0px; image: none; border: none; background: transparent; }"
                               "QRadioButton:disabled { color: rgb(%4,%5,%6); background: rgb(%7,%8,%9); border-color: rgb(%7,%8,%9); }")
                    .arg(c.red())
                    .arg(c.green())
                    .arg(c.blue())
                    .arg(kGreyText.red())
                    .arg(kGreyText.green())
                    .arg(kGreyText.blue())
                    .arg(kButtonFace.red())
                    .arg(kButtonFace.green())
                    .arg(kButtonFace.blue())
                    .arg(down.name(), down.darker(150).name()));
        } else {
            optLineType[size_t(i)]->hide();
            optLineType[size_t(i)]->setEnabled(false);
        }
    }
    for (int i : {1, 0, 2}) // left to right: voice warp, dial-in, hooking
        optLayout->addWidget(optLineType[size_t(i)]);
    // clicked comes from the user's action and not from setChecked, so code that checks an option
    // itself has to set the caption as well.
    for (int i = 0; i < 6; ++i)
        connect(optLineType[size_t(i)], &QRadioButton::clicked, this, [this, i] { msbSetTelCaption(i <= 2 ? i : 0); });
    picLineType = new QLabel(fraCallTo);
    picLineType->setObjectName(QStringLiteral("picLineType"));
    picLineType->setAlignment(Qt::AlignCenter);
    picLineType->setAutoFillBackground(true);
    picLineType->setFrameShape(QFrame::Panel);
    // Tag 5 means there is no kind to show; otherwise the tag is the line type as a number.
    // onTelChanged and mfnfCheckInput read it back, so the badge carries state and is not just a
    // picture.
    picLineType->setProperty("tag", QStringLiteral("5"));
    setTwipsGeometry(picLineType, 240, 1900, 1400, 400);
    picLineType->hide();
    cmdSet = new QPushButton(kRegister, fraCallTo);
    cmdSet->setObjectName(QStringLiteral("cmdSet"));
    cmdSet->setToolTip(QStringLiteral("入力内容を登録します。"));
    setTwipsGeometry(cmdSet, 3000, 1900, 900, 400);
    cmdDelete = new QPushButton(QStringLiteral("削除"), fraCallTo);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdDelete->setToolTip(QStringLiteral("登録内容を削除します。"));
    setTwipsGeometry(cmdDelete, 3960, 1900, 900, 400);
    gsbLimitText(txtName, kNameBytes);
    connect(txtTEL, &QLineEdit::textChanged, this, [this] { onTelChanged(); });
    connect(cmdSet, &QPushButton::clicked, this, [this] { onSet(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { onDelete(); });

    // Standby dial-in section.
    fraDialInCallToList = new QGroupBox(QStringLiteral("待機時ダイヤルイン呼出先"), this);
    fraDialInCallToList->setObjectName(QStringLiteral("fraDialInCallToList"));
    // Same left edge and width as fraCallTo but taller: it runs from 140 to 6470 twips, and
    // fraCallTo from 2760 to 5295. Moving either frame without the other would leave part of the
    // lower one in view.
    setTwipsGeometry(fraDialInCallToList, 9360, 140, 4935, 6330);
    // It covers the registration frame while shown: it paints its own background.
    fraDialInCallToList->setAutoFillBackground(true);
    auto *standby = new QVBoxLayout(fraDialInCallToList);
    // Index i is standby destination i + 1. Check boxes exist for the second and third alone, so
    // chkCallNext[0] belongs to destination 2 and sits just above its frame.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            chkCallNext[size_t(i - 1)] = new QCheckBox(QString::fromUtf8(kFixedNames[i + 1]), fraDialInCallToList);
            chkCallNext[size_t(i - 1)]->setObjectName(QStringLiteral("chkCallNext_%1").arg(i - 1));
            standby->addWidget(chkCallNext[size_t(i - 1)]);
            connect(chkCallNext[size_t(i - 1)], &QCheckBox::clicked, this, [this] { onCallNextClicked(); });
        }
        auto *frame = new QGroupBox(fraDialInCallToList);
        frame->setObjectName(QStringLiteral("fraDialInCallTo_%1").arg(i));
        fraDialInCallTo[size_t(i)] = frame;
        auto *grid = new QGridLayout(frame);
        lblDialInName[size_t(i)] = new QLabel(QStringLiteral("転送先名"), frame);
        lblDialInName[size_t(i)]->setObjectName(QStringLiteral("lblDialInName_%1").arg(i));
        txtDialInName[size_t(i)] = new QLineEdit(frame);
        txtDialInName[size_t(i)]->setObjectName(QStringLiteral("txtDialInName_%1").arg(i));
        // The name cannot be typed here, yet onDialInSet still passes it on together with the
        // number.
        txtDialInName[size_t(i)]->setReadOnly(true);
        gsbLimitText(txtDialInName[size_t(i)], kNameBytes);
        lblDialInTEL[size_t(i)] = new QLabel(QStringLiteral("電話番号"), frame);
        lblDialInTEL[size_t(i)]->setObjectName(QStringLiteral("lblDialInTEL_%1").arg(i));
        txtDialInTEL[size_t(i)] = new QLineEdit(frame);
        txtDialInTEL[size_t(i)]->setObjectName(QStringLiteral("txtDialInTEL_%1").arg(i));
        limitFurtherChars(txtDialInTEL[size_t(i)], 18);
        txtDialInTEL[size_t(i)]->installEventFilter(this);
        lblDialInLineType[size_t(i)] = new QLabel(QStringLiteral("転送種別"), frame);
        lblDialInLineType[size_t(i)]->setObjectName(QStringLiteral("lblDialInLineType_%1").arg(i));
        picDialInLineType[size_t(i)] = new QLabel(frame);
        picDialInLineType[size_t(i)]->setObjectName(QStringLiteral("picDialInLineType_%1").arg(i));
        picDialInLineType[size_t(i)]->setAutoFillBackground(true);
        picDialInLineType[size_t(i)]->setAlignment(Qt::AlignCenter);
        picDialInLineType[size_t(i)]->setFrameShape(QFrame::Panel);
        grid->addWidget(lblDialInName[size_t(i)], 0, 0);
        grid->addWidget(txtDialInName[size_t(i)], 0, 1);
        grid->addWidget(lblDialInTEL[size_t(i)], 1, 0);
        grid->addWidget(txtDialInTEL[size_t(i)], 1, 1);
        grid->addWidget(lblDialInLineType[size_t(i)], 2, 0);
        grid->addWidget(picDialInLineType[size_t(i)], 2, 1);
        standby->addWidget(frame);
        connect(txtDialInTEL[size_t(i)], &QLineEdit::textChanged, this, [this, i] { onDialInTelChanged(i); });
    }
    auto *standbyButtons = new QHBoxLayout;
    cmdDialInSet = new QPushButton(kRegister, fraDialInCallToList);
    cmdDialInSet->setObjectName(QStringLiteral("cmdDialInSet"));
    cmdDialInDelete = new QPushButton(QStringLiteral("削除"), fraDialInCallToList);
    cmdDialInDelete->setObjectName(QStringLiteral("cmdDialInDelete"));
    standbyButtons->addStretch();
    standbyButtons->addWidget(cmdDialInSet);
    standbyButtons->addWidget(cmdDialInDelete);
    standby->addLayout(standbyButtons);
    fraDialInCallToList->hide();
    connect(cmdDialInSet, &QPushButton::clicked, this, [this] { onDialInSet(); });
    connect(cmdDialInDelete, &QPushButton::clicked, this, [this] { onDialInDelete(); });

    // Free count below the grid.
    auto *lblRest = new QLabel(QStringLiteral("残りの転送先数："), this);
    setTwipsGeometry(lblRest, 240, 7400, 1800, 300);
    lblRestCount = new QLabel(this);
    lblRestCount->setObjectName(QStringLiteral("lblRestCount"));
    lblRestCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTwipsGeometry(lblRestCount, 2040, 7400, 500, 300);
    auto *lblMax = new QLabel(QStringLiteral("/ 100"), this);
    setTwipsGeometry(lblMax, 2600, 7400, 800, 300);

    // Bottom buttons.
    fraBack = new QFrame(this);
    fraBack->setObjectName(QStringLiteral("fraBack"));
    setTwipsGeometry(fraBack, 8520, 7560, 5880, 600);
    fraHelpPrint = new QFrame(fraBack);
    fraHelpPrint->setObjectName(QStringLiteral("fraHelpPrint"));
    setTwipsGeometry(fraHelpPrint, 1560, 0, 1400, 600);
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), fraHelpPrint);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->hide();
    cmdPrint = new QPushButton(QStringLiteral("印刷"), fraHelpPrint);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setToolTip(QStringLiteral("この画面で登録されている内容を印刷します。"));
    setTwipsGeometry(cmdPrint, 0, 60, 1300, 450);
    cmdSetBack = new QPushButton(QStringLiteral("選択して戻る"), fraBack);
    cmdSetBack->setObjectName(QStringLiteral("cmdSetBack"));
    cmdSetBack->setToolTip(QStringLiteral("選択した転送先を入力します。"));
    setTwipsGeometry(cmdSetBack, 3000, 60, 1500, 450);
    cmdBack = new QPushButton(QStringLiteral("戻る"), fraBack);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    setTwipsGeometry(cmdBack, 4560, 60, 1300, 450);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->hide();
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->hide();
    Command1 = new QPushButton(QStringLiteral("連番登録"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    setTwipsGeometry(Command1, 240, 7800, 1300, 400);
    // load shows this button again when gfDebugMode is set.
    Command1->hide();

    connect(cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), true); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { onPrint(); });
    // The one way out that can return a general call. cmdOK also picks, but without the second
    // flag, so leave then reports the general row as nothing chosen.
    connect(cmdSetBack, &QPushButton::clicked, this, [this] { leave(true, true); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { leave(true, false); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { leave(false, false); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { leave(false, false); });
    connect(Command1, &QPushButton::clicked, this, [this] { onSerial(); });
}

// Loading waits until here so that the caller can set the TransListEnabled fields and
// TransListDefSelNo after construction. Values set later than the first exec do not reach load any
// more.
int frmTourokuAs::exec()
{
    if (!m_loaded)
        load();
    return QDialog::exec();
}

// The permission is text and may be a number or a word. 1 and -1 give true, 0 gives false, True in
// any letter case gives true, and an empty text or another word gives false.
bool frmTourokuAs::dialInAllowed() const
{
    const QString d = TransListEnabledD.trimmed();
    bool isNumber = false;
    const int n = d.toInt(&isNumber);
    return isNumber ? n != 0 : d.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// The order matters. Connection type, digit count and voice warp use must be known before the rows
// are filled, because greying depends on them. The default row is selected after that, since
// buttons and panels read the filled cells.
void frmTourokuAs::load()
{
    m_loaded = true;
    if (gfDebugMode)
        Command1->show();
    m_list = std::make_unique<TransListClass>();
    gsbUnhookWheel();
    gsbHookWheel(this, ssTransList);
    m_wheelHooked = true;
    m_voiceWarpUse = gfnfGetVoiceWarpUse();
    m_connectType = gfniGetConnectType();
    m_dialInDigits = gfniGetDialInDigits();

    // The fixed rows show a blank instead of a number. From row 6 on the number is the row less 5,
    // so row 17 shows 12.
    for (int r = 1; r <= kRows; ++r)
        setCellText(r, 0, r <= 5 ? QStringLiteral(" ") : QString::number(r - 5));
    for (int r = 1; r <= 5; ++r) {
        setCellText(r, 2, QString::fromUtf8(kFixedNames[r - 1]));
        setCellText(r, 4, lineTypeText(kFixedTypes[r - 1]));
    }
    setCellText(5, 3, kNoTel);

    // This kind works with voice warp alone, so the permissions given by the caller are
    // overwritten and the option buttons give way to the badge.
    if (m_kind == TRANSKIND_MUZYOUKEN) {
        cmdSetBack->hide();
        TransListEnabledV = true;
        TransListEnabledD = QStringLiteral("False");
        TransListEnabledH = 0;
        TransListEnabledB = 0;
        optLineType[1]->setChecked(true);
        fraLineType->hide();
        picLineType->show();
    } else if (m_kind == TRANSKIND_TRANSLIST) {
        cmdSetBack->hide();
        cmdBack->setToolTip(QStringLiteral("編集メニュー画面に戻ります。"));
    } else {
        // Picking needs no input panels, so the window is cut to 9420 twips, just past the grid's
        // right edge at 240 + 9000 = 9240. The button frame moves left to end there too: 3360 +
        // 5880 = 9240.
        setFixedSize(twips(9420), twips(8400));
        fraDialInCallToList->hide();
        fraCallTo->hide();
        fraHelpPrint->move(0, fraHelpPrint->y());
        fraBack->move(twips(3360), fraBack->y());
        cmdBack->setToolTip(QStringLiteral("転送先設定画面に戻ります。"));
    }
    // Preselects the first allowed option in the order dial-in, hooking, voice warp. Voice warp is
    // also the fallback when none is allowed, so that one button is checked in every case.
    if (m_kind != TRANSKIND_MUZYOUKEN) {
        optLineType[1]->setEnabled(TransListEnabledV);
        optLineType[0]->setEnabled(dialInAllowed());
        optLineType[2]->setEnabled(TransListEnabledH != 0);
        if (dialInAllowed())
            optLineType[0]->setChecked(true);
        else if (TransListEnabledH != 0)
            optLineType[2]->setChecked(true);
        else
            optLineType[1]->setChecked(true);
    }
    msbFillTransList();
    msbSelectDefaultRow();
    msbSetButtonState();
    msbShowSelectedRow();
    // Fits the grid to its visible columns plus frame and scroll bar. The widths from buildUi add
    // up to 40 + 40 + 210 + 150 + 80 = 520 pixels; the hidden columns 5 and 6 are left out.
    int width = 2 * ssTransList->frameWidth() + twips(gfniGetVScrollWidth());
    for (int c = 0; c <= 4; ++c)
        width += ssTransList->columnWidth(c);
    ssTransList->resize(width, ssTransList->height());
    showFreeCount();
}

// ---- grid ----------------------------------------------------------------------------------

QString frmTourokuAs::cellText(int row, int col) const
{
    const QTableWidgetItem *it = ssTransList->item(row - 1, col);
    return it ? it->text() : QString();
}

// The row must lie within 1 to kRows, because the item is used without a test. cellText is more
// tolerant and answers an empty text where there is no item.
void frmTourokuAs::setCellText(int row, int col, const QString &text) { ssTransList->item(row - 1, col)->setText(text); }

// The grey state is stored as item data beside the colour, because the colour alone does not tell:
// numbers of inactive standby rows are drawn white without counting as grey.
void frmTourokuAs::setCellColour(int row, int col, const QColor &colour, bool grey)
{
    QTableWidgetItem *it = ssTransList->item(row - 1, col);
    it->setForeground(colour);
    it->setData(kGreyRole, grey);
}

// rowGrey looks at column 2, so a range that leaves out that column changes colours but not
// whether the row counts as grey.
void frmTourokuAs::setRowGrey(int row, bool grey, int fromCol, int toCol)
{
    for (int c = fromCol; c <= toCol; ++c)
        setCellColour(row, c, grey ? kGreyText : kButtonText, grey);
}

bool frmTourokuAs::rowGrey(int row) const
{
    const QTableWidgetItem *it = ssTransList->item(row - 1, 2);
    return it && it->data(kGreyRole).toBool();
}

// Values outside the grid are pulled in: 0 becomes 1 and 200 becomes 105. Rows 2 to 4 act as one
// block, so choosing one marks all three in columns 1 to 4, while m_selRow keeps the row asked
// for. NoUpdate moves the current cell without disturbing the selection made next.
void frmTourokuAs::selectGridRow(int row)
{
    m_selRow = std::clamp(row, 1, kRows);
    ssTransList->clearSelection();
    ssTransList->setCurrentCell(m_selRow - 1, 2, QItemSelectionModel::NoUpdate);
    if (m_selRow >= 2 && m_selRow <= 4)
        ssTransList->setRangeSelected(QTableWidgetSelectionRange(1, 1, 3, 4), true);
    else
        ssTransList->setRangeSelected(QTableWidgetSelectionRange(m_selRow - 1, 0, m_selRow - 1, kCols - 1), true);
    ssTransList->scrollToItem(ssTransList->item(m_selRow - 1, 2));
}

// Clears rows 6 to 105 before writing them, so that deleted entries leave empty rows. Selection,
// panels and buttons are not touched; the callers go on with selectGridRow, msbShowSelectedRow and
// msbSetButtonState.
void frmTourokuAs::msbFillTransList()
{
    ssTransList->setUpdatesEnabled(false);
    for (int r = 6; r <= kRows; ++r) {
        for (int c = 1; c < kCols; ++c)
            setCellText(r, c, QString());
        setRowGrey(r, false);
    }
    msbFillFixedRows();
    if (m_list->Count() > 0 && m_list->database()) {
        UsedTransFlags used{};
        // The use flags are fetched once for the whole list and then looked up by entry number,
        // instead of being searched for again on each row.
        gsbGetAllUsedTrans(used);
        const int count = m_list->Count();
        TransListEntry e = m_list->TransGetFirst();
        // Ends at the counted number of entries or at TRANSNO_NONE, whichever comes first.
        for (int i = 0; i < count && e.TransNo != TRANSNO_NONE; ++i, e = m_list->TransGetNext()) {
            if (!isListNumber(e.TransNo))
                continue;
            // The row follows the entry's own number and not its place in the walk, so an unused
            // number shows as a free row between the others.
            const int r = e.TransNo + 5;
            setCellText(r, 1, used[e.TransNo] ? kUsedMark : QString());
            setCellText(r, 2, e.Name);
            setCellText(r, 3, e.Tel);
            setCellText(r, 4, lineTypeText(e.LineType));
            setCellText(r, 5, QString::number(e.TransNo));
            // An entry is grey while its kind is not allowed. Outside the list editor a dial-in
            // number must also have exactly m_dialInDigits characters: with 4 set, 12345 is grey
            // when picking but can still be corrected in the editor.
            bool allowed = false;
            if (e.LineType == LINETYPE_DIALIN)
                allowed = dialInAllowed() && (m_kind == TRANSKIND_TRANSLIST || e.Tel.size() == m_dialInDigits);
            else if (e.LineType == LINETYPE_VOICEWARP)
                allowed = TransListEnabledV;
            else if (e.LineType == LINETYPE_HOOKING)
                allowed = TransListEnabledH != 0;
            setRowGrey(r, !allowed);
        }
    }
    ssTransList->setUpdatesEnabled(true);
}

// Writes numbers, names and marks of rows 1 to 4. Row 5 keeps the texts that load gave it and gets
// just its grey state here.
void frmTourokuAs::msbFillFixedRows()
{
    const FixedRows f = readFixedRows();
    setCellText(1, 3, f.noAnswerTel);
    for (int i = 0; i < 3; ++i) {
        const int r = i + 2;
        // An inactive number is drawn in white and not removed, so that msbFillDialInSection can
        // still read it from the cell. Where the standby rows are grey, the grey text set below
        // replaces the white.
        setCellText(r, 3, f.tel[size_t(i)]);
        setCellColour(r, 3, f.active[size_t(i)] ? kButtonText : kWhite, false);
        // The single blank is a mark that looks like an empty cell. msbFillDialInSection and
        // onPrint test this column with isEmpty to see whether the destination is active, so the
        // two texts must not be made equal.
        setCellText(r, 1, f.active[size_t(i)] ? QStringLiteral(" ") : QString());
        setCellText(r, 6, f.name[size_t(i)]);
    }
    setCellText(1, 6, f.noAnswerName);
    // Row 1 is open when voice warp is in use and the dialog edits rather than picks. Its grey
    // flag also keeps leave from returning it as a picked destination.
    const bool row1Grey = !m_voiceWarpUse || (m_kind != TRANSKIND_TRANSLIST && m_kind != TRANSKIND_MUZYOUKEN);
    setRowGrey(1, row1Grey);
    // The standby rows can be edited with connection type 2 or 3 and in the list editor alone.
    // msbFillDialInSection and msbSetButtonState repeat this condition, so the three have to
    // change together.
    const bool standbyGrey = !(m_connectType == 2 || m_connectType == 3) || m_kind != TRANSKIND_TRANSLIST;
    for (int r = 2; r <= 4; ++r) {
        for (int c : {2, 4})
            setCellColour(r, c, standbyGrey ? kGreyText : kButtonText, standbyGrey);
        if (standbyGrey)
            setCellColour(r, 3, kGreyText, true);
        else
            ssTransList->item(r - 1, 3)->setData(kGreyRole, false);
    }
    setRowGrey(5, TransListEnabledB == 0);
}

// The two editing kinds start at row 1. Otherwise entry 12 leads to row 17, and a value that is no
// list number leads to row 6, the first list row.
void frmTourokuAs::msbSelectDefaultRow()
{
    if (TransListDefSelNo > 101)
        TransListDefSelNo = 1;
    int row = 6;
    if (m_kind == TRANSKIND_MUZYOUKEN || m_kind == TRANSKIND_TRANSLIST)
        row = 1;
    else if (isListNumber(TransListDefSelNo))
        row = TransListDefSelNo + 5;
    selectGridRow(row);
}

// Brings m_selRow in line after the user has moved in the table. Without a current cell currentRow
// is -1, which gives 0 here and keeps the old row. The second test covers a click on the chosen
// row inside the standby block: the table may have narrowed the selection, so the whole block is
// marked again.
void frmTourokuAs::msbRefreshSelection()
{
    const int current = ssTransList->currentRow() + 1;
    if (current >= 1 && current != m_selRow)
        selectGridRow(current);
    else if (current >= 2 && current <= 4)
        selectGridRow(current);
    msbSetButtonState();
    msbShowSelectedRow();
    keepFocusOnAShownControl();
}

// Focus outside this dialog is left alone. For Qt a control that is merely painted over by the
// standby frame still counts as visible, so that case needs its own test.
void frmTourokuAs::keepFocusOnAShownControl()
{
    QWidget *f = QApplication::focusWidget();
    if (!f || !isAncestorOf(f))
        return;
    const bool covered = fraDialInCallToList->isVisible() && fraCallTo->isAncestorOf(f);
    if (!f->isVisible() || !f->isEnabled() || covered)
        ssTransList->setFocus();
}

// ---- selected row ----------------------------------------------------------------------------

void frmTourokuAs::msbSetInputState(int state)
{
    // A state outside the three is ignored and the fields stay as they are.
    if (state < INPUT_EDIT || state > INPUT_DISABLED)
        return;
    const bool enabled = state != INPUT_DISABLED;
    // Disabled implies locked, so INPUT_EDIT is the one state with white, writable boxes.
    const bool locked = state != INPUT_EDIT;
    for (QWidget *w : {static_cast<QWidget *>(lblName), static_cast<QWidget *>(lblTEL), static_cast<QWidget *>(lblLineType)})
        w->setEnabled(enabled);
    for (QLineEdit *box : {txtName, txtTEL}) {
        box->setEnabled(enabled);
        box->setReadOnly(locked);
        setBackground(box, locked ? kButtonFace : kWhite);
    }
    fraCallTo->setProperty("titleEnabled", enabled);
    // Greys the title alone. The frame itself stays enabled, because disabling it would also
    // disable cmdSet and cmdDelete, whose state msbSetButtonState decides.
    fraCallTo->setStyleSheet(enabled ? QString()
                                     : QStringLiteral("QGroupBox::title { color: rgb(%1,%2,%3); }")
                                           .arg(kGreyText.red())
                                           .arg(kGreyText.green())
                                           .arg(kGreyText.blue()));
}

// The enabled state is also kept as a property, because msbDrawLineTypeByText redraws the badge in
// whatever state it had last.
void frmTourokuAs::drawBadge(QLabel *badge, const QString &text, const QColor &colour, bool enabled)
{
    badge->setText(text);
    QPalette p = badge->palette();
    p.setColor(QPalette::Window, enabled ? colour : kButtonFace);
    p.setColor(QPalette::WindowText, enabled ? kButtonText : kGreyText);
    badge->setPalette(p);
    badge->setProperty("badgeEnabled", enabled);
}

// Sets badge and tag from the text of a kind. An unknown text or LINETYPE_CUT hides the badge,
// sets tag 5 and takes the caption from the checked option button instead. The enabled state is
// not decided here, so msbShowSelectedRow follows up with msbDrawLineTypeByTag wherever a badge is
// shown.
void frmTourokuAs::msbDrawLineTypeByText(const QString &text)
{
    const int type = lineTypeFromText(text);
    if (type < 0 || type == LINETYPE_CUT) {
        picLineType->hide();
        picLineType->setProperty("tag", QStringLiteral("5"));
        msbSetTelCaption(optLineType[1]->isChecked() ? 1 : optLineType[0]->isChecked() ? 0 : 2);
        return;
    }
    picLineType->setProperty("tag", QString::number(type));
    QColor colour = badgeColour(type);
    // On row 1 the voice warp colour is withheld while voice warp is not in use, whatever enabled
    // state the badge had.
    if (type == LINETYPE_VOICEWARP && m_selRow == 1 && !m_voiceWarpUse)
        colour = kButtonFace;
    drawBadge(picLineType, text, colour, picLineType->property("badgeEnabled").toBool());
    picLineType->show();
    msbSetTelCaption(type);
}

// Works from the tag that msbDrawLineTypeByText left behind, so that call has to come first;
// otherwise the badge of the earlier row would be drawn again.
void frmTourokuAs::msbDrawLineTypeByTag(bool enabled)
{
    const QString tag = picLineType->property("tag").toString();
    if (tag == QLatin1String("5")) {
        picLineType->hide();
        msbSetTelCaption(1);
        return;
    }
    const int type = tag.toInt();
    QColor colour = badgeColour(type);
    if (type == LINETYPE_VOICEWARP && m_selRow == 1 && !m_voiceWarpUse)
        colour = kButtonFace;
    drawBadge(picLineType, lineTypeText(type), colour, enabled);
    picLineType->setEnabled(enabled);
}

void frmTourokuAs::msbDrawDialInBadge(int index, bool enabled)
{
    drawBadge(picDialInLineType[size_t(index)], lineTypeText(LINETYPE_DIALIN), kDialInColour, enabled);
    picDialInLineType[size_t(index)]->setEnabled(enabled);
}

// Brings the panels in line with m_selRow. It reads the grid cells and not the list, so after a
// change the grid has to be refilled before this is called.
void frmTourokuAs::msbShowSelectedRow()
{
    const int r = m_selRow;
    const bool picking = m_kind != TRANSKIND_MUZYOUKEN && m_kind != TRANSKIND_TRANSLIST;
    if (r >= 2 && r <= 4) {
        if (!picking) {
            fraDialInCallToList->show();
            fraDialInCallToList->raise();
            msbFillDialInSection();
        }
        return;
    }
    fraDialInCallToList->hide();
    const bool grey = rowGrey(r);
    if (r >= 6) {
        txtName->setText(cellText(r, 2));
        txtName->setReadOnly(false);
        setBackground(txtName, kWhite);
        // Column 5 is filled for stored entries alone, which makes it the test for a free row. An
        // empty name would not prove that.
        const bool entry = !cellText(r, 5).isEmpty();
        if (entry) {
            fraLineType->hide();
            msbDrawLineTypeByText(cellText(r, 4));
            const int type = lineTypeFromText(cellText(r, 4));
            if (m_kind == TRANSKIND_MUZYOUKEN) {
                optLineType[1]->setChecked(true);
                const bool vw = type == LINETYPE_VOICEWARP;
                msbDrawLineTypeByTag(vw);
                msbSetInputState(vw ? INPUT_EDIT : INPUT_DISABLED);
            } else if (m_kind == TRANSKIND_TRANSLIST) {
                // mfnfSetTransList takes the kind to save from the option buttons, even in an edit
                // where they are hidden, so the checked option has to follow the row's kind.
                if (type >= 0 && type <= 2 && optLineType[size_t(type)]->isEnabled())
                    optLineType[size_t(type)]->setChecked(true);
                msbDrawLineTypeByTag(!grey);
                msbSetInputState(grey ? INPUT_DISABLED : INPUT_EDIT);
            } else {
                msbDrawLineTypeByTag(!grey);
                msbSetInputState(grey ? INPUT_DISABLED : INPUT_READONLY);
            }
        } else if (m_kind == TRANSKIND_MUZYOUKEN) {
            fraLineType->hide();
            msbDrawLineTypeByText(lineTypeText(LINETYPE_VOICEWARP));
            msbDrawLineTypeByTag(true);
            msbSetInputState(INPUT_EDIT);
        } else {
            fraLineType->show();
            msbDrawLineTypeByText(QString());
            // A free row can be filled in as soon as one of the three kinds is allowed.
            const bool any = dialInAllowed() || TransListEnabledV || TransListEnabledH != 0;
            msbSetInputState(any ? INPUT_EDIT : INPUT_DISABLED);
        }
        // The number is set after badge and tag, because setText runs onTelChanged, which filters
        // by the kind in force. A hooking number 0P123 set while the tag still said voice warp
        // would come out as 0123.
        txtTEL->setText(cellText(r, 3));
        return;
    }
    if (r == 1) {
        fraLineType->hide();
        const bool editable = m_voiceWarpUse && (m_kind == TRANSKIND_MUZYOUKEN || m_kind == TRANSKIND_TRANSLIST);
        msbDrawLineTypeByText(lineTypeText(LINETYPE_VOICEWARP));
        msbDrawLineTypeByTag(editable);
        msbSetInputState(editable ? INPUT_EDIT : INPUT_DISABLED);
        txtName->setText(cellText(1, 2));
        // Must follow msbSetInputState, which unlocks both boxes for INPUT_EDIT. The name of row 1
        // is fixed, so it is locked again and its number alone can be edited.
        txtName->setReadOnly(true);
        setBackground(txtName, kButtonFace);
        txtTEL->setText(cellText(1, 3));
        msbSetTelCaption(LINETYPE_VOICEWARP);
        return;
    }
    // Row 5: the general/ND call.
    fraLineType->hide();
    msbDrawLineTypeByText(lineTypeText(LINETYPE_GENERAL));
    txtName->setText(kGeneralName);
    txtTEL->setText(cellText(5, 3));
    msbSetTelCaption(LINETYPE_GENERAL);
    // Row 5 is never editable: at best its fields are enabled but locked, so that the row can be
    // read and picked.
    const bool off = m_kind == TRANSKIND_MUZYOUKEN || grey;
    msbDrawLineTypeByTag(!off);
    msbSetInputState(off ? INPUT_DISABLED : INPUT_READONLY);
}

void frmTourokuAs::msbFillDialInSection()
{
    msbSetTelCaption(LINETYPE_DIALIN);
    // Filling a box raises textChanged. The flag holds back onDialInTelChanged, which would
    // otherwise work out enabled states from boxes that are half filled; the single call for index
    // 0 below does it once everything is in place.
    m_filtering = true;
    for (int i = 0; i < 3; ++i) {
        txtDialInName[size_t(i)]->setText(cellText(i + 2, 2));
        txtDialInTEL[size_t(i)]->setText(cellText(i + 2, 3));
    }
    m_filtering = false;
    msbDrawDialInBadge(0, true);
    for (int i = 1; i < 3; ++i) {
        const bool on = !cellText(i + 2, 1).isEmpty();
        // setChecked does not raise clicked, so onCallNextClicked does not run and cannot untick
        // the second box while the first is still being set.
        chkCallNext[size_t(i - 1)]->setChecked(on);
        msbDrawDialInBadge(i, on);
    }
    chkCallNext[0]->setEnabled(!txtDialInTEL[0]->text().isEmpty());
    onDialInTelChanged(0);
    const bool allowed = (m_connectType == 2 || m_connectType == 3) && m_kind == TRANSKIND_TRANSLIST;
    // Comes after onDialInTelChanged, which may just have enabled destinations 2 and 3; here the
    // whole section is switched off again.
    if (!allowed) {
        for (int i = 0; i < 3; ++i) {
            for (QWidget *w : {static_cast<QWidget *>(lblDialInName[size_t(i)]), static_cast<QWidget *>(lblDialInTEL[size_t(i)]),
                               static_cast<QWidget *>(lblDialInLineType[size_t(i)]), static_cast<QWidget *>(txtDialInName[size_t(i)]),
                               static_cast<QWidget *>(txtDialInTEL[size_t(i)]), static_cast<QWidget *>(fraDialInCallTo[size_t(i)])})
                w->setEnabled(false);
            setBackground(txtDialInTEL[size_t(i)], kButtonFace);
            setBackground(txtDialInName[size_t(i)], kButtonFace);
            msbDrawDialInBadge(i, false);
        }
        for (QCheckBox *c : chkCallNext)
            c->setEnabled(false);
        cmdDialInSet->setEnabled(false);
        cmdDialInDelete->setEnabled(false);
    } else {
        // Undoes an earlier switching off. msbEnableDialInRow ignores destination 1, so its
        // controls are enabled directly, while 2 and 3 keep what onDialInTelChanged decided.
        for (int i = 0; i < 3; ++i)
            fraDialInCallTo[size_t(i)]->setEnabled(true);
        for (QWidget *w : {static_cast<QWidget *>(lblDialInName[0]), static_cast<QWidget *>(lblDialInTEL[0]), static_cast<QWidget *>(lblDialInLineType[0]),
                           static_cast<QWidget *>(txtDialInName[0]), static_cast<QWidget *>(txtDialInTEL[0])})
            w->setEnabled(true);
        setBackground(txtDialInTEL[0], kWhite);
    }
}

// Decides what can be pressed for m_selRow. With the caption, cmdSet also gets the mode in which a
// press will run, so this has to follow a change of row or cells before the user can press again.
void frmTourokuAs::msbSetButtonState()
{
    const int r = m_selRow;
    const bool picking = m_kind != TRANSKIND_MUZYOUKEN && m_kind != TRANSKIND_TRANSLIST;
    cmdSet->setVisible(r != 5);
    cmdDelete->setVisible(r != 5);
    if (r >= 6) {
        const bool entry = !cellText(r, 5).isEmpty();
        const bool grey = rowGrey(r);
        if (entry) {
            cmdSet->setText(kEdit);
            if (m_kind == TRANSKIND_MUZYOUKEN) {
                const bool vw = lineTypeFromText(cellText(r, 4)) == LINETYPE_VOICEWARP;
                cmdSet->setEnabled(vw);
                cmdDelete->setEnabled(vw);
            } else if (m_kind == TRANSKIND_TRANSLIST) {
                cmdSet->setEnabled(!grey);
                // A grey entry, one whose kind is not allowed at present, can still be deleted
                // here although it cannot be edited.
                cmdDelete->setEnabled(true);
            } else {
                cmdSet->setEnabled(false);
                cmdDelete->setEnabled(false);
                cmdSetBack->setEnabled(!grey);
            }
        } else {
            cmdSet->setText(kRegister);
            cmdDelete->setEnabled(false);
            if (m_kind == TRANSKIND_MUZYOUKEN)
                cmdSet->setEnabled(true);
            else if (m_kind == TRANSKIND_TRANSLIST)
                cmdSet->setEnabled(dialInAllowed() || TransListEnabledV || TransListEnabledH != 0);
            else {
                cmdSet->setEnabled(false);
                cmdSetBack->setEnabled(false);
            }
        }
        return;
    }
    if (r == 1) {
        const bool editable = m_voiceWarpUse && !picking;
        const bool hasNumber = !cellText(1, 3).isEmpty();
        if (editable) {
            cmdSet->setText(hasNumber ? kEdit : kRegister);
            // With this option checked, mfnfCheckInput applies the voice warp minimum of five
            // characters to the no-answer number too, and does not take a new number for dial-in.
            optLineType[1]->setChecked(true);
        }
        cmdSet->setEnabled(editable);
        cmdDelete->setEnabled(editable && hasNumber);
        cmdSetBack->setEnabled(false);
        return;
    }
    if (r >= 2 && r <= 4) {
        cmdSet->setEnabled(false);
        cmdDelete->setEnabled(false);
        cmdSetBack->setEnabled(false);
        const bool allowed = (m_connectType == 2 || m_connectType == 3) && m_kind == TRANSKIND_TRANSLIST;
        // The number of row 2, the first destination, stands for the whole block: while it is
        // empty there is nothing to delete and the button offers registering instead of editing.
        const bool stored = !cellText(2, 3).isEmpty();
        cmdDialInSet->setEnabled(allowed);
        cmdDialInSet->setText(allowed && stored ? kEdit : kRegister);
        cmdDialInDelete->setEnabled(allowed && stored);
        return;
    }
    cmdSet->setEnabled(false);
    cmdDelete->setEnabled(false);
    cmdSetBack->setEnabled(!rowGrey(5));
}

void frmTourokuAs::showFreeCount()
{
    const int count = m_list->Count();
    // A count of 255 is taken as no count at all and leaves the label blank instead of showing a
    // meaningless remainder.
    lblRestCount->setText(count == 255 ? QString() : QString::number(TRANSLIST_MAX - count));
}

// ---- typing ------------------------------------------------------------------------------------

int frmTourokuAs::selectedOption() const
{
    for (int i = 0; i < 3; ++i)
        if (optLineType[size_t(i)]->isChecked())
            return i;
    // No option is checked. mfnfSetTransList then saves type 0.
    return -1;
}

bool frmTourokuAs::optionEnabledAndSelected(int index) const
{
    return optLineType[size_t(index)]->isChecked() && optLineType[size_t(index)]->isEnabled();
}

// Gives all four number boxes the same caption and typing limit. With connection type 2 or 3 and 4
// digits set, a dial-in row reads 電話番号(4桁) and takes 4 characters, while another kind takes 18.
// With the other types from 0 to 5 the caption alone is reset, and a type outside that range
// changes nothing.
void frmTourokuAs::msbSetTelCaption(int lineType)
{
    QList<QLabel *> captions{lblTEL};
    QList<QLineEdit *> boxes{txtTEL};
    for (int i = 0; i < 3; ++i) {
        captions << lblDialInTEL[size_t(i)];
        boxes << txtDialInTEL[size_t(i)];
    }
    if (m_connectType == 2 || m_connectType == 3) {
        const bool dialIn = lineType == LINETYPE_DIALIN;
        const QString caption = dialIn ? QStringLiteral("電話番号(") + QString::number(m_dialInDigits) + QStringLiteral("桁)") : QStringLiteral("電話番号");
        for (QLabel *l : captions)
            l->setText(caption);
        // A limit for further typing: text already in a box is not cut.
        for (QLineEdit *b : boxes)
            limitFurtherChars(b, dialIn && m_dialInDigits > 0 ? m_dialInDigits : 18);
    } else if (m_connectType >= 0 && m_connectType <= 5) {
        for (QLabel *l : captions)
            l->setText(QStringLiteral("電話番号"));
    }
}

// Filters the number by the kind in force after a change of any origin, be it a key, a paste or
// setText. From 09-1p# a hooking number keeps 091P#, with the small p made a capital, and a voice
// warp or dial-in number keeps 091.
void frmTourokuAs::onTelChanged()
{
    if (m_filtering)
        return;
    const QString text = txtTEL->text();
    const QString tag = picLineType->property("tag").toString();
    if (text.isEmpty() || tag.isEmpty())
        return;
    // A shown badge decides the kind, otherwise the option buttons do. isVisibleTo asks whether
    // the badge is hidden within its frame, so the answer also holds during load, when the dialog
    // is not on screen and isVisible would be false.
    int inForce = picLineType->isVisibleTo(fraCallTo) ? tag.toInt() : selectedOption();
    QString kept;
    for (QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (inForce == LINETYPE_VOICEWARP || inForce == LINETYPE_DIALIN) {
            if (digit)
                kept += c;
        } else if (inForce == LINETYPE_HOOKING) {
            if (digit || c == QLatin1Char('*') || c == QLatin1Char('#') || c == QLatin1Char('P') || c == QLatin1Char('p'))
                kept += c;
        } else {
            kept += c;
        }
    }
    kept.replace(QLatin1Char('p'), QLatin1Char('P'));
    if (kept != text) {
        // setText moves the cursor to the end and raises textChanged again. The flag stops the
        // nested call, and the cursor goes back to its place, at most to the end of the shortened
        // text.
        const int pos = txtTEL->cursorPosition();
        m_filtering = true;
        txtTEL->setText(kept);
        m_filtering = false;
        txtTEL->setCursorPosition(std::min(pos, int(kept.size())));
    }
}

// Keeps digits alone, then passes the enabled state down the chain: destination 2 needs a number
// in 1 and its check box ticked, and destination 3 needs the same of 2. The third box has nothing
// after it, so there just the text is filtered.
void frmTourokuAs::onDialInTelChanged(int index)
{
    if (m_filtering)
        return;
    QLineEdit *box = txtDialInTEL[size_t(index)];
    QString digits;
    for (QChar c : box->text())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    if (digits != box->text()) {
        m_filtering = true;
        box->setText(digits);
        m_filtering = false;
    }
    if (index == 0) {
        if (!digits.isEmpty()) {
            chkCallNext[0]->setEnabled(true);
            if (chkCallNext[0]->isChecked()) {
                msbEnableDialInRow(2, true);
                chkCallNext[1]->setEnabled(!txtDialInTEL[1]->text().isEmpty());
                // A tick is not enough for the third destination: without a number in the second
                // it stays off.
                msbEnableDialInRow(3, chkCallNext[1]->isChecked() && !txtDialInTEL[1]->text().isEmpty());
            } else {
                msbEnableDialInRow(2, false);
                chkCallNext[1]->setEnabled(false);
                msbEnableDialInRow(3, false);
            }
        } else {
            chkCallNext[0]->setEnabled(false);
            chkCallNext[1]->setEnabled(false);
            msbEnableDialInRow(2, false);
            msbEnableDialInRow(3, false);
        }
    } else if (index == 1) {
        if (!digits.isEmpty()) {
            chkCallNext[1]->setEnabled(true);
            if (chkCallNext[1]->isChecked())
                msbEnableDialInRow(3, true);
        } else {
            chkCallNext[1]->setEnabled(false);
            msbEnableDialInRow(3, false);
        }
    }
}

// Runs on a click by the user. Unticking the first box also unticks the second, because the third
// destination can be reached through the second alone.
void frmTourokuAs::onCallNextClicked()
{
    const bool c0 = chkCallNext[0]->isChecked();
    const bool c1 = chkCallNext[1]->isChecked();
    if (c0 && c1) {
        msbEnableDialInRow(2, true);
        if (!txtDialInTEL[1]->text().isEmpty()) {
            chkCallNext[0]->setEnabled(true);
            chkCallNext[1]->setEnabled(true);
        }
        msbEnableDialInRow(3, true);
    } else if (c0) {
        msbEnableDialInRow(2, true);
        if (!txtDialInTEL[1]->text().isEmpty())
            chkCallNext[1]->setEnabled(true);
        msbDrawDialInBadge(1, true);
        msbEnableDialInRow(3, false);
    } else {
        msbEnableDialInRow(2, false);
        chkCallNext[1]->setEnabled(false);
        chkCallNext[1]->setChecked(false);
        msbEnableDialInRow(3, false);
    }
}

// Takes the destination number 2 or 3, which is index 1 or 2. Destination 1 is refused, since it
// has no check box in front of it and msbFillDialInSection handles it directly.
void frmTourokuAs::msbEnableDialInRow(int destination, bool enable)
{
    const int i = destination - 1;
    if (i < 1 || i > 2)
        return;
    for (QWidget *w : {static_cast<QWidget *>(lblDialInName[size_t(i)]), static_cast<QWidget *>(lblDialInTEL[size_t(i)]),
                       static_cast<QWidget *>(lblDialInLineType[size_t(i)]), static_cast<QWidget *>(txtDialInName[size_t(i)]),
                       static_cast<QWidget *>(txtDialInTEL[size_t(i)])})
        w->setEnabled(enable);
    setBackground(txtDialInTEL[size_t(i)], enable ? kWhite : kButtonFace);
    if (!enable)
        setBackground(txtDialInName[size_t(i)], kButtonFace);
    msbDrawDialInBadge(i, enable);
}

// Holds back unwanted characters in the four number boxes and follows the user's movement in the
// grid. Returning true swallows the event; grid events are watched and then passed on.
bool frmTourokuAs::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == txtTEL || watched == txtDialInTEL[0] || watched == txtDialInTEL[1] || watched == txtDialInTEL[2])) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString t = ke->text();
        // Only typed characters are filtered; editing and moving keys pass.
        if (t.isEmpty() || t.at(0) < QLatin1Char(' ') || ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // The answer is turned round: a digit gives false and reaches the box, anything else gives
        // true and is dropped. The standby boxes take digits whatever option is checked.
        if (watched != txtTEL)
            return !isDigitKey(t);
        if (optionEnabledAndSelected(LINETYPE_VOICEWARP) || optionEnabledAndSelected(LINETYPE_DIALIN))
            return !isDigitKey(t);
        if (optionEnabledAndSelected(LINETYPE_HOOKING)) {
            // The capital is inserted by hand and the key swallowed; letting the key through as
            // well would enter the letter twice.
            if (t == QLatin1String("p")) {
                txtTEL->insert(QStringLiteral("P"));
                return true;
            }
            return !(isDigitKey(t) || t == QLatin1String("*") || t == QLatin1String("#") || t == QLatin1String("P"));
        }
        return false;
    }
    if (watched == txtTEL || watched == txtDialInTEL[0] || watched == txtDialInTEL[1] || watched == txtDialInTEL[2])
        return false;
    if (watched == ssTransList) {
        if (event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            const int current = ssTransList->currentRow() + 1;
            // Down within the standby block first moves the current cell to index 3, which is grid
            // row 4. The table then handles the key itself and lands on row 5, so one press leaves
            // the block.
            if (ke->key() == Qt::Key_Down && current >= 2 && current <= 4)
                ssTransList->setCurrentCell(3, ssTransList->currentColumn() < 0 ? 2 : ssTransList->currentColumn(), QItemSelectionModel::NoUpdate);
        } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) {
            // The panels follow on release and not on press, because the filter sees the press
            // before the table has moved its current cell.
            msbRefreshSelection();
        }
        return false;
    }
    if (watched == ssTransList->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease)
            msbRefreshSelection();
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void frmTourokuAs::focusIfEnabled(QWidget *w)
{
    if (w->isEnabled())
        w->setFocus();
}

// ---- set and delete ------------------------------------------------------------------------------

bool frmTourokuAs::mfnfCheckInput()
{
    if (!mfnfCheckTransName(txtName->text())) {
        focusIfEnabled(txtName);
        return false;
    }
    const QString tel = txtTEL->text();
    // A number made of nothing but P is refused like an empty one: PPP has 3 P in 3 characters.
    // The empty test comes first in the same condition, with the same message.
    if (tel.isEmpty() || tel.count(QLatin1Char('P')) == tel.size()) {
        gfniMsgTrans(8, 0);
        focusIfEnabled(txtTEL);
        return false;
    }
    const QString caption = cmdSet->text();
    // In an edit the kind comes from the tag of the badge, where 0 is dial-in; for a new entry the
    // option buttons decide. The length must then match exactly: with 4 digits set, both 123 and
    // 12345 are refused.
    const bool dialIn = (caption == kEdit && picLineType->property("tag").toString() == QLatin1String("0"))
        || (caption == kRegister && optLineType[0]->isChecked());
    if (dialIn && tel.size() != m_dialInDigits) {
        gfniMsgTrans(10, 0);
        focusIfEnabled(txtTEL);
        return false;
    }
    // Voice warp needs at least five characters: 1234 is refused and 12345 passes.
    if (optLineType[1]->isChecked() && tel.size() < 5) {
        gfniMsgTrans(11, 0);
        focusIfEnabled(txtTEL);
        return false;
    }
    return true;
}

bool frmTourokuAs::mfnfSetTransList()
{
    // The kind saved below is read from the option buttons, so voice warp is checked before they
    // are read.
    if (m_kind == TRANSKIND_MUZYOUKEN)
        optLineType[1]->setChecked(true);
    const int option = selectedOption();
    const TransListItem item{txtName->text(), txtTEL->text(), quint8(option < 0 ? 0 : option)};
    // Both answers are fetched before anything is written. A value other than 0 in exists counts
    // as a duplicate, and same tells which entry it is, so that an edit is not blocked by its own
    // entry.
    const int exists = m_list->CheckExistType(item);
    const quint8 same = m_list->TransFindSame(item);
    const QString caption = cmdSet->text();
    if (caption == kRegister) {
        if (exists == 0) {
            // The new entry asks for the number of the row the user stands on: row 8 gives number
            // 3.
            const quint8 n = m_list->TransSet(item, quint8(m_selRow - 5));
            // 255, 240 and 241 are no destination numbers: nothing was stored.
            if (!isListNumber(n))
                return false;
            m_list->TransRelease(n);
            return true;
        }
        msbSetButtonState();
        gfniMsgTrans(15, 0);
        cmdSet->setText(kRegister);
        focusIfEnabled(txtName);
        return false;
    }
    if (caption == kEdit) {
        const int number = cellText(m_selRow, 5).toInt();
        // Finding the edited entry itself is no duplicate; a match under another number is
        // refused.
        if (exists != 0 && same != number) {
            gfniMsgTrans(15, 0);
            focusIfEnabled(txtName);
            return false;
        }
        // Question 3 is asked when the new contents are not in the list yet and the row carries
        // the used mark. Unchanged contents or an unused entry lead to question 0. An answer other
        // than yes leaves the entry alone.
        const int question = (exists == 0 && cellText(m_selRow, 1) == kUsedMark) ? 3 : 0;
        if (gfniMsgTrans(question, 0) != platform::msgbox::IdYes)
            return false;
        return m_list->TransEdit(quint8(number), item);
    }
    return false;
}

void frmTourokuAs::onSet()
{
    if (!mfnfCheckInput())
        return;
    // Kept from before the save, while the caption still tells in which mode the button was
    // pressed.
    const bool wasRegister = cmdSet->text() == kRegister;
    const bool ok = m_selRow == 1 ? mfnfSetNoAnswerTel(false, cellText(1, 3), txtTEL->text()) : mfnfSetTransList();
    if (!ok)
        return;
    // Refilling comes first, because selection, panel and buttons are worked out from the cells.
    // After a new entry the next row is chosen, so that several can be entered one after another;
    // row 105 has no next row and stays.
    msbFillTransList();
    if (wasRegister && m_selRow < kRows)
        selectGridRow(m_selRow + 1);
    else
        selectGridRow(m_selRow);
    msbShowSelectedRow();
    msbSetButtonState();
    focusIfEnabled(txtName);
    showFreeCount();
    gfDataChanged = true;
}

void frmTourokuAs::onDelete()
{
    // Of the fixed rows, row 1 alone gets here: msbSetButtonState disables the button on the
    // standby rows and hides it on row 5.
    if (m_selRow <= 5) {
        if (gfniMsgTrans(1, 0) != platform::msgbox::IdYes)
            return;
        if (!mfnfSetNoAnswerTel(true, cellText(1, 3), QString()))
            return;
    } else {
        // Question 2 is asked for an entry marked as used, question 1 otherwise.
        const int question = cellText(m_selRow, 1) == kUsedMark ? 2 : 1;
        if (gfniMsgTrans(question, 0) != platform::msgbox::IdYes)
            return;
        const int number = cellText(m_selRow, 5).toInt();
        // The entry and every use of it go in one transaction: a failure changes nothing.
        const DeleteResult deleted = msbDeleteTrans(quint8(number));
        // NotDeleted ends without a word, while Failed is logged and told to the user. In both
        // cases the method returns before the input is cleared, so panel and grid stay as they
        // were.
        if (deleted == DeleteResult::NotDeleted)
            return;
        if (deleted == DeleteResult::Failed) {
            qCWarning(lcTourokuAs) << "destination" << number << "not deleted";
            gfniShowMsg(QStringLiteral("登録データの書き込みに失敗しました。"), mb::Exclamation);
            return;
        }
    }
    msbClearInput();
    msbFillTransList();
    selectGridRow(m_selRow);
    msbShowSelectedRow();
    msbSetButtonState();
    showFreeCount();
    gfDataChanged = true;
}

// Empties the fields and brings up the control a free row would have: the voice warp badge for row
// 1 and for TRANSKIND_MUZYOUKEN, the option buttons otherwise.
void frmTourokuAs::msbClearInput()
{
    m_filtering = true;
    txtName->clear();
    txtTEL->clear();
    m_filtering = false;
    if (m_kind == TRANSKIND_MUZYOUKEN)
        optLineType[1]->setChecked(true);
    if (m_selRow == 1 || m_kind == TRANSKIND_MUZYOUKEN) {
        fraLineType->hide();
        msbDrawLineTypeByText(lineTypeText(LINETYPE_VOICEWARP));
    } else {
        fraLineType->show();
        picLineType->hide();
    }
}

void frmTourokuAs::onDialInSet()
{
    StandbyInput in;
    for (int i = 0; i < 3; ++i) {
        in.name[size_t(i)] = txtDialInName[size_t(i)]->text();
        in.tel[size_t(i)] = txtDialInTEL[size_t(i)]->text();
        // The enabled state goes along with the text, since a box that is switched off can still
        // hold a number.
        in.telEnabled[size_t(i)] = txtDialInTEL[size_t(i)]->isEnabled();
    }
    in.callNext0 = chkCallNext[0]->isChecked();
    in.callNext1 = chkCallNext[1]->isChecked();
    InputFocus focus;
    // When the input is refused, focus names the box to go back to by kind and index.
    // focusIfEnabled leaves the focus alone if that box is switched off.
    if (!mfnfCheckDialInInput(in, m_connectType, m_dialInDigits, &focus)) {
        if (focus.kind == InputFocus::Name)
            focusIfEnabled(txtDialInName[size_t(focus.index)]);
        else if (focus.kind == InputFocus::Tel)
            focusIfEnabled(txtDialInTEL[size_t(focus.index)]);
        return;
    }
    // mfnfSetDialInTel may change the input it is given, so a copy is kept for comparison. If the
    // second number has changed, the boxes are brought in line with what came back.
    const StandbyInput before = in;
    if (!mfnfSetDialInTel(false, in, cellText(2, 3)))
        return;
    if (in.tel[1] != before.tel[1]) {
        txtDialInTEL[1]->setText(in.tel[1]);
        txtDialInTEL[2]->setText(in.tel[2]);
        // Comes after the texts, because setting the second number runs onDialInTelChanged, which
        // may enable this check box again.
        chkCallNext[1]->setChecked(false);
        chkCallNext[1]->setEnabled(false);
    }
    msbFillTransList();
    selectGridRow(m_selRow);
    msbShowSelectedRow();
    msbSetButtonState();
    gfDataChanged = true;
}

void frmTourokuAs::onDialInDelete()
{
    // Deleting needs no field contents, so an empty input goes in together with the delete flag.
    // The first standby number, read from the grid, is passed along as the present one.
    StandbyInput in;
    if (!mfnfSetDialInTel(true, in, cellText(2, 3)))
        return;
    msbFillTransList();
    selectGridRow(m_selRow);
    msbShowSelectedRow();
    msbSetButtonState();
    gfDataChanged = true;
}

void frmTourokuAs::onSerial()
{
    // Pads to three digits: 7 gives 007, and 1000 stays as it is. Name and number get the same
    // text and still go through the checks of onSet.
    const QString text = QStringLiteral("%1").arg(serialCounter, 3, 10, QLatin1Char('0'));
    txtName->setText(text);
    txtTEL->setText(text);
    onSet();
    // Counts on even when onSet has refused the entry, so the next press tries another number.
    ++serialCounter;
}

// ---- leaving and printing -------------------------------------------------------------------------

void frmTourokuAs::leave(bool picked, bool recogniseGeneral)
{
    // The result is emptied first, so a cancel, a grey row or TRANSKIND_MUZYOUKEN leaves empty
    // texts and type 0. The selected cells are read before the dialog ends.
    TransListResultName.clear();
    TransListResultTEL.clear();
    TransListResultLineType = 0;
    if (picked && m_kind != TRANSKIND_MUZYOUKEN && !rowGrey(m_selRow)) {
        const int type = lineTypeFromText(cellText(m_selRow, 4));
        // A general call is returned by its kind alone; the name and the dashes shown on row 5 are
        // not passed on as if they were a destination.
        if (type == LINETYPE_GENERAL) {
            if (recogniseGeneral)
                TransListResultLineType = LINETYPE_GENERAL;
        } else if (type >= LINETYPE_DIALIN && type <= LINETYPE_HOOKING) {
            TransListResultName = cellText(m_selRow, 2);
            TransListResultTEL = cellText(m_selRow, 3);
            TransListResultLineType = quint8(type);
        }
    }
    // The flag is cleared together with the hook, so that the destructor does not take it off a
    // second time.
    if (m_wheelHooked) {
        gsbUnhookWheel();
        m_wheelHooked = false;
    }
    m_list.reset();
    QDialog::done(picked ? QDialog::Accepted : QDialog::Rejected);
}

void frmTourokuAs::closeEvent(QCloseEvent *event)
{
    // No close box: a close from the window system (Alt+F4) does nothing; the screen leaves only
    // through its buttons, which end it with done(), not close().
    event->ignore();
}

// Whatever in Qt rejects the dialog ends here, so the result is emptied and the wheel hook taken
// off just as with the back button.
void frmTourokuAs::reject()
{
    leave(false, false);
}

// Prints what the grid shows, not what is typed into the panels. The work sits in a callback that
// gets the print target and the chosen margins and reports a failed print as an error status.
void frmTourokuAs::onPrint()
{
    print::PrintRequest request;
    request.checkKind = PRINTCHECK_TRANSLIST;
    request.print = [this](print::PrintSurface &target, const print::PrintDialogResult &chosen) -> platform::Status {
        ssPrint->clearContents();
        ssPrint->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("No.")));
        bool secondCalled = true;
        QVector<QStringList> rows(kRows + 1);
        for (int r = 1; r <= kRows; ++r) {
            QStringList cells{r <= 5 ? QStringLiteral(" ") : QString::number(r - 5)};
            for (int c = 1; c <= 4; ++c)
                cells << cellText(r, c);
            // A standby number that is not in use is still in its cell, drawn in white, and would
            // appear on paper, so it is blanked. Row 4 also depends on row 3: with the second
            // destination off, the third is blanked even if its own mark is set.
            if (r == 3 && cellText(3, 1).isEmpty()) {
                cells[3].clear();
                secondCalled = false;
            }
            if (r == 4 && (!secondCalled || cellText(4, 1).isEmpty()))
                cells[3].clear();
            // Leaves one blank line between the fixed rows and the list: row 5 stays 5, row 6
            // becomes 7 and row 105 becomes 106, which is why rows has kRows + 1 elements.
            const int printRow = r <= 5 ? r : r + 1;
            rows[printRow - 1] = cells;
            for (int c = 0; c < cells.size(); ++c)
                ssPrint->setItem(printRow - 1, c, new QTableWidgetItem(cells.at(c)));
        }
        print::GridPrintOptions options;
        options.margins = print::PrintMargin{qint16(chosen.marginLeft), qint16(chosen.marginTop), qint16(chosen.marginRight),
                                             qint16(chosen.marginBottom)};
        const QStringList heads{QStringLiteral("No."), QStringLiteral("使用"), QStringLiteral("転送先名"), QStringLiteral("電話番号"),
                                QStringLiteral("転送種別")};
        if (!print::printGrid(target, gsbSetSpreadPrintHeader(QStringLiteral("転送先登録"), true, QString()), heads, rows, {40, 40, 220, 160, 90},
                              options))
            return platform::makeError(print::PRNERR_PRINTER, QStringLiteral("printing failed"));
        return {};
    };
    print::runPrint(request, this);
}

// ---- openers -------------------------------------------------------------------------------------

TransListItem gfnfSelectTransferDest(int kind, bool fVoiceWarp, bool fDialIn, bool fHooking, bool fGeneral, const TransListItem &udtCurrent, QWidget *parent)
{
    // The search uses a list object of its own, which the inner block destroys before the dialog
    // creates another. A failed search counts as not found.
    quint8 found = 0;
    {
        TransListClass list;
        bool ok = false;
        found = list.TransFindSame(udtCurrent, &ok);
        if (!ok)
            found = 0;
    }
    frmTourokuAs form(kind, parent);
    // Has to be done before exec, where load reads these fields. Dial-in is passed as text for
    // dialInAllowed, while hooking and general are numbers where a value other than 0 means
    // allowed.
    form.TransListEnabledV = fVoiceWarp;
    form.TransListEnabledD = fDialIn ? QStringLiteral("True") : QStringLiteral("False");
    form.TransListEnabledH = fHooking ? 255 : 0;
    form.TransListEnabledB = fGeneral ? 255 : 0;
    form.TransListDefSelNo = udtCurrent.LineType == LINETYPE_GENERAL ? 101 : (found != 0 ? found : 1);
    form.exec();
    // Read after exec has returned, when leave has filled or emptied the result, and before the
    // form goes out of scope.
    return form.result();
}

// Opens the same dialog as an editor. The permissions come from gsbGetLineTypeUse instead of a
// caller, no current destination is given, and the returned one is not used.
void gsbShowTransListEditor(QWidget *parent)
{
    bool voiceWarp = false, dialIn = false, hooking = false, general = false;
    gsbGetLineTypeUse(voiceWarp, dialIn, hooking, general);
    gfnfSelectTransferDest(TRANSKIND_TRANSLIST, voiceWarp, dialIn, hooking, general, TransListItem{}, parent);
}

} // namespace registration::ui
