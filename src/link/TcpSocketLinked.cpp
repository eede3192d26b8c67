// Linked into programs that carry the socket code themselves (tests, benchmarks): their sockets are
// made here instead of by the module.
#include "link/TcpLinkSocket.h"

namespace {

const bool kRegistered = [] {
    lanlink::setTcpSocketFactory(lanlink::makeTcpLinkSocket);
    return true;
}();

} // namespace
