/*
 * Small helpers shared by the tally screens: the stored book folder, the help menu, label colours,
 * the closing text of a run and the opening of a device's folder.
 */
#include "tally/TallyScreenCommon.h"

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "devices/mdlIVRName.h"
#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "tally/RunOutcome.h"
#include "tally/TotalClass.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>

namespace mb = platform::msgbox;

namespace tally {

QString savePathSetting()
{
    // The fallback under the program folder is handed over with each read; storeSavePath writes
    // the same section and key, so the two must stay in step.
    return gfnsReadIni(kSettingFile, QStringLiteral("Syukei"), QStringLiteral("SavePath"),
                       platform::appPath() + QStringLiteral("/集計ファイル"));
}

void storeSavePath(const QString &path) { gfnfWriteIni(kSettingFile, QStringLiteral("Syukei"), QStringLiteral("SavePath"), path); }

QMenu *makeHelpMenu(QWidget *owner)
{
    auto *menu = new QMenu(QStringLiteral("ヘルプ"), owner);
    menu->setObjectName(QStringLiteral("menuHelp"));
    QAction *help = menu->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuHelp_Help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    menu->menuAction()->setVisible(false);
    QObject::connect(help, &QAction::triggered, owner, [] { gsbShowHelp(QString(), false); });
    return menu;
}

void setTextColour(QLabel *label, unsigned rgb)
{
    // Padded to six hex digits, as a style sheet colour needs them: 0xFF becomes #0000ff. The
    // value is therefore read as red, green, blue from the top byte down.
    label->setStyleSheet(QStringLiteral("color: #%1;").arg(rgb, 6, 16, QLatin1Char('0')));
}

QString completionText(const TotalClass &run)
{
    return madeNothing(run) ? QString() : QStringLiteral("集計ファイルの作成が完了しました。");
}

void openDeviceFolder(QWidget *owner, const QString &saveFolder, const QString &sourceName)
{
    QString folder = saveFolder;
    // Drops trailing separators of either kind, so the join below adds just one; a lone "/" is
    // kept.
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    // The first three characters of the raw file's name serve as the device number, for the name
    // lookup and for the folder word alike.
    const QString number = sourceName.left(3);
    const QString device = folder + u'/' + deviceFolderWord(number, gfnsGetIVRName(number));
    if (!gsbShellOpen(owner, device))
        gfniShowMsg(QStringLiteral("集計ファイルの保存先フォルダを開くことができませんでした。\r\n"
                                   "集計ファイルは次のフォルダに保存されています。\r\n\r\n")
                        + device,
                    mb::Information);
}

} // namespace tally
