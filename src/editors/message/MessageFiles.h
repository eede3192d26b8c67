#pragma once

#include <QString>
#include <QVector>

#include <functional>

// The message folder on the PC beside a voice-message card: where it is stored, which of its files
// are recordings, their length text and the fixed per-channel names of the bulk transfers.
namespace messagefiles {

// "45 秒 ", "1 分 05 秒 ".
QString formatRecTime(int seconds);
// "ch007.wav" for channel 7.
QString bulkFileName(int ch);
// The channel a listed file's name stands for in the bulk transfers (its part before the first "."
// is "ch" and three digits 001-249); 0 when it is not bulk-named.
int bulkChannel(const QString &fileName);

// The stored folder when it exists, else the program folder; the shown folder is written back.
QString openFolder();
// The folder as stored, empty when none (the start of the folder dialog).
QString storedFolder();
bool storeFolder(const QString &folder);

struct FileEntry {
    QString name;    // the full file name every file operation uses
    QString display; // the name fitted to the list's column
    int seconds = 0;
    bool bulk = false;
};

struct FolderListing {
    bool exists = false;
    // Offers write-all: a bulk name was seen (valid or not), or on the individual tab any recording.
    bool writeAllFlag = false;
    QVector<FileEntry> files; // sorted: other files first, then bulk-named ones, each by display name
};

// Lists the recordings directly in folder. fit makes the display name; pump runs after every name.
FolderListing listFolder(const QString &folder, bool individualTab, const std::function<QString(const QString &)> &fit = {},
                         const std::function<void()> &pump = {});

} // namespace messagefiles
