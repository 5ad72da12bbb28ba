// The audio codecs: Huffman delta decoding in MB/s of PCM, transform decoding and encoding as a
// multiple of real time for 44.1 kHz stereo, lossless delta compression next to `flac -5` (when
// that program is installed), and the transform codec's signal-to-noise ratio and bit rate per
// quality level. The test sounds are synthetic: a chord with vibrato and an envelope, a
// speech-like buzz through moving formants, and quiet noise.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "quarn/audio_decode.h"
#include "quarn/format.h"
#include "sound/track_compressor.h"
#include "sound/transform_encoder.h"
#include "vocabulary/little_endian.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The order matches kSoundNames and the benchmark arguments 0, 1 and 2.
enum Sound { kMusic, kSpeech, kNoise };
const char* const kSoundNames[] = {"music", "speech", "noise"};

std::vector<int16_t> Make(Sound kind, uint32_t rate, unsigned channels, double seconds) {
  // The seed 7 + kind makes each sound reproducible and different from the other kinds.
  std::mt19937 random(7 + kind);
  std::normal_distribution<double> gauss(0, 1);
  // Samples are interleaved frame by frame: 10 s at 44100 Hz stereo is 882000 entries.
  const size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<int16_t> out;
  out.reserve(frames * channels);
  double phase = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    for (unsigned c = 0; c < channels; ++c) {
      double v = 0;
      if (kind == kMusic) {
        // The loudness swings between 0.2 and 1.0 once every 2 s.
        const double envelope = 0.6 + 0.4 * std::sin(2 * kPi * 0.5 * t);
        // The 220 Hz partial has a 5 Hz phase wobble. The 277.2 Hz partial is offset by the
        // channel index, so left and right differ. Gaussian noise with a deviation of 150 rides on
        // top.
        v = envelope * (5000 * std::sin(2 * kPi * 220 * t + 0.3 * std::sin(2 * kPi * 5 * t)) +
                        3000 * std::sin(2 * kPi * 277.2 * t + c) + 2500 * std::sin(2 * kPi * 329.6 * t) +
                        800 * std::sin(2 * kPi * 1760 * t) + 300 * std::sin(2 * kPi * 5280 * t)) +
            150 * gauss(random);
      } else if (kind == kSpeech) {
        // A 120 Hz pulse train shaped by two resonances that glide, in syllables.
        if (c == 0) phase += 120.0 / rate;
        // phase advances only on channel 0, so both channels of a frame share one pulse. pulse is
        // 1 for the first 5% of each 1/120 s period.
        const double pulse = phase - std::floor(phase) < 0.05 ? 1.0 : 0.0;
        const double f1 = 500 + 300 * std::sin(2 * kPi * 3 * t);
        const double f2 = 1500 + 600 * std::sin(2 * kPi * 2.1 * t);
        // The negative half of the 4 Hz sine is clipped to 0, which leaves silence between
        // syllables.
        const double syllable = std::max(0.0, std::sin(2 * kPi * 4 * t));
        v = syllable * (6000 * pulse * std::sin(2 * kPi * f1 * t) + 4000 * std::sin(2 * kPi * f2 * t) * (0.5 + 0.5 * pulse)) +
            60 * gauss(random);
      } else {
        v = 1500 * gauss(random);
      }
      // Values are clamped before the cast, so peaks beyond the 16-bit range saturate instead of
      // wrapping.
      out.push_back(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
    }
  }
  return out;
}

// Both helpers write the low byte first, so values come out little-endian.
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}

// Turns samples into the bytes a WAV data chunk holds: 16-bit little-endian.
std::vector<uint8_t> Pcm(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

std::string WriteWave(const std::string& name, uint32_t rate, unsigned channels, const std::vector<uint8_t>& pcm) {
  // The process id in the name keeps the files of concurrent runs apart.
  const std::string path = (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".wav")).string();
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts the 36 header bytes after this field plus the data, so the whole file is
  // 44 + data bytes.
  Put32(out, static_cast<uint32_t>(36 + pcm.size()));
  for (char ch : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(ch));
  Put32(out, 16);
  // Format 1 is integer PCM. It is followed by the channel count, the rate, the byte rate (44100 ×
  // 2 × 2 = 176400) and the bytes per frame.
  Put16(out, 1);
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * channels * 2);
  Put16(out, channels * 2);
  Put16(out, 16);
  for (char ch : std::string("data")) out.push_back(static_cast<uint8_t>(ch));
  Put32(out, static_cast<uint32_t>(pcm.size()));
  out.insert(out.end(), pcm.begin(), pcm.end());
  // The path is returned whether or not the file could be written.
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
  return path;
}

struct Encoded {
  // The value from the compressor's Format(); it stays 0 when opening fails.
  uint32_t format = 0;
  std::vector<std::vector<uint8_t>> chunks;
  uint64_t bytes = 0;  // all chunks
};

