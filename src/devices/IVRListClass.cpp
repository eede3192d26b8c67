#include "devices/IVRListClass.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "devices/IVRListRules.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "platform/Ini.h"
#include "registration/mdlPrintCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <limits>

Q_LOGGING_CATEGORY(lcIvrList, "rud.devices.ivrlist")

std::unique_ptr<IVRListClass> gclsIVRList;

namespace {
// The print check of the device list counts the devices of gclsIVRList.
const bool kDeviceCountInstalled = [] {
    setDeviceCountSource([] { return gclsIVRList ? gclsIVRList->Count() : 0; });
    return true;
}();
} // namespace

namespace {

const QString kTable = QStringLiteral("tblIVRList");

QString schema(int defaultPort)
{
    return QStringLiteral("CREATE TABLE tblIVRList ("
                          "fldIndex INTEGER PRIMARY KEY AUTOINCREMENT,"
                          "fldIVRNo TEXT CHECK (fldIVRNo <> ''),"
                          "fldIVRName TEXT,"
                          "fldLANUse INTEGER,"
                          "fldIP TEXT,"
                          "fldPort INTEGER DEFAULT %1,"
                          "fldAuto INTEGER);")
        .arg(defaultPort);
}

// Zero-length text, never an absent value.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// Makes the file under a temporary name and renames it into place, so a failure leaves no half file.
bool createFile(const QString &path, int defaultPort)
{
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    int code = 0;
    QString error;
    if (!platform::Database::build(temp, QString(), schema(defaultPort), &code, &error)) {
        qCWarning(lcIvrList) << "cannot create" << path << code << error;
        raiseErr(code ? code : 1, error);
        return false;
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        raiseErr(75, QStringLiteral("パス名が無効です。"));
        return false;
    }
    return true;
}

int defaultPortOf(IVRListClass::Program program)
{
    return program == IVRListClass::Program::Collector ? devices::kCollectorDefaultPort : devices::kDefaultPort;
}

} // namespace

QString IVRListClass::filePath() { return platform::appFile(QStringLiteral("IVRList.dat")); }

IVRListClass::IVRListClass(Program program) : m_program(program)
{
    const bool collector = program == Program::Collector;
    const QString path = filePath();
    if (!QFileInfo::exists(path) && !createFile(path, defaultPortOf(program))) {
        if (!collector)
            gsbErrorProc(QString(), true);
        return;
    }
    int code = 0;
    QString error;
    m_db = platform::Database::open(path, QString(),
                                    collector ? platform::Database::Mode::ReadOnly : platform::Database::Mode::Shared,
                                    &code, &error);
    if (!m_db) {
        qCWarning(lcIvrList) << "cannot open" << path << code << error;
        if (!collector) {
            raiseErr(code, error);
            gsbErrorProc(QString(), true);
        }
        return;
    }
    if (!openView() && !collector) {
        raiseErr(m_db->lastErrorCode(), m_db->lastError());
        gsbErrorProc(QString(), true);
    }
}

IVRListClass::~IVRListClass()
{
    m_view.reset();
    gsbCloseDB(m_db);
}

bool IVRListClass::isOpen() const { return m_db && m_view; }

bool IVRListClass::openView()
{
    m_view.reset();
    if (!m_db)
        return false;
    m_view = m_db->openRecordset(QStringLiteral("SELECT * FROM ") + kTable + QStringLiteral(" ORDER BY fldIndex"));
    return bool(m_view);
}

bool IVRListClass::Refresh() { return openView(); }

void IVRListClass::setBusyWait(BusyWait wait)
{
    if (m_db)
        m_db->setBusyWait(std::move(wait));
}

int IVRListClass::Count()
{
    if (!m_view)
        return 0;
    if (m_view->recordCount() != 0)
        m_view->moveLast();
    return m_view->recordCount();
}

bool IVRListClass::seekIndex(int index)
{
    if (!m_view)
        return false;
    // Compared as numbers, never through a criterion text.
    for (m_view->moveFirst(); !m_view->eof(); m_view->moveNext())
        if (m_view->value(QStringLiteral("fldIndex")).toLongLong() == index)
            return true;
    return false;
}

bool IVRListClass::DeleteIVRInfo(int index)
{
    if (!seekIndex(index))
        return false;
    return m_view->remove();
}

QString IVRListClass::No2Name(const QString &ivrNo)
{
    // Read from the view, which holds every entry as stored: screens show names at every tick, and
    // a name must never wait for another writer holding the file.
    if (!m_view)
        return QString();
    const int no = m_view->fieldIndex(QStringLiteral("fldIVRNo"));
    const int name = m_view->fieldIndex(QStringLiteral("fldIVRName"));
    for (int row = 0; row < m_view->recordCount(); ++row) {
        if (m_view->valueAt(row, no).toString() != ivrNo)
            continue;
        const QVariant v = m_view->valueAt(row, name);
        return v.isNull() ? QString() : v.toString();
    }
    return QString();
}

bool IVRListClass::Clear()
{
    if (!m_db)
        return false;
    const bool ok = m_db->execute(QStringLiteral("DELETE FROM ") + kTable);
    openView();
    return ok;
}

IVRListItem IVRListClass::FindIVRInfo(int index)
{
    if (Count() == 0 || !seekIndex(index))
        return {};
    return ReadIVRInfo();
}

bool IVRListClass::AddIVRInfo(const IVRListItem &item)
{
    if (!m_view || !m_view->updatable())
        return false;
    m_view->addNew();
    WriteIVRInfo(item);
    if (!m_view->update()) {
        qCWarning(lcIvrList) << "add failed" << m_view->lastError();
        m_view->cancelUpdate();
        return false;
    }
    return true;
}

