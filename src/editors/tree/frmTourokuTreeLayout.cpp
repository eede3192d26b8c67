// The controls of the tree editor and the wiring of the operator's actions to their handlers.
#include "common/SpreadGrid.h"
#include "common/Widgets.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "editors/tree/frmTourokuTree.h"
#include "editors/tree/TreeColors.h"
#include "platform/QtMessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace editors::tree {

using common_ui::SpreadGrid;

namespace {

QString named(const char *base, int i) { return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(i); }

using common_ui::button;
using common_ui::label;
using common_ui::make;

} // namespace

void frmTourokuTree::buildControls()
{
    resize(950, 640);
    for (int t = 0; t < 2; ++t) {
        optPattern[t] = make<QRadioButton>(this, named("optPattern", t), QRect(8 + 300 * t, 8, 100, 24));
        optPattern[t]->setText(t == 0 ? QStringLiteral("パターン１") : QStringLiteral("パターン２"));
        optPattern[t]->setAutoExclusive(false);
        txtPattern[t] = make<QLineEdit>(this, named("txtPattern", t), QRect(110 + 300 * t, 8, 180, 24));
        txtPattern[t]->setReadOnly(true);
        txtPattern[t]->installEventFilter(this);
        connect(optPattern[t], &QRadioButton::clicked, this, [this, t] {
            if (!optPattern[t]->isChecked()) {
                optPattern[t]->setChecked(true);
                return;
            }
            optPattern[1 - t]->setChecked(false);
            optPatternClick(t);
        });
    }
    label(this, QStringLiteral("lblPatternName"), QStringLiteral("パターン名"), QRect(620, 10, 70, 20));
    txtPatternName = make<QLineEdit>(this, QStringLiteral("txtPatternName"), QRect(690, 8, 180, 24));
    txtPatternName->setToolTip(QStringLiteral("現在選択中のパターンのパターン名を変更できます。"));
    gsbLimitText(txtPatternName, 20); // bytes of the stored text: ten full-width characters
    txtPatternName->installEventFilter(this);
    buildKeys();
    buildFrames();
    buildPickers();

    cmdDelTrans = button(this, QStringLiteral("cmdDelTrans"), QStringLiteral("パターン削除"), {}, QRect(8, 600, 110, 30));
    cmdPrint = button(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"),
                      QStringLiteral("この画面で登録されている内容を印刷します。"), QRect(620, 600, 100, 30));
    cmdHelp = button(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"),
                     QStringLiteral("ヘルプファイルを表示します。"), QRect(730, 600, 100, 30));
    cmdBack = button(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"),
                     QStringLiteral("フロー画面に戻ります。"), QRect(840, 600, 100, 30));
    connect(cmdDelTrans, &QPushButton::clicked, this, [this] {
        runStore([](TourokuTreeStore &s, const TreePosition &p, const TreeFrames &) { return s.delTrans(p); });
    });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintClick(); });
    connect(cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), true); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBackClick(); });

    picLoadMessage = label(this, QStringLiteral("picLoadMessage"), QStringLiteral("表示中・・・"), QRect(380, 280, 190, 50));
    picLoadMessage->setAlignment(Qt::AlignCenter);
    picLoadMessage->setStyleSheet(QStringLiteral("background-color: white; border: 1px solid black;"));
    picLoadMessage->hide();

    menuBack = new QMenu(QStringLiteral("編集メニューへ(&B)"), this);
    menuBack->setObjectName(QStringLiteral("menuBack"));
    QAction *back = menuBack->addAction(QStringLiteral("編集メニュー画面へ戻る"));
    back->setObjectName(QStringLiteral("menuBackKey"));
    back->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    connect(back, &QAction::triggered, this, [this] { backToEditMenu(); });
    menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    QAction *help = menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuHelp_Mokuzi"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [] { gsbShowHelp(QString(), true); });
}

