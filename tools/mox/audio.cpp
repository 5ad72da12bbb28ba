// mox audio FILE TRACK OUT.raw: the decoded PCM of one audio track (0-6) over all frames in file
// order, the ring frame left out, written as it plays (8-bit unsigned or 16-bit signed
// little-endian samples, stereo interleaved).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "quarn/audio_track_reader.h"
#include "quarn/quarn.h"
#include "tools/mox/commands.h"

namespace mox {

int AudioCommand(const Arguments& args) {
  if (args.size() != 3 || args[1].size() != 1 || args[1][0] < '0' || args[1][0] > '6') {
    std::fputs("usage: mox audio FILE TRACK OUT.raw   (TRACK 0-6)\n", stderr);
    return 2;
  }
  const std::string name(args[0]);
  const int track = args[1][0] - '0';
  const std::string output(args[2]);
  const QuarnAnimPtr anim(QuarnOpen(name.c_str(), 0, kQuarnAutomaticRing));
  if (!anim) {
    std::fprintf(stderr, "mox audio: cannot open '%s' as a Quarn file\n", name.c_str());
    return 1;
  }
  quarn::TrackReader reader;
  if (!reader.Open(anim.get(), track)) {
    std::fprintf(stderr, "mox audio: track %d of '%s' holds no sound\n", track, name.c_str());
    return 1;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(output.c_str(), "wb"), std::fclose);
  if (!out) {
    std::fprintf(stderr, "mox audio: cannot create '%s'\n", output.c_str());
    return 1;
  }
  std::vector<uint8_t> pcm;
  uint64_t total = 0;
  for (uint32_t frame = 0; frame < anim->frameCount; ++frame) {
    pcm.clear();
    reader.DecodeCurrent(anim.get(), pcm);
    if (!pcm.empty() && std::fwrite(pcm.data(), 1, pcm.size(), out.get()) != pcm.size()) {
      std::fprintf(stderr, "mox audio: writing '%s' failed\n", output.c_str());
      return 1;
    }
    total += pcm.size();
    if (frame + 1 < anim->frameCount) QuarnAdvance(anim.get());
  }
  if (anim->readError) {
    std::fprintf(stderr, "mox audio: '%s' is truncated\n", name.c_str());
    return 1;
  }
  if (std::fclose(out.release()) != 0) {
    std::fprintf(stderr, "mox audio: writing '%s' failed\n", output.c_str());
    return 1;
  }
  std::printf("%s: %llu bytes of track %d (%u Hz, %u-bit, %u channel%s)\n", output.c_str(),
              static_cast<unsigned long long>(total), track, reader.Rate(), reader.Bits(), reader.Channels(),
              reader.Channels() == 1 ? "" : "s");
  return 0;
}

}  // namespace mox
