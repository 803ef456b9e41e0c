#pragma once

#include <QString>

#include <optional>

struct xcb_connection_t;

// Another X client's primary selection, asked for as UTF-8 text on a connection of the host's
// own: a request and a read, where the toolkit's clipboard makes about ten round trips through
// its event thread (a millisecond of a Middle click's paste). Only that plain case is taken:
// whatever else (no X server, the host's own selection, an owner that offers no UTF-8, a
// transfer in pieces) is left to the toolkit's clipboard.
class PrimarySelection
{
public:
    PrimarySelection() = default;
    ~PrimarySelection();
    PrimarySelection(const PrimarySelection &) = delete;
    PrimarySelection &operator=(const PrimarySelection &) = delete;

    // The selection's text; nothing when the toolkit's clipboard is to be asked instead.
    std::optional<QString> text();

private:
    bool connect();
    void disconnect();

    xcb_connection_t *connection = nullptr;
    quint32 window = 0;
    quint32 utf8 = 0;
    quint32 property = 0;
};
