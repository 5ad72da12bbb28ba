// The buffered bit-level file layer: documented cases, buffering rules, positions and lines.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/moxfile_fixture.h"

namespace moxfile_test {
namespace {

using MoxFileBasics = MoxFileTest;

// The three one-bit writes set bits 0, 1 and 2 to 1, 0 and 1, giving 0b101 = 0x05. The flush pads
// the rest of the byte with zeros and moves the position to byte 1.
TEST_F(MoxFileBasics, SingleBitsFlushToOneByte) {
  const std::string path = PathOf("bits");
  FilePtr file(MoxFileCreate(4096, path.c_str()));
  ASSERT_NE(file, nullptr);
  MoxFilePutBits(file.get(), 1, 1);
  MoxFilePutBits(file.get(), 0, 1);
  MoxFilePutBits(file.get(), 1, 1);
  EXPECT_EQ(MoxFileBitPos(file.get()), 3u);
  MoxFileFlush(file.get(), 0);
  EXPECT_EQ(ReadFile(path), Bytes{0x05});
  EXPECT_EQ(MoxFileGetPos(file.get()), 1u);
}

TEST_F(MoxFileBasics, FieldsAreLaidOutLowBitFirst) {
  const std::string path = PathOf("fields");
  FilePtr file(MoxFileCreate(4096, path.c_str()));
  // Each byte fills from bit 0 upward. 5 in 3 bits takes bits 0-2 and 3 in 5 bits takes bits 3-7,
  // so byte 0 is 0b00011101 = 0x1D.
  MoxFilePutBits(file.get(), 5, 3);
  MoxFilePutBits(file.get(), 3, 5);
  // The 20-bit field fills bytes 1-3 low byte first: 0x45, 0x23, then 0x01, whose upper four bits
  // are zero padding.
  MoxFilePutBits(file.get(), 0x12345, 20);
  file.reset();
  EXPECT_EQ(ReadFile(path), (Bytes{0x1D, 0x45, 0x23, 0x01}));

  file.reset(MoxFileOpen(4096, path.c_str(), MOXFILE_READ));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(MoxFileGetBits(file.get(), 3), 5u);
  EXPECT_EQ(MoxFileGetBits(file.get(), 5), 3u);
  // 74565 is the decimal form of 0x12345.
  EXPECT_EQ(MoxFileGetBits(file.get(), 20), 74565u);
}

TEST_F(MoxFileBasics, BitCountsAreTakenModulo32) {
  const std::string path = WriteFile("mod", {0xFF, 0x0F, 0xAA, 0x55, 0x12});
  FilePtr file(MoxFileOpen(4096, path.c_str(), MOXFILE_READ));
  EXPECT_EQ(MoxFileGetBits(file.get(), 0), 0u);
  EXPECT_EQ(MoxFileBitPos(file.get()), 0u);
  EXPECT_EQ(MoxFileGetPos(file.get()), 0u);
  // A count of 33 reduces to 1, and bit 0 of 0xFF is 1.
  EXPECT_EQ(MoxFileGetBits(file.get(), 33), 1u);  // one bit
  EXPECT_EQ(MoxFileBitPos(file.get()), 1u);
  // 39 reduces to 7, and bits 1-7 of 0xFF are all ones, which gives 0x7F.
  EXPECT_EQ(MoxFileGetBits(file.get(), 32 + 7), 0x7Fu);
  // The cursor is now at byte 1, so the 32 bits are 0x0F, 0xAA, 0x55 and 0x12, taken low byte
  // first.
  EXPECT_EQ(MoxFileGetBits(file.get(), 64), 0x1255AA0Fu);  // 64 means 32

  const std::string out = PathOf("mod-out");
  FilePtr writer(MoxFileCreate(4096, out.c_str()));
  MoxFilePutBits(writer.get(), 0xFFFFFFFF, 0);   // nothing
  // Trace: a count of 0 writes nothing and 33 writes a single 1 bit. The seven zero bits then
  // complete byte 0 as 0x01, and the 8-bit write keeps 0x01 from 0xFFFFFF01.
  MoxFilePutBits(writer.get(), 0xFFFFFFFF, 33);  // one bit
  MoxFilePutBits(writer.get(), 0, 39);           // seven bits
  MoxFilePutBits(writer.get(), 0xFFFFFF01, 8);   // only the low 8 bits count
  writer.reset();
  EXPECT_EQ(ReadFile(out), (Bytes{0x01, 0x01}));
}

TEST_F(MoxFileBasics, PositionOfAPartlyReadByteIsThatByte) {
  const std::string path = WriteFile("pos", {0xA5, 0x3C, 0x77});
  for (int32_t bufferSize : {4096, 0}) {
    FilePtr file(MoxFileOpen(bufferSize, path.c_str(), MOXFILE_READ));
    // The low three bits of 0xA5 are 101 = 5.
    EXPECT_EQ(MoxFileGetBits(file.get(), 3), 5u);
    EXPECT_EQ(MoxFileGetPos(file.get()), 0u);
    // Byte-aligning drops the five unread bits of byte 0, which moves the cursor to byte 1.
    MoxFileByteAlign(file.get());
    EXPECT_EQ(MoxFileGetPos(file.get()), 1u);
    EXPECT_EQ(MoxFileGet8(file.get()), 0x3Cu);
  }
}

TEST_F(MoxFileBasics, ValuesWithBitsPendingContinueTheBitStream) {
  const std::string path = WriteFile("pending", {0x81, 0x42, 0x24, 0x18, 0xFF, 0x00});
  FilePtr file(MoxFileOpen(4096, path.c_str(), MOXFILE_READ));
  EXPECT_EQ(MoxFileGetBits(file.get(), 4), 0x1u);
  // After 4 bits, Get8 takes the high nibble of 0x81 as its low half and the low nibble of 0x42 as
  // its high half, giving 0x28.
  EXPECT_EQ(MoxFileGet8(file.get()), 0x28u);
  // The next 16 bits are bits 12-27 of the stream: 0x4 from byte 1, all of 0x24, and 0x8 from byte
  // 3. That gives 0x4 | 0x240 | 0x8000 = 0x8244.
  EXPECT_EQ(MoxFileGet16(file.get()), 0x8244u);
  uint8_t bytes[2] = {};
  // Byte runs keep the same 4-bit offset: 0x1 with 0xF gives 0xF1, and 0xF with 0x0 gives 0x0F.
  EXPECT_EQ(MoxFileGet(file.get(), bytes, 2), 2u);
  EXPECT_EQ(bytes[0], 0xF1);
  EXPECT_EQ(bytes[1], 0x0F);
  EXPECT_EQ(MoxFileBitPos(file.get()), 4u);
}

TEST_F(MoxFileBasics, SizeCountsBufferedBytes) {
  const std::string path = PathOf("size");
  FilePtr file(MoxFileCreate(4096, path.c_str()));
  const char text[] = "0123456789";
  // The ten bytes go into the 4096-byte buffer, yet the size already counts them.
  EXPECT_EQ(MoxFilePutNB(file.get(), text, 10), 10u);
  EXPECT_EQ(MoxFileSize(file.get()), 10u);
  EXPECT_TRUE(ReadFile(path).empty());  // nothing reached the file yet
  EXPECT_TRUE(MoxFileAtEnd(file.get()));
  MoxFileSetPos(file.get(), 4);
  // Moving back inside the written bytes does not shrink the size.
  EXPECT_EQ(MoxFileSize(file.get()), 10u);
  EXPECT_FALSE(MoxFileAtEnd(file.get()));
  EXPECT_EQ(MoxFileGet8(file.get()), static_cast<uint32_t>('4'));
}

// A move past the end grows nothing; coming back must not leave the end out of reach.
TEST_F(MoxFileBasics, MovingPastTheEndDoesNotGrowTheRememberedSize) {
  const std::string path = WriteFile("past", Bytes(10, 1));
  FilePtr file(MoxFileOpen(16, path.c_str(), MOXFILE_READ));
  EXPECT_FALSE(MoxFileAtEnd(file.get()));
  // The move goes well past the end of the ten-byte file.
  MoxFileSetPos(file.get(), 100);
  EXPECT_EQ(MoxFileSize(file.get()), 100u);  // the larger of size and position
  EXPECT_TRUE(MoxFileAtEnd(file.get()));
  // Once the cursor is back at 4, the size is 10 again, so the move to 100 was not kept as a new
  // size.
  MoxFileSetPos(file.get(), 4);
  EXPECT_EQ(MoxFileSize(file.get()), 10u);
  char line[64];
  int lines = 0;
  // The 100-line cap ends the loop if the end were never reached. The six bytes left hold no
  // newline, so one call reads them all.
  while (!MoxFileAtEnd(file.get()) && lines < 100) {
    MoxFileGetLine(file.get(), line, sizeof(line));
    ++lines;
  }
  EXPECT_EQ(lines, 1);
}

TEST_F(MoxFileBasics, AlignPadsWithZerosAndGrowsTheFile) {
  const std::string path = WriteFile("align", {1, 2, 3, 4, 5, 6});
  FilePtr file(MoxFileOpen(4096, path.c_str(), MOXFILE_READWRITE));
  // From 5, the next multiple of 4 is 8. The file has only 6 bytes, so two zero bytes are written
  // and the file grows to 8.
  MoxFileSetPos(file.get(), 5);
  MoxFileAlign(file.get(), 4);
  EXPECT_EQ(MoxFileGetPos(file.get()), 8u);
  EXPECT_EQ(MoxFileSize(file.get()), 8u);
  MoxFileAlign(file.get(), 4);  // already aligned
  MoxFileAlign(file.get(), 0);  // no alignment at all
  EXPECT_EQ(MoxFileGetPos(file.get()), 8u);
  MoxFileSetPos(file.get(), 1);
  MoxFileAlign(file.get(), 4);  // inside the file: only a move
  EXPECT_EQ(MoxFileGetPos(file.get()), 4u);
  // Index 4 of the original bytes holds 5.
  EXPECT_EQ(MoxFileGet8(file.get()), 5u);
  file.reset();
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST_F(MoxFileBasics, AlignCompletesPendingBitsFirst) {
  const std::string path = PathOf("align-bits");
  FilePtr file(MoxFileCreate(0, path.c_str()));
  // With buffer size 0 nothing is buffered. Align first completes the partial byte as 0x07 at
  // position 1, then writes zeros up to 4.
  MoxFilePutBits(file.get(), 7, 3);
  MoxFileAlign(file.get(), 4);
  EXPECT_EQ(MoxFileGetPos(file.get()), 4u);
  file.reset();
  EXPECT_EQ(ReadFile(path), (Bytes{7, 0, 0, 0}));
}

TEST_F(MoxFileBasics, LinesLoseTheirEndsAndLongLinesComeInPieces) {
  const std::string path = WriteFile("lines", {'a', 'b', '\r', '\n', 'c'});
  FilePtr file(MoxFileOpen(4096, path.c_str(), MOXFILE_READ));
  char line[16];
  // Both the carriage return and the line feed are removed. The last line needs no line end, and a
  // call at the end yields an empty string.
  EXPECT_STREQ(MoxFileGetLine(file.get(), line, sizeof(line)), "ab");
  EXPECT_STREQ(MoxFileGetLine(file.get(), line, sizeof(line)), "c");
  EXPECT_STREQ(MoxFileGetLine(file.get(), line, sizeof(line)), "");

  const std::string longer = WriteFile("long", {'1', '2', '3', '4', '5', '\n', '6'});
  for (int32_t bufferSize : {4096, 0}) {
    file.reset(MoxFileOpen(bufferSize, longer.c_str(), MOXFILE_READ));
    std::vector<std::string> pieces;
    while (!MoxFileAtEnd(file.get())) pieces.emplace_back(MoxFileGetLine(file.get(), line, 3));
    EXPECT_EQ(pieces, (std::vector<std::string>{"12", "34", "5", "6"}));
  }

  file.reset(MoxFileOpen(4096, longer.c_str(), MOXFILE_READ));
  std::memset(line, 'x', sizeof(line));
  // A size of 1 has room only for the terminator. The untouched line[1] and the unchanged position
  // show that nothing was read.
  EXPECT_STREQ(MoxFileGetLine(file.get(), line, 1), "");
  EXPECT_EQ(line[1], 'x');
  // A size of 0 writes nothing and returns the destination itself.
  EXPECT_EQ(MoxFileGetLine(file.get(), line, 0), line);
  EXPECT_EQ(line[0], '\0');  // untouched since the call before
  EXPECT_EQ(MoxFileGetPos(file.get()), 0u);
}

TEST_F(MoxFileBasics, MissingFilesAndBadArguments) {
  const std::string missing = PathOf("missing");
  EXPECT_EQ(MoxFileOpen(4096, missing.c_str(), MOXFILE_READ), nullptr);
  EXPECT_EQ(MoxFileErase(missing.c_str()), 1);
  EXPECT_EQ(moxfilesize(missing.c_str()), 0u);
  const std::string path = WriteFile("present", {1, 2, 3});
  // A mode value the layer does not accept makes the open fail.
  EXPECT_EQ(MoxFileOpen(4096, path.c_str(), 249), nullptr);
  EXPECT_EQ(MoxFileOpen(4096, nullptr, MOXFILE_READ), nullptr);
  EXPECT_EQ(MoxFileCreate(4096, nullptr), nullptr);
  // An empty name makes the path the temporary folder itself.
  EXPECT_EQ(MoxFileOpen(4096, PathOf("").c_str(), MOXFILE_READ), nullptr);  // a directory
  EXPECT_EQ(moxfilesize(path.c_str()), 3u);
}

TEST_F(MoxFileBasics, NegativeBufferSizeUsesItsMagnitude) {
  const std::string path = WriteFile("neg", RandomBytes(100, 1));
  FilePtr file(MoxFileOpen(-16, path.c_str(), MOXFILE_READ));
  // The negative size -16 is stored as 16.
  EXPECT_EQ(file->bufferSize, 16u);
  EXPECT_EQ(file->buffer, nullptr);  // allocated on first use only
  // The first read allocates the buffer and fills all 16 bytes, since the file holds 100.
  EXPECT_EQ(MoxFileGet8(file.get()), ReadFile(path)[0]);
  EXPECT_NE(file->buffer, nullptr);
  EXPECT_EQ(file->bufferEnd, 16u);
}

TEST_F(MoxFileBasics, NamesLongerThanTheRecordAreRefused) {
  const std::string fits = PathOf("f");
  // Padding with 'n' makes the name exactly 259 characters long.
  const std::string name = fits + std::string(259 - fits.size(), 'n');
  FilePtr file(MoxFileCreate(16, name.c_str()));
  ASSERT_NE(file, nullptr);
  char copy[260];
  EXPECT_STREQ(MoxFileGetName(file.get(), copy), name.c_str());
  EXPECT_STREQ(copy, name.c_str());
  // Without a destination, the call returns the record's own name field.
  EXPECT_EQ(MoxFileGetName(file.get(), nullptr), file->name);
  // At 260 characters the name no longer fits the record, and the create fails.
  EXPECT_EQ(MoxFileCreate(16, (name + "x").c_str()), nullptr);
}

TEST_F(MoxFileBasics, BufferThatCannotBeAllocatedMeansUnbuffered) {
  const std::string path = PathOf("huge");
  // When the allocation fails, the file falls back to unbuffered, which the size and pointer
  // checks below confirm.
  FilePtr file(MoxFileCreate(0xFFFFFFFF, path.c_str()));  // no allocator gives that
  MoxFilePut32(file.get(), 0x04030201);
  MoxFilePutBits(file.get(), 5, 3);
  EXPECT_EQ(file->bufferSize, 0u);
  EXPECT_EQ(file->buffer, nullptr);
  // Only the four bytes of the 32-bit value are on disk. The three pending bits do not yet make a
  // whole byte.
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3, 4}));  // written at once
  MoxFileSetPos(file.get(), 1);
  EXPECT_EQ(MoxFileGet16(file.get()), 0x0302u);
  // After the move, the three pending bits have become a fifth byte, so the size is 5.
  EXPECT_EQ(MoxFileSize(file.get()), 5u);
}

