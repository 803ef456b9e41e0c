#include "actioncatalogue.h"

namespace TVRE {

// Built from the model's name table so that the display names exist once.
const std::array<ActionCatalogueEntry, MouseActionCount> ActionCatalogue = [] {
    std::array<ActionCatalogueEntry, MouseActionCount> rows{};
    for (int code = 0; code < MouseActionCount; ++code)
        rows[code] = {mouseActionName(code), static_cast<MouseAction>(code)};
    return rows;
}();

} // namespace TVRE
