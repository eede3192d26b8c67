#include "shell/frmStandIn.h"

#include "shell/frmMDIParent.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

frmStandIn::frmStandIn(const QString &screenName) : Screen(screenName)
{
    setProperty("standIn", true);
    resize(600, 400);
    setAutoFillBackground(true);
    auto *lay = new QVBoxLayout(this);
    m_label = new QLabel(screenName + QStringLiteral("\n(この画面は準備中です)"), this);
    m_label->setObjectName(QStringLiteral("lblStandIn"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::PlainText);
    QFont f = m_label->font();
    f.setPointSize(14);
    m_label->setFont(f);
    m_back = new QPushButton(QStringLiteral("戻る"), this);
    m_back->setObjectName(QStringLiteral("cmdBack"));
    lay->addStretch();
    lay->addWidget(m_label);
    lay->addStretch();
    lay->addWidget(m_back, 0, Qt::AlignRight);
    if (auto *frame = frmMDIParent::instance())
        m_backForm = frame->previousFormName();
    connect(m_back, &QPushButton::clicked, this, &frmStandIn::back);
}

void frmStandIn::back()
{
    const QString to = m_backForm.isEmpty() ? QStringLiteral("frmMain") : m_backForm;
    // The schedule screens hide their selector bar when they leave.
    if (auto *frame = frmMDIParent::instance())
        frame->picSelectPattern()->hide();
    gsbChangeForm(to, this);
}

} // namespace shell