TEST_F(MoxFileBasics, ShortWritesSetTheStickyError) {
  const std::string path = WriteFile("readonly", {1, 2, 3});
  FilePtr file(MoxFileOpen(4096, path.c_str(), MOXFILE_READ));
  // The file is open read-only. A buffered write is accepted and fails only when the flush below
  // writes it out.
  EXPECT_EQ(MoxFilePutNB(file.get(), "ab", 2), 2u);  // buffered: fails only when written
  EXPECT_EQ(file->writeError, 0);
  MoxFileFlush(file.get(), 1);
  EXPECT_EQ(file->writeError, 1);
  MoxFileSetPos(file.get(), 0);
  EXPECT_EQ(MoxFileGet8(file.get()), 1u);
  EXPECT_EQ(file->writeError, 1);  // never cleared

  // Unbuffered, the write is attempted at once and reports 0 bytes written.
  file.reset(MoxFileOpen(0, path.c_str(), MOXFILE_READ));
  EXPECT_EQ(MoxFilePutNB(file.get(), "ab", 2), 0u);
  EXPECT_EQ(file->writeError, 1);
  MoxFileSetPos(file.get(), 3);
  MoxFileAlign(file.get(), 1u << 30);  // must give up rather than try a gigabyte of zeros
  file.reset();
  // None of the refused writes or the padding reached the file.
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
}

