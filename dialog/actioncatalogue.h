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

} // namespace TVRE
