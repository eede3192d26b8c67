/*
 * Lets the operator register, edit, delete, sort and print the list of devices, and start a
 * connection test on one of them. The grid is the working copy: msbShowIVRList fills it from
 * gclsIVRList, msbShowSelectedRow copies the active row into the input boxes, and mfnfRegisterIVR
 * checks the boxes and stores them. After a successful store or delete the grid is refilled from
 * the list. The first empty row below the entries stands for a new device, and the caption of
 * cmdSet records whether the boxes add or edit.
 */
#include "devices/frmIVRList.h"

#include "common/Widgets.h"
#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlFocus.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "model/mdlReaders.h"
#include "common/mdlWindow.h"
#include "devices/IVRListClass.h"
#include "devices/IVRListInput.h"
#include "devices/IVRListRules.h"
#include "platform/MsgBox.h"
#include "registration/mdlPrintCheck.h"
#include "print/ui/mdlPrintDialog.h"
#include "screens/ScreenFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcIVRList, "rud.devices.ivrlist")

namespace devices {

namespace {

// Grid columns count from 1 and row 0 holds the headings, so a heading for column c sits at
// position c - 1 in its string list. A new column needs a number here, a larger kCols and a
// further heading.
constexpr int kCols = 8;
constexpr int COL_IVRNO = 1;
constexpr int COL_NAME = 2;
constexpr int COL_LAN = 3;
constexpr int COL_IP = 4;
constexpr int COL_PORT = 5;
constexpr int COL_INDEX = 6;
constexpr int COL_AUTO = 7;
constexpr int COL_REALIP = 8;

const QString kAdd = QStringLiteral("追加");
const QString kEdit = QStringLiteral("編集");

// The holder is a local static, created on first use, so setConnectionTest may run at any point of
// start-up without depending on the order in which globals are built.
ConnectionTest &connectionTest()
{
    static ConnectionTest t;
    return t;
}

// The address as a sort key: each part in three digits (192.168.001.005).
QString realIp(const QString &ip)
{
    // Splitting an empty text still gives one empty part, which would be padded to "000";
    // returning early keeps the key empty for devices without an address.
    if (ip.isEmpty())
        return QString();
    QStringList parts = ip.split(QLatin1Char('.'));
    for (QString &p : parts)
        p = p.rightJustified(3, QLatin1Char('0'));
    return parts.join(QLatin1Char('.'));
}

// Decides whether a key press may reach a number box. Control characters such as backspace are not
// printable and pass, as does an empty text from an arrow key; "5" passes, while "a" and a
// full-width digit do not.
bool digitOrControl(const QString &text)
{
    for (QChar c : text)
        if (c.isPrint() && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    return true;
}

// The screen's buttons keep one width at least.
QPushButton *button(const QString &text, QWidget *parent, const char *name, const QString &tip = QString())
{
    QPushButton *b = common_ui::button(parent, QLatin1String(name), text, tip);
    b->setMinimumWidth(96);
    return b;
}

} // namespace

// Replaces the routine behind the test button for every screen instance. Passing an empty one
// brings back the notice shown by onConnectionTest.
void setConnectionTest(ConnectionTest test) { connectionTest() = std::move(test); }

// Registers a factory, not a screen: nothing is built until the registry calls the lambda, and
// each call makes a new frmIVRList.
void registerIVRListScreen()
{
    screens::ScreenRegistry::add(QStringLiteral("frmIVRList"), [] { return new frmIVRList(); });
}

frmIVRList::frmIVRList() : Screen(QStringLiteral("frmIVRList"))
{
    setWindowTitle(QStringLiteral("装置情報登録"));
    setAutoFillBackground(true);
    // Has to come first, because everything after it works on widgets that buildUi creates.
    buildUi();

    // Loading.
    m_serialHost = 1;
    m_serialNet = 1;
    m_serialNo = 0;
    Command1->setVisible(gfDebugMode);
    Label1->setVisible(gfDebugMode);
    lblPort->setVisible(gfServiceMode);
    txtPort->setVisible(gfServiceMode);
    // The port column must be hidden or shown before the grid width is taken below, since that
    // width is the sum of the shown columns. The screen is then frozen at the size that results.
    ssIVRList->setColHidden(COL_PORT, !gfServiceMode);
    setBackForm(m_backForm);
    gsbHookWheel(this, ssIVRList);
    gsbLimitText(txtIVRName, kIvrNameBytes);
    txtResultLog->clear();
    ssIVRList->setFixedWidth(ssIVRList->shownColumnsWidth(true));
    adjustSize();
    setFixedSize(sizeHint());

    msbShowIVRList();
    // Filling the grid does not touch the input boxes, so the first row is made active and then
    // copied into them. With an empty list this leaves the screen ready to add.
    ssIVRList->setActiveCell(1, COL_IVRNO);
    msbShowSelectedRow();
}

frmIVRList::~frmIVRList()
{
    // The grid loses the focus while the screen goes away: nothing may run on a half-gone screen.
    ssIVRList->disconnect(this);
    // Counterpart of gsbHookWheel in the constructor, which was given this screen and its grid.
    gsbUnhookWheel();
}

void frmIVRList::buildUi()
{
    QFont gridFont(QStringLiteral("Noto Sans CJK JP"), 9);

    ssIVRList = new common_ui::SpreadGrid(this);
    ssIVRList->setObjectName(QStringLiteral("ssIVRList"));
    ssIVRList->setFont(gridFont);
    ssIVRList->setMaxCols(kCols);
    // The row count is the capacity of the list, not the number of devices. Unused rows stay
    // empty, and filledRows() finds where the entries end.
    ssIVRList->setMaxRows(kIvrListMax);
    ssIVRList->setRowHeightPoints(13);
    ssIVRList->setText(0, 0, QStringLiteral("No."));
    const QStringList heads{QStringLiteral("装置番号"), QStringLiteral("装置名"), QStringLiteral("LAN"), QStringLiteral("IPアドレス"),
                            QStringLiteral("Port"), QStringLiteral("Index"), QStringLiteral("自動集計対象"), QStringLiteral("realIP")};
    for (int c = 1; c <= kCols; ++c)
        ssIVRList->setText(0, c, heads.at(c - 1));
    ssIVRList->setColWidthChars(0, 4.5);
    ssIVRList->setColWidthChars(COL_IVRNO, 8.5);
    ssIVRList->setColWidthChars(COL_NAME, 22);
    ssIVRList->setColWidthChars(COL_IP, 15);
    ssIVRList->setColWidthChars(COL_PORT, 5.5);
    // These columns are hidden but still in use: other methods read the LAN flag, the list index,
    // the Auto value and the sort key back from them.
    for (int c : {COL_LAN, COL_INDEX, COL_AUTO, COL_REALIP})
        ssIVRList->setColHidden(c, true);
    ssIVRList->setColAlignment(COL_IVRNO, Qt::AlignCenter);
    ssIVRList->setColAlignment(COL_PORT, Qt::AlignRight | Qt::AlignVCenter);
    ssIVRList->setReadOnly(true);
    ssIVRList->setMinimumHeight(470);

    // A hidden grid that onPrint fills before each printout. It has its own column numbers, 1 to
    // 5, which differ from the COL_ constants of the visible list.
    ssPrint = new common_ui::SpreadGrid(this);
    ssPrint->setObjectName(QStringLiteral("ssPrint"));
    ssPrint->setMaxCols(5);
    ssPrint->setMaxRows(kIvrListMax);
    const QStringList printHeads{QStringLiteral("装置番号"), QStringLiteral("装置名"), QStringLiteral("LAN使用"), QStringLiteral("IPアドレス"),
                                 QStringLiteral("ポート番号")};
    for (int c = 1; c <= 5; ++c)
        ssPrint->setText(0, c, printHeads.at(c - 1));
    ssPrint->hide();

    fraIVRInfo = new QGroupBox(QStringLiteral("RUD-9286装置情報"), this);
    fraIVRInfo->setObjectName(QStringLiteral("fraIVRInfo"));
    auto *info = new QGridLayout(fraIVRInfo);
    txtIVRNo = new QLineEdit(fraIVRInfo);
    txtIVRNo->setObjectName(QStringLiteral("txtIVRNo"));
    limitBoxChars(txtIVRNo, 3);
    txtIVRNo->setFixedWidth(48);
    txtIVRNo->installEventFilter(this);
    txtIVRName = new QLineEdit(fraIVRInfo);
    txtIVRName->setObjectName(QStringLiteral("txtIVRName"));
    txtIVRName->setMinimumWidth(200);
    auto *noRow = new QHBoxLayout;
    noRow->addWidget(txtIVRNo);
    noRow->addWidget(common_ui::label(fraIVRInfo, "lblIVRNoRange", QStringLiteral("(000～999)")));
    noRow->addStretch();
    info->addWidget(common_ui::label(fraIVRInfo, "lblIVRNo", QStringLiteral("装置番号")), 0, 0);
    info->addLayout(noRow, 0, 1);
    info->addWidget(common_ui::label(fraIVRInfo, "lblIVRName", QStringLiteral("装置名")), 1, 0);
    info->addWidget(txtIVRName, 1, 1);

    fraLAN = new QGroupBox(fraIVRInfo);
    fraLAN->setObjectName(QStringLiteral("fraLAN"));
    auto *lan = new QGridLayout(fraLAN);
    chkLANUse = new QCheckBox(QStringLiteral("LANで接続して使用する"), fraLAN);
    chkLANUse->setObjectName(QStringLiteral("chkLANUse"));
    lan->addWidget(chkLANUse, 0, 0, 1, 2);
    lblIP = common_ui::label(fraLAN, "lblIP", QStringLiteral("IPアドレス"));
    lan->addWidget(lblIP, 1, 0);
    // The four address boxes sit on one background box, so they read as one field.
    txtIPDummy = new QLineEdit(fraLAN);
    txtIPDummy->setObjectName(QStringLiteral("txtIPDummy"));
    txtIPDummy->setReadOnly(true);
    txtIPDummy->setFocusPolicy(Qt::NoFocus);
    txtIPDummy->setFixedSize(170, 26);
    // The layout sits inside a line edit, which makes the four boxes and the dots its children.
    // Disabling txtIPDummy therefore disables them too.
    auto *ipLay = new QHBoxLayout(txtIPDummy);
    ipLay->setContentsMargins(3, 1, 3, 1);
    ipLay->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        txtIP[i] = new QLineEdit(txtIPDummy);
        txtIP[i]->setObjectName(QStringLiteral("txtIP%1").arg(i));
        txtIP[i]->setProperty("index", i);
        limitBoxChars(txtIP[i], 3);
        txtIP[i]->setFrame(false);
        txtIP[i]->setAlignment(Qt::AlignCenter);
        txtIP[i]->installEventFilter(this);
        ipLay->addWidget(txtIP[i]);
        if (i < 3)
            ipLay->addWidget(common_ui::label(txtIPDummy, {}, QStringLiteral(".")));
    }
    lan->addWidget(txtIPDummy, 1, 1);
    lblPort = common_ui::label(fraLAN, "lblPort", QStringLiteral("ポート番号"));
    txtPort = new QLineEdit(fraLAN);
    txtPort->setObjectName(QStringLiteral("txtPort"));
    limitBoxChars(txtPort, 5);
    txtPort->setFixedWidth(64);
    txtPort->installEventFilter(this);
    lan->addWidget(lblPort, 2, 0);
    lan->addWidget(txtPort, 2, 1, Qt::AlignLeft);
    info->addWidget(fraLAN, 2, 0, 1, 2);

