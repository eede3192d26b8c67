#include "support/SRecord.h"
#include "devices/frmCardLANTouroku.h"

#include "common/Globals.h"
#include "common/ProgressSource.h"
#include "common/UcNumeric.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "common/mdlPath.h"
#include "devices/IVRListClass.h"
#include "devices/LanConnectionTest.h"
#include "devices/frmConnectIVR.h"
#include "support/WindowBoxes.h"
#include "editors/daypattern/DayStepStore.h"
#include "editors/daypattern/frmPattern.h"
#include "editors/daypattern/frmPatternCopy.h"
#include "link/CardSimFixture.h"
#include "link/LanFrame.h"
#include "link/LinkSocket.h"
#include "link/SocketControl.h"
#include "link/ZKAControl.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "print/ui/mdlPrintDialog.h"
#include "registration/TourokuClass.h"
#include "registration/TransListClass.h"
#include "registration/ui/frmErrorList.h"
#include "shell/ShellFixture.h"
#include "shell/ShellServices.h"
#include "support/AwaitAnswer.h"
#include "support/CloseDialogHelper.h"
#include "support/PickerResponder.h"
#include "support/TestSupport.h"
#include "support/WriteFault.h"

#include "DeviceSim.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QGroupBox>
#include <QTimer>
#include <QMenu>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using devices::frmCardLANTouroku;

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 0, 0));

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using testsupport::program;
using testsupport::s2;

// The file the operator picks in the file box: written into the program folder and handed to the
// picker. Empty when it could not be written.
QString pickedFile(const QString &name, const QByteArray &bytes)
{
    const QString path = platform::appFile(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    common::setPickerHandler([path](const common::PickerRequest &) { return path; });
    return path;
}

// A main program of version 1.1.0 with 300 filler records of 16 bytes after its identification:
// 303 lines, the end record last.
QByteArray longProgram()
{
    QByteArray text = "S0030000FC\r\n" + s2(0xF90000, QByteArray("\x01\x01\x00", 3) + "ZEZ9286-MAIN");
    for (int k = 0; k < 300; ++k)
        text += s2(0xF90100 + 16 * quint32(k), QByteArray(16, char(k)));
    return text + "S804000000FB\r\n";
}

qsizetype lineStart(const QByteArray &text, int line)
{
    qsizetype at = 0;
    for (int l = 1; l < line; ++l)
        at = text.indexOf('\n', at) + 1;
    return at;
}

// The destinations of the working data, as (name, number) pairs in list order.
QStringList destinations()
{
    registration::TransListClass list;
    QStringList out;
    for (int n = 1; n <= registration::TRANSLIST_MAX; ++n) {
        const auto item = list.TransGet(quint8(n));
        if (item.ok() && !item.value().isEmpty())
            out << QString::number(n) + QLatin1Char(':') + item.value().Name + QLatin1Char('/') + item.value().Tel;
    }
    return out;
}

struct Rig;
void grab(const Rig &r, const char *name);

// A program folder with the frame, the simulated device on the loopback address, a connect
// dialog that picks it, and a progress window that only records. The link is ticked by hand
// with a tick clock moving 200 ms a tick.
struct Rig {
    Rig()
    {
        platform::setTickClock([this] { return clock; });
        platform::setClock([] { return kNow; });
        devices::registerIVRListScreen();
        devices::registerTransferScreens();
        // The consistency check has tests of its own; here every write goes on.
        registration::ui::setRegistDataCheck([](QWidget *) { return true; });
        shell::setConnectDialog([this](QWidget *, const QString &) {
            return std::optional<shell::ConnectTarget>(shell::ConnectTarget{QStringLiteral("127.0.0.1"), int(port ? port : sim.port()), ivrNo});
        });
        common::setProgressWindowHandler({[this](int m, auto *, auto *, auto *, int) {
                                              progress << m;
                                              progressOpen = true;
                                          },
                                          [this] {
                                              progress << 0;
                                              progressOpen = false;
                                          },
                                          [this] { return progressOpen; }});
        sim.listen();
    }
    ~Rig()
    {
        registration::ui::setRegistDataCheck({});
        // Screens first: they may still read the device list while they unload.
        f.frame.reset();
        ShellFixture::settle();
        gclsIVRList.reset();
        gfServiceMode = false;
        common::setPickerHandler({});
        common::setProgressWindowHandler({});
        platform::setTickClock(nullptr);
        platform::setClock(nullptr);
    }
    frmCardLANTouroku *screen() const { return qobject_cast<frmCardLANTouroku *>(f.frame->currentScreen()); }
    template <typename T>
    T *find(const char *name) const { return f.find<T>(name); }

    // Ticks the link of the current transfer screen until done; false when it never came.
    bool pump(const std::function<bool()> &done, int maxTicks = 400)
    {
        const auto settled = [&done] {
            QCoreApplication::processEvents();
            ShellFixture::settle();
            return done();
        };
        return testsupport::pumpUntil(settled, [this] { tickLink(); }, maxTicks);
    }
    void tickLink()
    {
        frmCardLANTouroku *s = screen();
        if (!s)
            return;
        testsupport::tickLinkByHand(s->sckLAN(), clock);
        if (screen() == s)
            s->msbShowIVRInfo();
    }
    bool ready() { return pump([this] { return screen() && find<QPushButton>("cmdAction")->isEnabled(); }); }
    bool at(const QString &form)
    {
        return pump([this, form] { return f.current() == form; });
    }
    // New working data and the edit menu.
    void editMenu()
    {
        f.showTop();
        QTest::mouseClick(f.find<QToolButton>("cmdNew"), Qt::LeftButton);
        QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    }
    void openLan(int mode)
    {
        const QString from = mode == 4 ? QStringLiteral("frmEditMenu") : QStringLiteral("frmMain");
        if (f.current() != from)
            f.frame->changeForm(from, nullptr);
        screens::gfnfConnectAndChange(f.frame->currentScreen(), QStringLiteral("frmCardLANTouroku"), mode);
    }
    QStringList texts() const { return f.boxes.texts(); }
    // Chooses an entry of the top screen's version-up menu, which service mode shows; false when
    // the menu or the entry is not there to choose.
    bool verUp(const char *entry) const
    {
        auto *menu = f.frame->currentScreen()->findChild<QMenu *>(QStringLiteral("menuVerUp"));
        auto *action = f.frame->currentScreen()->findChild<QAction *>(QLatin1String(entry));
        if (!menu || !menu->menuAction()->isVisible() || !action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    // The service engineer's road to the main program over the LAN: service mode, the top screen's
    // version-up menu, the main program chosen and the update started by an operator who would say
    // yes to it; true once the first box came.
    bool updateMainByLan()
    {
        gfServiceMode = true;
        f.showTop();
        if (!verUp("menuVerUp_LAN") || !ready())
            return false;
        find<QRadioButton>("optFileType_0")->setChecked(true);
        f.boxes.answerWherever(6);
        QTest::mouseClick(find<QPushButton>("cmdAction"), Qt::LeftButton);
        return pump([this] { return !texts().isEmpty(); });
    }
    // After a main program the LAN road refused: the operator was told `told` alone, the screen is
    // left or ready again, and the device got no program block.
    void lanSentNothing(const QString &told)
    {
        QCOMPARE(texts(), QStringList{told});
        QVERIFY(pump([this] { return f.current() != QLatin1String("frmCardLANTouroku") || find<QPushButton>("cmdAction")->isEnabled(); }));
        QCOMPARE(sim.receivedCount(lanlink::CMD_MDATA_BLOCK), 0);
        QVERIFY(sim.mainProgram.isEmpty());
    }
    // The card screen's card control, its watch ticked by hand (and by the simulated adapter's
    // pump) until it has read the card.
    lanlink::ZKAControl *watchCard(CardSim &card)
    {
        auto *zka = screen()->zkaCard();
        zka->watchTimer()->setInterval(24 * 3600 * 1000);
        card.transport.onPump = [zka] { zka->tmrStatusWatch_Timer(); };
        for (int i = 0; i < 4; ++i)
            zka->tmrStatusWatch_Timer();
        return zka;
    }
    // The card screen from the top screen's version-up menu in service mode, watching the card;
    // null when the menu did not open it.
    lanlink::ZKAControl *cardByVerUp(CardSim &card)
    {
        gfServiceMode = true;
        f.showTop();
        if (!verUp("menuVerUp_Card") || !screen())
            return nullptr;
        return watchCard(card);
    }
    // Starts the card screen's action and lets the watch carry it through.
    void actOnCard(lanlink::ZKAControl *zka)
    {
        QTest::mouseClick(find<QPushButton>("cmdAction"), Qt::LeftButton);
        for (int i = 0; i < 6; ++i)
            zka->tmrStatusWatch_Timer();
    }
    // On a ready LAN write: names the data, confirms the overwrite and writes; true when the
    // write ended back on the edit menu with its message.
    bool writeAs(const QString &name)
    {
        if (!ready())
            return false;
        find<QLineEdit>("txtFileName")->setText(name);
        grab(*this, "lan-write");
        f.boxes.answer(6);
        QTest::mouseClick(find<QPushButton>("cmdAction"), Qt::LeftButton);
        return at(QStringLiteral("frmEditMenu")) && texts().contains(QStringLiteral("登録データの書き込みが完了しました。"));
    }

    ShellFixture f;
    devicesim::DeviceSim sim;
    qint64 clock = 0;
    QString ivrNo = QStringLiteral("001");
    quint16 port = 0;
    QList<int> progress;
    bool progressOpen = false;
};

// RUD_GRAB=1 saves the frame for a look.
// Writes an image named FIRST to the card through the card screen, then opens the card screen
// again and lets its watch read the card; zka follows the screen's card control and drives the
// simulated adapter's pump.
void writeFirstImage(Rig &r, CardSim &card, lanlink::ZKAControl *&zka)
{
    r.f.frame->changeForm(QStringLiteral("frmCardLANTouroku"), nullptr, screens::ScreenArgs{.cardLANMode = 1});
    zka = r.screen()->zkaCard();
    zka->watchTimer()->setInterval(24 * 3600 * 1000);
    card.transport.onPump = [&zka] { zka->tmrStatusWatch_Timer(); };
    for (int i = 0; i < 4; ++i)
        zka->tmrStatusWatch_Timer();
    r.find<QLineEdit>("txtFileName")->setText(QStringLiteral("FIRST"));
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    for (int i = 0; i < 6 && r.f.current() != QLatin1String("frmEditMenu"); ++i) {
        if (r.screen())
            r.screen()->zkaCard()->tmrStatusWatch_Timer();
        ShellFixture::settle();
    }
    if (r.f.current() != QLatin1String("frmEditMenu"))
        return; // the caller finds itself elsewhere than on the card screen
    r.f.frame->changeForm(QStringLiteral("frmCardLANTouroku"), nullptr);
    zka = r.screen()->zkaCard();
    zka->watchTimer()->setInterval(24 * 3600 * 1000);
    for (int i = 0; i < 4; ++i)
        zka->tmrStatusWatch_Timer();
}

void grab(const Rig &r, const char *name)
{
    if (qEnvironmentVariableIsSet("RUD_GRAB"))
        r.f.frame->grab().save(QStringLiteral("/tmp/cardlan-%1.png").arg(QLatin1String(name)));
}

// The image the working data packs into, as a write would pack it now.
QByteArray packed(const QString &name)
{
    const QString path = platform::appFile(QStringLiteral("expected.dat"));
    TourokuClass t;
    if (!t.DB2FILE(path, name, gsPCFileName, gsLastUpdateTime).ok())
        return {};
    return readAll(path);
}

} // namespace

class tst_frmCardLANTouroku : public QObject {
    Q_OBJECT
private slots:
    void lanWriteSendsThePackedImage();
    void lanReadRebuildsTheWorkingData();
    void lanReadOfACorruptImageLeavesNothing();
    void lanErrorsLeaveWithTheirMessages_data();
    void lanErrorsLeaveWithTheirMessages();
    void refusalIsShownAndTheScreenStaysReady();
    void writeWhoseEndGoesUnansweredTellsOnce_data();
    void writeWhoseEndGoesUnansweredTellsOnce();
    void readOrProgramWhoseEndGoesUnansweredTellsOnce_data();
    void readOrProgramWhoseEndGoesUnansweredTellsOnce();
    void refusedLastBlockIsNoSuccess_data();
    void refusedLastBlockIsNoSuccess();
    void damagedBlockIsRefusedByTheDevice_data();
    void damagedBlockIsRefusedByTheDevice();
    void preSendCheckAsksBeforeEveryWrite();
    void lanReadOfTheSimulatorsOwnImage();
    void refusedImageNamesItsCause_data();
    void refusedImageNamesItsCause();
    void backWhileConnected();
    void deviceNameWhileAnotherWriterHoldsTheList();
    void firmwareByLan_data();
    void firmwareByLan();
    void firmwareRefusalSaysWhy_data();
    void firmwareRefusalSaysWhy();
    void firmwareMenuOnlyInServiceMode();
    void cardWriteThenRead();
    void cardPulledWhileOverwriteQuestionIsOpen();
    void cardWriteBrokenOffShowsWhatTheCardHolds_data();
    void cardWriteBrokenOffShowsWhatTheCardHolds();
    void messageCardWhereSCardIsNeeded();
    void adapterLostOnMessageCardGivesOneBoxEachTime();
    void firmwareByCard();
    void firmwareWithAHoleByCard();
    void firmwareFileBothRoadsAlike_data();
    void firmwareFileBothRoadsAlike();
    void cardWritesTheFileAsChecked_data();
    void cardWritesTheFileAsChecked();
    void aKilledCardWriteLeavesNothingAfterTheNextStart();
    void adapterPictureOnEmptyGround_data();
    void adapterPictureOnEmptyGround();
    void connectDialogChoosesAndRemembers();
    void connectionTest_data();
    void connectionTest();
    void newUserWritesAndReadsBack();
    void newUserSchedulesGoToTheDeviceAndBack();
    void automaticWriteTestRepeatsUntilStopped();
};

void tst_frmCardLANTouroku::lanWriteSendsThePackedImage()
{
    Rig r;
    r.editMenu();
    gfDataChanged = true;
    r.openLan(4);
    QVERIFY(r.screen());
    QCOMPARE(r.screen()->mode(), 4);
    QVERIFY(r.ready());
    QCOMPARE(r.find<QLabel>("lblIVRStateProg")->text(), QStringLiteral("書き込みできます"));
    QCOMPARE(r.find<QLabel>("lblIVRFileName")->text(), QStringLiteral("SIMULATOR"));
    auto *name = r.find<QLineEdit>("txtFileName");
    QVERIFY(name->isEnabled());
    name->clear();
    QTest::keyClicks(name, QStringLiteral("a:b*cde"));
    QCOMPARE(name->text(), QStringLiteral("abcde"));
    const QByteArray expected = packed(QStringLiteral("abcde"));
    QVERIFY(!expected.isEmpty());
    r.f.boxes.answer(6); // overwrite the device's data
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QCOMPARE(r.sim.image, expected);
    QCOMPARE(r.texts(), (QStringList{QStringLiteral("上書きしますか？"), QStringLiteral("登録データの書き込みが完了しました。")}));
    QVERIFY(!gfDataChanged);
    QCOMPARE(gsIVRFileName, QStringLiteral("abcde"));
    QVERIFY(r.progress.contains(PROGRESS_LAN_SEND_REGISTRATION));
    QVERIFY(!QFile::exists(platform::appFile(QStringLiteral("Work/Touroku.dat"))));
}

void tst_frmCardLANTouroku::lanReadRebuildsTheWorkingData()
{
    Rig r;
    // The device holds data with a destination; the PC's data has none.
    QVERIFY(gfnfCreateWorkDB());
    {
        registration::TransListClass list;
        QVERIFY(registration::isListNumber(list.TransSet({QStringLiteral("本社"), QStringLiteral("0312345678"), 0}, 1)));
    }
    const QStringList want = destinations();
    QCOMPARE(want.size(), 1);
    r.sim.image = packed(QStringLiteral("DEVICE"));
    QVERIFY(gfnfCreateWorkDB());
    QVERIFY(destinations().isEmpty());
    r.f.showTop();
    QTest::mouseClick(r.f.find<QToolButton>("cmdEditIVR"), Qt::LeftButton);
    QCOMPARE(r.screen()->mode(), 3);
    QVERIFY(r.ready());
    QCOMPARE(r.find<QLabel>("lblIVRStateProg")->text(), QStringLiteral("読み込みできます"));
    QVERIFY(!r.find<QLineEdit>("txtFileName")->isVisible());
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QVERIFY2(r.texts().isEmpty(), qPrintable(r.texts().join('|')));
    QCOMPARE(destinations(), want);
    QCOMPARE(gsIVRFileName, QStringLiteral("DEVICE"));
}

void tst_frmCardLANTouroku::lanReadOfACorruptImageLeavesNothing()
{
    Rig r;
    QVERIFY(gfnfCreateWorkDB());
    QByteArray image = packed(QStringLiteral("DEVICE"));
    image[0x043A] = char(7); // a use flag that is neither 0 nor 1, under correct block sums
    devicesim::fixBlockSums(image);
    r.sim.image = image;
    QFile::remove(platform::appFile(QStringLiteral("Work.dat")));
    r.openLan(3);
    QVERIFY(r.ready());
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmMain")));
    QCOMPARE(r.texts().size(), 1);
    QVERIFY(!r.f.workExists());
    QVERIFY(!QFile::exists(platform::appFile(QStringLiteral("Work/Touroku.dat"))));
}

void tst_frmCardLANTouroku::lanErrorsLeaveWithTheirMessages_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("back");
    QTest::newRow("18 silent") << 3 << "silent" << "接続できません。" << "frmMain";
    QTest::newRow("21 other device") << 4 << "ivrno" << "" << "frmEditMenu";
    QTest::newRow("22 busy") << 3 << "busy" << "現在接続できません。しばらくしてから再接続して下さい。" << "frmMain";
    QTest::newRow("10049") << 5 << "10049" << "無効なIPアドレスです。" << "frmMain";
    QTest::newRow("10061 refused") << 4 << "refused" << "接続が拒否されました。" << "frmEditMenu";
    QTest::newRow("close request") << 3 << "close" << "現在接続できません。しばらくしてから再接続して下さい。" << "frmMain";
}

void tst_frmCardLANTouroku::lanErrorsLeaveWithTheirMessages()
{
    QFETCH(int, mode);
    QFETCH(QString, how);
    QFETCH(QString, box);
    QFETCH(QString, back);
    Rig r;
    gfServiceMode = true;
    if (mode == 4)
        r.editMenu();
    if (how == QLatin1String("silent"))
        r.sim.addRule({lanlink::CMD_CONNECT, 0, devicesim::Fault::Silent, 0, 3, -1});
    else if (how == QLatin1String("busy"))
        r.sim.addRule({lanlink::CMD_CONNECT, 0, devicesim::Fault::Refuse, 0xF2, 3, 1});
    else if (how == QLatin1String("ivrno"))
        r.ivrNo = QStringLiteral("124");
    else if (how == QLatin1String("close"))
        r.sim.info.closeFlag = true;
    else if (how == QLatin1String("refused")) {
        r.port = r.sim.port();
        r.sim.close();
    }
    r.openLan(mode);
    QVERIFY(r.screen());
    if (how == QLatin1String("10049")) {
        // An address the system cannot use: the link reports the socket error and closes.
        emit r.screen()->sckLAN()->OnStatusChanged(lanlink::STATUS_ERROR, 0, 10049);
        emit r.screen()->sckLAN()->OnStatusChanged(lanlink::STATUS_NONE, 0, 0);
    }
    QVERIFY(r.at(back));
    if (how == QLatin1String("ivrno"))
        box = QStringLiteral("装置番号が");
    QVERIFY2(!r.texts().isEmpty() && r.texts().constFirst().startsWith(box), qPrintable(r.texts().join('|')));
    if (how == QLatin1String("ivrno")) {
        QVERIFY(r.texts().constFirst().contains(QStringLiteral("124")));
        QVERIFY(r.texts().constFirst().contains(QStringLiteral("001")));
    }
    QCOMPARE(r.texts().size(), 1);
    gfServiceMode = false;
}

void tst_frmCardLANTouroku::refusalIsShownAndTheScreenStaysReady()
{
    Rig r;
    r.editMenu();
    r.openLan(4);
    QVERIFY(r.ready());
    auto *name = r.find<QLineEdit>("txtFileName");
    name->setText(QStringLiteral("MINE"));
    r.sim.addRule({lanlink::CMD_TDATA_BLOCK, 1, devicesim::Fault::Refuse, 0xF2, 3, 1});
    r.f.boxes.answer(6);
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.pump([&] { return r.texts().size() >= 2; }));
    QCOMPARE(r.texts().at(1), QStringLiteral("装置が操作中です。"));
    QVERIFY(r.ready());
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
    QCOMPARE(name->text(), QStringLiteral("MINE"));
    QVERIFY(!r.texts().contains(QStringLiteral("登録データの書き込みが完了しました。")));
}

