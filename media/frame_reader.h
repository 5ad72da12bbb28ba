#pragma once
// Frame input: every source of frames is a reader with the same small interface, and the
// readers are tried in a fixed order (frame_readers.cpp). A new format is one reader and one
// row of that table; the dispatcher (frame_input.cpp) does not change.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "media/input_file.h"
#include "vocabulary/palette.h"
#include "vocabulary/surface.h"

namespace media {

// One 8-bit palettised frame: its indices (an owned surface, top row first) and palette.
struct Picture {
  base::Surface pixels;
  base::Palette palette;
};

class FrameReader {
 public:
  virtual ~FrameReader() = default;  // closes the input

  // The next frame; false at the end, with `error` set when the input is damaged.
  virtual bool Get(Picture& picture, std::string& error) = 0;
  // Back to the first frame.
  virtual bool Reset(std::string& error) = 0;
  // Frame duration from the input (the header value of a Quarn file), or 0 when it has none.
  virtual int32_t FrameRate() const { return 0; }
};

// Bytes of the file's start a reader sees when it is asked whether the content is its own.
inline constexpr size_t kHeadBytes = 64;

// One row of the reader table: the kind's code and name as the input record reports them.
// `claimsName` picks inputs by their name alone (numbered sequences); `claimsContent` looks at
// the first bytes of the file. `open` takes the open file positioned at its start (or none for
// readers that claim by name).
struct FrameReaderKind {
  int32_t code;
  std::string_view name;
  bool (*claimsName)(const std::string& name);
  bool (*claimsContent)(std::span<const uint8_t> head);
  std::unique_ptr<FrameReader> (*open)(const std::string& name, mox::FilePtr file, std::string& error);
};

// The readers in the order they are tried.
std::span<const FrameReaderKind> FrameReaderKinds();

// Opens `name` with the first reader that claims it, and says which in `kind` when asked. Null
// with `error` set when none does or the chosen reader refuses the input.
std::unique_ptr<FrameReader> OpenFrameInput(const std::string& name, NameMode mode, std::string& error,
                                            const FrameReaderKind** kind = nullptr);

// A single picture from the bytes of a whole file, by its content (the fuzz target's entry and
// the sequences' way to load each member).
bool ParsePicture(std::span<const uint8_t> bytes, Picture& picture, std::string& error);

}  // namespace media
