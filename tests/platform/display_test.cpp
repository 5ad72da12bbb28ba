/*
 * Tests the headless display and the back-end helpers around it. An 8-bit indexed buffer is
 * presented through a 256-entry palette into an RGB frame, only inside the given rectangle, with
 * bottom-up buffers flipped. Palette writes are clipped to the table, rectangles are clipped to
 * the frame, and short or malformed buffers are refused. Other tests cover window open, resize,
 * move, close and focus, including focus driven by a back end's event queue, back-end choice
 * without a display server, and PNG output read back with libpng. RampPalette and RampColour give
 * each index its own colour, so a screenshot pixel shows which index produced it.
 */
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/events.h"
#include "temp_folder.h"

namespace platform {
namespace {

// A palette where index i is (i, 255 - i, i / 2), so every index shows a distinct colour.
std::vector<Rgb> RampPalette() {
  std::vector<Rgb> palette(256);
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>(i / 2)};
  }
  return palette;
}

Rgb RampColour(int index) {
  return {static_cast<uint8_t>(index), static_cast<uint8_t>(255 - index),
          static_cast<uint8_t>(index / 2)};
}

struct Buffer {
  int width;
  int height;
  size_t pitch;
  std::vector<uint8_t> pixels;

  // Rows are padded to the next multiple of 8 bytes: width 13 gives pitch 16, while widths 4, 5
  // and 8 all give 8.
  Buffer(int w, int h) : width(w), height(h), pitch((static_cast<size_t>(w) + 7) & ~size_t{7}) {
    pixels.assign(pitch * static_cast<size_t>(h), 0);
  }
  // bottomUp marks memory row 0 as the bottom screen row, as the bottom-up test below relies on.
  Surface View(bool bottomUp) const { return Surface::Over(std::span<const uint8_t>(pixels), width, height, pitch, bottomUp); }
};

// Opening failure is recorded without stopping the test, and the display is returned either way.
std::unique_ptr<Display> OpenHeadless(int width, int height) {
  auto display = CreateHeadlessDisplay();
  DisplayConfig config;
  config.width = width;
  config.height = height;
  config.title = "Test";
  EXPECT_TRUE(display->Open(config));
  return display;
}