void tst_frmCardLANTouroku::writeWhoseEndGoesUnansweredTellsOnce_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("the device drops the end command") << int(devicesim::Fault::Drop);
    QTest::newRow("the end command's answer never comes") << int(devicesim::Fault::Silent);
}

// The device accepts all four blocks of a LAN write, then the end of the connection goes
// unanswered: the device holds the new data, so the write is finished, and one box says what is
// known, the data written and the end not confirmed.
void tst_frmCardLANTouroku::writeWhoseEndGoesUnansweredTellsOnce()
{
    QFETCH(int, fault);
    Rig r;
    r.editMenu();
    gfDataChanged = true;
    r.openLan(4);
    QVERIFY(r.ready());
    r.find<QLineEdit>("txtFileName")->setText(QStringLiteral("MINE"));
    const QByteArray expected = packed(QStringLiteral("MINE"));
    QVERIFY(!expected.isEmpty());
    r.sim.addRule({lanlink::CMD_DISCONNECT, 0, devicesim::Fault(fault), 0, 3, -1});
    r.f.boxes.answer(6); // overwrite the device's data
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QCOMPARE(r.sim.receivedCount(lanlink::CMD_TDATA_BLOCK), 4);
    QCOMPARE(r.sim.receivedCount(lanlink::CMD_DISCONNECT), 1);
    QCOMPARE(r.texts(), (QStringList{QStringLiteral("上書きしますか？"),
                                     QStringLiteral("登録データの書き込みが完了しました。\r\n\r\n"
                                                    "装置は全てのデータを受け付けましたが、接続の終了は確認できませんでした。")}));
    QCOMPARE(r.sim.image, expected);
    QVERIFY(!gfDataChanged);
    QCOMPARE(gsIVRFileName, QStringLiteral("MINE"));
}

void tst_frmCardLANTouroku::readOrProgramWhoseEndGoesUnansweredTellsOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("told");
    const QString program = QStringLiteral("プログラムデータの書き込みが完了しました。\r\n\r\n"
                                           "装置は全てのデータを受け付けましたが、接続の終了は確認できませんでした。");
    const QString read = QStringLiteral("登録データの読み込みが完了しました。\r\n\r\n"
                                        "装置から全てのデータを受け取りましたが、接続の終了は確認できませんでした。");
    const QString question = QStringLiteral("Mainプログラムを更新しますか？\r\n100 → 110");
    QTest::newRow("read, end command dropped") << 3 << int(devicesim::Fault::Drop) << QStringList{read};
    QTest::newRow("read, end unanswered") << 3 << int(devicesim::Fault::Silent) << QStringList{read};
    QTest::newRow("program, end command dropped") << 5 << int(devicesim::Fault::Drop) << QStringList{question, program};
    QTest::newRow("program, end unanswered") << 5 << int(devicesim::Fault::Silent) << QStringList{question, program};
}

// Every block of a LAN read arrived, or the device accepted every block of a program, and then
// the end of the connection goes unanswered: the transfer is finished as done, and one box says
// what is known instead of a link error.
void tst_frmCardLANTouroku::readOrProgramWhoseEndGoesUnansweredTellsOnce()
{
    QFETCH(int, mode);
    QFETCH(int, fault);
    QFETCH(QStringList, told);
    Rig r;
    QVERIFY(gfnfCreateWorkDB());
    r.sim.image = packed(QStringLiteral("DEVICE"));
    QVERIFY(!r.sim.image.isEmpty());
    QFile::remove(platform::appFile(QStringLiteral("Work.dat")));
    const QString hex = pickedFile(QStringLiteral("prog.hex"), program(0xF90000, "ZEZ9286-MAIN", QByteArray("\x01\x01\x00", 3)));
    QVERIFY(!hex.isEmpty());
    r.sim.addRule({lanlink::CMD_DISCONNECT, 0, devicesim::Fault(fault), 0, 3, -1});
    r.openLan(mode);
    QVERIFY(r.ready());
    if (mode == 5)
        r.f.boxes.answer(6); // update the program
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(mode == 3 ? QStringLiteral("frmEditMenu") : QStringLiteral("frmMain")));
    QCOMPARE(r.sim.receivedCount(lanlink::CMD_DISCONNECT), 1);
    QCOMPARE(r.texts(), told);
    if (mode == 3) {
        QCOMPARE(gsIVRFileName, QStringLiteral("DEVICE"));
        QVERIFY(r.f.workExists());
    } else {
        QCOMPARE(r.sim.mainProgram.size(), 12 * 16384);
    }
    common::setPickerHandler({});
}

