#pragma once

#include "cardlib/Transport.h"

#include <string>

namespace cardlib {

// The library's settings: environment variables first, then ZKAC9286.conf beside the library.
//   ZKAC9286_TRANSPORT   "usb" (default) or "sim:/path/to/socket"
//   ZKAC9286_USB_VID     vendor id of the adapter (hex, "0x" optional)
//   ZKAC9286_USB_PID     product id of the adapter
// In the file the keys are "transport", "vid" and "pid", one "key=value" a line, "#" starts a comment.
std::string setting(const char *envName, const char *fileKey);

// The transport the settings choose; created on first use, kept until the library unloads.
Transport &configuredTransport();
// Ends it (closing the adapter and libusb); the library's unload hook calls it.
void endConfiguredTransport();

} // namespace cardlib
