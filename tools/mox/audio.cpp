// mox audio FILE TRACK OUT.raw: the decoded PCM of one audio track (0-6) over all frames in file
// order, the ring frame left out, written as it plays (8-bit unsigned or 16-bit signed
// little-endian samples, stereo interleaved). Inputs other than Quarn files give their sound
// through the sound input.
#include <moxutil.h>
#include <moxutil_owners.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "quarn/audio_track_reader.h"
#include "quarn/quarn.h"
#include "tools/mox/commands.h"
#include "tools/mox/files.h"

namespace mox {

namespace {

// Any other input with sound (wave files, movies, sound files) through the sound input, in the
// source's own format; TRACK is handed to it (0 picks the first sound).
int SoundInputAudio(const std::string& name, int track, const std::string& output) {
  const SoundSourcePtr source(SFileOpen(name.c_str(), 0, 0, 0, 0, 0, track, 0, 0, 0, nullptr));
  if (!source) {
    std::fprintf(stderr, "mox audio: cannot open '%s' as a Quarn file or any other input with sound\n", name.c_str());
    return 1;
  }
  platform::OutputFile out;
  if (!out.Begin(output, kTyped)) {
    std::fprintf(stderr, "mox audio: cannot create '%s'\n", output.c_str());
    return 1;
  }
  std::vector<uint8_t> pcm(65536);
  uint64_t total = 0;
  for (uint32_t n; (n = SFileGet(source.get(), pcm.data(), static_cast<uint32_t>(pcm.size()))) > 0;) {
    if (Interrupted()) return 1;
    if (platform::WriteFile(out.Handle(), pcm.data(), n) != n) {
      std::fprintf(stderr, "mox audio: writing '%s' failed\n", output.c_str());
      return 1;
    }
    total += n;
  }
  if (!out.Commit()) {
    std::fprintf(stderr, "mox audio: writing '%s' failed\n", output.c_str());
    return 1;
  }
  std::printf("%s: %llu bytes of %s sound (%u Hz, %u-bit, %u channel%s)\n", output.c_str(),
              static_cast<unsigned long long>(total), source->kindName, source->outputRate, source->outputBits,
              source->outputChannels, source->outputChannels == 1 ? "" : "s");
  return 0;
}

}  // namespace

int AudioCommand(const Arguments& args) {
  if (args.size() != 3 || args[1].size() != 1 || args[1][0] < '0' || args[1][0] > '6') {
    std::fputs("usage: mox audio FILE TRACK OUT.raw   (TRACK 0-6)\n", stderr);
    return 2;
  }
  const std::string name(args[0]);
  const int track = args[1][0] - '0';
  const std::string output(args[2]);
  InputAnim anim(name, 0);
  if (!anim) return SoundInputAudio(name, track, output);
  if (RefuseOutputOverInput("audio", anim.Identity(), name, output)) return 1;
  quarn::TrackReader reader;
  if (!reader.Open(anim.get(), track)) {
    std::fprintf(stderr, "mox audio: track %d of '%s' holds no sound\n", track, name.c_str());
    return 1;
  }
  platform::OutputFile out;
  if (!out.Begin(output, kTyped)) {
    std::fprintf(stderr, "mox audio: cannot create '%s'\n", output.c_str());
    return 1;
  }
  std::vector<uint8_t> pcm;
  uint64_t total = 0;
  uint32_t damaged = 0;
  for (uint32_t frame = 0; frame < anim->frameCount; ++frame) {
    if (Interrupted()) return 1;
    pcm.clear();
    reader.DecodeCurrent(anim.get(), pcm);
    if (reader.LastChunkDamaged()) {
      std::fprintf(stderr, "mox audio: frame %u of track %d is damaged: it plays as %zu bytes of silence\n", frame,
                   track, pcm.size());
      ++damaged;
    }
    if (!pcm.empty() && platform::WriteFile(out.Handle(), pcm.data(), pcm.size()) != pcm.size()) {
      std::fprintf(stderr, "mox audio: writing '%s' failed\n", output.c_str());
      return 1;
    }
    total += pcm.size();
    if (frame + 1 < anim->frameCount) QuarnAdvance(anim.get());
  }
  if (!out.Commit()) {
    std::fprintf(stderr, "mox audio: writing '%s' failed\n", output.c_str());
    return 1;
  }
  std::printf("%s: %llu bytes of track %d (%u Hz, %u-bit, %u channel%s)\n", output.c_str(),
              static_cast<unsigned long long>(total), track, reader.Rate(), reader.Bits(), reader.Channels(),
              reader.Channels() == 1 ? "" : "s");
  // Damaged input still gives the sound as a player would play it, but the run reports failure.
  if (anim->readError) {
    std::fprintf(stderr, "mox audio: '%s' is truncated\n", name.c_str());
    return 1;
  }
  return damaged == 0 ? 0 : 1;
}

}  // namespace mox
