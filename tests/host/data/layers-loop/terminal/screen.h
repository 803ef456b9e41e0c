#pragma once

#include "selection.h"
