// A program of its own whose boxes a test watches from outside (tst_boxes_x11): the frame up and
// active, then the boxes a scenario names, each a fresh box as the program shows it. Every window is
// told on stdout before it is mapped ("owner <id>", "progress <id>", "box <id>"), and the program
// waits for a line on stdin before it goes on, so that the test watches the window from its first
// map. A box is answered by the line "answer"; the program ends after its last box.
//
//   boxhelper first      the first box of the process, then a second one
//   boxhelper progress   the progress window shown and closed, then the completion box at once
#include "common/ProgressSource.h"
#include "common/frmProgress.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "platform/WindowOwner.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace mb = platform::msgbox;

namespace {

std::string readLine()
{
    std::string line;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void tell(const char *what, const QWidget *w)
{
    std::printf("%s %lu\n", what, static_cast<unsigned long>(w->winId()));
    std::fflush(stdout);
}

// Tells each window of the kinds watched at its show (before it is mapped) and waits for the test.
class ShowTeller final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            const char *kind = qobject_cast<QMessageBox *>(w) ? "box" : qobject_cast<frmProgress *>(w) ? "progress" : nullptr;
            if (kind && w->isWindow()) {
                tell(kind, w);
                readLine();
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QString scenario = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("first");
    platform::installQtMessageBoxes();
    installProgressWindow();

    // The frame as the configuration program has it: its main window, somewhere off the middle.
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("RUD-9286データ入力ソフト"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    frame.setGeometry(area.left() + 120, area.top() + 90, 640, 480);
    platform::setProgramWindow(&frame);
    frame.show();
    frame.activateWindow();
    tell("owner", &frame);
    readLine();

    ShowTeller teller;
    app.installEventFilter(&teller);
    QSocketNotifier answers(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&answers, &QSocketNotifier::activated, &app, [] {
        if (readLine() != "answer")
            return;
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->reject();
    });

    QTimer::singleShot(0, &app, [&] {
        if (scenario == QLatin1String("progress")) {
            // The leftover build: its progress window, then the completion box as soon as it closes.
            answers.setEnabled(false);
            gsbShowProgress(21);
            // The operator's click that started the build lets the manager give the new window the
            // focus; this program has had no input, so it asks for it.
            if (progressWindow())
                progressWindow()->activateWindow();
            // The build runs while the progress window is the active one.
            QElapsedTimer waited;
            waited.start();
            while (progressWindow() && !progressWindow()->isActiveWindow() && waited.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            readLine(); // the test has seen it placed (and maybe activated another program's window)
            gsbCloseProgress();
            answers.setEnabled(true);
            mb::show(QStringLiteral("集計ファイルの作成が完了しました。"), mb::OkOnly, QStringLiteral("RUD-9286データ入力ソフト"));
        } else {
            mb::show(QStringLiteral("自動集計を開始しますか？"), mb::YesNo | mb::Exclamation, QStringLiteral("RUD-9286データ入力ソフト"));
            mb::show(QStringLiteral("自動集計を終了しますか？"), mb::YesNo | mb::Exclamation, QStringLiteral("RUD-9286データ入力ソフト"));
        }
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
