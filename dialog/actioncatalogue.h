#pragma once

#include "mouseaction.h"

#include <array>

namespace TVRE {

struct ActionCatalogueEntry
{
    const char *name;
    MouseAction code;
};

// Every action the settings dialog can offer, in code order 0 to 18 under the model's display
// names; row 0, "-", means no binding. Each dialog filters a copy of its own.
extern const std::array<ActionCatalogueEntry, MouseActionCount> ActionCatalogue;

// The terminal features a host reports in the low 8 bits of HostFeatureSource::featureFlags(1, 0).
using HostFeatureFlags = quint8;
enum : HostFeatureFlags {
    InputActionsFeature = 2, // actions that paste or send input to the terminal
    RectPasteFeature = 4,    // counts only together with InputActionsFeature
    CursorSelectFeature = 8,
};

} // namespace TVRE
