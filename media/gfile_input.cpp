// The generic frame input: GFileOpen, GFileGet, GFileReset and GFileClose over the reader
// table. Opening settles the record's facts, sizes, window and rates; each GFileGet fetches the
// source frames the rate conversion asks for and hands the last one to the frame stage.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "media/frame_reader.h"
#include "media/gfile.h"
#include "media/gfile_geometry.h"
#include "media/gfile_stage.h"
#include "media/gfile_state.h"
#include "media/open_progress.h"

namespace media {

namespace {

// Sent as progress after every damaged frame. The per-place warning goes out only once.
constexpr const char* kReaderCrashStatus = "Crash while reading input file...";
// Shown for every AVI input of 2 GB or more; the open goes on.
constexpr const char* kAviBeyond2Gb =
    "This AVI file is larger than 2 GB.\n\nYou need to install DirectShow to read these files.\nOtherwise, Windows "
    "will crash when the\nMox Video Tools asks it to decompress the first frame past the 2 GB limit.\n\nYou should "
    "re-create this file in a format that supports greater than 2 GB files\n(like QuickTime) or use a series of still "
    "images.\n\nThe Mox Video Tools will try to use the file anyway unless you cancel the operation...";

// The places whose damage is reported once per process, each with its warning.
enum class Place { QuarnFetch, QuarnSkip, TolvekFetch, TolvekSkip, Rla, QuickTime, DirectShow, Other, Count };
// One flag per place. The atomic exchange lets only the first damaged frame anywhere in the
// process raise that place's warning.
std::atomic<bool> g_warned[static_cast<size_t>(Place::Count)];

// Fetch and skip places share a text but keep separate flags, so one format can warn once while
// skipping and once while fetching.
const char* WarningOf(Place place) {
  switch (place) {
    case Place::QuarnFetch:
    case Place::QuarnSkip:
      return "Crashed while reading this Quarn file (possibly corrupted)!!\n\nThe Mox Video Tools will attempt to "
             "work around the crash.";
    case Place::TolvekFetch:
    case Place::TolvekSkip:
      return "Crashed while reading this Tolvek file (possibly corrupted)!!\n\nThe Mox Video Tools will attempt to "
             "work around the crash.";
    case Place::Rla:
      return "Crashed while reading this RLA file (possibly corrupted)!!\n\nThe Mox Video Tools will attempt to "
             "work around the crash.";
    case Place::QuickTime:
      return "QuickTime crashed while reading this file (possibly corrupted)!!\n\nThe Mox Video Tools will attempt to "
             "work around the crash.";
    case Place::DirectShow:
      return "DirectShow crashed while reading this file (possibly corrupted)!!\n\nThe Mox Video Tools will attempt "
             "to work around the crash.";
    default:
      return "Crashed while reading this file (possibly corrupted)!!\n\nThe Mox Video Tools will attempt to work "
             "around the crash.";
  }
}

// Returns the callback's answer, or 0 with no callback. The kinds used here are 0 for progress, 1
// for the first skipping line, 2 for errors and 4 for warnings and notices. GFileGet treats a
// nonzero answer to progress as a request to stop.
uint8_t Tell(const GFileState& state, const std::string& text, int kind) {
  return state.callback ? state.callback(text.c_str(), kind) : 0;
}

// The readers' status texts, as progress (their answer asks nothing of the reader).
void TellReaderStatus(void* state, const std::string& text) { Tell(*static_cast<const GFileState*>(state), text, 0); }

void CopyText(char (&field)[128], const std::string& text) {
  // Zeroing first and copying at most 127 bytes keeps the field terminated. Longer names are cut
  // short.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// A damaged frame: the warning once per place, the status text every time.
void ReportDamage(const GFileInput& input, bool skipping) {
  Place place = Place::Other;
  if (input.kind == GFILE_QUARN) place = skipping ? Place::QuarnSkip : Place::QuarnFetch;
  if (input.kind == GFILE_TOLVEK) place = skipping ? Place::TolvekSkip : Place::TolvekFetch;
  if (input.kind == GFILE_RLA) place = Place::Rla;
  if (input.kind == GFILE_QUICKTIME) place = Place::QuickTime;
  if (input.kind == GFILE_DIRECTSHOW) place = Place::DirectShow;
  if (!g_warned[static_cast<size_t>(place)].exchange(true)) Tell(*input.state, WarningOf(place), 4);
  Tell(*input.state, kReaderCrashStatus, 0);
}

// One source frame into the state's frame (its buffers are reused). A frame the reader cannot
// give (damage, or an input shorter than its header said) leaves what the reader left: the
// previous frame, or as much of the new one as was read.
bool FetchOne(GFileInput& input, bool skipping) {
  GFileState& s = *input.state;
  // The reader's frame becomes current again, so any frame taken from the analysis is dropped.
  s.usingTaken = false;
  std::string error;
  // Held across Get so status texts the reader sends go to the callback as progress.
  const StatusReceiver status(TellReaderStatus, &s);
  // The palette is copied so a change can be flagged. This is done only for paletted frames that
  // follow an earlier frame.
  const base::Palette before = s.frame.palette;
  const bool hadFrame = s.haveFrame;
  const bool got = s.reader->Get(s.frame, error);
  const std::string notice = s.reader->TakeNotice();
  if (!notice.empty()) Tell(s, notice, 4);
  if (got) {
    s.haveFrame = true;
    if (hadFrame && !s.frame.trueColour && !(s.frame.palette == before)) s.paletteChanged = true;
  } else if (!error.empty()) {
    ReportDamage(input, skipping);
  }
  return got;
}

// Source frame `index` from the palette analysis, when it has read it (or can read it now) for
// the same processing as this input's.
bool TakeFromAnalysis(GFileInput& input, uint64_t index, const FrameFilters& filters) {
  GFileState& s = *input.state;
  OutputConversion& c = s.conversion;
  // Without a shared analysis, every frame comes from the reader.
  if (!c.share) return false;
  if (!c.share->Reached(index) && c.analysis) ReadAheadForOutput(*c.analysis, index, filters);
  // Take fails unless the analysis holds the frame for the same settings, and the caller then
  // reads it from the reader.
  if (!c.share->Take(index, SettingsFor(input, s.ditherMode, filters), s.taken)) return false;
  s.usingTaken = true;
  s.haveFrame = true;
  s.frameWhole = false;  // `frame` no longer holds the current frame
  // Counts frames the reader has not moved past, for CatchUp.
  ++s.readerBehind;
  return true;
}

// Brings the reader up to source frame `index` after frames were taken from the analysis:
// by moving there where the reader can, else by reading the frames it missed.
void CatchUp(GFileInput& input, uint64_t index) {
  GFileState& s = *input.state;
  if (s.readerBehind == 0) return;
  // When the reader cannot seek, it reads the skipped frames in order, reporting damage like any
  // fetch.
  if (!s.reader->MoveTo(static_cast<uint32_t>(index))) {
    for (uint64_t k = 0; k < s.readerBehind; ++k) FetchOne(input, false);
  }
  s.readerBehind = 0;
  s.usingTaken = false;
}

void SkipToRange(GFileInput& input) {
  GFileState& s = *input.state;
  // Set first, so the skip runs once per open or reset, even if frames fail.
  s.skipped = true;
  if (s.reader->MoveTo(input.firstIndex)) return;  // movies fetch their frames by time
  char text[64];
  // Readers that cannot seek read and discard firstIndex frames. The first progress line uses kind
  // 1.
  for (uint32_t k = 0; k < input.firstIndex; ++k) {
    std::snprintf(text, sizeof text, "Skipping frame %lu...", static_cast<unsigned long>(k + 1));
    Tell(s, text, k == 0 ? 1 : 0);
    FetchOne(input, true);
  }
}

// Returns the record to its freshly opened reading state: the next GFileGet skips to the range
// again. Sizes, rates and the output buffer stay, but the buffer is zeroed.
void ClearRecord(GFileInput& input) {
  input.sourceFramesFetched = 0;
  input.outputFramesDelivered = 0;
  input.atEnd = 0;
  std::memset(input.outputPalette, 0, sizeof input.outputPalette);
  std::memset(input.sourcePalette, 0, sizeof input.sourcePalette);
  // The output buffer holds outputPitch * windowHeight bytes, as GFileGet allocates it.
  if (input.output) std::memset(input.output, 0, size_t{input.outputPitch} * static_cast<uint32_t>(input.windowHeight));
  input.state->frame = Picture();
  input.state->haveFrame = false;
  input.state->skipped = false;
  input.state->paletteChanged = false;
  input.state->frameWhole = false;
  input.state->usingTaken = false;
  input.state->readerBehind = 0;
  input.state->conversion = OutputConversion();
  input.state->analysis = AnalysisRun();
}

void FreeRecord(GFileInput* input) {
  if (input == nullptr) return;
  // The state goes before the record is zeroed, since the zeroing clears the only pointer to it.
  delete input->state;
  utilfree(input->output);
  std::memset(static_cast<void*>(input), 0, sizeof *input);
  utilfree(input);
}

}  // namespace

uint8_t TellInput(const GFileInput& input, const std::string& text, int kind) { return Tell(*input.state, text, kind); }

int32_t FrameDuration(const GFileInput& input) {
  // Returns 0 when there is no state or no reader.
  return input.state && input.state->reader ? input.state->reader->FrameRate() : 0;
}

bool FetchForOutput(GFileInput& input, const FrameFilters* filters) {
  GFileState& s = *input.state;
  if (!s.skipped) SkipToRange(input);
  // Cleared on each call, so the flag reflects only this call's fetches.
  s.paletteChanged = false;
  const uint64_t needed = SourceFramesNeeded(input, input.outputFramesDelivered);
  // Fetches until the rate mapping's count is met, never past the range. Upsampling can need no
  // new frame, and then the previous one is delivered again. Only the last frame fetched is kept.
  while (input.sourceFramesFetched < needed && input.sourceFramesFetched < input.framesInRange) {
    const uint64_t index = uint64_t{input.firstIndex} + input.sourceFramesFetched;
    if (filters == nullptr || !TakeFromAnalysis(input, index, *filters)) {
      CatchUp(input, index);
      s.frameWhole = FetchOne(input, false);
      s.frameIndex = index;
    }
    ++input.sourceFramesFetched;
  }
  ++input.outputFramesDelivered;
  // atEnd turns on once the output frame count is reached. Frames are still fetched and delivered
  // after that.
  if (input.outputFramesDelivered >= input.outputFrameCount) input.atEnd = 1;
  // True if any frame has ever been read, not only in this call.
  return s.haveFrame;
}

FrameView ProcessedFrame(GFileInput& input, const FrameFilters& filters) {
  GFileState& s = *input.state;
  // A frame taken from the analysis was already processed with these settings.
  if (s.usingTaken) {
    FrameView v;
    v.width = s.taken.width;
    v.height = s.taken.height;
    v.colour = s.taken.pixels.data();
    return v;
  }
  const WorkFrame* processed = s.processor.Run(s.frame, SettingsFor(input, s.ditherMode, filters));
  // A null result from the processor means the unprocessed frame is delivered.
  if (processed == nullptr) return FrameView::Of(s.frame);
  FrameView v;
  v.width = processed->width;
  v.height = processed->height;
  v.colour = processed->pixels.data();
  return v;
}

GFileInput* OpenGFile(const GFileRequest& request, std::string& reason, const GFileInput* sameInput) {
  auto* input = static_cast<GFileInput*>(utilmalloc(sizeof(GFileInput)));
  if (input == nullptr) {
    reason = "out of memory";
    return nullptr;
  }
  // The record is zeroed before any field is set, so FreeRecord can run after a failure at any
  // later step.
  std::memset(static_cast<void*>(input), 0, sizeof *input);
  input->state = new (std::nothrow) GFileState;
  if (input->state == nullptr) {
    FreeRecord(input);
    reason = "out of memory";
    return nullptr;
  }
  GFileState& s = *input->state;
  // The flags as the frame stage reads them.
  const uint32_t colourMode = request.flags & 7;
  // Only the listed flags reach the record.
  input->flags = request.flags & (7 | GFILE_KEEP_ALPHA | GFILE_HALF_HEIGHT | GFILE_HALF_WIDTH | GFILE_FIELD_1 |
                                  GFILE_FIELD_2 | GFILE_BLEND_FIELDS | GFILE_TRIANGLE_KERNEL | GFILE_BOX_KERNEL);
  input->trueColourOutput = colourMode == 0 ? 1 : 0;
  input->keepAlpha = (request.flags & GFILE_KEEP_ALPHA) ? 1 : 0;
  input->resampling = (request.flags & GFILE_BOX_KERNEL) ? 2 : (request.flags & GFILE_TRIANGLE_KERNEL) ? 1 : 0;
  s.callback = request.callback;
  s.request = request;
  s.request.progressText = nullptr;  // the text is kept in progressText
  s.paletteQuality = request.paletteQuality;
  s.paletteCount = request.paletteCount;
  // The reserved count is capped at half the palette, rounded up. Example: 256 allows at most 128,
  // and 5 allows at most 3.
  s.reservedCount = std::min(request.reservedCount, (request.paletteCount + 1) / 2);
  s.usableCount = s.paletteCount - s.reservedCount;
  s.firstPaletteIndex = request.firstPaletteIndex;
  s.analysisLimit = request.analysisLimit == 0 ? 65536 : request.analysisLimit;
  s.systemColours = request.systemColours;
  s.ditherMode = request.ditherMode;
  s.paletteFile = request.paletteFile;
  s.progressText = request.progressText ? request.progressText : "Processing";
  input->requestedWidth = request.width;
  input->requestedHeight = request.height;
  CopyText(input->name, request.name);

  const FrameReaderKind* kind = nullptr;
  // A second open of the same input reuses that input's reader through Again when it can.
  // Otherwise the file is opened by name.
  if (sameInput != nullptr && sameInput->state != nullptr && sameInput->state->reader && sameInput->state->kind) {
    s.reader = sameInput->state->reader->Again();
    if (s.reader) kind = sameInput->state->kind;
  }
  if (!s.reader) {
    const StatusReceiver status(TellReaderStatus, &s);
    s.reader = OpenFrameInput(request.name, request.mode, reason, &kind);
  }
  s.kind = kind;
  if (!s.reader) {
    // A list names the member that failed, or says it has none.
    if (kind != nullptr && kind->code == GFILE_LIST) Tell(s, reason, 2);
    Tell(s, "Error opening: " + request.name, 2);
    FreeRecord(input);
    return nullptr;
  }
  const FrameFacts facts = s.reader->Facts();
  input->kind = kind->code;
  CopyText(input->kindName, std::string(kind->name));
  input->sourceWidth = facts.width;
  input->sourceHeight = facts.height;
  input->readerBits = facts.bits;
  input->hasSound = facts.hasSound ? 1 : 0;
  input->hasAlpha = facts.hasAlpha ? 1 : 0;
  input->nativeRateNumerator = facts.rateNumerator;
  input->nativeRateDenominator = facts.rateDenominator;
  input->fileSize = facts.fileSize;
  input->totalFrames = facts.frames;
  // Only a warning at 2^31 bytes. The open continues.
  if (input->kind == GFILE_AVI && facts.fileSize >= (uint64_t{1} << 31)) Tell(s, kAviBeyond2Gb, 4);
  // A list's frames take the list's window; its members are not deinterlaced on their own.
  if (input->kind == GFILE_LIST) input->flags &= ~(GFILE_FIELD_1 | GFILE_FIELD_2 | GFILE_BLEND_FIELDS);

  ApplyFrameRange(*input, request.firstFrame, request.lastFrame);
  if (!ApplySizes(*input, request.windowWidth, request.windowHeight)) {
    reason = "the frame or window size asked for is too large";
    Tell(s, "The scaled frame or the window asked for is too large (at most 16384 pixels a side and 64 megapixels).", 2);
    Tell(s, "Error opening: " + request.name, 2);
    FreeRecord(input);
    return nullptr;
  }
  ClipWindow(*input, request.x, request.y);
  input->sourceBits =
      input->scaledWidth != input->sourceWidth || input->scaledHeight != input->sourceHeight ? 32 : input->readerBits;
  ApplyRates(*input, request.sourceRateNumerator, request.sourceRateDenominator, request.outputRateNumerator,
             request.outputRateDenominator);
  // Rows are padded to a multiple of 4 pixels. Example: a window 101 wide gives 104 pixels, so the
  // pitch is 416 bytes in true colour and 104 when paletted.
  const uint32_t rowPixels = (static_cast<uint32_t>(input->windowWidth) + 3) / 4 * 4;
  input->outputPitch = rowPixels * (input->trueColourOutput ? 4 : 1);
  return input;
}

}  // namespace media



extern "C" GFileInput* GFileOpen(const char* name, uint32_t flags, uint32_t sourceRateNumerator,
                                 uint32_t sourceRateDenominator, uint32_t outputRateNumerator,
                                 uint32_t outputRateDenominator, int32_t width, int32_t height, int32_t x, int32_t y,
                                 int32_t windowWidth, int32_t windowHeight, uint32_t firstFrame, uint32_t lastFrame,
                                 uint32_t analysisLimit, uint32_t firstPaletteIndex, uint32_t paletteCount,
                                 uint32_t reservedCount, uint32_t systemColours, uint32_t ditherMode,
                                 const char* paletteFile, const char* progressText, GFileCallback callback) {
  // A null name returns null without calling the callback. Other failures reach the caller only
  // through the callback, since the reason text is dropped.
  if (name == nullptr) return nullptr;
  media::GFileRequest request;
  request.name = name;
  request.flags = flags;
  request.sourceRateNumerator = sourceRateNumerator;
  request.sourceRateDenominator = sourceRateDenominator;
  request.outputRateNumerator = outputRateNumerator;
  request.outputRateDenominator = outputRateDenominator;
  request.width = width;
  request.height = height;
  request.x = x;
  request.y = y;
  request.windowWidth = windowWidth;
  request.windowHeight = windowHeight;
  request.firstFrame = firstFrame;
  request.lastFrame = lastFrame;
  request.analysisLimit = analysisLimit;
  request.firstPaletteIndex = firstPaletteIndex;
  request.paletteCount = paletteCount;
  request.reservedCount = reservedCount;
  request.systemColours = systemColours;
  request.ditherMode = ditherMode;
  request.paletteFile = paletteFile ? paletteFile : "";
  request.progressText = progressText;
  request.callback = callback;
  std::string reason;
  return media::OpenGFile(request, reason);
}

extern "C" int GFileGet(GFileInput* input, int32_t median, uint32_t soften, uint32_t levels, int32_t brightness,
                        float gamma, uint32_t threshold) {
  if (input == nullptr || input->state == nullptr) return 0;
  GFileState& s = *input->state;
  // Levels are capped at 128.
  media::FrameFilters filters{median, soften, std::min(levels, 128u), brightness, gamma, threshold};
  if (s.callback) {
    char text[400];
    // Progress uses output frame numbers, worked out from how many source frames have been
    // fetched. A nonzero answer from the callback stops before anything is fetched.
    const uint64_t current = media::OutputFrameAt(*input, uint64_t{input->firstIndex} + input->sourceFramesFetched);
    const uint64_t last = media::OutputFrameAt(*input, uint64_t{input->firstIndex} + input->framesInRange);
    std::snprintf(text, sizeof text, "%s frame %li of %li...", s.progressText.c_str(), static_cast<long>(current),
                  static_cast<long>(last));
    if (media::Tell(s, text, 0) != 0) return 0;
  }
  const bool haveFrame = media::FetchForOutput(*input, &filters);
  // The output buffer is allocated on the first call and zeroed, and kept across resets.
  if (input->output == nullptr) {
    const size_t bytes = size_t{input->outputPitch} * static_cast<uint32_t>(input->windowHeight);
    input->output = static_cast<uint8_t*>(utilmalloc(static_cast<uint32_t>(bytes)));
    if (input->output == nullptr) {
      media::Tell(s, "Out of memory", 2);
      return 0;
    }
    std::memset(input->output, 0, bytes);
  }
  if (!haveFrame) return 1;  // nothing readable yet: the frame stays blank
  // The source palette is updated only from paletted frames the reader gave. Taken frames leave
  // the previous palette.
  if (!s.frame.trueColour && !s.usingTaken) std::memcpy(input->sourcePalette, s.frame.palette.Bytes().data(), sizeof input->sourcePalette);
  std::string error;
  if (!media::DeliverFrame(*input, media::ProcessedFrame(*input, filters), filters, error)) {
    media::Tell(s, error, 2);
    return 0;
  }
  return 1;
}

extern "C" void GFileReset(GFileInput* input) {
  if (input == nullptr || input->state == nullptr) return;
  std::string error;
  // The reader rewinds before the record is cleared. Any error text from the rewind is not
  // reported.
  input->state->reader->Reset(error);
  media::ClearRecord(*input);
}

extern "C" void GFileClose(GFileInput* input) { media::FreeRecord(input); }

namespace {
// Starts at -1. The first MoxVICInit sets it to 2, and every call returns the stored value.
std::atomic<int> g_systemGeneration{-1};
std::atomic<bool> g_aviStarted{false};
}  // namespace

extern "C" void MoxAVIInit(void) { g_aviStarted.store(true); }

extern "C" int MoxVICInit(void) {
  // Every system this library runs on is of the newer family, the one the picture allocation
  // treats as 2.
  int expected = -1;
  g_systemGeneration.compare_exchange_strong(expected, 2);
  return g_systemGeneration.load();
}
