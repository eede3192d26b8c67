#include "link/LinkSocket.h"

#include "platform/ProgramModule.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNetModule, "rud.link.module")

namespace lanlink {

namespace {

// The function-local static is initialised on first use, so the setter works even when called
// during static initialisation.
TcpSocketFactory &linkedFactory()
{
    static TcpSocketFactory factory = nullptr;
    return factory;
}

// Stands in for the real client when the module is missing: every connection fails.
class UnavailableSocket final : public LinkSocket {
public:
    // The failure shows only after connectTo and lasts until close, so the object goes through the
    // same states as a refused connection.
    int state() const override { return m_failed ? Error : Closed; }
    qint64 bytesAvailable() const override { return 0; }
    QByteArray readAll() override { return QByteArray(); }
    void write(const QByteArray &) override {}
    void connectTo(const QString &, quint16) override { m_failed = true; }
    void close() override { m_failed = false; }
    int errorNumber() const override { return m_failed ? ERR_SOCKET_UNAVAILABLE : 0; }
    QString errorDescription() const override
    {
        return m_failed ? QStringLiteral("The network module %1 could not be loaded").arg(QLatin1String(NET_MODULE_FILE))
                        : QString();
    }

private:
    bool m_failed = false;
};

} // namespace

const NetModuleApi *loadNetModule(const QString &folder)
{
    QString why;
    const auto entry =
        reinterpret_cast<NetModuleEntry>(platform::programModuleEntry(folder, NET_MODULE_FILE, NET_MODULE_ENTRY, &why));
    if (!entry) {
        qCWarning(lcNetModule) << "network module not loaded, no LAN connections:" << why;
        return nullptr;
    }
    const NetModuleApi *api = entry();
    // The version is compared before makeSocket is read, since a module of another version may lay
    // out the structure differently.
    if (!api || api->version != NET_MODULE_VERSION || !api->makeSocket) {
        qCWarning(lcNetModule) << "network module in" << folder << "does not match the program, no LAN connections";
        return nullptr;
    }
    return api;
}

// Affects sockets made from now on; nullptr goes back to the module.
void setTcpSocketFactory(TcpSocketFactory factory) { linkedFactory() = factory; }

std::unique_ptr<LinkSocket> makeTcpSocket()
{
    if (const TcpSocketFactory factory = linkedFactory())
        return factory();
    // Loaded once, on the first call without a factory. A failure is remembered too, so a module
    // added later is not found until the program restarts.
    static const NetModuleApi *const api = loadNetModule(QCoreApplication::applicationDirPath());
    if (api)
        return api->makeSocket();
    return std::make_unique<UnavailableSocket>();
}

} // namespace lanlink
