#pragma once
// Include in exactly one file of a test program that starts SDL's video part. SDL opens a
// session-bus connection for it, and the bus library keeps a buffer for the whole process that
// no call of SDL's returns; the leak checker of the sanitizer builds is told so here.

// The sanitizer finds the hook by its exported name, whatever the build's default visibility.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
