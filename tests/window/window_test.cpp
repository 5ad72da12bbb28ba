// The SDL back end on a real X server (started by run_under_xvfb.sh): the presented picture is
// read back through the server, input made through the server arrives as the platform's
// events, and a message box appears as a window of its caption.
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "blit/blitter.h"
#include "platform/backend.h"
#include "sdl_leak_suppressions.h"
#include "x_server.h"

// Used by the message box test, which spawns this same binary with the current environment.
extern char** environ;

namespace window_test {
namespace {

using platform::Rgb;

// The caption the child's box is shown with, and the title the parent looks for among the server's
// windows.
constexpr const char* kBoxCaption = "Quarn box test";

// Suits pauses under one second only, since the whole delay goes into the nanoseconds field.
void Pause(long milliseconds) {
  timespec pause{0, milliseconds * 1000000};
  nanosleep(&pause, nullptr);
}

// Runs `step` every 20 ms until `done` says so, for at most five seconds.
bool Within5Seconds(const std::function<bool()>& done, const std::function<void()>& step = [] {}) {
  // step runs before each check, so the waits pump the window's events while asking the server;
  // 250 rounds of 20 ms make the five seconds.
  for (int i = 0; i < 250; ++i) {
    step();
    if (done()) return true;
    Pause(20);
  }
  return done();
}

Rgb PaletteColour(int index) {
  // Each index gets its own colour: red is the index, green its complement, blue seven times it
  // wrapped to 8 bits; e.g. 100 gives 100, 155, 188 (700 mod 256).
  return {static_cast<uint8_t>(index), static_cast<uint8_t>(255 - index), static_cast<uint8_t>(index * 7)};
}

std::vector<Rgb> TestPalette() {
  std::vector<Rgb> palette;
  for (int i = 0; i < 256; ++i) palette.push_back(PaletteColour(i));
  return palette;
}

// A picture no two places of which look alike: a colour band per quarter and a fine pattern.
struct Picture {
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 30;
  // One palette index per pixel, row by row, kWidth bytes per row, as View hands it to the
  // display.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight);
  Picture() {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // The quarter (x/20, y/15) picks a base of 0, 48, 96 or 144, plus a 0 to 15 pattern from x
        // + 2y; e.g. x=25, y=20 gives 144 + 65 % 16 = 145.
        pixels[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(((x / 20) + (y / 15) * 2) * 48 + (x + 2 * y) % 16);
      }
    }
  }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * kWidth + x)]; }
  platform::Surface View() const {
    // The surface views these pixels with a pitch of kWidth, so the Picture must outlive it.
    return platform::Surface::Over(std::span<const uint8_t>(pixels), kWidth, kHeight, kWidth);
  }
};

struct OpenWindow {
  std::unique_ptr<platform::Backend> backend;
  platform::Display* display = nullptr;

  OpenWindow(const std::string& title, int scale, bool accelerated = false, bool smooth = false) {
    platform::BackendOptions options;
    options.window.scale = scale;
    options.window.smooth = smooth;
    backend = platform::CreateBackend(options);
    // display stays null when the back end is not a window one or when Open fails, and every test
    // checks it before drawing.
    if (backend->Kind() != platform::DisplayBackend::Window) return;
    platform::DisplayConfig config;
    config.width = Picture::kWidth;
    config.height = Picture::kHeight;
    config.title = title;
    config.x = 10;
    config.y = 20;
    config.accelerated = accelerated;
    // display points into the back end, so it is valid only while backend lives.
    if (backend->Screen().Open(config)) display = &backend->Screen();
  }
  // Drains the back end's events, keeping what they say.
  void Pump(std::vector<std::string>* said = nullptr) {
    // Without said the events are dropped; the waits use this form just to keep events flowing.
    backend->Events().Pump([&](const platform::InputEvent& event) {
      if (said != nullptr) said->push_back(Describe(event));
    });
  }
  static std::string Describe(const platform::InputEvent& event) {
    using platform::EventType;
    // The strings built here are the ones the input test's steps list, so a change of format must
    // be matched there.
    const std::string modifiers = " m" + std::to_string(event.modifiers);
    switch (event.type) {
      case EventType::KeyDown: return "key " + std::to_string(event.virtualKey) + modifiers;
      case EventType::Char: return "char " + std::to_string(event.character) + modifiers;
      case EventType::MouseMove: return "move " + std::to_string(event.x) + "," + std::to_string(event.y);
      case EventType::ButtonDown: return "down " + std::to_string(static_cast<int>(event.button)) + " " +
                                         std::to_string(event.x) + "," + std::to_string(event.y);
      case EventType::ButtonUp: return "up " + std::to_string(static_cast<int>(event.button)) + " " +
                                       std::to_string(event.x) + "," + std::to_string(event.y);
      case EventType::Close: return "close";
      default: return "other";
    }
  }
};

