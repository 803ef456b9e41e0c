#include "core.h"
#include "grid.h"
