#pragma once

#include <QString>
#include <QtGlobal>

class QMouseEvent;

// The host's own names and codes for what the plugin's tool is asked about. A host keeps these
// itself: it knows the plugin only through the tool interface.
namespace HostCodes {

enum Action : int {
    NoAction = 0,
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
constexpr int ActionCount = 19;

// The tool's feature flags of this host.
enum Feature : int {
    InputActionsFeature = 2,
    RectPasteFeature = 4,
    CursorSelectFeature = 8,
};
constexpr int AllFeatures = InputActionsFeature | RectPasteFeature | CursorSelectFeature;

enum ClickKind : quint8 { SingleClick = 1, DoubleClick = 2 };
enum ButtonCode : quint8 { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
constexpr quint8 ButtonCodes[] = {LeftButton, RightButton, MiddleButton};
constexpr int ModifierCombinations = 8;

// What the tool is asked for one press or double click.
struct MouseEventCodes
{
    quint8 click;
    quint8 modifiers;
    quint8 button;
};

// Display name of an action code, "-" for 0; null for a code outside 0 to 18.
const char *actionName(int action);
// The display name, or "#<code>" for a code no name belongs to.
QString actionText(int action);

// Qt's modifier mask shifted right by 25 and masked with 7: bit 0 Shift, 1 Control, 2 Alt.
quint8 modifierBits(Qt::KeyboardModifiers modifiers);
// 1 Left, 2 Right, 4 Middle; 0 for any other button.
quint8 buttonCode(Qt::MouseButton button);
// The codes of a press or double click, or a button code 0 when the event is not one the tool
// has bindings for.
MouseEventCodes eventCodes(const QMouseEvent &event);

// "Left", "Right", "Middle".
QString buttonName(quint8 button);
// "single" or "double".
QString clickName(quint8 click);
// "Shift+Control+Alt" style, "-" for none.
QString modifierName(quint8 modifiers);

} // namespace HostCodes
