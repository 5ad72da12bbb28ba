// The output writer (OGFile...): frames to an FLC, an AVI or a numbered sequence of still
// pictures. Every file is written under a temporary name beside its output and takes the
// output's name only once complete, so a failed or cancelled run leaves nothing half-written.
#include <algorithm>
#include <array>
#include <atomic>
#include <new>
#include <span>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/output_avi.h"
#include "media/output_pictures.h"
#include "media/output_writer.h"
#include "platform/file.h"
#include "platform/output_file.h"

namespace {

// The texts handed to the request's callback; the message kind each goes with is chosen where it
// is said.
constexpr const char* kUnsupported = "Unsupported output file type or color depth.";
constexpr const char* kFlicError = "Error creating the output flic.";
constexpr const char* kAviError = "Error creating the output AVI file.";
constexpr const char* kSoundError = "Error creating the output sound track.";
constexpr const char* kOutOfMemory = "Out of memory.";
constexpr const char* kWriteError = "Error writing frame...";
// The texts of the system's crash guards; here they report a failure the writer detected.
constexpr const char* kAviSubsystemFailed =
    "Windows crashed while creating the output AVI file.\n\nThis means the Windows multimedia subsystem is broken "
    "somehow.\n\nThere isn't anything Tolvek can do to work around this problem.";
constexpr const char* kAviCodecFailed =
    "Windows crashed while creating the output AVI file.\n\nThis usually means that the codec you chose is broken "
    "somehow.\n\nThere isn't anything Tolvek can do to work around this problem.";
constexpr const char* kFrameFailed =
    "Windows crashed while compressing this frame of the AVI file.\n\nThis usually means that the codec you chose "
    "is broken somehow.\n\nTolvek will skip this compressing this frame, but you might get a corrupted AVI file as a "
    "result.";
constexpr const char* kSoundFailed =
    "Windows crashed while submitting new audio to the AVI file.\n\nThis usually means that the Windows multimedia "
    "subsystem is broken somehow.\n\nTolvek will skip this sound, but you might get a corrupted or out of synch AVI "
    "file as a result.";

// The warnings of failed frames and sound are given once per process.
std::atomic<bool> g_frameWarned{false};
// exchange(true) lets only the first caller see false, so each warning reaches a callback once in
// the whole process, across all outputs.
std::atomic<bool> g_soundWarned{false};

// The second argument of the callback; kDeclined is said with a null text.
enum MessageKind { kStatus = 0, kError = 2, kDeclined = 3, kWarning = 4 };

}  // namespace

// The record behind OGFile::state, made by CreateOutput and freed by Discard or OGFileClose.
// counter is the number of frames put and, for pictures, the next index; stride is in source
// pixels, four bytes each for true colour; failed, once set, stays set and makes OGFileClose
// discard the output.
struct OGFileState {
  media::OutputRequest request;
  media::OutputKind kind = media::OutputKind::Flic;
  bool trueColourFrames = false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  uint32_t counter = 0;
  int outputBits = 8;
  uint64_t totalBytes = 0;
  bool failed = false;
  std::string fileName;  // the single file of FLC and AVI outputs

  platform::OutputFile single;  // FLC and AVI: the file being written
  MoxOFlic* flic = nullptr;
  std::vector<uint8_t> flicFrame;  // a frame padded to the FLIC's width

  media::OutputFrame frame;
  std::array<uint8_t, 768> palette{};
  int jpegQuality = 100;
  std::vector<std::string> picturesWritten;  // removed again when the output is abandoned

  std::unique_ptr<media::AviOutput> avi;
  media::SoundLead sound;
  bool soundStarted = false;
  bool soundRefused = false;

  // Discard and OGFileClose close the FLIC themselves and null the pointer, so this only acts on a
  // record freed another way.
  ~OGFileState() {
    if (flic != nullptr) MoxOFlicClose(flic);
  }
};

