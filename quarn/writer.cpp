// The Quarn writer: frames are coded as they arrive and their symbols kept in a temporary file;
// Close builds the trees from the gathered statistics and writes the file in a second pass.
#include "quarn/writer.h"

#include <moxutil.h>

#include <algorithm>
#include <cstring>

#include "base/huffman_encoder.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"
#include "base/moxfile_open.h"

namespace quarn {

namespace {

constexpr uint32_t kFileBuffer = 1 << 16;
constexpr size_t kChunkAlign = 4;
constexpr unsigned kMaxFlattening = 32;

enum TreeIndex { kPatternTree, kPairTree, kFullTree, kTypeTree };

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint8_t Silence(uint32_t format) { return (format & kTrack16Bit) ? 0x00 : 0x80; }

// Feeds the words of one frame to the tree statistics.
struct StatsVisitor {
  std::array<HuffEncoder*, 4>& trees;
  void Type(uint16_t v) { HuffAddStat(trees[kTypeTree], v); }
  void Pair(uint16_t v) { HuffAddStat(trees[kPairTree], v); }
  void Pattern(uint16_t v) { HuffAddStat(trees[kPatternTree], v); }
  void Full(uint16_t v) { HuffAddStat(trees[kFullTree], v); }
  void Subtype(uint16_t) {}
};

// Writes the codes of one frame's words.
struct CodeVisitor {
  std::array<HuffEncoder*, 4>& trees;
  MoxFile* out;
  void Type(uint16_t v) { HuffEncode(trees[kTypeTree], v); }
  void Pair(uint16_t v) { HuffEncode(trees[kPairTree], v); }
  void Pattern(uint16_t v) { HuffEncode(trees[kPatternTree], v); }
  void Full(uint16_t v) { HuffEncode(trees[kFullTree], v); }
  // Stream bits: 1 double; 0 then 1 half; 0 then 0 plain.
  void Subtype(uint16_t s) {
    if (s == static_cast<uint16_t>(FullSubtype::Double)) {
      MoxFilePutBits(out, 1, 1);
    } else if (s == static_cast<uint16_t>(FullSubtype::Half)) {
      MoxFilePutBits(out, 2, 2);
    } else {
      MoxFilePutBits(out, 0, 2);
    }
  }
};

// A coded frame as the temporary file keeps it: its chunks, its type byte and its words.
struct FrameRecord {
  std::vector<uint8_t> chunks;
  uint8_t type = 0;
  std::vector<uint16_t> words;
};

void PutRecord(MoxFile* file, const std::vector<uint8_t>& chunks, uint8_t type, const std::vector<uint16_t>& words) {
  MoxFilePut32(file, static_cast<uint32_t>(chunks.size()));
  MoxFilePut(file, chunks.data(), static_cast<uint32_t>(chunks.size()));
  MoxFilePut8(file, type);
  MoxFilePut32(file, static_cast<uint32_t>(words.size()));
  MoxFilePut(file, words.data(), static_cast<uint32_t>(words.size() * 2));
}

bool GetRecord(MoxFile* file, FrameRecord& record) {
  const uint32_t chunkBytes = MoxFileGet32(file);
  record.chunks.resize(chunkBytes);
  bool ok = MoxFileGet(file, record.chunks.data(), chunkBytes) == chunkBytes;
  record.type = static_cast<uint8_t>(MoxFileGet8(file));
  const uint32_t count = MoxFileGet32(file);
  record.words.resize(count);
  ok = ok && MoxFileGet(file, record.words.data(), count * 2) == count * 2;
  return ok;
}

// The bytes a frame record takes in the file: the video stream is padded to 4 bytes.
uint64_t RecordBytes(size_t chunkBytes, uint64_t videoBits) {
  return std::max<uint64_t>(4, (chunkBytes + (videoBits + 7) / 8 + 3) / 4 * 4);
}

void RestartCaches(std::array<HuffEncoder*, 4>& trees) {
  for (HuffEncoder* t : trees) HuffInitLasts(t);
}

// A MoxFile record writing to a temporary file (through its own handle, so the file's owner
// keeps its handle for syncing and renaming).
MoxFile* RecordFor(const platform::TemporaryFile& file, uint32_t bufferSize) {
  return base::AdoptMoxFile(platform::DuplicateFile(file.Handle()), bufferSize, file.Name().c_str());
}

MoxFile* RecordFor(const platform::OutputFile& file, const std::string& name, uint32_t bufferSize) {
  return base::AdoptMoxFile(platform::DuplicateFile(file.Handle()), bufferSize, name.c_str());
}

bool ValidTrack(uint32_t format) {
  if (format == 0) return true;
  // Compressed chunks come finished (AddAudioChunk); a transform track is always compressed.
  return (format & kTrackRateMask) != 0 && (format & kTrackAudio) != 0 &&
         ((format & kTrackCompressed) != 0 || (format & (kTrackTransform | kTrackTransformVariant)) == 0);
}

}  // namespace

uint32_t PlainTrackFormat(uint32_t sampleRate, unsigned channels, unsigned bitsPerSample) {
  return (sampleRate & kTrackRateMask) | kTrackAudio | (channels == 2 ? kTrackStereo : 0u) |
         (bitsPerSample == 16 ? kTrack16Bit : 0u);
}

QuarnWriter::QuarnWriter(const std::string& path, const WriterOptions& options)
    : path_(path), options_(options) {}

std::unique_ptr<QuarnWriter> QuarnWriter::Create(const std::string& path, const WriterOptions& options) {
  if (!base::PictureSizeAllowed(options.width, options.height)) {
    return nullptr;
  }
  if ((options.displayFlags & ~uint32_t{kFileInterlaced | kFileDoubled}) != 0 ||
      options.displayFlags == (kFileInterlaced | kFileDoubled)) {
    return nullptr;
  }
  for (uint32_t format : options.trackFormat) {
    if (!ValidTrack(format)) return nullptr;
  }
  if (path.empty() || path.size() >= 250) return nullptr;
  std::unique_ptr<QuarnWriter> writer(new QuarnWriter(path, options));
  if (!writer->Open()) return nullptr;
  return writer;
}

bool QuarnWriter::Open() {
  for (HuffEncoder*& t : trees_) {
    t = HuffOpen(0);
    if (t == nullptr) return false;
    HuffInitStats(t);
  }
  for (HuffEncoder*& t : candidateTrees_) {
    t = HuffOpen(0);
    if (t == nullptr) return false;
  }
  symbolFile_ = std::make_unique<platform::TemporaryFile>();
  if (!symbolFile_->Create(path_, options_.nameLookup)) return false;
  symbols_ = RecordFor(*symbolFile_, kFileBuffer);
  if (symbols_ == nullptr) return false;
  VideoCoding coding;
  coding.width = options_.width;
  coding.height = options_.height;
  coding.version = options_.version;
  coding.quality = options_.quality;
  video_ = std::make_unique<VideoEncoder>(coding);
  shown_.assign(size_t{options_.width} * options_.height, 0);
  return true;
}

QuarnWriter::~QuarnWriter() {
  if (!closed_) Abandon();
  for (HuffEncoder* t : trees_) HuffClose(t);
  for (HuffEncoder* t : candidateTrees_) HuffClose(t);
}

void QuarnWriter::Abandon() {
  if (symbols_ != nullptr) {
    MoxFileClose(symbols_);
    symbols_ = nullptr;
  }
  if (symbolFile_) symbolFile_->Remove();
  failed_ = true;
  closed_ = true;
}

bool QuarnWriter::AddFrame(std::span<const uint8_t> pixels, std::span<const uint8_t, 768> palette) {
  if (failed_ || closed_ || pixels.size() != shown_.size()) return false;
  if (havePending_ && !FinishFrame(false)) return false;

  const base::Palette next = base::Palette(palette).Rounded6();
  pendingPalette_ = EncodePaletteChunk(shownPalette_, next);
  pendingType_ = pendingPalette_.empty() ? 0 : kFramePalette;
  shownPalette_ = next;
  pendingSymbols_.clear();
  video_->Encode(pixels, shown_, frameCount_ != 0, next.Expanded6(), false, pendingSymbols_);
  if (frameCount_ == 0) {
    firstShown_ = shown_;
    firstPalette_ = next;
  }
  havePending_ = true;
  return true;
}

bool QuarnWriter::AddAudio(int track, std::span<const uint8_t> pcm) {
  if (failed_ || closed_ || !havePending_ || track < 0 || track >= kTrackCount ||
      options_.trackFormat[static_cast<size_t>(track)] == 0) {
    return false;
  }
  // A compressed track's chunks carry an unpacked size and a stream: raw PCM would not decode.
  // After a finished chunk, PCM would go out behind it in a later frame.
  TrackState& state = tracks_[static_cast<size_t>(track)];
  if ((options_.trackFormat[static_cast<size_t>(track)] & kTrackCompressed) != 0 || !state.chunk.empty()) {
    return false;
  }
  auto& pending = state.pending;
  pending.insert(pending.end(), pcm.begin(), pcm.end());
  return true;
}

bool QuarnWriter::AddAudioChunk(int track, std::span<const uint8_t> chunk) {
  if (failed_ || closed_ || !havePending_ || track < 0 || track >= kTrackCount ||
      options_.trackFormat[static_cast<size_t>(track)] == 0 || chunk.size() < 4 || chunk.size() % 4 != 0 ||
      base::LoadLe32(chunk.data()) != chunk.size()) {
    return false;
  }
  const bool compressed = (options_.trackFormat[static_cast<size_t>(track)] & kTrackCompressed) != 0;
  if (compressed && chunk.size() < 8) return false;  // no room for the unpacked size
  TrackState& state = tracks_[static_cast<size_t>(track)];
  // PCM still waiting for a whole 4 bytes would be lost or fall behind this chunk.
  if (!state.pending.empty()) return false;
  auto& pending = state.chunk;
  if (!pending.empty()) return false;  // one chunk per track and frame
  pending.assign(chunk.begin(), chunk.end());
  return true;
}

bool QuarnWriter::FinishFrame(bool last) {
  std::vector<uint8_t> chunks = pendingPalette_;
  uint8_t type = pendingType_;
  const size_t audioStart = chunks.size();
  for (int k = 0; k < kTrackCount; ++k) {
    TrackState& track = tracks_[static_cast<size_t>(k)];
    if (!track.chunk.empty()) {
      const bool compressed = (options_.trackFormat[static_cast<size_t>(k)] & kTrackCompressed) != 0;
      const uint32_t pcm = compressed && track.chunk.size() >= 8 ? base::LoadLe32(track.chunk.data() + 4)
                                                                 : static_cast<uint32_t>(track.chunk.size() - 4);
      chunks.insert(chunks.end(), track.chunk.begin(), track.chunk.end());
      track.chunk.clear();
      track.largestChunk = std::max(track.largestChunk, pcm);
      type = static_cast<uint8_t>(type | 1u << (k + 1));
      continue;
    }
    if (track.pending.empty()) continue;
    size_t bytes = track.pending.size() / kChunkAlign * kChunkAlign;
    if (last) {
      track.pending.resize((track.pending.size() + kChunkAlign - 1) / kChunkAlign * kChunkAlign,
                           Silence(options_.trackFormat[static_cast<size_t>(k)]));
      bytes = track.pending.size();
    }
    if (bytes == 0) continue;
    if (bytes > UINT32_MAX - 4) return false;
    PutU32(chunks, static_cast<uint32_t>(bytes + 4));
    chunks.insert(chunks.end(), track.pending.begin(), track.pending.begin() + static_cast<ptrdiff_t>(bytes));
    track.pending.erase(track.pending.begin(), track.pending.begin() + static_cast<ptrdiff_t>(bytes));
    track.largestChunk = std::max(track.largestChunk, static_cast<uint32_t>(bytes));
    type = static_cast<uint8_t>(type | 1u << (k + 1));
  }
  if (frameCount_ == 0) {
    firstAudioType_ = static_cast<uint8_t>(type & ~kFramePalette);
    firstAudio_.assign(chunks.begin() + static_cast<ptrdiff_t>(audioStart), chunks.end());
  }
  havePending_ = false;
  if (!StoreFrame(type, chunks, pendingSymbols_)) return false;
  ++frameCount_;
  return true;
}

bool QuarnWriter::StoreFrame(uint8_t type, const std::vector<uint8_t>& chunks, const std::vector<uint16_t>& symbols) {
  RestartCaches(trees_);
  StatsVisitor stats{trees_};
  if (!WalkSymbols(symbols, BlockCount(), options_.version, stats)) return false;
  if (chunks.size() > UINT32_MAX || symbols.size() > UINT32_MAX) return false;
  PutRecord(symbols_, chunks, type, symbols);
  frameTypes_.push_back(type);
  return symbols_->writeError == 0;
}

bool QuarnWriter::AddRingFrame() {
  std::vector<uint8_t> chunks = EncodePaletteChunk(shownPalette_, firstPalette_);
  uint8_t type = chunks.empty() ? 0 : kFramePalette;
  chunks.insert(chunks.end(), firstAudio_.begin(), firstAudio_.end());
  type = static_cast<uint8_t>(type | firstAudioType_);
  std::vector<uint16_t> symbols;
  // Exact whatever the quality: the frames after it are coded against frame 0's picture.
  video_->Encode(firstShown_, shown_, true, firstPalette_.Expanded6(), true, symbols);
  return StoreFrame(type, chunks, symbols);
}

bool QuarnWriter::WriteTrees(std::array<HuffEncoder*, 4>& trees, std::vector<uint8_t>& block,
                             std::array<uint32_t, 4>& sizes) {
  std::array<base::HuffStats, 4> saved;
  for (size_t i = 0; i < trees.size(); ++i) saved[i] = base::HuffSaveStats(*trees[i]);
  std::array<unsigned, 4> flattening{};
  for (unsigned attempt = 0; attempt < kMaxFlattening * 4; ++attempt) {
    platform::TemporaryFile scratch;
    if (!scratch.Create(path_, options_.nameLookup)) return false;
    MoxFile* file = RecordFor(scratch, 4096);
    if (file == nullptr) return false;
    bool fits = true;
    for (size_t i = 0; i < trees.size() && fits; ++i) {
      if (attempt != 0) base::HuffRestoreStats(*trees[i], saved[i], flattening[i]);
      HuffSetOutput(trees[i], file);
      sizes[i] = HuffStartEncode(trees[i]);
      if (sizes[i] == HUFF_TOO_LONG) {
        // Halving the counts until the deepest code fits 30 bits.
        ++flattening[i];
        fits = false;
      }
    }
    if (fits) {
      MoxFileFlush(file, 0);
      const uint64_t size = MoxFileGetPos(file);
      block.resize(static_cast<size_t>(size));
      MoxFileSetPos(file, 0);
      const bool read = MoxFileGetNB(file, block.data(), static_cast<uint32_t>(size)) == size;
      const bool ok = read && file->writeError == 0;
      MoxFileClose(file);
      return ok;
    }
    MoxFileClose(file);
  }
  return false;
}

// Builds `trees` from the statistics gathered in them: `block` and `sizes` as the file takes
// them, and `costs` for what each value will cost. The trees are left ready to write codes.
// `codeBits` (when given) receives about how many bits the codes of the words will take.
bool QuarnWriter::BuildTrees(std::array<HuffEncoder*, 4>& trees, TreeCosts& costs, std::vector<uint8_t>& block,
                             std::array<uint32_t, 4>& sizes, uint64_t* codeBits) {
  std::array<base::HuffStats, 4> stats;
  for (size_t i = 0; i < trees.size(); ++i) stats[i] = base::HuffSaveStats(*trees[i]);
  if (!WriteTrees(trees, block, sizes)) return false;
  for (size_t i = 0; i < trees.size(); ++i) {
    costs.tree[i].Take(*trees[i], stats[i]);
    if (codeBits != nullptr) *codeBits += costs.tree[i].Bits(stats[i]);
  }
  return true;
}

// Builds the trees, then passes over the coded frames: where allowed, the first turns a
// version-4 file into a version-2 one; the next re-decides the words with the code lengths of
// the trees built (where two-colour blocks name many shapes in both colour orders, so that
// their patterns fill the pattern tree twice); the last rebuilds the trees from how often each
// code is really written. The candidate trees are built beside the ones in force, and a pass
// is kept only when the file it makes is smaller. Leaves the trees kept ready to write codes,
// their block and sizes in `block` and `sizes`.
bool QuarnWriter::TuneSymbols(std::vector<uint8_t>& block, std::array<uint32_t, 4>& sizes) {
  // Patterns found in both orders, each worth about this many bits of the trees block, must
  // promise at least 1 / kRetuneShare of the file for a re-deciding pass.
  constexpr uint64_t kLeafBits = 16;
  constexpr uint64_t kRetuneShare = 100;
  uint64_t twice = 0;
  const uint32_t* patterns = trees_[kPatternTree]->codes;  // the counts until the tree is built
  for (uint32_t p = 1; p < 65536; p += 2) {
    if (patterns[p] != 0 && patterns[~p & 0xFFFF] != 0) ++twice;
  }
  TreeCosts costs;
  uint64_t codeBits = 0;
  if (!BuildTrees(trees_, costs, block, sizes, &codeBits)) return false;

  enum class Pass { Plain, Retune, Recount };
  std::vector<Pass> passes;
  if (options_.smallerVersion && options_.version == Version::V4) passes.push_back(Pass::Plain);
  if (twice * kLeafBits * kRetuneShare >= codeBits + 8 * block.size()) passes.push_back(Pass::Retune);
  passes.push_back(Pass::Recount);
  std::array<base::HuffStats, 4> counted;
  TreeCosts candidateCosts;
  std::vector<uint8_t> candidateBlock;
  std::array<uint32_t, 4> candidateSizes{};
  uint64_t current = block.size();
  bool measured = false;
  FrameRecord record;
  std::vector<uint16_t> tuned;
  for (const Pass pass : passes) {
    const bool recount = pass == Pass::Recount;
    for (HuffEncoder* tree : candidateTrees_) HuffInitStats(tree);
    for (base::HuffStats& s : counted) s = {};
    std::unique_ptr<platform::TemporaryFile> candidateFile;
    MoxFile* candidate = nullptr;
    if (!recount) {
      candidateFile = std::make_unique<platform::TemporaryFile>();
      if (!candidateFile->Create(path_, options_.nameLookup)) return false;
      candidate = RecordFor(*candidateFile, kFileBuffer);
      if (candidate == nullptr) return false;
    }
    MoxFileFlush(symbols_, 0);
    MoxFileSetPos(symbols_, 0);

    SymbolTuner tuner(BlockCount(), options_.version, costs);
    const Version version = pass == Pass::Plain ? Version::V2 : options_.version;
    bool ok = symbols_->writeError == 0;
    for (size_t i = 0; i < frameTypes_.size() && ok; ++i) {
      ok = GetRecord(symbols_, record);
      if (!ok) break;
      if (!measured) current += RecordBytes(record.chunks.size(), tuner.Bits(record.words));
      if (recount) {
        tuner.Count(record.words, counted);
        continue;
      }
      if (pass == Pass::Plain) {
        PlainFullBlocks(record.words, BlockCount(), tuned);
      } else {
        tuner.Retune(record.words, tuned);
      }
      PutRecord(candidate, record.chunks, record.type, tuned);
      RestartCaches(candidateTrees_);
      StatsVisitor visitor{candidateTrees_};
      ok = WalkSymbols(tuned, BlockCount(), version, visitor);
    }
    measured = true;
    if (recount) {
      for (size_t i = 0; i < candidateTrees_.size(); ++i) base::HuffRestoreStats(*candidateTrees_[i], counted[i], 0);
    }
    ok = ok && BuildTrees(candidateTrees_, candidateCosts, candidateBlock, candidateSizes, nullptr);
    uint64_t after = candidateBlock.size();
    MoxFile* words = recount ? symbols_ : candidate;
    MoxFileFlush(words, 0);
    MoxFileSetPos(words, 0);
    SymbolTuner measure(BlockCount(), version, candidateCosts);
    for (size_t i = 0; i < frameTypes_.size() && ok; ++i) {
      ok = GetRecord(words, record);
      after += RecordBytes(record.chunks.size(), measure.Bits(record.words));
    }
    ok = ok && words->writeError == 0;
    if (!ok || after >= current) {
      if (candidate != nullptr) MoxFileClose(candidate);
      if (!ok) return false;
      continue;
    }
    if (!recount) {
      MoxFileClose(symbols_);
      symbols_ = candidate;
      symbolFile_ = std::move(candidateFile);
    }
    options_.version = version;
    std::swap(trees_, candidateTrees_);
    std::swap(costs, candidateCosts);
    block.swap(candidateBlock);
    sizes = candidateSizes;
    current = after;
  }
  return true;
}

bool QuarnWriter::WriteFile() {
  const uint32_t total = static_cast<uint32_t>(frameTypes_.size());
  std::vector<uint8_t> trees;
  std::array<uint32_t, 4> treeSizes{};
  if (!TuneSymbols(trees, treeSizes)) return false;

  // The coded frames are read back from the start of their file.
  MoxFileFlush(symbols_, 0);
  if (symbols_->writeError != 0) return false;
  MoxFileSetPos(symbols_, 0);
  platform::OutputFile output;
  if (!output.Begin(path_, options_.nameLookup)) return false;
  MoxFile* out = RecordFor(output, path_, kFileBuffer);
  if (out == nullptr) return false;

  // Header and frame sizes are written last, once the sizes are known.
  const std::vector<uint8_t> zeros(kHeaderSize + 4 * size_t{total}, 0);
  MoxFilePut(out, zeros.data(), static_cast<uint32_t>(zeros.size()));
  MoxFilePut(out, frameTypes_.data(), total);
  MoxFilePut(out, trees.data(), static_cast<uint32_t>(trees.size()));

  for (HuffEncoder* t : trees_) HuffSetOutput(t, out);
  const uint32_t blocks = BlockCount();
  std::vector<uint32_t> sizes(total);
  FrameRecord record;
  bool ok = true;
  for (uint32_t i = 0; i < total && ok; ++i) {
    if (options_.stopRequested && options_.stopRequested()) {
      ok = false;
      break;
    }
    ok = GetRecord(symbols_, record);
    if (!ok) break;

    const uint64_t start = MoxFileGetPos(out);
    MoxFilePut(out, record.chunks.data(), static_cast<uint32_t>(record.chunks.size()));
    RestartCaches(trees_);
    CodeVisitor codes{trees_, out};
    ok = WalkSymbols(record.words, blocks, options_.version, codes);
    MoxFileByteAlign(out);
    uint64_t length = MoxFileGetPos(out) - start;
    // Every frame has a video stream; the record is padded to a multiple of 4.
    const uint64_t padded = std::max<uint64_t>(4, (length + 3) / 4 * 4);
    for (; length < padded; ++length) MoxFilePut8(out, 0);
    if (padded > 0xFFFFFFFCu) ok = false;
    sizes[i] = static_cast<uint32_t>(padded);
  }

  FileHeader header{};
  std::memcpy(header.signature, options_.version == Version::V4 ? "QRN4" : "QRN2", 4);
  header.width = options_.width;
  header.height = options_.height;
  header.frameCount = frameCount_;
  header.frameRate = options_.frameRate;
  header.fileFlags = (options_.ringFrame ? uint32_t{kFileRingFrame} : 0u) | options_.displayFlags;
  for (int k = 0; k < kTrackCount; ++k) {
    header.trackMaxSize[k] = tracks_[static_cast<size_t>(k)].largestChunk;
    header.trackFormat[k] = options_.trackFormat[static_cast<size_t>(k)];
  }
  header.treesSize = static_cast<uint32_t>(trees.size());
  header.patternTreeSize = treeSizes[kPatternTree];
  header.colourTreeSize = treeSizes[kPairTree];
  header.fullTreeSize = treeSizes[kFullTree];
  header.typeTreeSize = treeSizes[kTypeTree];
  MoxFileSetPos(out, 0);
  MoxFilePut(out, &header, kHeaderSize);
  MoxFilePut(out, sizes.data(), 4 * total);
  MoxFileFlush(out, 0);
  ok = ok && out->writeError == 0;
  MoxFileClose(out);
  // A stop asked for at the last moment still leaves the earlier output in place.
  if (options_.stopRequested && options_.stopRequested()) return false;
  return ok && output.Commit();
}

bool QuarnWriter::Close() {
  if (closed_) return !failed_;
  bool ok = !failed_;
  if (ok && havePending_) ok = FinishFrame(true);
  if (ok && options_.ringFrame && frameCount_ > 0) ok = AddRingFrame();
  if (ok && options_.ringFrame && frameCount_ == 0) options_.ringFrame = false;
  ok = ok && symbols_->writeError == 0 && WriteFile();
  if (!ok) {
    Abandon();
    return false;
  }
  MoxFileClose(symbols_);
  symbols_ = nullptr;
  symbolFile_->Remove();
  closed_ = true;
  return true;
}

}  // namespace quarn
