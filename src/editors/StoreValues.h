#pragma once

#include "common/mdlMessage.h"
#include "platform/MsgBox.h"
#include "registration/TransListClass.h"

#include <QString>
#include <QVariant>

#include <functional>

// What the stores of the selection, tree and direct editors share: the stored form of a Boolean,
// the readers of fields that may be Null, and the boxes they ask and how.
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

// A box through the store's seam when it has one, else the program's message box.
inline int askBox(const std::function<int(const platform::msgbox::Request &)> &ask, const QString &text, int style,
                  const QString &caption = QString())
{
    if (ask)
        return ask(platform::msgbox::Request{text, style, caption});
    return gfniShowMsg(text, style, caption);
}

} // namespace editors
