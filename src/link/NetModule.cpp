// The network module: the real TCP client, with Qt's network library behind it, loaded by the
// programs on their first connection.
#include "link/TcpLinkSocket.h"

namespace {

const lanlink::NetModuleApi kApi{lanlink::NET_MODULE_VERSION, lanlink::makeTcpLinkSocket};

} // namespace

extern "C" __attribute__((visibility("default"))) const lanlink::NetModuleApi *rudNetModule() { return &kApi; }