    cmdSet = button(kAdd, fraIVRInfo, "cmdSet", QStringLiteral("入力内容を登録します。"));
    cmdDelete = button(QStringLiteral("削除"), fraIVRInfo, "cmdDelete", QStringLiteral("登録内容を削除します。"));
    auto *setRow = new QHBoxLayout;
    setRow->addStretch();
    setRow->addWidget(cmdSet);
    setRow->addWidget(cmdDelete);
    info->addLayout(setRow, 3, 0, 1, 2);
    cmdConnectionTest = button(QStringLiteral("LAN接続テスト"), fraIVRInfo, "cmdConnectionTest",
                               QStringLiteral("選択されている装置のLAN接続テストを行います。"));
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(cmdConnectionTest);
    testRow->addStretch();
    info->addLayout(testRow, 4, 0, 1, 2);
    lblTestResult = common_ui::label(fraIVRInfo, "lblTestResult", QStringLiteral("接続テスト結果"));
    info->addWidget(lblTestResult, 5, 0, 1, 2);
    txtResultLog = new QPlainTextEdit(fraIVRInfo);
    txtResultLog->setObjectName(QStringLiteral("txtResultLog"));
    txtResultLog->setReadOnly(true);
    txtResultLog->setFixedHeight(90);
    info->addWidget(txtResultLog, 6, 0, 1, 2);
    Label1 = common_ui::label(fraIVRInfo, "Label1", QString());
    info->addWidget(Label1, 7, 0, 1, 2);

