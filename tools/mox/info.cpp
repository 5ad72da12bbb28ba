// mox info FILE: for a Quarn file the header fields, frame count, ring flag, track formats and
// statistics; for any other input what the generic frame input reports of it.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "quarn/quarn.h"
#include "tools/mox/commands.h"
#include "tools/mox/files.h"
#include "tools/mox/gfile_input.h"

namespace mox {

namespace {

// Used for anything InputAnim could not open. It opens with a default request and prints one line
// per field; it returns 1 when the open fails, which OpenAnyInput has already reported.
int InputInfo(const std::string& name) {
  media::GFilePtr input = OpenAnyInput("info", name, media::GFileRequest{});
  if (!input) return 1;
  std::printf("kind: %s\n", input->kindName);
  std::printf("kindCode: %d\n", input->kind);
  std::printf("width: %d\n", input->sourceWidth);
  std::printf("height: %d\n", input->sourceHeight);
  std::printf("bits: %u\n", input->readerBits);
  std::printf("frames: %u\n", input->totalFrames);
  std::printf("rate: %u/%u\n", input->nativeRateNumerator, input->nativeRateDenominator);
  std::printf("frameRate: %d\n", input->outputRateValue);
  std::printf("sound: %d\n", input->hasSound);
  std::printf("alpha: %d\n", input->hasAlpha);
  std::printf("fileSize: %" PRIu64 "\n", input->fileSize);
  return 0;
}

}  // namespace

int InfoCommand(const Arguments& args) {
  if (args.size() != 1) {
    std::fputs("usage: mox info INPUT\n", stderr);
    return 2;
  }
  const std::string name(args[0]);
  // Opened with flags 0, unlike mox frames, so not as stored.
  InputAnim anim(name, 0);
  if (!anim) return InputInfo(name);
  // The kind code is the generic input's Quarn code, so both paths print comparable kindCode
  // lines.
  std::printf("kind: Quarn\nkindCode: %d\n", GFILE_QUARN);
  // %.4s prints at most four characters, so the signature needs no terminator.
  std::printf("signature: %.4s\n", anim->signature);
  std::printf("width: %u\n", anim->width);
  // The file's height: opening doubles it for interlaced and doubled pictures.
  std::printf("height: %u\n", (anim->openFlags & kQuarnOpenAsStored) ? anim->height / 2 : anim->height);
  std::printf("frameCount: %u\n", anim->frameCount);
  std::printf("frameRate: %d\n", anim->frameRate);
  std::printf("fileFlags: %u\n", anim->fileFlags);
  // Bits 0, 1 and 2 of fileFlags, which is also printed whole above. For example, fileFlags 5
  // gives ringFrame 1, interlaced 0 and doubled 1.
  std::printf("ringFrame: %u\n", anim->fileFlags & 1u);
  std::printf("interlaced: %u\n", anim->fileFlags >> 1 & 1u);
  std::printf("doubled: %u\n", anim->fileFlags >> 2 & 1u);
  // One line per track, for tracks 0 to 6.
  for (int k = 0; k < 7; ++k) std::printf("trackMaxSize%d: %u\n", k, anim->trackMaxSize[k]);
  std::printf("treesSize: %u\n", anim->treesSize);
  std::printf("patternTreeSize: %u\n", anim->patternTreeSize);
  std::printf("colourTreeSize: %u\n", anim->colourTreeSize);
  std::printf("fullTreeSize: %u\n", anim->fullTreeSize);
  std::printf("typeTreeSize: %u\n", anim->typeTreeSize);
  for (int k = 0; k < 7; ++k) std::printf("trackFormat%d: 0x%08X\n", k, anim->trackFormat[k]);
  std::printf("largestFrame: %u\n", anim->largestFrame);
  std::printf("peakRate: %u\n", anim->peakRate);
  std::printf("peakFrame: %u\n", anim->peakFrame);
  // The truncation check runs after every field is printed, so a cut file still shows its header.
  if (anim.Truncated()) {
    // stdout is flushed so the header lines come out before the error when both streams go to the
    // same place.
    std::fflush(stdout);
    std::fprintf(stderr, "mox info: '%s' is truncated: its frames run past the end of the file\n", name.c_str());
    // Exit status 1 marks the file as truncated even though its header was shown.
    return 1;
  }
  return 0;
}

}  // namespace mox
