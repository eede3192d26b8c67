// The line tab of the device settings screen: row selection, the per-line editors and their
// writers, lines in use, copy to all lines and the factory values.
#include "editors/setting/frmSetting.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "editors/setting/LineSettings.h"
#include "editors/setting/SettingStore.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace mb = platform::msgbox;

namespace setting {

namespace {
const QColor kUnusedGrey(192, 192, 192);
constexpr int kTwipsPerPixel = 15;
} // namespace

void frmSetting::buildLineFrames()
{
    // 5: the per-line ten-key of the line block time.
    QGroupBox *f = frasetting[5];
    f->setTitle(QStringLiteral("回線別設定"));
    auto *lay = new QGridLayout(f);
    txtTenkey3 = new QLineEdit(f);
    txtTenkey3->setObjectName(QStringLiteral("txtTenkey3"));
    txtTenkey3->setReadOnly(true);
    txtTenkey3->setFocusPolicy(Qt::NoFocus);
    txtTenkey3->setAlignment(Qt::AlignRight);
    lay->addWidget(txtTenkey3, 0, 0, 1, 4);
    for (int d = 0; d < 10; ++d) {
        cmdTenKey3[size_t(d)] = digitKey(f, QStringLiteral("cmdTenKey3_%1").arg(d), d, &frmSetting::lineTenKeyDigit);
        const int pos = d == 0 ? 9 : d - 1;
        lay->addWidget(cmdTenKey3[size_t(d)], 1 + pos / 5, pos % 5);
    }
    cmdTenKey3Clear = new QPushButton(QStringLiteral("クリア"), f);
    cmdTenKey3Clear->setObjectName(QStringLiteral("cmdTenKey3Clear"));
    lay->addWidget(cmdTenKey3Clear, 0, 4);
    connect(cmdTenKey3Clear, &QPushButton::clicked, this, [this] { lineTenKeyClear(); });
    chkUnUse = new QCheckBox(QStringLiteral("使用しない"), f);
    chkUnUse->setObjectName(QStringLiteral("chkUnUse"));
    lay->addWidget(chkUnUse, 0, 5);
    connect(chkUnUse, &QCheckBox::clicked, this, [this] { lineUnlimitedClicked(); });
    lay->setRowStretch(3, 1);
    lay->setColumnStretch(6, 1);

    // The group names beside the four options of row 35.
    for (int i = 0; i < 4; ++i) {
        QLineEdit *g = txtGName[size_t(i)];
        g->setMaxLength(32767);
        gsbLimitText(g, 20);
        m_editors.insert(g);
        connect(g, &QLineEdit::textEdited, this, [this, i] { groupNameEdited(i); });
    }
}

int frmSetting::selectedLine() const { return gfniLineNoFromColumn(miCurCol, miLineBoard); }

QList<QRadioButton *> frmSetting::choiceButtons(int frame) const
{
    QList<QRadioButton *> out;
    if (frame == 0)
        out = {OptSet2Way[0], OptSet2Way[1]};
    else if (frame == 1)
        out = {optSet3Way[0], optSet3Way[1], optSet3Way[2]};
    else
        for (QRadioButton *b : opt4Way)
            out << b;
    return out;
}

void frmSetting::setChoiceCaptions(const QList<QRadioButton *> &buttons, const QStringList &captions)
{
    for (int i = 0; i < buttons.size(); ++i) {
        buttons.at(i)->setVisible(i < captions.size());
        buttons.at(i)->setText(captions.value(i));
    }
}

void frmSetting::markChoices(const QList<QRadioButton *> &buttons, int index)
{
    // Shows the stored choice only: nothing is clicked, so nothing is written.
    for (int i = 0; i < buttons.size(); ++i) {
        QRadioButton *b = buttons.at(i);
        b->setAutoExclusive(false);
        b->setChecked(i == index);
        b->setAutoExclusive(true);
    }
}

void frmSetting::enableLineEditors(bool on)
{
    for (int i = 0; i <= 10; ++i)
        frasetting[size_t(i)]->setEnabled(on);
    for (QLineEdit *g : txtGName)
        g->setEnabled(on);
    for (QRadioButton *b : choiceButtons(2).mid(0, 4) + choiceButtons(0) + choiceButtons(1))
        b->setEnabled(on);
    chkUnUse->setEnabled(on);
    for (QPushButton *b : cmdTenKey2)
        b->setEnabled(on);
    cmdTenKey2Clear->setEnabled(on);
    const bool digits = on && !chkUnUse->isChecked();
    for (QPushButton *b : cmdTenKey3)
        b->setEnabled(digits);
    cmdTenKey3Clear->setEnabled(digits);
}

void frmSetting::lineRowSelected(bool byKeys)
{
    txtTenkey2->clear();
    txtTenkey3->clear();
    m_keyPreview = false;
    mfEditorFocus = false;
    const int row = sstLineSetting->activeRow();
    if (row < 1)
        return;
    int col = sstLineSetting->activeCol();
    if (col < 3) {
        // A click on the number or the caption selects the row for the board's first line.
        sstLineSetting->setActiveCell(row, 3);
        col = 3;
    }
    miEditKind = EDITKIND_LINE;
    miCurRow = row;
    miCurCol = col;
    for (QLineEdit *g : txtGName)
        g->hide();
    cmb5Way->setFixedWidth(1215 / kTwipsPerPixel);
    LoadLineGrid(miLineBoard);
    const int line = selectedLine();
    const bool used = line >= 1 && chkUseLine[size_t(line - 1)]->isChecked();
    const LineRow r = lineRow(row);
    miItemCode = r.item;
    enableLineEditors(used);
    showFrame(r.frame);
    frasetting[size_t(r.frame)]->setTitle(byKeys ? r.keyCaption : r.caption);
    const int stored = r.item == SET_LINE_USE ? m_line->group(line) : m_line->value(r.item, line);
    switch (r.editor) {
    case LineEditor::TwoWay:
    case LineEditor::ThreeWay:
    case LineEditor::FourWay: {
        const QList<QRadioButton *> buttons = choiceButtons(r.frame);
        setChoiceCaptions(buttons, lineChoiceCaptions(r.item));
        int index = lineChoiceIndex(r.item, stored);
        if (r.item == SET_VW_METHOD)
            index = m_line->allLines(SET_VW_METHOD).contains(1) ? 1 : 0;
        markChoices(buttons, index);
        if (r.item == SET_LINE_USE)
            for (int i = 0; i < 4; ++i) {
                txtGName[size_t(i)]->setText(m_groupNames.value(i));
                txtGName[size_t(i)]->show();
            }
        break;
    }
    case LineEditor::List5:
        cmb5Way->clear();
        cmb5Way->addItems(lineChoiceCaptions(r.item));
        lblHookBack->setVisible(r.item == SET_HOOK_BACK_TIME);
        if (r.item == SET_TEL_LINE_SWITCH)
            cmb5Way->setFixedWidth(1450 / kTwipsPerPixel);
        cmb5Way->setCurrentIndex(lineChoiceIndex(r.item, stored));
        break;
    case LineEditor::List7: cmb7Way->setCurrentIndex(lineChoiceIndex(r.item, stored)); break;
    case LineEditor::List9: cmb9Way->setCurrentIndex(lineChoiceIndex(r.item, stored)); break;
    case LineEditor::TenKey: {
        LineTenKey l;
        lineTenKey(r.item, m_line->value(SET_VOICE_OFF_DELAY, line) * 2, l);
        miTenKeyMin = l.min;
        miTenKeyMax = l.max;
        miTenKeyDefault = l.init;
        cmdTenKey2Clear->setText(QStringLiteral("初期値"));
        m_keyPreview = used;
        break;
    }
    case LineEditor::LineTenKey: {
        LineTenKey l;
        lineTenKey(r.item, 0, l);
        miTenKeyMin = l.min;
        miTenKeyMax = l.max;
        miTenKeyDefault = l.init;
        chkUnUse->setText(QStringLiteral("無制限"));
        cmdTenKey3Clear->setText(QStringLiteral("初期値"));
        chkUnUse->setChecked(stored == 0);
        enableLineEditors(used);
        m_keyPreview = used && stored != 0;
        break;
    }
    }
    lblCaption->setText(m_store->GetLineTipText(r.item));
}

void frmSetting::writeLineChoice(int value, int item)
{
    if (value >= 0)
        m_line->writeValue(item, selectedLine(), value, mfEditorFocus);
    LoadLineGrid(miLineBoard);
}

void frmSetting::writeLineTwoWay(int i)
{
    const int line = selectedLine();
    if (miItemCode == SET_VW_METHOD) {
        // Only the operator's choice moves the representative line.
        if (mfEditorFocus)
            m_line->applyVoiceWarpMethod(line, i, true);
        LoadLineGrid(miLineBoard);
        return;
    }
    if (mfEditorFocus) {
        const QString refusal = ndBellRefusal(miItemCode, i, m_line->value(SET_LINE_CONNECT, line), m_line->value(SET_BELL_POLARITY, line));
        if (!refusal.isEmpty()) {
            gfniShowMsg(refusal, mb::Exclamation);
            mfEditorFocus = false;
            markChoices(choiceButtons(0), lineChoiceIndex(miItemCode, m_line->value(miItemCode, line)));
            return;
        }
    }
    writeLineChoice(lineChoiceValue(miItemCode, i), miItemCode);
}

void frmSetting::lineUseClicked(int line)
{
    const bool on = chkUseLine[size_t(line - 1)]->isChecked();
    if ((line - 1) / 6 == miLineBoard) {
        const int col = line - 6 * miLineBoard + 2;
        for (int r = 1; r <= gridRows(Grid::Line); ++r)
            sstLineSetting->setCellForeColor(r, col, on ? QColor(Qt::black) : kUnusedGrey);
    }
    m_line->setLineUse(line, on, true);
    // The editors follow the line selected in the grid, which need not be this one.
    if (m_currentTab == 1) {
        const int sel = selectedLine();
        if (sel >= 1)
            enableLineEditors(chkUseLine[size_t(sel - 1)]->isChecked());
    }
}

void frmSetting::copyLineToAll()
{
    if (miCurCol < 3)
        return;
    const int line = gfniLineNoFromColumn(sstLineSetting->activeCol(), miLineBoard);
    if (line == 0) {
        sstLineSetting->setActiveCell(miCurRow, 3);
        return;
    }
    if (!chkUseLine[size_t(line - 1)]->isChecked()) {
        gfniShowMsg(QStringLiteral("使用しない回線の設定を全回線にコピーすることはできません"), mb::Exclamation);
        return;
    }
    if (gfniShowMsg(QStringLiteral("回線%1の設定を全回線にコピーしますか？").arg(line), mb::YesNo | mb::Exclamation | mb::DefaultButton2) != 6) {
        sstLineSetting->setFocus();
        return;
    }
    m_line->copyLineToAll(line);
    LoadLineGrid(miLineBoard);
    miCurRow = sstLineSetting->activeRow();
    miCurCol = sstLineSetting->activeCol();
}

void frmSetting::factoryLineSettings()
{
    if (gfniShowMsg(QStringLiteral("全ての回線を出荷時の設定に戻しますか？"), mb::YesNo | mb::Exclamation | mb::DefaultButton2) != 6) {
        sstLineSetting->setFocus();
        return;
    }
    // The template is only read: it is opened read-only and never made writable.
    DbHandle templ;
    const bool opened = gfnfOpenDBReadOnly(templ, gsRegistDatPath);
    const LineStore::Reset done = opened ? m_line->factoryReset(*templ) : LineStore::Reset::TemplateUnfit;
    gsbCloseDB(templ);
    if (done == LineStore::Reset::NotStored)
        return; // told by the store's failure message
    if (done != LineStore::Reset::Done) {
        gfniShowMsg(QStringLiteral("出荷時の設定を読み込めませんでした。回線の設定は変更していません。"), mb::Exclamation);
        return;
    }
    LoadLineUse();
    lineRowSelected(false);
}

void frmSetting::groupNameEdited(int i)
{
    const QString text = txtGName[size_t(i)]->text();
    if (text.isEmpty())
        return;
    m_groupNames[i] = m_line->storeGroupName(i, text, mfEditorFocus);
}

void frmSetting::groupNameLeft(int i)
{
    QLineEdit *box = txtGName[size_t(i)];
    if (!box->isVisible())
        return;
    const QString cleaned = gfnsRemoveInvalidChars(box->text());
    if (!cleaned.isEmpty())
        m_groupNames[i] = m_line->storeGroupName(i, cleaned, true);
    // An empty or wholly removed name brings the stored one back.
    LoadLineGrid(miLineBoard);
    box->setText(m_groupNames.value(i));
}

void frmSetting::lineTenKeyDigit(int d)
{
    if (miItemCode != SET_LINE_BLOCK_TIME || miEditKind != EDITKIND_LINE)
        return;
    const TenKeyStep s = setting::tenKeyDigit(txtTenkey3->text(), d, miTenKeyMin, miTenKeyMax);
    txtTenkey3->setText(s.text);
    if (s.text.toInt() < miTenKeyMin) {
        sstLineSetting->setText(miCurRow, miCurCol, s.text + QStringLiteral("分"));
    } else {
        m_line->writeValue(SET_LINE_BLOCK_TIME, selectedLine(), s.candidate, true);
        LoadLineGrid(miLineBoard);
    }
    gfDataChanged = true;
}

void frmSetting::lineTenKeyClear()
{
    txtTenkey3->clear();
    if (miItemCode != SET_LINE_BLOCK_TIME)
        return;
    m_line->writeValue(SET_LINE_BLOCK_TIME, selectedLine(), miTenKeyDefault, true);
    LoadLineGrid(miLineBoard);
}

void frmSetting::lineUnlimitedClicked()
{
    if (miItemCode != SET_LINE_BLOCK_TIME)
        return;
    const bool unlimited = chkUnUse->isChecked();
    for (QPushButton *b : cmdTenKey3)
        b->setEnabled(!unlimited);
    cmdTenKey3Clear->setEnabled(!unlimited);
    m_line->writeValue(SET_LINE_BLOCK_TIME, selectedLine(), unlimited ? 0 : miTenKeyDefault, true);
    if (!unlimited)
        txtTenkey3->clear();
    m_keyPreview = !unlimited;
    LoadLineGrid(miLineBoard);
}

} // namespace setting
