// mox play FILE: shows any input the frame input reads in a window at its own rate, with its
// sound, through the player's display and sound back ends. Escape or closing the window stops.
#include <moxutil.h>
#include <moxutil_owners.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <span>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/events.h"
#include "tools/mox/commands.h"
#include "tools/mox/files.h"
#include "tools/mox/gfile_input.h"

namespace mox {

namespace {

// The usage text goes to standard output for --help and to standard error, with exit status 2, for
// a bad option or a wrong number of files.
constexpr const char* kUsage =
    "usage: mox play FILE [options] [-- SWITCHES]\n"
    "  FILE             anything the frame input reads (Quarn files play with their sound)\n"
    "  --headless       no window: frames are shown in memory on a clock that does not wait\n"
    "  --screenshot F   the last frame shown, as a PNG file\n"
    "  --frames N       stop after N frames\n"
    "  --silent         no sound\n"
    "  SWITCHES         frame-input switches (/S /E /( /) ...) as for mox convert\n";

// Prints the message with the command's prefix on standard error and returns exit status 1, so
// callers can write `return Fail(...)`.
int Fail(const std::string& message) {
  std::fprintf(stderr, "mox play: %s\n", message.c_str());
  return 1;
}

// PCM handed from the main loop to the sound device's thread.
class SoundQueue {
 public:
  // Runs on the sound device's thread. It takes the request rounded down to a multiple of the
  // block, but no more than is queued. For example, a 1002-byte request with block 4 and 5000
  // bytes queued takes 1000. It returns the count and leaves the rest of `out` untouched.
  size_t Pull(std::span<uint8_t> out) {
    std::lock_guard lock(mutex_);
    const size_t n = std::min(out.size() - out.size() % block_, bytes_.size());
    std::copy_n(bytes_.begin(), n, out.begin());
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(n));
    return n;
  }
  // Called from the main loop; the new bytes go behind whatever the device has not pulled yet.
  void Push(std::span<const uint8_t> pcm) {
    std::lock_guard lock(mutex_);
    bytes_.insert(bytes_.end(), pcm.begin(), pcm.end());
  }
  size_t Queued() {
    std::lock_guard lock(mutex_);
    return bytes_.size();
  }
  // A block of 0 is raised to 1 so the modulo in Pull never divides by zero. It is not locked, so
  // it is set before the stream that calls Pull is opened.
  void SetBlock(size_t block) { block_ = std::max<size_t>(block, 1); }

 private:
  // Guards `bytes_` between the main loop (Push, Queued) and the device callback (Pull).
  std::mutex mutex_;
  std::deque<uint8_t> bytes_;
  size_t block_ = 1;
};

// Whether the user asked to stop: Escape, a close request or the end of the session.
bool StopAsked(platform::EventSource& events) {
  // Pump hands over every pending event, so events after a stop request are drained as well.
  bool stop = false;
  events.Pump([&](const platform::InputEvent& e) {
    if (e.type == platform::EventType::Close || e.type == platform::EventType::Quit ||
        (e.type == platform::EventType::KeyDown && e.virtualKey == platform::vk::kEscape)) {
      stop = true;
    }
  });
  return stop;
}

}  // namespace