// The device turns the last block down: the acceptance of the block before it is no completion,
// so no success is shown, nothing is saved and the data stays marked changed.
void tst_frmCardLANTouroku::refusedLastBlockIsNoSuccess_data()
{
    QTest::addColumn<int>("kind"); // -1 the registration data, 0-2 a program
    QTest::addColumn<quint32>("first");
    QTest::addColumn<QByteArray>("ident");
    QTest::addColumn<int>("blocks");
    QTest::newRow("registration data 160") << -1 << quint32(0) << QByteArray() << 4;
    QTest::newRow("main 192") << 0 << quint32(0xF90000) << QByteArray("ZEZ9286-MAIN") << 12;
    QTest::newRow("line 193") << 1 << quint32(0x0E8000) << QByteArray("ZEZ9286-LINE") << 5;
    QTest::newRow("rp 194") << 2 << quint32(0xFB0000) << QByteArray("ZEZ9286-RP") << 8;
}

void tst_frmCardLANTouroku::refusedLastBlockIsNoSuccess()
{
    QFETCH(int, kind);
    QFETCH(quint32, first);
    QFETCH(QByteArray, ident);
    QFETCH(int, blocks);
    Rig r;
    const quint8 blockCode = kind < 0 ? quint8(lanlink::CMD_TDATA_BLOCK) : quint8(lanlink::CMD_MDATA_BLOCK + kind);
    r.sim.addRule({blockCode, blocks, devicesim::Fault::Refuse, 0xF2, 3, 1});
    if (kind < 0) {
        r.editMenu();
        gfDataChanged = true;
        gsIVRFileName = QStringLiteral("BEFORE");
        r.openLan(4);
        QVERIFY(r.ready());
        r.find<QLineEdit>("txtFileName")->setText(QStringLiteral("MINE"));
    } else {
        QVERIFY(!pickedFile(QStringLiteral("prog.hex"), program(first, ident, QByteArray("\x01\x01\x00", 3))).isEmpty());
        r.openLan(5);
        QVERIFY(r.ready());
        r.find<QRadioButton>(qPrintable(QStringLiteral("optFileType_%1").arg(kind)))->setChecked(true);
    }
    r.f.boxes.answer(6); // overwrite the device's data / update the program
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.pump([&] { return r.texts().contains(QStringLiteral("装置が操作中です。")); }));
    QVERIFY(r.ready());
    common::setPickerHandler({});
    QCOMPARE(r.sim.receivedCount(blockCode), blocks);
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
    QVERIFY2(!r.texts().contains(QStringLiteral("登録データの書き込みが完了しました。")), qPrintable(r.texts().join('|')));
    if (kind < 0) {
        QVERIFY(gfDataChanged);
        QCOMPARE(gsIVRFileName, QStringLiteral("BEFORE"));
    }
}

void tst_frmCardLANTouroku::damagedBlockIsRefusedByTheDevice_data()
{
    QTest::addColumn<int>("block");
    QTest::newRow("first block") << 1;
    QTest::newRow("last block") << 4;
}

// One block of a LAN write is damaged on the way, its frame sum still right: the device finds the
// block's own sum wrong and refuses the data. The operator is told, never of a completion, and
// the device keeps what it had.
void tst_frmCardLANTouroku::damagedBlockIsRefusedByTheDevice()
{
    QFETCH(int, block);
    Rig r;
    r.editMenu();
    gfDataChanged = true;
    const QByteArray before = r.sim.image;
    r.openLan(4);
    QVERIFY(r.ready());
    r.find<QLineEdit>("txtFileName")->setText(QStringLiteral("MINE"));
    r.sim.addRule({lanlink::CMD_TDATA_BLOCK, block, devicesim::Fault::Damage});
    r.f.boxes.answer(6); // overwrite the device's data
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.pump([&] { return r.texts().size() >= 2; }));
    QCOMPARE(r.texts(), (QStringList{QStringLiteral("上書きしますか？"), QStringLiteral("送信したデータが異常です。")}));
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QVERIFY2(!r.texts().contains(QStringLiteral("登録データの書き込みが完了しました。")), qPrintable(r.texts().join('|')));
    QCOMPARE(r.sim.receivedCount(lanlink::CMD_TDATA_BLOCK), block);
    QCOMPARE(r.sim.image, before);
    QVERIFY(gfDataChanged);
}

// The checks of the packed image against the device run on every LAN write: a device that
// answers by the annual timer while the data has no timer asks first; No sends nothing.
void tst_frmCardLANTouroku::preSendCheckAsksBeforeEveryWrite()
{
    Rig r;
    r.editMenu();
    // Data without the annual timer, against a device answering by it.
    {
        auto work = platform::Database::open(platform::appFile(QStringLiteral("Work.dat")), gfnsDbPassword());
        QVERIFY(work && work->execute(QStringLiteral("UPDATE tblModeUse SET fldTimerUse = 0")));
    }
    r.sim.info.mainState = 0x03; // response mode, timer mode
    r.openLan(4);
    QVERIFY(r.ready());
    r.find<QLineEdit>("txtFileName")->setText(QStringLiteral("MINE"));
    r.f.boxes.answer(6); // overwrite
    r.f.boxes.answer(7); // but do not send against the finding
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.ready());
    QCOMPARE(r.texts().size(), 2);
    QVERIFY2(r.texts().at(1).startsWith(QStringLiteral("年間タイマーが選択されていません。")), qPrintable(r.texts().join('|')));
    QCOMPARE(r.sim.receivedCount(lanlink::CMD_SEND_TDATA), 0);
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));

    // Yes sends all the same.
    r.f.boxes.answer(6);
    r.f.boxes.answer(6);
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QCOMPARE(r.sim.receivedCount(lanlink::CMD_SEND_TDATA), 1);
    QVERIFY(r.texts().contains(QStringLiteral("登録データの書き込みが完了しました。")));
}

// A fresh simulated device, as the run command starts it, reads into the editor without a word,
// with the day schedules it runs. Written back unchanged, the program's own consistency check lets
// it through and the device takes it; the device panel then names what was written.
void tst_frmCardLANTouroku::lanReadOfTheSimulatorsOwnImage()
{
    Rig r;
    registration::ui::setRegistDataCheck({});
    r.f.showTop();
    QTest::mouseClick(r.f.find<QToolButton>("cmdEditIVR"), Qt::LeftButton);
    QVERIFY(r.ready());
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QVERIFY2(r.texts().isEmpty(), qPrintable(r.texts().join('|')));
    QCOMPARE(gsIVRFileName, QStringLiteral("SIMULATOR"));
    QCOMPARE(destinations(), (QStringList{QStringLiteral("1:営業部/2001"), QStringLiteral("2:総務部/2002"), QStringLiteral("3:サポート/2003")}));
    QVERIFY(r.f.find<QToolButton>("cmdSchedule")->isEnabled());

    {
        // Notes of the check, if any, leave 次へ open.
        testsupport::CloseDialogHelper next(QStringLiteral("cmdNext"), [](QWidget *d) {
            QVERIFY(d->findChild<QPushButton *>(QStringLiteral("cmdNext"))->isEnabled());
        });
        QTest::mouseClick(r.f.find<QToolButton>("cmdSaveIVR"), Qt::LeftButton);
        QVERIFY(r.ready());
        QVERIFY(!next.found() || next.closed());
    }
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
    QCOMPARE(r.find<QLineEdit>("txtFileName")->text(), QStringLiteral("SIMULATOR"));
    r.f.boxes.answer(6); // overwrite the device's data
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QCOMPARE(r.texts(), (QStringList{QStringLiteral("上書きしますか？"), QStringLiteral("登録データの書き込みが完了しました。")}));

    r.openLan(4);
    QVERIFY(r.ready());
    QCOMPARE(r.find<QLabel>("lblIVRFileName")->text(), QStringLiteral("SIMULATOR"));
    QCOMPARE(r.find<QLabel>("lblIVRUpdateTime")->text(), kNow.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    QCOMPARE(r.find<QLabel>("lblPCFileInfo")->text(), QStringLiteral("simulated"));
}

// The refusal names the cause in the operator's words under the usual text.
void tst_frmCardLANTouroku::refusedImageNamesItsCause_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("cause");
    QTest::newRow("line 3 connection kind 255") << 0xA718 + 2 << 255
                                                << QStringLiteral("原因：回線3の「接続種別（Ｌ１,Ｌ２）」に使えない値（255）が入っています。");
    QTest::newRow("line 1 dial tone delay 14") << 0x0600 + 4 << 14
                                               << QStringLiteral("原因：回線1の「ダイヤルトーンOFFﾃﾞｨﾚｲ時間」に使えない値（14）が入っています。");
    QTest::newRow("line 2 in use 2") << 0xA730 + 1 << 2 << QStringLiteral("原因：回線2の「使用する／使用しない」の値（2）が正しくありません。");
    QTest::newRow("name with 0x80") << 0xA1CC << 0x80 << QStringLiteral("原因：名前の欄に文字として読めないデータが入っています。");
}

void tst_frmCardLANTouroku::refusedImageNamesItsCause()
{
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(QString, cause);
    Rig r;
    QVERIFY(gfnfCreateWorkDB());
    QByteArray image = packed(QStringLiteral("DEVICE"));
    image[offset] = char(value);
    devicesim::fixBlockSums(image);
    r.sim.image = image;
    r.openLan(3);
    QVERIFY(r.ready());
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmMain")));
    QCOMPARE(r.texts(), QStringList{QStringLiteral("ファイル形式を認識できませんでした。\r\n\r\n") + cause});
}

void tst_frmCardLANTouroku::backWhileConnected()
{
    Rig r;
    r.editMenu();
    r.openLan(4);
    QVERIFY(r.ready());
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
    r.screen()->msbShowIVRInfo();
    QCOMPARE(r.find<QLabel>("lblIVRStateProg")->text(), QStringLiteral("切断します"));
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QVERIFY(r.texts().isEmpty());
}

// Another writer holding IVRList.dat: the device's name comes from the list as the program holds it,
// shown from the first tick and after the holder lets go, and no tick waits for the file.
void tst_frmCardLANTouroku::deviceNameWhileAnotherWriterHoldsTheList()
{
    Rig r;
    gclsIVRList = std::make_unique<IVRListClass>();
    QVERIFY(gclsIVRList->AddIVRInfo({0, "002", "支店", 1, "127.0.0.2", 60060, 0}));
    QVERIFY(gclsIVRList->AddIVRInfo({0, "001", "本社", 1, "127.0.0.1", 60060, 0}));
    int waits = 0;
    gclsIVRList->setBusyWait([&waits](int) {
        ++waits;
        return false;
    });
    auto other = platform::Database::open(IVRListClass::filePath(), QString());
    QVERIFY(other);
    std::optional<FileHeld> held(std::in_place, *other);
    r.editMenu();
    r.openLan(4);
    QVERIFY(r.ready());
    for (int i = 0; i < 5; ++i)
        r.tickLink();
    QCOMPARE(r.find<QLabel>("lblIVRNo")->text(), QStringLiteral("001"));
    QCOMPARE(r.find<QLabel>("lblIVRName")->text(), QStringLiteral("本社"));
    QCOMPARE(r.find<QLabel>("lblIVRNameProg")->text(), QStringLiteral("本社"));
    QCOMPARE(waits, 0);
    held.reset();
    r.tickLink();
    QCOMPARE(r.find<QLabel>("lblIVRName")->text(), QStringLiteral("本社"));
    QCOMPARE(r.find<QLabel>("lblIVRNameProg")->text(), QStringLiteral("本社"));
    grab(r, "name-while-held");
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QCOMPARE(waits, 0);
}

void tst_frmCardLANTouroku::firmwareByLan_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<QByteArray>("ident");
    QTest::addColumn<int>("blocks");
    QTest::newRow("main 192") << 0 << quint32(0xF90000) << QByteArray("ZEZ9286-MAIN") << 12;
    QTest::newRow("line 193") << 1 << quint32(0x0E8000) << QByteArray("ZEZ9286-LINE") << 5;
    QTest::newRow("rp 194") << 2 << quint32(0xFB0000) << QByteArray("ZEZ9286-RP") << 8;
}

