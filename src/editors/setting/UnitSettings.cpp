/*
 * Holds the rules of the unit settings grid and the store that applies them. The free functions
 * work without the database: they pick a row's editor, decide which rows are greyed, map options
 * to stored values and back, and check entered digits. UnitStore reads the present values, passes
 * them to these functions where a rule is needed and writes the outcome. Writes of one statement
 * go through single, writes of several open their own transaction, and both end in finish. The
 * trunk connection type and the voice warp switch are what the row rules depend on, so a change to
 * either can alter which rows are open.
 */
#include "editors/setting/UnitSettings.h"

#include "common/Globals.h"
#include "model/SettingOrder.h"
#include "editors/StoreStatements.h"
#include "model/ModeUse.h"
#include "model/SettingCatalogue.h"
#include "platform/Database.h"

#include <QLoggingCategory>
#include <QSet>
#include <QVariant>

Q_LOGGING_CATEGORY(lcUnitSettings, "rud.editors.setting.unit")

namespace setting {

// Rows 5-7 share one editor, and they and row 11 carry kind 0 with the grid row itself as the
// code. A row outside 1-23 gives a default UnitRow.
UnitRow unitRow(int row)
{
    switch (row) {
    case 1: return {EDITKIND_ORDER, SET_MANUAL_MODE, UnitEditor::Manual};
    case 2: return {EDITKIND_UNIT, SET_TRUNK_CONNECT, UnitEditor::FourWay};
    case 3: return {EDITKIND_UNIT, SET_PB_DIALIN_DIGITS, UnitEditor::FourWay};
    case 4: return {EDITKIND_UNIT, SET_MODEM_DIALIN_DIGITS, UnitEditor::FourWay};
    case 5:
    case 6:
    case 7: return {0, row, UnitEditor::WaitDialin};
    case 8: return {EDITKIND_UNIT, SET_WAIT_DIALIN_TIME, UnitEditor::TenKey};
    case 9: return {EDITKIND_UNIT, SETNO_VW_TRANSFER, UnitEditor::TwoWay};
    case 10: return {EDITKIND_UNIT, SETNO_VW_SILENCE, UnitEditor::TwoWay};
    case 11: return {0, 11, UnitEditor::VoiceWarpDest};
    case 12: return {EDITKIND_UNIT, 12, UnitEditor::TwoWay};
    case 13: return {EDITKIND_UNIT, SETNO_LT_THROUGH, UnitEditor::TwoWay};
    case 14: return {EDITKIND_UNIT, 14, UnitEditor::OpenCode};
    case 15: return {EDITKIND_ORDER, SET_TIME_ADJUST, UnitEditor::ThreeWay};
    case 16: return {EDITKIND_ORDER, SET_OUTPUT_TERMINAL, UnitEditor::FourWay};
    case 17: return {EDITKIND_ORDER, SET_FAN_START_TEMP, UnitEditor::TenKey};
    case 18: return {EDITKIND_ORDER, SET_FAN_STOP_TEMP, UnitEditor::TenKey};
    case 19: return {EDITKIND_ORDER, SET_TEMP_ALARM_START, UnitEditor::TenKey};
    case 20: return {EDITKIND_ORDER, SET_TEMP_ALARM_STOP, UnitEditor::TenKey};
    case 21: return {EDITKIND_ORDER, SET_FAN_PERIODIC, UnitEditor::TwoWay};
    case 22: return {EDITKIND_ORDER, SET_FAN_FAULT_NOTICE, UnitEditor::TwoWay};
    case 23: return {EDITKIND_ORDER, SET_HOOK_CUT_TIMING, UnitEditor::HookCut};
    default: return {};
    }
}

namespace {
// The row rules are written in terms of these three groups. A connection type in none of them is
// not covered by the type rules in greyUnitRows and keeps only the greying that comes from voice
// warp.
bool dialIn(int c) { return c == CONNECT_PB_DIALIN || c == CONNECT_MODEM_DIALIN; }
bool hooking(int c) { return c == CONNECT_GENERAL_HOOKING || c == CONNECT_NUMBER_DISPLAY_HOOKING; }
bool plain(int c) { return c == CONNECT_GENERAL || c == CONNECT_NUMBER_DISPLAY; }
} // namespace

// Answers for one row what greyUnitRows answers for the whole grid, so a rule changed in one has
// to be changed in the other. Rows without a case are editable.
bool unitRowEditable(int row, int c, bool vw, bool chained)
{
    switch (row) {
    case 3: return c == CONNECT_PB_DIALIN;
    case 4: return c == CONNECT_MODEM_DIALIN;
    case 5: case 6: case 7: return dialIn(c);
    case 8: return dialIn(c) && chained;
    case 9: return !hooking(c);
    case 10: case 11: return vw;
    // Hooking types may edit the row at all times, plain types only while voice warp is off, and
    // dial-in types not at all. A type outside the three groups may edit it too.
    case 12: return hooking(c) || (plain(c) && !vw) || (!dialIn(c) && !plain(c) && !hooking(c));
    default: return true;
    }
}

// The array is indexed by grid row, so element 0 is unused. Later assignments win over earlier
// ones, which makes the order of the two stages matter.
std::array<bool, 24> greyUnitRows(int c, bool vw, bool chained)
{
    std::array<bool, 24> g{};
    // First stage, from voice warp alone: rows 10 and 11 need it switched on, row 12 needs it off.
    if (vw)
        g[12] = true;
    else
        g[10] = g[11] = true;
    const auto set = [&g](std::initializer_list<int> rows, bool grey) {
        for (int r : rows)
            g[size_t(r)] = grey;
    };
    // Second stage, from the connection type, which may overrule the first. With a hooking type
    // and voice warp on, row 12 was greyed above and is opened again here; with a dial-in type it
    // is greyed even when voice warp is off.
    if (plain(c)) {
        set({3, 4, 5, 6, 7, 8}, true);
        set({9}, false);
        set({12}, vw);
    } else if (dialIn(c)) {
        set({3}, c != CONNECT_PB_DIALIN);
        set({4}, c != CONNECT_MODEM_DIALIN);
        set({5, 6, 7}, false);
        set({8}, !chained);
        set({9}, false);
        set({12}, true);
    } else if (hooking(c)) {
        set({3, 4, 5, 6, 7, 8, 9}, true);
        set({12}, false);
    }
    return g;
}

// The hooking variants 4 and 5 share the options of their base types 0 and 1, as hooking is chosen
// in a row of its own. An unknown value gives -1, no option.
int connectTypeOption(int stored)
{
    switch (stored) {
    case 0: case 4: return 0;
    case 1: case 5: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return -1;
    }
}

// Keeps hooking when the operator only switches between the first two options: from a hooking
// type, option 1 is stored as 5. Options 2 and 3 are stored as they are, which drops hooking; from
// a type without hooking, option 1 is stored as 1.
int connectTypeToStore(int option, int before)
{
    if (hooking(before) && (option == 0 || option == 1))
        return option + 4;
    return option;
}

// Index 1 turns hooking on and index 0 turns it off, moving between 0 and 4 or between 1 and 5.
// The result -1 means that nothing is to be written: voice warp is on, the type has no hooking
// variant, or hooking is already off.
int hookingTypeToStore(int index, int before, bool vw)
{
    if (index == 1) {
        if (vw)
            return -1;
        if (before == 0 || before == 4)
            return 4;
        if (before == 1 || before == 5)
            return 5;
        return -1;
    }
    if (index == 0) {
        if (before == 4)
            return 0;
        if (before == 5)
            return 1;
    }
    return -1;
}

// Each name brings its own full-width space, except the last, since the sentence goes straight on
// after it. The wording needs at least one use to be set, because the list is the beginning of the
// sentence.
QString voiceWarpOffQuestion(const VoiceWarpUse &u)
{
    QString list;
    const std::pair<bool, const char *> named[] = {{u.sentaku, "選択転送"}, {u.tree1, "ツリー転送 パターン1"}, {u.tree2, "ツリー転送 パターン2"},
                                                   {u.direct, "ダイレクト転送"}, {u.outou, "応答専用"}, {u.cs, "お待たせ"}};
    for (const auto &[on, name] : named)
        if (on)
            list += QString::fromUtf8(name) + QStringLiteral("　");
    if (u.muzyouken)
        list += QStringLiteral("無条件転送");
    return list + QStringLiteral("でボイスワープの転送先が使用されています。\r\nボイスワープ転送の使用を解除しますか?");
}

// The code is complete at eight digits, and the press that completes it asks for storing:
// "1234567" followed by 8 sets store. A ninth digit is ignored and the entry comes back unchanged.
OpenCodeStep openCodeDigit(const QString &entry, int digit)
{
    OpenCodeStep s;
    const QString next = entry + QString::number(digit);
    // The range test matters for the length as well: a digit of 10 would append two characters at
    // once.
    if (digit < 0 || digit > 9 || next.size() > 8) {
        s.entry = entry;
        s.ignored = true;
        return s;
    }
    s.entry = next;
    s.store = next.size() == 8;
    return s;
}

QString maskedOpenCode(const QString &code) { return QString(code.size(), QLatin1Char('*')); }

// Returns the first problem found, or an empty text when there is none, so the order of the tests
// decides which message the operator sees. The second and third numbers are tested only when the
// call flag leading to them is set. With 4 digits, "1234", "123" and call1to2 set, the message is
// about the length of the second number; with call1to2 and call2to3 clear the same numbers pass.
QString waitDialinError(const WaitDialin &in, int digits)
{
    const auto len = [](const QString &s) { return int(s.size()); };
    const char *msg = nullptr;
    if (in.tel[0].isEmpty())
        msg = "第１呼出先が入力されていません。";
    else if (len(in.tel[0]) != digits)
        msg = "第１呼出先の桁数が一致しません。";
    else if (in.call1to2 && !in.tel[1].isEmpty() && len(in.tel[1]) != digits)
        msg = "第２呼出先の桁数が一致しません。";
    else if (in.call1to2 && in.tel[1].isEmpty())
        msg = "第２呼出先が入力されていません。";
    else if (in.call2to3 && !in.tel[2].isEmpty() && len(in.tel[2]) != digits)
        msg = "第３呼出先の桁数が一致しません。";
    else if (in.call2to3 && in.tel[2].isEmpty())
        msg = "第３呼出先が入力されていません。";
    else if (in.call1to2 && !in.tel[1].isEmpty() && in.tel[0] == in.tel[1])
        msg = "第１呼出先と第２呼出先が重複しています。";
    else if (in.call2to3 && !in.tel[2].isEmpty() && in.tel[1] == in.tel[2])
        msg = "第２呼出先と第３呼出先が重複しています。";
    else if (in.call2to3 && !in.tel[2].isEmpty() && in.tel[0] == in.tel[2])
        msg = "第１呼出先と第３呼出先が重複しています。";
    return msg ? QString::fromUtf8(msg) : QString();
}

// Moves numbers forward so that no empty place comes before a filled one. The third place has to
// be handled first: a lone third number goes to the second place and from there to the first. With
// only the second and third filled, both move up by one.
WaitDialin compactWaitDialin(const WaitDialin &s)
{
    WaitDialin d = s;
    if (!d.tel[2].isEmpty() && d.tel[1].isEmpty()) {
        d.tel[1] = d.tel[2];
        d.tel[2].clear();
    }
    if (!d.tel[1].isEmpty() && d.tel[0].isEmpty()) {
        d.tel[0] = d.tel[1];
        d.tel[1] = d.tel[2];
        d.tel[2].clear();
    }
    // The flag is only ever cleared here, when no second number is left to call; a clear flag is
    // not set because a number has moved in.
    if (d.call1to2)
        d.call1to2 = !d.tel[1].isEmpty();
    return d;
}

// Gives 0 for no number, 11 for one of fewer than five characters and 1 for anything longer.
int voiceWarpDestCheck(const QString &tel)
{
    if (tel.isEmpty())
        return 0;
    return tel.size() < 5 ? 11 : 1;
}

// One position is worth 25: position 3 gives 75 and position 6 gives 150.
int hookCutDelay(int position) { return position * 200 / 8; }

// Reverses hookCutDelay for positions 0-6. A stored 255 also selects position 6, which would be
// written back as 150. A value between the steps, such as 60, gives -1, no position.
int hookCutPosition(int stored)
{
    if (stored == 255)
        return 6;
    if (stored >= 0 && stored <= 150 && stored % 25 == 0)
        return stored / 25;
    return -1;
}

// Groups the mode codes into the entries of the manual mode choice; 48 and 49 share one entry.
// Codes in the gaps, such as 33, give -1. modeTargetName relies on the same ranges 1-20, 64-163
// and 192-201, so they must change together.
int manualModeEntry(int m)
{
    if (m >= 1 && m <= 20)
        return 0;
    if (m == 32)
        return 1;
    if (m == 48 || m == 49)
        return 2;
    if (m >= 64 && m <= 163)
        return 3;
    if (m == 176)
        return 4;
    if (m >= 192 && m <= 201)
        return 5;
    return -1;
}

// ---------------------------------------------------------------------------------------------

bool UnitStore::write(platform::Transaction &t, const QString &sql, const QVariantList &params)
{
    // The row count is how single learns whether anything changed. Statements with "IS NOT ?"
    // leave out rows that already hold the value, so storing the same value again counts as no
    // change.
    int changed = 0;
    t.execute(sql, params, &changed);
    return changed > 0;
}

bool UnitStore::finish(platform::Transaction &t, bool markChanged) { return editors::finishStore(t, markChanged, m_failed, lcUnitSettings()); }

// The data is marked changed when a row was updated, or when the operator made the choice even
// though the value stayed the same. The update has to run before finish, which needs its result.
bool UnitStore::single(const QString &sql, const QVariantList &params, bool userEdit, bool alwaysMark)
{
    platform::Transaction t(m_db);
    const bool changed = write(t, sql, params);
    return finish(t, changed || userEdit || alwaysMark);
}

int UnitStore::connectType() const { return lineOneValue(SET_TRUNK_CONNECT); }

bool UnitStore::voiceWarp() const { return unitValue(SETNO_VW_TRANSFER) == 1; }

int UnitStore::unitValue(int setNo) const
{
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = ?"), {setNo}).toInt();
}

int UnitStore::orderValue(int order) const
{
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? ORDER BY fldSetNo LIMIT 1"), {order}).toInt();
}

int UnitStore::lineOneValue(int order) const
{
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 2 AND fldOrder = ? AND fldLineNo = 1"), {order}).toInt();
}

// True only when there is a second number and the flag leading to it is set. An empty text and
// "255" both count as no number, so "255" with a set flag still gives false; so does a missing
// row.
bool UnitStore::isWaitDialinCallChained() const
{
    const QVector<QVariantList> r = m_db.query(QStringLiteral("SELECT fldTEL2, fldCall1To2 FROM tblSetting WHERE fldOrder = 540"));
    if (r.isEmpty() || r.first().value(0).isNull() || r.first().value(1).isNull())
        return false;
    const QString tel = r.first().value(0).toString();
    return !tel.isEmpty() && tel != QLatin1String("255") && r.first().value(1).toInt() != 0;
}

// IS NOT also compares with null, so a line whose value is null is updated, whereas <> would pass
// over it. The value is bound twice, once to store and once to compare.
bool UnitStore::writeAllLines(int value, int item, bool userEdit)
{
    return single(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = ? AND fldLineNo BETWEEN 1 AND 24 AND fldValue IS NOT ?"),
                  {value, item, value}, userEdit);
}

// The present type is read before the write, since connectTypeToStore needs it to tell whether
// hooking has to be kept.
bool UnitStore::writeConnectType(int option, bool userEdit)
{
    return writeAllLines(connectTypeToStore(option, connectType()), SET_TRUNK_CONNECT, userEdit);
}

bool UnitStore::writeHookingTransfer(int index, bool userEdit)
{
    const int n = hookingTypeToStore(index, connectType(), voiceWarp());
    // No transaction is opened when the change is not possible or not needed, so false is returned
    // here without the failure sink being told.
    if (n < 0)
        return false;
    return writeAllLines(n, SET_TRUNK_CONNECT, userEdit);
}

bool UnitStore::writeUnitItem(int value, int setNo, bool userEdit)
{
    return single(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetType = 1 AND fldSetNo = ? AND fldValue IS NOT ?"),
                  {value, setNo, value}, userEdit);
}

// Collects the numbers of the destinations with line type 1 and then looks for them in the tables
// of each transfer kind that is in use. A kind that is switched off keeps its flag false even if
// its table still names such a destination.
VoiceWarpUse UnitStore::findVoiceWarpUse() const
{
    VoiceWarpUse u;
    QSet<int> vw;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldTransNo FROM tblTransList WHERE fldLineType = 1")))
        vw.insert(r.value(0).toInt());
    // Only the low byte of a stored value is compared: 261 is 0x105 and matches destination 5.
    // Null cells are skipped, and the first match ends the search.
    const auto anyIn = [&](const QString &sql, const QVariantList &params = {}) {
        for (const QVariantList &r : m_db.query(sql, params))
            for (const QVariant &v : r)
                if (!v.isNull() && vw.contains(v.toInt() & 0xFF))
                    return true;
        return false;
    };
    const model::ModeUseRow m = model::readModeUse(m_db).value_or(model::ModeUseRow{});
    using model::ModeUse;
    const bool ivr = m.on(ModeUse::IVR);
    // Destinations count only where their kind is in use; answer-only and hold need no IVR.
    const bool sentakuUse = ivr && m.on(ModeUse::Sentaku), treeUse = ivr && m.on(ModeUse::Tree);
    const bool muzyoukenUse = ivr && m.on(ModeUse::Muzyouken), directUse = ivr && m.on(ModeUse::Direct);
    const bool outouUse = m.on(ModeUse::Outou), csUse = m.on(ModeUse::CS);

    if (sentakuUse)
        u.sentaku = anyIn(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3 FROM tblTransInfo WHERE fldGroupNo BETWEEN 1 AND 20"));
    if (directUse)
        u.direct = anyIn(QStringLiteral("SELECT fldTransNo FROM tblDirect WHERE fldItemNo BETWEEN 1 AND 6"));
    if (outouUse)
        u.outou = anyIn(QStringLiteral("SELECT fldTransNo FROM tblOutou"));
    if (csUse)
        u.cs = anyIn(QStringLiteral("SELECT fldTransNo FROM tblCS"));
    if (treeUse)
        for (int tree = 1; tree <= 2; ++tree) {
            // key counts the boxes in fldGroupNo order and is then used as the group number in the
            // queries below, so these rows have to start at group 1 and leave no gap.
            bool hit = false;
            int key = 0;
            for (const QVariantList &box : m_db.query(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldPatternNo = 0 AND fldTreeNo = ? "
                                                                     "ORDER BY fldGroupNo"),
                                                      {tree})) {
                ++key;
                const int mode = box.value(0).toInt();
                // The mode of a box decides where its destinations are kept: mode 4 in the steps
                // of tblTree, modes 1 and 3 in tblTree2F. Other modes add nothing. Once hit is
                // true, the short circuit saves the remaining queries.
                if (mode == 4)
                    hit = hit
                        || anyIn(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3 FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? "
                                                "AND fldPatternNo BETWEEN 1 AND 9 AND fldStepNo BETWEEN 1 AND 9"),
                                 {tree, key});
                else if (mode == 1 || mode == 3)
                    hit = hit
                        || anyIn(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3 FROM tblTree2F WHERE fldTreeNo = ? "
                                                "AND fldGroupNo = ? AND fldStepNo BETWEEN 1 AND 9"),
                                 {tree, key});
            }
            // This row is looked at whatever the modes of the boxes are. Should several rows
            // match, the one with the lowest fldID counts.
            hit = hit
                || anyIn(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3 FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = 11 "
                                        "AND fldStepNo = 10 ORDER BY fldID LIMIT 1"),
                         {tree});
            (tree == 1 ? u.tree1 : u.tree2) = hit;
        }
    if (muzyoukenUse)
        u.muzyouken = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblDayStep WHERE fldStepMode BETWEEN 64 AND 163")).toInt() > 0;
    // A manual mode of 64-163 sets the flag by itself, even when the use switches tested above are
    // off.
    const int manual = m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 8")).toInt();
    if (manual >= 64 && manual <= 163)
        u.muzyouken = true;
    return u;
}