bool IVRListClass::EditIVRInfo(int index, const IVRListItem &item)
{
    if (!seekIndex(index) || !m_view->updatable())
        return false;
    m_view->edit();
    WriteIVRInfo(item);
    if (!m_view->update()) {
        qCWarning(lcIvrList) << "edit failed" << m_view->lastError();
        m_view->cancelUpdate();
        return false;
    }
    return true;
}

IVRListItem IVRListClass::GetFirstIVRInfo()
{
    if (Count() == 0)
        return {};
    m_view->moveFirst();
    return ReadIVRInfo();
}

IVRListItem IVRListClass::GetNextIVRInfo()
{
    if (!m_view)
        return {};
    m_view->moveNext();
    return m_view->eof() ? IVRListItem{} : ReadIVRInfo();
}

IVRListItem IVRListClass::ReadIVRInfo() const
{
    IVRListItem item;
    if (!m_view || m_view->eof() || m_view->bof())
        return item;
    item.Index = m_view->intValue(QStringLiteral("fldIndex"));
    item.IVRNo = m_view->stringValue(QStringLiteral("fldIVRNo"));
    item.IVRName = m_view->stringValue(QStringLiteral("fldIVRName"));
    item.LANUse = m_view->intValue(QStringLiteral("fldLANUse"));
    item.IP = m_view->stringValue(QStringLiteral("fldIP"));
    item.Port = m_view->intValue(QStringLiteral("fldPort"));
    item.Auto = m_view->intValue(QStringLiteral("fldAuto"));
    return item;
}

void IVRListClass::WriteIVRInfo(const IVRListItem &item)
{
    m_view->setValue(QStringLiteral("fldIVRNo"), text(item.IVRNo));
    m_view->setValue(QStringLiteral("fldIVRName"), text(item.IVRName));
    m_view->setValue(QStringLiteral("fldLANUse"), item.LANUse);
    m_view->setValue(QStringLiteral("fldIP"), text(item.IP));
    m_view->setValue(QStringLiteral("fldPort"), item.Port);
    m_view->setValue(QStringLiteral("fldAuto"), item.Auto);
}

namespace {
// A whole number within the field's range; anything else reads as the key's default.
int iniNumber(const QString &value, int defaultValue, qint64 lowest, qint64 highest)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok && n >= lowest && n <= highest ? int(n) : defaultValue;
}
} // namespace

IVRListImportResult IVRListClass::ImportIni()
{
    IVRListImportResult result;
    const QString path = platform::appFile(QStringLiteral("IVRList.ini"));
    // Read as it stands, a missing file would empty the list.
    result.fileFound = QFileInfo(path).isFile();
    if (!result.fileFound)
        return result;
    QVector<IVRListItem> items;
    // Read once: a thousand devices take six values each.
    const platform::ini::Sections ini(path);
    for (int n = 1; n <= devices::kIvrListMax; ++n) {
        const QString key = QStringLiteral("IVR") + QString::number(n);
        const auto read = [&](const char *section, const QString &def) { return ini.value(QString::fromLatin1(section), key, def); };
        IVRListItem item;
        item.IVRNo = read("IVRNo", QString());
        if (item.IVRNo.isEmpty())
            break;
        // Every entry comes in as the file has it, duplicates and all: the list screen shows it.
        item.IVRName = read("IVRName", QString());
        item.IP = read("IP", QString());
        item.Port = iniNumber(read("Port", QString::number(devices::kDefaultPort)), devices::kDefaultPort,
                              std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        item.LANUse = iniNumber(read("LANUse", QStringLiteral("0")), 0, std::numeric_limits<qint16>::min(),
                                std::numeric_limits<qint16>::max());
        item.Auto = iniNumber(read("Auto", QStringLiteral("0")), 0, std::numeric_limits<qint16>::min(),
                              std::numeric_limits<qint16>::max());
        items << item;
    }
    result.found = int(items.size());
    // A file that gives no entry (empty, another encoding, no IVR1) would empty the list.
    if (!m_db || items.isEmpty())
        return result;

    // The list is replaced in one transaction: a store that fails keeps the list as it was.
    bool ok = m_db->beginTransaction() && m_db->execute(QStringLiteral("DELETE FROM ") + kTable);
    for (const IVRListItem &item : items) {
        if (!ok)
            break;
        ok = m_db->execute(QStringLiteral("INSERT INTO tblIVRList (fldIVRNo, fldIVRName, fldLANUse, fldIP, fldPort, fldAuto) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           {item.IVRNo, text(item.IVRName), item.LANUse, text(item.IP), item.Port, item.Auto});
    }
    if (ok)
        ok = m_db->commit();
    if (!ok) {
        qCWarning(lcIvrList) << "import failed" << m_db->lastError();
        m_db->rollback();
    } else {
        // Only a stored import is read again. After a refusal the view loaded before is still what
        // the file holds; reading it now would wait for the same writer and could leave no view,
        // an empty list to every screen.
        openView();
    }
    result.ok = ok;
    result.imported = ok ? int(items.size()) : 0;
    return result;
}

int gfniSetEveryPort(IVRListClass &list, int port)
{
    // The whole walk first: each edit moves the one view the walk goes through.
    QVector<IVRListItem> items;
    const int n = list.Count();
    for (int i = 0; i < n; ++i)
        items << (i == 0 ? list.GetFirstIVRInfo() : list.GetNextIVRInfo());
    int changed = 0;
    for (IVRListItem item : items) {
        item.Port = port;
        // A store that refuses one entry (held by another writer, disk full) refuses the rest too:
        // stop rather than wait on each of them.
        if (!list.EditIVRInfo(item.Index, item))
            break;
        ++changed;
    }
    return changed;
}
