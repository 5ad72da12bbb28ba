// Reading an AVI file's layout. Sizes in the file are never trusted: every list is cut to its
// parent and to the file, every walk advances by at least a chunk header, and every index
// entry must point inside the file. Entries come only from bytes of the file, and one index
// chunk is read once however often the super index names it.
#include "sound/avi_container.h"

#include <algorithm>
#include <set>

#include "sound/avi_format.h"
#include "vocabulary/little_endian.h"

namespace avi {

namespace {

namespace f = ::avi;

// Record lists nested deeper than this are skipped by Scan, which bounds its recursion on a file
// whose "rec " lists nest without end.
constexpr int kMaxListDepth = 4;
// Index entries are read in blocks of this many, so a damaged entry count claiming millions of
// entries needs only one block of memory at a time.
constexpr size_t kEntryBlock = 4096;  // index entries read at a time

// RIFF chunk data is padded to an even length: a size of 5 takes 6 bytes, 6 takes 6. The result is
// 64-bit, so a size of 0xFFFFFFFF plus its pad does not wrap.
uint64_t Padded(uint32_t size) { return uint64_t{size} + (size & 1); }

}  // namespace

// Returns how many bytes it got, 0 for an offset at or past the end. It reads in pieces of at most
// 2^30 bytes to fit MoxFileGet's 32-bit count and stops at the first short read. Bytes not read
// keep their earlier values, which is why callers zero their arrays or compare the count.
size_t Container::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
  if (offset >= fileSize_) return 0;
  MoxFileSetPos(file_.get(), offset);
  size_t got = 0;
  while (got < bytes.size()) {
    const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(bytes.size() - got, 1u << 30));
    const uint32_t n = MoxFileGet(file_.get(), bytes.data() + got, piece);
    got += n;
    if (n < piece) break;
  }
  return got;
}

// True only when the whole chunk was read; on a short read `bytes` keeps the chunk's full size,
// with its tail not filled from the file.
bool Container::Read(const ChunkRef& chunk, std::vector<uint8_t>& bytes) {
  bytes.resize(chunk.size);
  return ReadAt(chunk.offset, bytes) == chunk.size;
}

// `n` counts matches from 0: with n = 1 the first stream of `type` is passed over and the second
// one's index is returned; -1 when there are fewer.
int Container::FindStream(uint32_t type, uint32_t n) const {
  for (size_t i = 0; i < streams_.size(); ++i) {
    if (streams_[i].type == type && n-- == 0) return static_cast<int>(i);
  }
  return -1;
}

