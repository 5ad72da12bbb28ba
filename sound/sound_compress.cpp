// Sound compression: a sound source shaped in time (lead-in, length, loop, repeat) and cut into
// the audio chunks of one Quarn track, as plain PCM, Huffman-coded deltas or transform blocks.
#include "sound/sound_compress.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/huffman_encoder.h"
#include "quarn/format.h"
#include "sound/sound_input.h"
#include "sound/transform_encoder.h"
#include "vocabulary/little_endian.h"

namespace sound {

namespace {

// DeltaQuality indexes these by the tens digit of the quality level; each limit table has one more
// entry, so tens digit 9 can interpolate towards the next.
constexpr uint32_t kMask8[10] = {0xFF, 0xFE, 0xFE, 0xFC, 0xFC, 0xF8, 0xF8, 0xF0, 0xF0, 0xE0};
constexpr uint32_t kLimit8[11] = {0, 1, 2, 2, 3, 6, 8, 12, 16, 24, 32};
constexpr uint32_t kMask16[10] = {0xFFFF, 0xFFFC, 0xFFF8, 0xFFF0, 0xFFC0, 0xFF80, 0xFF00, 0xFE00, 0xFC00, 0xF800};
constexpr uint32_t kLimit16[11] = {0, 4, 8, 16, 64, 128, 256, 512, 1024, 2048, 3072};

// Symbol counts above this are halved before the tree is built, which keeps every code within
// the 30 bits the encoder allows.
constexpr uint64_t kMaxStatistics = uint64_t{1} << 20;

uint32_t FrameBytes(const CSFile& f) { return f.source->outputFrameBytes; }

// Rounds up to whole frames: 10 ms at 22050 Hz with 4-byte frames is 882 bytes, raised to 884.
uint64_t MsToBytes(uint64_t ms, const CSFile& f) {
  const uint64_t frame = FrameBytes(f);
  const uint64_t bytes = ms * f.source->outputRate * frame / 1000;
  return (bytes + frame - 1) / frame * frame;
}

// Reads up to `want` bytes from the source; fewer only when it ended.
uint32_t ReadSource(CSFile& f, uint8_t* out, uint32_t want) {
  uint32_t got = 0;
  // SFileGet may return less than asked, so it is called until the count is met, it returns 0, or
  // the source is done.
  while (got < want && !f.source->done) {
    const uint32_t n = SFileGet(f.source, out + got, want - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Fills the PCM of one chunk of `wanted` bytes: lead-in silence, the source (looped when asked),
// silence after a source that ended, and new cycles with repeat.
std::vector<uint8_t> FillChunk(CSFile& f, uint32_t wanted) {
  const uint8_t silence = static_cast<uint8_t>(f.silence);
  // The buffer starts as silence, so lead-in and any gap after an ended source only advance
  // produced.
  std::vector<uint8_t> pcm(wanted, silence);
  uint32_t produced = 0;
  // Counts loop restarts in a row that brought no bytes; it goes back to 0 when a restart brings
  // some. After two, the looped source counts as ended, so an empty source cannot loop for ever.
  int emptyRestarts = 0;
  while (produced < wanted) {
    if (f.leadInLeft > 0) {
      const uint32_t n = std::min(wanted - produced, f.leadInLeft);
      produced += n;
      f.leadInLeft -= n;
      // Lead-in is part of the cycle, so it also uses up length.
      f.lengthLeft -= std::min(n, f.lengthLeft);
      continue;
    }
    if (f.lengthLeft == 0) {
      // A cycle of nothing would repeat for ever.
      if (!f.repeat || (f.length == 0 && f.leadIn == 0)) break;
      // A new cycle starts: the source goes back to its start, and lead-in and length are
      // restored.
      SFileReset(f.source);
      f.leadInLeft = f.leadIn;
      f.lengthLeft = f.length;
      continue;
    }
    const uint32_t want = std::min(wanted - produced, f.lengthLeft);
    const uint32_t got = ReadSource(f, pcm.data() + produced, want);
    produced += got;
    f.lengthLeft -= got;
    if (got < want) {
      if (f.loop && emptyRestarts < 2) {
        emptyRestarts = got == 0 ? emptyRestarts + 1 : 0;
        SFileReset(f.source);
        continue;
      }
      // With no loop, or when looping gave up, the rest of this cycle within the chunk stays
      // silence.
      const uint32_t rest = std::min(wanted - produced, f.lengthLeft);
      produced += rest;
      f.lengthLeft -= rest;
    }
  }
  // The result is shorter than wanted only when a cycle ended without repeat, or when a repeat
  // cycle is empty.
  pcm.resize(produced);
  return pcm;
}

// ---- Huffman delta streams ------------------------------------------------------------------

struct DeltaCoder {
  CSFile& f;
  const std::vector<uint8_t>& pcm;
  unsigned channels;
  bool wide;
  size_t frames;

  uint32_t Sample(size_t frame, unsigned channel) const {
    const size_t at = (frame * channels + channel) * (wide ? 2 : 1);
    return wide ? base::LoadLe16(&pcm[at]) : pcm[at];
  }

  // Walks the deltas as both passes must: `emit(tree, symbol)`.
  template <typename Emit>
  void Walk(Emit emit) const {
    // Prediction starts from the first frame, which Write sends raw in the header; deltas begin at
    // frame 1.
    uint32_t predicted[2] = {Sample(0, 0), channels == 2 ? Sample(0, 1) : 0};
    const uint32_t size = wide ? 0x10000 : 0x100;
    for (size_t i = 1; i < frames; ++i) {
      for (unsigned c = 0; c < channels; ++c) {
        const uint32_t s = Sample(i, c);
        uint32_t& p = predicted[c];
        // This is the delta modulo the sample range: for 8-bit, p = 250 and s = 4 give (4 − 250) &
        // 255 = 10.
        const uint32_t exact = (s - p) & (size - 1);
        // Masking clears low bits of the delta: with mask 0xFC the 10 becomes 8, and the mono
        // rebuild (250 + 8) & 255 = 2 is off by 2, kept if errorLimit is at least 2.
        uint32_t chosen = exact & f.deltaMask;
        // 8-bit stereo compares the plain sum, so a masked negative delta is never accepted.
        uint32_t rebuilt = p + chosen;
        if (wide || channels == 1) rebuilt &= size - 1;
        const uint32_t error = rebuilt > s ? rebuilt - s : s - rebuilt;
        if (error > f.errorLimit) chosen = exact;
        // Prediction follows what the reader rebuilds, so each sample's error is measured from the
        // decoded stream and errors do not add up.
        p = (p + chosen) & (size - 1);
        if (wide) {
          // A 16-bit delta goes out as its low and high byte, for channel c in trees 2c and 2c+1,
          // so up to four trees are used.
          emit(2 * c, chosen & 0xFF);
          emit(2 * c + 1, chosen >> 8);
        } else {
          emit(c, chosen);
        }
      }
    }
  }

  // Makes two passes with the same Walk: the first counts symbols for the trees, the second codes
  // them, so both see identical symbols.
  void Write() {
    MoxFile* out = f.output;
    const unsigned trees = channels * (wide ? 2 : 1);
    for (unsigned t = 0; t < trees; ++t) HuffInitStats(f.huff[t]);
    Walk([&](unsigned tree, uint32_t symbol) { HuffAddStat(f.huff[tree], symbol); });
    for (unsigned t = 0; t < trees; ++t) {
      HuffEncoder& e = *f.huff[t];
      // A stream without deltas still carries a tree the reader reads: one leaf of value 0.
      if (!e.hasStatistics) HuffAddStat(&e, 0);
      uint64_t total = 0;
      for (int s = 0; s < 256; ++s) total += e.codes[s];
      unsigned shift = 0;
      while ((total >> shift) > kMaxStatistics) ++shift;
      if (shift > 0) base::HuffRestoreStats(e, base::HuffSaveStats(e), shift);
    }
    // Three header bits: the lowest always 1, then stereo, then 16-bit.
    MoxFilePutBits(out, 1u | (channels == 2 ? 2u : 0u) | (wide ? 4u : 0u), 3);
    for (unsigned t = 0; t < trees; ++t) HuffStartEncode(f.huff[t]);
    // Writes the first-frame samples, last channel first, with the high byte before the low for
    // 16-bit.
    for (unsigned c = channels; c-- > 0;) {
      const uint32_t v = Sample(0, c);
      if (wide) MoxFilePutBits(out, v >> 8, 8);
      MoxFilePutBits(out, v & 0xFF, 8);
    }
    Walk([&](unsigned tree, uint32_t symbol) { HuffEncode(f.huff[tree], symbol); });
    // Ends on a byte boundary so that CSFilePut's 4-byte padding and length follow.
    MoxFileByteAlign(out);
  }
};

// Writes count bytes of value; here count is the padding, at most 3.
void PutZeros(MoxFile* out, uint32_t count, uint8_t value) {
  const uint8_t bytes[4] = {value, value, value, value};
  MoxFilePut(out, bytes, count);
}

}  // namespace

// The tens digit of level modulo 100 picks the mask and the units digit interpolates the limit:
// level 104 with 16 bits gives t = 0 and u = 4, so kMask16[0] and a limit of 0 + (4 − 0) × 4 / 10
// = 1.
void DeltaQuality(uint32_t level, uint32_t bits, uint32_t* mask, uint32_t* limit) {
  const uint32_t q = level % 100;
  const uint32_t t = q / 10;
  const uint32_t u = q % 10;
  const uint32_t* limits = bits == 16 ? kLimit16 : kLimit8;
  *mask = bits == 16 ? kMask16[t] : kMask8[t];
  *limit = limits[t] + (limits[t + 1] - limits[t]) * u / 10;
}

uint32_t TrackFormatOf(const CSFile& f) {
  const SoundSource& s = *f.source;
  uint32_t format = (s.outputRate & quarn::kTrackRateMask) | quarn::kTrackAudio;
  if (s.outputChannels == 2) format |= quarn::kTrackStereo;
  if (s.outputBits == 16) format |= quarn::kTrack16Bit;
  if (!f.store) format |= quarn::kTrackCompressed;
  if (f.transform) {
    format |= quarn::kTrackTransform;
    if (f.transform->Layout().dct) format |= quarn::kTrackTransformVariant;
  }
  return format;
}

}  // namespace sound

extern "C" CSFile* CSFileOpen(const char* fileName, int32_t level, int32_t loop, int32_t repeat, uint32_t leadInMs,
                              uint32_t lengthMs, uint32_t rate, uint32_t bits, uint32_t channels, int32_t start,
                              int32_t end, int32_t track, uint32_t rawFormat, uint32_t rawOffset,
                              MoxMessageCallback callback) {
  // Zeroing makes every pointer start null, which CSFileClose relies on when opening fails part
  // way.
  auto* f = static_cast<CSFile*>(utilmalloc(sizeof(CSFile)));
  if (f == nullptr) return nullptr;
  std::memset(f, 0, sizeof *f);
  if (rawFormat != 0) {
    // The raw format word holds the rate times 8 plus a layout in its low 3 bits, as
    // SFileCommandLine packs it. Bits and channels are passed as 0, so the output takes the
    // source's, and a raw source with a rate is stored as plain PCM.
    rate = rawFormat >> 3;
    bits = 0;
    channels = 0;
    if (rate != 0) f->store = 1;
  }
  f->source = SFileOpen(fileName, rate, bits, channels, start, end, track, rawFormat, rawOffset, 0, callback);
  if (f->source == nullptr) {
    utilfree(f);
    return nullptr;
  }
  const SoundSource& s = *f->source;
  const uint32_t levelValue = level < 0 ? 0u : static_cast<uint32_t>(level);
  f->level = levelValue;
  // Holds four copies of the 8-bit midpoint; FillChunk and the padding use its low byte, and
  // 16-bit silence is 0.
  f->silence = s.outputBits == 16 ? 0u : 0x80808080u;
  // Transform blocks are used only for compressed levels of 100 and up with 16-bit output at 16
  // kHz or more; otherwise the Huffman deltas.
  const bool transform = !f->store && levelValue >= 100 && s.outputBits == 16 && s.outputRate >= 16000;
  f->loop = loop != 0;
  f->repeat = repeat != 0;
  f->leadIn = f->leadInLeft = static_cast<uint32_t>(std::min<uint64_t>(sound::MsToBytes(leadInMs, *f), 0xFFFFFFF0u));
  uint64_t length = sound::MsToBytes(lengthMs, *f);
  // With no length given, or when storing, the length is the source's total converted to output
  // bytes: 88200 bytes of 22050 Hz 16-bit stereo become 88200 × 44100 × 4 / (4 × 22050) = 176400
  // at 44100 Hz.
  if (lengthMs == 0 || f->store) {
    const uint64_t denominator = uint64_t{s.sourceFrameBytes} * s.sourceRate;
    length = denominator ? sound::SourceTotal(*f->source) * s.outputRate * s.outputFrameBytes / denominator : 0;
    length -= length % s.outputFrameBytes;
  }
  // Caps the length to whole frames below 0xFFFFFFF0 so counts fit 32 bits.
  f->length = f->lengthLeft = static_cast<uint32_t>(std::min<uint64_t>(length, 0xFFFFFFF0u / s.outputFrameBytes * s.outputFrameBytes));
  f->quality = levelValue % 100;
  sound::DeltaQuality(levelValue, s.outputBits, &f->deltaMask, &f->errorLimit);
  bool ok = true;
  if (transform) {
    auto encoder = TransformEncoder::Create(s.outputRate, s.outputChannels, levelValue >= 200, f->quality);
    ok = encoder != nullptr;
    f->transform = encoder.release();
  } else {
    for (HuffEncoder*& h : f->huff) {
      h = HuffOpen(1);
      ok = ok && h != nullptr;
    }
  }
  if (!ok) {
    CSFileClose(f);
    return nullptr;
  }
  return f;
}

extern "C" void CSFileSetOutput(CSFile* f, MoxFile* output) {
  if (f == nullptr) return;
  f->output = output;
  for (HuffEncoder* h : f->huff) {
    if (h) HuffSetOutput(h, output);
  }
}

extern "C" void CSFilePut(CSFile* f, uint32_t bytes) {
  if (f == nullptr || f->source == nullptr || f->output == nullptr) return;
  const uint32_t frame = sound::FrameBytes(*f);
  if (frame == 0) return;
  // Only whole frames are taken; without repeat, no more than the cycle has left.
  uint32_t wanted = bytes - bytes % frame;
  if (!f->repeat) wanted = std::min(wanted, f->lengthLeft);
  const std::vector<uint8_t> pcm = sound::FillChunk(*f, wanted);
  // The last chunk of a track carries the blocks still waiting for samples that never come,
  // including those of this chunk's own samples (a track may fit in its first chunk).
  const bool last = f->transform && !f->repeat && f->lengthLeft == 0;
  if (pcm.empty() && !(last && f->transform->HasPending())) return;

  MoxFile* out = f->output;
  const uint64_t start = MoxFileGetPos(out);
  // The chunk holds a 4-byte length that counts itself and the padding, then for transform a
  // 4-byte PCM size, then the data, padded to a multiple of 4.
  MoxFilePut32(out, 0);  // the chunk length, written back below
  uint32_t unpacked = static_cast<uint32_t>(pcm.size());
  uint8_t pad = 0;
  if (f->store) {
    MoxFilePut(out, pcm.data(), static_cast<uint32_t>(pcm.size()));
    // Plain chunks play up to their length, padding included: pad with silence, not clicks.
    pad = static_cast<uint8_t>(f->silence);
  } else if (f->transform) {
    MoxFilePut32(out, 0);  // the PCM size, known once the blocks are made
    std::vector<uint8_t> stream;
    size_t delivered = f->transform->Put(pcm, stream);
    // Flushing on the last chunk adds the count the pending blocks deliver, so unpacked includes
    // it.
    if (last && f->transform->HasPending()) delivered += f->transform->Flush(stream);
    MoxFilePut(out, stream.data(), static_cast<uint32_t>(stream.size()));
    unpacked = static_cast<uint32_t>(delivered);
  } else {
    MoxFilePut32(out, unpacked);
    sound::DeltaCoder coder{*f, pcm, f->source->outputChannels, f->source->outputBits == 16, pcm.size() / frame};
    coder.Write();
  }
  const uint64_t end = MoxFileGetPos(out);
  // From position 100 to 131 is 31 bytes, 3 over a multiple of 4, so 1 byte of padding gives
  // length 32.
  const uint32_t over = static_cast<uint32_t>((end - start) % 4);
  if (over != 0) sound::PutZeros(out, 4 - over, pad);
  const uint64_t finish = MoxFileGetPos(out);
  const uint32_t length = static_cast<uint32_t>(finish - start);
  MoxFileSetPos(out, start);
  MoxFilePut32(out, length);
  if (f->transform) MoxFilePut32(out, unpacked);
  MoxFileSetPos(out, finish);
  f->lastUnpacked = unpacked;
  f->lastChunk = length;
  f->totalUnpacked += unpacked;
  f->totalWritten += length;
}

extern "C" void CSFileClose(CSFile* f) {
  if (f == nullptr) return;
  if (f->source) SFileClose(f->source);
  delete f->transform;
  for (HuffEncoder* h : f->huff) {
    if (h) HuffClose(h);
  }
  std::memset(f, 0, sizeof *f);
  utilfree(f);
}

extern "C" void CSFileCommandline(char* commandLine, int32_t* level, int32_t* flagP, uint32_t* rate, uint32_t* bits,
                                  uint32_t* channels, int32_t* start, int32_t* end, int32_t* track, uint32_t* rawFormat,
                                  uint32_t* rawOffset) {
  if (commandLine == nullptr) return;
  if (level) *level = GetSwitchNum(commandLine, 'L', 104);
  if (flagP) *flagP = GetSwitch(commandLine, 'P') ? 1 : 0;
  SFileCommandLine(commandLine, rate, bits, channels, start, end, track, rawFormat, rawOffset);
}
