#pragma once

#include "hostvocabulary.h"

namespace TVRE {

using MouseEventKey = quint16;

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
