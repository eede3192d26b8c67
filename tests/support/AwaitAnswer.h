#pragma once

#include "link/LinkSocket.h"
#include "link/SocketControl.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <type_traits>

namespace testsupport {

// Lets the event loop run while a link control awaits an answer that has not come in yet, for at
// most boundMs (stretched), so that the test's next tick finds the answer the peer sent; a control
// gone, a link down or stopEarly ends the wait sooner.
template <typename Control>
void awaitAnswer(Control *control, bool (std::remove_const_t<Control>::*awaiting)() const, int boundMs = 50,
                 const std::function<bool()> &stopEarly = {})
{
    const QPointer<Control> c(control);
    QElapsedTimer t;
    t.start();
    while (c && ((*c).*awaiting)() && c->socket()->state() == lanlink::LinkSocket::Connected && c->socket()->bytesAvailable() == 0
           && !(stopEarly && stopEarly()) && t.elapsed() < waitBoundMs(boundMs))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One tick of a screen's link driven by hand: an awaited answer gets its time to arrive, the test's
// tick clock moves on one tick, the link ticks while it is still there, and what that set off runs.
inline void tickLinkByHand(lanlink::SocketControl *link, qint64 &clock)
{
    const QPointer<lanlink::SocketControl> ctl(link);
    awaitAnswer(ctl.get(), &lanlink::SocketControl::awaitingAnswer);
    clock += lanlink::kTickIntervalMs;
    if (ctl)
        ctl->tick();
    QCoreApplication::processEvents();
}

} // namespace testsupport
