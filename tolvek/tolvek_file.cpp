// Opening and walking Tolvek files.
#include "tolvek/tolvek_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>

#include "tolvek/tolvek_source.h"
#include "vocabulary/little_endian.h"

namespace tolvek {

namespace {

// Guards both process-wide registrations below, which each open reads.
std::mutex registrationMutex;
InputHook registeredHook;
// Starts as the single identifier 0, the same list an open without kOpenKeepTracks leaves.
std::vector<uint32_t> registeredTracks{0};

// Sound of one frame of one track: 16 MiB holds over a minute of 16-bit stereo at 48 kHz.
constexpr uint64_t kLargestTrackBuffer = uint64_t{1} << 24;

// Little-endian 32-bit word at offset; the caller must ensure four bytes lie there.
uint32_t Word(std::span<const uint8_t> bytes, size_t offset) {
  return base::LoadLe32(bytes.data() + offset);
}

// Width and height shown for a stored size under a scaling mode.
void Displayed(uint32_t mode, uint32_t width, uint32_t height, uint32_t& shownWidth, uint32_t& shownHeight) {
  shownWidth = width;
  shownHeight = height;
  // Modes 1, 2, 4 and 5 double the height, and modes 3, 4 and 5 double the width, so 320 by 120
  // under mode 4 shows as 640 by 240; other modes keep the stored size.
  if (mode == 1 || mode == 2 || mode == 4 || mode == 5) shownHeight = height * 2;
  if (mode == 3 || mode == 4 || mode == 5) shownWidth = width * 2;
}

}  // namespace

void RegisterInputHook(const InputHook& hook) {
  std::lock_guard lock(registrationMutex);
  registeredHook = hook;
}

void RegisterTracks(std::span<const uint32_t> identifiers) {
  std::lock_guard lock(registrationMutex);
  registeredTracks.assign(identifiers.begin(), identifiers.end());
}

std::vector<uint32_t> RegisteredTracks() {
  std::lock_guard lock(registrationMutex);
  return registeredTracks;
}

TrackFormat DescribeTrackFormat(uint32_t word) {
  TrackFormat format;
  format.rate = word & 0xFFFF;
  format.bits = (word & (1u << 30)) ? 16 : 8;
  format.channels = (word & (1u << 29)) ? 2 : 1;
  format.sound = (word & ((1u << 28) | (1u << 31))) != 0;
  format.dct = (word & (1u << 28)) != 0 && (word & (1u << 31)) == 0;
  return format;
}

uint32_t FrameDuration(uint32_t numerator, uint32_t denominator) {
  if (numerator == 0) return 0;
  // The rate is numerator/denominator frames per second, so 30/1 gives 100000 / 30 = 3333 units of
  // 10 µs. The 64-bit product cannot overflow, and the result is capped at UINT32_MAX.
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{100000} * denominator / numerator, UINT32_MAX));
}

uint32_t RoundedRate(uint32_t numerator, uint32_t denominator) {
  if (denominator == 0) return 1;
  // Rounds to the nearest whole rate: 30000/1001 gives (30000 + 500) / 1001 = 30.
  return std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{numerator} + denominator / 2) / denominator));
}

File::File(std::unique_ptr<Source> source) : source_(std::move(source)) {}
File::~File() = default;

std::unique_ptr<File> File::OpenName(std::string_view name, uint32_t flags, std::string& error,
                                     platform::NameLookup lookup) {
  // Open then gets no source and finds one only through the hook, so kOpenFromMemory without
  // kOpenThroughHook ends in kErrorOpening.
  if (flags & (kOpenFromMemory | kOpenThroughHook)) {
    // The name is only a label: the bytes come from elsewhere.
    return Open(nullptr, flags, error);
  }
  const platform::FileHandle file = platform::OpenExistingFile(name, platform::FileAccess::Read, lookup);
  if (file == platform::kNoFile) {
    // Resets the track list as Open would, so a failed open leaves the same registrations behind.
    if (!(flags & kOpenKeepTracks)) RegisterTracks(std::array<uint32_t, 1>{0});
    error = kErrorOpening;
    return nullptr;
  }
  return OpenHandle(file, flags, error);
}

