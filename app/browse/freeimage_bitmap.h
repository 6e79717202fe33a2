#pragma once
// FreeImage's own declarations beside the owned bitmap (private to the FreeImage layer).
#include <FreeImage.h>

#include "app/browse/freeimage.h"