TEST_F(MoxFileBasics, ClosedAndNullRecordsAreHarmless) {
  // A zero-filled record marked with the closed handle behaves like null. Each call below reports
  // 0, null, an empty string or end of file, and changes nothing.
  MoxFile closed{};
  closed.handle = MOXFILE_CLOSED_HANDLE;
  uint8_t bytes[4] = {1, 2, 3, 4};
  char text[8] = "xyz";
  for (MoxFile* file : {static_cast<MoxFile*>(nullptr), &closed}) {
    EXPECT_EQ(MoxFileGetPos(file), 0u);
    EXPECT_EQ(MoxFileSetPos(file, 5), 0u);
    EXPECT_EQ(MoxFileSize(file), 0u);
    EXPECT_TRUE(MoxFileAtEnd(file));
    EXPECT_EQ(MoxFileBitPos(file), 0u);
    EXPECT_FALSE(MoxFileIsInBuffer(file, 0));
    MoxFileByteAlign(file);
    MoxFileAlign(file, 4);
    MoxFileFlush(file, 1);
    EXPECT_EQ(MoxFileGetNB(file, bytes, 4), 0u);
    EXPECT_EQ(MoxFileGet(file, bytes, 4), 0u);
    EXPECT_EQ(MoxFileGet8(file), 0u);
    EXPECT_EQ(MoxFileGet16(file), 0u);
    EXPECT_EQ(MoxFileGet32(file), 0u);
    EXPECT_EQ(MoxFileGetBits(file, 12), 0u);
    EXPECT_EQ(MoxFilePutNB(file, bytes, 4), 0u);
    EXPECT_EQ(MoxFilePut(file, bytes, 4), 0u);
    MoxFilePut8(file, 1);
    MoxFilePut16(file, 1);
    MoxFilePut32(file, 1);
    MoxFilePutBits(file, 1, 5);
    EXPECT_STREQ(MoxFileGetLine(file, text, sizeof(text)), "");
    EXPECT_EQ(MoxFileGetName(file, text), nullptr);
    EXPECT_EQ(MoxFileGetTime(file), 0u);
    MoxFileSetTime(file, 1);
    MoxFileClose(file);
  }
  // The closed record's fields are still zero after all those calls.
  EXPECT_EQ(closed.bufferPos, 0u);
  EXPECT_EQ(closed.bitCount, 0u);
}

