// MoxFile transfers: bytes, little-endian values, bit fields, alignment and lines.
//
// The single-value operations are called once per value by the codecs, so each has a fast path
// that touches only the buffer; everything else (state switches, refills, pending bits, the end
// of the file) goes to an out-of-line routine.
#include <moxutil.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/moxfile_state.h"
#include "platform/file.h"
#include "vocabulary/little_endian.h"

using namespace base::moxfile;

namespace {

// Read state, byte-aligned, and `count` bytes buffered.
inline bool CanTake(const MoxFile& file, uint32_t count) {
  return (static_cast<uint32_t>(file.writeState) | file.bitCount) == 0 &&
         file.bufferEnd - file.bufferPos >= count && file.handle != MOXFILE_CLOSED_HANDLE;
}

// Write state, byte-aligned, and room for `count` bytes.
inline bool CanStore(const MoxFile& file, uint32_t count) {
  return file.writeState != 0 && file.bitCount == 0 && file.buffer != nullptr &&
         file.bufferEnd - file.bufferPos >= count && file.handle != MOXFILE_CLOSED_HANDLE;
}

[[gnu::noinline, gnu::cold]] uint32_t GetLittleSlow(MoxFile* file, uint32_t count) {
  uint8_t bytes[4] = {};  // bytes past the end of the file read as zero
  MoxFileGet(file, bytes, count);
  return base::LoadLe(bytes, count);
}

[[gnu::noinline, gnu::cold]] void PutLittleSlow(MoxFile* file, uint32_t value, uint32_t count) {
  uint8_t bytes[4];
  base::StoreLe(bytes, value, count);
  MoxFilePut(file, bytes, count);
}

// The general bit reader: whole bytes through the byte readers, then 1-7 bits from the held
// byte and, when it has too few left, from one more byte.
[[gnu::noinline, gnu::cold]] uint32_t GetBitsSlow(MoxFile* file, uint32_t count) {
  if (!IsOpen(file) || count == 0) return 0;
  MoxFile& f = *file;
  EnsureReadState(f);
  uint32_t bits = ReduceBitCount(count);
  if (bits == 32) return MoxFileGet32(file);
  uint32_t result = 0;
  uint32_t shift = 0;
  if (bits >= 24) {
    result = GetLittleSlow(file, 3);
    shift = 24;
  } else if (bits >= 16) {
    result = MoxFileGet16(file);
    shift = 16;
  } else if (bits >= 8) {
    result = MoxFileGet8(file);
    shift = 8;
  }
  bits -= shift;
  if (bits == 0) return result;

  const uint32_t taken = f.bitCount;
  const uint32_t left = taken != 0 ? 8 - taken : 0;  // bits of the held byte not yet taken
  uint32_t value = 0;
  if (bits <= left) {
    value = (f.heldByte >> taken) & static_cast<uint32_t>(LowBits(bits));
    f.bitCount = (taken + bits) & 7;
  } else {
    value = left != 0 ? (f.heldByte & 0xFF) >> taken : 0;
    uint8_t next = 0;
    if (MoxFileGetNB(file, &next, 1) == 1) {
      f.heldByte = next;
      value |= (next & static_cast<uint32_t>(LowBits(bits - left))) << left;
      f.bitCount = bits - left;
    } else {
      f.bitCount = 0;  // at the end of the file: nothing is held any more
    }
  }
  return result | (value << shift);
}

[[gnu::noinline, gnu::cold]] void PutBitsSlow(MoxFile* file, uint32_t value, uint32_t count) {
  if (!IsOpen(file) || count == 0) return;
  MoxFile& f = *file;
  EnsureWriteState(f);
  uint32_t bits = ReduceBitCount(count);
  if (bits == 32) {
    MoxFilePut32(file, value);
    return;
  }
  if (bits >= 24) {
    PutLittleSlow(file, value, 3);
    value >>= 24;
    bits -= 24;
  } else if (bits >= 16) {
    MoxFilePut16(file, value);
    value >>= 16;
    bits -= 16;
  } else if (bits >= 8) {
    MoxFilePut8(file, value);
    value >>= 8;
    bits -= 8;
  }
  if (bits == 0) return;
  const uint32_t waiting = f.bitCount;
  uint32_t joined = (f.heldByte & static_cast<uint32_t>(LowBits(waiting))) |
                    ((value & static_cast<uint32_t>(LowBits(bits))) << waiting);
  if (waiting + bits >= 8) {
    const auto low = static_cast<uint8_t>(joined);
    MoxFilePutNB(file, &low, 1);
    joined >>= 8;
  }
  f.heldByte = joined & 0xFF;
  f.bitCount = (waiting + bits) & 7;
}

}  // namespace

