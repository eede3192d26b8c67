/*
 * Adapter through which the run drives one socket control by way of the AutoLink interface; it
 * hands each call straight on and adds no state or checks of its own.
 */
#pragma once

#include "collector/AutoRun.h"
#include "link/SocketControl.h"

namespace collector {

// sckLAN(p) as the run drives it.
class SocketLink final : public AutoLink {
public:
    explicit SocketLink(lanlink::SocketControl &control) : m_c(control) {}
    void ConnectStart(const QString &ip, int port, const QString &ivrNo, const QString &header) override
    {
        m_c.ConnectStart(ip, port, ivrNo, header);
    }
    void ReceiveFile(const QString &saveFolder, int fileType) override { m_c.ReceiveFile(saveFolder, fileType); }
    void ConnectEnd() override { m_c.ConnectEnd(); }
    void Abort() override { m_c.Abort(); }
    int ProgressNow() const override { return m_c.ProgressNow(); }
    int ProgressTotal() const override { return m_c.ProgressTotal(); }
    QString a01_IVRNo() const override { return m_c.a01_IVRNo(); }
    QString IP() const override { return m_c.IP(); }
    // Read from a data member of the control, where the other getters call a method.
    QString OriFileName() const override { return m_c.OriFileName; }

private:
    // Not owned: the control must outlive this link.
    lanlink::SocketControl &m_c;
};

} // namespace collector