namespace {

// Without a callback every message is dropped.
void Say(const media::OutputRequest& r, const char* text, int kind) {
  if (r.callback != nullptr) r.callback(text, kind);
}

// The file-name part (name and extension) of a path.
std::string NameAndExtension(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void CopyField(char* field, size_t size, std::string_view text) {
  // Truncates to size - 1 bytes and always terminates; size must be at least 1.
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// May an existing output be replaced? The question is the library's (on the status, default
// yes; in a box with flag bit 0, default no); a name that reaches no file needs none.
bool MayOverwrite(const std::string& name, platform::NameLookup lookup, bool messageBox) {
  if (!platform::IdentityOf(name, lookup)) return true;
  return overwrite(name.c_str(), messageBox ? 1 : 0) != 0;
}

// Asks unless flag bit 1 says not to; a refusal is reported as kind 3.
bool AskOverwrite(const OGFileState& s, const std::string& name) {
  if ((s.request.flags & OGFILE_NO_OVERWRITE_QUESTION) != 0) return true;
  // The quiet-unsupported flag also decides whether the question comes in a box.
  if (MayOverwrite(name, s.request.lookup, (s.request.flags & OGFILE_QUIET_UNSUPPORTED) != 0)) return true;
  Say(s.request, nullptr, kDeclined);
  return false;
}

// The frame as the writer holds it: rows packed, 8-bit indices or 4-byte colours.
void TakeFrame(OGFileState& s, const void* pixels, const uint8_t* palette) {
  if (palette != nullptr) std::copy_n(palette, 768, s.palette.begin());
  media::OutputFrame& f = s.frame;
  const auto* source = static_cast<const uint8_t*>(pixels);
  f.eightBit = s.outputBits == 8;
  f.width = s.width;
  f.height = s.height;
  // Copied into the frame every time, so the frame always carries the current palette.
  f.palette = s.palette;
  const size_t count = size_t{s.width} * s.height;
  f.pixels.resize(f.eightBit ? count : count * 4);
  for (uint32_t y = 0; y < s.height; ++y) {
    if (s.trueColourFrames) {
      const uint8_t* row = source + size_t{y} * s.stride * 4;
      uint8_t* out = f.pixels.data() + size_t{y} * s.width * 4;
      // The row whole, then its alpha: a copy per pixel cost more than the JPEG coding.
      std::memcpy(out, row, size_t{s.width} * 4);
      for (uint32_t x = 0; x < s.width; ++x) out[4 * x + 3] = 255;
    } else if (f.eightBit) {
      std::copy_n(source + size_t{y} * s.stride, s.width, f.pixels.data() + size_t{y} * s.width);
    } else {
      const uint8_t* row = source + size_t{y} * s.stride;
      uint8_t* out = f.pixels.data() + size_t{y} * s.width * 4;
      for (uint32_t x = 0; x < s.width; ++x) {
        const uint8_t* rgb = &s.palette[size_t{row[x]} * 3];
        out[4 * x] = rgb[2];
        out[4 * x + 1] = rgb[1];
        out[4 * x + 2] = rgb[0];
        out[4 * x + 3] = 255;
      }
    }
  }
}

void UpdateSequenceText(OGFile* o, const std::string& latest) {
  const std::string first = NameAndExtension(o->firstName);
  // counter was already advanced for this picture, so 1 means only the first exists; later the
  // text reads e.g. "clip000.bmp to clip041.bmp".
  const std::string text = o->state->counter <= 1 ? first : first + " to " + NameAndExtension(latest);
  CopyField(o->displayText, sizeof o->displayText, text);
}

void PutPicture(OGFile* o, const void* pixels, const uint8_t* palette) {
  OGFileState& s = *o->state;
  // The index advances even when the write fails, so later pictures keep the name their frame
  // number gives.
  const std::string name = media::NumberedName(s.request.name, s.request.frameCount, s.counter++);
  TakeFrame(s, pixels, palette);
  std::string error;
  const std::vector<uint8_t> bytes = media::EncodeOutputPicture(s.kind, s.frame, s.jpegQuality, error);
  platform::OutputFile out;
  // Any failure (an empty encoding, a file not begun, a short write or a failed commit) marks the
  // output failed and leaves the picture out of picturesWritten, the byte total and the display
  // text.
  if (bytes.empty() || !out.Begin(name, s.request.lookup) ||
      platform::WriteFile(out.Handle(), bytes.data(), bytes.size()) != bytes.size() ||
      !out.Commit(platform::Durability::Unsynced)) {
    s.failed = true;
    return;
  }
  s.picturesWritten.push_back(name);
  s.totalBytes += bytes.size();
  UpdateSequenceText(o, name);
}

void PutFlic(OGFileState& s, const uint8_t* pixels, const uint8_t* palette) {
  // Rows are widened to a multiple of 4 and zero-filled, e.g. 318 pixels become 320; the palette
  // goes through as given, null included.
  const uint32_t padded = (s.width + 3) & ~3u;
  s.flicFrame.assign(size_t{padded} * s.height, 0);
  for (uint32_t y = 0; y < s.height; ++y) {
    std::copy_n(pixels + size_t{y} * s.stride, s.width, s.flicFrame.data() + size_t{y} * padded);
  }
  if (MoxOFlicPutNext(s.flic, s.flicFrame.data(), palette) == 0) s.failed = true;
}

bool CreateFlic(OGFileState& s) {
  if (!AskOverwrite(s, s.fileName)) return false;
  // The negated value of 100000 × denominator / numerator, e.g. 15/1 gives -6666; a quotient of
  // zero is passed as -1, and one below INT32_MIN leaves the flic unmade so the error is said.
  const auto rate = -static_cast<int64_t>(100000ull * s.request.rateDenominator / s.request.rateNumerator);
  if (s.single.Begin(s.fileName, s.request.lookup) && rate >= INT32_MIN) {
    // The FLIC is written under the temporary name when Begin gave one, and takes the output's
    // name only at Commit in OGFileClose.
    const std::string& written = s.single.TemporaryName().empty() ? s.fileName : s.single.TemporaryName();
    s.flic = MoxOFlicCreate(written.c_str(), static_cast<int32_t>((s.width + 3) & ~3u),
                            static_cast<int32_t>(s.height), static_cast<int32_t>(rate == 0 ? -1 : rate));
  }
  if (s.flic == nullptr) {
    Say(s.request, kFlicError, kError);
    return false;
  }
  return true;
}

bool CreateAvi(OGFileState& s) {
  if (!AskOverwrite(s, s.fileName)) return false;
  std::string error;
  if (!s.single.Begin(s.fileName, s.request.lookup)) {
    Say(s.request, kAviError, kError);
    return false;
  }
  const std::string& written = s.single.TemporaryName().empty() ? s.fileName : s.single.TemporaryName();
  media::AviStartFailure failure = media::AviStartFailure::None;
  s.avi = media::AviOutput::Create(written, *s.request.codec, s.outputBits == 8, static_cast<int32_t>(s.width),
                                   static_cast<int32_t>(s.height), s.request.rateNumerator, s.request.rateDenominator,
                                   s.jpegQuality, failure, error);
  if (!s.avi) {
    // A file the folder took that could not be started, or a compressor that codes nothing, is
    // the failure a crash text names; a size or rate the file cannot hold is only an error.
    if (failure == media::AviStartFailure::File) Say(s.request, kAviSubsystemFailed, kError);
    if (failure == media::AviStartFailure::Codec) Say(s.request, kAviCodecFailed, kError);
    // The generic error follows any crash text, so every failure here ends with it.
    Say(s.request, kAviError, kError);
    return false;
  }
  return true;
}

bool CreatePictures(OGFile* o) {
  OGFileState& s = *o->state;
  // Zero sizes reach this point too and are refused here.
  if (!media::PictureKindHoldsSize(s.kind, s.width, s.height)) {
    Say(s.request, "The output file type cannot hold pictures of this size.", kError);
    return false;
  }
  try {
    // Reserving the whole frame up front turns a frame too big for memory into an error at
    // creation instead of a failure at the first picture.
    s.frame.pixels.reserve(size_t{s.width} * s.height * (s.outputBits == 8 ? 1 : 4));
  } catch (const std::bad_alloc&) {
    Say(s.request, kOutOfMemory, kError);
    return false;
  }
  s.jpegQuality = media::JpegOutputQuality();
  // These replace the plain names CreateOutput stored; only the first numbered name is asked about
  // before writing.
  CopyField(o->namePattern, sizeof o->namePattern, media::NumberedNamePattern(s.request.name, s.request.frameCount));
  const std::string first = media::NumberedName(s.request.name, s.request.frameCount, 0);
  CopyField(o->firstName, sizeof o->firstName, first);
  return AskOverwrite(s, first);
}

// Removes every file of the output and frees the record.
void Discard(OGFile* o) {
  // The FLIC and the AVI writer are closed before the temporary file is abandoned; afterwards o
  // and its state are freed and must not be used.
  OGFileState& s = *o->state;
  if (s.flic != nullptr) {
    MoxOFlicClose(s.flic);
    s.flic = nullptr;
  }
  s.avi.reset();
  s.single.Abandon();
  for (const std::string& name : s.picturesWritten) platform::EraseFile(name, s.request.lookup);
  delete o->state;
  delete o;
}

}  // namespace

namespace media {

OGFile* CreateOutput(const OutputRequest& request) {
  // Any of the three low bits of colourMode means 8-bit source frames.
  const bool eightBit = (request.colourMode & 7) != 0;
  const auto kind = ChooseOutputKind(request.name, eightBit);
  if (!kind) {
    if ((request.flags & OGFILE_QUIET_UNSUPPORTED) == 0) Say(request, kUnsupported, kError);
    return nullptr;
  }
  auto* o = new OGFile{};
  o->state = new OGFileState{};
  OGFileState& s = *o->state;
  s.request = request;
  // An unset codec is filled from the setting here, so the colour-only test and CreateAvi always
  // see one.
  if (!s.request.codec) s.request.codec = AviOutputCodec();
  s.kind = *kind;
  s.trueColourFrames = !eightBit;
  // Negative sizes become 0, which the size checks refuse; a stride of 0 or less means the width.
  s.width = static_cast<uint32_t>(std::max(request.width, 0));
  s.height = static_cast<uint32_t>(std::max(request.height, 0));
  s.stride = request.sourceStride > 0 ? static_cast<uint32_t>(request.sourceStride) : s.width;
  // JPEG pictures and frames are colour only; TGA output is always 24-bit.
  const bool colourOnly = s.kind == OutputKind::Tga || s.kind == OutputKind::Jpeg ||
                          (s.kind == OutputKind::Avi && s.request.codec == AviCodec::Mjpeg);
  // e.g. an 8-bit source written as TGA gives 24-bit output, and TakeFrame widens each frame
  // through the palette.
  s.outputBits = eightBit && !colourOnly ? 8 : 24;
  s.fileName = request.name;
  // Only an 8-bit name without an extension reaches Flic this way, so the suffix makes the file's
  // name.
  if (s.kind == OutputKind::Flic && HasExtension(request.name.c_str()) == nullptr) s.fileName += ".flc";
  CopyField(o->namePattern, sizeof o->namePattern, s.fileName);
  CopyField(o->firstName, sizeof o->firstName, s.fileName);
  CopyField(o->displayText, sizeof o->displayText, NameAndExtension(s.fileName));

  bool made = false;
  // FLIC and AVI need both sides between 1 and 65535, a stride at least the width and a nonzero
  // rate.
  const bool sizeUsable = s.width > 0 && s.height > 0 && s.stride >= s.width && s.width <= 65535 && s.height <= 65535;
  const bool rateUsable = request.rateNumerator > 0 && request.rateDenominator > 0;
  switch (s.kind) {
    case OutputKind::Flic:
      if (!sizeUsable || !rateUsable) {
        Say(request, kFlicError, kError);
      } else {
        made = CreateFlic(s);
      }
      break;
    case OutputKind::Avi:
      if (!sizeUsable || !rateUsable) {
        Say(request, kAviError, kError);
      } else {
        s.jpegQuality = JpegOutputQuality();
        made = CreateAvi(s);
      }
      break;
    default:
      // Picture kinds check only the stride here; their size limits are checked per kind in
      // CreatePictures.
      if (s.stride < s.width) {
        Say(request, kUnsupported, kError);
      } else {
        made = CreatePictures(o);
      }
      break;
  }
  // A declined overwrite also lands here, already reported as kDeclined; Discard removes whatever
  // was begun.
  if (!made) {
    Discard(o);
    return nullptr;
  }
  return o;
}

bool OutputFailed(const OGFile* output) { return output != nullptr && output->state->failed; }

void AbandonOutput(OGFile* output) {
  if (output != nullptr) Discard(output);
}

}  // namespace media

extern "C" OGFile* OGFileCreate(void* ownerWindow, const char* fileName, uint32_t frameCount, uint32_t rateNumerator,
                                uint32_t rateDenominator, int32_t width, int32_t height, int32_t sourceStride,
                                MoxMessageCallback callback, uint32_t flags, uint32_t colourMode) {
  (void)ownerWindow;  // the compressor is chosen by callers, not in a dialog
  // The codec and the name lookup stay at the request's defaults, so the codec comes from the
  // user's setting.
  if (fileName == nullptr) return nullptr;
  media::OutputRequest request;
  request.name = fileName;
  request.frameCount = frameCount;
  request.rateNumerator = rateNumerator;
  request.rateDenominator = rateDenominator;
  request.width = width;
  request.height = height;
  request.sourceStride = sourceStride;
  request.callback = callback;
  request.flags = flags;
  request.colourMode = colourMode;
  return media::CreateOutput(request);
}

extern "C" void OGFilePut(OGFile* output, const void* frame, const uint8_t* palette) {
  if (output == nullptr || frame == nullptr) return;
  OGFileState& s = *output->state;
  switch (s.kind) {
    case media::OutputKind::Flic:
      PutFlic(s, static_cast<const uint8_t*>(frame), palette);
      ++s.counter;
      break;
    case media::OutputKind::Avi: {
      TakeFrame(s, frame, palette);
      // A frame the compressor could not code is skipped and the file kept; a failed write
      // spoils the file.
      const media::AviFrameResult result = s.avi->PutFrame(s.frame);
      // Both Skipped and Failed give the one-time warning and a status line, but only Failed marks
      // the output failed; the size is read back from the writer either way.
      if (result != media::AviFrameResult::Written) {
        if (result == media::AviFrameResult::Failed) s.failed = true;
        if (!g_frameWarned.exchange(true)) Say(s.request, kFrameFailed, kWarning);
        Say(s.request, kWriteError, kStatus);
      }
      s.totalBytes = s.avi->Size();
      ++s.counter;
      break;
    }
    default:
      PutPicture(output, frame, palette);
      break;
  }
}

extern "C" uint32_t OGFilePutSoundAmount(OGFile* output, uint32_t sampleRate, uint32_t bits, uint32_t channels) {
  if (output == nullptr || output->state->kind != media::OutputKind::Avi) return 0;
  OGFileState& s = *output->state;
  // Sound can start only before the first frame and only once: a refusal is remembered, reported
  // once, and every later call returns 0.
  if (!s.soundStarted) {
    if (s.soundRefused) return 0;
    const bool started =
        s.counter == 0 &&
        s.sound.Start(s.request.frameCount, s.request.rateNumerator, s.request.rateDenominator, sampleRate, bits,
                      channels) &&
        s.avi->StartSound(sampleRate, bits, channels, s.sound.LeadSamples());
    if (!started) {
      s.soundRefused = true;
      Say(s.request, kSoundError, kError);
      return 0;
    }
    s.soundStarted = true;
  }
  return s.sound.Due();
}

extern "C" uint32_t OGFilePutSound(OGFile* output, const void* sound, uint32_t count) {
  if (output == nullptr || sound == nullptr || output->state->kind != media::OutputKind::Avi) return 0;
  OGFileState& s = *output->state;
  if (!s.soundStarted) return 0;
  // Only whole blocks are passed on, e.g. 10 bytes of 16-bit stereo send 8, and the return value
  // counts only those.
  const uint32_t whole = count - count % s.sound.BlockBytes();
  const size_t written = s.avi->PutSound(std::span(static_cast<const uint8_t*>(sound), whole));
  // A short write marks the output failed; what was written is still recorded so Due stays in step
  // with the file.
  if (written != whole) {
    s.failed = true;
    if (!g_soundWarned.exchange(true)) Say(s.request, kSoundFailed, kWarning);
    Say(s.request, kWriteError, kStatus);
  }
  s.sound.Submitted(static_cast<uint32_t>(written));
  s.totalBytes = s.avi->Size();
  return static_cast<uint32_t>(written);
}

extern "C" uint64_t OGFileClose(OGFile* output) {
  if (output == nullptr) return 0;
  OGFileState& s = *output->state;
  // Picture sequences report the bytes they wrote; a FLIC reports what closing returns, where zero
  // counts as failure.
  uint64_t size = s.totalBytes;
  bool ok = !s.failed;
  if (s.kind == media::OutputKind::Flic) {
    size = MoxOFlicClose(s.flic);
    s.flic = nullptr;
    ok = ok && size > 0 && s.single.Commit();
  } else if (s.kind == media::OutputKind::Avi) {
    // Close is called first so it runs even when the output already failed; Commit runs only when
    // everything before it went well.
    ok = s.avi->Close() && ok;
    s.avi.reset();
    ok = ok && s.single.Commit();
    // Measured as the file now stands under its name.
    if (ok) size = moxfilesize(s.fileName.c_str());
  }
  // A failure removes every file of the output and frees it, returning 0.
  if (!ok) {
    s.failed = true;
    Discard(output);
    return 0;
  }
  // Clearing the list keeps the pictures on disk; the record is then freed and output must not be
  // used again.
  s.picturesWritten.clear();
  delete output->state;
  delete output;
  return size;
}
