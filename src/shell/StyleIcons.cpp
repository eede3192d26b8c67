#include "shell/StyleIcons.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include <functional>
#include <memory>

namespace shell::styleicons {

namespace {

// An icon made by its maker when it is first asked for pixels or sizes.
class MadeWhenDrawn : public QIconEngine {
public:
    explicit MadeWhenDrawn(std::function<QIcon()> make)
        : m_make(std::move(make))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override { return icon().pixmap(size, mode, state); }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override { return icon().actualSize(size, mode, state); }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return icon().availableSizes(mode, state); }
    // The style's arrows always exist; asking must not read them.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("MadeWhenDrawn"); }
    QIconEngine *clone() const override
    {
        auto *copy = new MadeWhenDrawn(m_make);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    const QIcon &icon()
    {
        if (!m_icon)
            m_icon = std::make_unique<QIcon>(m_make());
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    std::shared_ptr<QIcon> m_icon;
};

class OverflowArrowsWhenDrawn : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        // The option and widget do not outlive this call; the arrows' direction follows the
        // application's, which is what the style takes without them.
        QPointer<QStyle> base = baseStyle();
        return QIcon(new MadeWhenDrawn([base, icon] { return base ? base->standardIcon(icon, nullptr, nullptr) : QIcon(); }));
    }
};

} // namespace

void deferOverflowArrows()
{
    if (dynamic_cast<OverflowArrowsWhenDrawn *>(QApplication::style()))
        return;
    QApplication::setStyle(new OverflowArrowsWhenDrawn(QApplication::style()->name()));
}

} // namespace shell::styleicons