// The window's pixels show `expected` (a buffer-sized picture) at `scale` from its top-left.
bool Shows(const platform::RgbImage& window, const platform::RgbImage& expected, int scale, std::string* where) {
  // A window larger than the scaled picture passes; only its top-left region is compared.
  if (window.width < expected.width * scale || window.height < expected.height * scale) {
    *where = "window " + std::to_string(window.width) + "x" + std::to_string(window.height);
    return false;
  }
  for (int y = 0; y < expected.height * scale; ++y) {
    for (int x = 0; x < expected.width * scale; ++x) {
      // Each window pixel maps to expected pixel (x/scale, y/scale); at scale 3, window pixel 7,4
      // is buffer pixel 2,1.
      if (!(window.At(x, y) == expected.At(x / scale, y / scale))) {
        *where = "window pixel " + std::to_string(x) + "," + std::to_string(y);
        return false;
      }
    }
  }
  return true;
}

// Builds the RGB picture the window should show: where shownNow holds, the colour of picture's
// index, elsewhere the colour of before's, both through PaletteColour.
platform::RgbImage Expected(const Picture& picture, const std::function<bool(int, int)>& shownNow,
                            const Picture& before) {
  platform::RgbImage image;
  image.width = Picture::kWidth;
  image.height = Picture::kHeight;
  for (int y = 0; y < Picture::kHeight; ++y) {
    for (int x = 0; x < Picture::kWidth; ++x) {
      const Rgb colour = PaletteColour(shownNow(x, y) ? picture.At(x, y) : before.At(x, y));
      image.pixels.insert(image.pixels.end(), {colour.red, colour.green, colour.blue});
    }
  }
  return image;
}

class XServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Connected()) GTEST_SKIP() << "no X server (DISPLAY is not set or not reachable)";
  }
  XServer server_;
};

TEST_F(XServerTest, PresentedRectanglesReachTheWindowAtEachScale) {
  // Each scale opens a fresh window with a title of its own, so FindWindow cannot pick up the
  // other one.
  for (const int scale : {1, 3}) {
    const std::string title = "Quarn picture test " + std::to_string(scale);
    OpenWindow window(title, scale);
    ASSERT_NE(window.display, nullptr) << "the SDL back end opened no window";
    // The palette is set before the first Present, so the first picture already goes through it.
    window.display->SetPalette(0, TestPalette());
    const Picture first;
    ASSERT_TRUE(window.display->Present(first.View(), {0, 0, Picture::kWidth, Picture::kHeight}));
    XWindowId id = 0;
    ASSERT_TRUE(Within5Seconds([&] { return (id = server_.FindWindow(title)) != 0; }, [&] { window.Pump(); }))
        << "no window titled " << title;
    // With shownNow always true, the expected image is just the first picture.
    const platform::RgbImage whole = Expected(first, [](int, int) { return true; }, first);
    platform::RgbImage captured;
    std::string where;
    EXPECT_TRUE(Within5Seconds([&] { return server_.Capture(id, captured) && Shows(captured, whole, scale, &where); },
                               [&] { window.Pump(); }))
        << "scale " << scale << ": the server's picture differs at " << where;

    // Only the presented rectangle changes, through the palette as it is now.
    Picture second;
    // Index 200 fills the whole second picture, but only the rectangle is presented, so the rest
    // of the window keeps the first.
    std::fill(second.pixels.begin(), second.pixels.end(), uint8_t{200});
    const platform::Rect rect{5, 4, 10, 8};
    ASSERT_TRUE(window.display->Present(second.View(), rect));
    // The rectangle at 5,4 sized 10x8 covers x 5 to 14 and y 4 to 11.
    const auto inside = [&](int x, int y) { return x >= 5 && x < 15 && y >= 4 && y < 12; };
    const platform::RgbImage partly = Expected(second, inside, first);
    EXPECT_TRUE(Within5Seconds([&] { return server_.Capture(id, captured) && Shows(captured, partly, scale, &where); },
                               [&] { window.Pump(); }))
        << "scale " << scale << ": after a rectangle the server's picture differs at " << where;
    platform::RgbImage screenshot;
    // The display's own screenshot is at buffer size, unscaled, and must equal the same expected
    // picture.
    ASSERT_TRUE(window.display->Screenshot(screenshot));
    EXPECT_EQ(screenshot.pixels, partly.pixels);
  }
}

