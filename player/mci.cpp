// MCISENDSTRING: media control strings for wave files. The player understands this subset
// (words in any letter case, a file name with blanks in double quotes; "notify" is accepted
// and ignored, as there is no window to notify):
//
//   open FILE [type waveaudio] [alias NAME] [shareable] [wait]   the device is NAME, else FILE
//   play NAME [from MS] [to MS] [wait]     from the position (the start after open)
//   stop NAME      stops; the position stays        pause NAME   the same
//   resume NAME    plays on from the position       seek NAME to start|end|MS
//   close NAME     close all
//   status NAME mode|length|position|ready|time format|channels|samplespersec|bitspersample
//
// Positions are milliseconds. Answers are "" on success (the variable is deleted) or the
// status asked for; everything else answers "Error: " and a description.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/backend.h"
#include "player/command_table.h"
#include "player/machine.h"
#include "player/script_text.h"
#include "player/waiting.h"
#include "player/wave_data.h"

namespace player {

namespace {

// One open wave device. The callback reads the samples through `cursor`; everything else is
// the script thread's.
struct WaveDevice {
  // The stream callback captures its own copy of this pointer and of cursor and end, not the
  // device itself.
  std::shared_ptr<const std::vector<uint8_t>> samples;
  platform::PcmFormat format;
  // The next sample byte the callback copies; the callback advances it after each copy and Start
  // sets it to the first byte of the span.
  std::shared_ptr<std::atomic<size_t>> cursor = std::make_shared<std::atomic<size_t>>(0);
  // The byte the callback stops copying at (Play's "to", else the file size).
  std::shared_ptr<std::atomic<size_t>> end = std::make_shared<std::atomic<size_t>>(0);
  std::unique_ptr<platform::AudioStream> stream;
  size_t base = 0;      // byte the stream's played count starts from
  size_t stopped = 0;   // the position while not playing
  bool playing = false;

  // While playing: base plus the bytes the stream reports played, capped at end. For example base
  // 44100, played 88200 and end 100000 give 100000.
  size_t Position() const {
    if (!playing) return stopped;
    return std::min(base + static_cast<size_t>(stream->PlayedBytes()), end->load());
  }
  size_t Size() const { return samples->size(); }
  // With 176400 bytes per second, 88200 bytes give 500 ms.
  uint64_t ToMs(size_t bytes) const { return uint64_t{bytes} * 1000 / format.BytesPerSecond(); }
  // Rounds down to a whole block and caps at the file size. With 176400 bytes per second and a
  // 4-byte block, 3 ms gives 529 bytes, then 528.
  size_t ToBytes(uint64_t ms) const {
    const uint64_t bytes = ms * format.BytesPerSecond() / 1000;
    const uint64_t whole = bytes - bytes % format.BlockAlign();
    return static_cast<size_t>(std::min<uint64_t>(whole, Size()));
  }
  // The position is read before playing goes false, because Position asks the stream only while
  // playing is true.
  void Stop() {
    if (!playing) return;
    stopped = Position();
    stream->Stop();
    playing = false;
  }
};

// One per machine. Names are upper-cased so "Beep" and "BEEP" are the same device.
struct MciState : FamilyState {
  std::map<std::string, WaveDevice> devices;  // by upper-cased name
};

// The words of a command string; a word in double quotes keeps its blanks.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsScriptBlank(text[i])) ++i;
    if (i == text.size()) break;
    if (text[i] == '"') {
      const size_t close = text.find('"', i + 1);
      const size_t stop = close == std::string_view::npos ? text.size() : close;
      words.emplace_back(text.substr(i + 1, stop - i - 1));
      i = stop == text.size() ? stop : stop + 1;
    } else {
      const size_t start = i;
      while (i < text.size() && !IsScriptBlank(text[i])) ++i;
      words.emplace_back(text.substr(start, i - start));
    }
  }
  return words;
}

std::string Error(std::string_view description) { return "Error: " + std::string(description); }

constexpr std::string_view kUnknownCommand =
    "The command is not understood; wave files take open, play, stop, pause, resume, seek, "
    "close and status.";
constexpr std::string_view kNoDevice = "No device of that name is open.";
constexpr std::string_view kMissing = "A parameter is missing.";
constexpr std::string_view kBadParameter = "A parameter is not valid for this command.";

