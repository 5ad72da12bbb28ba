#pragma once
// Shared internals of the MoxFile family (base/moxfile*.cpp): the state rules every operation
// relies on. Not part of the public interface.
//
// The bit cursor is one position shared by both states: byte position plus the bit count. In
// read state a non-zero bit count means the held byte (the last byte read) is partly taken; in
// write state it means the held byte's low bits wait to be written. Switching state keeps that
// position, so reading and writing may alternate even in the middle of a byte.

#include <moxutil.h>

#include <cstdint>

namespace base::moxfile {

inline constexpr uint64_t kUnknownSize = UINT64_MAX;

inline bool IsOpen(const MoxFile* file) {
  return file != nullptr && file->handle != MOXFILE_CLOSED_HANDLE;
}

// What MoxFileGetPos reports: in read state a partly taken held byte has not been passed yet.
inline uint64_t LogicalPosition(const MoxFile& file) {
  if (file.writeState != 0) return file.basePos + file.bufferPos;
  return file.basePos - (file.bufferEnd - file.bufferPos) - (file.bitCount != 0 ? 1 : 0);
}

// Bit counts are taken modulo 32 with 0 meaning nothing: 33 reads one bit, 32 reads 32.
inline uint32_t ReduceBitCount(uint32_t count) { return ((count - 1) & 31) + 1; }

// The low `count` bits set, for counts 0-32.
inline uint64_t LowBits(uint32_t count) { return (uint64_t{1} << count) - 1; }

// True when a move to `position` would be served from the read buffer.
inline bool InReadBuffer(const MoxFile& file, uint64_t position) {
  return file.writeState == 0 && file.bufferPos < file.bufferEnd && position < file.basePos &&
         file.basePos - position <= file.bufferEnd;
}

// Allocates the buffer on first use; without memory the file goes on unbuffered.
void EnsureBuffer(MoxFile& file);

// Switch to read state (flushing what waits) or to write state (dropping read-ahead), keeping
// the logical position and the bit cursor.
void EnsureReadState(MoxFile& file);
void EnsureWriteState(MoxFile& file);

// Writes bytes at `offset` straight to the file; a short write sets the sticky error, and the
// remembered size follows the data actually written.
uint32_t WriteThrough(MoxFile& file, const uint8_t* source, uint32_t count, uint64_t offset);

// Asks the system for the size once per record.
uint64_t KnownSize(MoxFile& file);

}  // namespace base::moxfile
