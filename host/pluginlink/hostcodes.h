#pragma once

#include "hostvocabulary.h"

#include <QString>

class QMouseEvent;

// How the host names the codes it asks the plugin's tool about, for its status bar and --list.
namespace HostCodes {

// What the tool is asked for one press or double click.
struct MouseEventCodes
{
    quint8 click;
    quint8 modifiers;
    quint8 button;
};

// The display name, or "#<code>" for a code no name belongs to.
QString actionText(int action);

// The codes of a press or double click, or a button code 0 when the event is not one the tool
// has bindings for. The event alone cannot tell a triple click: TerminalInput counts those.
MouseEventCodes eventCodes(const QMouseEvent &event);

// "Left", "Right", "Middle".
QString buttonName(quint8 button);
// "single", "double" or "triple".
QString clickName(quint8 click);
// "Shift+Control+Alt" style, "-" for none.
QString modifierName(quint8 modifiers);

} // namespace HostCodes
