#pragma once

// Test-only entry of libZKAC9286.so: plugs an in-process transport (with its own clock) in
// place of the configured one. nullptr goes back to the configured transport.

#include "cardlib/Transport.h"
#include "cardlib/ZKAC9286.h"

extern "C" ZKA_EXPORT void zkaTestSetTransport(cardlib::Transport *transport);