std::unique_ptr<File> File::OpenHandle(platform::FileHandle file, uint32_t flags, std::string& error) {
  return Open(HandleSource(file), flags & ~kOpenFromMemory, error);
}

std::unique_ptr<File> File::OpenMemory(std::span<const uint8_t> bytes, uint32_t flags, std::string& error) {
  return Open(MemorySource(bytes), flags | kOpenFromMemory, error);
}

std::unique_ptr<File> File::Open(std::unique_ptr<Source> source, uint32_t flags, std::string& error) {
  // 1. The track list: the one registered for this open, or identifier 0.
  if (!(flags & kOpenKeepTracks)) RegisterTracks(std::array<uint32_t, 1>{0});
  const std::vector<uint32_t> wanted = RegisteredTracks();
  if (!source && (flags & kOpenThroughHook)) {
    InputHook hook;
    {
      std::lock_guard lock(registrationMutex);
      // The hook is copied under the lock so a concurrent registration cannot change it mid-copy.
      hook = registeredHook;
    }
    if (hook.read) source = HookSource(hook);
  }
  if (!source) {
    error = kErrorOpening;
    return nullptr;
  }
  // The nothrow new returns null instead of throwing; the vectors filled below can still throw
  // bad_alloc. On every failure path the file, and the source it owns, is destroyed.
  std::unique_ptr<File> file(new (std::nothrow) File(std::move(source)));
  if (!file) {
    error = kErrorMemory;
    return nullptr;
  }
  try {
    if (!file->ReadHeader(flags, error)) return nullptr;
    file->OpenTracks(wanted);
    file->ReadFrame();
  } catch (const std::bad_alloc&) {
    error = kErrorMemory;
    return nullptr;
  }
  return file;
}

bool File::ReadHeader(uint32_t flags, std::string& error) {
  // 2-3. The header and its signature.
  std::array<uint8_t, kHeaderBytes> header{};
  const size_t got = source_->Read(0, header.data(), header.size());
  if (got == 0) {
    error = kErrorOpening;
    return false;
  }
  // A header that is short, does not begin with TVK, or lacks a revision letter from f to i is not
  // a Tolvek file; a read of nothing at all is an opening error instead.
  if (got < header.size() || std::memcmp(header.data(), "TVK", 3) != 0 || header[3] < 'f' || header[3] > 'i') {
    error = kErrorNotTolvek;
    return false;
  }
  revision_ = static_cast<char>(header[3]);
  frames_ = Word(header, 8);
  if (frames_ == 0) {
    error = kErrorNoFrames;
    return false;
  }
  largestFrame_ = Word(header, 12);
  indexed_ = Word(header, 16);
  storedWidth_ = Word(header, 20);
  storedHeight_ = Word(header, 24);
  rateNumerator_ = Word(header, 28);
  rateDenominator_ = Word(header, 32);
  pictureFlags_ = Word(header, 36);
  const uint32_t tracks = Word(header, 40);

  // 4. The displayed size: the open flags' scaling mode replaces the file's.
  const uint32_t forced = (flags & kScalingMask) >> kScalingShift;
  // A forced mode of 7 selects the stored size (mode 0); any other nonzero forced mode is used as
  // given; 0 keeps the mode from the file's picture flags.
  scaling_ = forced == kScalingStored ? 0 : forced != 0 ? forced : (pictureFlags_ & kScalingMask) >> kScalingShift;
  Displayed(scaling_, storedWidth_, storedHeight_, width_, height_);

  // 5. The track tables and the index, all of which must lie inside the source.
  const uint64_t size = source_->Size();
  // Three words per track and one index entry more than the indexed frames, all checked against
  // the source size before allocating: 2 tracks and 100 frames need 44 + 24 + 404 = 472 bytes.
  const uint64_t tableBytes = uint64_t{tracks} * 12;
  const uint64_t indexBytes = (uint64_t{indexed_} + 1) * 4;
  if (kHeaderBytes + tableBytes + indexBytes > size) {
    error = kErrorHeader;
    return false;
  }
  std::vector<uint8_t> tables(static_cast<size_t>(tableBytes + indexBytes));
  if (source_->Read(kHeaderBytes, tables.data(), tables.size()) != tables.size()) {
    error = kErrorHeader;
    return false;
  }
  largestPackets_.resize(tracks);
  formats_.resize(tracks);
  identifiers_.resize(tracks);
  for (uint32_t t = 0; t < tracks; ++t) {
    // The largest-packet, format and identifier tables lie one after another, each one word per
    // track.
    largestPackets_[t] = Word(tables, t * 4);
    formats_[t] = Word(tables, (uint64_t{tracks} + t) * 4);
    identifiers_[t] = Word(tables, (uint64_t{tracks} * 2 + t) * 4);
  }
  index_.resize(indexed_ + size_t{1});
  // Each index entry is a frame's start offset with bit 0 as its key-frame flag; entry i + 1 ends
  // frame i.
  for (size_t i = 0; i < index_.size(); ++i) index_[i] = Word(tables, static_cast<size_t>(tableBytes) + i * 4);
  return true;
}

