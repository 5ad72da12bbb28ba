#include <cstdio>

int main() {
  std::puts("mox: no subcommands yet");
  return 0;
}
