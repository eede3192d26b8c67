#pragma once

#include "platform/Result.h"
#include "registration/ImageCodec.h"
#include "registration/ImageRefusal.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class Database;
}
class ScheduleSource;
struct UsedTransRows;
namespace registration {
struct TransListItem;
namespace detail {
class Connection;
class KeyedTable;
class PackTables;
class SettingTable;
struct SettingTableDelete {
    void operator()(SettingTable *t) const;
};
} // namespace detail
} // namespace registration

// Packs the working registration database into the 65536-byte registration image the device
// loads (DB2FILE), and unpacks an image into the working database (FILE2DB). Each call opens its
// own connection to the working database; the shared gdbWork is left as the caller had it.
class TourokuClass final {
public:
    // workDbPath: the working database (gsWorkDatPath when empty).
    explicit TourokuClass(const QString &workDbPath = QString());
    ~TourokuClass();
    TourokuClass(const TourokuClass &) = delete;
    TourokuClass &operator=(const TourokuClass &) = delete;

    // Writes a complete image to SaveAs (through a temporary file and a rename). On failure
    // SaveAs is left as it was and the working database is unchanged.
    [[nodiscard]] platform::Status DB2FILE(const QString &SaveAs, const QString &IVRFileName,
                                           const QString &PCFileName, const QString &LastUpdateTime);
    // Checks the image in LoadAs (size, headers, block sums, data version, every field) and
    // unpacks it in one transaction; a refused image leaves the working database untouched.
    [[nodiscard]] platform::Status FILE2DB(const QString &LoadAs, QString &resIVRFileName,
                                           QString &resPCFileName, QString &resLastUpdateTime);

    // The same in memory, for callers that hold the bytes already.
    [[nodiscard]] platform::Result<registration::ImageBytes> packImage(const QString &IVRFileName,
                                                                       const QString &PCFileName,
                                                                       const QString &LastUpdateTime);
    [[nodiscard]] platform::Status unpackImage(const registration::ImageBytes &image, QString &resIVRFileName,
                                               QString &resPCFileName, QString &resLastUpdateTime);

    // Where the last refused image went wrong (Field::Unknown when the last call was not refused
    // for a field of the image).
    const registration::ImageRefusal &refusal() const { return m_refusal; }

    // Error code of an image whose data version is newer than the program (shown with the
    // data-version message).
    static constexpr int ErrNewerData = 5;
    // The frame check of FILE2DB: size, block headers, block numbers, block sums, data version.
    static platform::Status checkFrame(const registration::ImageBytes &image);
    // The 16-bit sum of a block's bytes 0-16381 (block 1-4).
    static quint16 blockSum(const registration::ImageBytes &image, int block);

private:
    // Values the packing steps hand on to later steps, for one DB2FILE call.
    struct PackValues {
        int sentakuRingTone = 0;
        int treeRingTone = 0;
        int directRingTone = 0;
        std::array<std::array<bool, 101>, 21> GroupDestUse{};
        std::array<std::array<bool, 101>, 3> TreeDestUse{};
        std::array<std::array<bool, 101>, 3> TreeFirstDestUse{};
        std::array<bool, 21> GroupDialInFlags{};
        std::array<bool, 3> TreeDialInFlags{};
        std::array<bool, 3> TreeDestFlags{};
        bool DirectDialInFlag = false;
    };

    bool openWork(QString *error);
    void closeWork();
    // Runs steps in one transaction on a connection of its own: an ImageError (logged after
    // refusal) or a failed commit rolls back and closes.
    platform::Status inWorkTransaction(const char *refusal, const std::function<void()> &steps);
    void packSteps(registration::ImageBytes &image, const QString &ivrName, const QString &pcName,
                   const QString &lastUpdate);
    void unpackSteps(const registration::ImageBytes &image, QString &ivrName, QString &pcName, QString &lastUpdate);