bool Container::Open(mox::FilePtr file, std::string& error) {
  error.clear();
  file_ = std::move(file);
  if (!file_) return false;
  fileSize_ = MoxFileSize(file_.get());
  uint8_t head[12];
  if (ReadAt(0, head) != sizeof head || base::LoadLe32(head) != f::kRiff || base::LoadLe32(head + 8) != f::kAvi) {
    return false;  // not an AVI file
  }
  // A first part claiming less than its headers is taken to run to the end of the file.
  uint64_t firstEnd = 8 + Padded(base::LoadLe32(head + 4));
  // A declared size of 0 gives firstEnd 8, below the 24 bytes of the RIFF header plus one chunk
  // header, so the whole file is walked instead.
  if (firstEnd < 24 || firstEnd > fileSize_) firstEnd = fileSize_;

  bool haveHeaders = false;
  // Each pass walks one part's chunks and then looks for the next part right after it; partEnd is
  // always at least 8 past part, so the walk moves on.
  for (uint64_t part = 0, partEnd = firstEnd; part + 12 <= fileSize_;) {
    for (uint64_t pos = part + 12; pos + 8 <= partEnd;) {
      uint8_t chunk[12] = {};
      ReadAt(pos, chunk);
      const uint32_t id = base::LoadLe32(chunk);
      const uint32_t size = base::LoadLe32(chunk + 4);
      const uint64_t end = std::min(pos + 8 + Padded(size), partEnd);
      const uint32_t listType = base::LoadLe32(chunk + 8);
      // Only the first part's first "hdrl" list is read; later ones are passed over.
      if (id == f::kList && listType == f::kHeaderList && !haveHeaders && part == 0) {
        haveHeaders = true;
        ReadHeaders({pos + 12, end});
      } else if (id == f::kList && listType == f::kMovieList) {
        // The span starts at the list's type code, which Scan skips and FromOldIndex takes as its
        // origin.
        movies_.push_back({pos + 8, end});
      } else if (id == f::kOldIndex && part == 0) {
        oldIndex_ = {pos + 8, std::min(pos + 8 + uint64_t{size}, partEnd)};
      }
      // The step is at least 8 bytes, so even a run of zero sizes ends the walk.
      pos = pos + 8 + Padded(size);
    }
    // Further parts: "RIFF" lists of type "AVIX", one after another.
    part = partEnd;
    uint8_t next[12];
    if (ReadAt(part, next) != sizeof next || base::LoadLe32(next) != f::kRiff ||
        base::LoadLe32(next + 8) != f::kAviExtension) {
      break;
    }
    // A part whose declared size runs past the file is cut to the file's end.
    partEnd = std::min(part + 8 + Padded(base::LoadLe32(next + 4)), fileSize_);
  }
  if (!haveHeaders || streams_.empty()) {
    error = "AVI file without stream headers";
    return false;
  }

  // Chunk lists: a stream's OpenDML index where it has one (except for a video stream with
  // palette changes, whose "pc" chunks only the old index and the lists themselves show); the
  // old index when the file has a single part; otherwise the "movi" lists themselves.
  std::vector<bool> wanted(streams_.size(), false);
  // A palette-changing video stream never calls FromOdmlIndex, so its chunks come only from the
  // old index or the lists.
  for (size_t s = 0; s < streams_.size(); ++s) {
    const bool paletteChanges = streams_[s].type == f::kVideoType && (streams_[s].flags & f::kPaletteChanges) != 0;
    if (paletteChanges || !FromOdmlIndex(s)) wanted[s] = true;
  }
  // filling_ gates Add: only streams marked here take chunks from the old index or the scan.
  filling_ = wanted;
  if (std::find(wanted.begin(), wanted.end(), true) != wanted.end() && movies_.size() == 1 &&
      oldIndex_.end > oldIndex_.start) {
    FromOldIndex();
    // Streams the old index filled are not scanned again, so their chunks are not added twice.
    for (size_t s = 0; s < streams_.size(); ++s) filling_[s] = wanted[s] && chunks_[s].empty();
  }
  for (const Span& movie : movies_) {
    // filling_ does not change during the scan, so this either skips every list or lets all of
    // them be scanned.
    if (std::find(filling_.begin(), filling_.end(), true) == filling_.end()) break;
    Scan(movie, 0);
  }
  filling_.clear();
  return true;
}

void Container::ReadHeaders(Span list) {
  for (uint64_t pos = list.start; pos + 8 <= list.end;) {
    uint8_t chunk[12] = {};
    ReadAt(pos, chunk);
    const uint32_t id = base::LoadLe32(chunk);
    const uint32_t size = base::LoadLe32(chunk + 4);
    const uint64_t end = std::min(pos + 8 + Padded(size), list.end);
    if (id == f::kMainHeader) {
      uint8_t main[f::kMainHeaderBytes] = {};
      // Only the bytes the chunk holds are read; a short "avih" leaves the remaining fields zero.
      ReadAt(pos + 8, std::span(main).first(std::min<size_t>(sizeof main, end - pos - 8)));
      microsecondsPerFrame_ = base::LoadLe32(main);
      width_ = static_cast<int32_t>(base::LoadLe32(main + 32));
      height_ = static_cast<int32_t>(base::LoadLe32(main + 36));
    } else if (id == f::kList && base::LoadLe32(chunk + 8) == f::kStreamList && streams_.size() < kMaxStreams) {
      ReadStreamList({pos + 12, end});
    }
    pos = pos + 8 + Padded(size);
  }
}

