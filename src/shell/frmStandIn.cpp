/*
 * Builds a placeholder screen from a screen name: a centred caption looked up in a fixed table,
 * and a button whose click hands control to the form remembered as the way back.
 */
#include "shell/frmStandIn.h"

#include "shell/frmMDIParent.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

namespace {

// What the operator calls each screen; the program's own names are never shown.
QString userWords(const QString &screenName)
{
    static const QHash<QString, QString> words = {
        {QStringLiteral("frmCardLANTouroku"), QStringLiteral("転送画面")},
        {QStringLiteral("frmCardMessage"), QStringLiteral("メッセージカード編集")},
        {QStringLiteral("frmMonitor"), QStringLiteral("モニター")},
        {QStringLiteral("frmIVRList"), QStringLiteral("装置情報登録")},
        {QStringLiteral("frmRemote"), QStringLiteral("リモート通信")},
        {QStringLiteral("frmSetting"), QStringLiteral("本体初期設定")},
        {QStringLiteral("frmIVR"), QStringLiteral("転送種別の選択")},
        {QStringLiteral("frmFlow"), QStringLiteral("転送フロー")},
        {QStringLiteral("frmPattern"), QStringLiteral("スケジュールの編集")},
    };
    // A name not in the table gives "この画面", so its caption reads "この画面（準備中）" and the internal name
    // stays hidden.
    return words.value(screenName, QStringLiteral("この画面"));
}

} // namespace

QString frmStandIn::caption(const QString &screenName) { return userWords(screenName) + QStringLiteral("（準備中）"); }

frmStandIn::frmStandIn(const QString &screenName, const screens::ScreenArgs &args) : Screen(screenName, args)
{
    setProperty("standIn", true);
    resize(600, 400);
    setAutoFillBackground(true);
    auto *lay = new QVBoxLayout(this);
    m_label = new QLabel(caption(screenName), this);
    m_label->setObjectName(QStringLiteral("lblStandIn"));
    m_label->setAlignment(Qt::AlignCenter);
    // Keeps Qt from guessing at rich text in the caption.
    m_label->setTextFormat(Qt::PlainText);
    // Changing a copy of the label's own font alters the size and keeps the typeface.
    QFont f = m_label->font();
    f.setPointSize(14);
    m_label->setFont(f);
    m_back = new QPushButton(QStringLiteral("戻る"), this);
    m_back->setObjectName(QStringLiteral("cmdBack"));
    lay->addStretch();
    lay->addWidget(m_label);
    // Equal stretches above and below centre the caption in the space over the button.
    lay->addStretch();
    lay->addWidget(m_back, 0, Qt::AlignRight);
    // Without a frame the name stays empty; a later setBackForm replaces whatever is taken here.
    if (auto *frame = frmMDIParent::instance())
        m_backForm = frame->previousFormName();
    connect(m_back, &QPushButton::clicked, this, &frmStandIn::back);
}

void frmStandIn::back()
{
    // Read at the click, so the latest name counts, and an empty one leads to frmMain.
    const QString to = m_backForm.isEmpty() ? QStringLiteral("frmMain") : m_backForm;
    // The schedule screens hide their selector bar when they leave.
    if (auto *frame = frmMDIParent::instance())
        frame->picSelectPattern()->hide();
    gsbChangeForm(to, this);
}

} // namespace shell
