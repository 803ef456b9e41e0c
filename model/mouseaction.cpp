#include "mouseaction.h"

namespace TVRE {

const char *mouseActionName(int action)
{
    return action >= 0 && action < MouseActionCount ? MouseActionNames[action] : nullptr;
}

} // namespace TVRE
