// The sound readers in the order they are tried: numbered sequences and list files by their
// name, then wave and raw files, Quarn files and Tolvek files. Programs with an embedded
// animation, and movies read through the system's media framework or AVI reader join this
// table when the media library has their readers.
#include "sound/sound_readers.h"

namespace sound {

std::span<const SoundReaderKind> SoundReaderKinds() {
  static constexpr SoundReaderKind kKinds[] = {
      {"numbered sequence", OpenNumberedSequence},
      {"list file", OpenListFile},
      {"wave or raw file", OpenWaveOrRaw},
      {"Quarn file", OpenQuarnTrack},
      {"Tolvek file", OpenTolvekTrack},
      // Our own AVI reader comes before the movie reader of the system's media framework, so
      // the AVI files it can read are read the same way everywhere.
      {"AVI file", OpenAviSound},
      // Movies decoded by the media framework (QuickTime names first, as QuickTime).
      {"movie", OpenMovieSound},
      {"QuickTime movie", OpenQuickTimeSound},
  };
  return kKinds;
}

}  // namespace sound
