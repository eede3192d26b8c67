#include "shell/frmAbout.h"

#include "common/Globals.h"
#include "common/mdlHelpers.h"
#include "platform/QtMessageBoxes.h"
#include "screens/Artwork.h"
#include "shell/ShellServices.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace shell {

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(kProgramTitle + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    setFixedSize(platform::twips(5730), platform::twips(4395));

    auto *picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    platform::setTwipsGeometry(picIcon, 240, 240, 480, 480);
    picIcon->setPixmap(screens::artwork::logo(picIcon->width()));

    auto *lblTitle = new QLabel(kProgramTitle, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    platform::setTwipsGeometry(lblTitle, 1050, 240, 3885, 480);
    QFont tf = lblTitle->font();
    tf.setBold(true);
    tf.setPointSize(12);
    lblTitle->setFont(tf);

    auto *lblVersion = new QLabel(gfnsGetVersion(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    platform::setTwipsGeometry(lblVersion, 1050, 780, 3885, 225);
    lblVersion->setMinimumHeight(lblVersion->fontMetrics().height());

    auto *lblDescription = new QLabel(QString(), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->move(platform::twips(1050), platform::twips(1125));

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    platform::setTwipsGeometry(line, 0, 1710, 5730, 45);

    auto *lblDisclaimer = new QLabel(this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    platform::setTwipsGeometry(lblDisclaimer, 255, 1920, 5100, 1860);
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDisclaimer->setText(QStringLiteral(
        "警告: このソフトウェアは著作権法および国際条約により保護されています。"
        "このソフトウェアの全部または一部を無断で複製、配布、改変することは禁じられています。"));

    auto *cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    platform::setTwipsGeometry(cmdOK, 4200, 3840, 1380, 345);
    cmdOK->setToolTip(QStringLiteral("この画面を閉じます。"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace shell
