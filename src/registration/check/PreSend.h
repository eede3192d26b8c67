#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

// The checks of a packed registration image against the device's present state just before it is
// sent: the operation mode the device runs must be usable and its recordings present, and some
// line must be left to answer. Every finding is a question; the operator may send anyway.

// The device's state as the caller read it.
struct SendDeviceState {
    int year = 0;              // two digits, year 2000 + value; 0 unknown
    bool responseMode = false; // the device answers calls
    bool timerMode = false;    // runs by the annual timer
    bool messageInfo = false;  // recording flags present
    std::array<bool, 257> recorded{}; // by channel 1-256
};

// The question to put, if any: the finding, the missing-channel marks (1-256) for recordings,
// and whether the recording check ran (its channel list goes to NothingCh.txt in debug mode).
struct SendQuestion {
    QString finding;
    std::optional<QVector<bool>> missing;
};
struct SendVerdict {
    std::optional<SendQuestion> question;
    bool messageCheckRan = false;
    QStringList nothingCh; // "215chがありません" lines, in the order found
};

// The whole decision on an image of 65536 bytes; pcYear is the PC clock's year.
SendVerdict beforeSendVerdict(const QByteArray &image, const SendDeviceState &state, int pcYear);
// Some line in use on a fitted board (boards 1-4).
bool answerLinesPresent(const QByteArray &image, const std::array<bool, 5> &boards);

// The box text of a finding: the finding, the consequence and the question on their own lines.
QString sendQuestionText(const QString &finding);

// Reads the image file and asks the question if there is one (True = send); in debug mode the
// recording check rewrites NothingCh.txt in the program folder. An unreadable image is not sent.
bool gfnfCheckBeforeSend(const QString &imagePath, const SendDeviceState &state);
// Asks "送信すると応答動作する回線が１つもなくなります。" when no line would answer.
bool gfnfCheckAnswerLines(const std::array<bool, 5> &boards, const QString &imagePath);