    QString dataVersion();
    // The destination list entry of a number (the empty item for 0, 255 and free numbers).
    registration::TransListItem TransGet(int transNo);
    int connectType();
    bool isFirstTransOnly();
    int tensouValue(int itemNo);
    // The same, nothing where the rows are missing.
    std::optional<int> connectTypeSetting();
    std::optional<int> tensouSetting(int itemNo);
    std::optional<bool> firstTransOnlySetting();

    // The tables of a pack, each read once (see PackTables); one field list per table.
    const registration::detail::KeyedTable &settingTable();
    const registration::detail::KeyedTable &tensouTable();
    const registration::detail::KeyedTable &transInfoTable();
    const registration::detail::KeyedTable &treeTable();
    const registration::detail::KeyedTable &tree2FTable();
    const registration::detail::KeyedTable &itemTable(const QString &table);
    const registration::detail::KeyedTable &transListTable();
    const registration::detail::KeyedTable &messageTable();
    // tblSetting of an unpack, read once for its two steps and kept as they write it.
    registration::detail::SettingTable &unpackSettings();
    // The destination usage's rows, made once from those tables.
    const UsedTransRows &usedTransRows();

    // Packing steps, in their order.
    void Header2File(registration::ImageBytes &image, const QString &ivrName, const QString &pcName,
                     const QString &lastUpdate);
    void LineSetting2File(registration::ImageBytes &image);
    void SystemSetting2File(registration::ImageBytes &image);
    void ModeUse2File(registration::ImageBytes &image);
    void TensouSetting2File(registration::ImageBytes &image, int &sentakuRing, int &treeRing, int &directRing);
    void Sentaku2File(registration::ImageBytes &image, PackValues &v);
    void Tree2File(registration::ImageBytes &image, PackValues &v);
    void Direct2File(registration::ImageBytes &image, int directRing);
    void CS2File(registration::ImageBytes &image);
    void Outou2File(registration::ImageBytes &image);
    void TransList2File(registration::ImageBytes &image, PackValues &v);
    void Message2File(registration::ImageBytes &image, const PackValues &v);
    void Year2File(registration::ImageBytes &image);
    void DayStep2File(registration::ImageBytes &image);
    void Syukujitu2File(registration::ImageBytes &image);
    void DayPattern2File(registration::ImageBytes &image);
    static void SetBlockSum(registration::ImageBytes &image);

    // Unpacking steps, in their order.
    static void File2Header(const registration::ImageBytes &image, QString &ivrName, QString &pcName,
                            QString &lastUpdate);
    void File2LineSetting(const registration::ImageBytes &image);
    void File2SystemSetting(const registration::ImageBytes &image);
    void File2ModeUse(const registration::ImageBytes &image);
    void File2TensouSetting(const registration::ImageBytes &image);
    void File2Sentaku(const registration::ImageBytes &image);
    void File2Tree(const registration::ImageBytes &image);
    void File2Direct(const registration::ImageBytes &image);
    void File2CS(const registration::ImageBytes &image);
    void File2Outou(const registration::ImageBytes &image);
    void File2TransList(const registration::ImageBytes &image);
    void File2Message(const registration::ImageBytes &image);
    void File2Year(const registration::ImageBytes &image);
    void File2DayStep(const registration::ImageBytes &image);
    void File2Syukujitu(const registration::ImageBytes &image);
    void File2DayPattern(const registration::ImageBytes &image);

    QString m_workDbPath;
    std::unique_ptr<platform::Database> m_db;
    registration::ImageRefusal m_refusal;
    std::unique_ptr<registration::detail::Connection> m_conn;
    std::unique_ptr<registration::detail::PackTables> m_tables;
    std::unique_ptr<registration::detail::SettingTable, registration::detail::SettingTableDelete> m_settings;
    std::unique_ptr<UsedTransRows> m_usedTrans;
    std::unique_ptr<ScheduleSource> m_schedule; // the calendar's rows, also those of the holiday step
    // Channel use flags the selection and tree steps give (channel, in use), written by the message
    // step with the names: each channel row is written once.
    std::vector<std::pair<int, bool>> m_messageUse;
};
