// RUD-9286PC: the configuration program.
#include "common/CommonUi.h"
#include "devices/frmIVRList.h"
#include "editors/flow/FlowScreens.h"
#include "link/remote/frmRemote.h"
#include "platform/QtMessageBoxes.h"
#include "registration/check/PreSend.h"
#include "shell/ShellStartupScreens.h"
#include "shell/mdlMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RUD-9286PC"));
    // Standard buttons and dialogs read as on a Japanese desktop (はい, いいえ, キャンセル).
    QTranslator qtJapanese;
    if (qtJapanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    platform::installQtMessageBoxes();
    common_ui::installCommonUi();
    devices::registerIVRListScreen();

    flow::registerFlowScreens();
    remotelink::ui::registerRemoteScreens();
    remotelink::ui::setBeforeSendCheck([](QWidget *, const QString &image, int year, bool response, bool timer, bool messageInfo,
                                          const std::array<bool, 257> &recorded) {
        return gfnfCheckBeforeSend(image, SendDeviceState{year, response, timer, messageInfo, recorded});
    });
    shell::ShellStartupScreens screens;
    if (!Main(screens))
        return 0;
    return QApplication::exec();
}
