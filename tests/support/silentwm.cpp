// A window manager for the x11 tests that lists _NET_REQUEST_FRAME_EXTENTS among what it supports
// and never answers it, as some managers do. It takes the screen, maps the windows asked for with
// the frame it says it draws (_NET_FRAME_EXTENTS, set as a window is mapped, before its WM_STATE, as
// managers take a window in; nothing is drawn),
// gives them the focus, carries out every configure request as asked, and activates a window when
// asked to. With --deaf it does not carry out a configure request for an input-only window either
// (the one a program may follow its frame request with): a manager that answers neither. With
// --late it answers the frame request at once (the extents it will give the window) and carries out
// a configure request for an input-only window only once it has mapped the next window: the
// follow-up comes after the window it followed is shown. With --slow it maps each window a
// second after it is asked to, and one that asked for no place of its own (no position in
// WM_NORMAL_HINTS) in the top left corner of the screen, its frame there: a window opened the
// moment another shows is asked for before the manager has framed and placed that one. With
// --stateless it never puts a window in its normal state (WM_STATE): a manager that maps and frames
// windows and never says so. With --crossed the frames differ by window (each window it meets
// has a frame other than the one met before it), and it answers a frame request only after it has
// carried out the request that follows it, both while it holds the server: the program's next
// request sees the answer, though the follow-up came to it first.
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <poll.h>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The frame it says it draws: left, right, top, bottom.
constexpr uint32_t kFrame[4] = {3, 3, 22, 3};

} // namespace

