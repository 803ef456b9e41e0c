#pragma once

#include <QtCore/qnamespace.h>
#include <QtGlobal>

// The codes that cross the tool interface: what the host passes to actionForEvent (slot 7) and
// what it gets back, and the feature flags its feature object reports. The host owns them; the
// plugin, the reference host, the tests and the benchmarks all spell them from here.
namespace TVRE {

using ClickKind = quint8;
using MouseButtonCode = quint8;
using ModifierBits = quint8;
using MouseAction = qint8;

// The key keeps two bits of click kind; a triple click is the host's own (the settings dialog
// offers single and double ones only).
enum : ClickKind { SingleClick = 1, DoubleClick = 2, TripleClick = 3 };

// Qt's button flag numbers.
enum : MouseButtonCode { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
constexpr MouseButtonCode MouseButtonCodes[] = {LeftButton, RightButton, MiddleButton};

enum : ModifierBits { ShiftBit = 1, ControlBit = 2, AltBit = 4 };
constexpr int ModifierCombinations = 8;

// Qt keeps Shift, Control and Alt in bits 25 to 27 of its modifier mask; Meta, Keypad and the
// rest fall outside the three bits.
constexpr ModifierBits modifierBits(Qt::KeyboardModifiers modifiers)
{
    return static_cast<ModifierBits>((static_cast<unsigned>(modifiers) >> 25) & 7);
}

// 0 for a button the tool has no bindings for.
constexpr MouseButtonCode mouseButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return LeftButton;
    case Qt::RightButton:
        return RightButton;
    case Qt::MiddleButton:
        return MiddleButton;
    default:
        return 0;
    }
}

namespace ActionCode {
enum : MouseAction {
    None = 0,
    Select = 1,
    ExtendSelection = 2,
    Copy = 3,
    Paste = 4,
    MoveCursor = 5,
    SelectRect = 6,
    SelectWord = 7,
    SelectLine = 8,
    CopyPaste = 9,
    Macro = 10,
    SendCr = 11,
    PasteRect = 12,
    CursorSelect = 13,
    SendToHost = 14,
    SendKeyWordToHost = 15,
    SelectAndCopy = 16,
    SelectAndCopyRect = 17,
    SelectAndCopyWord = 18,
};
} // namespace ActionCode

constexpr int MouseActionCount = 19;

// The display names of the codes 0 to 18; "-" is no action.
constexpr const char *MouseActionNames[MouseActionCount] = {
    "-",
    "Select",
    "Extend Selection",
    "Copy",
    "Paste",
    "Move Cursor",
    "Select Rect",
    "Select Word",
    "Select Line",
    "Copy Paste",
    "Macro",
    "Send CR",
    "Paste Rect",
    "Cursor Select",
    "Send to Host",
    "Send Key Word to Host",
    "Select and Copy",
    "Select and Copy Rect",
    "Select and Copy Word",
};

// Reported in the low 8 bits of HostFeatureSource::featureFlags(1, 0).
using HostFeatureFlags = quint8;
enum : HostFeatureFlags {
    InputActionsFeature = 2, // actions that paste or send input to the terminal
    RectPasteFeature = 4,    // counts only together with InputActionsFeature
    CursorSelectFeature = 8,
};
constexpr HostFeatureFlags AllHostFeatures =
    InputActionsFeature | RectPasteFeature | CursorSelectFeature;

// The actions that need InputActionsFeature.
constexpr MouseAction InputActions[] = {ActionCode::Paste,     ActionCode::MoveCursor,
                                        ActionCode::CopyPaste, ActionCode::Macro,
                                        ActionCode::SendCr,    ActionCode::PasteRect};

constexpr bool isInputAction(int action)
{
    for (MouseAction input : InputActions) {
        if (input == action)
            return true;
    }
    return false;
}

// Whether a host reporting these features can carry the action out.
constexpr bool actionAvailable(int action, HostFeatureFlags features)
{
    if (isInputAction(action) && !(features & InputActionsFeature))
        return false;
    if (action == ActionCode::PasteRect && !(features & RectPasteFeature))
        return false;
    if (action == ActionCode::CursorSelect && !(features & CursorSelectFeature))
        return false;
    return true;
}

} // namespace TVRE
