#pragma once

#include <QtGlobal>

namespace TVRE {

using ClickKind = quint8;       // 1 single click, 2 double click
using MouseButtonCode = quint8; // Qt's button flag numbers: 1 Left, 2 Right, 4 Middle
using ModifierBits = quint8;    // Qt's modifier mask >> 25: bit 0 Shift, 1 Control, 2 Alt
using MouseEventKey = quint16;
using MouseAction = qint8;

enum : ClickKind { SingleClick = 1, DoubleClick = 2 };
enum : MouseButtonCode { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
enum : ModifierBits { ShiftBit = 1, ControlBit = 2, AltBit = 4 };

constexpr int MouseActionCount = 19;

// The packing is part of the stored settings format ("ID"), quirks included.
constexpr MouseEventKey packMouseEventKey(ClickKind click, ModifierBits modifiers,
                                          MouseButtonCode button)
{
    // The button field is formed as a signed byte and widened with sign, so bit 7 of
    // (button << 5) repeats into bits 8 and 9: Middle (4) packs to 0x380, not 0x080.
    const auto signedField = static_cast<qint8>(static_cast<quint8>(button << 5));
    const auto buttonField = static_cast<quint16>(static_cast<qint16>(signedField)) & 0x3E0;
    return static_cast<MouseEventKey>((modifiers & 0x1F) | buttonField | ((click & 3) << 10));
}

// Display name of an action code 0 to 18 ("-" for 0), null for any other code.
const char *mouseActionName(int action);

} // namespace TVRE
