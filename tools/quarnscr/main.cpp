#include <cstdio>

int main() {
  std::puts("quarnscr: the script engine is not built yet");
  return 0;
}