void File::OpenTracks(const std::vector<uint32_t>& wanted) {
  // 6. Every track whose identifier is listed, once, in the tables' order of the list.
  std::vector<bool> taken(identifiers_.size(), false);
  for (uint32_t identifier : wanted) {
    for (uint32_t t = 0; t < identifiers_.size(); ++t) {
      // Each wanted identifier scans the whole table, so every sound track sharing it opens. Taken
      // stops a repeated identifier from opening one track twice.
      if (taken[t] || identifiers_[t] != identifier) continue;
      const TrackFormat format = DescribeTrackFormat(formats_[t]);
      if (!format.sound) continue;
      SoundTrack track;
      track.position = t;
      track.identifier = identifier;
      track.rate = format.rate;
      track.bits = format.bits;
      track.channels = format.channels;
      track.dct = format.dct;
      // The table's size rounded up to 256 bytes, within what one frame's sound can sensibly be
      // (a table that claims gigabytes must not make them be allocated).
      const uint64_t rounded = (uint64_t{largestPackets_[t]} + 255) / 256 * 256;
      // A largest packet of 1000 gives 1024, 0 gives 256, and anything above 16 MiB is held to 16
      // MiB.
      track.bufferSize = static_cast<uint32_t>(std::clamp<uint64_t>(rounded, 256, kLargestTrackBuffer));
      track.decoder = quarn::TransformDecoder::Create(format.rate, format.channels, format.dct);
      if (!track.decoder) continue;  // a track that cannot be decoded is dropped
      taken[t] = true;
      tracks_.push_back(std::move(track));
    }
  }
}

SoundTrack* File::OpenSoundTrack(uint32_t position) {
  for (SoundTrack& track : tracks_) {
    if (track.position == position) return &track;
  }
  return nullptr;
}

bool File::KeyFrame() const { return current_ < index_.size() && (index_[current_] & 1) != 0; }

void File::ReadFrame() {
  frame_.clear();
  damaged_ = false;
  if (current_ + size_t{1} >= index_.size()) {
    damaged_ = true;  // a frame the index does not cover
    return;
  }
  const uint64_t start = index_[current_] & ~1u;
  const uint64_t end = index_[current_ + 1] & ~1u;
  // An end before the start or past the source leaves the frame empty and damaged; a short read
  // keeps the bytes it got.
  if (end < start || end > source_->Size()) {
    damaged_ = true;
    return;
  }
  frame_.resize(static_cast<size_t>(end - start));
  const size_t got = source_->Read(start, frame_.data(), frame_.size());
  if (got != frame_.size()) {
    frame_.resize(got);
    damaged_ = true;
  }
}