extern "C" uint32_t MoxFileGetNB(MoxFile* file, void* destination, uint32_t count) {
  if (!IsOpen(file) || count == 0 || destination == nullptr) return 0;
  MoxFile& f = *file;
  EnsureReadState(f);
  EnsureBuffer(f);
  auto* out = static_cast<uint8_t*>(destination);
  uint32_t total = 0;
  for (;;) {
    const uint32_t take = std::min(f.bufferEnd - f.bufferPos, count - total);
    if (take != 0) {
      std::memcpy(out + total, f.buffer + f.bufferPos, take);
      f.bufferPos += take;
      total += take;
    }
    if (total == count) return total;
    const uint32_t remaining = count - total;
    // Measured against the buffer's capacity, not its last fill: after a short read at the
    // end of the file, small reads still go through the buffer.
    if (remaining < f.bufferSize) {
      const auto got = static_cast<uint32_t>(
          platform::ReadFileAt(f.handle, f.buffer, f.bufferSize, f.basePos));
      f.bufferEnd = got;
      f.bufferPos = 0;
      f.basePos += got;
      if (got == 0) return total;
    } else {
      const auto got =
          static_cast<uint32_t>(platform::ReadFileAt(f.handle, out + total, remaining, f.basePos));
      f.basePos += got;
      return total + got;
    }
  }
}

extern "C" uint32_t MoxFilePutNB(MoxFile* file, const void* source, uint32_t count) {
  if (!IsOpen(file) || count == 0 || source == nullptr) return 0;
  MoxFile& f = *file;
  EnsureWriteState(f);
  EnsureBuffer(f);
  const auto* in = static_cast<const uint8_t*>(source);
  uint32_t total = 0;
  for (;;) {
    const uint32_t room = f.bufferEnd - f.bufferPos;
    const uint32_t remaining = count - total;
    if (room != 0 && (f.bufferPos != 0 || remaining <= room)) {
      const uint32_t take = std::min(room, remaining);
      std::memcpy(f.buffer + f.bufferPos, in + total, take);
      f.bufferPos += take;
      total += take;
      if (total == count) return total;
    }
    if (f.bufferPos != 0) {
      f.basePos += WriteThrough(f, f.buffer, f.bufferPos, f.basePos);
      f.bufferPos = 0;
    }
    if (count - total < f.bufferEnd) continue;
    // Too large for the buffer: straight from the caller's memory.
    const uint32_t written = WriteThrough(f, in + total, count - total, f.basePos);
    f.basePos += written;
    return total + written;
  }
}

extern "C" uint32_t MoxFileGet(MoxFile* file, void* destination, uint32_t count) {
  if (!IsOpen(file) || count == 0 || destination == nullptr) return 0;
  MoxFile& f = *file;
  EnsureReadState(f);
  const uint32_t taken = f.bitCount;
  const uint32_t got = MoxFileGetNB(file, destination, count);
  if (taken == 0) return got;
  // Each byte delivered is the rest of the previous byte below the start of the next one.
  auto* bytes = static_cast<uint8_t*>(destination);
  uint32_t previous = f.heldByte & 0xFF;
  for (uint32_t i = 0; i < got; ++i) {
    const uint32_t next = bytes[i];
    bytes[i] = static_cast<uint8_t>((previous >> taken) | (next << (8 - taken)));
    previous = next;
  }
  f.heldByte = previous;
  if (got < count) {
    // The file ended: the rest of the held byte still arrives, padded with zeros, and the
    // cursor stands at the end.
    bytes[got] = static_cast<uint8_t>(previous >> taken);
    f.bitCount = 0;
  }
  return got;
}

extern "C" uint32_t MoxFilePut(MoxFile* file, const void* source, uint32_t count) {
  if (!IsOpen(file) || count == 0 || source == nullptr) return 0;
  MoxFile& f = *file;
  EnsureWriteState(f);
  const uint32_t waiting = f.bitCount;
  if (waiting == 0) return MoxFilePutNB(file, source, count);
  const auto* in = static_cast<const uint8_t*>(source);
  uint32_t held = f.heldByte & static_cast<uint32_t>(LowBits(waiting));
  uint8_t chunk[512];
  uint32_t total = 0;
  for (uint32_t done = 0; done < count;) {
    const uint32_t size = std::min<uint32_t>(sizeof(chunk), count - done);
    for (uint32_t i = 0; i < size; ++i) {
      const uint32_t joined = held | (uint32_t{in[done + i]} << waiting);
      chunk[i] = static_cast<uint8_t>(joined);
      held = joined >> 8;
    }
    total += MoxFilePutNB(file, chunk, size);
    done += size;
  }
  f.heldByte = held;
  return total;
}

extern "C" uint32_t MoxFileGet8(MoxFile* file) {
  if (file != nullptr && CanTake(*file, 1)) return file->buffer[file->bufferPos++];
  return GetLittleSlow(file, 1);
}

extern "C" uint32_t MoxFileGet16(MoxFile* file) {
  if (file != nullptr && CanTake(*file, 2)) {
    const uint32_t value = base::LoadLe(file->buffer + file->bufferPos, 2);
    file->bufferPos += 2;
    return value;
  }
  return GetLittleSlow(file, 2);
}

extern "C" uint32_t MoxFileGet32(MoxFile* file) {
  if (file != nullptr && CanTake(*file, 4)) {
    const uint32_t value = base::LoadLe(file->buffer + file->bufferPos, 4);
    file->bufferPos += 4;
    return value;
  }
  return GetLittleSlow(file, 4);
}

