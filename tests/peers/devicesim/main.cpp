// devicesim: the simulated device on its own, for trying the programs without a device.
#include "DeviceSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>

// Sets up one DeviceSim from the command line, starts it listening and then runs the event loop.
// The image goes in first because storing it also rewrites part of the device information; the
// number, mode, tallies, alarm and delay are set after it. Everything is in place before listen,
// so the first client already sees the finished state. A bad image or device number ends the
// program with 2, a bad or unavailable port with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devicesim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated RUD-9286 device on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port (0: any free port)."), QStringLiteral("N"), QStringLiteral("60060"));
    const QCommandLineOption imageOpt(QStringLiteral("image"), QStringLiteral("Registration image of 65536 bytes."), QStringLiteral("FILE"));
    const QCommandLineOption ivrNoOpt(QStringLiteral("ivrno"), QStringLiteral("Device number (3 digits)."), QStringLiteral("NNN"), QStringLiteral("001"));
    const QCommandLineOption modeOpt(QStringLiteral("mode"), QStringLiteral("Operation mode code."), QStringLiteral("CODE"), QStringLiteral("0"));
    const QCommandLineOption noTalliesOpt(QStringLiteral("no-tallies"),
                                          QStringLiteral("Start without tallies, the temporary tally included (the registration-present "
                                                         "byte, which also tells that a temporary tally can be made, is 0)."));
    const QCommandLineOption closeOpt(QStringLiteral("ask-close"), QStringLiteral("Ask the PC to close every connection."));
    const QCommandLineOption demoOpt(QStringLiteral("monitor-demo"),
                                     QStringLiteral("Change line states, counts and the alarm word every few seconds."));
    const QCommandLineOption alarmOpt(QStringLiteral("alarm"), QStringLiteral("Alarm word reported from the start."), QStringLiteral("WORD"),
                                      QStringLiteral("0"));
    const QCommandLineOption delayOpt(QStringLiteral("delay"), QStringLiteral("Hold every answer this long, as a slow line does."),
                                      QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOptions({portOpt, imageOpt, ivrNoOpt, modeOpt, noTalliesOpt, closeOpt, demoOpt, alarmOpt, delayOpt});
    parser.process(app);

    QTextStream err(stderr);
    devicesim::DeviceSim sim;
    if (parser.isSet(imageOpt)) {
        QFile f(parser.value(imageOpt));
        if (!f.open(QIODevice::ReadOnly)) {
            err << "devicesim: cannot read " << f.fileName() << "\n";
            return 2;
        }
        const QByteArray image = f.readAll();
        if (image.size() != devicesim::kImageSize) {
            err << "devicesim: " << f.fileName() << " is not a 65536-byte registration image\n";
            return 2;
        }
        // Goes through storeImage instead of assigning sim.image, so that the reported file name
        // and times are those of this image and not the built-in defaults.
        sim.storeImage(image);
    }
    const QString ivrNo = parser.value(ivrNoOpt);
    // Counts characters before the conversion; toLatin1 yields one byte for each, which gives the
    // three bytes that info.ivrNo must hold.
    if (ivrNo.size() != 3) {
        err << "devicesim: --ivrno takes three characters\n";
        return 2;
    }
    sim.info.ivrNo = ivrNo.toLatin1();
    sim.info.actMode = static_cast<quint8>(parser.value(modeOpt).toUInt());
    sim.info.closeFlag = parser.isSet(closeOpt);
    if (!parser.isSet(noTalliesOpt)) {
        // Tallies of yesterday that the programs can make books from; a given image keeps its own
        // tally information block.
        sim.tallies = devicesim::sampleTallies(QDate::currentDate().addDays(-1));
        // The block carries the device number, so this has to come after info.ivrNo is set.
        if (!parser.isSet(imageOpt))
            devicesim::putSampleTallyInfo(sim.image, sim.info.ivrNo);
    } else {
        // The device reports a temporary tally by its registration-present byte.
        sim.info.fileExists = 0;
    }
    // Gives the 24 lines the ranks 1 to 24 in order: index 0 gets 1, index 23 gets 24.
    for (int k = 0; k < 24; ++k)
        sim.info.arrivalRank[static_cast<size_t>(k)] = static_cast<quint8>(k + 1);
    // Base 0 takes the base from the prefix: 0x10 is read as 16, 010 as 8 and 16 as 16. Text that
    // is no number gives 0.
    sim.info.alarm = parser.value(alarmOpt).toUInt(nullptr, 0);
    if (parser.isSet(demoOpt))
        sim.scriptMonitorDemo(15); // a keep-alive every 200 ms: three seconds a step
    // The last field is the rule's delayMs. Zero, a negative value or text that is no number adds
    // no rule, so answers go out at once.
    if (const int delay = parser.value(delayOpt).toInt(); delay > 0)
        sim.addRule({0, 0, devicesim::Fault::Delay, 0, 3, -1, delay});
    bool ok = false;
    const uint port = parser.value(portOpt).toUInt(&ok);
    // Without ok, a mistyped port would read as 0 and pick any free port. The range test must
    // precede the cast for the same reason: 65536 would be cut to 0.
    if (!ok || port > 65535 || !sim.listen(static_cast<quint16>(port))) {
        err << "devicesim: cannot listen on 127.0.0.1:" << parser.value(portOpt) << "\n";
        return 1;
    }
    // Prints the port really taken, which differs from the option when that is 0. The endl
    // flushes, so a parent process reading through a pipe gets the line at once; startProgram in
    // the tests relies on this wording and on the port standing last.
    QTextStream(stdout) << "devicesim listening on 127.0.0.1:" << sim.port() << Qt::endl;
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
