#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "common/ProgressSource.h"

namespace lanlink {

class ZkaLibrary;

// Statuses of the card control (the screens switch on them).
enum ZkaStatus : qint32 {
    ZKA_CANTACTION = 0,
    ZKA_GETINFO = 16,
    ZKA_STANDBY = 32,
    ZKA_DELETE = 48,
    ZKA_WRITE = 64,
    ZKA_READING = 80,
    ZKA_PLAYING = 96,
    ZKA_FORMAT = 112,
    ZKA_ERROR = 128,
};

// Codes of the control and its screens, beside the library's result codes.
enum ZkaControlCode : qint32 {
    ZKA_ERR_UNKNOWN = 1000,
    ZKA_ERR_WRONG_CARD = 1001,
    ZKA_ERR_NO_SDATA = 1002,
    ZKA_ERR_NO_TDATA = 1003,
    ZKA_ERR_WAVE_TOO_LONG = 1004,
    ZKA_ERR_MESSAGE_CARD = 1006,
    ZKA_ERR_DATA_CARD = 1007,
    ZKA_ERR_CARD_TYPE = -1,
};

inline constexpr int kZkaWatchIntervalMs = 50;
inline constexpr int kZkaFirstChannel = 1;
inline constexpr int kZkaLastChannel = 249;
inline constexpr int kZkaTableChannels = 254;
// Longest recording a card channel takes, in seconds.
inline constexpr int kZkaLongestSeconds = 491;

// The tally index copy both the library and the control use: the newer of two valid copies, the
// valid one, or none (-1). 0 is the first copy, 1 the second. Each head is the copy's first bytes.
int selectTallyCopy(const std::uint8_t *firstHead, const std::uint8_t *secondHead);
// Whether a voice file is too long for a card channel (also: no data part found).
bool isWaveTooLong(const QString &path);

// The card adapter control: watches the adapter every 50 ms while enabled, reads an inserted
// card's information, runs the card operations through the card library and reports every status
// change and error through OnModeChanged, raised only from the watch. Widget-free: boxes go through
// the message seam, the progress window through gsbShowProgress.
class ZKAControl final : public QObject, public common::CardProgressSource {
    Q_OBJECT
public:
    // Without a library the one of the program folder is bound on first use.
    explicit ZKAControl(QObject *parent = nullptr, ZkaLibrary *library = nullptr);
    ~ZKAControl() override;
    ZKAControl(const ZKAControl &) = delete;
    ZKAControl &operator=(const ZKAControl &) = delete;

    // Enabled: true (from off) re-initializes the control and starts the watch; false stops it.
    bool Enabled() const { return m_tmrStatusWatch.isActive(); }
    void setEnabled(bool enabled);
    qint32 Status() const { return m_status; }
    void setGetInfoType(qint32 GetType) { m_getInfoType = GetType; }
    // The result of the last library call or check (for the screens that check a synchronous call).
    qint32 LastResult() const { return m_lastResult; }
    // Errors the watch has raised so far: a screen that reports an operation's own result compares
    // the count before and after it, so an error the watch already showed is not shown again.
    quint64 ErrorsRaised() const { return m_errorsRaised; }

    // Card information.
    QString CardType() const { return m_cardType; }
    QString CardName() const { return m_cardName; }
    void setCardName(const QString &name);
    QString CPUVersion() const { return m_cpuVersion; }
    QString UpdateTime() const { return m_updateTime; }
    qint32 RecTimeRemain() const { return m_recTimeRemain; }
    bool TExist() const { return m_tExist; }
    QString TourokuVer() const { return m_tourokuVer; }
    QString PCFileName() const { return m_pcFileName; }
    QString PCFileUpdateTime() const { return m_pcFileUpdateTime; }
    QString TWriteTime() const { return m_tWriteTime; }
    qint16 StartYear() const { return m_startYear; }
    QString IVRNo() const { return m_ivrNo; }
    quint16 SCount(int TotalType) const;
    QString MainVer() const { return m_mainVer; }
    QString LineVer() const { return m_lineVer; }
    QString RPVer() const { return m_rpVer; }
    // Block count of a channel's recording (1-254; 0 elsewhere).
    quint32 RecBlocks(int ch) const;