extern "C" void MoxFilePut8(MoxFile* file, uint32_t value) {
  if (file != nullptr && CanStore(*file, 1)) {
    file->buffer[file->bufferPos++] = static_cast<uint8_t>(value);
    return;
  }
  PutLittleSlow(file, value, 1);
}

extern "C" void MoxFilePut16(MoxFile* file, uint32_t value) {
  if (file != nullptr && CanStore(*file, 2)) {
    base::StoreLe(file->buffer + file->bufferPos, value, 2);
    file->bufferPos += 2;
    return;
  }
  PutLittleSlow(file, value, 2);
}

extern "C" void MoxFilePut32(MoxFile* file, uint32_t value) {
  if (file != nullptr && CanStore(*file, 4)) {
    base::StoreLe(file->buffer + file->bufferPos, value, 4);
    file->bufferPos += 4;
    return;
  }
  PutLittleSlow(file, value, 4);
}

// With four bytes buffered any field of 1-32 bits can be cut out of the held byte and one
// 32-bit load; the result and the cursor are those of the general reader.
extern "C" uint32_t MoxFileGetBits(MoxFile* file, uint32_t count) {
  if (file != nullptr && count != 0 && file->writeState == 0 &&
      file->bufferEnd - file->bufferPos >= 4 && file->handle != MOXFILE_CLOSED_HANDLE) {
    MoxFile& f = *file;
    const uint32_t bits = ReduceBitCount(count);
    const uint32_t taken = f.bitCount;
    const uint32_t left = taken != 0 ? 8 - taken : 0;
    const uint64_t stream = (uint64_t{f.heldByte & 0xFF} >> (taken & 7) & LowBits(left)) |
                            (uint64_t{base::LoadLe(f.buffer + f.bufferPos, 4)} << left);
    if (bits > left) {
      f.bufferPos += (bits - left + 7) >> 3;
      f.heldByte = f.buffer[f.bufferPos - 1];
    }
    f.bitCount = (taken + bits) & 7;
    return static_cast<uint32_t>(stream & LowBits(bits));
  }
  return GetBitsSlow(file, count);
}

// With room for four bytes the field joins the waiting bits and every completed byte is
// stored at once; the result is that of the general writer.
extern "C" void MoxFilePutBits(MoxFile* file, uint32_t value, uint32_t count) {
  if (file != nullptr && count != 0 && file->writeState != 0 && file->buffer != nullptr &&
      file->bufferEnd - file->bufferPos >= 4 && file->handle != MOXFILE_CLOSED_HANDLE) {
    MoxFile& f = *file;
    const uint32_t bits = ReduceBitCount(count);
    const uint32_t waiting = f.bitCount;
    const uint64_t joined = (f.heldByte & LowBits(waiting)) | ((value & LowBits(bits)) << waiting);
    const uint32_t total = waiting + bits;
    const uint32_t whole = total >> 3;
    base::StoreLe(f.buffer + f.bufferPos, static_cast<uint32_t>(joined), 4);
    f.bufferPos += whole;
    f.heldByte = static_cast<uint32_t>(joined >> (8 * whole)) & 0xFF;
    f.bitCount = total & 7;
    return;
  }
  PutBitsSlow(file, value, count);
}

extern "C" void MoxFileAlign(MoxFile* file, uint32_t alignment) {
  if (!IsOpen(file)) return;
  MoxFileByteAlign(file);
  if (alignment <= 1) return;
  const uint64_t position = LogicalPosition(*file);
  const uint64_t over = position % alignment;
  if (over == 0 || position > UINT64_MAX - (alignment - over)) return;
  const uint64_t target = position + (alignment - over);
  const uint64_t size = MoxFileSize(file);
  if (target <= size) {
    MoxFileSetPos(file, target);
    return;
  }
  MoxFileSetPos(file, size);
  static constexpr uint8_t kZeros[256] = {};
  for (uint64_t left = target - size; left != 0;) {
    const auto size32 = static_cast<uint32_t>(std::min<uint64_t>(left, sizeof(kZeros)));
    const uint32_t written = MoxFilePutNB(file, kZeros, size32);
    if (written == 0) return;  // the file refuses data; don't spin on it
    left -= written;
  }
}

extern "C" char* MoxFileGetLine(MoxFile* file, char* destination, uint32_t size) {
  if (destination == nullptr || size == 0) return destination;
  uint32_t length = 0;
  if (IsOpen(file) && size >= 2) {
    MoxFile& f = *file;
    while (length < size - 1 && MoxFileAtEnd(file) == 0) {
      uint8_t byte = 0;
      if (CanTake(f, 1)) {
        byte = f.buffer[f.bufferPos++];
      } else if (MoxFileGet(file, &byte, 1) != 1) {
        break;  // the file ended before its remembered size (it shrank meanwhile)
      }
      destination[length++] = static_cast<char>(byte);
      if (byte == '\n') break;
    }
    while (length != 0 && (destination[length - 1] == '\r' || destination[length - 1] == '\n')) {
      --length;
    }
  }
  destination[length] = '\0';
  return destination;
}