    auto *fraButton = new QWidget(this);
    fraButton->setObjectName(QStringLiteral("fraButton"));
    auto *buttons = new QHBoxLayout(fraButton);
    buttons->setContentsMargins(0, 0, 0, 0);
    Command1 = button(QStringLiteral("連番登録"), fraButton, "Command1");
    cmdPrint = button(QStringLiteral("印刷"), fraButton, "cmdPrint", QStringLiteral("この画面で登録されている内容を印刷します。"));
    cmdClose = button(QStringLiteral("戻る"), fraButton, "cmdClose");
    cmdHelp = button(QStringLiteral("ヘルプ"), fraButton, "cmdHelp", QStringLiteral("ヘルプファイルを表示します。"));
    buttons->addWidget(Command1);
    buttons->addStretch();
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdHelp);

    auto *right = new QVBoxLayout;
    right->addWidget(fraIVRInfo);
    right->addStretch();
    right->addWidget(fraButton);
    auto *top = new QHBoxLayout(this);
    top->setContentsMargins(16, 16, 16, 16);
    top->setSpacing(8);
    top->addWidget(ssIVRList);
    top->addLayout(right);

    // The menus are only created here; screenMenus() decides which of them are handed out.
    menuBack = new QMenu(QStringLiteral("編集メニューへ(&B)"), this);
    menuBack->setObjectName(QStringLiteral("menuBack"));
    menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));

    // Events.
    connect(ssIVRList, &common_ui::SpreadGrid::cellClicked, this, [this](int row, int col) {
        if (row == 0)
            sortByHeader(col);
    });
    // Selection is settled after a key or mouse button is released, when the grid has already
    // moved its active cell, and again when the focus leaves the grid.
    connect(ssIVRList, &common_ui::SpreadGrid::keyReleased, this, [this] { msbFixSelection(); });
    connect(ssIVRList, &common_ui::SpreadGrid::mouseReleased, this, [this] { msbFixSelection(); });
    connect(ssIVRList, &common_ui::SpreadGrid::focusLost, this, [this] {
        msbFixSelection();
        ssIVRList->viewport()->update();
    });
    connect(chkLANUse, &QCheckBox::clicked, this, &frmIVRList::onLanUseClicked);
    connect(cmdSet, &QPushButton::clicked, this, [this] { mfnfRegisterIVR(); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmIVRList::onDelete);
    connect(cmdConnectionTest, &QPushButton::clicked, this, &frmIVRList::onConnectionTest);
    connect(cmdPrint, &QPushButton::clicked, this, &frmIVRList::onPrint);
    connect(cmdClose, &QPushButton::clicked, this, &frmIVRList::back);
    connect(cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });
    connect(Command1, &QPushButton::clicked, this, &frmIVRList::onSerial);
    // A menu-bar title without items acts as a command: the click opens the empty menu.
    connect(menuBack, &QMenu::aboutToShow, this, [this] {
        QTimer::singleShot(0, menuBack, [this] {
            menuBack->hide();
            back();
        });
    });
    connect(menuBack->menuAction(), &QAction::triggered, this, &frmIVRList::back);
    connect(menuHelp, &QMenu::aboutToShow, menuHelp, [this] { QTimer::singleShot(0, menuHelp, &QMenu::hide); });

    // Input filters.
    connect(txtIVRNo, &QLineEdit::textChanged, this, [this](const QString &text) {
        QString digits;
        for (QChar c : text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        if (digits != text)
            txtIVRNo->setText(digits);
    });
    txtIVRName->installEventFilter(this);
    connect(txtIVRName, &QLineEdit::textChanged, this, [this](const QString &text) {
        QString kept;
        for (QChar c : text)
            if (!isForbiddenNameChar(c))
                kept += c;
        if (kept != text) {
            // setText puts the cursor at the end, so its position is saved and put back, limited
            // to the shortened text: position 5 in a name cut to 3 characters becomes 3.
            const int cursor = txtIVRName->cursorPosition();
            txtIVRName->setText(kept);
            txtIVRName->setCursorPosition(std::min(cursor, int(kept.size())));
        }
    });
    // Stops at the third box because the fourth has no successor; txtIP[i + 1] would run past the
    // array.
    for (int i = 0; i < 3; ++i) {
        // Only what the operator types moves on to the next box; filling the boxes from the grid does not.
        connect(txtIP[i], &QLineEdit::textEdited, this, [this, i](const QString &text) {
            if (text.size() == 3 && chkLANUse->isChecked()) {
                txtIP[i + 1]->setFocus();
                txtIP[i + 1]->selectAll();
            }
        });
    }
}

