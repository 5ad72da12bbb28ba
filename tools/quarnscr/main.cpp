/*
 * Runs quarnscr::Main and returns its status as the exit code.
 */
#include "tools/quarnscr/program.h"

int main(int argc, char** argv) { return quarnscr::Main(argc, argv); }
