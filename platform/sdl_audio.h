#pragma once
// The system sound device through SDL2 (used by CreateAudioDevice).

#include <memory>

#include "platform/audio.h"

namespace platform {

// Null when SDL finds no sound device that opens.
std::unique_ptr<AudioDevice> CreateSdlAudioDevice();

}  // namespace platform