// A 5-6-5 colour as the window shows it: each component widened by repeating its top bits.
Rgb Widen(uint16_t colour) {
  // Bits 15 to 11 are red, 10 to 5 green, 4 to 0 blue.
  const unsigned red = colour >> 11;
  const unsigned green = (colour >> 5) & 63u;
  const unsigned blue = colour & 31u;
  // Repeating the top bits maps the largest value to 255 and 0 to 0; e.g. red 16 gives 128 | 4 =
  // 132, and green 63 gives 252 | 3 = 255.
  return {static_cast<uint8_t>(red << 3 | red >> 2), static_cast<uint8_t>(green << 2 | green >> 4),
          static_cast<uint8_t>(blue << 3 | blue >> 2)};
}

// The values may differ by at most one; promotion to int keeps a + 1 from wrapping at 255.
bool Near(uint8_t a, uint8_t b) { return a + 1 >= b && b + 1 >= a; }

// The window's pixels show the 16-bit `texture` (textureWidth across), each texture pixel as
// repeat x repeat window pixels; graphics cards widen 5 and 6 bits by rounding, hence one step
// of leeway.
bool ShowsTexture(const platform::RgbImage& window, const std::vector<uint16_t>& texture, int textureWidth,
                  int repeat, std::string* where) {
  // The texture's height follows from its size, so its width must divide that size.
  const int textureHeight = static_cast<int>(texture.size()) / textureWidth;
  if (window.width < textureWidth * repeat || window.height < textureHeight * repeat) {
    *where = "window " + std::to_string(window.width) + "x" + std::to_string(window.height);
    return false;
  }
  for (int y = 0; y < textureHeight * repeat; ++y) {
    for (int x = 0; x < textureWidth * repeat; ++x) {
      // Each texture pixel covers repeat by repeat window pixels, found by integer division of the
      // window position.
      const Rgb want = Widen(texture[static_cast<size_t>(y / repeat * textureWidth + x / repeat)]);
      const Rgb got = window.At(x, y);
      if (!Near(got.red, want.red) || !Near(got.green, want.green) || !Near(got.blue, want.blue)) {
        *where = "window pixel " + std::to_string(x) + "," + std::to_string(y);
        return false;
      }
    }
  }
  return true;
}