int main(int argc, char **argv)
{
    const bool deaf = argc > 1 && !std::strcmp(argv[1], "--deaf");
    const bool late = argc > 1 && !std::strcmp(argv[1], "--late");
    const bool slow = argc > 1 && !std::strcmp(argv[1], "--slow");
    const bool stateless = argc > 1 && !std::strcmp(argv[1], "--stateless");
    const bool crossed = argc > 1 && !std::strcmp(argv[1], "--crossed");
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t taken = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    if (xcb_generic_error_t *e = xcb_request_check(c, taken)) {
        std::free(e);
        return 1; // another manager holds the screen
    }
    const xcb_window_t check = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    const xcb_atom_t wmCheck = atom(c, "_NET_SUPPORTING_WM_CHECK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, wmCheck, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, wmCheck, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8, 8, "silentwm");
    const xcb_atom_t frameExtents = atom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t activeWindow = atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t supported[] = {atom(c, "_NET_REQUEST_FRAME_EXTENTS"), frameExtents, wmCheck, activeWindow};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 4, supported);
    xcb_set_selection_owner(c, check, atom(c, "WM_S0"), XCB_CURRENT_TIME);
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const xcb_atom_t frameRequest = supported[0];
    xcb_flush(c);

    const auto focus = [&](xcb_window_t w) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, activeWindow, XCB_ATOM_WINDOW, 32, 1, &w);
    };
    const auto inputOnly = [&](xcb_window_t w) {
        xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool only = a && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        std::free(a);
        return only;
    };
    const auto carryOut = [&](const xcb_configure_request_event_t *r) {
        uint32_t values[7];
        int n = 0;
        if (r->value_mask & XCB_CONFIG_WINDOW_X)
            values[n++] = uint32_t(int32_t(r->x));
        if (r->value_mask & XCB_CONFIG_WINDOW_Y)
            values[n++] = uint32_t(int32_t(r->y));
        if (r->value_mask & XCB_CONFIG_WINDOW_WIDTH)
            values[n++] = r->width;
        if (r->value_mask & XCB_CONFIG_WINDOW_HEIGHT)
            values[n++] = r->height;
        if (r->value_mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
            values[n++] = r->border_width;
        if (r->value_mask & XCB_CONFIG_WINDOW_SIBLING)
            values[n++] = r->sibling;
        if (r->value_mask & XCB_CONFIG_WINDOW_STACK_MODE)
            values[n++] = r->stack_mode;
        xcb_configure_window(c, r->window, r->value_mask, values);
    };
    // The frames by window, with --crossed, in the order the windows were met.
    std::map<xcb_window_t, std::array<uint32_t, 4>> frames;
    const auto frameOf = [&](xcb_window_t w) -> const uint32_t * {
        if (!crossed)
            return kFrame;
        const uint32_t n = uint32_t(frames.size());
        const uint32_t side = 3 + n % 3 * 2, top = 22 + n % 4 * 9;
        return frames.emplace(w, std::array<uint32_t, 4>{side, side, top, side}).first->second.data();
    };
    // The frame requests not yet answered (--crossed), answered after the next follow-up.
    std::vector<xcb_window_t> asked;
    // The requests held back (--late), carried out after the next map.
    std::vector<xcb_configure_request_event_t> held;
    const xcb_atom_t normalHints = atom(c, "WM_NORMAL_HINTS");
    const auto map = [&](xcb_window_t w) {
        if (slow) {
            xcb_get_property_reply_t *h =
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, normalHints, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
            const bool placed = h && h->format == 32 && xcb_get_property_value_length(h) >= 4
                && (*static_cast<const uint32_t *>(xcb_get_property_value(h)) & 5) != 0; // USPosition, PPosition
            std::free(h);
            if (!placed) {
                const uint32_t corner[2] = {kFrame[0], kFrame[2]};
                xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
            }
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, frameExtents, XCB_ATOM_CARDINAL, 32, 4, frameOf(w));
        xcb_map_window(c, w);
        if (!stateless) {
            const uint32_t state[2] = {1, XCB_WINDOW_NONE};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmState, wmState, 32, 2, state);
        }
        focus(w);
        for (const xcb_configure_request_event_t &r : held)
            carryOut(&r);
        held.clear();
    };
    // The maps put off (--slow), in the order asked.
    using Clock = std::chrono::steady_clock;
    std::deque<std::pair<Clock::time_point, xcb_window_t>> maps;

    for (;;) {
        while (!maps.empty() && maps.front().first <= Clock::now()) {
            map(maps.front().second);
            maps.pop_front();
            xcb_flush(c);
        }
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c))
                break;
            int wait = -1;
            if (!maps.empty())
                wait = int(std::chrono::ceil<std::chrono::milliseconds>(maps.front().first - Clock::now()).count());
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&p, 1, std::max(wait, -1));
            continue;
        }
        switch (e->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const xcb_window_t w = reinterpret_cast<xcb_map_request_event_t *>(e)->window;
            if (slow)
                maps.emplace_back(Clock::now() + std::chrono::seconds(1), w);
            else
                map(w);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto *r = reinterpret_cast<xcb_configure_request_event_t *>(e);
            if ((deaf || late) && inputOnly(r->window)) {
                if (late)
                    held.push_back(*r);
                break;
            }
            if (crossed && inputOnly(r->window)) {
                xcb_grab_server(c);
                carryOut(r);
                for (xcb_window_t w : asked)
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, frameExtents, XCB_ATOM_CARDINAL, 32, 4, frameOf(w));
                asked.clear();
                xcb_ungrab_server(c);
                break;
            }
            carryOut(r);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
            if (m->type == activeWindow)
                focus(m->window);
            else if (late && m->type == frameRequest)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, m->window, frameExtents, XCB_ATOM_CARDINAL, 32, 4, kFrame);
            else if (crossed && m->type == frameRequest)
                asked.push_back(m->window);
            break; // otherwise the frame request among them: never answered
        }
        case XCB_UNMAP_NOTIFY: {
            const auto *u = reinterpret_cast<xcb_unmap_notify_event_t *>(e);
            xcb_delete_property(c, u->window, wmState);
            // A window withdrawn before its map came stays unmapped.
            maps.erase(std::remove_if(maps.begin(), maps.end(), [&](const auto &m) { return m.second == u->window; }), maps.end());
            break;
        }
        default:
            break;
        }
        std::free(e);
        xcb_flush(c);
    }
    return 0;
}
