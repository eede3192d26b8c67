#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace collector {

// The desktop's side of the notification-area icon; tests put a recorder in its place.
class TrayBackend : public QObject {
    Q_OBJECT
public:
    ~TrayBackend() override = default;
    // False on a desktop without a notification area.
    virtual bool available() const = 0;
    virtual void show(const QIcon &icon, const QString &toolTip) = 0;
    virtual void hide() = 0;
    virtual void setToolTip(const QString &toolTip) = 0;
    // A balloon that goes by itself after timeoutMs; an empty text removes the one shown.
    virtual void showMessage(const QString &title, const QString &text, int timeoutMs) = 0;

signals:
    void leftClicked();
    void leftDoubleClicked();
    void rightReleased();
};

using TrayBackendFactory = std::function<std::unique_ptr<TrayBackend>()>;
// Production: QSystemTrayIcon. Empty: that again.
void setTrayBackendFactory(TrayBackendFactory factory);

// CTray: one notification-area icon with its tooltip, balloons and mouse events.
class CTray final : public QObject {
    Q_OBJECT
public:
    static constexpr int kBalloonTimeoutMs = 20000;
    static constexpr int kMaxBalloonText = 256;

    explicit CTray(QObject *parent = nullptr);
    ~CTray() override;

    bool available() const { return m_backend->available(); }
    QIcon Icon() const { return m_icon; }
    void setIcon(const QIcon &icon);
    QString ToolTipText() const { return m_toolTip; }
    // At most 127 characters are kept.
    void setToolTipText(const QString &text);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    // False (and nothing shown) before an icon is set or where there is no notification area.
    bool AddIcon();
    void DeleteIcon();
    // A message over 256 characters shows nothing; a non-empty one starts the balloon clock.
    void ShowBalloon(const QString &title, const QString &message, long balloonIcon = 0, long timeOutSec = 0);
    TrayBackend *backend() const { return m_backend.get(); }

signals:
    void Click();
    void DblClick();
    void MouseUp(int button);

private:
    std::unique_ptr<TrayBackend> m_backend;
    QIcon m_icon;
    QString m_toolTip;
    bool m_visible = false;
    bool m_doubleClicked = false;
};

} // namespace collector
