// The shared library is assembled from the module archives (linked whole, so every exported
// operation is kept); this unit only pins the public header to the C++ build.
#include <moxutil.h>

static_assert(sizeof(MoxFile) > 260, "MoxFile keeps its name field inline");
