/*
 * Shows a notification-area icon through a replaceable backend and turns the backend's mouse
 * signals into click events. The backend is chosen once, in the CTray constructor, so a factory
 * has to be set before that. Icon and tooltip are kept here even while hidden, and AddIcon hands
 * both over. Balloons also start the shared balloonClock, which the tray itself never stops.
 */
#include "collector/CTray.h"

#include <QSystemTrayIcon>

#include "collector/AutoRun.h"

namespace collector {

namespace {

class SystemTray final : public TrayBackend {
public:
    SystemTray()
    {
        // Other activation reasons, such as a middle click, are dropped.
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger)
                emit leftClicked();
            else if (r == QSystemTrayIcon::DoubleClick)
                emit leftDoubleClicked();
            else if (r == QSystemTrayIcon::Context)
                emit rightReleased();
        });
    }
    bool available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void show(const QIcon &icon, const QString &toolTip) override
    {
        m_icon.setIcon(icon);
        m_icon.setToolTip(toolTip);
        m_icon.show();
    }
    void hide() override { m_icon.hide(); }
    void setToolTip(const QString &toolTip) override { m_icon.setToolTip(toolTip); }
    // The desktop removes a balloon by itself after its time-out.
    void showMessage(const QString &title, const QString &text, int timeoutMs) override
    {
        if (!text.isEmpty())
            m_icon.showMessage(title, text, QSystemTrayIcon::NoIcon, timeoutMs);
    }

private:
    QSystemTrayIcon m_icon;
};

TrayBackendFactory &factory()
{
    // A function-local static is built on first use, so the factory can be set even during static
    // initialisation.
    static TrayBackendFactory f;
    return f;
}

} // namespace

void setTrayBackendFactory(TrayBackendFactory f) { factory() = std::move(f); }

CTray::CTray(QObject *parent) : QObject(parent)
{
    m_backend = factory() ? factory()() : std::make_unique<SystemTray>();
    // A double click arriving as click, double click, click gives MouseUp and Click, then
    // DblClick, then MouseUp alone; that last release also clears the flag, so the next single
    // click counts again.
    connect(m_backend.get(), &TrayBackend::leftClicked, this, [this] {
        emit MouseUp(1);
        // The release that ends a double click is no click of its own.
        if (!m_doubleClicked)
            emit Click();
        m_doubleClicked = false;
    });
    connect(m_backend.get(), &TrayBackend::leftDoubleClicked, this, [this] {
        emit DblClick();
        m_doubleClicked = true;
    });
    connect(m_backend.get(), &TrayBackend::rightReleased, this, [this] { emit MouseUp(2); });
}

CTray::~CTray()
{
    if (m_visible)
        DeleteIcon();
}

void CTray::setIcon(const QIcon &icon)
{
    m_icon = icon;
    if (m_visible)
        m_backend->show(m_icon, m_toolTip);
}

void CTray::setToolTipText(const QString &text)
{
    m_toolTip = text.left(127);
    if (m_visible)
        m_backend->setToolTip(m_toolTip);
}

void CTray::setVisible(bool visible)
{
    if (visible)
        AddIcon();
    else
        DeleteIcon();
}

bool CTray::AddIcon()
{
    // A refusal leaves m_visible as it was, so later setters do not reach a backend that was never
    // shown.
    if (m_icon.isNull() || !m_backend->available())
        return false;
    m_backend->show(m_icon, m_toolTip);
    m_visible = true;
    return true;
}

void CTray::DeleteIcon()
{
    m_backend->hide();
    m_visible = false;
}

void CTray::ShowBalloon(const QString &title, const QString &message, long, long)
{
    // The order of these checks matters: an overlong message must leave the clock alone, while a
    // valid one starts it even if the icon is hidden. An empty message skips the clock but still
    // goes to the backend. The two unnamed arguments have no effect; the time-out is always
    // kBalloonTimeoutMs.
    if (message.size() > kMaxBalloonText)
        return;
    if (!message.isEmpty())
        balloonClock().shown();
    if (!m_visible)
        return;
    m_backend->showMessage(title.left(63), message, kBalloonTimeoutMs);
}

} // namespace collector
