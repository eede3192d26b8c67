#pragma once

// The tally screens in a frame with their seams: a program folder, the simulated device on the
// loopback address (holding sample tallies), a device list naming it, a connect dialog that picks
// it, a progress window that only records, and a desktop that records what it was asked to open.

#include "DeviceSim.h"

#include "common/ProgressSource.h"
#include "common/mdlIni.h"
#include "common/mdlWindow.h"
#include "devices/IVRListClass.h"
#include "link/SocketControl.h"
#include "platform/Clock.h"
#include "shell/ShellFixture.h"
#include "support/AwaitAnswer.h"
#include "support/PickerResponder.h"
#include "support/TestSupport.h"
#include "tally/frmSyukei.h"
#include "tally/frmSyukeiSave_Manual.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

struct TallyRig : ShellFixture {
    explicit TallyRig(const QString &deviceName = QStringLiteral("本店"))
    {
        platform::setTickClock([this] { return clock; });
        tally::registerTallyScreens();
        sim.image = devicesim::defaultImage();
        devicesim::putSampleTallyInfo(sim.image);
        sim.tallies = devicesim::sampleTallies(QDate(2026, 12, 13));
        sim.listen();
        shell::setConnectDialog([this](QWidget *, const QString &next) {
            dialogFor << next;
            return std::optional<shell::ConnectTarget>(shell::ConnectTarget{QStringLiteral("127.0.0.1"), int(sim.port()), ivrNo});
        });
        common::setProgressWindowHandler({[this](int m, auto *, auto *, auto *, int) {
                                              progress << m;
                                              progressOpen = true;
                                          },
                                          [this] { progressOpen = false; },
                                          [this] { return progressOpen; }});
        setShellOpenHandler([this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
        gclsIVRList = std::make_unique<IVRListClass>();
        gclsIVRList->AddIVRInfo(IVRListItem{0, QStringLiteral("001"), deviceName, 1, QStringLiteral("127.0.0.1"), int(sim.port()), 0});
        save = app->file(QStringLiteral("集計ファイル"));
        QDir().mkpath(save);
    }
    ~TallyRig()
    {
        closeFrame();
        gclsIVRList.reset();
        common::setProgressWindowHandler({});
        setShellOpenHandler({});
        platform::setTickClock(nullptr);
    }
    tally::frmSyukeiSave_Manual *manual() const { return screen<tally::frmSyukeiSave_Manual>(); }

    // The tally menu from the top screen, its leftover scan run.
    void openMenu()
    {
        showTop();
        QTest::mouseClick(find<QWidget>("cmdSyukei"), Qt::LeftButton);
        QCOMPARE(current(), QStringLiteral("frmSyukei"));
        if (auto *menu = screen<tally::frmSyukei>())
            menu->tmrSearchTotal_Timer();
        settle();
    }

    // Ticks the link of the manual screen and its two timers until done; false when it never came.
    bool pump(const std::function<bool()> &done, int maxTicks = 600)
    {
        const auto settled = [this, &done] {
            QCoreApplication::processEvents();
            settle();
            return done();
        };
        return testsupport::pumpUntil(settled, [this] { tickManual(); }, maxTicks);
    }
    void tickManual()
    {
        tally::frmSyukeiSave_Manual *s = manual();
        if (!s)
            return;
        testsupport::tickLinkByHand(s->sckLAN(), clock);
        if (QPointer<tally::frmSyukeiSave_Manual> m = manual(); m == s) {
            s->tmrIVRAnswer_Timer();
            // The refresh runs only once the screen has switched it on.
            auto *refresh = s->findChild<QTimer *>(QStringLiteral("tmrSockInfo"));
            if (manual() == s && refresh && refresh->isActive())
                s->tmrSockInfo_Timer();
        }
    }
    bool at(const QString &form)
    {
        return pump([this, form] { return current() == form; });
    }
    // The manual screen, connected and idle.
    bool manualReady()
    {
        return pump([this] { return manual() && find<QPushButton>("cmdStartSyukei")->isEnabled(); });
    }
    QStringList texts() const { return boxes.texts(); }
    // Commands the device received of the three tally requests, in order.
    QList<int> tallyRequests() const
    {
        QList<int> out;
        for (quint8 c : sim.received())
            if (c == 0xA1 || c == 0xA2 || c == 0xA3)
                out << c;
        return out;
    }
    // Every book under a folder, relative to it.
    static QStringList books(const QString &folder)
    {
        QStringList out;
        QDirIterator it(folder, {QStringLiteral("*.xlsx")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    static QStringList files(const QString &folder)
    {
        QStringList out = QDir(folder).entryList(QDir::Files);
        out.sort();
        return out;
    }
    // openpyxl reads the book (an independent reader); its sheet count, -1 when it could not.
    static int openpyxlSheets(const QString &book)
    {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALLY_TEST_DIR "/readbook.py"), book});
        if (!py.waitForFinished(120000) || py.exitCode() != 0)
            return -1;
        return int(QJsonDocument::fromJson(py.readAllStandardOutput()).object()[QStringLiteral("sheets")].toArray().size());
    }
    int count(int mode) const { return int(std::count(progress.begin(), progress.end(), mode)); }
    // The frame into the picture folder, for a look.
    void grab(const char *name) const { shot(QStringLiteral("tally-%1").arg(QLatin1String(name))); }

    devicesim::DeviceSim sim;
    testsupport::PickerResponder pickers;
    qint64 clock = 0;
    QString ivrNo = QStringLiteral("001");
    QString save;
    QStringList dialogFor;
    QList<int> progress;
    bool progressOpen = false;
    QStringList opened;
};
