#pragma once
// Writing Quarn files.
//
//   auto writer = quarn::QuarnWriter::Create("out.qrn", options);
//   for each frame: writer->AddFrame(pixels, palette);
//                   writer->AddAudio(track, pcm);   // per track, for the frame just added
//   writer->Close();
//
// Memory stays bounded whatever the frame count: each frame is coded at once and its symbols
// go to a temporary file next to the output; Close builds the four trees from the statistics,
// re-decides the frames' words with the trees' real code lengths while that makes the file
// smaller (see symbol_tuning.h), and writes the file in a last pass over the temporary file.
// The same input always gives the same bytes.
//
// Nothing is lost on failure: the file is written under a temporary name in the output's folder
// and renamed over the output only once complete and on the disc. Any failure, a stop request or
// destroying the writer before Close removes every temporary file and leaves an earlier output
// as it was.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "quarn/format.h"
#include "quarn/palette_encoder.h"
#include "quarn/symbol_tuning.h"
#include "quarn/video_encoder.h"
#include "platform/output_file.h"
#include "platform/path.h"

struct MoxFile;
struct HuffEncoder;

namespace quarn {

struct WriterOptions {
  uint32_t width = 0;   // any width; columns beyond the last multiple of 4 are not stored
  uint32_t height = 0;  // as stored; rows beyond the last multiple of 4 are not stored
  int32_t frameRate = 100;  // header value: > 0 ms per frame, < 0 units of 10 us, 0 none
  Version version = Version::V4;
  // With V4: write a V2 file instead where that comes out smaller (full blocks then go without
  // the sub-type bits that let them be doubled or halved).
  bool smallerVersion = false;
  bool ringFrame = false;  // append a frame turning the last picture back into the first
  uint32_t displayFlags = 0;  // kFileInterlaced or kFileDoubled
  int quality = 100;  // 100: lossless; lower values allow lossy blocks (see VideoCoding)
  // Format word per track (0: unused); see PlainTrackFormat.
  std::array<uint32_t, kTrackCount> trackFormat{};
  // How the output's name is looked up (a name typed by a user: Literal).
  platform::NameLookup nameLookup = platform::NameLookup::Legacy;
  // Asked between frames while the file is written; true abandons the output.
  std::function<bool()> stopRequested;
};

// The format word of a plain PCM track.
uint32_t PlainTrackFormat(uint32_t sampleRate, unsigned channels, unsigned bitsPerSample);

class QuarnWriter {
 public:
  // Null when the options are unusable or the output (or the temporary file) cannot be created.
  static std::unique_ptr<QuarnWriter> Create(const std::string& path, const WriterOptions& options);
  ~QuarnWriter();  // without a successful Close nothing is written
  QuarnWriter(const QuarnWriter&) = delete;
  QuarnWriter& operator=(const QuarnWriter&) = delete;

  // One picture of width x height palette indices with its palette (256 x red, green, blue,
  // 8-bit components, rounded to the 6 bits the format stores).
  bool AddFrame(std::span<const uint8_t> pixels, std::span<const uint8_t, 768> palette);

  // PCM for the frame added last (8-bit unsigned or 16-bit signed little-endian, interleaved
  // as the track's format says). Chunks are kept to multiples of 4 bytes by carrying the rest
  // into the next chunk; the last chunk of a track is padded with silence. Plain tracks only,
  // and not in a frame that has a finished chunk for the track.
  bool AddAudio(int track, std::span<const uint8_t> pcm);

  // A finished audio chunk (its length field first, padded to 4 bytes) for the frame added last,
  // for tracks whose chunks are compressed elsewhere; the track's format word says how. Refused
  // while PCM given to AddAudio still waits to fill 4 bytes.
  bool AddAudioChunk(int track, std::span<const uint8_t> chunk);

  // Writes the file. False on any failure (an earlier output then stays as it was).
  bool Close();

  uint32_t FrameCount() const { return frameCount_; }

 private:
  QuarnWriter(const std::string& path, const WriterOptions& options);
  bool Open();
  bool FinishFrame(bool last);
  bool StoreFrame(uint8_t type, const std::vector<uint8_t>& chunks, const std::vector<uint16_t>& symbols);
  bool AddRingFrame();
  bool WriteTrees(std::array<HuffEncoder*, 4>& trees, std::vector<uint8_t>& block, std::array<uint32_t, 4>& sizes);
  bool BuildTrees(std::array<HuffEncoder*, 4>& trees, TreeCosts& costs, std::vector<uint8_t>& block,
                  std::array<uint32_t, 4>& sizes, uint64_t* codeBits);
  bool TuneSymbols(std::vector<uint8_t>& block, std::array<uint32_t, 4>& sizes);
  uint32_t BlockCount() const { return (options_.width / 4) * (options_.height / 4); }
  bool WriteFile();
  void Abandon();

  struct TrackState {
    std::vector<uint8_t> pending;  // PCM given for the current frame, plus the carried rest
    uint32_t largestChunk = 0;     // PCM bytes of the largest chunk
    std::vector<uint8_t> chunk;    // a finished chunk for the pending frame
  };

  std::string path_;
  WriterOptions options_;
  std::unique_ptr<platform::TemporaryFile> symbolFile_;  // the coded frames, read back by Close
  MoxFile* symbols_ = nullptr;
  std::array<HuffEncoder*, 4> trees_{};  // pattern, colour pair, full, type: the header's order
  std::array<HuffEncoder*, 4> candidateTrees_{};  // trees tried beside them (see TuneSymbols)
  std::unique_ptr<VideoEncoder> video_;
  std::vector<uint8_t> shown_;       // the picture after the frames coded so far
  std::vector<uint8_t> firstShown_;  // the picture after frame 0: the ring frame's goal
  base::Palette shownPalette_;          // black before frame 0, as the player starts
  base::Palette firstPalette_;
  std::array<TrackState, kTrackCount> tracks_{};
  // The frame added last, waiting for its audio.
  bool havePending_ = false;
  uint8_t pendingType_ = 0;
  std::vector<uint8_t> pendingPalette_;
  std::vector<uint16_t> pendingSymbols_;
  // Frame 0's audio chunks, repeated by the ring frame so that looped sound stays continuous.
  uint8_t firstAudioType_ = 0;
  std::vector<uint8_t> firstAudio_;
  std::vector<uint8_t> frameTypes_;
  uint32_t frameCount_ = 0;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace quarn
