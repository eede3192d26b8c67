#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "FrameServer.h"

#include <array>
#include <optional>

class QTcpServer;
class QTcpSocket;

// The simulated remote modem: a TCP server on the loopback address that speaks the modem's
// side of the remote link ("RUD-9286 RMT") and stands for the device behind it. Runs inside
// tests as a library and on its own as the modemsim program.

namespace modemsim {

// What the modem and the device report in every answer.
struct ModemInfo {
    quint8 rq = 0;
    quint8 err = 0;
    quint8 act = 0;
    QByteArray modemVer = "100";
    QByteArray mainVer = "100";
    QByteArray lineVer = "100";
    QByteArray rpVer = "100";
    QByteArray fileName = "SIMULATOR ";
    quint8 ivrState = 0;
    quint8 msgCard = 1;
    std::array<quint8, 256> msgCh{}; // by channel 1-255
    quint16 pageCount = 0;
    quint8 retry = 5;
    quint8 mainYear = 26;
    std::array<quint8, 4> boards{1, 1, 0, 0};
    QByteArray tourokuVer = "100";
    quint32 alarm = 0;
    // Ask the PC to close in every answer.
    bool closeFlag = false;
};

enum class Fault {
    Refuse,      // answer with the code given instead of acting
    Silent,      // no answer at all
    BadSum,      // act, answer with a wrong sum
    Split,       // act, answer in several pieces
    Extra,       // act, answer followed by stray bytes
    Short,       // act, answer too short to hold the information block (length and sum right)
    WrongFileNo, // data answer with FileNo one too high
    AskClose,    // act, answer with the close request set
    Drop,        // close the connection instead of answering
};

using Rule = peers::RuleOf<Fault>;

inline constexpr int kImageSize = 65536;
inline constexpr int kBlock = 16384;
inline constexpr int kAnswerSize = 317;
inline constexpr int kDataAnswerSize = 18455;

// The open code as the dialing block carries it (bytes 20-27), back as text.
QString codeFromProgram(const QByteArray &program);

class ModemSim final : public QObject, public peers::PeerBase<Rule> {
    Q_OBJECT
public:
    explicit ModemSim(QObject *parent = nullptr);
    ~ModemSim() override;


    ModemInfo info;
    // The device's open code; empty accepts any code.
    QString openCode;
    // Answers "processing" this many times before the final answer of a slow request.
    int processingReplies = 1;
    // The device's registration image (sent on a receive, replaced by a send).
    QByteArray image;
    QByteArray mainProgram;
    QByteArray lineProgram;
    QByteArray rpProgram;
    QByteArray modemProgram;

    // The dialing block of the last connection request.
    QByteArray lastProgram() const { return m_lastProgram; }

private:
    struct Session;
    void handle(Session *s, const QByteArray &frame);
    void sendAnswer(Session *s, quint8 code, const std::optional<Rule> &rule, int fileNo = 0, const QByteArray &data = QByteArray());

    QByteArray m_lastProgram;
};

} // namespace modemsim