TEST_F(MoxFileBasics, NullTransferBuffersTransferNothing) {
  const std::string path = WriteFile("null", {1, 2, 3});
  FilePtr file(MoxFileOpen(4096, path.c_str(), MOXFILE_READWRITE));
  // A null buffer transfers nothing, even with a nonzero count, so the position stays 0.
  EXPECT_EQ(MoxFileGetNB(file.get(), nullptr, 3), 0u);
  EXPECT_EQ(MoxFileGet(file.get(), nullptr, 3), 0u);
  EXPECT_EQ(MoxFilePutNB(file.get(), nullptr, 3), 0u);
  EXPECT_EQ(MoxFilePut(file.get(), nullptr, 3), 0u);
  EXPECT_EQ(MoxFileGetLine(file.get(), nullptr, 3), nullptr);
  EXPECT_EQ(MoxFileGetPos(file.get()), 0u);
}

TEST_F(MoxFileBasics, ReadingPastTheEndStopsThere) {
  const std::string path = WriteFile("end", {0xAB, 0xCD});
  for (int32_t bufferSize : {4096, 1, 0}) {
    FilePtr file(MoxFileOpen(bufferSize, path.c_str(), MOXFILE_READ));
    // The first 12 bits are 0xAB plus the low nibble of 0xCD, giving 0xDAB.
    EXPECT_EQ(MoxFileGetBits(file.get(), 12), 0xDABu);
    EXPECT_EQ(MoxFileGetBits(file.get(), 12), 0xCu);  // 4 bits left, the rest reads as 0
    EXPECT_TRUE(MoxFileAtEnd(file.get()));
    EXPECT_EQ(MoxFileGetPos(file.get()), 2u);
    // At the end a whole value reads as 0, and the position stays at 2.
    EXPECT_EQ(MoxFileGet32(file.get()), 0u);
    EXPECT_EQ(MoxFileGetBits(file.get(), 5), 0u);
    EXPECT_EQ(MoxFileGetPos(file.get()), 2u);
    uint8_t bytes[8];
    EXPECT_EQ(MoxFileGet(file.get(), bytes, 8), 0u);
  }
  FilePtr empty(MoxFileCreate(16, PathOf("empty").c_str()));
  // A freshly created file is empty, so reading bits yields 0 without moving the cursor.
  EXPECT_EQ(MoxFileGetBits(empty.get(), 3), 0u);
  EXPECT_EQ(MoxFileGetPos(empty.get()), 0u);
  EXPECT_TRUE(MoxFileAtEnd(empty.get()));
}