    // Progress for the progress window.
    qint32 ProgressNow() override;
    qint32 ProgressTotal() override;
    quint8 FileProgressNow() override { return m_fileProgressNow; }
    quint8 FileProgressTotal() override { return m_fileProgressTotal; }
    void CancelTotal() override;
    void CancelProcess() override;

    // Card operations: each returns the status it found and acts only in StandBy.
    qint32 FormatCard(qint32 CardType);
    qint32 GetRecTime(int Ch) const;
    qint32 MAllWrite(const QString &FolderPath);
    qint32 MAllRead(const QString &FolderPath);
    qint32 TRead(const QString &FolderPath);
    qint32 TWrite(const QString &FileFullPath);
    qint32 PWrite(const QString &FileFullPath, qint32 FileType);
    qint32 SRead(QString &resOriFileName, bool Delete);
    qint32 MDeleteOne(int Ch);
    qint32 MNDeleteOne(int Ch);
    qint32 MDeleteAll();
    qint32 MPlay(int Ch);
    void MStop();
    qint32 MWriteOne(int Ch, const QString &FileName);
    qint32 MReadOne(int Ch, const QString &FolderPath);
    qint32 NReadOne(int Ch, QString &Naiyou);
    qint32 NWriteOne(int Ch, const QString &Naiyou);
    qint32 MNWriteOne(int Ch, const QString &FileName, const QString &Naiyou);

    // One tick of the 50 ms watch; tests drive it by hand.
    void tmrStatusWatch_Timer();
    QTimer *watchTimer() { return &m_tmrStatusWatch; }

signals:
    void OnModeChanged(qint32 ChangedStatus, qint32 ErrorCode);

private:
    void initialize();
    ZkaLibrary &lib();
    QString workFile(const QString &name) const;
    void yieldEvents();
    void raise(qint32 status, qint32 code);

    void checkCardStatus();
    void readCardInfo();
    QString getFirmVersion();
    QString readCardName(const std::vector<std::uint8_t> &dump);
    void readTourokuFile(const QByteArray &image);
    void forgetTouroku();
    QString readTallyInfo();
    void readTallyCounts(const std::vector<std::uint8_t> &dump);
    void readRecordTimes(const std::vector<std::uint8_t> &dump);
    bool readProgramVersions();
    void stampCardUpdate();

    qint32 eraseOneChannel(int Ch, bool withContents);
    qint32 writeOneChannel(int Ch, const QString &FileName, const QString *Naiyou, const QString &caption);
    bool waitForProgressWindow();
    // Acts on a pending cancel of a multi-channel loop: clears it and sets the loop's end status.
    bool takeCancel(qint32 endStatus);
    // Message channels holding a recording, as read last.
    quint8 recordedChannels() const;
    QString channelFile(const QString &folder, int ch) const;
    void playNextPieces();
    bool feedPiece();

    ZkaLibrary *m_library = nullptr;
    QTimer m_tmrStatusWatch;
    bool m_inTick = false;

    qint32 m_status = ZKA_CANTACTION;
    qint32 m_raisedStatus = ZKA_CANTACTION;
    qint32 m_lastResult = 0;
    qint32 m_reportedError = 101;
    quint64 m_errorsRaised = 0;
    bool m_cardDetected = false;
    bool m_cardUnusable = false;
    bool m_cardChanged = false;
    bool m_cancelRequested = false;
    qint32 m_getInfoType = 0;

    QString m_cardType;
    QString m_cardName;
    QString m_cpuVersion;
    QString m_updateTime;
    qint32 m_recTimeRemain = 0;
    bool m_tExist = false;
    QString m_tourokuVer;
    QString m_pcFileName;
    QString m_pcFileUpdateTime;
    QString m_tWriteTime;
    qint16 m_startYear = 0;
    QString m_ivrNo;
    std::array<quint16, 5> m_sCount{};
    QString m_mainVer;
    QString m_lineVer;
    QString m_rpVer;
    std::array<quint16, kZkaTableChannels + 1> m_recTime{};
    std::array<quint32, kZkaTableChannels + 1> m_recBlocks{};

    int m_playCh = 1;
    quint32 m_playPiece = 1;
    std::vector<std::uint8_t> m_piece;
    quint8 m_fileProgressNow = 0;
    quint8 m_fileProgressTotal = 0;
};

} // namespace lanlink