void tst_frmCardLANTouroku::firmwareByLan()
{
    QFETCH(int, kind);
    QFETCH(quint32, first);
    QFETCH(QByteArray, ident);
    QFETCH(int, blocks);
    Rig r;
    const QString hex = pickedFile(QStringLiteral("prog.hex"), program(first, ident, QByteArray("\x01\x01\x00", 3)));
    QVERIFY(!hex.isEmpty());
    r.sim.info.alarm = 1u << 4; // an alarm does not stop an upgrade
    r.openLan(5);
    QVERIFY(r.ready());
    QVERIFY(r.find<QWidget>("fraIVRInfoProg")->isVisible());
    QCOMPARE(r.find<QLabel>("lblLANMainVer")->text(), QStringLiteral("100"));
    grab(r, "lan-program");
    r.find<QRadioButton>(qPrintable(QStringLiteral("optFileType_%1").arg(kind)))->setChecked(true);
    r.f.boxes.answer(6);
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QCOMPARE(r.texts().value(0), QStringList({"Main", "Line", "R/P"}).at(kind) + QStringLiteral("プログラムを更新しますか？\r\n100 → 110"));
    int maxProgress = 0;
    QVERIFY(r.pump([&] {
        if (auto *s = r.screen())
            maxProgress = std::max<int>(maxProgress, s->sckLAN()->ProgressTotal());
        return r.f.current() == QLatin1String("frmMain");
    }));
    QCOMPARE(maxProgress, blocks);
    const QByteArray sent = kind == 0 ? r.sim.mainProgram : kind == 1 ? r.sim.lineProgram : r.sim.rpProgram;
    QCOMPARE(sent.size(), blocks * 16384);
    QCOMPARE(r.texts().size(), 1);
    common::setPickerHandler({});
}

void tst_frmCardLANTouroku::firmwareRefusalSaysWhy_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("told");
    // A main program whose fourth line, a data record, lost a digit's worth on the way: its bytes no
    // longer add up to the checksum it carries.
    QByteArray damaged = "S0030000FC\r\n" + s2(0xF90000, QByteArray("\x01\x01\x00", 3) + "ZEZ9286-MAIN")
                         + s2(0xF90100, QByteArray(16, '\x55')) + s2(0xF90200, QByteArray(16, '\x66')) + "S804000000FB\r\n";
    const int fourth = damaged.indexOf("S214F90200");
    QVERIFY(fourth > 0);
    damaged[fourth + 10] = '7'; // the first data byte 66 becomes 76
    QTest::newRow("damaged record") << damaged
                                    << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n4行目のチェックサムが一致しません。");
    // The same file cut in the middle of its third line, a data record: a damaged file too.
    const QByteArray whole = program(0xF90000, "ZEZ9286-MAIN");
    const int third = whole.indexOf("\r\nS2", whole.indexOf("S2")) + 2;
    QTest::newRow("file cut inside a record") << whole.left(third + 20)
                                              << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n3行目のレコードが途中で切れています。");
    // Cut one character into its third line: every byte of the program before it is there, and still
    // the file is damaged.
    QTest::newRow("file cut after S") << whole.left(third) + "S"
                                      << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n3行目のレコードが途中で切れています。");
    QByteArray badDigit = whole;
    badDigit[third + 12] = 'G';
    QTest::newRow("not hexadecimal in a record") << badDigit
                                                 << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n3行目に16進数でない文字があります。");
    QByteArray nuls = whole;
    nuls.replace(third + 12, 8, QByteArray(8, '\0'));
    QTest::newRow("NUL bytes in a record") << nuls
                                           << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n3行目にNUL文字があります。");
    // A page a crash left zeroed in a longer program: 4,096 NULs from the start of line 130, and the
    // same from the middle of that line.
    const QByteArray longer = longProgram();
    const qsizetype line130 = lineStart(longer, 130);
    QByteArray pageAtLine = longer, pageMidLine = longer;
    pageAtLine.replace(line130, 4096, QByteArray(4096, '\0'));
    pageMidLine.replace(line130 + 20, 4096, QByteArray(4096, '\0'));
    QTest::newRow("a page of NULs from a line start") << pageAtLine
                                                      << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n130行目にNUL文字があります。");
    QTest::newRow("a page of NULs from mid-line") << pageMidLine
                                                  << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n130行目にNUL文字があります。");
    QTest::newRow("line program as main") << program(0x0E8000, "ZEZ9286-LINE") << QStringLiteral("Mainプログラムではありません。");
}

// A program file the loader refuses sends nothing; the operator is told why: a damaged file with
// the line of its bad record, any other file as no program of the chosen part.
void tst_frmCardLANTouroku::firmwareRefusalSaysWhy()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, told);
    Rig r;
    const QString hex = pickedFile(QStringLiteral("prog.hex"), file);
    QVERIFY(!hex.isEmpty());
    // An operator who would say yes to the update: a file taken for a program would be sent.
    QVERIFY(r.updateMainByLan());
    r.lanSentNothing(told);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QFile::exists(platform::appFile(QStringLiteral("Work/Prg.bin"))));
    common::setPickerHandler({});
}

void tst_frmCardLANTouroku::firmwareMenuOnlyInServiceMode()
{
    Rig r;
    gfServiceMode = false;
    r.f.showTop();
    auto *menu = r.f.frame->currentScreen()->findChild<QMenu *>(QStringLiteral("menuVerUp"));
    QVERIFY(menu);
    QVERIFY(!menu->menuAction()->isVisible() || !menu->menuAction()->isEnabled());
}

void tst_frmCardLANTouroku::cardWriteThenRead()
{
    Rig r;
    CardSim card(r.f.app->path());
    card.insert('S');
    r.editMenu();
    gfDataChanged = true;
    QTest::mouseClick(r.f.find<QToolButton>("cmdFileTouroku"), Qt::LeftButton);
    QVERIFY(r.screen());
    QCOMPARE(r.screen()->mode(), 1);
    auto *zka = r.screen()->zkaCard();
    zka->watchTimer()->setInterval(24 * 3600 * 1000);
    card.transport.onPump = [&] { zka->tmrStatusWatch_Timer(); };
    for (int i = 0; i < 4; ++i)
        zka->tmrStatusWatch_Timer();
    QVERIFY(r.find<QPushButton>("cmdAction")->isEnabled());
    QCOMPARE(r.find<QLabel>("lblCardStartYear")->text(), QStringLiteral("----年"));
    grab(r, "card-write");
    auto *name = r.find<QLineEdit>("txtFileName");
    name->setText(QStringLiteral("CARD1"));
    const QByteArray expected = packed(QStringLiteral("CARD1"));
    r.f.boxes.clear();
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    for (int i = 0; i < 6 && r.f.current() != QLatin1String("frmEditMenu"); ++i) {
        if (r.screen())
            r.screen()->zkaCard()->tmrStatusWatch_Timer();
        ShellFixture::settle();
    }
    card.transport.onPump = nullptr;
    QCOMPARE(r.f.current(), QStringLiteral("frmEditMenu"));
    QCOMPARE(r.texts(), QStringList{QStringLiteral("登録データの書き込みが完了しました。")});
    QVERIFY(!gfDataChanged);

    // Read it back from the top screen.
    QVERIFY(gfnfCreateWorkDB());
    r.f.showTop();
    r.f.boxes.clear();
    QTest::mouseClick(r.f.find<QToolButton>("cmdFileTouroku"), Qt::LeftButton);
    QCOMPARE(r.screen()->mode(), 0);
    zka = r.screen()->zkaCard();
    zka->watchTimer()->setInterval(24 * 3600 * 1000);
    card.transport.onPump = [&] { zka->tmrStatusWatch_Timer(); };
    for (int i = 0; i < 4; ++i)
        zka->tmrStatusWatch_Timer();
    QCOMPARE(r.find<QLabel>("lblCardFileName")->text(), QStringLiteral("CARD1"));
    QVERIFY(r.find<QPushButton>("cmdAction")->isEnabled());
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    card.transport.onPump = nullptr;
    ShellFixture::settle();
    QCOMPARE(r.f.current(), QStringLiteral("frmEditMenu"));
    QVERIFY2(r.texts().isEmpty(), qPrintable(r.texts().join('|')));
    QCOMPARE(gsIVRFileName, QStringLiteral("CARD1"));
    QCOMPARE(packed(QStringLiteral("CARD1")), expected);
}

void tst_frmCardLANTouroku::cardPulledWhileOverwriteQuestionIsOpen()
{
    Rig r;
    CardSim card(r.f.app->path());
    card.insert('S');
    r.editMenu();
    // Put data on the card first so the overwrite question comes.
    lanlink::ZKAControl *zka = nullptr;
    writeFirstImage(r, card, zka);
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
    QVERIFY(zka->TExist());
    r.f.boxes.clear();
    // While the question is open the card is pulled and the watch sees it.
    platform::msgbox::Handler previous = platform::msgbox::handler();
    platform::msgbox::setHandler([&](const platform::msgbox::Request &q) {
        card.remove();
        for (int i = 0; i < 3; ++i)
            zka->tmrStatusWatch_Timer();
        previous(q);
        return 6;
    });
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    platform::msgbox::setHandler(previous);
    card.transport.onPump = nullptr;
    ShellFixture::settle();
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
    QVERIFY(!r.texts().contains(QStringLiteral("登録データの書き込みが完了しました。")));
    QVERIFY(!r.find<QPushButton>("cmdAction")->isEnabled());
}

void tst_frmCardLANTouroku::cardWriteBrokenOffShowsWhatTheCardHolds_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("card pulled") << int(cardsim::Fault::PullCard);
    QTest::newRow("adapter stalled") << int(cardsim::Fault::SilentStatus);
}

// A card write breaks off once the card's old registration data is gone: read again, the card
// holds none, and the card frame shows none (no file name, no write time, no annual timer).
void tst_frmCardLANTouroku::cardWriteBrokenOffShowsWhatTheCardHolds()
{
    QFETCH(int, fault);
    Rig r;
    CardSim card(r.f.app->path());
    const auto image = card.insert('S');
    r.editMenu();
    gsPCFileName = QStringLiteral("OLDFILE");
    lanlink::ZKAControl *zka = nullptr;
    writeFirstImage(r, card, zka);
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));

    // Back on the card screen the card shows the data written.
    auto label = [&](const char *name) { return r.find<QLabel>(name)->text(); };
    QCOMPARE(label("lblCardFileName"), QStringLiteral("FIRST"));
    QCOMPARE(label("lblCardFileNameForPC"), QStringLiteral("OLDFILE"));
    QCOMPARE(label("lblCardUpdateTime"), kNow.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    QCOMPARE(label("lblCardStartYear"), QStringLiteral("2026年")); // the calendar starts in the year written

    // The next write breaks off at its third write command, after the old data was let go.
    card.adapter.addFault({cardsim::Fault(fault), 0x03, 2, 1});
    r.f.boxes.clear();
    r.f.boxes.answer(6); // overwrite the card's data
    r.find<QLineEdit>("txtFileName")->setText(QStringLiteral("SECOND"));
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    for (int i = 0; i < 4; ++i)
        zka->tmrStatusWatch_Timer();
    if (cardsim::Fault(fault) == cardsim::Fault::PullCard) {
        QVERIFY(!card.adapter.card());
        card.adapter.insert(image);
    }
    for (int i = 0; i < 6; ++i)
        zka->tmrStatusWatch_Timer();
    card.transport.onPump = nullptr;
    ShellFixture::settle();
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
    QVERIFY2(!r.texts().contains(QStringLiteral("登録データの書き込みが完了しました。")), qPrintable(r.texts().join('|')));

    // What the card holds, asked of the library itself: no registration data.
    const QString out = platform::appFile(QStringLiteral("check.dat"));
    QCOMPARE(card.fn<ZkaReadTourokuFn>("zkaReadTouroku")(OWNER_TOUROKU, out.toLocal8Bit().constData()), int(ZKA_ERR_NO_AREA));
    QCOMPARE(zka->Status(), int(lanlink::ZKA_STANDBY));
    QCOMPARE(label("lblCardFileName"), QString());
    QCOMPARE(label("lblCardFileNameForPC"), QString());
    QCOMPARE(label("lblCardUpdateTime"), QStringLiteral("----/--/-- --:--:--"));
    QCOMPARE(label("lblCardStartYear"), QStringLiteral("----年"));
    QCOMPARE(label("lblCardEndYear"), QStringLiteral("----年"));
    grab(r, "card-broken-write");
}

void tst_frmCardLANTouroku::messageCardWhereSCardIsNeeded()
{
    Rig r;
    CardSim card(r.f.app->path());
    card.insert('M');
    r.f.showTop();
    QTest::mouseClick(r.f.find<QToolButton>("cmdFileTouroku"), Qt::LeftButton);
    auto *zka = r.screen()->zkaCard();
    zka->watchTimer()->setInterval(24 * 3600 * 1000);
    for (int i = 0; i < 4; ++i)
        zka->tmrStatusWatch_Timer();
    QCOMPARE(r.find<QLabel>("lblCardFileName")->text(), QStringLiteral("違う種類のカード"));
    QVERIFY(!r.find<QPushButton>("cmdAction")->isEnabled());
    QCOMPARE(r.texts().size(), 1);
    QVERIFY(r.find<QPushButton>("cmdBack")->isEnabled());
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    ShellFixture::settle();
    QCOMPARE(r.f.current(), QStringLiteral("frmMain"));
}