QString UnitStore::openCode() const
{
    return m_db.scalar(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 5")).toString();
}

// Passes true for the operator's choice, so the data is marked changed even if the same code is
// stored again.
bool UnitStore::storeOpenCode(const QString &code)
{
    return single(QStringLiteral("UPDATE tblSetting SET fldData = ? WHERE fldSetType = 1 AND fldSetNo = 5"), {code}, true);
}

bool UnitStore::clearOpenCode()
{
    return single(QStringLiteral("UPDATE tblSetting SET fldData = '' WHERE fldSetNo = 5 AND fldOrder = 2"), {}, true);
}

// The loop and the two flags rely on the column order of the query: numbers at 0-2, names at 3-5,
// call flags at 6 and 7. "255" is read as an empty number, and without a row the result is a
// default WaitDialin.
WaitDialin UnitStore::readWaitDialin() const
{
    WaitDialin w;
    const QVector<QVariantList> r = m_db.query(QStringLiteral("SELECT fldTEL1, fldTEL2, fldTEL3, fldTransName1, fldTransName2, fldTransName3, "
                                                              "fldCall1To2, fldCall2To3 FROM tblSetting WHERE fldOrder = 540"));
    if (r.isEmpty())
        return w;
    const QVariantList &d = r.first();
    for (int i = 0; i < 3; ++i) {
        const QString tel = d.value(i).toString();
        w.tel[size_t(i)] = tel == QLatin1String("255") ? QString() : tel;
        w.name[size_t(i)] = d.value(3 + i).toString();
    }
    w.call1to2 = d.value(6).toInt() != 0;
    w.call2to3 = d.value(7).toInt() != 0;
    return w;
}

int UnitStore::waitDialinTime() const { return orderValue(SET_WAIT_DIALIN_TIME); }

// Applies the free function of the same name to the stored numbers. True also means that there was
// nothing to do, either because the row is missing or because no number had to move.
bool UnitStore::compactWaitDialin()
{
    const QVector<QVariantList> r = m_db.query(QStringLiteral("SELECT fldTEL1, fldTEL2, fldTEL3, fldCall1To2 FROM tblSetting WHERE fldOrder = 540"));
    if (r.isEmpty())
        return true;
    WaitDialin s;
    for (int i = 0; i < 3; ++i)
        s.tel[size_t(i)] = r.first().value(i).toString() == QLatin1String("255") ? QString() : r.first().value(i).toString();
    s.call1to2 = r.first().value(3).toInt() != 0;
    // The namespace is needed, because inside the class the plain name finds the member function.
    const WaitDialin d = setting::compactWaitDialin(s);
    if (d.tel == s.tel && d.call1to2 == s.call1to2)
        return true; // nothing to move: "255" and the stored texts stay as they are
    // All three numbers are written together, so a "255" in any place becomes an empty text once
    // something has moved. A set flag is stored as -1; the readers accept any value other than 0.
    return single(QStringLiteral("UPDATE tblSetting SET fldTEL1 = ?, fldTEL2 = ?, fldTEL3 = ?, fldCall1To2 = ? WHERE fldOrder = 540"),
                  {d.tel[0], d.tel[1], d.tel[2], d.call1to2 ? -1 : 0}, false);
}

// Reading the digit count can also write, which is why the method is not const. Connection types
// without dial-in give 0.
int UnitStore::dialinDigits()
{
    const int c = connectType();
    if (c == CONNECT_PB_DIALIN) {
        const int n = lineOneValue(SET_PB_DIALIN_DIGITS);
        // Keeps item 204 of tblTensouSetting equal to the digit count. As the operator chose
        // nothing here, the data is marked changed only if the two differed.
        single(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = 204 AND fldValue IS NOT ?"), {n, n}, false);
        return n;
    }
    if (c == CONNECT_MODEM_DIALIN)
        return lineOneValue(SET_MODEM_DIALIN_DIGITS);
    return 0;
}

// Stores only what fits and leaves refusing a bad entry to waitDialinError. All fields go through
// one transaction, so a number and its call flag are stored together or not at all.
bool UnitStore::registerWaitDialin(const WaitDialin &in, int digits)
{
    platform::Transaction t(m_db);
    // The column name is pasted into the statement because a name cannot be bound as a parameter;
    // pass only literals here. The value itself is bound.
    const auto set = [&t](const char *field, const QVariant &v) {
        write(t, QStringLiteral("UPDATE tblSetting SET %1 = ? WHERE fldOrder = 540").arg(QLatin1String(field)), {v});
    };
    if (in.tel[0].size() == digits)
        set("fldTEL1", in.tel[0]);
    // A number of the wrong length leaves the stored one in place but clears the flag leading to
    // it: with 4 digits, "123" keeps the old fldTEL2 and sets fldCall1To2 to 0. An empty entry
    // removes the number.
    if (in.tel[1].size() == digits) {
        set("fldTEL2", in.tel[1]);
        set("fldCall1To2", in.call1to2 ? -1 : 0);
    } else if (!in.tel[1].isEmpty()) {
        set("fldCall1To2", 0);
    } else {
        set("fldTEL2", QString());
        set("fldCall2To3", 0);
        set("fldCall1To2", 0);
    }
    // Runs after the block for the second number and has the last word on fldCall2To3: a third
    // number of the right length sets the flag as the operator chose, even if the block above has
    // just cleared it.
    if (in.tel[2].size() == digits) {
        set("fldTEL3", in.tel[2]);
        set("fldCall2To3", in.call2to3 ? -1 : 0);
    } else {
        // Only an empty entry erases the stored third number; one of the wrong length leaves it
        // and just clears the flag.
        if (in.tel[2].isEmpty())
            set("fldTEL3", QString());
        set("fldCall2To3", 0);
    }
    return finish(t, true);
}

bool UnitStore::deleteWaitDialin()
{
    return single(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '', fldTEL2 = '', fldTEL3 = '', fldCall1To2 = 0, fldCall2To3 = 0 WHERE fldOrder = 540"),
                  {}, true);
}

// Unit item 3 holds the voice warp destination, with its name in fldTransName1 and its number in
// fldData.
QString UnitStore::voiceWarpDestName() const
{
    return m_db.scalar(QStringLiteral("SELECT fldTransName1 FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 3")).toString();
}

QString UnitStore::voiceWarpDestTel() const
{
    return m_db.scalar(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 3")).toString();
}

bool UnitStore::storeVoiceWarpDest(const QString &tel)
{
    return single(QStringLiteral("UPDATE tblSetting SET fldData = ? WHERE fldSetType = 1 AND fldSetNo = 3"), {tel}, true);
}

bool UnitStore::deleteVoiceWarpDest()
{
    return single(QStringLiteral("UPDATE tblSetting SET fldData = '' WHERE fldSetType = 1 AND fldSetNo = 3"), {}, true);
}

// Index 0 switches off order 651 and leaves the delay in 652 as it is, so it is still there when
// the timing is switched on again. An index other than 0 or 1 writes nothing and still returns
// true.
bool UnitStore::writeHookCutTiming(int index, int position)
{
    if (index != 0 && index != 1)
        return true;
    platform::Transaction t(m_db);
    if (index == 0) {
        write(t, QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 651"), {});
    } else {
        write(t, QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldOrder = 651"), {});
        // Without a chosen delay the stored one stays rather than a value no entry stands for.
        if (position >= 0)
            write(t, QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = 652"), {hookCutDelay(position)});
    }
    return finish(t, true);
}

// Choosing a delay also switches the timing on, and both rows change in one transaction. Position
// 4 stores 100 in order 652 and 1 in 651. A negative position is no choice and counts as success.
bool UnitStore::writeHookCutDelay(int position)
{
    if (position < 0)
        return true;
    platform::Transaction t(m_db);
    write(t, QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = 652"), {hookCutDelay(position)});
    write(t, QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldOrder = 651"), {});
    return finish(t, true);
}

int UnitStore::manualMode() const { return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 8")).toInt(); }

// The comparison with the stored code keeps an unchanged mode from marking the data, unless the
// operator made the choice.
bool UnitStore::writeManualMode(int code, bool userEdit)
{
    return single(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetType = 8 AND fldValue IS NOT ?"), {code, code}, userEdit);
}

// The code is shifted to the key of the table concerned: 64 means destination 1 and 163
// destination 100, while 192 means channel 240 and 201 channel 249. Codes outside the three
// ranges, such as 32, have no target name and give an empty text.
QString UnitStore::modeTargetName(int n) const
{
    if (n >= 1 && n <= 20)
        return m_db.scalar(QStringLiteral("SELECT fldGroupName FROM tblAnsTrans WHERE fldGroupNo = ?"), {n}).toString();
    if (n >= 64 && n <= 163) {
        const QVector<QVariantList> r = m_db.query(QStringLiteral("SELECT fldName, fldTel FROM tblTransList WHERE fldTransNo = ?"), {n - 63});
        if (r.isEmpty())
            return {};
        const QString name = r.first().value(0).toString();
        // A destination without a name is shown by its telephone number.
        return name.isEmpty() ? r.first().value(1).toString() : name;
    }
    if (n >= 192 && n <= 201)
        return m_db.scalar(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh = ?"), {n - 192 + 240}).toString();
    return {};
}

QStringList UnitStore::patternNames() const
{
    QStringList out;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldGroupName FROM tblAnsTrans WHERE fldGroupNo BETWEEN 1 AND 20 ORDER BY fldGroupNo")))
        out << r.value(0).toString();
    return out;
}

// The result has two names whatever the table holds, so callers can use both places without a
// check.
QStringList UnitStore::treeNames() const
{
    QStringList out;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldGroupNo = 0 ORDER BY fldTreeNo")))
        out << r.value(0).toString();
    // Has to come before the two tests below, which read places 0 and 1 and need them to exist.
    while (out.size() < 2)
        out << QString();
    if (out.at(0).isEmpty())
        out[0] = QStringLiteral("ツリー転送パターン１");
    if (out.at(1).isEmpty())
        out[1] = QStringLiteral("ツリー転送パターン２");
    return out.mid(0, 2);
}

// Channels 240-249 are the ones modeTargetName reaches from codes 192-201, so place 0 belongs to
// code 192 as long as each channel has its row.
QStringList UnitStore::answerOnlyComments() const
{
    QStringList out;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh BETWEEN 240 AND 249 ORDER BY fldCh")))
        out << r.value(0).toString();
    return out;
}

} // namespace setting

namespace setting {

// The cells of a row keep the order of the query: number, name, telephone number, line type.
// Whoever reads them by index depends on it.
QVector<QVariantList> UnitStore::transListRows() const
{
    return m_db.query(QStringLiteral("SELECT fldTransNo, fldName, fldTel, fldLineType FROM tblTransList ORDER BY fldTransNo"));
}

} // namespace setting
