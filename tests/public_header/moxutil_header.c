/* The public header on its own in a C translation unit: it must compile as C99 without
 * warnings and without any C++ around it. */
#include <moxutil.h>

int moxutil_header_compiles_as_c;
