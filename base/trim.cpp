// Placeholder until the text helpers land.
#include <moxutil.h>

extern "C" void Trim(char* text) { (void)text; }