TEST_F(XServerTest, AcceleratedAndSmoothedWindowsShowTheBlittersPicture) {
  struct Path {
    const char* name;
    bool accelerated;
    bool smooth;
    uint32_t blitterFlags;
  };
  // Both paths convert to 5-6-5; the smoothed one also blends neighbouring pixels, as its blitter
  // flags say.
  for (const Path& path : {Path{"accelerated", true, false, blit::kRgb565},
                           Path{"smoothed", false, true, blit::kRgb565 | blit::kSmoothed}}) {
    const std::string title = std::string("Quarn ") + path.name + " test";
    constexpr int kScale = 2;
    OpenWindow window(title, kScale, path.accelerated, path.smooth);
    ASSERT_NE(window.display, nullptr);
    EXPECT_EQ(window.display->AcceleratedBlitterName(), "");  // nothing converted yet
    window.display->SetPalette(0, TestPalette());
    const Picture first;
    ASSERT_TRUE(window.display->Present(first.View(), {0, 0, Picture::kWidth, Picture::kHeight}));

    // What the blitter makes of the same pictures, whole.
    const auto reference = blit::Blitter::Create(path.blitterFlags);
    ASSERT_NE(reference, nullptr);
    std::vector<uint8_t> palette;
    // The blitter takes the palette as flat RGB byte triples, loaded from index 0.
    for (const Rgb& colour : TestPalette()) palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
    reference->SetPalette(palette, 0);
    // The blitter may enlarge the picture itself; the window's scale of 2 is then split between it
    // and the display, hence kScale / textureScale below (texture scale 2 gives a repeat of 1,
    // scale 1 a repeat of 2).
    const int textureScale = reference->Scale();
    const int textureWidth = Picture::kWidth * textureScale;
    const auto whole = [&](const Picture& picture) {
      std::vector<uint16_t> texture(static_cast<size_t>(textureWidth * Picture::kHeight * textureScale));
      // Converts the whole picture at once into a buffer whose row pitch is textureWidth 16-bit
      // pixels, that is textureWidth * 2 bytes.
      reference->Blit(reinterpret_cast<uint8_t*>(texture.data()), textureWidth * 2, 0, 0, picture.pixels.data(),
                      Picture::kWidth, 0, 0, Picture::kWidth, Picture::kHeight);
      return texture;
    };
    std::vector<uint16_t> expected = whole(first);

    XWindowId id = 0;
    ASSERT_TRUE(Within5Seconds([&] { return (id = server_.FindWindow(title)) != 0; }, [&] { window.Pump(); }));
    platform::RgbImage captured;
    std::string where;
    EXPECT_TRUE(Within5Seconds(
        [&] { return server_.Capture(id, captured) && ShowsTexture(captured, expected, textureWidth, kScale / textureScale, &where); },
        [&] { window.Pump(); }))
        << path.name << ": the server's picture differs at " << where;
    // Once a picture has shown, the display names the blitter it converted with, which must be the
    // reference's.
    EXPECT_EQ(window.display->AcceleratedBlitterName(), reference->Name());

    // A rectangle presented later joins the picture around it as if all had been converted at
    // once (smoothing blends with the pixels left of and above it).
    Picture second;
    // 255 - index makes a picture that differs from the first in every pixel.
    for (uint8_t& pixel : second.pixels) pixel = static_cast<uint8_t>(255 - pixel);
    const platform::Rect rect{5, 4, 10, 8};
    ASSERT_TRUE(window.display->Present(second.View(), rect));
    const std::vector<uint16_t> after = whole(second);
    // Only the rectangle's texture pixels, scaled by textureScale, are taken from the whole
    // conversion of the second picture; around it the first picture's conversion stays.
    for (int y = rect.y * textureScale; y < (rect.y + rect.height) * textureScale; ++y) {
      for (int x = rect.x * textureScale; x < (rect.x + rect.width) * textureScale; ++x) {
        expected[static_cast<size_t>(y * textureWidth + x)] = after[static_cast<size_t>(y * textureWidth + x)];
      }
    }
    EXPECT_TRUE(Within5Seconds(
        [&] { return server_.Capture(id, captured) && ShowsTexture(captured, expected, textureWidth, kScale / textureScale, &where); },
        [&] { window.Pump(); }))
        << path.name << ": after a rectangle the server's picture differs at " << where;
    // Screenshots keep the palette's exact colours.
    platform::RgbImage screenshot;
    ASSERT_TRUE(window.display->Screenshot(screenshot));
    const auto inside = [&](int x, int y) { return x >= 5 && x < 15 && y >= 4 && y < 12; };
    // The screenshot is compared with the palette's exact colours, not with the 5-6-5 colours the
    // window shows.
    EXPECT_EQ(screenshot.pixels, Expected(second, inside, first).pixels);
  }
}

// True when wanted appears in said in order, with other items allowed in between; each match moves
// the search past it.
bool Contains(const std::vector<std::string>& said, const std::vector<std::string>& wanted) {
  auto at = said.begin();
  for (const std::string& item : wanted) {
    at = std::find(at, said.end(), item);
    if (at == said.end()) return false;
    ++at;
  }
  return true;
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  // Each item is followed by "; " for the failure message.
  for (const std::string& item : items) text += item + "; ";
  return text;
}