// The card adapter is pulled out while the card-read screen shows a message card, twice on the same
// screen: each time one box, the one that names the fault.
void tst_frmCardLANTouroku::adapterLostOnMessageCardGivesOneBoxEachTime()
{
    Rig r;
    CardSim card(r.f.app->path());
    card.insert('M');
    r.f.showTop();
    QTest::mouseClick(r.f.find<QToolButton>("cmdFileTouroku"), Qt::LeftButton);
    QVERIFY(r.screen());
    auto *zka = r.screen()->zkaCard();
    zka->watchTimer()->setInterval(24 * 3600 * 1000);
    const QString messageCard = QStringLiteral("このカードはIVR-9286のメッセージ用カードです。登録・集計用のカードを挿入して下さい。");
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < 4; ++i)
            zka->tmrStatusWatch_Timer();
        QCOMPARE(r.texts(), QStringList{messageCard});
        QCOMPARE(r.find<QLabel>("lblCardFileName")->text(), QStringLiteral("違う種類のカード"));
        r.f.boxes.clear();
        card.transport.unplugAtNextCommand();
        for (int i = 0; i < 6; ++i)
            zka->tmrStatusWatch_Timer();
        QVERIFY2(r.texts() == QStringList{QStringLiteral("ZKA-100が認識できませんでした。")},
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(r.texts().join(QLatin1Char('|')))));
        QCOMPARE(r.find<QLabel>("lblCardFileName")->text(), QStringLiteral("ZKA-100が認識できません"));
        QVERIFY(!r.find<QPushButton>("cmdAction")->isEnabled());
        QVERIFY(r.find<QPushButton>("cmdBack")->isEnabled());
        r.f.boxes.clear();
        card.transport.plugIn();
    }
}

void tst_frmCardLANTouroku::firmwareByCard()
{
    Rig r;
    CardSim card(r.f.app->path());
    card.insert('S');
    const QString hex = pickedFile(QStringLiteral("main.hex"), program(0xF90000, "ZEZ9286-MAIN", QByteArray("\x01\x01\x00", 3)));
    QVERIFY(!hex.isEmpty());
    r.f.showTop();
    r.f.frame->changeForm(QStringLiteral("frmCardLANTouroku"), nullptr, screens::ScreenArgs{.cardLANMode = 2});
    auto *zka = r.watchCard(card);
    QCOMPARE(r.find<QLabel>("lblCardMainVer")->text(), QStringLiteral("---"));
    // A small picture of the card adapter, not a text, in the room the card frame's caption leaves.
    auto *pic = r.find<QLabel>("picZKA");
    QVERIFY(pic->isVisible());
    QVERIFY(pic->text().isEmpty());
    QVERIFY(!pic->pixmap().isNull());
    auto *frameBox = r.find<QGroupBox>("fraCardInfoProg");
    const QRect caption(frameBox->mapTo(r.screen(), QPoint(0, 0)), QSize(frameBox->width(), frameBox->fontMetrics().height()));
    QVERIFY(pic->geometry().intersects(caption));
    const QString title = frameBox->title();
    qsizetype lead = 0;
    while (lead < title.size() && title.at(lead).isSpace())
        ++lead;
    QVERIFY(pic->geometry().right() <= caption.left() + frameBox->fontMetrics().horizontalAdvance(title.left(lead)) + 16);
    r.f.boxes.answer(6);
    r.actOnCard(zka);
    card.transport.onPump = nullptr;
    QCOMPARE(r.texts(), (QStringList{QStringLiteral("Mainプログラムを書き込みますか？\r\nMainプログラムバージョン：110"),
                                     QStringLiteral("プログラムデータの書き込みが完了しました。")}));
    QCOMPARE(r.find<QLabel>("lblCardMainVer")->text(), QStringLiteral("110"));
    grab(r, "card-program");
    QVERIFY(r.find<QPushButton>("cmdAction")->isEnabled());
    common::setPickerHandler({});
}

// A program file with a page of NULs from a line start, as a crash leaves it, on the card road: the
// operator is told the line and the card is not touched.
void tst_frmCardLANTouroku::firmwareWithAHoleByCard()
{
    Rig r;
    CardSim card(r.f.app->path());
    card.insert('S');
    QByteArray text = longProgram();
    text.replace(lineStart(text, 130), 4096, QByteArray(4096, '\0'));
    const QString hex = pickedFile(QStringLiteral("main.hex"), text);
    QVERIFY(!hex.isEmpty());
    auto *zka = r.cardByVerUp(card);
    QVERIFY(zka);
    QVERIFY(r.find<QPushButton>("cmdAction")->isEnabled());
    const auto before = card.adapter.stats();
    // An operator who would say yes to the write.
    r.f.boxes.answerWherever(6);
    r.actOnCard(zka);
    card.transport.onPump = nullptr;
    QCOMPARE(r.texts(), QStringList{QStringLiteral("Mainプログラムのファイルが壊れています。\r\n130行目にNUL文字があります。")});
    QCOMPARE(card.adapter.stats().erases, before.erases);
    QCOMPARE(card.adapter.stats().pageWrites, before.pageWrites);
    QCOMPARE(card.adapter.stats().blockWrites, before.blockWrites);
    QCOMPARE(r.find<QLabel>("lblCardMainVer")->text(), QStringLiteral("---"));
    common::setPickerHandler({});
}

namespace {

struct Placed {
    quint32 address;
    QByteArray bytes;
};

// The image a road must write for the records that lie whole inside the main program's window
// (0xF90000-0xFBFFFF): over the LAN the whole window, 0x00 where no record lands; on the card up to
// the end of the 16 KB block that holds the last byte placed, 0xFF where no record lands.
QByteArray mainImage(const QList<Placed> &records, bool card)
{
    constexpr quint32 first = 0xF90000, size = 0x30000, block = 16384;
    QByteArray image(size, card ? '\xFF' : '\0');
    quint32 end = 0;
    for (const Placed &p : records) {
        image.replace(int(p.address - first), p.bytes.size(), p.bytes);
        end = std::max(end, p.address - first + quint32(p.bytes.size()));
    }
    return card ? image.left(int((end + block - 1) / block * block)) : image;
}

// S-record lines without their line ends, ended one by one as given.
QByteArray lines(const QList<QByteArray> &texts, const QList<QByteArray> &ends)
{
    QByteArray out;
    for (int i = 0; i < texts.size(); ++i)
        out += texts.at(i) + ends.value(i, ends.last());
    return out;
}

QByteArray bare(const QByteArray &record) { return record.left(record.indexOf('\r')); }

// One S-record line of any type with an address of width bytes: type, byte count, address, data
// and the checksum that makes the bytes from the count on add up to 0xFF.
QByteArray record(const QByteArray &type, int width, quint32 address, const QByteArray &data)
{
    QByteArray bytes(1, char(width + data.size() + 1));
    for (int i = width - 1; i >= 0; --i)
        bytes.append(char(address >> (8 * i)));
    bytes.append(data);
    unsigned sum = 0;
    for (char b : bytes)
        sum += quint8(b);
    bytes.append(char(~sum & 0xFF));
    return type + bytes.toHex().toUpper();
}

// n S2 records of 16 bytes from address; the first of a section at the window's first address holds
// version 1.2.3 and the main identification.
QList<QByteArray> s2Section(quint32 address, int n, char fill)
{
    QList<QByteArray> out;
    for (int k = 0; k < n; ++k) {
        QByteArray data(16, char(fill + k));
        if (k == 0 && address == 0xF90000)
            data = QByteArray("\x01\x02\x03", 3) + "ZEZ9286-MAIN" + fill;
        out.append(record("S2", 3, address + 16 * quint32(k), data));
    }
    return out;
}

// The records the main program's loader places, read as its rules put them and nothing more: the
// lines that begin "S2" give a byte count, a 24-bit address a and count - 4 data bytes, placed when
// 0xF90000 <= a <= 0xFBFFFF - (count - 4); a line that begins "S8" ends the reading; every other
// line is passed over.
QList<Placed> mainRecordsRead(const QByteArray &file)
{
    QList<Placed> out;
    for (QByteArray line : file.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("S8"))
            break;
        if (!line.startsWith("S2"))
            continue;
        const int n = line.mid(2, 2).toInt(nullptr, 16) - 4;
        const quint32 a = line.mid(4, 6).toUInt(nullptr, 16);
        if (0xF90000 <= a && qint64(a) <= 0xFBFFFF - n)
            out.append({a, QByteArray::fromHex(line.mid(10, 2 * n))});
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Placed)

void tst_frmCardLANTouroku::firmwareFileBothRoadsAlike_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("told");            // empty: the program is written
    QTest::addColumn<QList<Placed>>("placed");    // the records the written image holds
    // A main program of version 1.2.3: header, identification, two records of 16 bytes, end record.
    const Placed id{0xF90000, QByteArray("\x01\x02\x03", 3) + "ZEZ9286-MAIN"};
    const Placed a{0xF90100, QByteArray(16, '\xA5')}, b{0xF90110, QByteArray(16, '\x5A')};
    const QByteArray head = "S0030000FC", end = "S804000000FB";
    const QByteArray idLine = bare(s2(id.address, id.bytes)), aLine = bare(s2(a.address, a.bytes)), bLine = bare(s2(b.address, b.bytes));
    const QList<Placed> all{id, a, b};
    const QString joined = QStringLiteral("Mainプログラムのファイルが壊れています。\r\n3行目にレコードが2つ以上あります。");

    // One bit of a line end changed: in an LF file the next record joins the line; the CR of a CRLF
    // still ends it.
    QTest::newRow("LF file, an LF flipped to VT") << lines({head, idLine, aLine, bLine, end}, {"\n", "\n", "\v", "\n"}) << joined << QList<Placed>{};
    QTest::newRow("LF file, an LF flipped to BS") << lines({head, idLine, aLine, bLine, end}, {"\n", "\n", "\b", "\n"}) << joined << QList<Placed>{};
    QTest::newRow("CRLF file, an LF flipped to VT") << lines({head, idLine, aLine, bLine, end}, {"\r\n", "\r\n", "\r\v", "\r\n"}) << QString() << all;
    // Two records on one line.
    QTest::newRow("two records joined") << lines({head, idLine, aLine + bLine, end}, {"\r\n"}) << joined << QList<Placed>{};
    QTest::newRow("two records joined by a space") << lines({head, idLine, aLine + " " + bLine, end}, {"\r\n"}) << joined << QList<Placed>{};
    QTest::newRow("two records joined by a CR") << lines({head, idLine, aLine + "\r" + bLine, end}, {"\r\n"}) << QString() << all;
    // CR line ends, with and without a header line.
    QTest::newRow("CR line ends") << lines({head, idLine, aLine, bLine, end}, {"\r"}) << QString() << all;
    QTest::newRow("CR line ends, no header") << lines({idLine, aLine, bLine, end}, {"\r"}) << QString() << all;
    // Records reaching past an end of the window are skipped whole; one ending on its last address
    // lies inside it.
    const QByteArray below = bare(s2(0xF8FFF8, QByteArray(16, '\x55'))), above = bare(s2(0xFBFFF8, QByteArray(16, '\x77')));
    const Placed last{0xFBFFF0, QByteArray(16, '\x77')};
    QTest::newRow("a record straddling the first address") << lines({head, idLine, below, aLine, bLine, end}, {"\r\n"}) << QString() << all;
    QTest::newRow("a record straddling the last address") << lines({head, idLine, aLine, bLine, above, end}, {"\r\n"}) << QString() << all;
    QTest::newRow("a record ending on the last address") << lines({head, idLine, aLine, bLine, bare(s2(last.address, last.bytes)), end}, {"\r\n"})
                                                         << QString() << QList<Placed>{id, a, b, last};
    // A data record counting fewer bytes than its address and checksum take.
    QTest::newRow("a byte count below 4") << lines({head, idLine, "S203F90000FF", aLine, bLine, end}, {"\r\n"})
                                          << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n3行目のレコードのバイト数が4未満です。") << QList<Placed>{};
    // A data record's "S2" changed by one bit, the rest of its line a whole record that adds up: the
    // record is not passed over, the file is refused at its line.
    const QString wrongType = QStringLiteral("Mainプログラムのファイルが壊れています。\r\n3行目のレコードの種類が不正です。");
    for (const QByteArray type : {"R2", "Q2", "s2", "S3", "S0", "S:"})
        QTest::newRow(("S2 read as " + type).constData()) << lines({head, idLine, type + aLine.mid(2), bLine, end}, {"\r\n"}) << wrongType
                                                         << QList<Placed>{};
    QTest::newRow("S2 read as S6") << lines({head, idLine, "S6" + aLine.mid(2), bLine, end}, {"\r\n"}) << wrongType << QList<Placed>{};
    QTest::newRow("the identification's S2 read as S3") << lines({head, "S3" + idLine.mid(2), aLine, bLine, end}, {"\r\n"})
                                                        << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n2行目のレコードの種類が不正です。")
                                                        << QList<Placed>{};
    // Text that merely holds "S" and a digit is no record: passed over.
    QTest::newRow("text holding S and a digit") << lines({"Sample S1 file", head, idLine, aLine, "; see S2 records below", bLine, end}, {"\r\n"})
                                                << QString() << all;

