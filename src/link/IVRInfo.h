#pragma once

#include <array>

#include <QByteArray>
#include <QString>

namespace lanlink {

// The parsed device information block of the device's last answer.
struct IVRInfo {
    QString a01_IVRNo;
    quint8 mainState = 0;
    QString c03_MainTime;
    quint8 d04_ActMode = 0;
    QString ea05_FileName;
    quint8 fileExists = 0;
    quint8 ec05_FileUpdatedNo = 0;
    QString f06_FileUpdateTime;
    quint8 ga07_TimerUse = 0;
    qint16 gb07_StartYear = 0;
    std::array<quint8, 4> makeSyukeiFlag{};
    QString hb08_GotSyukeiExTime;
    qint16 i09_SyukeiDataCount = 0;
    QString j10_MainVer;
    QString k11_LineVer;
    QString l12_RPVer;
    std::array<quint8, 25> lineState{};   // [1..24]
    std::array<quint8, 25> arrivalRank{}; // [1..24]
    std::array<qint32, 25> countArrival{};
    std::array<qint32, 25> countAnswer{};
    std::array<qint32, 25> countSAnswer{};
    std::array<qint32, 25> countWait{};
    std::array<qint32, 25> countMaxWaitTime{};
    std::array<qint32, 25> countTotalWaitTime{};
    std::array<qint32, 25> countOutou{};
    quint8 v22_ClearIntervalType = 0;
    std::array<quint8, 2> clearTimeDayly{};
    std::array<quint8, 3> clearTimeWeekly{};
    std::array<quint8, 3> clearTimeMonthly{};
    QString za26_MonitorStartTime;
    qint32 zb27_AlarmInfo = 0;
    qint16 zc28_HourTotalCount = 0;
    qint16 zd29_DayTotalCount = 0;
    qint16 ze30_WeekTotalCount = 0;
    qint16 zf31_MonthTotalCount = 0;
    qint16 zg32_ExtraTotalCount = 0;
    qint32 zh33_ManualActMode = 0;
    quint8 zi34_ManualSentakuPattern = 0;
    quint8 zj35_ManualTreePattern = 0;
    quint8 zk36_ManualMuzyoukenTransNo = 0;
    quint8 zl37_ManualOutouCh = 0;
    quint8 zm38_MessageExist = 0;
    std::array<quint8, 257> messageRecInfo{}; // [1..256]
    QString zo40_PCFileName;
    QString zp41_PCFileUpdateTime;
    quint8 tourokuCanWrite = 0;
    std::array<quint8, 5> lineBoardExist{}; // [1..4]
    quint8 zza33_TotalTrigger = 0;
    quint8 zzb34_TotalResult = 0;
    qint16 zzc35_BellPastTime = 0;
    qint16 zzd36_LineOffTime = 0;
    qint16 zze37_WaitTime = 0;
    quint8 zzf38_MessageTrigger = 0;
    quint8 zzg39_MessageCh = 0;
    qint16 zzh40_AllTransCallTime = 0;
    qint16 zzi41_TransCallTime = 0;
    quint8 zzj42_TransNo = 0;
    qint16 zzk43_CallingTime = 0;
};

// Fills info from a complete answer frame (at least 2065 bytes); false leaves info as it was.
bool parseIVRInfo(const QByteArray &frame, IVRInfo &info);

// "yyyy/mm/dd hh:nn:ss" from six BCD bytes; a year byte 0 gives dashes (or empty when asked).
QString bcdDateTimeText(const char *sixBytes, bool emptyWhenUnset = false);
inline constexpr char kNoTimeText[] = "----/--/-- --:--:--";
// The byte's two hexadecimal digits read as a decimal number (0x23 -> 23).
int bcdValue(quint8 byte);
// The token of ActModeChange.txt for an operation mode byte.
QString actModeToken(int mode);
// Four dotted parts of a host text; empty parts become "0".
QString dottedAddress(const QString &host);
// True when the text is exactly three ASCII digits (a device number usable in file names).
bool isDeviceNumber(const QString &text);

} // namespace lanlink