// Every "strl" list adds one stream, with default fields where its headers are missing; streams_,
// superIndexes_ and chunks_ grow together so one index serves all three.
void Container::ReadStreamList(Span list) {
  StreamInfo info;
  std::vector<uint64_t> indexes;
  for (uint64_t pos = list.start; pos + 8 <= list.end;) {
    uint8_t chunk[8];
    ReadAt(pos, chunk);
    const uint32_t id = base::LoadLe32(chunk);
    const uint32_t size = base::LoadLe32(chunk + 4);
    // The size is cut to what remains of the list, so no read passes the list's end.
    const uint64_t available = std::min(uint64_t{size}, list.end - pos - 8);
    if (id == f::kStreamHeader) {
      uint8_t h[f::kStreamHeaderBytes] = {};
      ReadAt(pos + 8, std::span(h).first(std::min<size_t>(sizeof h, available)));
      info.type = base::LoadLe32(h);
      info.handler = base::LoadLe32(h + 4);
      info.flags = base::LoadLe32(h + 8);
      info.initialFrames = base::LoadLe32(h + 16);
      info.scale = base::LoadLe32(h + 20);
      info.rate = base::LoadLe32(h + 24);
      info.start = base::LoadLe32(h + 28);
      info.length = base::LoadLe32(h + 32);
      info.sampleSize = base::LoadLe32(h + 44);
    } else if (id == f::kStreamFormat) {
      info.format.resize(static_cast<size_t>(std::min<uint64_t>(available, kMaxFormatBytes)));
      // The format is first capped at kMaxFormatBytes, then shrunk to the bytes actually read.
      info.format.resize(ReadAt(pos + 8, info.format));
    } else if (id == f::kSuperIndex && available >= f::kIndexHeaderBytes) {
      uint8_t h[f::kIndexHeaderBytes];
      ReadAt(pos + 8, h);
      const uint16_t longsPerEntry = base::LoadLe16(h);
      if (longsPerEntry == 4 && h[3] == f::kIndexOfIndexes) {
        // The entry count is the smaller of the one claimed and the whole 16-byte entries the
        // chunk holds.
        const uint64_t count = std::min<uint64_t>(base::LoadLe32(h + 4), (available - f::kIndexHeaderBytes) / 16);
        std::vector<uint8_t> entries(static_cast<size_t>(count) * 16);
        entries.resize(ReadAt(pos + 8 + f::kIndexHeaderBytes, entries) / 16 * 16);
        for (size_t i = 0; i < entries.size(); i += 16) {
          // Each entry's offset is two 32-bit halves: low 0x10 with high 1 gives 0x1_0000_0010.
          // Zero offsets are skipped.
          const uint64_t at = base::LoadLe32(entries.data() + i) | uint64_t{base::LoadLe32(entries.data() + i + 4)} << 32;
          if (at != 0) indexes.push_back(at);
        }
      }
    }
    pos = pos + 8 + Padded(size);
  }
  streams_.push_back(std::move(info));
  superIndexes_.push_back(std::move(indexes));
  chunks_.emplace_back();
}

bool Container::FromOdmlIndex(size_t stream) {
  std::set<uint64_t> seen;
  // However the index is damaged, no more entries than chunk headers fit in the file.
  const uint64_t limit = fileSize_ / 8 + 1;
  std::vector<ChunkRef>& out = chunks_[stream];
  for (const uint64_t at : superIndexes_[stream]) {
    // `seen` makes an index chunk named several times by the super index be read only once.
    if (!seen.insert(at).second || at >= fileSize_) continue;
    uint8_t h[8 + f::kIndexHeaderBytes + 8];
    if (ReadAt(at, h) != sizeof h) continue;
    const uint64_t chunkEnd = std::min(at + 8 + uint64_t{base::LoadLe32(h + 4)}, fileSize_);
    const uint16_t longsPerEntry = base::LoadLe16(h + 8);
    if (longsPerEntry != 2 || h[11] != f::kIndexOfChunks) continue;
    const uint64_t baseOffset = base::LoadLe32(h + 20) | uint64_t{base::LoadLe32(h + 24)} << 32;
    const uint64_t first = at + 32;
    if (chunkEnd < first) continue;
    // The count is cut to the entries that fit between the header and the chunk's end.
    uint64_t count = std::min<uint64_t>(base::LoadLe32(h + 12), (chunkEnd - first) / 8);
    std::vector<uint8_t> block;
    for (uint64_t done = 0; done < count && out.size() < limit;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(count - done, kEntryBlock));
      block.resize(n * 8);
      if (ReadAt(first + done * 8, block) != block.size()) break;
      for (size_t i = 0; i < n; ++i) {
        // Entry offsets count from the index's base offset and point at the data itself; the size
        // keeps only the bits left after clearing kNotKeyFrame.
        const uint64_t offset = baseOffset + base::LoadLe32(block.data() + i * 8);
        const uint32_t size = base::LoadLe32(block.data() + i * 8 + 4) & ~f::kNotKeyFrame;
        // Written as a subtraction so offset plus size cannot wrap; only entries lying wholly
        // inside the file are kept.
        if (offset <= fileSize_ && size <= fileSize_ - offset) out.push_back({offset, size, false});
      }
      done += n;
    }
  }
  // True when the stream got any entries, so Open scans only streams the index left empty.
  return !out.empty();
}

