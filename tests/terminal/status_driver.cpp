// A long run with its status on the terminal, for the terminal tests: counts frames with a
// progress line and stops when the user cancels.
//
//   status_driver [--frames N] [--delay MS] [--ask QUESTION] [--keep-open]
//
// Prints "cancelled at frame N" and exits with 3 on Cancel, else prints "finished" (after the
// question's "answer: yes|no") and exits with 0.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "base/status.h"

int main(int argc, char** argv) {
  int frames = 50;
  int delayMs = 20;
  const char* question = nullptr;
  bool keepOpen = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (arg == "--delay" && i + 1 < argc) {
      delayMs = std::atoi(argv[++i]);
    } else if (arg == "--ask" && i + 1 < argc) {
      question = argv[++i];
    } else if (arg == "--keep-open") {
      keepOpen = true;
    } else {
      std::fprintf(stderr, "status_driver: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (!base::status::Open("Status driver", "frames.in")) return 2;
  for (int frame = 1; frame <= frames; ++frame) {
    base::status::Progress(static_cast<uint64_t>(frame), static_cast<uint64_t>(frames),
                           "Frame " + std::to_string(frame) + " of " + std::to_string(frames));
    if (base::status::Cancelled()) {
      base::status::Close();
      std::printf("cancelled at frame %d\n", frame);
      return 3;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  }
  if (question != nullptr) {
    const bool yes = base::status::Ask(question, false);
    base::status::Line(yes ? "answer: yes" : "answer: no");
  }
  base::status::Close(keepOpen);
  std::printf("finished\n");
  return 0;
}
