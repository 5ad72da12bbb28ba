// The frame input's dispatcher: the first reader of the table that claims the input opens it.
#include "media/frame_reader.h"

namespace media {

std::unique_ptr<FrameReader> OpenFrameInput(const std::string& name, NameMode mode, std::string& error,
                                            const FrameReaderKind** chosen) {
  const auto kinds = FrameReaderKinds();
  for (const FrameReaderKind& kind : kinds) {
    if (kind.claimsName != nullptr && kind.claimsName(name)) {
      if (chosen) *chosen = &kind;
      return kind.open(name, nullptr, error);
    }
  }
  mox::FilePtr file = OpenInput(name, mode);
  if (!file) {
    error = "cannot open the file";
    return nullptr;
  }
  uint8_t head[kHeadBytes] = {};
  const uint32_t got = MoxFileGet(file.get(), head, sizeof head);
  MoxFileSetPos(file.get(), 0);
  const std::span<const uint8_t> content(head, got);
  for (const FrameReaderKind& kind : kinds) {
    if (kind.claimsContent != nullptr && kind.claimsContent(content)) {
      if (chosen) *chosen = &kind;
      return kind.open(name, std::move(file), error);
    }
  }
  error = "not a raw frame file, nor a PNG, GIF, BMP, PCX or TGA picture";
  return nullptr;
}

}  // namespace media