TEST(HeadlessDisplay, PresentsOnlyTheRectangleThroughThePalette) {
  auto display = OpenHeadless(13, 9);
  const auto palette = RampPalette();
  display->SetPalette(0, palette);
  Buffer buffer(13, 9);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 13; ++x) {
      // Index y * 16 + x + 1 is distinct for every pixel of the 13x9 buffer (1 up to 141) and
      // never 0.
      buffer.pixels[static_cast<size_t>(y) * buffer.pitch + static_cast<size_t>(x)] =
          static_cast<uint8_t>(y * 16 + x + 1);
    }
  }
  // The rectangle reads as x, y, width, height: {2, 3, 4, 5} covers columns 2 to 5 and rows 3 to
  // 7, matching the inside test below, and every other pixel must stay Rgb{}.
  ASSERT_TRUE(display->Present(buffer.View(false), {2, 3, 4, 5}));
  RgbImage shot;
  ASSERT_TRUE(display->Screenshot(shot));
  ASSERT_EQ(shot.width, 13);
  ASSERT_EQ(shot.height, 9);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 13; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      const Rgb expected = inside ? RampColour(y * 16 + x + 1) : Rgb{};
      ASSERT_EQ(shot.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST(HeadlessDisplay, BottomUpBufferShowsTheLastMemoryRowAtTheTop) {
  auto display = OpenHeadless(8, 4);
  display->SetPalette(0, RampPalette());
  Buffer buffer(8, 4);
  for (int row = 0; row < 4; ++row) {
    // row * 8 works as the row start because pitch is 8 for width 8.
    std::fill_n(buffer.pixels.begin() + row * 8, 8, static_cast<uint8_t>(10 + row));
  }
  // Rectangle covering screen rows 0 and 1 only: memory rows 3 and 2.
  ASSERT_TRUE(display->Present(buffer.View(true), {0, 0, 8, 2}));
  RgbImage shot;
  ASSERT_TRUE(display->Screenshot(shot));
  // Screen row 0 shows memory row 3 (index 13) and screen row 1 shows memory row 2 (index 12);
  // rows 2 and 3 were never presented.
  EXPECT_EQ(shot.At(0, 0), RampColour(13));
  EXPECT_EQ(shot.At(7, 1), RampColour(12));
  EXPECT_EQ(shot.At(0, 2), Rgb{});
  EXPECT_EQ(shot.At(0, 3), Rgb{});
}

TEST(HeadlessDisplay, PaletteChangeShowsOnlyWhereLaterPresented) {
  auto display = OpenHeadless(4, 2);
  Buffer buffer(4, 2);
  std::fill(buffer.pixels.begin(), buffer.pixels.end(), uint8_t{5});
  const Rgb red{255, 0, 0};
  const Rgb blue{0, 0, 255};
  display->SetPalette(5, std::span(&red, 1));
  ASSERT_TRUE(display->Present(buffer.View(false), {0, 0, 4, 2}));
  display->SetPalette(5, std::span(&blue, 1));
  // Only screen row 1 is presented after entry 5 turns blue, so row 0 keeps the red it was drawn
  // with: the frame holds colours, not indices.
  ASSERT_TRUE(display->Present(buffer.View(false), {0, 1, 4, 1}));
  RgbImage shot;
  ASSERT_TRUE(display->Screenshot(shot));
  EXPECT_EQ(shot.At(3, 0), red);
  EXPECT_EQ(shot.At(3, 1), blue);
  EXPECT_EQ(display->Palette()[5], blue);
  EXPECT_EQ(display->Palette()[4], Rgb{});
}

TEST(HeadlessDisplay, PaletteEntriesOutsideTheTableAreIgnored) {
  auto display = OpenHeadless(2, 2);
  const auto palette = RampPalette();
  display->SetPalette(250, palette);  // only 6 entries fit
  display->SetPalette(-254, palette);  // entries 254 and 255 land on 0 and 1
  const auto stored = display->Palette();
  // Start 250 writes ramp entries 0 to 5 into slots 250 to 255; start -254 puts ramp entry i at
  // slot i - 254, so only 254 and 255 land, on slots 0 and 1, and slot 2 stays Rgb{}.
  EXPECT_EQ(stored[250], RampColour(0));
  EXPECT_EQ(stored[255], RampColour(5));
  EXPECT_EQ(stored[0], RampColour(254));
  EXPECT_EQ(stored[1], RampColour(255));
  EXPECT_EQ(stored[2], Rgb{});
}

TEST(HeadlessDisplay, ClipsRectanglesAndRefusesShortBuffers) {
  auto display = OpenHeadless(6, 6);
  display->SetPalette(0, RampPalette());
  Buffer buffer(4, 4);  // smaller than the window
  std::fill(buffer.pixels.begin(), buffer.pixels.end(), uint8_t{7});
  // Every rectangle is clipped to the 6x6 window and the 4x4 buffer, including far edges that
  // would overflow an int and a negative width; each still reports success, and only the buffer's
  // 4x4 corner receives index 7.
  for (const Rect rect : {Rect{-100, -100, 1000, 1000}, Rect{3, 3, 0x7FFFFFFF, 0x7FFFFFFF},
                               Rect{5, 5, -3, 2}, Rect{-0x7FFFFFFF, 0, 10, 10}}) {
    EXPECT_TRUE(display->Present(buffer.View(false), rect));
  }
  RgbImage shot;
  ASSERT_TRUE(display->Screenshot(shot));
  EXPECT_EQ(shot.At(3, 3), RampColour(7));
  EXPECT_EQ(shot.At(4, 4), Rgb{});  // outside the frame

  const std::span<const uint8_t> pixels(buffer.pixels);
  // The last row needs only its width, not the padding after it: 3 * 8 + 4 bytes.
  EXPECT_TRUE(display->Present(Surface::Over(pixels.first(28), 4, 4, buffer.pitch), {0, 0, 4, 4}));
  EXPECT_FALSE(display->Present(Surface::Over(pixels.first(27), 4, 4, buffer.pitch), {0, 0, 4, 4}));
  EXPECT_FALSE(display->Present(Surface::Over(pixels, 4, 4, 3), {0, 0, 4, 4}));  // rows narrower than the picture
  // Rows so far apart that their offsets pass the end of the address space.
  EXPECT_FALSE(display->Present(Surface::Over(pixels, 4, 3, (SIZE_MAX >> 1) + 1), {0, 0, 4, 4}));
}

TEST(HeadlessDisplay, OpenResizeCloseAndFocus) {
  auto display = CreateHeadlessDisplay();
  // Zero width and width 20000 are both refused, no window stays open, and so Screenshot fails.
  EXPECT_FALSE(display->Open({0, 10, "x", kCentred, kCentred, {}}));
  EXPECT_FALSE(display->Open({20000, 10, "x", kCentred, kCentred, {}}));
  EXPECT_FALSE(display->IsOpen());
  RgbImage shot;
  EXPECT_FALSE(display->Screenshot(shot));
  ASSERT_TRUE(display->Open({320, 200, "x", kCentred, kCentred, {}}));
  EXPECT_TRUE(display->HasFocus());
  EXPECT_TRUE(display->Resize(64, 48));
  EXPECT_EQ(display->Width(), 64);
  display->Move(16, 24);
  display->SetTitle("Moved");
  const DisplayConfig config = display->Config();
  EXPECT_EQ(config.width, 64);
  EXPECT_EQ(config.height, 48);
  EXPECT_EQ(config.x, 16);
  EXPECT_EQ(config.title, "Moved");
  ASSERT_TRUE(display->Screenshot(shot));
  // The screenshot holds three bytes per pixel with no row padding: 64 * 48 * 3 = 9216 bytes.
  EXPECT_EQ(shot.pixels.size(), 64u * 48u * 3u);

  display->Close();
  EXPECT_FALSE(display->HasFocus());
  EXPECT_EQ(display->Width(), 0);
}

// The headless window of a back end has the focus its event queue delivered; opening a window
// gives it the focus again.
TEST(HeadlessDisplay, FocusFollowsTheBackEndsEvents) {
  auto backend = CreateHeadlessBackend();
  Display& display = backend->Screen();
  ASSERT_TRUE(display.Open({32, 32, "x", kCentred, kCentred, {}}));
  std::string error;
  // Injecting only queues the item; the window's focus changes when Poll hands out the Focus
  // event.
  ASSERT_TRUE(backend->Events().InjectKeyList("FOCUS OFF", error));
  EXPECT_TRUE(display.HasFocus());  // not delivered yet
  InputEvent event;
  ASSERT_TRUE(backend->Events().Poll(event));
  EXPECT_FALSE(display.HasFocus());
  // Opening a window again restores focus even after a FOCUS OFF was delivered.
  ASSERT_TRUE(display.Open({16, 16, "y", kCentred, kCentred, {}}));
  EXPECT_TRUE(display.HasFocus());
  ASSERT_TRUE(backend->Events().InjectKeyList("FOCUS OFF,FOCUS ON", error));
  ASSERT_TRUE(backend->Events().Poll(event));
  EXPECT_FALSE(display.HasFocus());
  ASSERT_TRUE(backend->Events().Poll(event));
  EXPECT_TRUE(display.HasFocus());
  // Another back end's input does not reach this window.
  auto other = CreateHeadlessBackend();
  ASSERT_TRUE(other->Events().InjectKeyList("FOCUS OFF", error));
  ASSERT_TRUE(other->Events().Poll(event));
  EXPECT_TRUE(display.HasFocus());
}

TEST(Display, ChoosesHeadlessWithoutDisplayServer) {
  EXPECT_EQ(ChooseDisplayBackend(true), DisplayBackend::Headless);
  // The tests run with DISPLAY and WAYLAND_DISPLAY as the environment has them; force both off.
  const char* x11 = std::getenv("DISPLAY");
  const std::string saved = x11 != nullptr ? x11 : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // With true the choice is headless outright; with false it falls back to headless once neither
  // display variable is set.
  EXPECT_EQ(ChooseDisplayBackend(false), DisplayBackend::Headless);
  if (x11 != nullptr) {
    setenv("DISPLAY", saved.c_str(), 1);
  }
  EXPECT_TRUE(CreateBackend(DisplayBackend::Headless)->Screen().IsHeadless());
}

// Reads a PNG back with libpng and compares it with the screenshot it came from.
TEST(HeadlessDisplay, ScreenshotPngHasThePresentedPixels) {
  auto display = OpenHeadless(5, 3);
  display->SetPalette(0, RampPalette());
  Buffer buffer(5, 3);
  for (size_t i = 0; i < buffer.pixels.size(); ++i) {
    // i * 7 wraps modulo 256 and also fills the padding bytes of each 8-byte row, which the 5-wide
    // picture never shows.
    buffer.pixels[i] = static_cast<uint8_t>(i * 7);
  }
  ASSERT_TRUE(display->Present(buffer.View(true), {0, 0, 5, 3}));
  RgbImage shot;
  ASSERT_TRUE(display->Screenshot(shot));
  const quarn_test::TempFolder folder;
  const auto path = folder.Path() / "shot.png";
  ASSERT_TRUE(WritePng(shot, path.string()));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // With RGB format PNG_IMAGE_SIZE gives width * height * 3, and a row stride of 0 asks libpng for
  // packed rows, the same layout as shot.pixels.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  EXPECT_EQ(image.width, 5u);
  EXPECT_EQ(image.height, 3u);
  EXPECT_EQ(read, shot.pixels);
  std::filesystem::remove(path);

  // Both failures are checked: an unwritable directory and an empty image, and the empty one must
  // leave no file where the earlier one was removed.
  EXPECT_FALSE(WritePng(shot, "/nonexistent-dir/shot.png"));
  RgbImage empty;
  EXPECT_FALSE(WritePng(empty, path.string()));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace platform
