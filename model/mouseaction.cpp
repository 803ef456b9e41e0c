#include "mouseaction.h"

namespace TVRE {

const char *mouseActionName(int action)
{
    static const char *const names[MouseActionCount] = {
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
    return action >= 0 && action < MouseActionCount ? names[action] : nullptr;
}

} // namespace TVRE
