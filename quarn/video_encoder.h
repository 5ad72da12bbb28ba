#pragma once
// Video coding for the writer: one picture against the picture the decoder already shows,
// as 4x4 blocks in raster order merged into runs, producing the words the writer later turns
// into codes of the four big trees.
//
// Symbol words of one frame, in stream order: a type value T (block type, run index, solid
// colour); then for each block of a two-colour run the colour pair C and the pattern P; for
// each block of a full run, in version-4 files a sub-type word (FullSubtype), then the full
// values (8 plain, 2 double, 4 half) in decoding order.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "quarn/format.h"
#include "vocabulary/palette.h"

namespace quarn {

enum class BlockType : uint8_t { TwoColour = 0, Full = 1, Skip = 2, Solid = 3 };
enum class FullSubtype : uint16_t { Plain = 0, Double = 1, Half = 2 };

struct VideoCoding {
  uint32_t width = 0;
  uint32_t height = 0;
  Version version = Version::V4;
  // 100 codes every block exactly; lower values let a block become skip, solid or two-colour
  // while its squared colour error through the palette stays under (100 - quality)^2 per pixel.
  int quality = 100;

  uint32_t BlocksPerRow() const { return width / 4; }
  uint32_t BlockRows() const { return height / 4; }
  uint32_t BlockCount() const { return BlocksPerRow() * BlockRows(); }
};

class VideoEncoder {
 public:
  explicit VideoEncoder(const VideoCoding& coding);

  // Codes `picture` (width x height indices) against `shown`, the picture the decoder holds
  // (ignored when `shownValid` is false: nothing may be skipped). `palette` (768 bytes, 8-bit
  // components) measures lossy errors. Appends the symbol words to `symbols` and updates `shown`
  // to the decoded result. `exact` forces lossless coding for this picture.
  void Encode(std::span<const uint8_t> picture, std::span<uint8_t> shown, bool shownValid,
              const base::Palette& palette, bool exact, std::vector<uint16_t>& symbols);

 private:
  struct Block {
    BlockType type;
    uint8_t colour;       // solid colour
    uint16_t pair;        // two-colour: high << 8 | low
    uint16_t pattern;     // two-colour: bit 4y + x set where the pixel is the high colour
    uint8_t pixels[16];   // full: the pixels to code
  };

  void Classify(const uint8_t* px, const uint8_t* shown, bool shownValid, bool lossy, Block& block);
  void ClassifyLossy(const uint8_t* px, const uint8_t* shown, bool shownValid, Block& block) const;
  void EmitFull(const uint8_t* px, std::vector<uint16_t>& symbols) const;
  void UpdateDistances(const base::Palette& palette);

  VideoCoding coding_;
  uint32_t threshold_ = 0;  // per block
  std::vector<Block> blocks_;
  base::Palette distancePalette_;
  bool haveDistances_ = false;
  std::vector<uint32_t> distance_;  // 256 x 256 squared RGB distances
};

// Splits a run of `length` blocks into run-table entries (indices into kRunLengths). A run that
// reaches the end of the picture may use an entry longer than what is left: decoding stops at
// the end anyway.
void SplitRun(uint32_t length, bool endsPicture, std::vector<uint8_t>& indices);

// Walks the symbol words of one frame with the decoder's block accounting and calls the visitor
// for every word: Type(T), Pair(C), Pattern(P), Subtype(s), Full(v). False when the words run
// out before the picture is complete or are left over.
template <class Visitor>
bool WalkSymbols(std::span<const uint16_t> words, uint32_t blockCount, Version version, Visitor& visitor);

}  // namespace quarn

#include "quarn/video_encoder_walk.h"
