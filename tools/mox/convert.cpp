// mox convert INPUT OUTPUT: any input the frame input reads to an FLC, an AVI, a numbered
// sequence of still pictures or a Quarn file, with the input's sound (or a sound file's) carried
// along where the output holds sound.
#include <moxutil.h>
#include <moxutil_owners.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "media/output_writer.h"
#include "platform/message_box.h"
#include "quarn/frame_preparation.h"
#include "quarn/writer.h"
#include "sound/track_compressor.h"
#include "tools/mox/commands.h"
#include "tools/mox/files.h"
#include "tools/mox/gfile_input.h"

namespace mox {

namespace {

// Printed to stdout with exit 0 for --help or -h, and to stderr with exit 2 for an unknown option,
// an option that needs a value but comes last, or a count of positional arguments other than two.
constexpr const char* kUsage =
    "usage: mox convert INPUT OUTPUT [options] [-- SWITCHES]\n"
    "  INPUT            anything the frame input reads: Quarn, FLIC, AVI, pictures, numbered\n"
    "                   sequences (pic???.png), raw frame files, lists\n"
    "  OUTPUT           out.qrn (a Quarn file), out.flc (or a name without extension), out.avi,\n"
    "                   or a numbered picture sequence: out.bmp .jpg .tga .tif .pcx .gif .png\n"
    "  --codec raw|mjpeg  the compressor of AVI output (default: the \"Mox Video Tools\"\n"
    "                   AVICodec setting, else raw: uncompressed)\n"
    "  --sound FILE     the sound to carry instead of the input's own\n"
    "  --answer yes|no  the answer to the overwrite question (default: ask)\n"
    "  --audio-level L  the compression of a Quarn file's sound track, as for mox encode\n"
    "  --window         progress in a window where a display exists (else on the terminal)\n"
    "  --crop           Quarn output: pictures whose sides are not multiples of 4 lose their\n"
    "                   last columns and rows (default: padded with their edge pixels)\n"
    "  --keep-indices   Quarn output: keep each picture's own colour numbers (default for\n"
    "                   animations; pictures with palettes of their own are renumbered onto\n"
    "                   the colours already shown, which changes nothing that is seen)\n"
    "  SWITCHES         frame-input switches (/S /E /( /) /Z /Q ...) and sound switches\n"
    "                   (/R /B /C /Y /K) as the conversion tools take them\n";

// Reports an error under the command's name and returns exit status 1, so each failure path can be
// written as return Fail(...).
int Fail(const std::string& message) {
  std::fprintf(stderr, "mox convert: %s\n", message.c_str());
  return 1;
}

// Picks the Quarn writer over the general output writer by a case-insensitive test of the last
// four characters: "OUT.QRN" gives ".qrn" and matches, and any name shorter than four characters
// never matches.
bool IsQuarnName(std::string_view name) {
  if (name.size() < 4) return false;
  std::string extension(name.substr(name.size() - 4));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".qrn";
}

// Message callback handed to media::CreateOutput. Kind 3 prints that the existing output is kept,
// kinds 2 and 4 print the given text when there is one, and every other kind prints nothing.
void ShowOutputMessage(const char* text, int kind) {
  if (kind == 3) {
    std::fputs("mox convert: the existing output is kept\n", stderr);
  } else if ((kind == 2 || kind == 4) && text != nullptr) {
    std::fprintf(stderr, "mox convert: %s\n", text);
  }
}

// The frame duration of a Quarn header for a rate: whole milliseconds when exact, otherwise
// minus units of 10 microseconds.
int32_t QuarnFrameRate(uint32_t numerator, uint32_t denominator) {
  // A zero on either side gives 100, the same value encode uses for an input without a rate of its
  // own.
  if (numerator == 0 || denominator == 0) return 100;
  // The duration in units of 10 microseconds, rounded down. For 25/1, 100000 / 25 = 4000 divides
  // exactly and is a multiple of 100, so 40 ms is returned. For 30000/1001, 100100000 / 30000 =
  // 3336.67 becomes 3336, which is not exact, so -3336 is returned.
  const uint64_t tenMicroseconds = uint64_t{100000} * denominator / numerator;
  if ((uint64_t{100000} * denominator) % numerator == 0 && tenMicroseconds % 100 == 0) {
    return static_cast<int32_t>(std::min<uint64_t>(tenMicroseconds / 100, INT32_MAX));
  }
  // Clamped to at least 1, so an extreme rate whose division gives 0 still yields -1. It never
  // yields 0 or a positive value, which would read as milliseconds.
  return -static_cast<int32_t>(std::clamp<uint64_t>(tenMicroseconds, 1, INT32_MAX));
}

// Ctrl-C is the status's Cancel button (a question on a terminal); SIGTERM stops at once.
bool StopNow() { return Interrupted() || base::status::Cancelled(); }

// The exit status of a run that stopped: as an interrupted command's, after saying so.
int Stopped() {
  // StopNow tests Interrupted first, so this message is printed only for a Cancel.
  if (!Interrupted()) std::fputs("mox convert: cancelled; nothing was written\n", stderr);
  // An interrupt returns 1 without a message; a Cancel returns 130 after the message.
  return Interrupted() ? 1 : 130;
}

// Reports each finished frame to the status scoped in ConvertCommand. The label names the input,
// not the output.
void ShowProgress(uint32_t done, uint32_t total, const std::string& name) {
  base::status::Progress(done, total, "Converting " + name);
}

// The parsed command line. ConvertCommand fills it, and ToQuarn and ToOutput read it.
struct Options {
  std::string input;
  std::string output;
  std::string soundFile;
  std::optional<media::AviCodec> codec;  // unset: the user's setting
  // The compression level of the Quarn sound track. It is checked to lie in 0..299 when given, and
  // only ToQuarn uses it.
  int32_t audioLevel = 104;
  bool window = false;
  quarn::BlockFit fit = quarn::BlockFit::Pad;
  bool keepIndices = false;
  // Every argument after "--", each followed by a space. The same text is parsed for sound
  // switches first and then for frame switches.
  std::string switchLine;
};

// The sound switches (rate, bits, channels, raw format and offset) taken out of the line; the
// range follows the frames.
struct SoundSwitches {
  // All of these stay 0 unless a sound switch sets them. They are used only when an AVI output
  // carries sound.
  uint32_t rate = 0;
  uint32_t bits = 0;
  uint32_t channels = 0;
  uint32_t rawFormat = 0;
  uint32_t rawOffset = 0;
};

// Writes a Quarn file with sides fitted to 4 x 4 blocks and at most one sound track, in slot 0.
// Each frame gets a tight copy of its pixels, fitted and possibly renumbered, followed by the
// sound owed up to that frame. Returns 0, 1 on failure, or the status from Stopped().
int ToQuarn(const Options& o, GFileInput* input, const FrameFilters& filters, const std::string& soundName) {
  quarn::WriterOptions options;
  const uint32_t frameWidth = static_cast<uint32_t>(input->windowWidth);
  const uint32_t frameHeight = static_cast<uint32_t>(input->windowHeight);
  options.width = quarn::FittedSide(frameWidth, o.fit);
  options.height = quarn::FittedSide(frameHeight, o.fit);
  // A side of 0 arises only when --crop meets a side under 4 pixels, so such input fails before
  // any file is created.
  if (options.width == 0 || options.height == 0) {
    return Fail("the pictures are smaller than 4 pixels a side, which --crop leaves empty");
  }
  if (options.width != frameWidth || options.height != frameHeight) {
    std::fprintf(stderr,
                 "mox convert: the pictures are %u x %u; Quarn files store whole blocks of 4 x 4, so they are %s "
                 "to %u x %u%s\n",
                 frameWidth, frameHeight, o.fit == quarn::BlockFit::Pad ? "padded" : "cropped", options.width,
                 options.height,
                 o.fit == quarn::BlockFit::Pad ? " by repeating their edge pixels (--crop cuts them instead)" : "");
  }
  // Colour numbers are renumbered only for input kinds whose pictures carry their own palettes,
  // and never with --keep-indices.
  const bool keepIndices = o.keepIndices || !PicturesOwnTheirPalettes(input->kind);
  options.frameRate = QuarnFrameRate(input->outputRateNumerator, input->outputRateDenominator);
  options.nameLookup = kTyped;
  // The writer is given StopNow to poll, which is why a failing Close is checked against StopNow
  // before it is reported as a write failure.
  options.stopRequested = StopNow;
  options.smallerVersion = true;
  std::unique_ptr<sound::TrackCompressor> track;
  // soundName is the --sound file or, when the input has sound, the input itself. An empty name
  // gives a file without sound.
  if (!soundName.empty()) {
    std::string error;
    track = sound::TrackCompressor::Open(soundName, o.audioLevel, error);
    if (!track) return Fail(soundName + ": " + error);
    options.trackFormat[0] = track->Format();
  }
  auto writer = quarn::QuarnWriter::Create(o.output, options);
  if (!writer) return Fail("cannot create '" + o.output + "'");
  // The frame duration in 10-microsecond units from either header form: 40 gives 4000, and -3336
  // gives 3336.
  const uint64_t duration = options.frameRate > 0 ? uint64_t(options.frameRate) * 100 : uint64_t(-int64_t{options.frameRate});
  const uint64_t totalSamples = track ? track->TotalBytes() / track->FrameBytes() : 0;
  uint64_t sent = 0;
  const size_t width = options.width;
  // Rows are copied without the input's pitch padding, so pixels holds exactly frameWidth x
  // frameHeight bytes.
  std::vector<uint8_t> pixels(size_t{frameWidth} * frameHeight), fitted, matched;
  quarn::PaletteMatcher matcher;
  base::Palette palette;
  for (uint32_t frame = 0; frame < input->outputFrameCount; ++frame) {
    if (StopNow()) return Stopped();
    // A failed fetch is checked against StopNow again, so a stop during the fetch is reported as a
    // stop and not as an undeliverable frame.
    if (!GetFrame(input, filters)) {
      if (StopNow()) return Stopped();
      return Fail("frame " + std::to_string(frame) + " of '" + o.input + "' cannot be delivered");
    }
    for (size_t y = 0; y < frameHeight; ++y) {
      std::copy_n(input->output + y * input->outputPitch, frameWidth,
                  pixels.begin() + static_cast<ptrdiff_t>(y * frameWidth));
    }
    std::span<const uint8_t> picture = pixels;
    if (options.width != frameWidth || options.height != frameHeight) {
      quarn::FitToBlocks(picture, frameWidth, frameHeight, o.fit, fitted);
      picture = fitted;
    }
    palette = base::Palette(std::span<const uint8_t, 768>(input->outputPalette, 768));
    if (!keepIndices) {
      // The palette is passed as a copy because the same object receives the matched palette. The
      // matcher is kept across frames, so renumbering builds on the colours already shown.
      matcher.Match(picture, base::Palette(palette), matched, palette);
      picture = matched;
    }
    if (!writer->AddFrame(picture, palette.Bytes())) {
      return Fail("writing frame " + std::to_string(frame) + " failed");
    }
    if (track) {
      // As mox encode: the sound up to the end of the frame's slot plus one second, which the
      // player keeps queued ahead of the pictures.
      const uint64_t end = std::min<uint64_t>(totalSamples, (uint64_t{frame} + 1) * duration * track->Rate() / 100000 + track->Rate());
      // For frame 0 at 4000 units with 22050 Hz: 4000 * 22050 / 100000 = 882, plus 22050, gives
      // 22932 sample frames. Frame 1 gives 23814, which is 882 more. The cap at totalSamples stops
      // requests once the track is used up.
      if (end > sent) {
        std::vector<uint8_t> chunk;
        // Next takes a byte count, which is the number of sample frames times FrameBytes.
        if (!track->Next(static_cast<uint32_t>((end - sent) * track->FrameBytes()), chunk)) {
          return Fail("compressing the sound failed");
        }
        if (!chunk.empty() && !writer->AddAudioChunk(0, chunk)) return Fail("writing frame " + std::to_string(frame) + " failed");
        // sent advances even when the chunk came back empty, so the same samples are never
        // requested twice.
        sent = end;
      }
    }
    ShowProgress(frame + 1, input->outputFrameCount, o.input);
  }
  if (StopNow()) return Stopped();
  // A Close that fails while a stop is pending reports the stop; any other failing Close is
  // reported as a write failure.
  if (!writer->Close()) return StopNow() ? Stopped() : Fail("writing '" + o.output + "' failed");
  // The printed sides are the fitted ones, not the input's.
  std::printf("%s: %u frames of %zu x %u\n", o.output.c_str(), input->outputFrameCount, width, options.height);
  return 0;
}

// Writes every other output kind through media::CreateOutput. The request carries the size, rate
// and colour mode. When the output is an AVI, sound is put in before each frame. The output is
// closed at the end, and every early return abandons it.
int ToOutput(const Options& o, GFileInput* input, const FrameFilters& filters, const std::string& soundName,
             const SoundSwitches& soundSwitches, uint32_t flags) {
  media::OutputRequest request;
  request.name = o.output;
  request.frameCount = input->outputFrameCount;
  request.rateNumerator = input->outputRateNumerator;
  request.rateDenominator = input->outputRateDenominator;
  request.width = input->windowWidth;
  request.height = input->windowHeight;
  // The stride is given in pixels: a true-colour pitch of 2560 bytes is 640 pixels at 4 bytes
  // each, and an 8-bit pitch is used as is.
  request.sourceStride = static_cast<int32_t>(input->outputPitch / (input->trueColourOutput ? 4 : 1));
  request.callback = ShowOutputMessage;
  request.flags = flags;
  request.colourMode = input->trueColourOutput ? 0 : 1;
  request.codec = o.codec;
  request.lookup = kTyped;
  OGFile* output = media::CreateOutput(request);
  if (output == nullptr) return 1;
  // The guard holds a reference to output, so its destructor sees the current value. After
  // OGFileClose the pointer is set to nullptr, so the closed output is not passed to
  // AbandonOutput.
  struct Abandon {
    OGFile*& output;
    ~Abandon() { media::AbandonOutput(output); }
  } abandon{output};

  mox::SoundSourcePtr sound;
  // Sound is carried only when the output kind chosen for this name is an AVI. Other outputs get
  // frames alone, even when soundName is set.
  if (!soundName.empty() && media::ChooseOutputKind(o.output, !input->trueColourOutput) == media::OutputKind::Avi) {
    // From the first frame's start to the last frame's end of the range.
    const int32_t start = -static_cast<int32_t>(input->firstIndex + 1);
    const int32_t end = -static_cast<int32_t>(input->firstIndex + input->framesInRange);
    sound.reset(SFileOpen(soundName.c_str(), soundSwitches.rate, soundSwitches.bits, soundSwitches.channels,
                          soundName == o.input ? start : 0, soundName == o.input ? end : 0, 0, soundSwitches.rawFormat,
                          soundSwitches.rawOffset, 0, nullptr));
    if (!sound) return Fail("'" + soundName + "': no sound can be read");
  }
  std::vector<uint8_t> pcm;
  for (uint32_t frame = 0; frame < input->outputFrameCount; ++frame) {
    if (StopNow()) return Stopped();
    if (sound) {
      // Before each frame the output states how many bytes of sound it wants now. SFileGet may
      // return fewer, and only a non-zero amount is put.
      const uint32_t due = OGFilePutSoundAmount(output, sound->outputRate, sound->outputBits, sound->outputChannels);
      pcm.resize(due);
      const uint32_t got = due > 0 ? SFileGet(sound.get(), pcm.data(), due) : 0;
      if (got > 0) OGFilePutSound(output, pcm.data(), got);
    }
    if (!GetFrame(input, filters)) {
      if (StopNow()) return Stopped();
      return Fail("frame " + std::to_string(frame) + " of '" + o.input + "' cannot be delivered");
    }
    OGFilePut(output, input->output, input->outputPalette);
    // Checked after every frame, so a write error ends the run at that frame.
    if (media::OutputFailed(output)) return Fail("writing '" + o.output + "' failed");
    ShowProgress(frame + 1, input->outputFrameCount, o.input);
  }
  if (StopNow()) return Stopped();
  // Copied before OGFileClose, since output is not used after the close.
  const std::string shown = output->displayText;
  const uint64_t size = OGFileClose(output);
  output = nullptr;
  // A returned size of 0 is taken as a failed write.
  if (size == 0) return Fail("writing '" + o.output + "' failed");
  std::printf("%s: %u frames of %d x %d, %llu bytes\n", shown.c_str(), input->outputFrameCount, input->windowWidth,
              input->windowHeight, static_cast<unsigned long long>(size));
  return 0;
}

}  // namespace

// Parses the options and the two names, and refuses an output that would replace the input or the
// sound file. It then splits the switch line into sound and frame switches and opens the input
// with a colour mode that suits the output. Finally it hands over to ToQuarn or ToOutput inside a
// status scope.
int ConvertCommand(const Arguments& args) {
  Options o;
  std::vector<std::string_view> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // An option whose value is missing fails its own test and falls to the unknown-option branch,
    // which prints usage and returns 2.
    const bool hasValue = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--") {
      // Everything after "--" goes into the switch line, and this ends the loop.
      for (++i; i < args.size(); ++i) o.switchLine += std::string(args[i]) + " ";
    } else if (a == "--codec" && hasValue) {
      const std::string_view codec = args[++i];
      if (codec != "raw" && codec != "mjpeg") return Fail("--codec takes raw or mjpeg");
      o.codec = codec == "raw" ? media::AviCodec::Raw : media::AviCodec::Mjpeg;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--crop") {
      o.fit = quarn::BlockFit::Crop;
    } else if (a == "--keep-indices") {
      o.keepIndices = true;
    } else if (a == "--sound" && hasValue) {
      o.soundFile = std::string(args[++i]);
    } else if (a == "--answer" && hasValue) {
      std::vector<platform::MessageAnswer> answers;
      std::string error;
      // The parsed answers are set for the overwrite question asked later. A bad list fails before
      // any file is touched.
      if (!platform::ParseAnswerList(args[++i], answers, error)) return Fail("--answer: " + error);
      platform::SetScriptedAnswers(std::move(answers));
    } else if (a == "--audio-level" && hasValue) {
      const std::string level(args[++i]);
      char* end = nullptr;
      const long value = std::strtol(level.c_str(), &end, 10);
      // The whole text must be a number in range: "12x", "" and "300" all fail.
      if (end == level.c_str() || *end != '\0' || value < 0 || value > 299) return Fail("--audio-level takes 0 to 299");
      o.audioLevel = static_cast<int32_t>(value);
    } else if (a.starts_with("--")) {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  o.input = std::string(positional[0]);
  o.output = std::string(positional[1]);
  // Each of these checks returns exit status 1 when it refuses, before any input or output is
  // opened.
  if (!CheckForDup(o.input.c_str(), o.output.c_str())) return 1;
  if (RefuseOutputOverInput("convert", platform::IdentityOf(o.input, kTyped), o.input, o.output)) return 1;
  if (!o.soundFile.empty() &&
      RefuseOutputOverInput("convert", platform::IdentityOf(o.soundFile, kTyped), o.soundFile, o.output)) {
    return 1;
  }

  // The sound switches first, leaving the frame range switches (/S /E) to the frame input.
  std::vector<char> line(o.switchLine.begin(), o.switchLine.end());
  // The terminating NUL makes the copy a writable C string, which both switch parsers read.
  line.push_back('\0');
  SoundSwitches soundSwitches;
  SFileCommandLine(line.data(), &soundSwitches.rate, &soundSwitches.bits, &soundSwitches.channels, nullptr, nullptr,
                   nullptr, &soundSwitches.rawFormat, &soundSwitches.rawOffset);
  media::GFileRequest request;
  FrameFilters filters;
  if (!ReadFrameSwitches("convert", line.data(), request, filters)) return 2;

  const bool quarn = IsQuarnName(o.output);
  // The low three flag bits hold a colour mode set by a switch. When none is set, the mode is
  // chosen here.
  const bool colourModeGiven = (request.flags & 7) != 0;
  if (quarn && !colourModeGiven) request.flags |= 1;  // Quarn frames are 8-bit: colour reduction
  media::GFilePtr input = OpenAnyInput("convert", o.input, request);
  if (!input) return 1;
  if (!quarn && !colourModeGiven) {
    // Palettised inputs stay 8-bit where the output takes 8-bit frames; true colour stays true
    // colour where it can, and is reduced where the output holds only 8 bits.
    const bool eightBitInput = input->readerBits <= 8;
    const auto asIs = media::ChooseOutputKind(o.output, eightBitInput);
    // An 8-bit input is reduced when the output takes 8-bit frames. A true-colour input is reduced
    // only when the output cannot take true colour but can take 8 bits. Otherwise the input stays
    // as first opened.
    const bool reduce = eightBitInput ? asIs.has_value() : !asIs.has_value() && media::ChooseOutputKind(o.output, true);
    if (reduce) {
      request.flags |= 1;
      // The input is opened again with colour reduction, and the first opening is released.
      input = OpenAnyInput("convert", o.input, request);
      if (!input) return 1;
    }
  }
  base::status::Options statusOptions;
  statusOptions.window = o.window;
  // The status lasts until the command returns, so it covers the whole write. --window asks for a
  // window.
  const base::status::Scoped status("Converting", o.input, statusOptions);
  std::string soundName = o.soundFile;
  if (soundName.empty() && input->hasSound) soundName = o.input;
  return quarn ? ToQuarn(o, input.get(), filters, soundName)
               : ToOutput(o, input.get(), filters, soundName, soundSwitches, 0);
}

}  // namespace mox