    // Layouts assemblers write, each written with the image of its S2 records.
    const QByteArray code = record("S0", 2, 0, "CODE"), data = record("S0", 2, 0, "DATA");
    const QList<QByteArray> program = s2Section(0xF90000, 384, '\x10'), tables = s2Section(0xFA0000, 32, '\x60');
    QList<QByteArray> vectors; // 8 records of 32 bytes covering 0x0000-0x00FF
    for (int k = 0; k < 8; ++k)
        vectors.append(record("S1", 2, 32 * quint32(k), QByteArray(32, char(0xC0 + k))));
    const QList<QByteArray> sections = QList<QByteArray>{code} + program + QList<QByteArray>{data} + tables;
    QList<QByteArray> lowerCase, spaced;
    for (const QByteArray &line : program.mid(0, 40)) {
        lowerCase.append("S2" + line.mid(2).toLower());
        spaced.append(line + "  \t ");
    }
    QList<QByteArray> otherWidths = QList<QByteArray>{code} + program.mid(0, 20);
    otherWidths.insert(5, record("S3", 4, 0x00100000, QByteArray(16, '\x33')));
    otherWidths.insert(9, record("S1", 2, 0x8000, QByteArray(8, '\x11')));
    // 22 data records before the count records: 20 S2, one S3, one S1.
    const QList<QByteArray> counted = otherWidths + QList<QByteArray>{record("S5", 2, 22, {}), record("S6", 3, 22, {})};
    const struct {
        const char *name;
        QList<QByteArray> texts;
        QByteArray end;     // each line's
        bool lastEnded;     // the last line's too
    } good[] = {
        {"a header before each section, CRLF", sections + QList<QByteArray>{end}, "\r\n", true},
        {"a header before each section, LF", sections + QList<QByteArray>{end}, "\n", true},
        {"a header before each section, no final line end", sections + QList<QByteArray>{end}, "\r\n", false},
        {"S1 vector records before the S2 records", QList<QByteArray>{code} + vectors + program + QList<QByteArray>{end}, "\n", true},
        {"S1 vector records after the S2 records", QList<QByteArray>{code} + program + vectors + QList<QByteArray>{end}, "\r\n", true},
        {"S1 and S3 records among S2, S5 and S6 counts, an S9 end", counted + QList<QByteArray>{record("S9", 2, 0, {})}, "\r\n", true},
        {"an S7 end, no final line end", otherWidths + QList<QByteArray>{record("S7", 4, 0xF90000, {})}, "\n", false},
        {"lower-case hexadecimal digits", QList<QByteArray>{code} + lowerCase + QList<QByteArray>{end}, "\r\n", true},
        {"trailing spaces", QList<QByteArray>{code + " "} + spaced + QList<QByteArray>{end + " "}, "\n", true},
        {"text lines", QList<QByteArray>{"S1 boot loader not included", "# 030000FC", code} + program.mid(0, 30)
                           + QList<QByteArray>{"; S0 DATA follows", data} + tables + QList<QByteArray>{end}, "\r\n", true},
    };
    for (const auto &g : good) {
        QByteArray file = lines(g.texts, {g.end});
        if (!g.lastEnded)
            file.chop(g.end.size());
        QTest::newRow(g.name) << file << QString() << mainRecordsRead(file);
    }

    // A data line of a program of 256 records whose start was damaged in other ways than by one bit:
    // refused at its line, not sent with its 16 bytes missing.
    QList<QByteArray> texts = QList<QByteArray>{code} + program.mid(0, 256) + QList<QByteArray>{end};
    const QString line100 = QStringLiteral("Mainプログラムのファイルが壊れています。\r\n100行目のレコードの種類が不正です。");
    for (const auto &[name, start] : {std::pair{"the S lost", QByteArray("2")}, std::pair{"the S a space", QByteArray(" 2")},
                                      std::pair{"S2 lost", QByteArray()}}) {
        QList<QByteArray> damaged = texts;
        damaged[99] = start + damaged[99].mid(2);
        QTest::newRow(name) << lines(damaged, {"\r\n"}) << line100 << QList<Placed>{};
    }
    // The identification's "S2" read as "S0", a count record after it that counts one record less
    // than there are: the damaged line is named.
    QTest::newRow("the identification's S2 read as S0, a count after it")
        << lines({head, "S0" + idLine.mid(2), aLine, bLine, record("S5", 2, 3, {}), end}, {"\r\n"})
        << QStringLiteral("Mainプログラムのファイルが壊れています。\r\n2行目のレコードの種類が不正です。") << QList<Placed>{};
    // A file in lower-case "s" holds no S2 record: no program.
    QList<QByteArray> lower;
    for (const QByteArray &line : QList<QByteArray>{code} + program.mid(0, 10) + QList<QByteArray>{end})
        lower.append(line.toLower());
    QTest::newRow("a file in lower-case s") << lines(lower, {"\r\n"}) << QStringLiteral("Mainプログラムではありません。") << QList<Placed>{};
}

// A firmware file through both roads the service engineer has, バージョンアップ(LAN経由) against the
// simulated device and バージョンアップ(カード経由) against the simulated card adapter: either both
// refuse it with the line to look at and send nothing, or both write exactly the image of its records,
// the device the whole window and the card its blocks. The card library asked directly refuses the
// same file as damaged.
void tst_frmCardLANTouroku::firmwareFileBothRoadsAlike()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, told);
    QFETCH(QList<Placed>, placed);
    const bool written = told.isEmpty();
    Rig r;
    CardSim card(r.f.app->path());
    card.insert('S');
    const QString hex = pickedFile(QStringLiteral("main.hex"), file);
    QVERIFY(!hex.isEmpty());

    // Over the LAN, from the top screen's version-up menu.
    QVERIFY(r.updateMainByLan());
    if (written) {
        QCOMPARE(r.texts(), QStringList{QStringLiteral("Mainプログラムを更新しますか？\r\n100 → 123")});
        QVERIFY(r.at(QStringLiteral("frmMain")));
        QCOMPARE(r.sim.mainProgram.size(), 196608);
        QVERIFY(r.sim.mainProgram == mainImage(placed, false));
    } else {
        r.lanSentNothing(told);
        if (QTest::currentTestFailed())
            return;
    }

    // To the card, from the same menu.
    r.f.boxes.clear();
    auto *zka = r.cardByVerUp(card);
    QVERIFY(zka);
    QVERIFY(r.find<QPushButton>("cmdAction")->isEnabled());
    r.find<QRadioButton>("optFileType_0")->setChecked(true);
    const auto before = card.adapter.stats();
    r.f.boxes.answerWherever(6);
    r.actOnCard(zka);
    card.transport.onPump = nullptr;
    const QString back = platform::appFile(QStringLiteral("main.bin"));
    const auto readTouroku = card.fn<ZkaReadTourokuFn>("zkaReadTouroku");
    if (written) {
        QCOMPARE(r.texts(), (QStringList{QStringLiteral("Mainプログラムを書き込みますか？\r\nMainプログラムバージョン：123"),
                                         QStringLiteral("プログラムデータの書き込みが完了しました。")}));
        QCOMPARE(r.find<QLabel>("lblCardMainVer")->text(), QStringLiteral("123"));
        QCOMPARE(readTouroku(OWNER_MAIN, QFile::encodeName(back).constData()), int(ZKA_OK));
        const QByteArray onCard = readAll(back);
        QCOMPARE(onCard.size(), mainImage(placed, true).size());
        QVERIFY(onCard == mainImage(placed, true));
    } else {
        QCOMPARE(r.texts(), QStringList{told});
        QCOMPARE(card.adapter.stats().erases, before.erases);
        QCOMPARE(card.adapter.stats().blockWrites, before.blockWrites);
        QCOMPARE(r.find<QLabel>("lblCardMainVer")->text(), QStringLiteral("---"));
        // The card library, handed the file itself, refuses it as damaged and leaves the card; a
        // file without S2 records gives it no data to write.
        const bool damaged = told.contains(QStringLiteral("壊れています"));
        QCOMPARE(card.fn<ZkaWriteTourokuFn>("zkaWriteTouroku")(OWNER_MAIN, QFile::encodeName(hex).constData()),
                 int(damaged ? ZKA_ERR_FILE_FORMAT : ZKA_OK));
        if (damaged) {
            QCOMPARE(card.adapter.stats().erases, before.erases);
            QCOMPARE(card.adapter.stats().blockWrites, before.blockWrites);
        }
        QCOMPARE(readTouroku(OWNER_MAIN, QFile::encodeName(back).constData()), int(ZKA_ERR_NO_AREA));
    }
    common::setPickerHandler({});
}

void tst_frmCardLANTouroku::cardWritesTheFileAsChecked_data()
{
    // What becomes of the chosen file on disk while the operator is asked.
    QTest::addColumn<QByteArray>("replacement"); // empty: the file is removed
    const QByteArray other = "S0030000FC\r\n" + s2(0xF90000, QByteArray("\x02\x00\x00", 3) + "ZEZ9286-MAIN")
                             + s2(0xF94000, QByteArray(16, '\x3C')) + "S804000000FB\r\n";
    QByteArray damaged = other;
    damaged[damaged.indexOf("S2", 12) + 12] = 'G';
    QTest::newRow("another program") << other;
    QTest::newRow("a damaged file") << damaged;
    QTest::newRow("removed") << QByteArray();
}

// The card gets the program the loader checked and the operator agreed to: a chosen file replaced
// or removed between the check and the answer to the question changes nothing on the card, and the
// copy handed to the card library is gone once the write is over.
void tst_frmCardLANTouroku::cardWritesTheFileAsChecked()
{
    QFETCH(QByteArray, replacement);
    Rig r;
    CardSim card(r.f.app->path());
    card.insert('S');
    // Version 1.1.0: identification, and 16 bytes 0x55 at 0x100 in the window.
    const QString hex = pickedFile(QStringLiteral("main.hex"), program(0xF90000, "ZEZ9286-MAIN", QByteArray("\x01\x01\x00", 3)));
    QVERIFY(!hex.isEmpty());
    QByteArray checked(16384, '\xFF');
    checked.replace(0, 15, QByteArray("\x01\x01\x00", 3) + "ZEZ9286-MAIN");
    checked.replace(0x100, 16, QByteArray(16, '\x55'));

    auto *zka = r.cardByVerUp(card);
    QVERIFY(zka);
    QVERIFY(r.find<QPushButton>("cmdAction")->isEnabled());
    r.find<QRadioButton>("optFileType_0")->setChecked(true);

    // The operator answers はい to the question; before the answer the file changes on disk.
    const platform::msgbox::Handler answering = platform::msgbox::handler();
    bool changed = false;
    platform::msgbox::setHandler([&](const platform::msgbox::Request &req) {
        if (req.text.startsWith(QStringLiteral("Mainプログラムを書き込みますか？"))) {
            QFile::remove(hex);
            if (!replacement.isEmpty()) {
                QFile f(hex);
                changed = f.open(QIODevice::WriteOnly) && f.write(replacement) == replacement.size();
            } else {
                changed = !QFile::exists(hex);
            }
        }
        return answering(req);
    });
    r.f.boxes.answer(6);
    r.actOnCard(zka);
    platform::msgbox::setHandler(answering);
    card.transport.onPump = nullptr;
    QVERIFY(changed);

    QCOMPARE(r.texts(), (QStringList{QStringLiteral("Mainプログラムを書き込みますか？\r\nMainプログラムバージョン：110"),
                                     QStringLiteral("プログラムデータの書き込みが完了しました。")}));
    QCOMPARE(r.find<QLabel>("lblCardMainVer")->text(), QStringLiteral("110"));
    const QString back = platform::appFile(QStringLiteral("main.bin"));
    QCOMPARE(card.fn<ZkaReadTourokuFn>("zkaReadTouroku")(OWNER_MAIN, QFile::encodeName(back).constData()), int(ZKA_OK));
    const QByteArray onCard = readAll(back);
    QCOMPARE(onCard.size(), checked.size());
    QVERIFY(onCard == checked);
    // The chosen file is as the operator left it; Work holds no copy of it.
    QCOMPARE(readAll(hex), replacement);
    QCOMPARE(QDir(platform::appFile(QStringLiteral("Work"))).entryList(QDir::Files), QStringList{QStringLiteral("Prg.bin")});
    common::setPickerHandler({});
}

