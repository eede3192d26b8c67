/*
 * Keeps the PC message folder in the settings file and turns a folder into a sorted list of wav
 * recordings. listFolder asks for the length of each wav file, keeps those longer than zero
 * seconds, and uses bulkChannel to separate names that stand for a card channel from other names.
 * No state is held in memory here, so every call reads the settings or the disk again.
 */
#include "editors/message/MessageFiles.h"

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "common/mdlPath.h"
#include "common/mdlWave.h"
#include "model/MessageChMap.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace messagefiles {

namespace {

const QString kSection = QStringLiteral("MessageCard");
const QString kKey = QStringLiteral("PCPath");

QString defaultFolder() { return gfnsAddBackslash(gfnsGetAppPath()) + QStringLiteral("音声サンプル/"); }

} // namespace

QString formatRecTime(int seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 秒 ").arg(seconds);
    // Seconds are padded to two digits and minutes have no upper limit: 65 gives "1 分 05 秒 " and
    // 3600 gives "60 分 00 秒 ".
    return QStringLiteral("%1 分 %2 秒 ").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString bulkFileName(int ch) { return QStringLiteral("ch%1.wav").arg(ch, 3, 10, QLatin1Char('0')); }

// Looks at the text before the first dot and ignores the rest, so "ch007.old.wav" also gives 7.
// "ch7.wav" fails the length test and "ch000.wav" the range test; both give 0.
int bulkChannel(const QString &fileName)
{
    const QString base = fileName.section(QLatin1Char('.'), 0, 0);
    if (base.size() != 5 || !base.startsWith(QLatin1String("ch")))
        return 0;
    int ch = 0;
    for (int i = 2; i < 5; ++i) {
        const QChar c = base.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        ch = ch * 10 + (c.unicode() - '0');
    }
    return ch >= 1 && ch <= CH_NAMED_COUNT ? ch : 0;
}

QString openFolder()
{
    QString folder = gfnsReadIni(kSettingFile, kSection, kKey, defaultFolder());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::cleanPath(gfnsGetAppPath()); // without the trailing separator
    // The fallback is stored too, so storedFolder then returns the folder the screen really shows.
    gfnfWriteIni(kSettingFile, kSection, kKey, folder);
    return folder;
}

QString storedFolder() { return gfnsReadIni(kSettingFile, kSection, kKey, QString()); }

bool storeFolder(const QString &folder) { return gfnfWriteIni(kSettingFile, kSection, kKey, folder); }

FolderListing listFolder(const QString &folder, bool individualTab, const std::function<QString(const QString &)> &fit,
                         const std::function<void()> &pump)
{
    FolderListing out;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return out;
    out.exists = true;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : names) {
        if (name.right(3).toLower() == QLatin1String("wav")) {
            FileEntry e;
            e.name = name;
            e.bulk = bulkChannel(name) != 0;
            if (e.bulk)
                out.writeAllFlag = true;
            e.seconds = gfniGetWavSeconds(folder + QLatin1Char('/') + name);
            if (e.seconds > 0) {
                if (individualTab)
                    out.writeAllFlag = true;
                e.display = fit ? fit(name) : name;
                out.files.push_back(e);
            }
        }
        if (pump)
            pump();
    }
    // Shortening can give two files the same display name; the stable sort then keeps them in the
    // order the directory returned them.
    std::stable_sort(out.files.begin(), out.files.end(), [](const FileEntry &a, const FileEntry &b) {
        if (a.bulk != b.bulk)
            return !a.bulk;
        return a.display < b.display;
    });
    return out;
}

} // namespace messagefiles
