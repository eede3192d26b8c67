// modemsim: the simulated remote modem (and the device behind it) on its own.
#include "DeviceSim.h"
#include "ModemSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>

// Sets the simulator up completely before listen(), so the first connection already meets the
// chosen code, image and close flag. Returns 2 for an image file that cannot be used and 1 when
// the port cannot be.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modemsim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated RUD-9286 remote modem on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port (0: any free port)."), QStringLiteral("N"), QStringLiteral("60061"));
    const QCommandLineOption codeOpt(QStringLiteral("code"), QStringLiteral("The device's remote open code (empty: any)."), QStringLiteral("DIGITS"), QString());
    const QCommandLineOption imageOpt(QStringLiteral("image"), QStringLiteral("Registration image of 65536 bytes."), QStringLiteral("FILE"));
    const QCommandLineOption closeOpt(QStringLiteral("ask-close"), QStringLiteral("Ask the PC to close in every answer."));
    parser.addOptions({portOpt, codeOpt, imageOpt, closeOpt});
    parser.process(app);

    QTextStream err(stderr);
    modemsim::ModemSim sim;
    sim.openCode = parser.value(codeOpt);
    // Stands unless an image file is given, so the simulator can serve a receive without any
    // options.
    sim.image = devicesim::defaultImage();
    if (parser.isSet(imageOpt)) {
        QFile f(parser.value(imageOpt));
        if (!f.open(QIODevice::ReadOnly)) {
            err << "modemsim: cannot read " << f.fileName() << "\n";
            return 2;
        }
        sim.image = f.readAll();
        // ModemSim answers 0xA1 with 0xF6 for any other size, so a wrong file is turned down here
        // at the start rather than at the first receive.
        if (sim.image.size() != modemsim::kImageSize) {
            err << "modemsim: " << f.fileName() << " is not a 65536-byte registration image\n";
            return 2;
        }
    }
    sim.info.closeFlag = parser.isSet(closeOpt);
    bool ok = false;
    // Text that is no number clears ok. The range check must precede the cast to 16 bits, which
    // would turn 70000 into 4464.
    const uint port = parser.value(portOpt).toUInt(&ok);
    if (!ok || port > 65535 || !sim.listen(static_cast<quint16>(port))) {
        err << "modemsim: cannot listen on 127.0.0.1:" << parser.value(portOpt) << "\n";
        return 1;
    }
    // Prints the port from sim.port(), which matters when 0 was asked for; Qt::endl flushes, so a
    // process reading the pipe sees the line at once.
    QTextStream(stdout) << "modemsim listening on 127.0.0.1:" << sim.port() << Qt::endl;
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