// Sets the screen that back() returns to, with an empty name meaning frmMain. The back menu is
// visible only for frmEditMenu, matching what screenMenus() returns, so a caller should set the
// name before asking for the menus.
void frmIVRList::setBackForm(const QString &name)
{
    m_backForm = name.isEmpty() ? QStringLiteral("frmMain") : name;
    const bool toEditMenu = m_backForm == QLatin1String("frmEditMenu");
    menuBack->menuAction()->setVisible(toEditMenu);
    cmdClose->setToolTip(toEditMenu ? QStringLiteral("編集メニュー画面に戻ります。") : QStringLiteral("トップ画面に戻ります。"));
}

QList<QMenu *> frmIVRList::screenMenus() const
{
    if (m_backForm == QLatin1String("frmEditMenu"))
        return {menuBack, menuHelp};
    return {menuHelp};
}

// The button caption is the mode itself, there is no separate flag. Changing the text of cmdSet
// anywhere else would also change how mfnfRegisterIVR stores the boxes.
bool frmIVRList::isAddMode() const { return cmdSet->text() == kAdd; }

// Counts rows up to the first one without a device number, so it relies on the entries having no
// gap. The limit is tested before the cell is read, so a full grid never asks for row maxRows + 1.
int frmIVRList::filledRows() const
{
    int n = 0;
    while (n < ssIVRList->maxRows() && !ssIVRList->text(n + 1, COL_IVRNO).isEmpty())
        ++n;
    return n;
}

void frmIVRList::msbShowIVRList()
{
    // Drawing is held back while the rows are rebuilt and must be turned on again at the end, so
    // an early return between the two calls would leave the grid frozen.
    ssIVRList->setRedraw(false);
    ssIVRList->clearTexts();
    ssIVRList->setText(0, 0, QStringLiteral("No."));
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = palette().color(QPalette::Active, QPalette::ButtonText);
    if (gclsIVRList) {
        const int count = gclsIVRList->Count();
        for (int n = 1; n <= count && n <= ssIVRList->maxRows(); ++n) {
            // Reading goes through the list's cursor, the first entry and then the next ones.
            // Nothing else may move that cursor inside the loop, or rows would be skipped or
            // repeated.
            const IVRListItem item = n == 1 ? gclsIVRList->GetFirstIVRInfo() : gclsIVRList->GetNextIVRInfo();
            if (item.IVRNo.isEmpty())
                break;
            // Three dots alone are what four empty address parts look like when joined. Showing
            // them as an empty cell also keeps the sort key empty.
            const QString ip = item.IP == QLatin1String("...") ? QString() : item.IP;
            ssIVRList->setText(n, COL_IVRNO, item.IVRNo.rightJustified(3, QLatin1Char('0')));
            ssIVRList->setText(n, COL_NAME, item.IVRName);
            ssIVRList->setText(n, COL_LAN, QString::number(item.LANUse));
            ssIVRList->setText(n, COL_IP, ip);
            ssIVRList->setText(n, COL_PORT, QString::number(item.Port));
            ssIVRList->setText(n, COL_INDEX, QString::number(item.Index));
            ssIVRList->setText(n, COL_AUTO, QString::number(item.Auto));
            ssIVRList->setText(n, COL_REALIP, realIp(ip));
            const QColor c = item.LANUse == 0 ? grey : normal;
            ssIVRList->setCellForeColor(n, COL_IP, c);
            ssIVRList->setCellForeColor(n, COL_PORT, c);
        }
    }
    ssIVRList->setRedraw(true);
}

