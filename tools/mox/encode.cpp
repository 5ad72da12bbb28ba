// mox encode INPUT OUT.qrn [options]: writes a Quarn file from any input the generic frame input
// reads (FLICs, raw frame files, pictures and numbered sequences of them, true colour included:
// those get a palette built for them), with audio tracks from wave files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "quarn/frame_preparation.h"
#include "quarn/writer.h"
#include "media/frame_reader.h"
#include "media/gfile.h"
#include "sound/sound_input.h"
#include "sound/track_compressor.h"
#include "platform/stop_signal.h"
#include "tools/mox/commands.h"
#include "tools/mox/files.h"
#include "tools/mox/gfile_input.h"

namespace mox {

namespace {

// Printed to stdout with exit 0 for --help or -h, and to stderr with exit 2 for an unknown option,
// a missing value or a wrong count of names.
constexpr const char* kUsage =
    "usage: mox encode INPUT OUT.qrn [options]\n"
    "  INPUT            a FLIC animation (.fli, .flc), a raw frame file (RAWB), a Quarn file,\n"
    "                   a PNG, GIF, BMP, PCX, TGA or RLA picture, or numbered pictures:\n"
    "                   pic???.png, pic???.png*FIRST or pic???.png*FIRST-LAST; 8-bit frames\n"
    "                   keep their palette, true-colour frames get one built for them\n"
    "  --palette-quality written|high\n"
    "                   how that palette is built: the box reduction (default), or refined\n"
    "                   by k-means passes (slower, closer to the pictures)\n"
    "  --rate FPS       frames per second (default: the input's own, else 10)\n"
    "  --version 2|4    file version (default 4: full blocks may be doubled or halved)\n"
    "  --ring           add a ring frame for seamless looping\n"
    "  --quality Q      100 (default) is lossless; lower values allow lossy blocks\n"
    "  --interlaced     the stored rows are every second display row\n"
    "  --doubled        every stored row is shown twice\n"
    "  --crop           pictures whose sides are not multiples of 4 lose their last\n"
    "                   columns and rows (default: padded by repeating the edge pixels)\n"
    "  --keep-indices   keep each picture's own colour numbers (default for animations;\n"
    "                   pictures with palettes of their own are renumbered onto the\n"
    "                   colours already shown, which changes nothing that is seen)\n"
    "  --audio N=FILE   track N (0-6) from an 8- or 16-bit wave file, compressed\n"
    "  --audio-level N=L  compression of track N: 0 lossless, 1-99 lossy Huffman deltas,\n"
    "                   100-199 and 200-299 the two transform variants (16-bit sound of\n"
    "                   16000 Hz and more; otherwise deltas at L mod 100), plain: PCM as is;\n"
    "                   default 104\n";

// Reports an error under the command's name and returns exit status 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "mox encode: %s\n", message.c_str());
  return 1;
}

// Frames per second to the header's frame duration: whole milliseconds when exact, otherwise
// units of 10 microseconds (stored negated).
bool RateToHeader(const std::string& text, int32_t& frameRate) {
  // Accepts only text that is wholly a number above 0.01 and at most 100000; NaN fails the !(fps >
  // 0.01) test. 25 fps gives exactly 40 ms and is stored as 40. 30 fps gives 33.33 ms, so 100000 /
  // 30 = 3333.3 is rounded to 3333 and -3333 is stored.
  char* end = nullptr;
  const double fps = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(fps > 0.01) || fps > 100000) return false;
  const double ms = 1000.0 / fps;
  if (std::fabs(ms - std::round(ms)) < 1e-9) {
    frameRate = static_cast<int32_t>(std::lround(ms));
  } else {
    // At 100000 fps the quotient is 1, so the stored value is at most -1 and never 0.
    frameRate = -static_cast<int32_t>(std::max(1L, std::lround(100000.0 / fps)));
  }
  return true;
}

// True only when the whole text is a base-10 number within low..high. value is written even when
// the test fails.
bool ParseInt(std::string_view text, long low, long high, long& value) {
  const std::string s(text);
  char* end = nullptr;
  value = std::strtol(s.c_str(), &end, 10);
  return end != s.c_str() && *end == '\0' && value >= low && value <= high;
}

// One audio slot, indexed by the N of --audio N=FILE. The wave file is read whole, and a
// compressor is opened only for levels of 0 and above.
struct Track {
  std::string file;
  int32_t level = 104;  // -1: plain PCM
  std::unique_ptr<sound::TrackCompressor> compressor;
  sound::Wave wave;
  size_t frameBytes = 0;  // bytes per sample frame
  uint64_t sent = 0;      // sample frames handed to the writer
};

}  // namespace