// Compresses a wave file in chunks of a tenth of a second, as a 10 fps animation would.
Encoded Compress(const std::string& wave, int32_t level, uint32_t rate, unsigned channels, size_t pcmBytes) {
  Encoded e;
  std::string error;
  auto compressor = sound::TrackCompressor::Open(wave, level, error);
  // If opening fails, the returned Encoded has no chunks and 0 bytes.
  if (!compressor) return e;
  e.format = compressor->Format();
  // Bytes per tenth of a second: 44100 / 10 × 2 channels × 2 bytes = 17640.
  const uint32_t step = rate / 10 * channels * 2;
  std::vector<uint8_t> chunk;
  // The loop runs one step past the PCM. At 1764000 bytes that means 101 Next calls, with done
  // running from 0 to 1764000, so one call comes after all the input.
  for (size_t done = 0; done < pcmBytes + step; done += step) {
    compressor->Next(step, chunk);
    // A call that yields no bytes adds no chunk.
    if (chunk.empty()) continue;
    e.bytes += chunk.size();
    e.chunks.push_back(chunk);
  }
  return e;
}

std::vector<uint8_t> Decode(const Encoded& e, quarn::TransformDecoder* transform) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> ring;
  quarn::DeltaTrees trees;
  for (const auto& c : e.chunks) {
    // Each chunk carries the unpacked size as a little-endian 32-bit value at byte 4, and the
    // coded stream starts at byte 8.
    const uint32_t unpacked = base::LoadLe32(c.data() + 4);
    const std::span<const uint8_t> stream(c.data() + 8, c.size() - 8);
    // The buffer is sized to the unpacked size plus 65536, and each chunk is decoded from offset
    // 0.
    ring.resize(unpacked + 65536);
    // A non-null transform decoder selects transform decoding. trees and the decoder keep their
    // state from chunk to chunk, so the chunks are decoded in order.
    const size_t got = transform ? quarn::DecodeTransformChunk(*transform, stream, unpacked, ring, 0, ring.size())
                                 : quarn::DecodeDeltaChunk(stream, unpacked, ring, 0, ring.size(), trees);
    // Only the got bytes the decoder reports are appended.
    out.insert(out.end(), ring.begin(), ring.begin() + static_cast<ptrdiff_t>(got));
  }
  return out;
}