// A firmware write to the card killed mid-way leaves its copy of the program (and Prg.bin) in
// Work. A start of the program while that write is still alive leaves them alone; the start after
// the writer was killed removes them, and nothing else: files in Work under other names, a copy
// in another program folder.
void tst_frmCardLANTouroku::aKilledCardWriteLeavesNothingAfterTheNextStart()
{
    Rig r;
    CardSim card(r.f.app->path());
    card.insert('S');
    const QString hex = pickedFile(QStringLiteral("main.hex"), program(0xF90000, "ZEZ9286-MAIN", QByteArray("\x01\x01\x00", 3)));
    QVERIFY(!hex.isEmpty());
    auto *zka = r.cardByVerUp(card);
    QVERIFY(zka);
    r.find<QRadioButton>("optFileType_0")->setChecked(true);
    r.f.boxes.answer(6);

    // Each a name a copy does not have: five and seven characters, another extension, a character
    // that is no letter or digit, a small letter at the start.
    const QStringList others = {QStringLiteral("Prg-ABCDE.hex"), QStringLiteral("Prg-ABCDEFG.hex"), QStringLiteral("Prg-ABCDEF.bin"),
                                QStringLiteral("Prg-ABC_EF.hex"), QStringLiteral("prg-ABCDEF.hex")};
    const QDir work(platform::appFile(QStringLiteral("Work")));
    for (const QString &name : others)
        QVERIFY(QFile(work.filePath(name)).open(QIODevice::WriteOnly));
    QTemporaryDir otherFolder;
    const QString otherCopy = otherFolder.filePath(QStringLiteral("Work/Prg-ABCDEF.hex"));
    QVERIFY(QDir().mkpath(QFileInfo(otherCopy).path()) && QFile(otherCopy).open(QIODevice::WriteOnly));

    // The write, in a process of its own that stops itself in the middle of the card's write: its
    // area map written, the program's block not yet.
    const pid_t writer = ::fork();
    QVERIFY(writer >= 0);
    if (writer == 0) {
        int pumps = 0;
        card.transport.onPump = [zka, &pumps] {
            if (zka->Status() == lanlink::ZKA_WRITE && ++pumps == 2)
                ::raise(SIGSTOP);
            zka->tmrStatusWatch_Timer();
        };
        r.actOnCard(zka);
        ::_exit(3); // the write ended without stopping
    }
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{writer};
    int status = 0;
    QVERIFY(QTest::qWaitFor([&] { return ::waitpid(writer, &status, WNOHANG | WUNTRACED) == writer; }, testsupport::waitBoundMs(60000)));
    QVERIFY2(WIFSTOPPED(status), "the write ended before it was stopped");

    const QRegularExpression copyName(QStringLiteral("^Prg-[A-Za-z0-9]{6}\\.hex$"));
    const QStringList midWrite = work.entryList(QDir::Files, QDir::Name);
    QCOMPARE(midWrite.filter(copyName).size(), 1);
    QStringList expected = others + midWrite.filter(copyName) + QStringList{QStringLiteral("Prg.bin")};
    expected.sort();
    QCOMPARE(midWrite, expected);

    // The real program started on this folder, as far as its top screen, then ended.
    const auto start = [&]() -> QByteArray {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUD9286_APP_PATH"), r.f.app->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("rud.shell.startup.debug=true"));
        p.setProcessEnvironment(env);
        QByteArray log;
        connect(&p, &QProcess::readyReadStandardError, this, [&] { log += p.readAllStandardError(); });
        p.start(QStringLiteral(RUD_APP_DIR_PATH "/RUD-9286PC"), {});
        const bool started = p.waitForStarted()
                             && QTest::qWaitFor([&] { return log.contains("start-up done") || p.state() == QProcess::NotRunning; },
                                                testsupport::waitBoundMs(60000))
                             && p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished();
        return started ? QByteArray() : "no start-up:\n" + log + p.readAllStandardError();
    };
    QByteArray failed = start();
    QVERIFY2(failed.isEmpty(), failed.constData());
    QCOMPARE(work.entryList(QDir::Files, QDir::Name), midWrite);

    QVERIFY(::kill(writer, SIGKILL) == 0);
    QVERIFY(::waitpid(writer, &status, 0) == writer);
    reaper.pid = 0;
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QCOMPARE(work.entryList(QDir::Files, QDir::Name), midWrite);

    failed = start();
    QVERIFY2(failed.isEmpty(), failed.constData());
    expected = others;
    expected.sort();
    QCOMPARE(work.entryList(QDir::Files, QDir::Name), expected);
    QVERIFY(QFileInfo::exists(otherCopy));

    // A Prg.bin without a killed write's copy is what debug mode and the remote screen keep: it stays.
    QVERIFY(QFile(work.filePath(QStringLiteral("Prg.bin"))).open(QIODevice::WriteOnly));
    failed = start();
    QVERIFY2(failed.isEmpty(), failed.constData());
    expected.append(QStringLiteral("Prg.bin"));
    expected.sort();
    QCOMPARE(work.entryList(QDir::Files, QDir::Name), expected);
}

void tst_frmCardLANTouroku::adapterPictureOnEmptyGround_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("card read") << 0;
    QTest::newRow("card write") << 1;
    QTest::newRow("firmware by card") << 2;
}

// The adapter's picture beside the card frame's caption lies on empty ground: with the picture
// taken away, nothing is drawn where it was or within two pixels of it (no caption character, no
// frame border); and it sits level with the caption.
void tst_frmCardLANTouroku::adapterPictureOnEmptyGround()
{
    QFETCH(int, mode);
    Rig r;
    r.f.showTop();
    r.f.frame->changeForm(QStringLiteral("frmCardLANTouroku"), nullptr, screens::ScreenArgs{.cardLANMode = mode});
    QVERIFY(r.screen());
    QCoreApplication::sendPostedEvents();
    auto *pic = r.find<QLabel>("picZKA");
    QVERIFY(pic->isVisible());
    QVERIFY(!pic->pixmap().isNull());
    auto *card = r.find<QGroupBox>(mode == 2 ? "fraCardInfoProg" : "fraCardInfo");
    const int captionTop = card->mapTo(r.screen(), QPoint(0, 0)).y();
    QVERIFY(pic->geometry().center().y() >= captionTop);
    QVERIFY(pic->geometry().center().y() <= captionTop + card->fontMetrics().height());
    r.f.shot(QStringLiteral("cardlan_adapter_mode%1").arg(mode), r.screen());
    const QRect around = pic->geometry().adjusted(-2, -2, 2, 2);
    pic->hide();
    const QImage bare = r.screen()->grab().toImage();
    pic->show();
    const QRgb ground = r.screen()->palette().color(QPalette::Window).rgb();
    int drawn = 0;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            if (bare.rect().contains(x, y) && bare.pixel(x, y) != ground)
                ++drawn;
    QCOMPARE(drawn, 0);
}

void tst_frmCardLANTouroku::connectDialogChoosesAndRemembers()
{
    Rig r;
    testsupport::MsgBoxResponder &boxes = r.f.boxes;
    gclsIVRList = std::make_unique<IVRListClass>();
    gclsIVRList->AddIVRInfo({0, "001", "一号", 1, "192.168.1.10", 60060, 0});
    gclsIVRList->AddIVRInfo({0, "002", "", 1, "192.168.1.11", 60061, 0});
    gclsIVRList->AddIVRInfo({0, "003", "三号", 0, "192.168.1.12", 60062, 0});
    gfnfWriteIni(kSettingFile, QStringLiteral("DefaultConnect"), QStringLiteral("Index"), QStringLiteral("2"));
    QStringList offered;
    testsupport::CloseDialogHelper ok(QStringLiteral("cmdOK"), [&](QWidget *d) {
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("cmbIVRList"));
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        QCOMPARE(combo->currentText(), QStringLiteral("192.168.1.11"));
        if (qEnvironmentVariableIsSet("RUD_GRAB"))
            d->grab().save(QStringLiteral("/tmp/cardlan-connect.png"));
    });
    const auto target = devices::runConnectIVR(nullptr, QStringLiteral("frmCardLANTouroku"));
    QVERIFY(ok.clicked());
    QCOMPARE(offered, (QStringList{"一号", "192.168.1.11"}));
    QVERIFY(target);
    QCOMPARE(target->ipAddress, QStringLiteral("192.168.1.11"));
    QCOMPARE(target->port, 60061);
    QCOMPARE(target->ivrNo, QStringLiteral("002"));
    QCOMPARE(gfnsReadIni(kSettingFile, QStringLiteral("DefaultConnect"), QStringLiteral("Index"), QString()), QStringLiteral("2"));

    // No close, minimise or maximise box, and Esc bound to nothing: only キャンセル leaves.
    bool stayed = false;
    testsupport::CloseDialogHelper cancel(QStringLiteral("cmdCancel"), [&](QWidget *d) {
        const Qt::WindowFlags flags = d->windowFlags();
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        QTest::keyClick(d->findChild<QComboBox *>(QStringLiteral("cmbIVRList")), Qt::Key_Escape);
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(!testsupport::closeFromWindowManager(d));
        stayed = d->isVisible();
    });
    QVERIFY(!devices::runConnectIVR(nullptr, QStringLiteral("frmCardLANTouroku")));
    QVERIFY(cancel.clicked());
    QVERIFY(stayed);
    QCOMPARE(gfnsReadIni(kSettingFile, QStringLiteral("DefaultConnect"), QStringLiteral("Index"), QString()), QStringLiteral("2"));

    // No LAN device: the message, and nothing opens.
    QVERIFY(gclsIVRList->DeleteIVRInfo(1));
    QVERIFY(gclsIVRList->DeleteIVRInfo(2));
    QVERIFY(!devices::runConnectIVR(nullptr, QStringLiteral("frmCardLANTouroku")));
    QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("接続先の登録がありません。")));
    gclsIVRList.reset();
}

// The timers of the automatic write test measure their waits on the tick clock; the test looks
// in their place, as their next timeout would.
void pollTimer(const Rig &r, const char *name)
{
    auto *t = r.f.frame->currentScreen()->findChild<QTimer *>(QLatin1String(name));
    if (t && t->isActive())
        QMetaObject::invokeMethod(t, "timeout");
    ShellFixture::settle();
}