// Copies the active row into the boxes and sets the add or edit mode from it. It overwrites
// whatever was typed, so it belongs after a change of selection or of the grid's contents, not in
// the middle of input.
void frmIVRList::msbShowSelectedRow()
{
    const int row = std::max(1, ssIVRList->activeRow());
    txtIVRNo->setText(ssIVRList->text(row, COL_IVRNO));
    txtIVRName->setText(ssIVRList->text(row, COL_NAME));
    const QString lan = ssIVRList->text(row, COL_LAN);
    // An empty LAN cell means an unused row, since msbShowIVRList writes a number for each entry.
    // Such a row gets LAN switched off and no connection test.
    if (!lan.isEmpty()) {
        chkLANUse->setChecked(lan.toInt() != 0);
        showTestAllowed(lan.toInt() != 0);
    } else {
        chkLANUse->setChecked(false);
        showTestAllowed(false);
    }
    onLanUseClicked(); // a value set from code rebuilds the boxes' state as a click would
    const QStringList parts = ssIVRList->text(row, COL_IP).split(QLatin1Char('.'));
    // value(i) gives an empty text for a part that does not exist, so an address with fewer than
    // four parts leaves the remaining boxes blank instead of reading past the list.
    for (int i = 0; i < 4; ++i)
        txtIP[i]->setText(ssIVRList->text(row, COL_IP).isEmpty() ? QString() : parts.value(i));
    const QString port = ssIVRList->text(row, COL_PORT);
    txtPort->setText(gfServiceMode && port.isEmpty() ? QString::number(kDefaultPort) : port);
    const bool entry = !ssIVRList->text(row, COL_IVRNO).isEmpty();
    cmdSet->setText(entry ? kEdit : kAdd);
    cmdDelete->setEnabled(entry);
}

void frmIVRList::showTestAllowed(bool allowed)
{
    cmdConnectionTest->setEnabled(allowed);
    lblTestResult->setEnabled(allowed);
}

// Keeps the operator from selecting an empty row further down than the first free one. A click on
// row 9 of a list with 5 entries finds row 5 while searching upwards and selects row 6; in an
// empty list the target stays 1.
void frmIVRList::msbFixSelection()
{
    int row = ssIVRList->activeRow();
    if (row < 1)
        row = 1;
    if (ssIVRList->text(row, COL_IVRNO).isEmpty()) {
        int target = 1;
        for (int r = row - 1; r >= 1; --r) {
            if (!ssIVRList->text(r, COL_IVRNO).isEmpty()) {
                target = r + 1;
                break;
            }
        }
        ssIVRList->setActiveCell(target, std::max(1, ssIVRList->activeCol()));
        // If the free row ended up at the top of the view, the entries above it would be out of
        // sight. Scrolling puts it at the bottom instead: target 30 with 20 visible rows gives top
        // row 11.
        if (target == ssIVRList->topRow())
            ssIVRList->setTopRow(std::max(1, target - ssIVRList->visibleRows() + 1));
    }
    msbShowSelectedRow();
    // The log belongs to the device that was selected when the test ran, so it is emptied along
    // with the change of selection.
    txtResultLog->clear();
}

void frmIVRList::onLanUseClicked()
{
    // Disabled boxes are drawn with the button face by the style; enabled ones with the window colour.
    const bool on = chkLANUse->isChecked();
    // Only the enabled state changes; the texts stay, so switching LAN off and on again brings
    // back the same address and port.
    for (QLineEdit *box : txtIP)
        box->setEnabled(on);
    txtIPDummy->setEnabled(on);
    txtPort->setEnabled(on);
}

