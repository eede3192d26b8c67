/*
 * Looks an atom up in a static list by connection and name, and goes to the X server only on a
 * miss, waiting there for the reply.
 */
#include "platform/X11Atom.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

xcb_atom_t x11Atom(xcb_connection_t *connection, const char *name)
{
    struct Known {
        xcb_connection_t *connection;
        std::string name;
        xcb_atom_t atom;
    };
    static std::vector<Known> known;
    for (const Known &k : known)
        if (k.connection == connection && k.name == name)
            return k.atom;
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    // A failed lookup is not stored, so the next call asks again.
    if (atom != XCB_ATOM_NONE)
        known.push_back({connection, name, atom});
    return atom;
}

} // namespace platform
