#pragma once
// The vector code tables moved to the vocabulary so that the platform layer's blitter can use
// them; this name stays for the code above it.
#include "vocabulary/vector_code.h"