// Checks the boxes, asks before an edit, stores the entry and rebuilds the grid. It returns true
// only when the entry was stored; on any other path the boxes keep what was typed.
bool frmIVRList::mfnfRegisterIVR()
{
    QVector<IVRListGridRow> rows;
    rows.reserve(ssIVRList->maxRows());
    // Empty rows are passed along too, so position r - 1 in the vector stands for grid row r, the
    // same numbering that the active row uses.
    for (int r = 1; r <= ssIVRList->maxRows(); ++r)
        rows.push_back({ssIVRList->text(r, COL_IVRNO), ssIVRList->text(r, COL_LAN), ssIVRList->text(r, COL_IP)});
    IVRListInputBoxes in;
    in.ivrNo = txtIVRNo->text();
    for (int i = 0; i < 4; ++i)
        in.ip[i] = txtIP[i]->text();
    in.lanUse = chkLANUse->isChecked();
    // isVisibleTo(this) asks whether the box would show if the screen did, so the answer depends
    // on gfServiceMode and not on whether the screen is open at this moment.
    in.portVisible = txtPort->isVisibleTo(this);
    in.port = txtPort->text();
    in.allowLoopback = gfServiceMode;
    const bool add = isAddMode();
    const int active = std::max(1, ssIVRList->activeRow());
    const IVRListCheck check = checkIVRInput(rows, ssIVRList->maxRows(), active, !add, in);
    if (!check.ok) {
        gfniMsgIVRList(check.code);
        // The check names the field at fault, and the focus goes there so that the input can be
        // corrected directly. For an address, ipBox picks one of the four boxes.
        switch (check.focus) {
        case IVRListField::IVRNo:
            gsbSetFocus(txtIVRNo);
            break;
        case IVRListField::IP:
            gsbSetFocus(txtIP[check.ipBox]);
            break;
        case IVRListField::Port:
            gsbSetFocus(txtPort);
            break;
        case IVRListField::None:
            break;
        }
        return false;
    }
    // Only an edit asks for confirmation, and any answer other than 6 leaves the list as it is. An
    // addition skips the question because add is tested first.
    if (!add && gfniMsgIVRList(1) != 6)
        return false;

    IVRListItem item;
    item.IVRNo = txtIVRNo->text();
    item.IVRName = cleanIvrName(txtIVRName->text());
    item.LANUse = chkLANUse->isChecked() ? 1 : 0;
    item.IP = check.address;
    // The port box is filled from the row even while it is hidden, so editing outside service mode
    // keeps the stored port. For a new device the box is empty there and the default remains.
    int port = kDefaultPort;
    if (!txtPort->text().isEmpty())
        parsePort(txtPort->text(), &port);
    item.Port = port;
    // This screen has no control for Auto, so an edit carries the value over from the row. It
    // drops to 0 when LAN is switched off, and a new device starts at 0 because its row is empty.
    const QString autoCell = ssIVRList->text(active, COL_AUTO);
    item.Auto = chkLANUse->isChecked() && !autoCell.isEmpty() && autoCell != QLatin1String("0") ? 1 : 0;
    // Must be read before the refill, after which the active row may hold a different device.
    const QString editedIndex = ssIVRList->text(active, COL_INDEX);
    // A refused store leaves the grid as stored and the boxes as typed, so nothing typed is lost.
    if (!msbStoreIVRInfo(add, item))
        return false;

    msbShowIVRList();
    // Counted after the refill, so it includes a device just added: with 7 entries now present,
    // row 8 is selected for the next one. When the grid is full there is no free row, and the
    // selected entry is shown instead.
    const int filled = filledRows();
    if (add) {
        msbClearIVRInput();
        if (filled < ssIVRList->maxRows())
            ssIVRList->setActiveCell(filled + 1, COL_IVRNO);
        else
            msbShowSelectedRow();
    } else {
        // The refill brings back index order: keep the edited device selected, wherever it is now.
        for (int r = 1; r <= filled; ++r) {
            if (ssIVRList->text(r, COL_INDEX) == editedIndex) {
                ssIVRList->setActiveCell(r, std::max(1, ssIVRList->activeCol()));
                break;
            }
        }
        msbShowSelectedRow();
    }
    return true;
}

// Empties the boxes for the next new device and puts the cursor in the number box. The caption of
// cmdSet is left alone, so the screen stays in add mode.
void frmIVRList::msbClearIVRInput()
{
    txtIVRNo->clear();
    txtIVRName->clear();
    for (QLineEdit *box : txtIP)
        box->clear();
    chkLANUse->setChecked(false);
    onLanUseClicked();
    txtPort->setText(QString::number(kDefaultPort));
    gsbSetFocus(txtIVRNo);
}

// The one place where this screen writes to the device list. An item without a number means
// delete, whatever add says; otherwise add chooses between a new entry and replacing the one whose
// index is in the active row. It returns false without a message when there is no list.
bool frmIVRList::msbStoreIVRInfo(bool add, const IVRListItem &item)
{
    if (!gclsIVRList)
        return false;
    const int index = ssIVRList->text(std::max(1, ssIVRList->activeRow()), COL_INDEX).toInt();
    bool ok = true;
    {
        // Another writer holding IVRList.dat keeps the store waiting before it gives up.
        BusyCursor busy;
        if (item.IVRNo.isEmpty())
            ok = gclsIVRList->DeleteIVRInfo(index);
        else if (add)
            ok = gclsIVRList->AddIVRInfo(item);
        else
            ok = gclsIVRList->EditIVRInfo(index, item);
    }
    // The inner block has ended, so busy is already destroyed when the message opens.
    if (!ok) {
        qCWarning(lcIVRList) << "device list write failed, index" << index;
        gfniShowMsg(kIvrListNotStored, mb::Exclamation);
    }
    return ok;
}

