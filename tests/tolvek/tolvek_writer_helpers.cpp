/*
 * Builds Tolvek file bytes from a Recipe and makes the sound packets and sine samples that fill
 * them. Build lays out the header, the per-track tables and a frame index, then each frame's body:
 * every track's packet behind a little-endian length word, followed by the picture bytes.
 * EncodePackets runs one transform encoder across all frames and puts before each packet the byte
 * count it decodes to; Build reads that count back for each track's largest. Sine supplies the PCM
 * those packets encode.
 */
#include "tolvek/tolvek_writer_helpers.h"

#include <cmath>
#include <cstring>

#include "sound/transform_encoder.h"
#include "vocabulary/little_endian.h"

namespace tolvek_test {

namespace {
// Appends four bytes, lowest first: 0x11223344 becomes 44 33 22 11.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
}  // namespace

std::vector<uint8_t> Build(const Recipe& recipe) {
  const uint32_t frames = static_cast<uint32_t>(recipe.pictures.size());
  const uint32_t tracks = static_cast<uint32_t>(recipe.tracks.size());
  std::vector<std::vector<uint8_t>> bodies(frames);
  uint32_t largest = 0;
  for (uint32_t f = 0; f < frames; ++f) {
    for (const Track& track : recipe.tracks) {
      // A track with fewer packets than frames gets an empty packet, written as a zero length.
      const std::vector<uint8_t>& packet = f < track.packets.size() ? track.packets[f] : std::vector<uint8_t>{};
      Put32(bodies[f], static_cast<uint32_t>(packet.size()));
      bodies[f].insert(bodies[f].end(), packet.begin(), packet.end());
    }
    bodies[f].insert(bodies[f].end(), recipe.pictures[f].begin(), recipe.pictures[f].end());
    // Frames start at even offsets: bit 0 of an index entry marks key frames.
    if (bodies[f].size() % 2) bodies[f].push_back(0);
    // The largest padded body goes into the header.
    largest = std::max(largest, static_cast<uint32_t>(bodies[f].size()));
  }
  std::vector<uint8_t> out;
  for (char c : {'T', 'V', 'K', recipe.revision}) out.push_back(static_cast<uint8_t>(c));
  Put32(out, 0);  // size, patched below
  // With the 8 bytes of magic and size these nine words make the 44-byte header, the frame count
  // written twice.
  for (uint32_t value : {frames, largest, frames, recipe.width, recipe.height, recipe.rateNumerator, recipe.rateDenominator,
                         recipe.pictureFlags, tracks}) {
    Put32(out, value);
  }
  for (const Track& track : recipe.tracks) {
    uint32_t packetLargest = 0;
    // Each track's table holds the largest decoded count named by its packets' leading words;
    // empty packets are skipped.
    for (const auto& packet : track.packets) {
      if (packet.size() >= 4) packetLargest = std::max(packetLargest, base::LoadLe32(packet.data()));
    }
    Put32(out, packetLargest);
  }
  for (const Track& track : recipe.tracks) Put32(out, track.format);
  for (const Track& track : recipe.tracks) Put32(out, track.identifier);
  // Bodies start after the frames + 1 index entries: with one track and two frames the index is at
  // 56, frame 0 at 68, written as 69.
  uint32_t offset = static_cast<uint32_t>(out.size() + (frames + 1) * 4);
  for (uint32_t f = 0; f <= frames; ++f) {
    Put32(out, offset | (f == 0 ? 1u : 0u));  // the first frame is a key frame
    // The extra last entry is where the last frame ends.
    if (f < frames) offset += static_cast<uint32_t>(bodies[f].size());
  }
  for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
  // The size field counts everything after the magic and itself.
  base::StoreLe32(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

std::vector<std::vector<uint8_t>> EncodePackets(const std::vector<std::vector<int16_t>>& frames, uint32_t rate,
                                                uint32_t channels, bool dct, std::vector<uint32_t>* delivered) {
  // One encoder serves every frame and is flushed only after the last.
  auto encoder = TransformEncoder::Create(rate, channels, dct, 10);
  std::vector<std::vector<uint8_t>> packets;
  for (size_t f = 0; f < frames.size(); ++f) {
    std::vector<uint8_t> blocks;
    // Samples are read as bytes in host order, two per sample.
    const std::span<const uint8_t> pcm(reinterpret_cast<const uint8_t*>(frames[f].data()), frames[f].size() * 2);
    size_t bytes = encoder->Put(pcm, blocks);
    if (f + 1 == frames.size()) bytes += encoder->Flush(blocks);
    std::vector<uint8_t> packet;
    // A frame that produced nothing gets an empty packet with no length word, while its delivered
    // entry is still recorded as 0.
    if (bytes > 0) {
      Put32(packet, static_cast<uint32_t>(bytes));
      packet.insert(packet.end(), blocks.begin(), blocks.end());
    }
    if (delivered) delivered->push_back(static_cast<uint32_t>(bytes));
    packets.push_back(std::move(packet));
  }
  return packets;
}

std::vector<int16_t> Sine(size_t count, uint32_t channels, double cyclesPerSample, size_t offset) {
  std::vector<int16_t> samples(count * channels);
  for (size_t i = 0; i < count; ++i) {
    // Amplitude 8000 stays inside int16, offset carries the phase on, and every channel gets the
    // same value.
    const double value = 8000.0 * std::sin(2 * M_PI * cyclesPerSample * static_cast<double>(i + offset));
    for (uint32_t c = 0; c < channels; ++c) samples[i * channels + c] = static_cast<int16_t>(std::lround(value));
  }
  return samples;
}

}  // namespace tolvek_test
