// Random sequences of every transfer, move and state switch, checked step by step against a
// plain model of the file as a bit string with one cursor. Small buffers send everything
// through the general routines, large ones through the fast paths; both must agree with the
// model, including reads and writes that alternate in the middle of a byte.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/moxfile_fixture.h"

namespace moxfile_test {
namespace {

// The file as the layer must present it. A write ending inside a byte leaves that byte's
// higher bits zero: they are padding unless later bits fill them.
class BitModel {
 public:
  explicit BitModel(Bytes initial) : bytes_(std::move(initial)) {}

  uint64_t bit() const { return bit_; }
  uint64_t Position() const { return bit_ / 8; }
  uint32_t BitPos() const { return static_cast<uint32_t>(bit_ % 8); }
  uint64_t Size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  // Bits that can still be read without running past the end.
  uint64_t BitsLeft() const { return bytes_.size() * 8 - bit_; }

  uint32_t Read(uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i, ++bit_) {
      value |= uint32_t{(bytes_[bit_ / 8] >> (bit_ % 8)) & 1u} << i;
    }
    return value;
  }

  void Write(uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, ++bit_) {
      if (bit_ / 8 >= bytes_.size()) bytes_.resize(bit_ / 8 + 1, 0);
      auto& byte = bytes_[bit_ / 8];
      const auto mask = static_cast<uint8_t>(1u << (bit_ % 8));
      byte = static_cast<uint8_t>(((value >> i) & 1u) != 0 ? byte | mask : byte & ~mask);
    }
    // The rest of a partly written byte becomes padding.
    if (bit_ % 8 != 0) bytes_[bit_ / 8] &= static_cast<uint8_t>((1u << (bit_ % 8)) - 1);
  }

  void AlignToByte() { bit_ = (bit_ + 7) / 8 * 8; }
  void MoveTo(uint64_t position) {
    if (position != Position()) bit_ = position * 8;  // a move onto itself keeps the bits
  }

 private:
  Bytes bytes_;
  uint64_t bit_ = 0;
};

class MoxFileModel : public MoxFileTest,
                     public ::testing::WithParamInterface<std::tuple<uint32_t, uint32_t>> {};

uint32_t Widths(std::mt19937& random) {
  static constexpr uint32_t kWidths[] = {1, 2, 3, 5, 7, 8, 9, 12, 15, 16, 17, 23, 24, 25, 31, 32};
  return kWidths[random() % std::size(kWidths)];
}

TEST_P(MoxFileModel, RandomOperationsMatchTheModel) {
  const auto [bufferSize, seed] = GetParam();
  std::mt19937 random(seed);
  BitModel model(RandomBytes(random() % 64, seed));
  const std::string path = WriteFile("model", model.bytes());
  FilePtr owner(MoxFileOpen(static_cast<int32_t>(bufferSize), path.c_str(), MOXFILE_READWRITE));
  MoxFile* file = owner.get();
  ASSERT_NE(file, nullptr);

  for (int step = 0; step < 3000; ++step) {
    const uint32_t op = random() % 14;
    std::string what = "step " + std::to_string(step) + " op " + std::to_string(op);
    SCOPED_TRACE(what);
    switch (op) {
      case 0:
      case 1: {  // bit field out
        const uint32_t bits = Widths(random);
        const uint32_t value = static_cast<uint32_t>(random());
        MoxFilePutBits(file, value, bits);
        model.Write(value, bits);
        break;
      }
      case 2:
      case 3: {  // bit field in
        const uint32_t bits = Widths(random);
        if (model.BitsLeft() < bits) break;
        ASSERT_EQ(MoxFileGetBits(file, bits), model.Read(bits));
        break;
      }
      case 4: {  // little-endian values out
        const uint32_t bytes = 1u << (random() % 3);
        const auto value = static_cast<uint32_t>(random());
        if (bytes == 1) MoxFilePut8(file, value);
        if (bytes == 2) MoxFilePut16(file, value);
        if (bytes == 4) MoxFilePut32(file, value);
        model.Write(value, bytes * 8);
        break;
      }
      case 5: {  // little-endian values in
        const uint32_t bytes = 1u << (random() % 3);
        if (model.BitsLeft() < bytes * 8) break;
        const uint32_t got = bytes == 1   ? MoxFileGet8(file)
                             : bytes == 2 ? MoxFileGet16(file)
                                          : MoxFileGet32(file);
        ASSERT_EQ(got, model.Read(bytes * 8));
        break;
      }
      case 6: {  // byte runs out, longer than small buffers
        const Bytes run =
            RandomBytes(random() % (2 * bufferSize + 40) + 1, static_cast<uint32_t>(random()));
        const bool aligned = model.BitPos() == 0 && random() % 2 == 0;
        const uint32_t count = static_cast<uint32_t>(run.size());
        ASSERT_EQ(
            aligned ? MoxFilePutNB(file, run.data(), count) : MoxFilePut(file, run.data(), count),
            count);
        for (uint8_t byte : run) model.Write(byte, 8);
        break;
      }
      case 7: {  // byte runs in
        const uint32_t count = static_cast<uint32_t>(random() % (2 * bufferSize + 40) + 1);
        if (model.BitsLeft() < uint64_t{count} * 8) break;
        Bytes run(count);
        const bool aligned = model.BitPos() == 0 && random() % 2 == 0;
        ASSERT_EQ(
            aligned ? MoxFileGetNB(file, run.data(), count) : MoxFileGet(file, run.data(), count),
            count);
        for (uint8_t byte : run) ASSERT_EQ(byte, model.Read(8));
        break;
      }
      case 8:
      case 9: {  // moves, often close by (inside the read buffer)
        const uint64_t target =
            random() % 2 == 0
                ? random() % (model.Size() + 1)
                : std::min<uint64_t>(
                      model.Size(),
                      model.Position() - std::min<uint64_t>(model.Position(), random() % 8));
        EXPECT_EQ(MoxFileSetPos(file, target), model.Position());
        model.MoveTo(target);
        break;
      }
      case 10:
        MoxFileByteAlign(file);
        model.AlignToByte();
        break;
      case 11:
        MoxFileFlush(file, 0);
        model.AlignToByte();
        break;
      case 12: {
        const uint32_t alignment = random() % 9;
        MoxFileAlign(file, alignment);
        model.AlignToByte();
        if (alignment > 1 && model.Position() % alignment != 0) {
          const uint64_t target = (model.Position() / alignment + 1) * alignment;
          if (target <= model.Size()) {
            model.MoveTo(target);
          } else {
            model.MoveTo(model.Size());
            while (model.Position() < target) model.Write(0, 8);
          }
        }
        break;
      }
      case 13:
        if (model.BitPos() == 0) {
          ASSERT_EQ(MoxFileIsInBuffer(file, model.Position()) != 0,
                    file->writeState == 0 && file->bufferPos < file->bufferEnd);
        }
        break;
    }
    ASSERT_EQ(MoxFileGetPos(file), model.Position());
    ASSERT_EQ(MoxFileBitPos(file), model.BitPos());
    // A byte still being written is not part of the size yet.
    if (file->writeState == 0 || model.BitPos() == 0) {
      ASSERT_EQ(MoxFileSize(file), model.Size());
      ASSERT_EQ(MoxFileAtEnd(file) != 0, model.Position() >= model.Size());
    }
  }
  owner.reset();
  EXPECT_EQ(ReadFile(path), model.bytes());
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, MoxFileModel,
                         ::testing::Combine(::testing::Values(0u, 1u, 2u, 3u, 5u, 8u, 64u, 4096u),
                                            ::testing::Values(1u, 2u, 3u, 4u)));