bool File::NextFrame() {
  // The header's frame count may exceed what the index covers; ReadFrame marks those frames
  // damaged.
  if (current_ + 1 >= frames_) return false;
  ++current_;
  ReadFrame();
  return true;
}

void File::Rewind() {
  for (SoundTrack& track : tracks_) {
    track.decoder = quarn::TransformDecoder::Create(track.rate, track.channels, track.dct);
  }
  // Rereads frame 0 when coming from another frame, or when the current frame is empty, as after a
  // damaged read.
  if (current_ != 0 || frame_.empty()) {
    current_ = 0;
    ReadFrame();
  }
}

std::span<const uint8_t> File::Packet(uint32_t position) const {
  size_t offset = 0;
  for (uint32_t t = 0; t < identifiers_.size(); ++t) {
    // Each track's packet is a 4-byte length followed by its bytes, in table order; a frame that
    // ends before a length word yields no packet.
    if (offset + 4 > frame_.size()) return {};
    const uint32_t length = Word(frame_, offset);
    offset += 4;
    const size_t available = frame_.size() - offset;
    if (t == position) {
      if (length == 0) return {};
      // The requested packet is clipped to the frame's end, while an earlier packet that overruns
      // the frame yields nothing.
      return std::span<const uint8_t>(frame_).subspan(offset, std::min<size_t>(length, available));
    }
    if (length > available) return {};
    offset += length;
  }
  return {};
}

std::span<const uint8_t> File::PictureBytes() const {
  size_t offset = 0;
  for (uint32_t t = 0; t < identifiers_.size(); ++t) {
    if (offset + 4 > frame_.size()) return {};
    const uint32_t length = Word(frame_, offset);
    if (length > frame_.size() - offset - 4) return {};
    offset += 4 + length;
  }
  // Whatever follows the last track's packet is the picture; any overrunning length gives an empty
  // picture.
  return std::span<const uint8_t>(frame_).subspan(offset);
}

size_t File::DecodeSound(SoundTrack& track, std::span<uint8_t> destination) {
  const std::span<const uint8_t> packet = Packet(track.position);
  if (packet.size() < 4 || !track.decoder) return 0;
  // Each packet starts with the number of decoded bytes it should yield.
  const uint32_t wanted = Word(packet, 0);
  const std::span<const uint8_t> stream = packet.subspan(4);
  // 16-bit samples are what the decoder makes; an 8-bit track keeps one byte of each.
  const size_t perOutput = track.bits == 16 ? 1 : 2;
  // 8-bit output takes two decoder bytes per output byte, so a 100-byte destination allows up to
  // 200 decoded bytes.
  const size_t limit = std::min<size_t>(wanted, destination.size() * perOutput);
  size_t produced = 0;
  size_t offset = 0;
  while (produced < limit) {
    size_t next = 0;
    const std::span<const uint8_t> block = track.decoder->DecodeBlock(stream, offset, &next);
    if (block.empty()) break;
    const size_t take = std::min(block.size(), limit - produced);
    if (track.bits == 16) {
      std::memcpy(destination.data() + produced, block.data(), take);
    } else {
      for (size_t i = 0; i + 1 < take; i += 2) {
        // The high byte of each little-endian signed sample, plus 128, is the unsigned 8-bit
        // sample: 0x80 becomes 0x00 and 0x7F becomes 0xFF.
        destination[(produced + i) / 2] = static_cast<uint8_t>(block[i + 1] + 128);
      }
    }
    produced += take;
    // A decoder that does not move forward ends the loop instead of decoding the same block again.
    if (next <= offset) break;
    offset = next;
  }
  // Produced counts decoder bytes; an 8-bit track wrote half as many.
  return track.bits == 16 ? produced : produced / 2;
}

}  // namespace tolvek