// Plain decimal digits only, at most nine of them. A sign, a blank or an empty word gives no
// value.
std::optional<uint64_t> Milliseconds(const std::string& word) {
  if (word.empty() || word.size() > 9) return std::nullopt;
  uint64_t value = 0;
  for (char c : word) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// Made for a single command string. It holds that string's words and the wait flag the option
// parsers collect.
class Interpreter {
 public:
  Interpreter(Machine& m, std::vector<std::string> words)
      : m_(m), state_(m.State<MciState>()), words_(std::move(words)) {}

  // OPEN and CLOSE come first because they report their own missing name. Any other verb needs a
  // device name as its second word: a known verb alone gives kMissing, an unknown verb always
  // gives kUnknownCommand. A known verb that reaches the end can only be STATUS.
  std::string Run() {
    if (words_.empty()) return Error(kUnknownCommand);
    const std::string verb = UpperCased(words_[0]);
    if (verb == "OPEN") return Open();
    if (verb == "CLOSE") return Close();
    if (words_.size() < 2) return Error(IsKnown(verb) ? kMissing : kUnknownCommand);
    if (!IsKnown(verb)) return Error(kUnknownCommand);
    WaveDevice* device = Find(words_[1]);
    if (device == nullptr) return Error(kNoDevice);
    if (verb == "PLAY") return Play(*device);
    if (verb == "STOP" || verb == "PAUSE" || verb == "RESUME") {
      // After the name, STOP, PAUSE and RESUME take only "wait" and "notify". RESUME plays from
      // the position to the end of the file, not to an earlier "to".
      if (!Options(2, {})) return Error(kBadParameter);
      if (verb == "RESUME") return Start(*device, device->Position(), device->Size(), wait_);
      device->Stop();
      return {};
    }
    if (verb == "SEEK") return Seek(*device);
    return Status(*device);
  }

 private:
  static bool IsKnown(const std::string& verb) {
    return verb == "PLAY" || verb == "STOP" || verb == "PAUSE" || verb == "RESUME" ||
           verb == "SEEK" || verb == "STATUS";
  }

  WaveDevice* Find(const std::string& name) {
    auto found = state_.devices.find(UpperCased(name));
    return found == state_.devices.end() ? nullptr : &found->second;
  }

  // Words from `first` on are only flags the command ignores ("wait" and "notify" and those in
  // `more`); "wait" is remembered.
  bool Options(size_t first, std::initializer_list<std::string_view> more) {
    for (size_t i = first; i < words_.size(); ++i) {
      const std::string word = UpperCased(words_[i]);
      if (word == "WAIT") {
        wait_ = true;
      } else if (word != "NOTIFY" && std::find(more.begin(), more.end(), word) == more.end()) {
        return false;
      }
    }
    return true;
  }

  // The second word is always the file read; ALIAS replaces only the device name, and the last
  // ALIAS wins. The name is checked before the file is read, and a failed read adds nothing.
  std::string Open() {
    if (words_.size() < 2) return Error(kMissing);
    const std::string element = words_[1];
    std::string name = element;
    for (size_t i = 2; i < words_.size(); ++i) {
      const std::string word = UpperCased(words_[i]);
      // Checked before the index is advanced so the value word is never read past the end. TYPE
      // and ALIAS take the next word whatever it is, so `alias wait` names the device WAIT.
      if ((word == "TYPE" || word == "ALIAS") && i + 1 == words_.size()) return Error(kMissing);
      if (word == "TYPE") {
        if (UpperCased(words_[++i]) != "WAVEAUDIO") return Error("Only wave audio devices can be opened.");
      } else if (word == "ALIAS") {
        name = words_[++i];
      } else if (word != "SHAREABLE" && word != "WAIT" && word != "NOTIFY") {
        return Error(kBadParameter);
      }
    }
    if (Find(name) != nullptr) return Error("A device of that name is already open.");
    std::optional<WaveSound> sound = ReadWaveFile(element);
    if (!sound) return Error("The file cannot be opened as a wave file.");
    WaveDevice device;
    device.format = sound->format;
    device.samples = std::make_shared<const std::vector<uint8_t>>(std::move(sound->samples));
    // No stream yet (Start opens one on first play), and stopped is 0, so a plain play begins at
    // the start.
    state_.devices.emplace(UpperCased(name), std::move(device));
    return {};
  }

  std::string Close() {
    if (words_.size() < 2) return Error(kMissing);
    if (!Options(2, {})) return Error(kBadParameter);
    // "all" is compared before any device name, so it always closes every device.
    if (UpperCased(words_[1]) == "ALL") {
      state_.devices.clear();
      return {};
    }
    return state_.devices.erase(UpperCased(words_[1])) != 0 ? std::string() : Error(kNoDevice);
  }

  // Defaults to the current position through the end of the file. FROM and TO replace earlier ones
  // and are capped at the file size, so `to 999999999` plays to the end. From equal to to is
  // allowed; from 2000 to 1000 is an error.
  std::string Play(WaveDevice& device) {
    size_t from = device.Position();
    size_t to = device.Size();
    for (size_t i = 2; i < words_.size(); ++i) {
      const std::string word = UpperCased(words_[i]);
      if (word == "FROM" || word == "TO") {
        // A FROM or TO with no following word, or one that is not digits, is a bad parameter.
        const auto ms = i + 1 < words_.size() ? Milliseconds(words_[++i]) : std::nullopt;
        if (!ms) return Error(kBadParameter);
        (word == "FROM" ? from : to) = device.ToBytes(*ms);
      } else if (word == "WAIT") {
        wait_ = true;
      } else if (word != "NOTIFY") {
        return Error(kBadParameter);
      }
    }
    if (from > to) return Error(kBadParameter);
    return Start(device, from, to, wait_);
  }

  // Stops first so a running span gives up its position. The stream is opened once per device and
  // kept for later plays. The callback copies from cursor up to the smaller of end and the file
  // size, and copies nothing once cursor has reached that point.
  std::string Start(WaveDevice& device, size_t from, size_t to, bool wait) {
    device.Stop();
    platform::Backend* backend = m_.Display().Backend();
    std::shared_ptr<platform::AudioDevice> audio = backend != nullptr ? backend->Audio() : nullptr;
    if (!audio) return Error("No sound device is available.");
    if (!device.stream) {
      platform::AudioStreamOptions options;
      options.format = device.format;
      device.stream = audio->OpenStream(
          options, [samples = device.samples, cursor = device.cursor, end = device.end](std::span<uint8_t> out) {
            const size_t at = cursor->load();
            const size_t stop = std::min(end->load(), samples->size());
            const size_t count = at < stop ? std::min(out.size(), stop - at) : 0;
            std::copy_n(samples->begin() + static_cast<std::ptrdiff_t>(at), count, out.begin());
            cursor->store(at + count);
            return count;
          });
      if (!device.stream) return Error("The sound device refuses this wave format.");
    }
    // The cursor, end, base and stopped are all set before Start, so the callback's first read and
    // Position both count from `from`.
    device.stream->Reset();
    device.cursor->store(from);
    device.end->store(to);
    device.base = from;
    device.stopped = from;
    // On failure playing stays false and stopped is from, so the position reads as the requested
    // start.
    if (!device.stream->Start()) return Error("The sound device cannot play now.");
    device.playing = true;
    // Waits for the span's length in milliseconds, held to 32 bits. For example 176400 bytes at
    // 176400 bytes per second wait 1000 ms.
    if (wait) {
      WaitFor(m_, static_cast<uint32_t>(std::min<uint64_t>(device.ToMs(to - from), UINT32_MAX)));
    }
    return {};
  }

  // The target is checked before the trailing flags. Stop records the playing position first,
  // which is then replaced, so the next play or resume starts at the target.
  std::string Seek(WaveDevice& device) {
    if (words_.size() < 4 || UpperCased(words_[2]) != "TO") return Error(kMissing);
    const std::string where = UpperCased(words_[3]);
    size_t position = 0;
    if (where == "START") {
      position = 0;
    } else if (where == "END") {
      position = device.Size();
    } else if (const auto ms = Milliseconds(words_[3])) {
      position = device.ToBytes(*ms);
    } else {
      return Error(kBadParameter);
    }
    if (!Options(4, {})) return Error(kBadParameter);
    device.Stop();
    device.stopped = position;
    return {};
  }

  // The remaining words, minus "wait" and "notify", are joined with single blanks, so "time
  // format" matches TIME FORMAT.
  std::string Status(WaveDevice& device) {
    std::string item;
    for (size_t i = 2; i < words_.size(); ++i) {
      const std::string word = UpperCased(words_[i]);
      if (word == "WAIT" || word == "NOTIFY") continue;
      if (!item.empty()) item += ' ';
      item += word;
    }
    if (item.empty()) return Error(kMissing);
    if (item == "MODE") {
      // A device is noticed to have played to its end only here, and it is then stopped. Until
      // then Position stays capped at end.
      if (device.playing && device.Position() >= device.end->load()) device.Stop();
      return device.playing ? "playing" : "stopped";
    }
    if (item == "LENGTH") return std::to_string(device.ToMs(device.Size()));
    if (item == "POSITION") return std::to_string(device.ToMs(device.Position()));
    if (item == "READY") return "true";
    if (item == "TIME FORMAT") return "milliseconds";
    if (item == "CHANNELS") return std::to_string(device.format.channels);
    if (item == "SAMPLESPERSEC") return std::to_string(device.format.sampleRate);
    if (item == "BITSPERSAMPLE") return std::to_string(device.format.bitsPerSample);
    return Error("This status item is not known for wave files.");
  }

  Machine& m_;
  MciState& state_;
  std::vector<std::string> words_;
  // Set by "wait" in any command's flags, read by Play and RESUME. It starts false for each
  // string.
  bool wait_ = false;
};

// Only a missing result name or command value stops the script. Every fault in the media string
// itself comes back as the "Error: " answer in the variable.
void CmdMciSendString(Machine& m) {
  VarName result;
  m.NeedName(result);
  std::string command;
  m.NeedValue(command);
  m.VarSet(result, Interpreter(m, Words(command)).Run());
}

constexpr std::array kRows = {
    CommandRow{"MCISENDSTRING", CmdMciSendString},
};

}  // namespace

CommandRows MciCommands() { return kRows; }

}  // namespace player
