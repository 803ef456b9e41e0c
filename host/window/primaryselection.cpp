#include "primaryselection.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#ifdef MOUSEACTIONS_HAVE_XCB
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

#ifdef MOUSEACTIONS_HAVE_XCB
// An owner that does not answer within this is given up on (the toolkit waits five seconds).
constexpr int AnswerMilliseconds = 1000;
// The most text taken in one read, in 32-bit units: 4 MB; more is the toolkit's.
constexpr quint32 MostUnits = 1u << 20;

quint32 atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    const quint32 found = reply ? reply->atom : 0;
    std::free(reply);
    return found;
}
#endif

} // namespace

PrimarySelection::~PrimarySelection()
{
    disconnect();
}

std::optional<QString> PrimarySelection::text()
{
#ifdef MOUSEACTIONS_HAVE_XCB
    // The host's own selection is read in the process, and asking the server for it would wait
    // on this very thread's answer.
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || QGuiApplication::clipboard()->ownsSelection() || !connect())
        return std::nullopt;
    xcb_convert_selection(connection, window, XCB_ATOM_PRIMARY, utf8, property,
                          XCB_CURRENT_TIME);
    xcb_flush(connection);
    QElapsedTimer waited;
    waited.start();
    xcb_selection_notify_event_t notified = {};
    bool answered = false;
    while (!answered) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                std::memcpy(&notified, event, sizeof notified);
                answered = notified.requestor == window;
            }
            std::free(event);
            if (answered)
                break;
        }
        const qint64 left = AnswerMilliseconds - waited.elapsed();
        if (answered || left <= 0 || xcb_connection_has_error(connection))
            break;
        pollfd descriptor = {xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&descriptor, 1, int(left));
    }
    if (!answered) {
        // A late answer must not be taken for the next paste's.
        disconnect();
        return std::nullopt;
    }
    // No owner, or one that offers no UTF-8: the toolkit tries the older forms.
    if (notified.property == XCB_NONE)
        return std::nullopt;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, MostUnits),
        nullptr);
    std::optional<QString> text;
    if (reply && reply->type == utf8 && reply->format == 8 && reply->bytes_after == 0)
        text = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
    std::free(reply);
    // Only a whole text is taken; anything else (a transfer in pieces) is the toolkit's, which
    // asks again.
    xcb_delete_property(connection, window, property);
    xcb_flush(connection);
    return text;
#else
    return std::nullopt;
#endif
}

bool PrimarySelection::connect()
{
#ifdef MOUSEACTIONS_HAVE_XCB
    if (connection && !xcb_connection_has_error(connection))
        return true;
    disconnect();
    connection = xcb_connect(nullptr, nullptr);
    const xcb_setup_t *setup = xcb_connection_has_error(connection) ? nullptr
                                                                    : xcb_get_setup(connection);
    if (!setup) {
        disconnect();
        return false;
    }
    // The toolkit may have been told of another display than $DISPLAY: this connection is
    // used only where it sees the host's own windows.
    // (Only a window that exists is asked for its id, which would make one.)
    quint32 own = 0;
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->handle()) {
            own = quint32(window->winId());
            break;
        }
    }
    xcb_get_geometry_reply_t *seen =
        own ? xcb_get_geometry_reply(connection, xcb_get_geometry(connection, own), nullptr)
            : nullptr;
    std::free(seen);
    if (!seen) {
        disconnect();
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    utf8 = atom(connection, "UTF8_STRING");
    property = atom(connection, "MOUSEACTIONS_PRIMARY");
    if (!utf8 || !property) {
        disconnect();
        return false;
    }
    return true;
#else
    return false;
#endif
}

void PrimarySelection::disconnect()
{
#ifdef MOUSEACTIONS_HAVE_XCB
    if (connection)
        xcb_disconnect(connection);
#endif
    connection = nullptr;
    window = 0;
}