void frmTourokuTree::buildKeys()
{
    const int x0 = 160, step = 84;
    lblMsg = label(this, QStringLiteral("lblMsg"), QString(), QRect(100, 66, 50, 20));
    for (int i = 0; i < 9; ++i) {
        const int x = x0 + step * i;
        lblMsg2F[i] = label(this, named("lblMsg2F", i), QString(), QRect(x + 6, 42, 60, 20));
        optDialFirst[i] = make<QRadioButton>(this, named("optDialFirst", i), QRect(x, 62, 72, 28));
        optDialFirst[i]->setText(QString(QChar(0xFF11 + i)));
        optDialFirst[i]->setAutoExclusive(false);
        LinDial[i] = common_ui::bar(this, named("LinDial", i), Qt::black, QRect(x + 30, 90, 2, 14));
        linDialUnd[i] = common_ui::bar(this, named("linDialUnd", i), Qt::black, QRect(x + 30, 104, 2, 12));
        optDialSecond[i] = make<QRadioButton>(this, named("optDialSecond", i), QRect(x, 116, 72, 28));
        optDialSecond[i]->setAutoExclusive(false);
        optDialFirst[i]->installEventFilter(this);
        optDialSecond[i]->installEventFilter(this);
        lblMsg3F[i] = label(this, named("lblMsg3F", i), QString(), QRect(x + 6, 144, 60, 20));
        connect(optDialFirst[i], &QRadioButton::clicked, this, [this, i] {
            for (int k = 0; k < 9; ++k)
                optDialFirst[k]->setChecked(k == i);
            firstKey(i);
        });
        connect(optDialSecond[i], &QRadioButton::clicked, this, [this, i] {
            optDialSecond[i]->setChecked(false); // chosen again by the key routine
            secondKey(i, true);
        });
    }
    lin3Fborn = common_ui::bar(this, QStringLiteral("lin3Fborn"), Qt::black, QRect(x0 + 30, 104, step * 8 + 2, 2));

    fraBoxFirst = make<QGroupBox>(this, QStringLiteral("fraBoxFirst"), QRect(8, 170, 140, 80));
    fraBoxFirst->setTitle(QStringLiteral("階層"));
    fraBoxMode = make<QGroupBox>(this, QStringLiteral("fraBoxMode"), QRect(8, 256, 140, 110));
    fraBoxMode->setTitle(QStringLiteral("動作"));
    const char *types[2] = {"３階層で 使用", "２階層で使用"};
    const QRgb typeColours[2] = {0xFFC0C0, 0};
    for (int i = 0; i < 2; ++i) {
        optBoxType[i] = make<QRadioButton>(fraBoxFirst, named("optBoxType", i), QRect(8, 22 + 26 * i, 124, 24));
        optBoxType[i]->setText(QString::fromUtf8(types[i]));
        optBoxType[i]->setAutoExclusive(false);
        if (typeColours[i])
            paintButton(optBoxType[i], typeColours[i]);
        connect(optBoxType[i], &QRadioButton::clicked, this, [this, i] { operatorBoxOption(optBoxType[i], true, i); });
    }
    optBoxType[0]->setChecked(true);
    const char *modes[3] = {"転送先選択", "直接転送", "音声案内"};
    const QRgb modeColours[3] = {0x80C0FF, 0xC0FFC0, 0xFFFFC0};
    for (int i = 0; i < 3; ++i) {
        optBoxMode[i] = make<QRadioButton>(fraBoxMode, named("optBoxMode", i), QRect(8, 22 + 28 * i, 124, 24));
        optBoxMode[i]->setText(QString::fromUtf8(modes[i]));
        optBoxMode[i]->setAutoExclusive(false);
        paintButton(optBoxMode[i], modeColours[i]);
        connect(optBoxMode[i], &QRadioButton::clicked, this, [this, i] { operatorBoxOption(optBoxMode[i], false, i); });
    }

    const char *guides[3] = {"案内１", "案内２", "案内３"};
    QLabel **dials[3] = {&lblDial1, &lblDial2, &lblDial3};
    for (int i = 0; i < 3; ++i) {
        auto *g = make<QGroupBox>(this, named("fraDial", i), QRect(160 + 145 * i, 170, 138, 48));
        g->setTitle(QString::fromUtf8(guides[i]));
        *dials[i] = label(g, QStringLiteral("lblDial%1").arg(i + 1), QString(), QRect(8, 20, 124, 20));
    }

    fraAnsTree = make<QGroupBox>(this, QStringLiteral("fraAnsTree"), QRect(160, 222, 430, 280));
    fraAnsTree->setObjectName(QStringLiteral("fraAnsTree"));
    fraAnsTree->setTitle(QStringLiteral("選択番号と転送先"));
    ssAnsTree = make<SpreadGrid>(fraAnsTree, QStringLiteral("ssAnsTree"), QRect(6, 20, 418, 254));
    ssAnsTree->setMaxRows(9);
    ssAnsTree->setMaxCols(3);
    ssAnsTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const char *heads[3] = {"第１転送先", "第２転送先", "第３転送先"};
    for (int c = 1; c <= 3; ++c) {
        ssAnsTree->setText(0, c, QString::fromUtf8(heads[c - 1]));
        ssAnsTree->setColWidthPixels(c, 124);
    }
    for (int r = 1; r <= 9; ++r)
        ssAnsTree->setText(r, 0, QString(QChar(0xFF10 + r)));
    ssAnsTree->setRowHeightPoints(13.3);
    ssAnsTree->installEventFilter(this);
    connect(ssAnsTree, &SpreadGrid::mouseReleased, this, [this](int, int) { rowChange(); });
    connect(ssAnsTree, &SpreadGrid::keyReleased, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            rowChange();
    });

    ssAnsTree->setColWidthPixels(0, 36);
    auto *fraTime = make<QGroupBox>(this, QStringLiteral("fraTimeOrver"), QRect(160, 506, 430, 86));
    fraTime->setTitle(QStringLiteral("案内１　未選択転送先"));
    ssTimeOrver = make<SpreadGrid>(fraTime, QStringLiteral("ssTimeOrver"), QRect(6, 20, 418, 60));
    ssTimeOrver->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ssTimeOrver->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ssTimeOrver->setColWidthPixels(0, 60);
    ssTimeOrver->setMaxRows(1);
    ssTimeOrver->setMaxCols(3);
    for (int c = 1; c <= 3; ++c) {
        ssTimeOrver->setText(0, c, QString::fromUtf8(heads[c - 1]));
        ssTimeOrver->setColWidthPixels(c, 116);
    }
    connect(ssTimeOrver, &SpreadGrid::cellClicked, this, [this](int, int) { ssTimeOrverClick(); });
}

