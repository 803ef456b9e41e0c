#include "selection.h"

#include "screen.h"
