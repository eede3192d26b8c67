// The unit tab of the device settings screen: row selection and the unit editors (manual mode,
// standby dial-in, voice warp, open code, hooking transfer and its cut timing).
#include "editors/setting/frmSetting.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlWindow.h"
#include "editors/setting/SettingStore.h"
#include "editors/setting/UnitSettings.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace mb = platform::msgbox;

namespace setting {

namespace {

QString digitsOnly(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

void setBoxBackground(QLineEdit *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

void setBoxEnabled(QLineEdit *box, bool on)
{
    box->setEnabled(on);
    setBoxBackground(box, on ? QColor(Qt::white) : box->palette().color(QPalette::Button));
}

QString fullWidthDigits(int n)
{
    QString out;
    for (QChar c : QString::number(n))
        out += QChar(c.unicode() - '0' + 0xFF10);
    return out;
}

} // namespace

void frmSetting::buildUnitFrames(QWidget *area, QGridLayout *stack)
{
    const auto frame = [&](QGroupBox *&box, const char *name, const QString &caption) {
        box = new QGroupBox(caption, area);
        box->setObjectName(QLatin1String(name));
        stack->addWidget(box, 0, 0);
        box->hide();
    };
    const auto editor = [this](QWidget *w) { m_editors.insert(w); };

    // 6: the open-code pad, laid out as a numeric keypad.
    {
        QGroupBox *f = frasetting[6];
        f->setTitle(QStringLiteral("設定"));
        auto *lay = new QGridLayout(f);
        lblOpenCode = new QLabel(f);
        lblOpenCode->setObjectName(QStringLiteral("lblOpenCode"));
        lblOpenCode->setTextFormat(Qt::PlainText);
        lblOpenCode->setFrameShape(QFrame::StyledPanel);
        lay->addWidget(lblOpenCode, 0, 0, 1, 3);
        // Masked, but the operator may read back what was keyed.
        chkShowOpenCode = new QCheckBox(QStringLiteral("表示"), f);
        chkShowOpenCode->setObjectName(QStringLiteral("chkShowOpenCode"));
        chkShowOpenCode->setToolTip(QStringLiteral("チェックしている間、オープンコードを表示します。"));
        chkShowOpenCode->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(chkShowOpenCode, 0, 3);
        connect(chkShowOpenCode, &QCheckBox::toggled, this, [this] { showOpenCode(); });
        for (int d = 0; d < 10; ++d) {
            QPushButton *b = digitKey(f, QStringLiteral("cmdTenKey_%1").arg(d), d, &frmSetting::openCodeDigit);
            cmdTenKey[size_t(d)] = b;
            if (d == 0)
                lay->addWidget(b, 4, 0);
            else
                lay->addWidget(b, 1 + (9 - d) / 3, (d - 1) % 3);
        }
        cmdTenKeyClear = new QPushButton(QStringLiteral("クリア"), f);
        cmdTenKeyClear->setObjectName(QStringLiteral("cmdTenKeyClear"));
        lay->addWidget(cmdTenKeyClear, 4, 1, 1, 2);
        connect(cmdTenKeyClear, &QPushButton::clicked, this, [this] { openCodeClear(); });
        lay->setColumnStretch(3, 1);
    }
    // 11: the hooking-transfer cut timing.
    {
        QGroupBox *f = frasetting[11];
        f->setTitle(QStringLiteral("フッキング転送回線切断タイミング"));
        auto *lay = new QGridLayout(f);
        const QStringList caps{QStringLiteral("転送先ダイヤル後切断"), QStringLiteral("転送先応答後に切断")};
        for (int i = 0; i < 2; ++i) {
            optHooking[size_t(i)] = new QRadioButton(caps.at(i), f);
            optHooking[size_t(i)]->setObjectName(QStringLiteral("optHooking_%1").arg(i));
            lay->addWidget(optHooking[size_t(i)], i, 0);
            editor(optHooking[size_t(i)]);
            connect(optHooking[size_t(i)], &QRadioButton::clicked, this, [this, i] { hookCutChosen(i); });
        }
        lblcuttime = new QLabel(QStringLiteral("切断時間"), f);
        lblcuttime->setObjectName(QStringLiteral("lblcuttime"));
        lay->addWidget(lblcuttime, 1, 1);
        cmbHook = new QComboBox(f);
        cmbHook->setObjectName(QStringLiteral("cmbHook"));
        lay->addWidget(cmbHook, 1, 2);
        editor(cmbHook);
        connect(cmbHook, qOverload<int>(&QComboBox::activated), this, [this](int p) { hookDelayChosen(p); });
        lay->setColumnStretch(3, 1);
        lay->setRowStretch(2, 1);
    }

    // The manual operation mode.
    frame(fraManual, "fraManual", QStringLiteral("マニュアル動作モード"));
    {
        auto *lay = new QGridLayout(fraManual);
        cmbModeSelect = new QComboBox(fraManual);
        cmbModeSelect->setObjectName(QStringLiteral("cmbModeSelect"));
        for (const char *s : {"選択転送", "ダイレクト転送", "ツリー転送", "無条件転送", "お待たせ", "応答専用"})
            cmbModeSelect->addItem(QString::fromUtf8(s));
        editor(cmbModeSelect);
        connect(cmbModeSelect, qOverload<int>(&QComboBox::activated), this, [this](int e) { manualKindChosen(e, true); });
        lay->addWidget(cmbModeSelect, 0, 0);
        const auto sub = [&](QGroupBox *&box, const char *name, const char *caption) {
            box = new QGroupBox(QString::fromUtf8(caption), fraManual);
            box->setObjectName(QLatin1String(name));
            lay->addWidget(box, 0, 1, 2, 1);
            box->hide();
        };
        const auto picker = [&](QGroupBox *box, QLabel *&label, QPushButton *&button, const char *labelName, const char *buttonName) {
            auto *h = new QHBoxLayout(box);
            label = new QLabel(box);
            label->setObjectName(QLatin1String(labelName));
            label->setTextFormat(Qt::PlainText);
            label->setAutoFillBackground(true);
            QPalette p = label->palette();
            p.setColor(QPalette::Window, Qt::white);
            label->setPalette(p);
            label->setMinimumWidth(180);
            label->setFixedHeight(24);
            label->setFrameShape(QFrame::StyledPanel);
            h->addWidget(label, 1);
            button = new QPushButton(QStringLiteral("▼"), box);
            button->setObjectName(QLatin1String(buttonName));
            button->setFixedWidth(28);
            h->addWidget(button);
        };
        sub(fraSentaku, "fraSentaku", "選択転送");
        picker(fraSentaku, lblAnsTrans, cmdAnsTrans, "lblAnsTrans", "cmdAnsTrans");
        sub(fraTree, "fraTree", "ツリー転送");
        {
            auto *v = new QVBoxLayout(fraTree);
            for (int i = 0; i < 2; ++i) {
                optTreept[size_t(i)] = new QRadioButton(i == 0 ? QStringLiteral("パターン１") : QStringLiteral("パターン２"), fraTree);
                optTreept[size_t(i)]->setObjectName(QStringLiteral("optTreept_%1").arg(i));
                editor(optTreept[size_t(i)]);
                v->addWidget(optTreept[size_t(i)]);
                connect(optTreept[size_t(i)], &QRadioButton::clicked, this, [this, i] {
                    m_unit->writeManualMode(48 + i, true);
                    LoadManualMode();
                });
            }
        }
        sub(fraTransOnly, "fraTransOnly", "無条件転送");
        picker(fraTransOnly, lblTransOnly, cmdTransOnly, "lblTransOnly", "cmdTransOnly");
        sub(fraAnsOnly, "fraAnsOnly", "応答専用");
        picker(fraAnsOnly, lblAnsOnly, cmdAnsOnly, "lblAnsOnly", "cmdAnsOnly");
        lay->setColumnStretch(1, 1);
        lay->setRowStretch(1, 1);

        // The pop-up lists open over the screen.
        const auto list = [this](common_ui::SpreadGrid *&g, const char *name, const QStringList &heads, int rows) {
            g = new common_ui::SpreadGrid(this);
            g->setObjectName(QLatin1String(name));
            g->setMaxRows(rows);
            g->setMaxCols(int(heads.size()));
            g->setReadOnly(true);
            g->setRowSelect(true);
            g->setText(0, 0, QStringLiteral("No."));
            for (int c = 0; c < heads.size(); ++c)
                g->setText(0, c + 1, heads.at(c));
            g->hide();
            connect(g, &common_ui::SpreadGrid::mouseReleased, this, [this, g](int row, int) {
                if (row >= 1)
                    manualListTaken(g);
            });
            connect(g, &common_ui::SpreadGrid::keyReleased, this, [this, g](int key, Qt::KeyboardModifiers) {
                if (key == Qt::Key_Return || key == Qt::Key_Enter)
                    manualListTaken(g);
            });
            // Leaving the open list takes its row too (see eventFilter).
            g->installEventFilter(this);
        };
        list(sstAnsTrans, "sstAnsTrans", {QStringLiteral("パターン名")}, 20);
        sstAnsTrans->setColWidthChars(1, 30);
        list(sstTransOnly, "sstTransOnly", {QStringLiteral("転送先名"), QStringLiteral("電話番号"), QStringLiteral("転送種別")}, 100);
        sstTransOnly->setColWidthChars(1, 20);
        sstTransOnly->setColWidthChars(2, 18);
        sstTransOnly->setColWidthChars(3, 10);
        list(sstAnsOnly, "sstAnsOnly", {QStringLiteral("ch"), QStringLiteral("コメント")}, 10);
        sstAnsOnly->setColWidthChars(2, 30);
        for (QPushButton *b : {cmdAnsTrans, cmdTransOnly, cmdAnsOnly})
            connect(b, &QPushButton::clicked, this, [this, b] { manualListButtonClicked(manualListOf(b)); });
    }

    // Standby dial-in destinations.
    frame(fraWaitDialin, "fraWaitDialin", QStringLiteral("待機時ダイヤルイン呼出先"));
    {
        auto *lay = new QGridLayout(fraWaitDialin);
        lblcall1 = new QLabel(QStringLiteral("第１呼出先"), fraWaitDialin);
        lblcall1->setObjectName(QStringLiteral("lblcall1"));
        chkCall1to2 = new QCheckBox(QStringLiteral("第２呼出先"), fraWaitDialin);
        chkCall1to2->setObjectName(QStringLiteral("chkCall1to2"));
        chkCall2to3 = new QCheckBox(QStringLiteral("第３呼出先"), fraWaitDialin);
        chkCall2to3->setObjectName(QStringLiteral("chkCall2to3"));
        QWidget *heads[3] = {lblcall1, chkCall1to2, chkCall2to3};
        for (int i = 0; i < 3; ++i) {
            auto *panel = new QGroupBox(fraWaitDialin);
            panel->setObjectName(QStringLiteral("fraCallTo_%1").arg(i));
            fraCallTo[size_t(i)] = panel;
            auto *g = new QGridLayout(panel);
            heads[i]->setParent(panel);
            g->addWidget(heads[i], 0, 0, 1, 2);
            lblName[size_t(i)] = new QLabel(QStringLiteral("転送先名"), panel);
            lblName[size_t(i)]->setObjectName(QStringLiteral("lblName_%1").arg(i));
            txtName[size_t(i)] = new QLineEdit(panel);
            txtName[size_t(i)]->setObjectName(QStringLiteral("txtName_%1").arg(i));
            gsbLimitText(txtName[size_t(i)], 20);
            // The names come with the device's data and are only shown: register stores numbers
            // only, so a typed name would vanish.
            txtName[size_t(i)]->setReadOnly(true);
            txtName[size_t(i)]->setFocusPolicy(Qt::NoFocus);
            lblTEL[size_t(i)] = new QLabel(QStringLiteral("電話番号"), panel);
            lblTEL[size_t(i)]->setObjectName(QStringLiteral("lblTEL_%1").arg(i));
            txtTEL[size_t(i)] = new QLineEdit(panel);
            txtTEL[size_t(i)]->setObjectName(QStringLiteral("txtTEL_%1").arg(i));
            txtTEL[size_t(i)]->setAttribute(Qt::WA_InputMethodEnabled, false);
            g->addWidget(lblName[size_t(i)], 1, 0);
            g->addWidget(txtName[size_t(i)], 1, 1);
            g->addWidget(lblTEL[size_t(i)], 2, 0);
            g->addWidget(txtTEL[size_t(i)], 2, 1);
            lay->addWidget(panel, 0, i);
            connect(txtTEL[size_t(i)], &QLineEdit::textEdited, this, [this, i] { waitDialinTelEdited(i); });
        }
        connect(chkCall1to2, &QCheckBox::clicked, this, [this] { waitDialinCallClicked(); });
        connect(chkCall2to3, &QCheckBox::clicked, this, [this] { waitDialinCallClicked(); });
        auto *buttons = new QHBoxLayout;
        cmdSet = new QPushButton(QStringLiteral("登録"), fraWaitDialin);
        cmdSet->setObjectName(QStringLiteral("cmdSet"));
        cmdSet->setToolTip(QStringLiteral("入力内容を登録します。"));
        cmdDel = new QPushButton(QStringLiteral("削除"), fraWaitDialin);
        cmdDel->setObjectName(QStringLiteral("cmdDel"));
        cmdDel->setToolTip(QStringLiteral("登録内容を削除します"));
        buttons->addStretch();
        buttons->addWidget(cmdSet);
        buttons->addWidget(cmdDel);
        lay->addLayout(buttons, 1, 0, 1, 3);
        connect(cmdSet, &QPushButton::clicked, this, [this] { registerWaitDialin(); });
        connect(cmdDel, &QPushButton::clicked, this, [this] { deleteWaitDialin(); });
    }

    // Voice-warp no-answer destination.
    frame(fraVoiceworp, "fraVoiceworp", QStringLiteral("ボイスワープ　無応答時転送先"));
    {
        auto *lay = new QGridLayout(fraVoiceworp);
        lblName[3] = new QLabel(QStringLiteral("転送先名"), fraVoiceworp);
        lblName[3]->setObjectName(QStringLiteral("lblName_3"));
        txtNameV = new QLineEdit(fraVoiceworp);
        txtNameV->setObjectName(QStringLiteral("txtNameV"));
        txtNameV->setReadOnly(true);
        setBoxBackground(txtNameV, txtNameV->palette().color(QPalette::Button));
        txtNameV->setFocusPolicy(Qt::NoFocus);
        lblTEL[3] = new QLabel(QStringLiteral("電話番号"), fraVoiceworp);
        lblTEL[3]->setObjectName(QStringLiteral("lblTEL_3"));
        txtTELV = new QLineEdit(fraVoiceworp);
        txtTELV->setObjectName(QStringLiteral("txtTELV"));
        limitBoxChars(txtTELV, 18);
        txtTELV->setAttribute(Qt::WA_InputMethodEnabled, false);
        connect(txtTELV, &QLineEdit::textEdited, this, [this] {
            const int pos = txtTELV->cursorPosition();
            const QString d = digitsOnly(txtTELV->text());
            if (d != txtTELV->text()) {
                txtTELV->setText(d);
                txtTELV->setCursorPosition(std::min(pos, int(d.size())));
            }
        });
        cmdSetVW = new QPushButton(QStringLiteral("登録"), fraVoiceworp);
        cmdSetVW->setObjectName(QStringLiteral("cmdSetVW"));
        cmdSetVW->setToolTip(QStringLiteral("入力内容を登録します。"));
        cmdDelVW = new QPushButton(QStringLiteral("削除"), fraVoiceworp);
        cmdDelVW->setObjectName(QStringLiteral("cmdDelVW"));
        cmdDelVW->setToolTip(QStringLiteral("登録内容を削除します。"));
        lay->addWidget(lblName[3], 0, 0);
        lay->addWidget(txtNameV, 0, 1);
        lay->addWidget(lblTEL[3], 1, 0);
        lay->addWidget(txtTELV, 1, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cmdSetVW);
        buttons->addWidget(cmdDelVW);
        lay->addLayout(buttons, 2, 0, 1, 2);
        lay->setColumnStretch(2, 1);
        connect(cmdSetVW, &QPushButton::clicked, this, [this] { registerVoiceWarpDest(); });
        connect(cmdDelVW, &QPushButton::clicked, this, [this] { deleteVoiceWarpDest(); });
    }
}

void frmSetting::unitRowSelected(bool byMouse)
{
    const int row = sstAllSetting->activeRow();
    if (row < 1)
        return;
    miCurRow = row;
    miCurCol = 3;
    miUnitItem = row;
    txtTenkey2->clear();
    frasetting[0]->setEnabled(true);
    frasetting[2]->setEnabled(true);
    for (int i = 4; i < 9; ++i)
        opt4Way[size_t(i)]->hide();
    chkDiaUnlimited->hide();
    if (byMouse)
        hideManualLists();
    m_keyPreview = false;
    mfEditorFocus = false;
    // Whatever was keyed and not stored goes: the rows show the stored data again.
    LoadOpenCode();
    refreshUnitRowsAfterTally();
    LoadWaitDialin();
    applyWaitDialinEnabling();
    sstAllSetting->setActiveCell(row, 3);
    fraWaitDialin->hide();
    fraVoiceworp->hide();
    setupUnitRow(row);
}

void frmSetting::setupUnitRow(int row)
{
    const UnitRow u = unitRow(row);
    if (u.kind != 0)
        miEditKind = u.kind;
    if (u.kind == EDITKIND_ORDER)
        miItemCode = u.item;
    else
        miUnitItem = u.item;
    const int connect = m_unit->connectType();
    const bool vw = m_unit->voiceWarp();
    const bool editable = unitRowEditable(row, connect, vw, m_unit->isWaitDialinCallChained());
    const QString caption = rowCaption(Grid::Unit, row);
    lblCaption2->setVisible(row == 15);
    switch (u.editor) {
    case UnitEditor::Manual: {
        showFrame(-1);
        fraManual->setTitle(QStringLiteral("マニュアル動作モード"));
        fraManual->show();
        const int mode = m_unit->manualMode();
        const int entry = manualModeEntry(mode);
        if (entry >= 0) {
            cmbModeSelect->setCurrentIndex(entry);
            showManualSubFrame(entry);
            if (entry == 2)
                markChoices({optTreept[0], optTreept[1]}, mode - 48);
        }
        lblCaption->setText(m_store->GetTipText(SET_MANUAL_MODE));
        return;
    }
    case UnitEditor::FourWay: {
        showFrame(2);
        frasetting[2]->setTitle(caption);
        QStringList caps;
        int index = -1;
        if (row == 2) {
            caps = optionCaptions(SET_TRUNK_CONNECT);
            index = connectTypeOption(connect);
        } else if (row == 3) {
            for (int n = 1; n <= 4; ++n)
                caps << fullWidthDigits(n) + QStringLiteral("桁");
            index = m_unit->lineOneValue(SET_PB_DIALIN_DIGITS) - 1;
        } else if (row == 4) {
            for (int n = 10; n <= 18; ++n)
                caps << fullWidthDigits(n) + QStringLiteral("桁");
            index = m_unit->lineOneValue(SET_MODEM_DIALIN_DIGITS) - 10;
        } else {
            caps = optionCaptions(SET_OUTPUT_TERMINAL);
            index = m_unit->orderValue(SET_OUTPUT_TERMINAL);
        }
        const QList<QRadioButton *> buttons = choiceButtons(2);
        setChoiceCaptions(buttons, caps);
        markChoices(buttons, index);
        frasetting[2]->setEnabled(editable);
        lblCaption->setText(row == 16 ? m_store->GetTipText(SET_OUTPUT_TERMINAL) : m_store->GetLineTipText(u.item));
        return;
    }
    case UnitEditor::WaitDialin: {
        showFrame(-1);
        fraWaitDialin->show();
        LimitWaitDialinDigits();
        const QAbstractItemModel *m = sstAllSetting->model();
        sstAllSetting->selectionModel()->select(QItemSelection(m->index(4, 1), m->index(6, 3)),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lblCaption->setText(m_store->GetTipText(SET_WAIT_DIALIN_DEST));
        return;
    }
    case UnitEditor::TenKey:
        prepareTenKey(u.item, caption);
        frasetting[4]->setEnabled(editable);
        m_keyPreview = editable;
        lblCaption->setText(m_store->GetTipText(u.item));
        return;
    case UnitEditor::TwoWay: {
        showFrame(0);
        frasetting[0]->setTitle(row == 12 ? QStringLiteral("フッキング　転送") : caption);
        const bool use = row == 9 || row == 12;
        setChoiceCaptions(choiceButtons(0), use ? QStringList{QStringLiteral("使用しない"), QStringLiteral("使用する")}
                                                : QStringList{QStringLiteral("しない"), QStringLiteral("する")});
        int index = 0;
        if (row == 12)
            index = connect == 4 || connect == 5 ? 1 : 0;
        else if (u.kind == EDITKIND_ORDER)
            index = m_unit->orderValue(u.item);
        else
            index = m_unit->unitValue(u.item);
        markChoices(choiceButtons(0), index);
        frasetting[0]->setEnabled(editable);
        if (row == 12)
            lblCaption->setText(QStringLiteral("構内交換機などのフッキングを利用した転送を「使用する/使用しない」を設定します。"));
        else if (u.kind == EDITKIND_ORDER)
            lblCaption->setText(m_store->GetTipText(u.item));
        else
            lblCaption->setText(m_store->GetUnitTipText(u.item));
        return;
    }
    case UnitEditor::VoiceWarpDest:
        showFrame(-1);
        fraVoiceworp->show();
        LoadVoiceWarpDestination();
        for (QWidget *w : {static_cast<QWidget *>(lblName[3]), static_cast<QWidget *>(lblTEL[3])})
            w->setEnabled(vw);
        setBoxEnabled(txtTELV, vw);
        // The name is only shown: locked, so it keeps the button face whether voice warp is on or not.
        setBoxEnabled(txtNameV, vw);
        setBoxBackground(txtNameV, txtNameV->palette().color(QPalette::Button));
        cmdSetVW->setEnabled(vw);
        cmdDelVW->setEnabled(vw);
        lblCaption->setText(m_store->GetUnitTipText(SETNO_VW_NOANSWER_DEST));
        return;
    case UnitEditor::OpenCode:
        miEditKind = EDITKIND_UNIT;
        showFrame(6);
        frasetting[6]->setTitle(QStringLiteral("リモートメンテ　オープンコード"));
        cmdTenKeyClear->setText(QStringLiteral("クリア"));
        m_keyPreview = true;
        lblCaption->setText(m_store->GetUnitTipText(SETNO_OPEN_CODE));
        return;
    case UnitEditor::ThreeWay: {
        showFrame(1);
        frasetting[1]->setTitle(caption);
        const int v = m_unit->orderValue(SET_TIME_ADJUST);
        const QList<QRadioButton *> buttons = choiceButtons(1);
        setChoiceCaptions(buttons, optionCaptions(SET_TIME_ADJUST));
        // Outside service mode the radio clock can be seen when stored, not chosen.
        optSet3Way[2]->setVisible(gfServiceMode || v == 2);
        optSet3Way[2]->setEnabled(gfServiceMode);
        markChoices(buttons, v);
        lblCaption->setText(m_store->GetTipText(SET_TIME_ADJUST));
        return;
    }
    case UnitEditor::HookCut: {
        showFrame(11);
        cmbHook->clear();
        for (const char *s : {"0秒", "0.2秒", "0.4秒", "0.6秒", "0.8秒", "1.0秒", "1.2秒"})
            cmbHook->addItem(QString::fromUtf8(s));
        cmbHook->setCurrentIndex(-1);
        const int timing = m_unit->orderValue(SET_HOOK_CUT_TIMING);
        const int option = timing == 0 ? 0 : timing == 1 || timing == 255 ? 1 : -1;
        markChoices({optHooking[0], optHooking[1]}, option);
        if (option >= 0)
            cmbHook->setCurrentIndex(hookCutPosition(m_unit->orderValue(SET_HOOK_CUT_DELAY)));
        cmbHook->setEnabled(option == 1);
        lblcuttime->setEnabled(option == 1);
        lblCaption->setText(m_store->GetTipText(SET_HOOK_CUT_TIMING));
        return;
    }
    case UnitEditor::None: break;
    }
    showFrame(-1);
}

void frmSetting::writeUnitTwoWay(int i)
{
    if (miUnitItem == 12) {
        if (!m_unit->writeHookingTransfer(i, mfEditorFocus) && i == 1)
            markChoices(choiceButtons(0), 0);
        LoadUnitGrid();
        return;
    }
    if (miUnitItem == SETNO_VW_TRANSFER) {
        const int stored = m_unit->unitValue(SETNO_VW_TRANSFER);
        if (i == 0 && mfEditorFocus) {
            const VoiceWarpUse use = m_unit->findVoiceWarpUse();
            if (use.any() && gfniShowMsg(voiceWarpOffQuestion(use), mb::YesNo | mb::Exclamation) != 6) {
                mfEditorFocus = false;
                markChoices(choiceButtons(0), stored);
                return;
            }
        }
        const int c = m_unit->connectType();
        if (i == 1 && (c == 4 || c == 5)) {
            gfniShowMsg(QStringLiteral("フッキング転送を使用しているときは、ボイスワープ転送を使用できません。"), mb::Exclamation);
            markChoices(choiceButtons(0), stored);
            return;
        }
    }
    m_unit->writeUnitItem(i, miUnitItem, mfEditorFocus);
    sstAllSetting->setText(miCurRow, 3, gfnsGetUnitSettingText(QString::number(i), miCurRow < 13 ? miCurRow : miCurRow - 1));
    ShadeUnitRows();
}

void frmSetting::LoadOpenCode()
{
    m_openEntry = m_unit->openCode();
    showOpenCode();
}

void frmSetting::showOpenCode()
{
    const QString shown = chkShowOpenCode->isChecked() ? m_openEntry : maskedOpenCode(m_openEntry);
    sstAllSetting->setText(14, 3, shown);
    lblOpenCode->setText(shown);
}

void frmSetting::openCodeDigit(int d)
{
    const OpenCodeStep s = setting::openCodeDigit(m_openEntry, d);
    if (s.ignored)
        return;
    m_openEntry = s.entry;
    showOpenCode();
    if (s.store)
        m_unit->storeOpenCode(m_openEntry);
}

void frmSetting::openCodeClear()
{
    m_openEntry.clear();
    sstAllSetting->setText(14, 3, QString());
    lblOpenCode->clear();
    m_unit->clearOpenCode();
}

void frmSetting::LoadWaitDialin()
{
    m_waitLoading = true;
    m_unit->compactWaitDialin();
    const WaitDialin w = m_unit->readWaitDialin();
    for (int i = 0; i < 3; ++i) {
        txtTEL[size_t(i)]->setText(w.tel[size_t(i)]);
        txtName[size_t(i)]->setText(w.name[size_t(i)]);
    }
    sstAllSetting->setText(5, 3, w.tel[0]);
    sstAllSetting->setText(6, 3, w.call1to2 ? w.tel[1] : QString());
    sstAllSetting->setText(7, 3, w.call2to3 ? w.tel[2] : QString());
    chkCall2to3->setChecked(w.call2to3);
    chkCall1to2->setChecked(w.call1to2);
    waitDialinCallClicked();
    chkCall1to2->setEnabled(w.call1to2 || !txtTEL[0]->text().isEmpty());
    sstAllSetting->setText(8, 3, QString::number(m_unit->waitDialinTime()) + QStringLiteral("秒"));
    m_waitLoading = false;
}

void frmSetting::LimitWaitDialinDigits()
{
    const int d = m_unit->dialinDigits();
    if (d == 0)
        return;
    for (QLineEdit *t : txtTEL)
        limitBoxChars(t, d);
    m_waitDigits = d;
}

void frmSetting::applyWaitDialinEnabling()
{
    const int c = m_unit->connectType();
    const bool on = c == 2 || c == 3;
    fraWaitDialin->setEnabled(on);
    for (QWidget *w : {static_cast<QWidget *>(fraCallTo[0]), static_cast<QWidget *>(lblcall1), static_cast<QWidget *>(lblName[0]),
                       static_cast<QWidget *>(lblTEL[0]), static_cast<QWidget *>(cmdSet), static_cast<QWidget *>(cmdDel)})
        w->setEnabled(on);
    setBoxEnabled(txtTEL[0], on);
    txtName[0]->setEnabled(on);
    if (!on) {
        chkCall1to2->setEnabled(false);
        chkCall2to3->setEnabled(false);
        for (int i = 0; i < 3; ++i) {
            lblName[size_t(i)]->setEnabled(false);
            lblTEL[size_t(i)]->setEnabled(false);
            setBoxEnabled(txtTEL[size_t(i)], false);
            setBoxEnabled(txtName[size_t(i)], false);
        }
        return;
    }
    waitDialinCallClicked();
}

void frmSetting::waitDialinCallClicked()
{
    // Destination 2 follows its switch; destination 3 follows both.
    if (!chkCall1to2->isChecked())
        chkCall2to3->setChecked(false);
    const bool two = chkCall1to2->isChecked();
    const bool three = two && chkCall2to3->isChecked();
    for (int i = 1; i < 3; ++i) {
        const bool on = i == 1 ? two : three;
        lblName[size_t(i)]->setEnabled(on);
        lblTEL[size_t(i)]->setEnabled(on);
        setBoxEnabled(txtName[size_t(i)], on);
        setBoxEnabled(txtTEL[size_t(i)], on);
    }
    chkCall2to3->setEnabled(two && !txtTEL[1]->text().isEmpty());
}

void frmSetting::waitDialinTelEdited(int i)
{
    if (m_waitLoading)
        return;
    QLineEdit *box = txtTEL[size_t(i)];
    const int pos = box->cursorPosition();
    const QString d = digitsOnly(box->text());
    if (d != box->text()) {
        box->setText(d);
        box->setCursorPosition(std::min(pos, int(d.size())));
    }
    const bool one = !txtTEL[0]->text().isEmpty();
    chkCall1to2->setEnabled(one);
    if (!one) {
        chkCall2to3->setEnabled(false);
        setBoxEnabled(txtTEL[1], false);
        setBoxEnabled(txtTEL[2], false);
        return;
    }
    waitDialinCallClicked();
}

void frmSetting::registerWaitDialin()
{
    WaitDialin in;
    for (int i = 0; i < 3; ++i) {
        in.tel[size_t(i)] = txtTEL[size_t(i)]->text();
        in.name[size_t(i)] = txtName[size_t(i)]->text();
    }
    in.call1to2 = chkCall1to2->isChecked();
    in.call2to3 = chkCall2to3->isChecked();
    const int c = m_unit->connectType();
    const int digits = c == 2 ? m_unit->lineOneValue(SET_PB_DIALIN_DIGITS) : c == 3 ? m_unit->lineOneValue(SET_MODEM_DIALIN_DIGITS) : 0;
    const QString error = waitDialinError(in, digits);
    if (!error.isEmpty()) {
        gfniShowMsg(error, mb::Exclamation);
        return;
    }
    m_unit->registerWaitDialin(in, m_waitDigits ? m_waitDigits : digits);
    ShadeUnitRows();
    LoadWaitDialin();
    applyWaitDialinEnabling();
}

void frmSetting::deleteWaitDialin()
{
    if (gfniShowMsg(QStringLiteral("待機時ダイヤルインの呼出先の登録を削除しますか？"), mb::YesNo | mb::Exclamation | mb::DefaultButton2) != 6)
        return;
    m_unit->deleteWaitDialin();
    for (QLineEdit *t : txtTEL)
        t->clear();
    chkCall1to2->setChecked(false);
    chkCall2to3->setChecked(false);
    LoadWaitDialin();
    applyWaitDialinEnabling();
    ShadeUnitRows();
}

void frmSetting::LoadVoiceWarpDestination()
{
    txtNameV->setText(m_unit->voiceWarpDestName());
    txtTELV->setText(m_unit->voiceWarpDestTel());
}

void frmSetting::registerVoiceWarpDest()
{
    const QString tel = txtTELV->text();
    switch (voiceWarpDestCheck(tel)) {
    case 0: return;
    case 11: gfniMsgTrans(11, 0); return;
    default: break;
    }
    m_unit->storeVoiceWarpDest(tel);
    sstAllSetting->setText(11, 3, tel);
}

void frmSetting::deleteVoiceWarpDest()
{
    if (gfniShowMsg(QStringLiteral("ボイスワープ無応答時転送先を削除しますか？"), mb::YesNo | mb::Exclamation | mb::DefaultButton2) != 6)
        return;
    m_unit->deleteVoiceWarpDest();
    sstAllSetting->setText(11, 3, QString());
    txtTELV->clear();
}

void frmSetting::hookCutChosen(int index)
{
    cmbHook->setEnabled(index == 1);
    lblcuttime->setEnabled(index == 1);
    m_unit->writeHookCutTiming(index, cmbHook->currentIndex());
    LoadUnitGrid();
}

void frmSetting::hookDelayChosen(int position)
{
    m_unit->writeHookCutDelay(position);
    markChoices({optHooking[0], optHooking[1]}, 1);
    LoadUnitGrid();
}

// ----- manual operation mode -----------------------------------------------------------------

void frmSetting::showManualSubFrame(int entry)
{
    fraSentaku->setVisible(entry == 0);
    fraTree->setVisible(entry == 2);
    fraTransOnly->setVisible(entry == 3);
    fraAnsOnly->setVisible(entry == 5);
}

void frmSetting::manualKindChosen(int entry, bool fromUser)
{
    hideManualLists();
    showManualSubFrame(entry);
    const int c = m_unit->manualMode();
    const auto named = [this](int code, const QString &fallback) {
        const QString n = m_unit->modeTargetName(code);
        return n.isEmpty() ? fallback : n;
    };
    int code = -1;
    switch (entry) {
    case 0:
        if (c >= 1 && c <= 20) {
            lblAnsTrans->setText(named(c, QStringLiteral("選択転送　%1").arg(c)));
        } else {
            const int p = m_sentakuPt ? m_sentakuPt : 1;
            lblAnsTrans->setText(named(p, QStringLiteral("選択転送　%1").arg(p)));
            code = p;
        }
        break;
    case 1: code = 32; break;
    case 2:
        if (c != 48 && c != 49) {
            markChoices({optTreept[0], optTreept[1]}, m_treePt ? m_treePt - 1 : 0);
            code = m_treePt ? 47 + m_treePt : 48;
        }
        break;
    case 3:
        if (c >= 64 && c <= 163)
            lblTransOnly->setText(named(c, QStringLiteral("無条件転送%1").arg(c - 63)));
        else
            code = m_transOnlyPt ? 63 + m_transOnlyPt : 64;
        break;
    case 4: code = 176; break;
    case 5:
        if (c >= 192 && c <= 201)
            lblAnsOnly->setText(named(c, QStringLiteral("応答専用%1").arg(c - 191)));
        else
            code = m_ansOnlyPt ? 191 + m_ansOnlyPt : 192;
        break;
    default: return;
    }
    if (code >= 0) {
        m_unit->writeManualMode(code, fromUser);
        LoadManualMode();
    }
}

void frmSetting::LoadManualMode()
{
    const int v = m_unit->manualMode();
    sstAllSetting->setText(1, 3, gfnsGetUnitSettingText(QString::number(v), SET_MANUAL_MODE));
    const auto named = [this](int code, const QString &fallback) {
        const QString n = m_unit->modeTargetName(code);
        return n.isEmpty() ? fallback : n;
    };
    if (v >= 1 && v <= 20) {
        lblAnsTrans->setText(named(v, QStringLiteral("選択転送%1").arg(v)));
        m_sentakuPt = v;
    } else if (v == 48 || v == 49) {
        m_treePt = v - 47;
    } else if (v >= 64 && v <= 163) {
        lblTransOnly->setText(named(v, QStringLiteral("無条件転送%1").arg(v - 63)));
        m_transOnlyPt = v - 63;
    } else if (v >= 192 && v <= 201) {
        lblAnsOnly->setText(named(v, QStringLiteral("応答専用%1").arg(v - 191)));
        m_ansOnlyPt = v - 191;
    }
}

void frmSetting::FillManualModeLists()
{
    const QStringList patterns = m_unit->patternNames();
    for (int r = 1; r <= 20; ++r)
        sstAnsTrans->setText(r, 1, patterns.value(r - 1));
    const QStringList trees = m_unit->treeNames();
    optTreept[0]->setText(trees.at(0));
    optTreept[1]->setText(trees.at(1));
    // Only voice-warp destinations can be the unconditional transfer's; the others are shown grey.
    sstTransOnly->clearTexts();
    for (int r = 1; r <= 100; ++r)
        sstTransOnly->setRowRole(r, common_ui::SpreadGrid::RowRole::Normal);
    for (const QVariantList &e : m_unit->transListRows()) {
        const int n = e.value(0).toInt();
        if (n < 1 || n > 100)
            continue;
        sstTransOnly->setText(n, 1, e.value(1).toString());
        sstTransOnly->setText(n, 2, e.value(2).toString());
        const int type = e.value(3).toInt();
        if (type == 1) {
            sstTransOnly->setText(n, 3, QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ"));
        } else if (type == 0 || type == 2) {
            sstTransOnly->setText(n, 3, type == 0 ? QStringLiteral("ﾀﾞｲﾔﾙｲﾝ") : QStringLiteral("ﾌｯｷﾝｸﾞ"));
            sstTransOnly->setRowRole(n, common_ui::SpreadGrid::RowRole::Locked);
        }
    }
    const QStringList comments = m_unit->answerOnlyComments();
    for (int r = 1; r <= 10; ++r) {
        sstAnsOnly->setText(r, 1, QString::number(239 + r));
        sstAnsOnly->setText(r, 2, comments.value(r - 1));
    }
}

void frmSetting::hideManualLists()
{
    for (common_ui::SpreadGrid *g : {sstAnsTrans, sstTransOnly, sstAnsOnly})
        if (g)
            g->hide();
}

common_ui::SpreadGrid *frmSetting::manualListOf(const QObject *opener) const
{
    if (!opener)
        return nullptr;
    if (opener == cmdAnsTrans || opener == lblAnsTrans)
        return sstAnsTrans;
    if (opener == cmdTransOnly || opener == lblTransOnly)
        return sstTransOnly;
    if (opener == cmdAnsOnly || opener == lblAnsOnly)
        return sstAnsOnly;
    return nullptr;
}

void frmSetting::closeManualList(common_ui::SpreadGrid *list)
{
    list->hide();
    if (list != sstAnsOnly)
        gsbUnhookWheel();
}

void frmSetting::manualListButtonClicked(common_ui::SpreadGrid *list)
{
    if (std::exchange(m_listClosedByPress, nullptr) == list)
        return;
    toggleManualList(list);
}

void frmSetting::toggleManualList(common_ui::SpreadGrid *list)
{
    if (list->isVisible()) {
        closeManualList(list);
        return;
    }
    hideManualLists();
    if (list != sstAnsOnly) {
        gsbUnhookWheel();
        gsbHookWheel(this, list);
    }
    // The list opens above the editor area, beside its label.
    const QPoint at = fraManual->mapTo(this, QPoint(0, 0));
    const int h = 230;
    list->setGeometry(at.x() + 120, std::max(0, at.y() - h + 40), std::min(width() - at.x() - 130, list->shownColumnsWidth(true)), h);
    list->show();
    list->raise();
    const int remembered = list == sstAnsTrans ? m_sentakuPt : list == sstTransOnly ? m_transOnlyPt : m_ansOnlyPt;
    if (remembered > 0)
        list->setActiveCell(remembered, 1);
    list->setFocus();
}

void frmSetting::manualListTaken(common_ui::SpreadGrid *list)
{
    const int r = list->activeRow();
    if (r < 1)
        return;
    if (list == sstAnsTrans) {
        lblAnsTrans->setText(list->text(r, 1));
        m_unit->writeManualMode(r, true);
    } else if (list == sstTransOnly) {
        if (list->rowRole(r) != common_ui::SpreadGrid::RowRole::Normal || list->text(r, 2).isEmpty())
            return; // only a voice-warp destination can be taken
        m_unit->writeManualMode(63 + r, true);
    } else {
        m_unit->writeManualMode(191 + r, true);
    }
    gfDataChanged = true;
    list->hide();
    if (list != sstAnsOnly)
        gsbUnhookWheel();
    LoadManualMode();
    sstAllSetting->setFocus();
}

} // namespace setting
