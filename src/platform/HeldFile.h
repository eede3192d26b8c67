#pragma once

#include <QByteArray>
#include <QString>

class QRegularExpression;

namespace platform {

// A run's private file in a shared folder, named prefix + six letters or digits + suffix, made as
// any new file is (the umask decides its permissions). It is locked from before anyone can see it
// until it is gone, so that a sweep (removeLeftovers) can tell what a killed run left from a live
// run's file: the folder's own lock is held shared while a file is made and locked, and
// exclusively while the folder is swept, so a sweep never meets a file between its making and its
// lock; and a file is unlinked before its lock is let go.
class HeldFile final {
public:
    HeldFile(const QString &folder, const QString &prefix, const QString &suffix);
    // Removed.
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool isOpen() const { return m_fd >= 0; } // false (errno set) when none could be made
    const QString &path() const { return m_path; }
    // The bytes written whole from the file's start; false (errno set) when they were not.
    bool write(const QByteArray &bytes);
    void remove();

    // Removes from the folder every file under such a name that no live run holds: what a killed
    // run left, whatever its age or size. Gives how many such files live runs hold; *removed (when
    // given) how many it removed.
    static int removeLeftovers(const QString &folder, const QString &prefix, const QString &suffix, int *removed = nullptr);

    // What every such file of the program stands on (the workbook layer's save files too): a new
    // file named prefix + six letters or digits + suffix, made and locked under the folder's shared
    // lock; its handle, or -1 (errno set) when none could be made.
    static int makeLocked(const QString &folder, const QString &prefix, const QString &suffix, QString *path);
    // Under the folder's exclusive lock, unlinks each regular file matching glob and own that no
    // live writer holds. Gives how many live writers hold (all of them when the folder cannot be
    // locked); *removed how many went.
    static int sweep(const QString &folder, const QString &glob, const QRegularExpression &own, int *removed = nullptr);

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace platform
