#pragma once

#include <QString>
#include <QVariantList>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

namespace platform {
class Database;
class Transaction;
}

// The unit-wide settings of the unit tab without widgets: which editor serves a grid row, when a
// row applies under the connection type and voice warp, and the writers with their rules.
namespace setting {

enum class UnitEditor { Manual, FourWay, WaitDialin, TenKey, TwoWay, VoiceWarpDest, OpenCode, ThreeWay, HookCut, None };

struct UnitRow {
    int kind = 0;    // EDITKIND_UNIT, EDITKIND_ORDER, or 0 when the row keeps the kind it had
    int item = 0;    // miUnitItem (kind 1 and rows 5-7, 11, 14) or the fldOrder (kind 3)
    UnitEditor editor = UnitEditor::None;
};
// Rows 1-23 of the unit grid.
UnitRow unitRow(int row);

// Whether the editor of a row takes input (chained: the second standby destination is set and
// called after the first).
bool unitRowEditable(int row, int connectType, bool voiceWarp, bool chained);
// Rows 1-23 whose text is greyed because they do not apply (index 0 unused).
std::array<bool, 24> greyUnitRows(int connectType, bool voiceWarp, bool chained);

// The option that row 2 marks for a stored connection type; -1 for none.
int connectTypeOption(int stored);
// What the connection type option stores on all lines, given the type stored before.
int connectTypeToStore(int option, int storedBefore);
// Hooking transfer switched on (1) or off (0) from a stored type: the type to store on all
// lines, or -1 when nothing is written (refused or nothing to do).
int hookingTypeToStore(int index, int storedBefore, bool voiceWarp);

// Which transfer kinds use a voice-warp destination, in the order the switch-off question names them.
struct VoiceWarpUse {
    bool sentaku = false, tree1 = false, tree2 = false, direct = false, outou = false, cs = false, muzyouken = false;
    bool any() const { return sentaku || tree1 || tree2 || direct || outou || cs || muzyouken; }
};
QString voiceWarpOffQuestion(const VoiceWarpUse &use);

// The remote-maintenance open code is keyed digit by digit; eight digits store it.
struct OpenCodeStep {
    QString entry;      // the digits keyed so far
    bool store = false; // the eighth digit: store the entry
    bool ignored = false;
};
OpenCodeStep openCodeDigit(const QString &entry, int digit);
// The code as the screen shows it: one mark per character.
QString maskedOpenCode(const QString &code);

// The standby dial-in destinations as the frame holds them.
struct WaitDialin {
    std::array<QString, 3> tel, name;
    bool call1to2 = false, call2to3 = false;
};
// The first failing check of the register button, or an empty text.
QString waitDialinError(const WaitDialin &input, int digits);
// Numbers moved up over empty places; call1to2 stays on only while a second number remains.
WaitDialin compactWaitDialin(const WaitDialin &stored);

// Voice-warp no-answer number: 0 nothing to do (empty), 11 the message code of a number shorter
// than 5 digits, 1 to be stored.
int voiceWarpDestCheck(const QString &tel);

// The cut delay stored for a list position (0.2 s steps in 8 ms units) and the position of a
// stored delay (-1 none).
int hookCutDelay(int position);
int hookCutPosition(int stored);

// Manual operation mode: the entry of cmbModeSelect for a stored code (-1 none).
int manualModeEntry(int code);

// Reads and writes the unit rows of the working data. Writers mark the data changed when they
// changed a stored value, or when the operator made the choice (userEdit). Each writer is one
// transaction: on a failure nothing is written, the data stays unmarked, the failure sink hears
// of it and the writer returns false.
class UnitStore final {
public:
    explicit UnitStore(platform::Database &db) : m_db(db) {}

    // Told of every failed write (the screen shows its message there).
    void setFailureSink(std::function<void(const QString &)> sink) { m_failed = std::move(sink); }

    int connectType() const;
    bool voiceWarp() const;
    bool isWaitDialinCallChained() const;
    int unitValue(int setNo) const;
    int orderValue(int order) const;
    int lineOneValue(int order) const;

    // Connection type on all 24 lines.
    bool writeConnectType(int option, bool userEdit);
    bool writeAllLines(int value, int item, bool userEdit);
    // Returns false when refused, nothing was written or the write failed.
    bool writeHookingTransfer(int index, bool userEdit);
    bool writeUnitItem(int value, int setNo, bool userEdit);
    VoiceWarpUse findVoiceWarpUse() const;

    QString openCode() const;
    bool storeOpenCode(const QString &code);
    bool clearOpenCode();

    WaitDialin readWaitDialin() const;
    int waitDialinTime() const;
    // Moves the stored numbers up over gaps.
    bool compactWaitDialin();
    // The digit count of the dial-in type (0 for the others); for PB dial-in the direct-transfer
    // digit count follows it (a failed write of it goes to the failure sink).
    int dialinDigits();
    bool registerWaitDialin(const WaitDialin &input, int digits);
    bool deleteWaitDialin();

    QString voiceWarpDestName() const;
    QString voiceWarpDestTel() const;
    bool storeVoiceWarpDest(const QString &tel);
    bool deleteVoiceWarpDest();

    bool writeHookCutTiming(int index, int position);
    bool writeHookCutDelay(int position);

    int manualMode() const;
    bool writeManualMode(int code, bool userEdit);
    // The text a manual-mode label shows for a code (pattern, destination or message name).
    QString modeTargetName(int code) const;
    QStringList patternNames() const;
    QStringList treeNames() const;
    QStringList answerOnlyComments() const;
    // Transfer list entries: number, name, telephone number, line type.
    QVector<QVariantList> transListRows() const;

private:
    // One write of an operation: true when it changed a row (a failure is kept in t).
    static bool write(platform::Transaction &t, const QString &sql, const QVariantList &params);
    // Ends the operation: marks the data changed on success when asked, reports a failure.
    bool finish(platform::Transaction &t, bool markChanged);
    // The operation of one statement.
    bool single(const QString &sql, const QVariantList &params, bool userEdit, bool alwaysMark = false);

    platform::Database &m_db;
    std::function<void(const QString &)> m_failed;
};

} // namespace setting
