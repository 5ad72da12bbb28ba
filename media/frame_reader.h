#pragma once
// Frame input: every source of frames is a reader with the same small interface, and the
// readers are tried in a fixed order (frame_readers.cpp). A new format is one reader and one
// row of that table; the dispatcher (frame_input.cpp) and the generic frame input (gfile_*.cpp)
// do not change.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/input_file.h"
#include "vocabulary/palette.h"
#include "vocabulary/surface.h"

namespace media {

// One frame. An 8-bit frame is its indices (an owned surface, top row first) and palette. A
// true-colour frame (trueColour set) is `colour`: 4 bytes per pixel, blue, green, red and alpha,
// rows of colourWidth pixels packed top row first; its surface and palette are unused.
struct Picture {
  base::Surface pixels;
  base::Palette palette;
  bool trueColour = false;
  std::vector<uint8_t> colour;
  int colourWidth = 0;
  int colourHeight = 0;

  int Width() const { return trueColour ? colourWidth : pixels.Width(); }
  int Height() const { return trueColour ? colourHeight : pixels.Height(); }
};

// What an input says about itself once opened: the facts the generic frame input reports.
struct FrameFacts {
  uint32_t frames = 1;  // frames the reader delivers (the FLIC ring frame not counted)
  int32_t width = 0;
  int32_t height = 0;
  uint32_t bits = 8;  // 8, or 32 for true colour
  // The input's own rate in frames per second; 0/0 when it has none (the frame input then
  // uses 15/1, the rate of still pictures).
  uint32_t rateNumerator = 0;
  uint32_t rateDenominator = 0;
  bool hasSound = false;
  bool hasAlpha = false;
  uint64_t fileSize = 0;
  // AVI files whose sound has a 16-byte format record: bytes of sound per video frame.
  uint32_t soundBytesPerFrame = 0;
};

class FrameReader {
 public:
  virtual ~FrameReader() = default;  // closes the input

  // The next frame; false at the end, with `error` set when the input is damaged.
  virtual bool Get(Picture& picture, std::string& error) = 0;
  // Back to the first frame.
  virtual bool Reset(std::string& error) = 0;
  // A note for the caller that the last Get produced (once), such as pictures the input's codec
  // cannot give; empty when there is none.
  virtual std::string TakeNotice() { return {}; }
  // Makes `frame` (from 0) the next one Get delivers, for readers that fetch frames by their
  // time; false when the frames before it must be read instead.
  virtual bool MoveTo(uint32_t /*frame*/) { return false; }
  // A second reader of the same input at its first frame, for readers that can make one from
  // what they learned when they opened (lists, whose opening opens every member); null when
  // the input must be opened again.
  virtual std::unique_ptr<FrameReader> Again() const { return nullptr; }
  // Frame duration from the input (the header value of a Quarn file), or 0 when it has none.
  virtual int32_t FrameRate() const { return 0; }
  // Frames, size, bits, rate, sound and alpha as far as the input tells them.
  virtual FrameFacts Facts() const = 0;
};

// Bytes of the file's start a reader sees when it is asked whether the content is its own.
inline constexpr size_t kHeadBytes = 64;

// One row of the reader table: the kind's code and name as the input record reports them, what
// it is called in the message that no reader took an input (empty: named by another row), and
// the extension tried for it when a name has none. `claimsName` picks inputs by their name alone (lists, numbered sequences,
// programs with an embedded animation); `claimsContent` looks at the first bytes of the file.
// `open` takes the open file positioned at its start (or none for readers that claim by name).
// A reader that finds the input is not its own after all (an animated GIF) returns null with
// an empty error, and the next row is tried.
struct FrameReaderKind {
  int32_t code;
  std::string_view name;
  std::string_view noun;
  std::string_view defaultExtension;
  bool (*claimsName)(const std::string& name);
  bool (*claimsContent)(std::span<const uint8_t> head);
  std::unique_ptr<FrameReader> (*open)(const std::string& name, mox::FilePtr file, NameMode mode, std::string& error);
};

// The readers in the order they are tried.
std::span<const FrameReaderKind> FrameReaderKinds();

// Opens `name` with the first reader that claims it, and says which in `kind` when asked. Null
// with `error` set when none does or the chosen reader refuses the input.
std::unique_ptr<FrameReader> OpenFrameInput(const std::string& name, NameMode mode, std::string& error,
                                            const FrameReaderKind** kind = nullptr);

// The message of an input no reader takes: it names every kind of the table.
std::string NoReaderMessage();

// A single picture from the bytes of a whole file, by its content (the fuzz target's entry and
// the sequences' way to load each member).
bool ParsePicture(std::span<const uint8_t> bytes, Picture& picture, std::string& error);

// The input's own rate from a frame duration (positive milliseconds, or minus hundredths of a
// millisecond), as FLIC and Quarn headers and raw frame files store it; 0/0 for no duration.
void RateFromDuration(int32_t duration, uint32_t& numerator, uint32_t& denominator);

}  // namespace media