void Container::FromOldIndex() {
  const uint64_t movie = movies_.front().start;
  // A trailing partial entry is dropped by the division.
  const uint64_t count = (oldIndex_.end - oldIndex_.start) / f::kOldIndexEntryBytes;
  // Offsets count from the "movi" code, or (in some writers' files) from the file's start:
  // the first entry that names a stream decides, by what lies where it points.
  uint64_t origin = movie;
  bool decided = false;
  std::vector<uint8_t> block;
  for (uint64_t done = 0; done < count;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count - done, kEntryBlock));
    block.resize(n * f::kOldIndexEntryBytes);
    if (ReadAt(oldIndex_.start + done * f::kOldIndexEntryBytes, block) != block.size()) break;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* e = block.data() + i * f::kOldIndexEntryBytes;
      const uint32_t id = base::LoadLe32(e);
      const uint32_t offset = base::LoadLe32(e + 8);
      const uint32_t size = base::LoadLe32(e + 12);
      const int stream = f::ChunkStream(id);
      if (stream < 0 || static_cast<size_t>(stream) >= streams_.size()) continue;
      if (!decided) {
        decided = true;
        uint8_t relative[4] = {}, absolute[4] = {};
        ReadAt(movie + offset, relative);
        ReadAt(offset, absolute);
        // With "movi" at 1000 and offset 4, the bytes at 1004 and at 4 are compared with the
        // entry's id; file-relative offsets are taken only when 1004 fails and 4 matches.
        if (base::LoadLe32(relative) != id && base::LoadLe32(absolute) == id) origin = 0;
      }
      // The offset names the chunk header; 8 more skips its id and size to reach the data.
      const uint64_t data = origin + offset + 8;
      if (data <= fileSize_ && size <= fileSize_ - data) Add(id, data, size);
    }
    done += n;
  }
}

void Container::Scan(Span list, int depth) {
  // The span starts at the list's type code ("movi" or "rec "), hence the 4-byte skip.
  for (uint64_t pos = list.start + 4; pos + 8 <= list.end;) {
    uint8_t chunk[12] = {};
    ReadAt(pos, chunk);
    const uint32_t id = base::LoadLe32(chunk);
    const uint32_t size = base::LoadLe32(chunk + 4);
    if (id == f::kList) {
      if (base::LoadLe32(chunk + 8) == f::kRecordList && depth < kMaxListDepth) {
        // The nested span is cut to the parent list, so a record cannot reach past it.
        Scan({pos + 8, std::min(pos + 8 + Padded(size), list.end)}, depth + 1);
      }
    } else if (pos + 8 <= fileSize_ && size <= fileSize_ - pos - 8) {
      Add(id, pos + 8, size);  // a chunk cut short by the file's end is lost
    }
    pos = pos + 8 + Padded(size);
  }
}

// Only streams still being filled take chunks. Video keeps "db" and "dc" chunks as frames and "pc"
// chunks marked as palette changes; audio keeps "wb"; any other kind is dropped.
void Container::Add(uint32_t id, uint64_t dataOffset, uint32_t size) {
  const int stream = f::ChunkStream(id);
  if (stream < 0 || static_cast<size_t>(stream) >= streams_.size() || !filling_[static_cast<size_t>(stream)]) return;
  const uint32_t kind = f::ChunkKind(id);
  const StreamInfo& info = streams_[static_cast<size_t>(stream)];
  if (info.type == f::kVideoType) {
    if (kind == f::Kind("db") || kind == f::Kind("dc")) {
      chunks_[static_cast<size_t>(stream)].push_back({dataOffset, size, false});
    } else if (kind == f::Kind("pc")) {
      chunks_[static_cast<size_t>(stream)].push_back({dataOffset, size, true});
    }
  } else if (info.type == f::kAudioType && kind == f::Kind("wb")) {
    chunks_[static_cast<size_t>(stream)].push_back({dataOffset, size, false});
  }
}

}  // namespace avi