// Reads and writes of every size against buffers smaller than, equal to and larger than them:
// what comes back is what went in, in order, whichever way the bytes travelled.
TEST_F(MoxFileBasics, ChunkedTransfersRoundTrip) {
  const Bytes data = RandomBytes(20000, 7);
  // The sizes 15, 16, 17, 4096 and 4097 fall on either side of the 16- and 4096-byte buffers.
  const std::vector<uint32_t> chunks = {1, 15, 16, 17, 100, 5000, 3, 4096, 4097};
  for (uint32_t bufferSize : {0u, 16u, 4096u}) {
    SCOPED_TRACE(bufferSize);
    const std::string path = PathOf("chunks");
    FilePtr file(MoxFileCreate(bufferSize, path.c_str()));
    size_t done = 0;
    for (size_t i = 0; done < data.size(); ++i) {
      const auto count =
          static_cast<uint32_t>(std::min<size_t>(chunks[i % chunks.size()], data.size() - done));
      ASSERT_EQ(MoxFilePutNB(file.get(), data.data() + done, count), count);
      done += count;
    }
    EXPECT_EQ(MoxFileGetPos(file.get()), data.size());
    file.reset();
    EXPECT_EQ(ReadFile(path), data);

    file.reset(MoxFileOpen(static_cast<int32_t>(bufferSize), path.c_str(), MOXFILE_READ));
    // The 5000 spare bytes keep the last read in bounds, since its chunk may ask for more than
    // remains.
    Bytes back(data.size() + 5000);
    done = 0;
    // Starting at index 3 makes the read chunks break at different places than the write chunks.
    for (size_t i = 3; done < data.size(); ++i) {
      const uint32_t count = chunks[i % chunks.size()];
      // GetNB returns only the bytes it actually read, so a short final read still keeps done
      // correct.
      done += MoxFileGetNB(file.get(), back.data() + done, count);
      ASSERT_EQ(MoxFileGetPos(file.get()), done);
    }
    EXPECT_EQ(done, data.size());
    back.resize(done);
    EXPECT_EQ(back, data);
    EXPECT_TRUE(MoxFileAtEnd(file.get()));
  }
}

