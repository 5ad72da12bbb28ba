// Throughput of the buffered file layer's per-value calls against a plain 4 KB read() loop.
// Each run goes once through an 8 MB file in the page cache with a 64 KB buffer, so refills
// are included; items are calls, bytes are file bytes passed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <moxutil.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFileBytes = 8u << 20;
// This buffer size is passed to MoxFileOpen and MoxFileCreate. One pass over the 8 MB file spans
// 128 buffers' worth of data.
constexpr int32_t kBufferBytes = 64 << 10;

// Field widths of a typical mixed stream (average 12.25 bits), cycled through.
constexpr std::array<uint32_t, 16> kWidths = {1,  3,  5, 7, 8, 12, 16, 20,
                                              24, 32, 2, 4, 6, 9,  13, 14};

// The 16 widths sum to 196 bits, which gives the average of 196 / 16 = 12.25 bits per call.
uint64_t WidthSum() {
  uint64_t sum = 0;
  for (uint32_t width : kWidths) sum += width;
  return sum;
}

const std::string& SourceFile() {
  // The file is built once, on first use, from a fixed seed, so every run reads the same 8 MB of
  // bytes.
  static const std::string path = [] {
    const auto name =
        std::filesystem::temp_directory_path() / ("moxfile-bench-" + std::to_string(::getpid()));
    std::vector<char> bytes(kFileBytes);
    std::mt19937 random(1);
    for (auto& byte : bytes) byte = static_cast<char>(random());
    std::ofstream(name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return name.string();
  }();
  return path;
}

// This static object's destructor removes the file at program exit. It calls SourceFile(), so if
// no benchmark ran, the file is created there and then removed.
struct RemoveSource {
  ~RemoveSource() {
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing inside a destructor.
    std::filesystem::remove(SourceFile(), ignored);
  }
} removeSource;

// Each iteration opens the file, reads it in 4096-byte blocks while summing every byte, then
// closes it. Using the sum keeps the reads from being optimised away.
void ReadSyscallBaseline(benchmark::State& state) {
  std::vector<unsigned char> block(4096);
  for (auto _ : state) {
    const int fd = ::open(SourceFile().c_str(), O_RDONLY);
    uint32_t sum = 0;
    ssize_t got = 0;
    while ((got = ::read(fd, block.data(), block.size())) > 0) {
      for (ssize_t i = 0; i < got; ++i) sum += block[static_cast<size_t>(i)];
    }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
BENCHMARK(ReadSyscallBaseline)->Unit(benchmark::kMillisecond);

template <uint32_t (*Get)(MoxFile*), uint32_t kBytes>
void GetValues(benchmark::State& state) {
  MoxFile* file = MoxFileOpen(kBufferBytes, SourceFile().c_str(), MOXFILE_READ);
  // This gives 8388608 calls for MoxFileGet8 and 2097152 for MoxFileGet32, so each pass reads the
  // file exactly once.
  constexpr uint32_t kCalls = kFileBytes / kBytes;
  for (auto _ : state) {
    // Going back to position 0 makes every iteration repeat the same single pass.
    MoxFileSetPos(file, 0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kCalls; ++i) sum += Get(file);
    benchmark::DoNotOptimize(sum);
  }
  MoxFileClose(file);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCalls);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
BENCHMARK(GetValues<MoxFileGet8, 1>)->Name("MoxFileGet8")->Unit(benchmark::kMillisecond);
BENCHMARK(GetValues<MoxFileGet32, 4>)->Name("MoxFileGet32")->Unit(benchmark::kMillisecond);

void GetBitsMixed(benchmark::State& state) {
  MoxFile* file = MoxFileOpen(kBufferBytes, SourceFile().c_str(), MOXFILE_READ);
  // The 64 bits of slack are subtracted first, then the count is rounded down to whole cycles of
  // 16 widths. For 8 MB: (67108864 - 64) / 196 = 342391 cycles, times 16 gives 5478256 calls,
  // which use 67108636 bits.
  const uint64_t calls = (uint64_t{kFileBytes} * 8 - 64) / WidthSum() * kWidths.size();
  for (auto _ : state) {
    MoxFileSetPos(file, 0);
    uint32_t sum = 0;
    for (uint64_t i = 0; i < calls; ++i) sum += MoxFileGetBits(file, kWidths[i % kWidths.size()]);
    benchmark::DoNotOptimize(sum);
  }
  MoxFileClose(file);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * calls));
  // Bytes are calls times the average width, divided by 8. This comes to just under 8 MB per pass.
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * calls * WidthSum() / kWidths.size() / 8));
}
BENCHMARK(GetBitsMixed)->Name("MoxFileGetBits/mixed")->Unit(benchmark::kMillisecond);

void PutBitsMixed(benchmark::State& state) {
  const std::string path = SourceFile() + ".out";
  MoxFile* file = MoxFileCreate(kBufferBytes, path.c_str());
  // No slack is subtracted here: 67108864 / 196 = 342392 cycles, so 5478272 calls.
  const uint64_t calls = uint64_t{kFileBytes} * 8 / WidthSum() * kWidths.size();
  for (auto _ : state) {
    MoxFileSetPos(file, 0);
    for (uint64_t i = 0; i < calls; ++i) {
      // The values written vary with i and are cut to 32 bits. Each call passes the width its
      // position in the cycle selects.
      MoxFilePutBits(file, static_cast<uint32_t>(i * 0x9E3779B9u), kWidths[i % kWidths.size()]);
    }
  }
  MoxFileClose(file);
  // The output file is erased only after it has been closed.
  MoxFileErase(path.c_str());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * calls));
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * calls * WidthSum() / kWidths.size() / 8));
}
BENCHMARK(PutBitsMixed)->Name("MoxFilePutBits/mixed")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