// Both streams are read as 16-bit little-endian samples over the shorter length. The result is
// 10·log10(signal energy / error energy): error energy at 1% of the signal gives 20 dB.
double SnrDb(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double signal = 0;
  double noise = 0;
  for (size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
    const double x = static_cast<int16_t>(a[i] | a[i + 1] << 8);
    const double y = static_cast<int16_t>(b[i] | b[i + 1] << 8);
    signal += x * x;
    noise += (x - y) * (x - y);
  }
  // Identical streams give zero noise and return 200 instead of dividing by zero.
  return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

struct Fixture {
  uint32_t rate;
  unsigned channels;
  std::vector<uint8_t> pcm;
  std::string wave;
};

// Each (sound, rate, channels) triple is generated as 10 s and written once, and later calls
// return the same entry. References into a std::map stay valid as more entries are added.
const Fixture& Input(Sound kind, uint32_t rate, unsigned channels) {
  // The wave files live as long as the run.
  struct Cache : std::map<std::tuple<int, uint32_t, unsigned>, Fixture> {
    // Runs during static destruction, after the benchmarks, and deletes every wave file the cache
    // wrote.
    ~Cache() {
      for (auto& entry : *this) std::filesystem::remove(entry.second.wave);
    }
  };
  static Cache cache;
  auto key = std::make_tuple(static_cast<int>(kind), rate, channels);
  auto it = cache.find(key);
  if (it == cache.end()) {
    Fixture f{rate, channels, Pcm(Make(kind, rate, channels, 10.0)), ""};
    f.wave = WriteWave(std::string("sound_bench_") + kSoundNames[kind] + std::to_string(rate) + "_" + std::to_string(channels),
                       rate, channels, f.pcm);
    it = cache.emplace(key, std::move(f)).first;
  }
  return it->second;
}

void DeltaDecode(benchmark::State& state) {
  const auto kind = static_cast<Sound>(state.range(0));
  const Fixture& in = Input(kind, 22050, 2);
  // Level 0 and a null decoder below take the delta path. Compression happens before the loop, so
  // only decoding is timed.
  const Encoded e = Compress(in.wave, 0, in.rate, in.channels, in.pcm.size());
  for (auto _ : state) {
    auto out = Decode(e, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  // Bytes processed are PCM output, so the rate reads as MB/s of PCM: 10 s at 22050 Hz stereo is
  // 882000 bytes per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.pcm.size()));
  state.SetLabel(kSoundNames[kind]);
}
BENCHMARK(DeltaDecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void TransformDecode(benchmark::State& state) {
  const auto kind = static_cast<Sound>(state.range(0));
  const int32_t level = static_cast<int32_t>(state.range(1));
  const Fixture& in = Input(kind, 44100, 2);
  const Encoded e = Compress(in.wave, level, in.rate, in.channels, in.pcm.size());
  for (auto _ : state) {
    // The decoder is recreated each iteration, so every pass starts with fresh state and creation
    // is timed. The flag comes from the variant bit in the encoded format.
    auto decoder = quarn::TransformDecoder::Create(44100, 2, (e.format & quarn::kTrackTransformVariant) != 0);
    auto out = Decode(e, decoder.get());
    benchmark::DoNotOptimize(out.data());
  }
  // The audio length is 1764000 / (44100 × 2 × 2) = 10 s. As a rate, 10 s per iteration over the
  // elapsed time gives the multiple of real time.
  const double seconds = static_cast<double>(in.pcm.size()) / (in.rate * in.channels * 2);
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Levels of 200 and above are labelled DCT, and lower levels DFT.
  state.SetLabel(std::string(kSoundNames[kind]) + (level >= 200 ? " DCT" : " DFT"));
}
// Runs three sounds at each of the levels 104 and 204.
BENCHMARK(TransformDecode)->ArgsProduct({{0, 1, 2}, {104, 204}})->Unit(benchmark::kMillisecond);

void TransformEncode(benchmark::State& state) {
  const auto kind = static_cast<Sound>(state.range(0));
  const bool dct = state.range(1) != 0;
  const Fixture& in = Input(kind, 44100, 2);
  for (auto _ : state) {
    // Each iteration builds a fresh encoder, sends the whole 10 s through one Put, then calls
    // Flush; both append to out.
    auto encoder = TransformEncoder::Create(44100, 2, dct, 4);
    std::vector<uint8_t> out;
    encoder->Put(in.pcm, out);
    encoder->Flush(out);
    benchmark::DoNotOptimize(out.data());
  }
  const double seconds = static_cast<double>(in.pcm.size()) / (in.rate * in.channels * 2);
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string(kSoundNames[kind]) + (dct ? " DCT" : " DFT"));
}
BENCHMARK(TransformEncode)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// Size of the lossless delta stream against the PCM, next to flac -5 on the same wave file.
void LosslessRatio(benchmark::State& state) {
  const auto kind = static_cast<Sound>(state.range(0));
  const uint32_t rate = static_cast<uint32_t>(state.range(1));
  const Fixture& in = Input(kind, rate, 2);
  Encoded e;
  // With Iterations(1) below, this compresses once. ratio is PCM bytes over encoded bytes.
  for (auto _ : state) e = Compress(in.wave, 0, in.rate, in.channels, in.pcm.size());
  state.counters["ratio"] = static_cast<double>(in.pcm.size()) / static_cast<double>(e.bytes);
  const std::string flac = in.wave + ".flac";
  // Runs flac through the shell with all output discarded. The flac counter appears only when the
  // command exits 0 and the file exists, so without flac it is simply absent.
  const std::string command = "flac -5 -s -f -o " + flac + " " + in.wave + " > /dev/null 2>&1";
  if (std::system(command.c_str()) == 0 && std::filesystem::exists(flac)) {
    // Adding 44, the header size WriteWave writes, compares the whole wave file with the flac
    // file.
    state.counters["flac5_ratio"] = static_cast<double>(in.pcm.size() + 44) / static_cast<double>(std::filesystem::file_size(flac));
    std::filesystem::remove(flac);
  }
  state.SetLabel(std::string(kSoundNames[kind]) + " " + std::to_string(rate) + " Hz stereo");
}
BENCHMARK(LosslessRatio)->ArgsProduct({{0, 1, 2}, {22050, 44100}})->Iterations(1)->Unit(benchmark::kMillisecond);

// Signal-to-noise ratio of the transform codec and its bit rate, per quality level.
void TransformQuality(benchmark::State& state) {
  const auto kind = static_cast<Sound>(state.range(0));
  const int32_t level = static_cast<int32_t>(state.range(1));
  const Fixture& in = Input(kind, 44100, 2);
  Encoded e;
  for (auto _ : state) e = Compress(in.wave, level, in.rate, in.channels, in.pcm.size());
  // Here the variant follows the level (200 and up) rather than the format bit.
  auto decoder = quarn::TransformDecoder::Create(44100, 2, level >= 200);
  const auto out = Decode(e, decoder.get());
  const double seconds = static_cast<double>(in.pcm.size()) / (in.rate * in.channels * 2);
  state.counters["snr_db"] = SnrDb(in.pcm, out);
  // For example, 100000 bytes over 10 s is 80 kbit/s.
  state.counters["kbit_per_s"] = static_cast<double>(e.bytes) * 8 / seconds / 1000;
  state.SetLabel(std::string(kSoundNames[kind]) + " level " + std::to_string(level));
}
// Each sound runs at ten levels, one iteration each; the counters come from that single run.
BENCHMARK(TransformQuality)
    ->ArgsProduct({{0, 1, 2}, {100, 104, 110, 120, 130, 150, 199, 200, 204, 230}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
