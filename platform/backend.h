#pragma once
// The back end: everything a program asks of the system, in one object made once in main and
// handed down. It gives out the display, the event queue, the sound device, the clock and the
// message boxes, so the engine and the playback library never assemble back-end parts
// themselves.
//
// Two back ends: headless (everything in memory: the picture, scripted input, boxes on standard
// error, sound on the system device or the null device) and SDL2 (a window on the desktop, the
// window system's input after the scripted input, and real dialogs for message boxes).
//
// A back end is used from the program's main thread; only the sound device has a thread of its
// own (see platform/audio.h).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/message_box.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  virtual DisplayBackend Kind() const = 0;

  // ---- display ---------------------------------------------------------------------------
  // The program's one window, closed until opened; made on first use.
  Display& Screen();

  // ---- input -----------------------------------------------------------------------------
  // Keys, the mouse, focus and close requests: scripted ones (`--keys`) first, then the
  // window system's.
  EventSource& Events() { return events_; }

  // ---- sound -----------------------------------------------------------------------------
  // The sound device, opened on first use: the system's device when one opens (not in headless
  // test runs, QUARN_HEADLESS), else the null device; QUARN_SOUND_CAPTURE names a WAV file the
  // null device then writes the mix to. Null only when a capture file cannot be created. A
  // stream keeps the device it came from alive, so holders of streams share the device.
  std::shared_ptr<AudioDevice> Audio();
  // Replaces the sound device by one of `options`; streams should ask for small buffers when
  // `lowLatency` is set. False when the device cannot be made (the one in use stays).
  bool OpenAudio(const AudioDeviceOptions& options, bool lowLatency);
  // Lets go of the device; it closes (finishing a capture) once no stream holds it any more.
  void CloseAudio();
  bool AudioOpen() const { return audio_ != nullptr; }
  // The device in use without opening one: null while none is open.
  AudioDevice* OpenAudioDevice() const { return audio_.get(); }
  bool LowLatencyAudio() const { return audio_ != nullptr && lowLatency_; }

  // ---- clock -----------------------------------------------------------------------------
  // The process clock of platform/clock.h (milliseconds, real or virtual).
  uint32_t Now() const;
  void Sleep(uint32_t ms) const;
  void UseVirtualClock(bool on) const;

  // ---- message boxes ---------------------------------------------------------------------
  // Boxes are modal and a run has one list of scripted answers, so the back end shows its
  // boxes through the process's (ProcessMessageBoxes()): a box shown by code without the back
  // end at hand takes the same answers. A windowed back end installs its dialog there.
  MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                               const MessageBoxStyle& style) {
    return boxes_.Show(caption, text, style);
  }
  MessageBoxes& Boxes() { return boxes_; }

 protected:
  explicit Backend(std::unique_ptr<EventBackend> nativeEvents);
  // Makes the window of this back end; called once, on first use of Screen(). The display
  // shares the keyboard focus with `events`, which outlives it.
  virtual std::unique_ptr<Display> MakeDisplay(EventSource& events) = 0;

 private:
  EventSource events_;
  MessageBoxes& boxes_;
  std::unique_ptr<Display> display_;
  std::shared_ptr<AudioDevice> audio_;
  bool lowLatency_ = false;
};

// What a program's options ask of its back end.
struct BackendOptions {
  bool headless = false;      // no window even where a display server is reachable
  bool virtualClock = false;  // waits advance a virtual clock at once
  std::vector<MessageAnswer> answers;  // scripted message box answers
  std::string keys;           // a key list (platform/events.h) queued as scripted input
  WindowOptions window;       // scale and smoothing of a window on the desktop
};

// The back end of a program run: headless when asked or when no display server is reachable
// (see ChooseDisplayBackend), else the SDL back end; with the options' clock, answers and keys
// applied. A malformed key list queues nothing (programs check it with their options).
std::unique_ptr<Backend> CreateBackend(const BackendOptions& options);
// The back end for displays of `kind`.
std::unique_ptr<Backend> CreateBackend(DisplayBackend kind);
std::unique_ptr<Backend> CreateHeadlessBackend();
// The SDL back end; headless instead (said once on standard error) when SDL cannot reach the
// display server.
std::unique_ptr<Backend> CreateSdlBackend(const WindowOptions& options = {});

// The options the sound device opens with by default (QUARN_SOUND_CAPTURE, see Audio()).
AudioDeviceOptions DefaultAudioOptions();

}  // namespace platform
