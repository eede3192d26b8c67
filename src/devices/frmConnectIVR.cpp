/*
 * Asks which registered LAN device to connect to and hands the answer back as a ConnectTarget.
 * runConnectIVR drives the exchange: AddConnectList fills the combo box from gclsIVRList and
 * blocks in exec(), cmdOKClick records the choice, and OKButton tells afterwards whether the
 * result counts. The index confirmed with OK is written to the settings file and preselected the
 * next time.
 */
#include "devices/frmConnectIVR.h"

#include "common/Globals.h"
#include "common/ProgressSource.h"
#include "common/mdlIni.h"
#include "common/mdlMessage.h"
#include "devices/IVRListClass.h"
#include "platform/MsgBox.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mb = platform::msgbox;

namespace devices {

namespace {
const QString kSection = QStringLiteral("DefaultConnect");
const QString kKey = QStringLiteral("Index");
} // namespace

void frmConnectIVR::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible))
        QDialog::setVisible(visible);
}

frmConnectIVR::frmConnectIVR(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConnectIVR"));
    setWindowTitle(QStringLiteral("接続先の選択"));
    // Fixed, no close box: OK or キャンセル only.
    platform::setTitleBarBoxes(this, {});
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    lblConnectIVR = new QLabel(QStringLiteral("接続先"), this);
    lblConnectIVR->setObjectName(QStringLiteral("lblConnectIVR"));
    cmbIVRList = new QComboBox(this);
    cmbIVRList->setObjectName(QStringLiteral("cmbIVRList"));
    cmbIVRList->setEditable(false);
    cmbIVRList->setMinimumWidth(220);
    row->addWidget(lblConnectIVR);
    row->addWidget(cmbIVRList, 1);
    outer->addLayout(row);
    auto *buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setToolTip(QStringLiteral("選択した接続先に接続します。"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("この画面を閉じます。"));
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    outer->addLayout(buttons);
    // Taken once all widgets are in the layout; the names arrive later and can no longer widen the
    // dialog.
    setFixedSize(sizeHint());
    connect(cmdOK, &QPushButton::clicked, this, &frmConnectIVR::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        OKButton = false;
        reject();
    });
}

void frmConnectIVR::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on a plain Esc, so the key is taken here and goes no further.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmConnectIVR::AddConnectList()
{
    cmbIVRList->clear();
    // Cleared before the early return below, so an empty list reads as a cancel in runConnectIVR.
    OKButton = false;
    // Text that is no number becomes 0, and the cast keeps 16 bits, so 70000 would turn into 4464.
    const int stored = static_cast<qint16>(gfnsReadIni(kSettingFile, kSection, kKey, QStringLiteral("0")).toInt());
    if (gclsIVRList) {
        const int count = gclsIVRList->Count();
        for (int i = 1; i <= count; ++i) {
            // The list is read through a cursor, so each entry is fetched before the LAN test;
            // skipping a fetch would shift everything after it.
            const IVRListItem item = i == 1 ? gclsIVRList->GetFirstIVRInfo() : gclsIVRList->GetNextIVRInfo();
            if (!item.LANUse)
                continue;
            // Index travels as item data because devices without LAN are left out, so a combo row
            // need not match a list position.
            cmbIVRList->addItem(item.IVRName.isEmpty() ? item.IP : item.IVRName, item.Index);
            if (item.Index == stored)
                cmbIVRList->setCurrentIndex(cmbIVRList->count() - 1);
        }
    }
    if (cmbIVRList->count() == 0) {
        gfniShowMsg(QStringLiteral("接続先の登録がありません。\r\n"
                                   "トップ画面の[メニューバー]→[PC設定]→[装置情報登録]で、LAN接続する装置を登録してください。"),
                    mb::Exclamation);
        return;
    }
    if (cmbIVRList->currentIndex() < 0)
        cmbIVRList->setCurrentIndex(0);
    exec();
}

void frmConnectIVR::cmdOKClick()
{
    const int index = static_cast<qint16>(cmbIVRList->currentData().toInt());
    const IVRListItem item = gclsIVRList ? gclsIVRList->FindIVRInfo(index) : IVRListItem{};
    gfnfWriteIni(kSettingFile, kSection, kKey, QString::number(item.Index));
    m_chosen = screens::ConnectTarget{item.IP, static_cast<int>(item.Port), item.IVRNo};
    // accept() hides the dialog, but exec() returns only after this handler has ended, so OKButton
    // may still be set last.
    accept();
    gsbShowProgress(PROGRESS_LAN_CONNECT);
    OKButton = true;
}

std::optional<screens::ConnectTarget> runConnectIVR(QWidget *owner, const QString &nextScreen)
{
    frmConnectIVR dialog(owner);
    dialog.NextForm = nextScreen;
    dialog.AddConnectList();
    if (!dialog.OKButton)
        return std::nullopt;
    return dialog.chosen();
}

} // namespace devices
