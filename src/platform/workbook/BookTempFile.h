#pragma once

#include <QString>

namespace platform {

// A book's next content while it is written: a new file beside the book under a save's temporary
// name ("." + the book's name + "." + six letters or digits), made as any new file is (the umask
// decides its permissions). Every such file is one of these, whoever writes it: a save, the
// save's own file that finished sheets wait in, a caller that writes a book itself.
//
// It is locked from before anyone can see it until it is gone or has become the book, so that a
// sweep (removeLeftovers) can tell a killed writer's leftover from a live one: the folder's own
// lock is held shared while a file is made and locked, and exclusively while a folder is swept,
// so a sweep never meets a file between its making and its lock; and a file is unlinked before
// its lock is let go, so a sweep never meets it unlocked on its way out.
class BookTempFile final {
public:
    explicit BookTempFile(const QString &bookPath);
    // Removed unless it replaced the book.
    ~BookTempFile();
    BookTempFile(const BookTempFile &) = delete;
    BookTempFile &operator=(const BookTempFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }  // false (errno set) when none could be made
    int handle() const { return m_fd; }
    const QString &path() const { return m_path; }
    // Renames it over the book; false (errno set) when that fails. It stays open (and locked) on
    // what is now the book.
    bool replace(const QString &bookPath);

    // Removes from the folder every file under such a name that no live writer holds: what a
    // killed save or run left, whatever its age or size.
    static void removeLeftovers(const QString &folder);

private:
    int m_fd = -1;
    QString m_path;
    bool m_replaced = false;
};

} // namespace platform