// Parses the options and the audio slots, and refuses an output that would replace any input. It
// opens the input as 8-bit over the full palette and fits the frame sides to blocks. It then
// writes each frame followed by each track's sound until the input reports its end.
int EncodeCommand(const Arguments& args) {
  Arguments positional;
  quarn::WriterOptions options;
  std::string rate;
  quarn::BlockFit fit = quarn::BlockFit::Pad;
  bool keepIndices = false;
  media::PaletteQuality paletteQuality = media::PaletteQuality::Written;
  // A slot may be created by --audio-level before its --audio arrives.
  std::array<std::unique_ptr<Track>, quarn::kTrackCount> tracks;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool hasValue = i + 1 < args.size();
    long number = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--ring") {
      options.ringFrame = true;
    } else if (a == "--crop") {
      fit = quarn::BlockFit::Crop;
    } else if (a == "--keep-indices") {
      keepIndices = true;
    } else if (a == "--interlaced" || a == "--doubled") {
      // Fails whenever either flag was already given, including the same flag given twice.
      if (options.displayFlags != 0) return Fail("--interlaced and --doubled exclude each other");
      options.displayFlags = a == "--interlaced" ? quarn::kFileInterlaced : quarn::kFileDoubled;
    } else if (a == "--rate" && hasValue) {
      // Kept as text and converted only after the input is open, because the input's own rate is
      // the default.
      rate = std::string(args[++i]);
    } else if (a == "--palette-quality" && hasValue) {
      const std::string_view quality = args[++i];
      if (quality != "written" && quality != "high") return Fail("--palette-quality takes written or high");
      paletteQuality = quality == "high" ? media::PaletteQuality::High : media::PaletteQuality::Written;
    } else if (a == "--version" && hasValue) {
      // ParseInt's range of 2..4 lets 3 through, so 3 is refused here.
      if (!ParseInt(args[++i], 2, 4, number) || number == 3) return Fail("--version takes 2 or 4");
      options.version = number == 2 ? quarn::Version::V2 : quarn::Version::V4;
    } else if (a == "--quality" && hasValue) {
      if (!ParseInt(args[++i], 0, 100, number)) return Fail("--quality takes 0 to 100");
      options.quality = static_cast<int>(number);
    } else if (a == "--audio" && hasValue) {
      const std::string_view assignment = args[++i];
      const size_t equals = assignment.find('=');
      if (equals == std::string_view::npos || !ParseInt(assignment.substr(0, equals), 0, 6, number)) {
        return Fail("--audio takes N=FILE.wav with N from 0 to 6");
      }
      auto track = std::make_unique<Track>();
      std::string error;
      const std::string file(assignment.substr(equals + 1));
      if (!sound::ReadWave(file, track->wave, error, kTyped)) return Fail(file + ": " + error);
      // Bytes per sample frame: 16-bit stereo gives 2 * 16 / 8 = 4.
      track->frameBytes = track->wave.channels * track->wave.bitsPerSample / 8;
      track->file = file;
      // A level set earlier for this slot, by --audio-level or an earlier --audio, carries over to
      // the new file that replaces it.
      if (tracks[static_cast<size_t>(number)]) track->level = tracks[static_cast<size_t>(number)]->level;
      tracks[static_cast<size_t>(number)] = std::move(track);
    } else if (a == "--audio-level" && hasValue) {
      const std::string_view assignment = args[++i];
      const size_t equals = assignment.find('=');
      // Stays -1 when the value is "plain", which selects uncompressed PCM.
      long level = -1;
      if (equals == std::string_view::npos || !ParseInt(assignment.substr(0, equals), 0, 6, number) ||
          (assignment.substr(equals + 1) != "plain" && !ParseInt(assignment.substr(equals + 1), 0, 299, level))) {
        return Fail("--audio-level takes N=L with N from 0 to 6 and L from 0 to 299, or N=plain");
      }
      auto& track = tracks[static_cast<size_t>(number)];
      if (!track) track = std::make_unique<Track>();  // the file may follow
      track->level = static_cast<int32_t>(level);
    } else if (a.starts_with("--")) {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  // Runs after all options are read, so order on the command line does not matter. Every slot
  // needs a file. Plain slots take their format from the wave's rate, channels and bits, and the
  // other slots open a compressor on the file and take its format.
  for (size_t k = 0; k < tracks.size(); ++k) {
    Track* t = tracks[k].get();
    if (t == nullptr) continue;
    if (t->file.empty()) return Fail("--audio-level " + std::to_string(k) + " names a track without --audio");
    if (t->level < 0) {
      options.trackFormat[k] = quarn::PlainTrackFormat(t->wave.sampleRate, t->wave.channels, t->wave.bitsPerSample);
      continue;
    }
    std::string error;
    t->compressor = sound::TrackCompressor::Open(t->file, t->level, error);
    if (!t->compressor) return Fail(t->file + ": " + error);
    options.trackFormat[k] = t->compressor->Format();
  }
  if (positional.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string input(positional[0]);
  const std::string output(positional[1]);
  // The output is written only at the end, but then it would replace an input: refuse now.
  if (RefuseOutputOverInput("encode", platform::IdentityOf(input, kTyped), input, output)) return 1;
  // The same refusal applies to each audio file.
  for (const auto& t : tracks) {
    if (t && RefuseOutputOverInput("encode", platform::IdentityOf(t->file, kTyped), t->file, output)) return 1;
  }
  options.nameLookup = kTyped;
  options.stopRequested = platform::StopRequested;

  // 8-bit output over the whole palette: 8-bit frames keep their palette and indices, and
  // true-colour frames get all 256 entries (no system colours kept back: nothing here shows
  // the files beside other programs' windows).
  media::GFileRequest request;
  request.flags = 1;
  request.systemColours = 2;
  request.paletteQuality = paletteQuality;
  media::GFilePtr source = OpenAnyInput("encode", input, request);
  if (!source) return 1;
  // Animations and raw frames number their colours with meaning; pictures each carry their own.
  keepIndices = keepIndices || !PicturesOwnTheirPalettes(source->kind);
  // The input's own frame duration, or 100 when it has none. A --rate value then overrides either.
  const int32_t ownRate = media::FrameDuration(*source);
  options.frameRate = ownRate != 0 ? ownRate : 100;
  if (!rate.empty() && !RateToHeader(rate, options.frameRate)) return Fail("--rate takes frames per second");

  const uint32_t sourceWidth = static_cast<uint32_t>(source->windowWidth);
  const uint32_t sourceHeight = static_cast<uint32_t>(source->windowHeight);
  media::Picture picture;
  // Sized once from the input's window. next() copies each frame's rows into it without the pitch
  // padding.
  picture.pixels = base::Surface(static_cast<int>(sourceWidth), static_cast<int>(sourceHeight));
  // The next frame's indices and palette into `picture`; false when it cannot be delivered.
  const auto next = [&] {
    if (!GFileGet(source.get(), 0, 0, 0, 100, 1.0f, 0)) return false;
    for (uint32_t y = 0; y < sourceHeight; ++y) {
      std::copy_n(source->output + size_t{y} * source->outputPitch, sourceWidth, picture.pixels.Row(static_cast<int>(y)));
    }
    picture.palette = base::Palette(std::span<const uint8_t, 768>(source->outputPalette));
    return true;
  };
  // An empty surface or an undelivered first frame ends the run before the writer is created. An
  // interrupt exits with 1 and no message.
  if (picture.pixels.Empty() || !next()) {
    if (Interrupted()) return 1;
    return Fail(input + ": the first frame cannot be delivered");
  }
  options.width = quarn::FittedSide(sourceWidth, fit);
  options.height = quarn::FittedSide(sourceHeight, fit);
  if (options.width == 0 || options.height == 0) {
    return Fail(input + ": the pictures are smaller than 4 pixels a side, which --crop leaves empty");
  }
  if (options.width != sourceWidth || options.height != sourceHeight) {
    std::fprintf(stderr,
                 "mox encode: the pictures are %u x %u; Quarn files store whole blocks of 4 x 4, so they are %s "
                 "to %u x %u%s\n",
                 sourceWidth, sourceHeight, fit == quarn::BlockFit::Pad ? "padded" : "cropped", options.width,
                 options.height,
                 fit == quarn::BlockFit::Pad ? " by repeating their edge pixels (--crop cuts them instead)" : "");
  }
  auto writer = quarn::QuarnWriter::Create(output, options);
  if (!writer) return Fail("cannot create '" + output + "'");

  // Each frame takes the samples up to the end of its time slot plus one second: the player
  // starts each track half a second ahead of the pictures and keeps about a second queued, so
  // sound that only kept pace with the frames would run dry and get silence inserted.
  const uint64_t duration = options.frameRate > 0 ? uint64_t(options.frameRate) * 100
                                                  : uint64_t(-int64_t{options.frameRate});
  bool anyAudio = false;
  for (const auto& t : tracks) anyAudio = anyAudio || t != nullptr;
  if (anyAudio && duration == 0) return Fail("audio needs a frame rate");

  // Counts the frames handed to the writer, and is printed at the end.
  uint32_t frame = 0;
  quarn::PaletteMatcher matcher;
  std::vector<uint8_t> fitted, matched;
  base::Palette palette;
  // The first frame is already in picture. Each pass writes the current frame and its sound, then
  // fetches the next frame unless the input has reported its end.
  for (;;) {
    if (Interrupted()) return 1;
    // Every frame must keep the size the writer was created with.
    if (static_cast<uint32_t>(picture.pixels.Width()) != sourceWidth ||
        static_cast<uint32_t>(picture.pixels.Height()) != sourceHeight) {
      return Fail("frame " + std::to_string(frame) + " has a different size");
    }
    std::span<const uint8_t> pixels = picture.pixels.Pixels();
    if (options.width != sourceWidth || options.height != sourceHeight) {
      quarn::FitToBlocks(pixels, sourceWidth, sourceHeight, fit, fitted);
      pixels = fitted;
    }
    // A fresh copy for each frame, which the matcher rewrites when indices are renumbered. The
    // matcher itself persists across frames.
    palette = picture.palette;
    if (!keepIndices) {
      matcher.Match(pixels, picture.palette, matched, palette);
      pixels = matched;
    }
    if (!writer->AddFrame(pixels, palette.Bytes())) return Fail("writing frame " + std::to_string(frame) + " failed");
    for (size_t k = 0; k < tracks.size(); ++k) {
      Track* t = tracks[k].get();
      if (t == nullptr) continue;
      const uint64_t total = t->wave.data.size() / t->frameBytes;
      // At 4000 units (40 ms) and 44100 Hz, frame 0 gives 4000 * 44100 / 100000 = 1764, plus
      // 44100, which is 45864 sample frames. Frame 1 gives 47628, which is 1764 more. The result
      // is capped at the file's length.
      const uint64_t end = std::min<uint64_t>(
          total, (uint64_t{frame} + 1) * duration * t->wave.sampleRate / 100000 + t->wave.sampleRate);
      if (end > t->sent) {
        // The wave bytes from the first unsent sample frame up to end.
        const auto bytes = std::span<const uint8_t>(t->wave.data).subspan(t->sent * t->frameBytes, (end - t->sent) * t->frameBytes);
        if (t->compressor) {
          std::vector<uint8_t> chunk;
          // The compressor is given only the byte count and works from the file it opened. The
          // slice itself is written only for plain tracks.
          if (!t->compressor->Next(static_cast<uint32_t>(bytes.size()), chunk)) return Fail("compressing track " + std::to_string(k) + " failed");
          if (!chunk.empty() && !writer->AddAudioChunk(static_cast<int>(k), chunk)) {
            return Fail("writing frame " + std::to_string(frame) + " failed");
          }
        } else {
          writer->AddAudio(static_cast<int>(k), bytes);
        }
        // Advanced even when the chunk was empty, so no sample frame is requested twice.
        t->sent = end;
      }
    }
    ++frame;
    // Tested after the write, so the last frame the input delivered is still stored.
    if (source->atEnd) break;
    if (!next()) {
      if (Interrupted()) return 1;
      return Fail(input + ": frame " + std::to_string(frame) + " cannot be delivered");
    }
  }
  if (Interrupted()) return 1;
  for (size_t k = 0; k < tracks.size(); ++k) {
    const Track* t = tracks[k].get();
    if (t == nullptr) continue;
    // Sound beyond the last frame's slot plus one second is dropped. For 10 frames at 40 ms with
    // 22050 Hz, the sound ends at 8820 + 22050 = 30870 sample frames. A 2-second file of 44100
    // sample frames therefore leaves 13230, reported as 0.60 s.
    const uint64_t left = t->wave.data.size() / t->frameBytes - t->sent;
    if (left > 0) {
      std::fprintf(stderr, "mox encode: %.2f s of track %zu run past the last frame and are left out\n",
                   static_cast<double>(left) / t->wave.sampleRate, k);
    }
  }
  // A failing Close is reported as a write failure with exit status 1.
  if (!writer->Close()) return Fail("writing '" + output + "' failed");
  // frame now equals the number of frames written.
  std::printf("%s: %u frames of %u x %u\n", output.c_str(), frame, options.width, options.height);
  return 0;
}

}  // namespace mox
