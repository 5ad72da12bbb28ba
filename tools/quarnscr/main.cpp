#include "player/program.h"

int main(int argc, char** argv) { return player::QuarnScrMain(argc, argv); }
