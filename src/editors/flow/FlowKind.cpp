#include "editors/flow/FlowKind.h"

namespace flow {

QString kindText(int kind)
{
    static const char *const texts[kPageCount] = {"選択転送", "ツリー転送", "ダイレクト転送", "無条件転送", "お待たせ", "応答専用"};
    return kind >= 0 && kind < kPageCount ? QString::fromUtf8(texts[kind]) : QString();
}

int showModeNo(int kind)
{
    switch (kind) {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 3;
    case 4:
        return 5;
    case 5:
        return 1;
    default:
        return 0;
    }
}

QString modeUseField(int kind)
{
    static const char *const fields[4] = {"fldSentakuUse", "fldTreeUse", "fldDirectUse", "fldMuzyoukenUse"};
    return kind >= 0 && kind < 4 ? QLatin1String(fields[kind]) : QString();
}

} // namespace flow

#include "platform/Database.h"

namespace flow {

std::array<int, 4> readModeUse(platform::Database &db)
{
    std::array<int, 4> use{};
    const auto rows = db.query(QStringLiteral("SELECT fldSentakuUse, fldTreeUse, fldDirectUse, fldMuzyoukenUse FROM tblModeUse ORDER BY rowid LIMIT 1"));
    if (!rows.isEmpty())
        for (int i = 0; i < 4; ++i)
            use[i] = rows.first().value(i).toInt();
    return use;
}

bool storeModeUse(platform::Database &db, int kind, int value)
{
    const QString field = modeUseField(kind);
    if (field.isEmpty())
        return false;
    platform::Transaction t(db);
    t.execute(QStringLiteral("UPDATE tblModeUse SET %1 = ? WHERE rowid = (SELECT MIN(rowid) FROM tblModeUse)").arg(field), {value});
    return t.commit();
}

} // namespace flow