TEST_F(XServerTest, InputThroughTheServerArrivesInBufferPixels) {
  const std::string title = "Quarn input test";
  OpenWindow window(title, 2);
  ASSERT_NE(window.display, nullptr);
  XWindowId id = 0;
  ASSERT_TRUE(Within5Seconds([&] { return (id = server_.FindWindow(title)) != 0; }, [&] { window.Pump(); }));
  server_.Focus(id);
  std::vector<std::string> said;
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expected;
  };
  // The window is at scale 2, so window 21,11 is buffer 10,5 and 79,59 is buffer 39,29; X buttons
  // 1 and 3 arrive as buttons 0 and 1, and Shift gives modifier 1.
  const std::vector<Step> steps = {
      {"pointer", [&] { server_.MovePointer(id, 21, 11); }, {"move 10,5"}},
      {"left click", [&] { server_.Click(1); }, {"down 0 10,5", "up 0 10,5"}},
      {"right click elsewhere", [&] { server_.MovePointer(id, 79, 59); server_.Click(3); },
       {"move 39,29", "down 1 39,29", "up 1 39,29"}},
      {"letter", [&] { server_.PressKey(XK_a); }, {"key 65 m0", "char 97 m0"}},
      {"function key", [&] { server_.PressKey(XK_F3); }, {"key 114 m0"}},
      {"Shift+Tab", [&] { server_.PressKey(XK_Tab, true); }, {"key 9 m1", "char 9 m1"}},
      {"close box", [&] { server_.RequestClose(id); }, {"close"}},
  };
  for (const Step& step : steps) {
    // said is cleared before each step, so that step's expectations are matched only against the
    // events it caused.
    said.clear();
    step.act();
    // Pumping fills said while waiting for the expected events.
    EXPECT_TRUE(Within5Seconds([&] { return Contains(said, step.expected); }, [&] { window.Pump(&said); }))
        << step.what << ": got " << Join(said);
  }
  // The close box only asks.
  EXPECT_TRUE(window.display->IsOpen());
  EXPECT_NE(server_.FindWindow(title), 0u);
}

TEST_F(XServerTest, MessageBoxAppearsWithItsCaptionAndEnterGivesTheDefault) {
  // The child is this same test binary, started through /proc/self/exe with --show-box, which main
  // routes to ShowBox instead of the tests.
  char self[] = "/proc/self/exe";
  char option[] = "--show-box";
  char* arguments[] = {self, option, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environ), 0);
  XWindowId box = 0;
  // No step is given, since the box lives in the child process and is not pumped here.
  const bool appeared = Within5Seconds([&] { return (box = server_.FindWindow(kBoxCaption)) != 0; });
  int status = -1;
  bool ended = false;
  if (appeared) {
    server_.MovePointer(box, 5, 5);
    server_.Focus(box);
    server_.PressKey(XK_Return);
    ended = Within5Seconds([&] { return waitpid(child, &status, WNOHANG) == child; });
  }
  // A child that is still running is killed and reaped, so no box outlives the test.
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(appeared) << "no window titled " << kBoxCaption;
  ASSERT_TRUE(ended) << "Enter did not answer the box";
  ASSERT_TRUE(WIFEXITED(status));
  // The exit status carries the box's answer, and Enter picks the default button, No.
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(platform::MessageAnswer::No));
}

// The child of the message box test: shows a box whose default button is No and exits with the
// answer.
int ShowBox() {
  const std::unique_ptr<platform::Backend> backend = platform::CreateBackend(platform::BackendOptions{});
  // 100 tells the parent that no window back end was available.
  if (backend->Kind() != platform::DisplayBackend::Window) return 100;
  platform::MessageBoxStyle style;
  style.buttons = platform::MessageButtons::YesNo;
  style.icon = platform::MessageIcon::Question;
  // Index 1 of Yes and No is No, the answer the parent expects from Enter.
  style.defaultButton = 1;
  return static_cast<int>(backend->ShowMessageBox(kBoxCaption, "Go on?\r\nSecond line", style));
}

}  // namespace
}  // namespace window_test

int main(int argc, char** argv) {
  // Checked before InitGoogleTest, so the child never runs the tests.
  if (argc >= 2 && std::string_view(argv[1]) == "--show-box") return window_test::ShowBox();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
