#pragma once
// SDL is one library for the whole process: the sound device and the window share it. Its parts
// are started and stopped only through this holder, so the hints that must precede the first
// start are set once, and stopping one part (the sound device closing) never stops the other.

#include <cstdint>

namespace platform {

// Holds one SDL part (SDL_INIT_VIDEO, SDL_INIT_AUDIO) started for as long as it lives. SDL
// counts the holders of each part; the last one to go stops it.
class SdlPart {
 public:
  explicit SdlPart(uint32_t part);
  ~SdlPart();
  SdlPart(const SdlPart&) = delete;
  SdlPart& operator=(const SdlPart&) = delete;

  bool Started() const { return started_; }

 private:
  uint32_t part_;
  bool started_ = false;
};

}  // namespace platform
