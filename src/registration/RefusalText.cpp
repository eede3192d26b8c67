/*
 * Puts into one Japanese sentence why a registration image was refused. refusalCause picks the
 * wording by the refusal's field, and for a setting it looks the number up in the matching
 * catalogue to show its caption. The two helpers cover the gaps: a number stands in for a setting
 * with no catalogue entry, and a negative value is left out.
 */
#include "registration/RefusalText.h"

#include "model/SettingCatalogue.h"
#include "model/TensouCatalog.h"

namespace registration {

namespace {

// A null item, a number the catalogue does not know, still gives a usable name: code 540 becomes
// 設定540.
QString settingCaption(const setting::SettingItem *item, int code)
{
    return item ? QString::fromUtf8(item->caption) : QStringLiteral("設定%1").arg(code);
}

QString valueText(int value) { return value >= 0 ? QStringLiteral("（%1）").arg(value) : QString(); }

} // namespace

QString refusalCause(const ImageRefusal &r)
{
    using F = ImageRefusal::Field;
    switch (r.field) {
    case F::Frame:
        return QStringLiteral("原因：データの大きさ・見出し・チェックサム・バージョンのいずれかが正しくありません。");
    case F::LineSetting: {
        const QString caption = settingCaption(setting::lineItem(r.setting), r.setting);
        // Line numbers start at 1 here; 0 or less selects the wording for a setting common to all
        // lines.
        const QString where = r.line > 0 ? QStringLiteral("回線%1の").arg(r.line) : QStringLiteral("全回線共通の");
        return QStringLiteral("原因：") + where + QStringLiteral("「") + caption + QStringLiteral("」に使えない値")
            + valueText(r.value) + QStringLiteral("が入っています。");
    }
    case F::UnitSetting:
    case F::UnitRow: {
        // The field decides how r.setting is read: as a set number for UnitRow, as an order number
        // for UnitSetting.
        const auto *item = r.field == F::UnitRow ? setting::setNoItem(r.setting) : setting::orderItem(r.setting);
        return QStringLiteral("原因：装置の設定「") + settingCaption(item, r.setting) + QStringLiteral("」に使えない値")
            + valueText(r.value) + QStringLiteral("が入っています。");
    }
    case F::TransferSetting: {
        const tensou::ItemDef *item = tensou::itemByNo(r.setting);
        const QString caption = item && !item->caption.isEmpty() ? item->caption : QStringLiteral("項目%1").arg(r.setting);
        return QStringLiteral("原因：転送動作の設定「") + caption + QStringLiteral("」に使えない値") + valueText(r.value)
            + QStringLiteral("が入っています。");
    }
    case F::LineUse:
        return QStringLiteral("原因：回線%1の「使用する／使用しない」の値").arg(r.line) + valueText(r.value)
            + QStringLiteral("が正しくありません。");
    case F::TallyGroup:
        return QStringLiteral("原因：回線%1の集計グループ").arg(r.line) + valueText(r.value)
            + QStringLiteral("が1～4ではありません。");
    case F::Name:
        return QStringLiteral("原因：名前の欄に文字として読めないデータが入っています。");
    case F::Unknown:
        break;
    }
    // Reached for Unknown. The switch has no default, so compilers that check enum switches can
    // point out a newly added field.
    return QStringLiteral("原因：登録データに、このプログラムでは扱えない値が入っています。");
}

} // namespace registration
