#pragma once

#include "common/mdlMessage.h"
#include "platform/MsgBox.h"
#include "registration/TransListClass.h"

#include <QString>
#include <QVariant>

#include <array>
#include <functional>

// What the stores of the selection, tree and direct editors share: the stored form of a Boolean,
// the readers of fields that may be Null, the boxes they ask and how, and the three destination
// slots of the selection and tree panels with the checks both make of them.
namespace editors {

constexpr int kStoredTrue = -1;

// Box styles: OK with the exclamation mark; Yes/No with No as the default.
constexpr int kStyleOk = platform::msgbox::Exclamation;
constexpr int kStyleYesNoNo = platform::msgbox::YesNo | platform::msgbox::Exclamation | platform::msgbox::DefaultButton2;

inline const QString kListFull = QStringLiteral("これ以上登録できません。\r\n[参照]ボタンを押して、必要のない転送先を削除して下さい。");
inline const QString kListFullCaption = QStringLiteral("追加できません");
inline const QString kAskDelete = QStringLiteral("削除しますか？");

// A Null flag reads as off, a Null destination as none.
inline bool storedFlag(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }
inline int storedDest(const QVariant &v) { return v.isNull() ? registration::TRANSNO_NONE : v.toInt(); }

// The line-type option that stands for general ("一般/ND"); options 0-2 are the line types 0-2.
constexpr int kGeneralOption = 3;

// One destination slot of a panel as the operator left it.
struct DestSlot {
    QString txtName;
    QString txtTEL;
    bool telEnabled = true;
    int lineOption = -1; // the selected line-type option 0-3, -1 for none
    std::array<bool, 4> optionEnabled{true, true, true, true};
    quint8 heldLineType = 0; // the line type the screen holds for the slot, kept when no option is selected
    // Neither a telephone number nor general: nothing to call.
    bool noNumber() const { return txtTEL.isEmpty() && lineOption != kGeneralOption; }
};
using DestSlots = std::array<DestSlot, 3>;

// What the three slots ask for, read once.
struct DestPlan {
    bool callTo2 = false;
    bool callTo3 = false;
    std::array<quint8, 3> lineType{0, 0, 0};
    std::array<registration::TransListItem, 3> items; // a list entry for each slot with a number that is not general
    bool called(int i) const { return i == 0 || (i == 1 ? callTo2 : callTo3); }
    bool hasItem(int i) const { return !items[i].isEmpty(); }
};

// Slot 2 is called when ticked and it has something to call, slot 3 the same and only after slot 2;
// a slot without a selected option keeps the line type the screen holds.
inline DestPlan planDestinations(const DestSlots &dest, bool call1to2, bool call2to3)
{
    DestPlan plan;
    plan.callTo2 = call1to2 && !dest[1].noNumber();
    plan.callTo3 = plan.callTo2 && call2to3 && !dest[2].noNumber();
    for (int i = 0; i < 3; ++i) {
        const DestSlot &d = dest[i];
        if (d.lineOption >= 0 && d.lineOption < kGeneralOption)
            plan.lineType[i] = quint8(d.lineOption);
        else if (d.lineOption == kGeneralOption)
            plan.lineType[i] = registration::LINETYPE_GENERAL;
        else
            plan.lineType[i] = d.heldLineType;
        if (!d.txtTEL.isEmpty() && plan.lineType[i] != registration::LINETYPE_GENERAL)
            plan.items[i] = registration::TransListItem{d.txtName, d.txtTEL, plan.lineType[i]};
    }
    return plan;
}

// The option that stands for a line type: its own index, kGeneralOption for general; -1 for none.
inline int optionOfLineType(int code)
{
    if (code >= registration::LINETYPE_DIALIN && code <= registration::LINETYPE_HOOKING)
        return code;
    return code == registration::LINETYPE_GENERAL ? kGeneralOption : -1;
}

// The first of slots 2 and 3 (index 1-2) that is ticked to be called but has nothing to call; -1 for none.
inline int calledWithoutNumber(const DestSlots &dest, bool call1to2, bool call2to3)
{
    for (int i = 1; i < 3; ++i)
        if ((i == 1 ? call1to2 : call2to3) && dest[i].telEnabled && dest[i].noNumber())
            return i;
    return -1;
}

// The first called slot whose line type has no option the panel offers; -1 for none.
inline int unusableLineType(const DestPlan &plan, const DestSlots &dest)
{
    for (int i = 0; i < 3; ++i) {
        if (!plan.called(i))
            continue;
        const int option = optionOfLineType(plan.lineType[i]);
        if (option < 0 || !dest[i].optionEnabled[option])
            return i;
    }
    return -1;
}

// The first called dial-in slot whose number is not `digits` long; -1 for none.
inline int wrongDialInLength(const DestPlan &plan, const DestSlots &dest, int digits)
{
    for (int i = 0; i < 3; ++i)
        if (plan.called(i) && plan.lineType[i] == registration::LINETYPE_DIALIN && dest[i].txtTEL.size() != digits)
            return i;
    return -1;
}

// A box through the store's seam when it has one, else the program's message box.
inline int askBox(const std::function<int(const platform::msgbox::Request &)> &ask, const QString &text, int style,
                  const QString &caption = QString())
{
    if (ask)
        return ask(platform::msgbox::Request{text, style, caption});
    return gfniShowMsg(text, style, caption);
}

} // namespace editors
