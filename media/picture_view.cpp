// viewimage: a picture in a window of its own until a key, a click or the window's close box.
// The window shows 8-bit pixels through a palette; true colour is shown through a fixed palette
// of 6 x 6 x 6 levels, which is enough to look at a picture and needs no colour analysis.
#include <moxutil.h>

#include <array>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "vocabulary/size_limits.h"

namespace {

constexpr int kLevels = 6;

uint8_t LevelOf(uint8_t v) { return static_cast<uint8_t>((v * (kLevels - 1) + 127) / 255); }

// The picture as 8-bit indices with its palette.
void Indexed(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, int32_t bits, const uint8_t* palette,
             std::vector<uint8_t>& indices, std::array<base::Rgb, 256>& colours) {
  indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (bits == 8) {
    for (size_t i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  } else {
    for (int i = 0; i < kLevels * kLevels * kLevels; ++i) {
      const auto level = [](int l) { return static_cast<uint8_t>(l * 255 / (kLevels - 1)); };
      colours[static_cast<size_t>(i)] = {level(i / 36), level(i / 6 % 6), level(i % 6)};
    }
  }
  const size_t step = static_cast<size_t>(bits) / 8;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
    uint8_t* out = &indices[static_cast<size_t>(y) * static_cast<size_t>(width)];
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * step;
      out[x] = bits == 8 ? p[0] : static_cast<uint8_t>(LevelOf(p[2]) * 36 + LevelOf(p[1]) * 6 + LevelOf(p[0]));
    }
  }
}

}  // namespace

extern "C" int viewimage(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, int32_t bits,
                         const uint8_t* palette, const char* title) {
  if (pixels == nullptr || (bits != 8 && bits != 24 && bits != 32) || (bits == 8 && palette == nullptr) ||
      !base::PictureSizeAllowed(static_cast<uint64_t>(width > 0 ? width : 0), static_cast<uint64_t>(height > 0 ? height : 0)) ||
      pitch < 0 || static_cast<uint64_t>(pitch) < static_cast<uint64_t>(width) * static_cast<uint64_t>(bits / 8)) {
    return 0;
  }
  // Nothing to show a window on: say so instead of pretending.
  if (platform::ChooseDisplayBackend(false) != platform::DisplayBackend::Window) return 0;
  std::unique_ptr<platform::Backend> backend = platform::CreateSdlBackend();
  if (!backend || backend->Kind() != platform::DisplayBackend::Window) return 0;
  std::vector<uint8_t> indices;
  std::array<base::Rgb, 256> colours{};
  Indexed(pixels, pitch, width, height, bits, palette, indices, colours);
  platform::DisplayConfig config;
  config.width = width;
  config.height = height;
  config.title = title != nullptr ? title : "Picture";
  platform::Display& screen = backend->Screen();
  if (!screen.Open(config)) return 0;
  screen.SetPalette(0, colours);
  const base::Surface frame = base::Surface::Over(std::span<uint8_t>(indices), width, height, static_cast<size_t>(width));
  screen.Present(frame, frame.Bounds());
  for (bool done = false; !done;) {
    platform::InputEvent event;
    while (!done && backend->Events().Poll(event)) {
      done = event.type == platform::EventType::KeyDown || event.type == platform::EventType::ButtonDown ||
             event.type == platform::EventType::Close || event.type == platform::EventType::Quit;
      // A window uncovered again is drawn again by the back end from the last presentation.
    }
    if (!done) backend->Sleep(10);
  }
  screen.Close();
  return 1;
}
