#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "FrameServer.h"

#include <array>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;

// The simulated device: a TCP server on the loopback address that speaks the device's side of
// the LAN protocol. Runs inside tests as a library and on its own as the devicesim program.

namespace devicesim {

// The device information the simulated device reports in every answer.
struct DeviceInfo {
    QByteArray ivrNo = "001"; // sent as is, 3 bytes
    quint8 mainState = 0;
    QDateTime clock;          // invalid: the current time at each answer
    bool clockSet = true;
    quint8 actMode = 0;
    QByteArray fileName = "SIMULATOR ";
    quint8 fileExists = 1;
    quint8 fileUpdatedNo = 0;
    QByteArray fileUpdateTime = QByteArray::fromHex("260101090000");
    quint8 timerUse = 0;
    quint8 startYear = 0x26; // BCD
    std::array<quint8, 4> makeFlags{};
    QByteArray gotExTime = QByteArray(6, '\0');
    QByteArray mainVer = "100";
    QByteArray lineVer = "100";
    QByteArray rpVer = "100";
    std::array<quint8, 24> lineState{};
    std::array<quint8, 24> arrivalRank{};
    // arrivals, answered, immediately answered, waited, longest wait, total wait, answer-only
    std::array<std::array<qint32, 24>, 7> counters{};
    quint8 clearInterval = 3;
    std::array<quint8, 2> clearDayly{};
    std::array<quint8, 3> clearWeekly{1, 0, 0};
    std::array<quint8, 3> clearMonthly{1, 0, 0};
    QByteArray monitorStart = QByteArray::fromHex("260101000000");
    quint32 alarm = 0;
    quint8 manualKind = 1;
    quint8 manualSentaku = 0;
    quint8 manualTree = 0;
    quint8 manualMuzyouken = 0;
    quint8 manualOutou = 0;
    quint8 messageExist = 1;
    std::array<quint8, 256> messageRec{}; // by channel, index 0 unused
    QByteArray pcFileName;
    QByteArray pcFileUpdateTime = QByteArray(6, '\0');
    quint8 canWrite = 1;
    std::array<quint8, 4> lineBoards{1, 1, 0, 0};
    quint8 totalTrigger = 0;
    quint8 totalResult = 0;
    qint16 bellPastTime = 0;
    qint16 lineOffTime = 0;
    qint16 waitTime = 0;
    quint8 messageTrigger = 0;
    quint8 messageCh = 0;
    qint16 allTransCallTime = 0;
    qint16 transCallTime = 0;
    quint8 transNo = 0;
    qint16 callingTime = 0;
    // The device asks the PC to close the connection.
    bool closeFlag = false;
};

// Tallies waiting in the device.
struct Tallies {
    // Records in delivery order, 16384 bytes each, byte 15 the kind (5 hour, 2 day, 3 week, 4 month).
    QList<QByteArray> records;
    // The temporary tally record; empty when none.
    QByteArray extra;
};

// What the simulated device does wrong, by command.
enum class Fault {
    Refuse,      // answer with the code given instead of acting
    Silent,      // no answer at all
    BadSum,      // act, answer with a wrong sum
    WrongLength, // act, answer with a Length field one short of the bytes sent
    Split,       // act, answer in several pieces
    Double,      // act, send the answer twice in one write
    Drop,        // close the connection instead of answering
    WrongFileNo, // data answer with FileNo one too high
    AnswerThenClose, // act, answer, then close the connection
    Delay,       // act, answer delayMs later on the tick clock (platform::tickMs)
    Damage,      // a block frame arrives with one data byte changed on the way, its frame sum made to fit
};

using Rule = peers::RuleOf<Fault>; // delayMs for Fault::Delay

inline constexpr int kImageSize = 65536;
inline constexpr int kBlock = 16384;

// A plausible registration image: block headers, version, a few names, block sums.
QByteArray defaultImage(const QByteArray &version = "100");
// Rewrites the four block sums of an image.
void fixBlockSums(QByteArray &image);
// One tally record of the kind given, its body filled from seq.
QByteArray tallyRecord(quint8 kind, int seq);
// Sample tallies the tally builder can make books from: lines 1-4 in use (groups 1 and 2).
// The tally information block (the image's fourth block, the header of every raw tally file).
QByteArray sampleTallyInfo(const QByteArray &ivrNo = "001");
// Puts that block into an image and fixes its sum.
void putSampleTallyInfo(QByteArray &image, const QByteArray &ivrNo = "001");
// One period record: kind (5 hour, 2 day, 3 week, 4 month; 0 the extra tally), its start and end,
// counts made from seq.
QByteArray sampleTallyRecord(quint8 kind, const QDateTime &start, const QDateTime &end, int seq);
// Hours 9-11 and the whole of day, and an extra tally of that morning.
Tallies sampleTallies(const QDate &day);
// The information block as the device sends it (2048 bytes).
QByteArray infoBlock(const DeviceInfo &info, const Tallies &tallies);

class DeviceSim final : public QObject, public peers::PeerBase<Rule> {
    Q_OBJECT
public:
    explicit DeviceSim(QObject *parent = nullptr);
    ~DeviceSim() override;


    DeviceInfo info;
    Tallies tallies;
    QByteArray image = defaultImage();
    // Keeps an image as a write does: the device information then names it (its name, update
    // time, PC file name and that time), as a device reports what it last stored.
    void storeImage(const QByteArray &stored);
    QByteArray mainProgram;
    QByteArray lineProgram;
    QByteArray rpProgram;

    // Monitor script: one step is applied to the information before each answer, in order.
    QList<std::function<void(DeviceInfo &)>> script;
    // A script that steps the alarm word through words, each for `answers` answers.
    void scriptAlarmWords(const QList<quint32> &words, int answers = 1);
    // Steps of a demonstration: ringing, talking, a waiting caller, counts and an alarm that
    // comes and goes (the command line's --monitor-demo).
    void scriptMonitorDemo(int answersPerStep);

    // Tick-clock time at which the first answer held back by Fault::Delay is due; -1 when none.
    qint64 nextHeldDue() const;

private:
    struct Session;
    void handle(Session *s, const QByteArray &frame);
    void sendAnswer(Session *s, quint8 code, const std::optional<Rule> &rule, int fileNo = 0, int fileCount = 0, const QByteArray &data = QByteArray());

    void sendHeld();
    bool modeInUse(int mode) const;

    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray bytes;
        qint64 due;
    };
    QList<Held> m_held;
    QTimer *m_heldTimer = nullptr;
};

} // namespace devicesim
