#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {
class Database;
class Recordset;
} // namespace platform

// One device entry as the operations pass it. An empty record has Index 0, empty texts and 0.
struct IVRListItem {
    int Index = 0; // fldIndex: assigned when the entry is added, never changed
    QString IVRNo;
    QString IVRName;
    int LANUse = 0;
    QString IP;
    int Port = 0;
    int Auto = 0;
};

// Outcome of the IVRList.ini import.
struct IVRListImportResult {
    bool fileFound = false;  // false: there is no IVRList.ini and the list is as it was
    int found = 0;           // entries in the file (keys IVR1, IVR2, … up to the first without a number);
                             // none: the list is as it was
    int imported = 0;        // entries now in the list
    bool ok = false;         // false: nothing was stored and the list is as it was
};

// The device list over IVRList.dat (no database password), shared by both programs. One ordered
// view (index order) stays open for the object's life; every operation works through it.
class IVRListClass final {
public:
    // The collector's copy opens the file read-only and gives a new file the port 30030.
    enum class Program { Configuration, Collector };

    explicit IVRListClass(Program program = Program::Configuration);
    ~IVRListClass();
    IVRListClass(const IVRListClass &) = delete;
    IVRListClass &operator=(const IVRListClass &) = delete;

    static QString filePath();

    // False when the collector's read-only open failed.
    bool isOpen() const;

    // Number of entries; leaves the position on the last row.
    int Count();
    // An index no entry has changes nothing (false).
    bool DeleteIVRInfo(int index);
    // The name of the first entry (index order) with that device number; "" when none.
    QString No2Name(const QString &ivrNo);
    bool Clear();

    // An empty record for an index no entry has.
    IVRListItem FindIVRInfo(int index);
    // Appends an entry; its Index is ignored and the new one is not returned.
    bool AddIVRInfo(const IVRListItem &item);
    // Overwrites every field but the index; an index no entry has changes nothing (false).
    bool EditIVRInfo(int index, const IVRListItem &item);
    // The walk: Count, then GetFirstIVRInfo once and GetNextIVRInfo Count - 1 times. Past the end
    // both give an empty record.
    IVRListItem GetFirstIVRInfo();
    IVRListItem GetNextIVRInfo();

    // Imports IVRList.ini from the program folder: the list is replaced, in one transaction, by
    // every entry of the file as it stands (duplicates too); a Port, LANUse or Auto value that is
    // not a whole number of the field's range reads as the key's default. No file, or a file that
    // gives no entry, leaves the list as it is. When the store refuses (another
    // writer holds IVRList.dat, a full disk) the list, and the walk, stay as they were.
    IVRListImportResult ImportIni();

    // Reads the view again (the collector, after the other program changed the list).
    bool Refresh();

    // While another writer holds IVRList.dat a change waits for it, then fails: by default the
    // database's own wait. Tests put theirs in, for the object's life: called on each retry with
    // the retries so far, it says whether to try again.
    using BusyWait = std::function<bool(int retries)>;
    void setBusyWait(BusyWait wait);

private:
    IVRListItem ReadIVRInfo() const;
    void WriteIVRInfo(const IVRListItem &item);
    bool openView();
    bool seekIndex(int index);

    Program m_program;
    std::unique_ptr<platform::Database> m_db;
    std::unique_ptr<platform::Recordset> m_view;
};

// Gives every entry the port given, entry by entry, up to the first the store refuses; the number
// of entries changed.
int gfniSetEveryPort(IVRListClass &list, int port);

// The configuration program's one device list, created as the last step of start-up.
extern std::unique_ptr<IVRListClass> gclsIVRList;