TEST_F(MoxFileBasics, MovesInsideTheReadBufferKeepItsBytes) {
  const Bytes data = RandomBytes(1000, 3);
  const std::string path = WriteFile("moves", data);
  FilePtr file(MoxFileOpen(100, path.c_str(), MOXFILE_READ));
  uint8_t bytes[50];
  // The 50-byte read fills the 100-byte buffer from byte 0. That puts bytes 0-99 in the buffer and
  // byte 100 outside it.
  ASSERT_EQ(MoxFileGetNB(file.get(), bytes, 50), 50u);
  EXPECT_TRUE(MoxFileIsInBuffer(file.get(), 0));
  EXPECT_TRUE(MoxFileIsInBuffer(file.get(), 99));
  EXPECT_FALSE(MoxFileIsInBuffer(file.get(), 100));

  // SetPos returns the position before the move.
  EXPECT_EQ(MoxFileSetPos(file.get(), 10), 50u);
  EXPECT_EQ(file->basePos, 100u);  // no new read
  EXPECT_EQ(MoxFileGet8(file.get()), data[10]);
  EXPECT_EQ(MoxFileSetPos(file.get(), 99), 11u);
  EXPECT_EQ(MoxFileGet8(file.get()), data[99]);
  EXPECT_FALSE(MoxFileIsInBuffer(file.get(), 0));  // the buffer is used up

  // A move far outside the buffer means a new read, and the next read refills the buffer starting
  // at 700.
  EXPECT_EQ(MoxFileSetPos(file.get(), 700), 100u);
  EXPECT_EQ(MoxFileGet32(file.get()),
            data[700] | data[701] << 8 | data[702] << 16 | static_cast<uint32_t>(data[703]) << 24);
  EXPECT_FALSE(MoxFileIsInBuffer(file.get(), 50));
  EXPECT_TRUE(MoxFileIsInBuffer(file.get(), 701));

  // A move onto the position itself keeps the bits pending.
  MoxFileGetBits(file.get(), 3);
  // The cursor is at 704 with three bits pending, so a move onto 704 keeps those bits.
  EXPECT_EQ(MoxFileSetPos(file.get(), 704), 704u);
  EXPECT_EQ(MoxFileBitPos(file.get()), 3u);
  // A move to any other byte drops the pending bits.
  MoxFileSetPos(file.get(), 705);
  EXPECT_EQ(MoxFileBitPos(file.get()), 0u);
  EXPECT_EQ(MoxFileGet8(file.get()), data[705]);

  const std::string out = PathOf("moves-out");
  FilePtr writer(MoxFileCreate(100, out.c_str()));
  MoxFilePut32(writer.get(), 1);
  EXPECT_FALSE(MoxFileIsInBuffer(writer.get(), 0));  // only reading has a read buffer
}

