#pragma once

#include "settings/settingsnode.h"

#include <QString>

// What the window keeps in the settings file beside the tool's element: the terminal's font and
// what the Paste action inserts, whether programs may set the clipboard, whether closing a
// window whose program runs a job asks first and the modifier that takes a click back from a
// program that has the mouse. One element of the
// host's own, so a tool never meets it.
struct WindowSettings
{
    static constexpr char ElementName[] = "Mouse actions host";

    // Empty family, or a size of 0: the default.
    QString fontFamily;
    int fontSize = 0;
    bool pasteClipboard = false;
    bool programClipboard = true;
    bool askBeforeClosing = true;
    // A modifier bit of the tool's codes (Shift, Control or Alt), or 0 for none.
    quint8 overrideModifier = 1;
    bool clickOpensLinks = true;

    // From the host's element among root's children; the defaults where it is missing or
    // holds something else.
    static WindowSettings read(const SettingsNode &root);
    // A root holding the host's element alone, for SettingsKeeper::saveElements.
    SettingsNode written() const;

    bool operator==(const WindowSettings &other) const
    {
        return fontFamily == other.fontFamily && fontSize == other.fontSize
               && pasteClipboard == other.pasteClipboard
               && programClipboard == other.programClipboard
               && askBeforeClosing == other.askBeforeClosing
               && overrideModifier == other.overrideModifier
               && clickOpensLinks == other.clickOpensLinks;
    }
};
