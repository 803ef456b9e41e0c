#include "toolimplementation.h"

namespace TVRE {

// Both clear their results; a caller that passes no result pointer gets nothing written.
bool ToolImplementation::reserved13(void *, quint8 *byteResult, qint32 *intResult)
{
    if (byteResult)
        *byteResult = 0;
    if (intResult)
        *intResult = 0;
    return false;
}

bool ToolImplementation::reserved14(void *, qint32 *intResult)
{
    if (intResult)
        *intResult = 0;
    return false;
}

} // namespace TVRE
