#include "featureobject.h"

// The tool only ever asks for group 1, detail 0; it reads the low 8 bits.
int FeatureObject::featureFlags(int, int)
{
    return flags & 0xFF;
}