void frmIVRList::onDelete()
{
    if (gfniMsgIVRList(0) != 6)
        return;
    // An empty item is the delete request that msbStoreIVRInfo understands; the entry itself is
    // found through the active row.
    if (!msbStoreIVRInfo(false, IVRListItem{}))
        return; // the entry is still stored and still shown
    msbShowIVRList();
    // The active row now holds whatever moved into it. If the last entry was deleted the row is
    // empty, and the screen changes to add mode.
    msbShowSelectedRow();
}

// Sorts the display only and leaves the stored list unchanged; the next refill brings back the
// list's own order. Addresses are sorted by the padded key in the hidden column, and a heading
// without a key does nothing.
void frmIVRList::sortByHeader(int col)
{
    int key = 0;
    if (col == COL_IVRNO || col == COL_NAME || col == COL_PORT)
        key = col;
    else if (col == COL_IP)
        key = COL_REALIP;
    if (key == 0)
        return;
    // One flag serves all columns, so each sort reverses the previous direction even when a
    // different heading is clicked.
    m_sortDescending = !m_sortDescending;
    // Only the entries move: the empty rows stay below them, in both orders.
    ssIVRList->sortRows(1, filledRows(), key, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The active row may hold another device after the sort, so the boxes are loaded again.
    // Without this an edit would write the old boxes over the wrong entry.
    msbShowSelectedRow();
}

void frmIVRList::back()
{
    // The state of the close button doubles as the lock flag set by lockForTest. The test is
    // needed here because the menu leads to this method as well.
    if (!cmdClose->isEnabled())
        return; // a connection test holds the screen
    screens::gsbChangeForm(m_backForm, this);
}

void frmIVRList::onSerial()
{
    txtIVRNo->setText(QStringLiteral("%1").arg(m_serialNo, 3, 10, QLatin1Char('0')));
    txtIVRName->setText(QString::number(m_serialHost));
    txtIP[0]->setText(QStringLiteral("192"));
    txtIP[1]->setText(QStringLiteral("168"));
    txtIP[2]->setText(QString::number(m_serialNet));
    txtIP[3]->setText(QString::number(m_serialHost));
    chkLANUse->setChecked(true);
    onLanUseClicked();
    mfnfRegisterIVR();
    if (++m_serialHost > 254) {
        m_serialHost = 1;
        ++m_serialNet;
    }
    ++m_serialNo;
}

// Takes the target from the grid and not from the boxes, so a test uses the values as last loaded
// from the list; edits that are typed but not registered have no effect on it.
frmIVRList::TestTarget frmIVRList::activeTarget() const
{
    const int row = std::max(1, ssIVRList->activeRow());
    return TestTarget{ssIVRList->text(row, COL_IP), ssIVRList->text(row, COL_PORT).toInt(), ssIVRList->text(row, COL_IVRNO)};
}

// Blocks input while a connection test runs and restores it afterwards. Each lock needs a matching
// unlock, because back() refuses to leave the screen in between.
void frmIVRList::lockForTest(bool locked)
{
    for (QWidget *w : std::initializer_list<QWidget *>{cmdSet, cmdDelete, cmdClose, cmdPrint, cmdHelp, txtPort, txtIVRNo, txtIVRName, chkLANUse,
                                                       ssIVRList, txtIPDummy})
        w->setEnabled(!locked);
    for (QLineEdit *box : txtIP)
        box->setEnabled(!locked);
    menuBack->menuAction()->setEnabled(!locked);
    ssIVRList->setAllBackColor(locked ? palette().color(QPalette::Button) : QColor());
    // The loop above has enabled everything, including controls that depend on other state. The
    // address and port boxes follow the LAN check box again, and delete is available only for an
    // existing entry.
    if (!locked) {
        onLanUseClicked();
        cmdDelete->setEnabled(!isAddMode());
    }
}

void frmIVRList::appendTestLog(const QString &line) { txtResultLog->appendPlainText(line); }
void frmIVRList::clearTestLog() { txtResultLog->clear(); }
// Label1 is visible only in debug mode, so a message the operator must see belongs in the log
// instead.
void frmIVRList::setPhaseText(const QString &text) { Label1->setText(text); }

void frmIVRList::onConnectionTest()
{
    // The routine receives the screen itself and reports through its public side: activeTarget for
    // the address, lockForTest around the run, and the log methods for the outcome.
    if (connectionTest()) {
        connectionTest()(*this);
        return;
    }
    // The test itself comes with the transfer screen; until then the button says so.
    gfniShowMsg(QStringLiteral("LAN接続テストは準備中です。"), mb::Information);
}

void frmIVRList::onPrint()
{
    print::PrintRequest request;
    request.checkKind = PRINTCHECK_IVRLIST;
    // The chosen printer is used as it is; the desktop's default printer is never changed.
    request.print = [this](print::PrintSurface &target, const print::PrintDialogResult &chosen) -> platform::Status {
        // The copy is made when the print routine is called, so the sheet follows the grid's
        // current rows and their current sort order.
        ssPrint->clearTexts();
        const int filled = filledRows();
        for (int r = 1; r <= filled; ++r) {
            ssPrint->setText(r, 1, ssIVRList->text(r, COL_IVRNO));
            ssPrint->setText(r, 2, ssIVRList->text(r, COL_NAME));
            ssPrint->setText(r, 3, ssIVRList->text(r, COL_LAN) == QLatin1String("1") ? QStringLiteral("○") : QString());
            ssPrint->setText(r, 4, ssIVRList->text(r, COL_IP));
            ssPrint->setText(r, 5, ssIVRList->text(r, COL_PORT));
        }
        // The port is printed only in service mode, as on the screen. Headings, widths and cells
        // below all skip hidden columns by the same test, which keeps the three lists equally
        // long.
        ssPrint->setColHidden(5, !gfServiceMode);
        QStringList heads;
        QVector<int> widths;
        // One width per print column, in column order. Without the port, 70, 220, 60 and 130
        // remain.
        const QVector<int> allWidths{70, 220, 60, 130, 80};
        for (int c = 1; c <= 5; ++c) {
            if (ssPrint->isColHidden(c))
                continue;
            heads << ssPrint->text(0, c);
            widths << allWidths.at(c - 1);
        }
        QVector<QStringList> rows;
        for (int r = 1; r <= filled; ++r) {
            QStringList cells;
            for (int c = 1; c <= 5; ++c)
                if (!ssPrint->isColHidden(c))
                    cells << ssPrint->text(r, c);
            rows << cells;
        }
        print::GridPrintOptions options;
        options.margins = print::PrintMargin{qint16(chosen.marginLeft), qint16(chosen.marginTop), qint16(chosen.marginRight),
                                             qint16(chosen.marginBottom)};
        // A failed printout is logged and handed back as an error status, so the caller of this
        // lambda learns of it; the empty status below means success.
        if (!print::printGrid(target, gsbSetSpreadPrintHeader(QStringLiteral("装置情報登録"), false, QString()), heads, rows, widths, options)) {
            qCWarning(lcIVRList) << "printing failed";
            return platform::makeError(print::PRNERR_PRINTER, QStringLiteral("printing failed"));
        }
        return {};
    };
    print::runPrint(request, this);
}

// Handles a key in one of the four address boxes so that they behave like a single field.
// Returning true swallows the key, and false lets the line edit process it.
bool frmIVRList::ipKeyPress(int box, QKeyEvent *event)
{
    const QString text = event->text();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    QLineEdit *me = txtIP[box];
    // A space or a dot ends the current part and selects the next one. In the last box there is
    // nowhere to go, so both fall through to the final test and are swallowed.
    if (box < 3 && (text == QLatin1String(" ") || text == QLatin1String("."))) {
        txtIP[box + 1]->setFocus();
        txtIP[box + 1]->selectAll();
        return true;
    }
    if (event->key() == Qt::Key_Backspace) {
        // At the start of a box, backspace continues into the previous one: with "168" before it,
        // that box becomes "16" and takes the cursor. A selection, or an empty previous box,
        // leaves the key to the line edit.
        if (box > 0 && me->cursorPosition() == 0 && !me->hasSelectedText() && !txtIP[box - 1]->text().isEmpty()) {
            QLineEdit *prev = txtIP[box - 1];
            prev->setFocus();
            prev->setText(prev->text().chopped(1));
            prev->setCursorPosition(prev->text().size());
            return true;
        }
        return false;
    }
    // Left and right cross into the neighbouring box only from the edge of the text. With shift
    // held they stay in the box, so extending a selection still works.
    if (event->key() == Qt::Key_Right && !shift && box < 3 && me->cursorPosition() == me->text().size()) {
        txtIP[box + 1]->setFocus();
        txtIP[box + 1]->setCursorPosition(0);
        return true;
    }
    if (event->key() == Qt::Key_Left && !shift && box > 0 && me->cursorPosition() == 0) {
        txtIP[box - 1]->setFocus();
        txtIP[box - 1]->setCursorPosition(txtIP[box - 1]->text().size());
        return true;
    }
    return !digitOrControl(text);
}

bool frmIVRList::eventFilter(QObject *watched, QEvent *event)
{
    // The number, address and port boxes hold the selected device: what is typed replaces it.
    if (event->type() == QEvent::FocusIn) {
        // The name box also has this filter but is absent from the test below, so entering it does
        // not select its text and a name can be corrected in place.
        auto *box = qobject_cast<QLineEdit *>(watched);
        if (box && (box == txtIVRNo || box == txtPort || std::find(txtIP.begin(), txtIP.end(), box) != txtIP.end()))
            selectOnEntry(box, static_cast<QFocusEvent *>(event));
        return Screen::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        for (int i = 0; i < 4; ++i)
            if (watched == txtIP[i])
                return ipKeyPress(i, key);
        if (watched == txtPort)
            return !digitOrControl(key->text());
        // Stops forbidden characters before they appear. Pasted text does not come through as
        // typed characters, so the textChanged handler in buildUi is still needed.
        if (watched == txtIVRName) {
            for (QChar c : key->text())
                if (isForbiddenNameChar(c))
                    return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

} // namespace devices
