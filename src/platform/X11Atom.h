#pragma once

#include <xcb/xcb.h>

namespace platform {

// An atom of the X server, asked once per connection and name: windows ask for theirs at every
// show, and a question to the server waits for its answer. XCB_ATOM_NONE when the server gives none.
xcb_atom_t x11Atom(xcb_connection_t *connection, const char *name);

} // namespace platform
