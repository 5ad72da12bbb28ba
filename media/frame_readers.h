#pragma once
// The frame readers of the table, each in its own file.

#include "media/frame_reader.h"
#include "media/pictures.h"

namespace media {

// List files (".lst") and numbered sequences (names with '?').
bool IsListName(const std::string& name);
std::unique_ptr<FrameReader> OpenList(const std::string& name, mox::FilePtr file, NameMode mode, std::string& error);

// Wave files: sound with small black frames.
bool IsWave(std::span<const uint8_t> head);
std::unique_ptr<FrameReader> OpenSoundFrames(const std::string& name, mox::FilePtr file, NameMode mode,
                                             std::string& error);

// FLI and FLC animations (the content test is in flic_reader.h).
std::unique_ptr<FrameReader> OpenFlic(const std::string& name, mox::FilePtr file, NameMode mode, std::string& error);

// Quarn animations, from the start of a file or from where one is embedded in it.
bool IsQuarn(std::span<const uint8_t> head);
std::unique_ptr<FrameReader> OpenQuarnFrames(const std::string& name, mox::FilePtr file, NameMode mode,
                                             std::string& error);
std::unique_ptr<FrameReader> OpenQuarnAt(const std::string& name, NameMode mode, uint64_t start);

// Tolvek files, from the start of a file or from where one is embedded in it.
bool IsTolvek(std::span<const uint8_t> head);
std::unique_ptr<FrameReader> OpenTolvekFrames(const std::string& name, mox::FilePtr file, NameMode mode,
                                              std::string& error);
std::unique_ptr<FrameReader> OpenTolvekAt(const std::string& name, NameMode mode, uint64_t start, std::string& error);

// Self-running programs with an embedded animation (".exe", ".scr").
bool IsProgramName(const std::string& name);
std::unique_ptr<FrameReader> OpenProgramAnimation(const std::string& name, mox::FilePtr file, NameMode mode,
                                                  std::string& error);

// RLA still pictures (the content test is in rla_reader.h).
std::unique_ptr<FrameReader> OpenRlaFrames(const std::string& name, mox::FilePtr file, NameMode mode,
                                           std::string& error);

bool IsRawFrames(std::span<const uint8_t> head);
std::unique_ptr<FrameReader> OpenRawFrames(const std::string& name, mox::FilePtr file, NameMode mode,
                                           std::string& error);

// While one lives, still pictures opened on its thread are checked and measured without keeping
// their pixels where that is cheaper: a list opens its members only to learn their facts and
// that they open, and closes them again. A reader opened so gives no frames.
class FactsOnly {
 public:
  FactsOnly();
  ~FactsOnly();
  FactsOnly(const FactsOnly&) = delete;
  FactsOnly& operator=(const FactsOnly&) = delete;
  static bool Active();

 private:
  bool before_;
};

// Pictures of the image layer: one frame each, of 8192 pixels a side at most. GIFs of more than
// one image are declined.
bool IsFrameBmp(std::span<const uint8_t> head);
bool IsFramePng(std::span<const uint8_t> head);
std::unique_ptr<FrameReader> OpenStillPicture(const std::string& name, mox::FilePtr file, NameMode mode,
                                              std::string& error);
std::unique_ptr<FrameReader> OpenGifPicture(const std::string& name, mox::FilePtr file, NameMode mode,
                                            std::string& error);
// Animated GIFs: every image composed as a viewer shows it.
std::unique_ptr<FrameReader> OpenGifAnimation(const std::string& name, mox::FilePtr file, NameMode mode,
                                              std::string& error);
std::unique_ptr<FrameReader> GifAnimationOf(std::vector<uint8_t> bytes, std::string& error);
// Movies decoded by the system's media framework. QuickTime files are known by their name
// (".mov", ".qt"); other movies by content that no picture reader claims. Files with sound but
// no pictures become sound-only inputs.
bool IsQuickTimeName(const std::string& name);
bool MayBeMovie(std::span<const uint8_t> head);
std::unique_ptr<FrameReader> OpenQuickTimeMovie(const std::string& name, mox::FilePtr file, NameMode mode,
                                                std::string& error);
std::unique_ptr<FrameReader> OpenOtherMovie(const std::string& name, mox::FilePtr file, NameMode mode,
                                            std::string& error);
std::unique_ptr<FrameReader> OpenMovieSound(const std::string& name, mox::FilePtr file, NameMode mode,
                                            std::string& error);
// Small black frames for a sound: `frames` of them, with the input's sound.
std::unique_ptr<FrameReader> MakeSoundFrames(uint32_t frames, uint64_t fileSize);

// One picture from an open file, by its content.
bool LoadPicture(MoxFile& file, Picture& picture, std::string& error);
// A picture of either kind as an input of one frame at the rate of still pictures: true-colour
// pictures become true-colour frames, with alpha when `info` says the file has it.
std::unique_ptr<FrameReader> StillOf(DecodedPicture decoded, const PictureInfo& info, uint64_t fileSize);

// TIFF pictures (the first page) and JPEG photographs: one frame each. JPEGs of a side beyond
// 8192, of 3,500,000 bytes or more, or named ".mov" or ".qt" are declined for the movie readers.
std::unique_ptr<FrameReader> OpenTiffPicture(const std::string& name, mox::FilePtr file, NameMode mode,
                                             std::string& error);
std::unique_ptr<FrameReader> OpenJpegPicture(const std::string& name, mox::FilePtr file, NameMode mode,
                                             std::string& error);

}  // namespace media