void frmTourokuTree::buildFrames()
{
    fraTensou = make<QGroupBox>(this, QStringLiteral("fraTensou"), QRect(600, 170, 340, 420));
    fraTensou->setTitle(QStringLiteral("転送先設定"));
    fraTensou->installEventFilter(this);
    fraOnsei = make<QGroupBox>(this, QStringLiteral("fraOnsei"), QRect(600, 170, 340, 100));
    fraOnsei->setTitle(QStringLiteral("音声案内"));
    fraOnsei->hide();
    cmdSetOnsei = button(fraOnsei, QStringLiteral("cmdSetOnsei"), QStringLiteral("登録"), {}, QRect(20, 40, 120, 30));
    cmdDelOnsei = button(fraOnsei, QStringLiteral("cmdDelOnsei"), QStringLiteral("削除"), {}, QRect(180, 40, 120, 30));

    const char *titles[3] = {"第１転送先", "第２転送先", "第３転送先"};
    for (int k = 0; k < 3; ++k) {
        fraCallTo[k] = make<QGroupBox>(fraTensou, named("fraCallTo", k), QRect(8, 20 + 104 * k, 324, 100));
        QWidget *f = fraCallTo[k];
        if (k == 0)
            lblCall1 = label(f, QStringLiteral("lblCall1"), QString::fromUtf8(titles[0]), QRect(8, 2, 100, 20));
        dest::buildSlot(f, k,
                        {QRect(8, 22, 64, 20), QRect(76, 20, 180, 24), QRect(8, 48, 64, 20),
                         QRect(76, 46, 180, 24), QRect(8, 74, 64, 20), QRect(262, 20, 56, 50)},
                        {lblName[k], txtName[k], lblTEL[k], txtTEL[k], lblLineType[k], cmdAs[k]});
        limitBoxChars(txtName[k], 20);
        txtTEL[k]->installEventFilter(this);
        for (int i = 0; i < 4; ++i) {
            optLineType[k][i] = make<QRadioButton>(f, QStringLiteral("optLineType%1_%2").arg(k + 1).arg(i), QRect(0, 0, 10, 10));
            optLineType[k][i]->setAutoExclusive(false);
            optLineType[k][i]->hide();
        }
        m_badges[k] = dest::LineTypeBadges(f, k, QRect(76, 72, 100, 22), dest::BadgeLook::Bordered);
        connect(cmdAs[k], &QPushButton::clicked, this, [this, k] { cmdAsClick(k); });
        connect(txtTEL[k], &QLineEdit::textChanged, this, [this, k] { txtTELChange(k); });
    }
    chkCall1to2 = make<QCheckBox>(fraCallTo[1], QStringLiteral("chkCall1to2"), QRect(8, 0, 110, 20));
    chkCall1to2->setText(QString::fromUtf8(titles[1]));
    chkCall2to3 = make<QCheckBox>(fraCallTo[2], QStringLiteral("chkCall2to3"), QRect(8, 0, 110, 20));
    chkCall2to3->setText(QString::fromUtf8(titles[2]));
    chkCall2to3->setEnabled(false);
    dest::CallNextChain::Hooks hooks;
    hooks.open = [this](int slot, bool on) {
        switchFrame(slot, on);
        ColorLineTypeBadges(slot, on);
    };
    hooks.secondHolds = [this] { return !txtTEL[1]->text().isEmpty() || optLineType[1][3]->isChecked(); };
    // A slot opened by its own box without a destination gets the preset line type.
    hooks.opened = [this](int slot, bool byOwnBox) {
        if (byOwnBox && txtTEL[slot]->text().isEmpty() && !optLineType[slot][3]->isChecked())
            PresetLineType(slot);
    };
    m_chain = dest::CallNextChain(chkCall1to2, chkCall2to3, hooks);
    connect(chkCall1to2, &QCheckBox::clicked, this, [this] { chkCall1to2Click(); });
    connect(chkCall2to3, &QCheckBox::clicked, this, [this] { chkCall2to3Click(); });
    for (int k = 1; k < 3; ++k) {
        switchFrame(k, false);
        ColorLineTypeBadges(k, false);
    }
    switchFrame(0, true);
    for (QLineEdit *e : {txtName[0], txtTEL[0]})
        e->setStyleSheet(QStringLiteral("background-color: palette(button);"));

    cmdCallCh = button(fraTensou, QStringLiteral("cmdCallCh"), QStringLiteral("呼出案内"), {}, QRect(8, 336, 80, 24));
    lblCallCh = label(fraTensou, QStringLiteral("lblCallCh"), QString(), QRect(94, 338, 238, 20));
    cmdArrivalCh = button(fraTensou, QStringLiteral("cmdArrivalCh"), QStringLiteral("着信案内"), {}, QRect(8, 362, 80, 24));
    lblArrivalCh = label(fraTensou, QStringLiteral("lblArrivalCh"), QString(), QRect(94, 364, 238, 20));
    for (QLabel *l : {lblCallCh, lblArrivalCh}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->installEventFilter(this);
    }
    connect(cmdCallCh, &QPushButton::clicked, this, [this] { openPicker(false); });
    connect(cmdArrivalCh, &QPushButton::clicked, this, [this] { openPicker(true); });

    cmdSetTree = button(fraTensou, QStringLiteral("cmdSetTree"), QStringLiteral("登録"), {}, QRect(8, 390, 90, 26));
    cmdDelTree = button(fraTensou, QStringLiteral("cmdDelTree"), QStringLiteral("削除"),
                        QStringLiteral("登録内容を削除します。"), QRect(104, 390, 90, 26));
    cmdDelDial = button(fraTensou, QStringLiteral("cmdDelDial"), QStringLiteral("選択 1～9削除"), {}, QRect(200, 390, 132, 26));
    connect(cmdSetTree, &QPushButton::clicked, this, [this] {
        runStore([](TourokuTreeStore &s, const TreePosition &p, const TreeFrames &f) { return s.setTree(p, f); });
    });
    connect(cmdDelTree, &QPushButton::clicked, this, [this] {
        runStore([](TourokuTreeStore &s, const TreePosition &p, const TreeFrames &f) { return s.delTree(p, f); });
    });
    connect(cmdDelDial, &QPushButton::clicked, this, [this] {
        runStore([](TourokuTreeStore &s, const TreePosition &p, const TreeFrames &f) { return s.delDial(p, f); });
    });
    connect(cmdSetOnsei, &QPushButton::clicked, this, [this] {
        runStore([](TourokuTreeStore &s, const TreePosition &p, const TreeFrames &f) { return s.setOnsei(p, f); });
    });
    connect(cmdDelOnsei, &QPushButton::clicked, this, [this] {
        runStore([](TourokuTreeStore &s, const TreePosition &p, const TreeFrames &f) { return s.delOnsei(p, f); });
    });
}