// Parses the options, opens the input and a window of the input's size, then shows each frame at
// its due time while keeping the sound queue filled. It returns 0, 1 on failure, or 2 for bad
// usage.
int PlayCommand(const Arguments& args) {
  std::vector<std::string_view> positional;
  platform::BackendOptions backendOptions;
  std::string screenshot;
  std::string switchLine;
  // UINT64_MAX means no limit, so the input's own frame count decides.
  uint64_t frameLimit = UINT64_MAX;
  bool silent = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Every word after "--" goes into the switch line, each followed by a space.
    if (a == "--") {
      for (++i; i < args.size(); ++i) switchLine += std::string(args[i]) + " ";
    } else if (a == "--headless") {
      backendOptions.headless = true;
      backendOptions.virtualClock = true;
    } else if (a == "--silent") {
      silent = true;
    } else if (a == "--screenshot" && hasValue) {
      screenshot = std::string(args[++i]);
    } else if (a == "--frames" && hasValue) {
      const std::string text(args[++i]);
      char* end = nullptr;
      // The whole text must be digits. Both "12x" and an empty string fail.
      frameLimit = std::strtoull(text.c_str(), &end, 10);
      if (end == text.c_str() || *end != '\0') return Fail("--frames takes a count");
    } else if (a.starts_with("--")) {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string name(positional[0]);
  media::GFileRequest request;
  FrameFilters filters;
  if (!ReadFrameSwitches("play", switchLine, request, filters)) return 2;
  if ((request.flags & 7) == 0) request.flags |= 1;  // the screen is 8-bit
  media::GFilePtr input = OpenAnyInput("play", name, request);
  if (!input) return 1;

  const std::unique_ptr<platform::Backend> backend = platform::CreateBackend(backendOptions);
  platform::Display& screen = backend->Screen();
  platform::DisplayConfig config;
  config.width = input->windowWidth;
  config.height = input->windowHeight;
  config.title = "mox play - " + name;
  if (!screen.Open(config)) return Fail("no window of " + std::to_string(config.width) + " x " + std::to_string(config.height) + " can be opened");

  // The sound plays on the device while the main loop keeps about a second of it queued.
  SoundQueue queue;
  mox::SoundSourcePtr sound;
  std::unique_ptr<platform::AudioStream> stream;
  std::shared_ptr<platform::AudioDevice> device;
  // Only inputs that report sound are opened a second time as a sound source.
  if (input->hasSound && !silent) {
    sound.reset(SFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr));
    device = sound ? backend->Audio() : nullptr;
    if (device) {
      platform::AudioStreamOptions options;
      options.format.sampleRate = sound->outputRate;
      options.format.bitsPerSample = static_cast<uint8_t>(sound->outputBits);
      options.format.channels = static_cast<uint8_t>(sound->outputChannels);
      // The block is set from the stream format before the stream exists, so Pull hands the device
      // whole sample frames.
      queue.SetBlock(options.format.BlockAlign());
      stream = device->OpenStream(options, [&queue](std::span<uint8_t> out) { return queue.Pull(out); });
    }
    if (!stream) std::fputs("mox play: the sound cannot be played; the pictures are shown without it\n", stderr);
  }
  std::vector<uint8_t> pcm;
  // Fills the queue up to one second of sound. At 44100 Hz, 16-bit stereo that is 176400 bytes, so
  // with 100000 queued it asks for 76400. Only the `got` bytes actually read are pushed, and
  // nothing happens once the source is done.
  const auto topUp = [&] {
    if (!stream || sound->done) return;
    const size_t ahead = stream->Format().BytesPerSecond();
    const size_t queued = queue.Queued();
    if (queued >= ahead) return;
    pcm.resize(ahead - queued);
    const uint32_t got = SFileGet(sound.get(), pcm.data(), static_cast<uint32_t>(pcm.size()));
    queue.Push(std::span(pcm.data(), got));
  };
  // Primes the queue before Start, so the device does not begin on an empty queue.
  topUp();
  if (stream) stream->Start();

  // Both rate terms are clamped to at least 1, so `due` never divides by zero.
  const uint64_t rateN = std::max<uint32_t>(input->outputRateNumerator, 1);
  const uint64_t rateD = std::max<uint32_t>(input->outputRateDenominator, 1);
  const uint32_t start = backend->Now();
  std::vector<platform::Rgb> colours(platform::kPaletteSize);
  uint64_t shown = 0;
  const uint64_t frames = std::min<uint64_t>(input->outputFrameCount, frameLimit);
  for (; shown < frames; ++shown) {
    if (Interrupted() || StopAsked(backend->Events())) break;
    if (!GetFrame(input.get(), filters)) return Fail("frame " + std::to_string(shown) + " cannot be delivered");
    for (int i = 0; i < platform::kPaletteSize; ++i) {
      colours[size_t(i)] = {input->outputPalette[3 * i], input->outputPalette[3 * i + 1], input->outputPalette[3 * i + 2]};
    }
    // Each frame waits for its moment on the clock the sound device follows too.
    const uint64_t due = shown * 1000 * rateD / rateN;
    // The wait sleeps in slices of at most 10 ms, topping up the sound and servicing the device
    // between them. The unsigned difference from `start` survives a wrap of the clock.
    while (backend->Now() - start < due) {
      topUp();
      if (device) device->Service();
      backend->Sleep(static_cast<uint32_t>(std::min<uint64_t>(due - (backend->Now() - start), 10)));
    }
    // The palette is set before Present, so the frame is drawn with its own colours.
    screen.SetPalette(0, colours);
    const platform::Surface frame = platform::Surface::View(input->output, input->windowWidth, input->windowHeight,
                                                            static_cast<ptrdiff_t>(input->outputPitch));
    screen.Present(frame, frame.Bounds());
    topUp();
  }
  if (stream) stream->Stop();
  if (!screenshot.empty()) {
    platform::RgbImage image;
    if (!screen.Screenshot(image) || !platform::WritePng(image, screenshot)) return Fail("cannot write '" + screenshot + "'");
  }
  // `shown` counts only frames presented, because a stop request breaks out before its frame is
  // fetched.
  std::printf("%s: %llu frames shown\n", name.c_str(), static_cast<unsigned long long>(shown));
  return 0;
}

}  // namespace mox
