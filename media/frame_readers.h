#pragma once
// The frame readers of the table, each in its own file.

#include "media/frame_reader.h"

namespace media {

bool IsNumberedSequence(const std::string& name);
std::unique_ptr<FrameReader> OpenNumberedSequence(const std::string& name, mox::FilePtr file, std::string& error);

// FLI and FLC animations (the content test is in flic_reader.h).
std::unique_ptr<FrameReader> OpenFlic(const std::string& name, mox::FilePtr file, std::string& error);

// RLA still pictures (the content test is in rla_reader.h).
std::unique_ptr<FrameReader> OpenRlaFrames(const std::string& name, mox::FilePtr file, std::string& error);

bool IsRawFrames(std::span<const uint8_t> head);
std::unique_ptr<FrameReader> OpenRawFrames(const std::string& name, mox::FilePtr file, std::string& error);

// PNG, GIF and BMP pictures: one frame each.
std::unique_ptr<FrameReader> OpenStillPicture(const std::string& name, mox::FilePtr file, std::string& error);
// One picture from an open file, by its content.
bool LoadPicture(MoxFile& file, Picture& picture, std::string& error);

}  // namespace media