// Written fields read back with the same widths, across every buffer size.
TEST_F(MoxFileTest, RandomFieldWidthsRoundTrip) {
  for (uint32_t bufferSize : {0u, 1u, 7u, 4096u}) {
    SCOPED_TRACE(bufferSize);
    std::mt19937 random(bufferSize);
    std::vector<std::pair<uint32_t, uint32_t>> fields(20000);
    for (auto& [value, bits] : fields) {
      bits = random() % 33;
      value = static_cast<uint32_t>(random());
      if (bits != 0 && bits < 32) value &= (1u << bits) - 1;
      if (bits == 0) value = 0;
    }
    const std::string path = PathOf("fields");
    FilePtr out(MoxFileCreate(bufferSize, path.c_str()));
    for (const auto& [value, bits] : fields) MoxFilePutBits(out.get(), value, bits);
    out.reset();
    const FilePtr in(MoxFileOpen(static_cast<int32_t>(bufferSize), path.c_str(), MOXFILE_READ));
    for (const auto& [value, bits] : fields) ASSERT_EQ(MoxFileGetBits(in.get(), bits), value);
    MoxFileByteAlign(in.get());
    EXPECT_TRUE(MoxFileAtEnd(in.get()));
  }
}

// Switching direction inside a byte keeps the cursor: the bits already read stay in front of
// the bits written, and reading after writing goes on at the next bit.
TEST_F(MoxFileTest, DirectionChangesInsideAByteKeepTheCursor) {
  for (int32_t bufferSize : {4096, 0}) {
    SCOPED_TRACE(bufferSize);
    const std::string path = WriteFile("switch", {0xFF, 0xFF, 0x5A});
    FilePtr owner(MoxFileOpen(bufferSize, path.c_str(), MOXFILE_READWRITE));
    MoxFile* file = owner.get();
    EXPECT_EQ(MoxFileGetBits(file, 3), 7u);
    MoxFilePutBits(file, 0, 7);  // bits 3-9
    EXPECT_EQ(MoxFileGetPos(file), 1u);
    EXPECT_EQ(MoxFileBitPos(file), 2u);
    EXPECT_EQ(MoxFileGetBits(file, 6), 0u);  // the padding of the byte being written
    EXPECT_EQ(MoxFileGetBits(file, 8), 0x5Au);
    owner.reset();
    EXPECT_EQ(ReadFile(path), (Bytes{0x07, 0x00, 0x5A}));
  }
}

}  // namespace
}  // namespace moxfile_test