void frmTourokuTree::buildPickers()
{
    for (int a = 0; a < 2; ++a) {
        auto *grid = new SpreadGrid(this);
        grid->setObjectName(a ? QStringLiteral("ssArrivalCh") : QStringLiteral("ssCallCh"));
        platform::setTwipsGeometry(grid, 7320, a ? 5040 : 4680, 5610, 2940);
        grid->setMaxRows(12);
        grid->setMaxCols(3);
        grid->setText(0, 1, QStringLiteral("ch"));
        grid->setText(0, 2, QStringLiteral("ﾒｯｾｰｼﾞ名"));
        grid->setText(0, 3, QStringLiteral("コメント"));
        grid->setText(1, 1, QStringLiteral("OFF"));
        grid->setText(1, 2, a ? QStringLiteral("着信案内しない") : QStringLiteral("呼出案内しない"));
        for (int k = 1; k <= 11; ++k) {
            grid->setText(k + 1, 1, QString::number((a ? 225 : 214) + k));
            grid->setText(k + 1, 2, (a ? QStringLiteral("着信案内%1ch") : QStringLiteral("呼出案内%1ch")).arg(k));
        }
        grid->setColWidthPixels(0, 0);
        grid->setRowHeightPoints(12);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setColWidthPixels(1, 40);
        grid->setColWidthPixels(2, 110);
        grid->setColWidthPixels(3, 200);
        grid->hide();
        grid->installEventFilter(this);
        connect(grid, &SpreadGrid::cellClicked, grid, [grid](int, int) { grid->hide(); });
        (a ? ssArrivalCh : ssCallCh) = grid;
    }
}

} // namespace editors::tree
