// The SDL window back end on SDL's "dummy" video driver (no display server needed): the picture's
// place in the window, the display against the headless one, the translation of SDL's events and
// the dialog's fallback. The real window on an X server is proven by tests/window.
#include <SDL.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/sdl_display.h"
#include "platform/sdl_events.h"
#include "platform/sdl_message_box.h"
#include "platform/sdl_text.h"
#include "platform/window_geometry.h"
#include "sdl_leak_suppressions.h"

namespace platform {
namespace {

// PictureArea takes the largest whole scale that fits and centres the result. With tall pixels the
// height is stretched by 6/5, so 320x200 at four times becomes 1280x960 and sits at (320, 60) in
// 1920x1080. Without them the scale is five: 1600x1000 at (160, 40).
TEST(WindowGeometry, WholeScalesCentredTallPixelsAndShrinking) {
  struct Case {
    int outerWidth, outerHeight, width, height;
    bool tall;
    Rect area;
  };
  // When even the single size is too large, the picture shrinks and keeps its shape: 600x200 in
  // 300x300 becomes 300x100 at y 100, and tall 320x200 in 100x50 becomes 66x50 at x 17. A zero in
  // any size gives an empty area.
  const Case cases[] = {
      {640, 480, 320, 240, false, {0, 0, 640, 480}},       // exactly twice
      {700, 500, 320, 240, false, {30, 10, 640, 480}},     // centred on black
      {1920, 1080, 320, 200, true, {320, 60, 1280, 960}},  // 4:3 at four times
      {1920, 1080, 320, 200, false, {160, 40, 1600, 1000}},
      {300, 300, 600, 200, false, {0, 100, 300, 100}},  // too large: shrunk, shape kept
      {100, 50, 320, 200, true, {17, 0, 66, 50}},
      {0, 10, 4, 4, false, {}},
      {10, 10, 0, 4, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureArea(c.outerWidth, c.outerHeight, c.width, c.height, c.tall), c.area)
        << c.outerWidth << "x" << c.outerHeight << " " << c.width << "x" << c.height;
  }
  // Returns the largest factor at which the size still fits: 4 for 320x200 in 1728x972, because 5
  // would need a height of 1000. It returns 1 when even the single size is too wide.
  EXPECT_EQ(WholeScaleThatFits(320, 200, 1728, 972), 4);
  EXPECT_EQ(WholeScaleThatFits(2000, 200, 1728, 972), 1);
}

// A window point maps by subtracting the area's origin and dividing by the scale of 2. (669, 489)
// gives (639/2, 479/2) = (319, 239), and points left of x 30, at x 670 or at y 490 fall outside
// and return false.
TEST(WindowGeometry, WindowPixelsMapToBufferPixelsAndBack) {
  const Rect area{30, 10, 640, 480};  // a 320 x 240 buffer at twice its size
  int x = -1;
  int y = -1;
  EXPECT_TRUE(WindowToPicture(area, 320, 240, 30, 10, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(WindowToPicture(area, 320, 240, 669, 489, x, y));
  EXPECT_EQ(x, 319);
  EXPECT_EQ(y, 239);
  EXPECT_FALSE(WindowToPicture(area, 320, 240, 29, 100, x, y));
  EXPECT_FALSE(WindowToPicture(area, 320, 240, 670, 100, x, y));
  EXPECT_FALSE(WindowToPicture(area, 320, 240, 100, 490, x, y));
  // A buffer pixel sent through PictureToWindow and back through WindowToPicture must come back
  // unchanged, so the two mappings agree.
  for (const auto& [bufferX, bufferY] : {std::pair{0, 0}, {17, 3}, {319, 239}}) {
    int windowX = 0;
    int windowY = 0;
    PictureToWindow(area, 320, 240, bufferX, bufferY, windowX, windowY);
    ASSERT_TRUE(WindowToPicture(area, 320, 240, windowX, windowY, x, y));
    EXPECT_EQ(x, bufferX);
    EXPECT_EQ(y, bufferY);
  }
}

// Valid UTF-8 passes unchanged. Input that is not valid UTF-8 is converted byte by byte, and each
// byte of 128 or more becomes a two-byte sequence, as the rows show.
TEST(SdlText, Utf8PassesAndOtherBytesAreLatin1) {
  EXPECT_EQ(TextForSdl("plain"), "plain");
  EXPECT_EQ(TextForSdl("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");   // UTF-8 "été" kept
  EXPECT_EQ(TextForSdl("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");           // Latin-1 "été"
  EXPECT_EQ(TextForSdl("\xC0\x80"), "\xC3\x80\xC2\x80");             // an overlong form is no UTF-8
  EXPECT_EQ(TextForSdl("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");  // nor is a surrogate
}

// Every test here runs on the dummy video driver.
class DummyVideo : public ::testing::Test {
 protected:
  // Set before any SDL call in the test, so that the dummy drivers are the ones chosen.
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

// Every index gets a distinct red value, so a wrong index shows up in the screenshot comparison.
std::vector<Rgb> RampPalette() {
  std::vector<Rgb> palette(256);
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>(i / 2)};
  }
  return palette;
}

// Only the size and the title are set; everything else keeps DisplayConfig's defaults.
DisplayConfig Config(int width, int height) {
  DisplayConfig config;
  config.width = width;
  config.height = height;
  config.title = "Test";
  return config;
}

// Through the palette directly, on the accelerated path (16-bit 1x) and smoothed (16-bit 2x
// smoothing): the screenshots are the headless display's all the same.
struct Path {
  const char* name;
  bool accelerated;
  bool smooth;
  // The name expected once frames have been presented; right after Open it is empty on every path.
  const char* blitter;
};
// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

class DummyVideoPaths : public DummyVideo, public ::testing::WithParamInterface<Path> {};

// The same palette changes and presents go to the SDL window and to a headless display, and
// afterwards their screenshots and palettes must be equal.
TEST_P(DummyVideoPaths, ShowsWhatTheHeadlessDisplayShows) {
  WindowOptions options;
  options.scale = 2;
  options.smooth = GetParam().smooth;
  SdlDisplay window(nullptr, options);
  if (!window.Usable()) GTEST_SKIP() << "SDL has no dummy video driver here";
  auto memory = CreateHeadlessDisplay();
  // A 16-byte stride against a 13-pixel width leaves three padding bytes per row, which every path
  // has to skip.
  std::vector<uint8_t> pixels(16 * 9);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 3);
  const Surface buffer = Surface::Over(std::span<const uint8_t>(pixels), 13, 9, 16);
  const Surface upsideDown = Surface::Over(std::span<const uint8_t>(pixels), 13, 9, 16, true);
  const Rgb red{255, 0, 0};
  for (Display* display : {static_cast<Display*>(&window), memory.get()}) {
    DisplayConfig config = Config(13, 9);
    config.accelerated = GetParam().accelerated;
    ASSERT_TRUE(display->Open(config));
    EXPECT_EQ(display->AcceleratedBlitterName(), "");
    display->SetPalette(0, RampPalette());
    EXPECT_TRUE(display->Present(buffer, {2, 3, 4, 5}));
    // A start index of -250 is accepted; whatever the displays do with it, both must do the same.
    display->SetPalette(-250, RampPalette());
    display->SetPalette(3, std::span(&red, 1));
    // Rectangles that lie partly or far outside the picture still present successfully.
    EXPECT_TRUE(display->Present(upsideDown, {8, -4, 100, 6}));
    EXPECT_TRUE(display->Present(buffer, {-0x7FFFFFFF, 0, 10, 1}));
    // An empty surface is refused.
    EXPECT_FALSE(display->Present(Surface{}, {0, 0, 13, 9}));
  }
  RgbImage shown;
  RgbImage expected;
  ASSERT_TRUE(window.Screenshot(shown));
  ASSERT_TRUE(memory->Screenshot(expected));
  EXPECT_EQ(shown.width, 13);
  EXPECT_EQ(shown.height, 9);
  EXPECT_EQ(shown.pixels, expected.pixels);
  EXPECT_EQ(window.Palette(), memory->Palette());
  EXPECT_EQ(window.AcceleratedBlitterName(), GetParam().blitter);
  window.Flush();

  // The window opens at the picture size times the scale of 2, so 13x9 becomes 26x18.
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window.Window(), &width, &height);
  EXPECT_EQ(width, 26);
  EXPECT_EQ(height, 18);
  // Resize takes buffer sizes and applies the same scale. A zero width and a width of 16385 are
  // refused.
  ASSERT_TRUE(window.Resize(20, 4));
  SDL_GetWindowSize(window.Window(), &width, &height);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 8);
  ASSERT_TRUE(window.Screenshot(shown));
  EXPECT_EQ(shown.pixels, std::vector<uint8_t>(20 * 4 * 3, 0));  // a resized window is black
  EXPECT_FALSE(window.Resize(0, 4));
  EXPECT_FALSE(window.Resize(16385, 4));
  window.Move(5, 6);
  // The title is stored as given and handed to SDL converted by the same rule as TextForSdl.
  window.SetTitle("t\xE9l\xE9");
  EXPECT_STREQ(SDL_GetWindowTitle(window.Window()), "t\xC3\xA9l\xC3\xA9");
  EXPECT_EQ(window.Config().x, 5);
  EXPECT_EQ(window.Config().title, "t\xE9l\xE9");
  EXPECT_GT(window.DesktopBitsPerPixel(), 0);
  // After Close every drawing call fails, and Open refuses a zero width.
  window.Close();
  EXPECT_FALSE(window.IsOpen());
  EXPECT_FALSE(window.Present(buffer, {0, 0, 13, 9}));
  EXPECT_FALSE(window.Screenshot(shown));
  EXPECT_FALSE(window.Open(Config(0, 9)));
}

INSTANTIATE_TEST_SUITE_P(Paths, DummyVideoPaths,
                         ::testing::Values(Path{"Palette", false, false, ""},
                                           Path{"Accelerated", true, false, "16-bit 1x"},
                                           Path{"Smoothed", false, true, "16-bit 2x Smoothing"},
                                           Path{"AcceleratedSmoothed", true, true, "16-bit 2x Smoothing"}),
                         [](const ::testing::TestParamInfo<Path>& path) { return std::string(path.param.name); });

// Full screen takes the desktop mode's size. ToBuffer maps the corners of the 4:3 area to buffer
// pixels (0, 0) and (319, 199), and a point just left of the area maps to nothing.
TEST_F(DummyVideo, FullScreenFillsTheDesktopAndShows320x200As4To3) {
  SdlDisplay window(nullptr, WindowOptions{});
  if (!window.Usable()) GTEST_SKIP() << "SDL has no dummy video driver here";
  DisplayConfig config = Config(320, 200);
  config.style.fullScreen = true;
  ASSERT_TRUE(window.Open(config));
  EXPECT_TRUE(window.FullScreen());
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window.Window(), &width, &height);
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  EXPECT_EQ(width, desktop.w);
  EXPECT_EQ(height, desktop.h);
  // The picture's place is the 4:3 area of the largest whole factor across.
  const Rect area = PictureArea(width, height, 320, 200, true);
  ASSERT_FALSE(area.Empty());
  EXPECT_EQ(area.width * 3, area.height * 4);
  int x = -1;
  int y = -1;
  EXPECT_TRUE(window.ToBuffer(area.x, area.y, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(window.ToBuffer(static_cast<int>(area.Right()) - 1, static_cast<int>(area.Bottom()) - 1, x, y));
  EXPECT_EQ(x, 319);
  EXPECT_EQ(y, 199);
  if (area.x > 0) {
    EXPECT_FALSE(window.ToBuffer(area.x - 1, area.y, x, y));
  }
  // Alt+Enter back to a window of the picture's size at the scale chosen.
  window.ToggleFullScreen();
  EXPECT_FALSE(window.FullScreen());
  SDL_GetWindowSize(window.Window(), &width, &height);
  // Leaving full screen restores a window of 320x200 times Scale().
  EXPECT_EQ(width, 320 * window.Scale());
  EXPECT_EQ(height, 200 * window.Scale());
}

// One SDL event in, the platform events it gives out.
struct Translation {
  const char* what;
  std::vector<SDL_Event> in;
  // Each output event is written by Describe, so a row compares as a list of strings.
  std::vector<std::string> out;
};

// A key press carries its symbol, its modifier bits and its physical key. Typed text comes in a
// separate Text event.
SDL_Event Key(SDL_Keycode key, uint16_t mod = 0, SDL_Scancode place = SDL_SCANCODE_UNKNOWN) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  event.key.keysym.scancode = place;
  return event;
}

SDL_Event Text(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // SDL_strlcpy cuts the text to the event's fixed buffer and always terminates it.
  SDL_strlcpy(event.text.text, text, sizeof event.text.text);
  return event;
}

SDL_Event WindowEvent(uint8_t what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

// Motion events keep their position in event.motion and button events in event.button, so the
// helper fills the member that matches the type.
SDL_Event Pointer(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = x;
    event.motion.y = y;
  } else {
    event.button.x = x;
    event.button.y = y;
    event.button.button = button;
  }
  return event;
}

// Renders an event as a short string of the fields that matter for its type, with the modifiers as
// the raw bit mask.
std::string Describe(const InputEvent& event) {
  const std::string modifiers = " m" + std::to_string(event.modifiers);
  switch (event.type) {
    case EventType::KeyDown:
      return "key " + std::to_string(event.virtualKey) + modifiers + (event.system ? " system" : "");
    case EventType::Char: return "char " + std::to_string(event.character);
    case EventType::MouseMove: return "move " + std::to_string(event.x) + "," + std::to_string(event.y);
    case EventType::MouseLeave: return "leave";
    case EventType::ButtonDown:
    case EventType::ButtonUp:
      return std::string(event.type == EventType::ButtonDown ? "down " : "up ") +
             std::to_string(static_cast<int>(event.button)) + " " + std::to_string(event.x) + "," +
             std::to_string(event.y);
    case EventType::Focus: return event.focused ? "focus on" : "focus off";
    case EventType::Close: return "close";
    case EventType::Quit: return "quit";
    case EventType::Timeout: return "timeout";
  }
  // Reached only for a type the switch does not name.
  return "?";
}

// Pushes SDL events addressed to the window and compares them with the platform events polled
// back.
TEST_F(DummyVideo, SdlEventsBecomeThePlatformsEvents) {
  WindowOptions options;
  options.scale = 2;
  auto pump = std::make_unique<SdlEvents>();
  SdlEvents* events = pump.get();
  EventSource source(std::move(pump));
  SdlDisplay window(&source, options);
  if (!events->Started() || !window.Usable()) GTEST_SKIP() << "SDL has no dummy video driver here";
  ASSERT_TRUE(window.Open(Config(20, 10)));
  // The pump needs the display to pick out its window's events and to map pointer positions into
  // buffer pixels.
  events->SetDisplay(&window);
  InputEvent drained;
  // Events raised by opening the window are drained first, so they do not appear in the first
  // row's output.
  while (source.Poll(drained)) {
  }
  const uint32_t ours = window.WindowId();
  // Modifier bits are Shift 1, Control 2 and Alt 4. Alt makes a key a system key that types no
  // character, and Alt+Enter only toggles full screen. Control with a letter types its control
  // code, 3 for C. Number-pad keys act as cursor keys unless Num Lock is on, and a letter of
  // another alphabet is named by its physical key. A move within one buffer pixel is reported
  // once, and a click first reports a move when it lands in a new pixel; left is button 0, right
  // is 1.
  const std::vector<Translation> table = {
      {"letter and its character", {Key(SDLK_a), Text("a")}, {"key 65 m0", "char 97"}},
      {"shifted function key", {Key(SDLK_F3, KMOD_LSHIFT)}, {"key 114 m1"}},
      {"control function key", {Key(SDLK_F10, KMOD_RCTRL)}, {"key 121 m2"}},
      {"Alt makes a system key", {Key(SDLK_F4, KMOD_LALT)}, {"key 115 m4 system"}},
      {"Enter types CR", {Key(SDLK_RETURN)}, {"key 13 m0", "char 13"}},
      {"Shift+Tab types Tab with Shift", {Key(SDLK_TAB, KMOD_LSHIFT)}, {"key 9 m1", "char 9"}},
      {"Escape and Backspace", {Key(SDLK_ESCAPE), Key(SDLK_BACKSPACE)}, {"key 27 m0", "char 27", "key 8 m0", "char 8"}},
      {"Control with a letter", {Key(SDLK_c, KMOD_LCTRL)}, {"key 67 m2", "char 3"}},
      {"Alt with a letter types nothing", {Key(SDLK_x, KMOD_LALT)}, {"key 88 m4 system"}},
      {"cursor keys", {Key(SDLK_PAGEUP), Key(SDLK_DELETE)}, {"key 33 m0", "key 46 m0"}},
      {"number pad without Num Lock", {Key(SDLK_KP_8), Key(SDLK_KP_PERIOD)}, {"key 38 m0", "key 46 m0"}},
      {"number pad with Num Lock", {Key(SDLK_KP_8, KMOD_NUM)}, {"key 104 m0"}},
      {"a letter key of another alphabet", {Key(0x3B1, 0, SDL_SCANCODE_Q)}, {"key 81 m0"}},
      {"unknown key", {Key(SDLK_VOLUMEUP)}, {}},
      {"Latin-1 text", {Text("\xC3\xA9\xE2\x82\xAC!")}, {"char 233", "char 33"}},
      {"close box", {WindowEvent(SDL_WINDOWEVENT_CLOSE)}, {"close"}},
      {"focus", {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
       {"focus off", "focus on"}},
      {"session end", {SDL_Event{SDL_QUIT}}, {"quit"}},
      {"pointer in buffer pixels, once per pixel",
       {Pointer(SDL_MOUSEMOTION, 5, 7), Pointer(SDL_MOUSEMOTION, 4, 6), Pointer(SDL_MOUSEMOTION, 39, 19)},
       {"move 2,3", "move 19,9"}},
      {"clicks", {Pointer(SDL_MOUSEBUTTONDOWN, 10, 2), Pointer(SDL_MOUSEBUTTONUP, 11, 3, SDL_BUTTON_RIGHT)},
       {"move 5,1", "down 0 5,1", "up 1 5,1"}},
      {"pointer leaves", {Pointer(SDL_MOUSEMOTION, 3, 3), WindowEvent(SDL_WINDOWEVENT_LEAVE)},
       {"move 1,1", "leave"}},
      {"Alt+Enter is the window's", {Key(SDLK_RETURN, KMOD_RALT)}, {}},
  };
  for (const Translation& row : table) {
    for (SDL_Event event : row.in) {
      // Every event is addressed to the window (the member sits at the same place in each).
      event.window.windowID = ours;
      // SDL_PushEvent returns 1 once the event is queued; otherwise the row would test nothing.
      ASSERT_EQ(SDL_PushEvent(&event), 1) << row.what;
    }
    std::vector<std::string> out;
    InputEvent event;
    while (source.Poll(event)) out.push_back(Describe(event));
    EXPECT_EQ(out, row.out) << row.what;
  }
  EXPECT_TRUE(window.FullScreen());  // Alt+Enter switched it
  // The last focus event left the window focused.
  EXPECT_TRUE(source.Focused());
  // Events of another window are not ours.
  SDL_Event other = WindowEvent(SDL_WINDOWEVENT_CLOSE);
  other.window.windowID = ours + 100;
  SDL_PushEvent(&other);
  InputEvent event;
  EXPECT_FALSE(source.Poll(event));
  // The pump outlives the window, because source is destroyed after it, so the display is detached
  // first to leave the pump no pointer to a destroyed window.
  events->SetDisplay(nullptr);
}

// With DISPLAY set, CreateBackend picks the window back end, and scripted answers are still used
// before any dialog.
TEST_F(DummyVideo, BackendHasAWindowAndScriptedAnswersComeFirst) {
  BackendOptions options;
  options.answers = {MessageAnswer::No};
  ::setenv("DISPLAY", ":0", 1);  // the dummy driver needs no server, only the choice needs a name
  auto backend = CreateBackend(options);
  if (backend->Kind() != DisplayBackend::Window) GTEST_SKIP() << "SDL has no dummy video driver here";
  EXPECT_FALSE(backend->Screen().IsHeadless());
  ASSERT_TRUE(backend->Screen().Open(Config(8, 8)));
  MessageBoxStyle style;
  style.buttons = MessageButtons::YesNoCancel;
  // The first box takes the scripted No, although its default button is the first one.
  EXPECT_EQ(backend->ShowMessageBox("Box", "scripted", style), MessageAnswer::No);
  // The dummy driver has no dialogs: the box takes its headless form and its default button.
  style.defaultButton = 2;
  EXPECT_EQ(backend->ShowMessageBox("Box", "no dialog here", style), MessageAnswer::Cancel);
}

// When an X11 display cannot be reached and no Wayland variable is set, CreateBackend returns the
// headless back end, whose event source reports its input as exhausted at once.
TEST(SdlBackend, UnreachableDisplayServerFallsBackToHeadless) {
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("DISPLAY", ":59999", 1);  // no server has that display
  ::unsetenv("WAYLAND_DISPLAY");
  auto backend = CreateBackend(BackendOptions{});
  EXPECT_EQ(backend->Kind(), DisplayBackend::Headless);
  EXPECT_TRUE(backend->Screen().IsHeadless());
  EXPECT_TRUE(backend->Events().InputExhausted());  // no window system to wait for
}

}  // namespace
}  // namespace platform