// Debug mode: the edit menu opens the transfer screen for the default device every 10 s, the
// screen writes the working data 5 s after it is ready; no box is shown, a link error is counted,
// and the test goes on until it is stopped.
void tst_frmCardLANTouroku::automaticWriteTestRepeatsUntilStopped()
{
    Rig r;
    gfDebugMode = true;
    gclsIVRList = std::make_unique<IVRListClass>();
    QVERIFY(gclsIVRList->AddIVRInfo({0, "009", "other", 1, "127.0.0.9", 1, 0}));
    QVERIFY(gclsIVRList->AddIVRInfo({0, "001", "SIM", 1, "127.0.0.1", r.sim.port(), 0}));
    gfnfWriteIni(kSettingFile, QStringLiteral("DefaultConnect"), QStringLiteral("Index"), QStringLiteral("2"));
    r.editMenu();
    auto *toggle = r.find<QPushButton>("cmdAutoSendTest");
    QVERIFY(toggle && toggle->isVisible());
    QCOMPARE(toggle->text(), QStringLiteral("自動送信テスト開始"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(gfAutoSendTest);
    QCOMPARE(toggle->text(), QStringLiteral("自動送信テスト停止"));
    QCOMPARE(r.f.frame->statusPanelText(2), QStringLiteral("0 / 0"));
    grab(r, "autosend-editmenu");
    gfDataChanged = true;

    // Each round: 10 s on the edit menu, then the screen, ready, written 5 s after it loaded.
    auto round = [&](int writes) {
        r.clock += 9800;
        pollTimer(r, "tmrAutoSend");
        QCOMPARE(r.f.current(), QStringLiteral("frmEditMenu"));
        r.clock += 200;
        pollTimer(r, "tmrAutoSend");
        QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
        QCOMPARE(r.screen()->mode(), 4);
        QCOMPARE(r.screen()->IPAddress, QStringLiteral("127.0.0.1"));
        const qint64 loaded = r.clock;
        QVERIFY(r.ready());
        QVERIFY(r.clock - loaded < 5000);
        r.clock = loaded + 4999;
        pollTimer(r, "Timer1");
        QCOMPARE(r.sim.receivedCount(lanlink::CMD_SEND_TDATA), writes - 1);
        r.clock = loaded + 5000;
        pollTimer(r, "Timer1");
        QVERIFY(r.at(QStringLiteral("frmEditMenu")));
        QCOMPARE(r.sim.receivedCount(lanlink::CMD_SEND_TDATA), writes);
    };
    round(1);
    QCOMPARE(r.sim.image, packed(QStringLiteral("SIMULATOR")));
    QVERIFY(!gfDataChanged);
    round(2);
    QCOMPARE(r.f.frame->statusPanelText(2), QStringLiteral("2 / 0"));
    QVERIFY2(r.texts().isEmpty(), qPrintable(r.texts().join('|')));

    // A link error is counted, not shown, and the test goes on.
    r.sim.addRule({lanlink::CMD_CONNECT, 0, devicesim::Fault::Refuse, 0xF2, 3, 1});
    r.clock += 10000;
    pollTimer(r, "tmrAutoSend");
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QVERIFY2(r.texts().isEmpty(), qPrintable(r.texts().join('|')));
    QCOMPARE(giAutoSendDone, 1);
    QCOMPARE(r.f.frame->statusPanelText(2), QStringLiteral("3 / 1"));
    round(3);

    // Stopped: the edit menu stays, and a write by hand has no test timer.
    QTest::mouseClick(r.find<QPushButton>("cmdAutoSendTest"), Qt::LeftButton);
    QVERIFY(!gfAutoSendTest);
    r.clock += 20000;
    pollTimer(r, "tmrAutoSend");
    QCOMPARE(r.f.current(), QStringLiteral("frmEditMenu"));
    r.openLan(4);
    QVERIFY(r.ready());
    QVERIFY(!r.screen()->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    gfDebugMode = false;
}

void tst_frmCardLANTouroku::connectionTest_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("line");
    QTest::newRow("reachable") << "ok" << "接続に成功しました。";
    QTest::newRow("other number") << "ivrno" << "装置番号が違います。入力内容：001　接続先：002";
    QTest::newRow("refused") << "refused" << "接続が拒否されました。";
    QTest::newRow("busy") << "busy" << "接続が成功しました。";
    QTest::newRow("silent") << "silent" << "接続できません。";
}

void tst_frmCardLANTouroku::connectionTest()
{
    QFETCH(QString, how);
    QFETCH(QString, line);
    Rig r;
    gfServiceMode = true;
    quint16 port = r.sim.port();
    if (how == QLatin1String("ivrno"))
        r.sim.info.ivrNo = "002";
    else if (how == QLatin1String("busy"))
        r.sim.addRule({lanlink::CMD_CONNECT, 0, devicesim::Fault::Refuse, 0xF2, 3, 1});
    else if (how == QLatin1String("silent"))
        r.sim.addRule({lanlink::CMD_CONNECT, 0, devicesim::Fault::Silent, 0, 3, -1});
    else if (how == QLatin1String("refused"))
        r.sim.close();
    gclsIVRList = std::make_unique<IVRListClass>();
    gclsIVRList->AddIVRInfo({0, "001", "SIM", 1, "127.0.0.1", port, 0});
    r.f.frame->changeForm(QStringLiteral("frmIVRList"), nullptr);
    QWidget *w = r.f.frame->currentScreen();
    auto *button = w->findChild<QPushButton *>(QStringLiteral("cmdConnectionTest"));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    auto *test = w->findChild<devices::LanConnectionTest *>();
    QVERIFY(test);
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("cmdClose"))->isEnabled());
    auto *log = w->findChild<QPlainTextEdit *>(QStringLiteral("txtResultLog"));
    QElapsedTimer guard;
    guard.start();
    for (int i = 0; i < 400 && guard.elapsed() < testsupport::waitBoundMs(60000) && !(button->isEnabled() && log->toPlainText().contains('\n')); ++i) {
        auto *ctl = test->sckLAN();
        QElapsedTimer t;
        t.start();
        while (ctl->awaitingAnswer() && ctl->socket()->state() == lanlink::LinkSocket::Connected && ctl->socket()->bytesAvailable() == 0
               && t.elapsed() < testsupport::waitBoundMs(50))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        r.clock += lanlink::kTickIntervalMs;
        ctl->tick();
        QCoreApplication::processEvents();
    }
    const QStringList lines = log->toPlainText().split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("\"127.0.0.1\"に接続しています..."));
    QCOMPARE(lines.value(1), line);
    QCOMPARE(lines.size(), 2);
    QVERIFY(button->isEnabled());
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("cmdClose"))->isEnabled());
    QVERIFY(r.texts().isEmpty());
    r.f.frame->changeForm(QStringLiteral("frmMain"), nullptr);
    ShellFixture::settle();
    gclsIVRList.reset();
    gfServiceMode = false;
}

// Tried as a new user would: register the simulated device in the device list, make new data with
// a destination, write it to the device, start again, read it back and find the destination.
void tst_frmCardLANTouroku::newUserWritesAndReadsBack()
{
    Rig r;
    shell::setConnectDialog(&devices::runConnectIVR);
    gclsIVRList = std::make_unique<IVRListClass>();
    devices::registerIVRListScreen();
    gfServiceMode = true;
    r.f.showTop();
    r.f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuSetting_IVRList"))->trigger();
    QWidget *w = r.f.frame->currentScreen();
    auto type = [&](const char *name, const QString &text) {
        auto *box = w->findChild<QLineEdit *>(QLatin1String(name));
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        box->insert(text);
    };
    type("txtIVRNo", QStringLiteral("001"));
    type("txtIVRName", QStringLiteral("シミュレータ"));
    auto *lan = w->findChild<QCheckBox *>(QStringLiteral("chkLANUse"));
    if (!lan->isChecked())
        QTest::mouseClick(lan, Qt::LeftButton, {}, QPoint(5, lan->height() / 2));
    for (int i = 0; i < 4; ++i)
        type(qPrintable(QStringLiteral("txtIP%1").arg(i)), QStringList{"127", "0", "0", "1"}.at(i));
    type("txtPort", QString::number(r.sim.port()));
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdSet")), Qt::LeftButton);
    QVERIFY2(r.texts().isEmpty(), qPrintable(r.texts().join('|')));
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdClose")), Qt::LeftButton);
    ShellFixture::settle();
    QCOMPARE(r.f.current(), QStringLiteral("frmMain"));

    // New data with one destination.
    QTest::mouseClick(r.f.find<QToolButton>("cmdNew"), Qt::LeftButton);
    {
        registration::TransListClass list;
        QVERIFY(registration::isListNumber(list.TransSet({QStringLiteral("営業部"), QStringLiteral("0355551234"), 0}, 1)));
    }
    testsupport::CloseDialogHelper pick(QStringLiteral("cmdOK"));
    QTest::mouseClick(r.f.find<QToolButton>("cmdSaveIVR"), Qt::LeftButton);
    QVERIFY(pick.clicked());
    QCOMPARE(r.f.current(), QStringLiteral("frmCardLANTouroku"));
    QVERIFY(r.writeAs(QStringLiteral("NEWUSER")));

    // Start again: fresh data, then read the device.
    r.f.showTop();
    QVERIFY(gfnfCreateWorkDB());
    QVERIFY(destinations().isEmpty());
    testsupport::CloseDialogHelper pick2(QStringLiteral("cmdOK"));
    QTest::mouseClick(r.f.find<QToolButton>("cmdEditIVR"), Qt::LeftButton);
    QVERIFY(pick2.clicked());
    QVERIFY(r.ready());
    QCOMPARE(r.find<QLabel>("lblIVRName")->text(), QStringLiteral("シミュレータ"));
    grab(r, "lan-read");
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    QCOMPARE(destinations(), QStringList{QStringLiteral("1:営業部/0355551234")});
    gclsIVRList.reset();
    gfServiceMode = false;
}

// A new user makes a weekday schedule with a lunch break, copies it onto Saturday, writes the
// data to the device and reads it back: both schedules are there.
void tst_frmCardLANTouroku::newUserSchedulesGoToTheDeviceAndBack()
{
    Rig r;
    registerPatternScreens();
    r.editMenu();
    {
        // The annual timer, selection transfer and hold switched on; neither kind registered yet.
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        QVERIFY(db->execute(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = 1, fldSentakuUse = 1, fldCSUse = 1, fldTimerUse = 1")));
        gsbCloseDB(db);
    }
    r.f.frame->changeForm(QStringLiteral("frmEditMenu"), nullptr);
    ShellFixture::settle();
    QTest::mouseClick(r.f.find<QToolButton>("cmdSchedule"), Qt::LeftButton);
    ShellFixture::settle();
    QCOMPARE(r.f.current(), QStringLiteral("frmPattern"));
    QWidget *w = r.f.frame->currentScreen();
    const auto click = [w](const char *name) {
        QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
        ShellFixture::settle();
    };
    click("optPattern2");
    const auto band = [&](int h0, int h1, int entry) {
        w->findChild<UcNumeric *>(QStringLiteral("unmHour0"))->setValue(h0);
        w->findChild<UcNumeric *>(QStringLiteral("unmHour1"))->setValue(h1);
        auto *mode = w->findChild<QComboBox *>(QStringLiteral("cboAnsMode"));
        mode->setCurrentIndex(entry);
        emit mode->activated(entry);
        r.f.boxes.answer(platform::msgbox::IdYes); // not registered yet: store it all the same
        click("cmdSet");
    };
    band(8, 17, 1);
    band(12, 13, 5);
    QCOMPARE(r.texts(), QStringList(2, QStringLiteral("登録がない動作モードです。このまま登録しますか？")));
    const QVector<DayStep> lunch{{8 * 60, 1}, {12 * 60, 176}, {13 * 60, 1}, {17 * 60, 0}};

    // The overview: Monday's chart dragged onto Saturday's, then back.
    bool copied = false;
    QTimer::singleShot(0, [&copied] {
        auto *dialog = qobject_cast<frmPatternCopy *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *mon = dialog->findChild<QWidget *>(QStringLiteral("picPattern2"));
        auto *sat = dialog->findChild<QWidget *>(QStringLiteral("picPattern7"));
        QTest::mousePress(mon, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(mon, Qt::LeftButton, {}, mon->mapFromGlobal(sat->mapToGlobal(QPoint(sat->width() / 2, sat->height() / 2))));
        copied = dialog->copied();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdBack")), Qt::LeftButton);
    });
    click("cmdcopy1");
    QVERIFY(copied);

    // 印刷 on a machine without a printer: the dialog offers the PDF file, and the file is asked for.
    print::setPrinterCatalog({[] { return QList<print::PrinterEntry>{}; }, [] { return QString(); }, {}});
    testsupport::PickerResponder pickers;
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("月曜日.pdf"));
    pickers.answer(pdf);
    {
        testsupport::CloseDialogHelper go(QStringLiteral("cmdPrint"), [](QWidget *d) {
            QCOMPARE(d->findChild<QComboBox *>(QStringLiteral("cboPrinter"))->currentText(), QStringLiteral("PDFファイルに出力"));
            QTest::mouseClick(d->findChild<QRadioButton *>(QStringLiteral("optObject_1")), Qt::LeftButton); // every weekday
        });
        click("cmdPrint");
        QVERIFY(go.clicked());
    }
    print::setPrinterCatalog({});
    QVERIFY(QFileInfo(pdf).size() > 1000);
    if (qEnvironmentVariableIsSet("RUD_GRAB")) {
        QFile::remove(QStringLiteral("/tmp/cardlan-schedule.pdf"));
        QFile::copy(pdf, QStringLiteral("/tmp/cardlan-schedule.pdf"));
    }
    // Monday's page holds the lunch break (extracted CJK may come back in compatibility forms).
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    QVERIFY2(printed.contains(QStringLiteral("月曜日スケジュール")) && printed.contains(QStringLiteral("12:00 13:00 e お待たせ")), qPrintable(printed));
    click("cmdBack");
    QCOMPARE(r.f.current(), QStringLiteral("frmEditMenu"));

    // 保存 as "大阪テスト" where "大阪テスト.ivd" exists: the file that would be replaced is asked about.
    const QString existing = out.filePath(QStringLiteral("大阪テスト.ivd"));
    QVERIFY(QFile::copy(platform::appFile(QStringLiteral("Regist.dat")), existing));
    shell::setSaveIvdPicker([&out](QWidget *, const QString &, const QString &) { return out.filePath(QStringLiteral("大阪テスト")); });
    r.f.boxes.answer(platform::msgbox::IdYes);
    QTest::mouseClick(r.f.find<QToolButton>("cmdSaveFile"), Qt::LeftButton);
    shell::setSaveIvdPicker({});
    QCOMPARE(r.texts().last(), QStringLiteral("大阪テスト.ivd は既に存在します。\n上書きしますか？"));
    QCOMPARE(r.find<QLabel>("lblFileName")->text(), QStringLiteral("大阪テスト"));
    {
        auto saved = platform::Database::open(existing, testsupport::testDbPassword());
        QVERIFY(saved);
        QCOMPARE(readDaySteps(*saved, 2), lunch);
    }

    r.openLan(4);
    QVERIFY(r.writeAs(QStringLiteral("SCHEDULE")));

    // Fresh data, then read the device.
    r.f.showTop();
    QVERIFY(gfnfCreateWorkDB());
    QTest::mouseClick(r.f.find<QToolButton>("cmdEditIVR"), Qt::LeftButton);
    QVERIFY(r.ready());
    QTest::mouseClick(r.find<QPushButton>("cmdAction"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmEditMenu")));
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    QCOMPARE(readDaySteps(*db, 2), lunch);
    QCOMPARE(readDaySteps(*db, 7), lunch);
    gsbCloseDB(db);
}

QTEST_MAIN(tst_frmCardLANTouroku)
#include "tst_frmCardLANTouroku.moc"