TEST_F(MoxFileBasics, UnbufferedFilesNeverAllocate) {
  const std::string path = PathOf("unbuffered");
  FilePtr file(MoxFileCreate(0, path.c_str()));
  // 0x0201 writes bytes 1 and 2, and 3 in four bits starts byte 3, giving 1, 2, 3.
  MoxFilePut16(file.get(), 0x0201);
  MoxFilePutBits(file.get(), 3, 4);
  MoxFileSetPos(file.get(), 0);
  EXPECT_EQ(MoxFileGet8(file.get()), 1u);
  // The 12 bits are 0x02 plus the low nibble of 0x03, giving 0x302.
  EXPECT_EQ(MoxFileGetBits(file.get(), 12), 0x302u);
  EXPECT_EQ(file->buffer, nullptr);
  EXPECT_FALSE(MoxFileIsInBuffer(file.get(), 0));
  file.reset();
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
}

TEST_F(MoxFileBasics, CommitWritesThroughAndKeepsPosition) {
  const std::string path = PathOf("commit");
  FilePtr file(MoxFileCreateWithRead(64, path.c_str()));
  MoxFilePut32(file.get(), 0x64636261);
  // Flush with 1 puts all four bytes on disk while the file stays open. The position stays 4, so
  // the next byte goes to index 4 and the position becomes 5.
  MoxFileFlush(file.get(), 1);
  EXPECT_EQ(ReadFile(path), (Bytes{'a', 'b', 'c', 'd'}));
  MoxFilePut8(file.get(), 'e');
  EXPECT_EQ(MoxFileGetPos(file.get()), 5u);
}

}  // namespace
}  // namespace moxfile_test
