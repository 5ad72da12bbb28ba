#pragma once
// How mox treats the files named on its command line: names are host paths taken literally
// (no drive letters, backslashes or letter-case matching: that lookup is for names inside
// legacy content), inputs are never overwritten, and outputs appear only when complete.

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/path.h"
#include "quarn/quarn.h"

namespace mox {

inline constexpr platform::NameLookup kTyped = platform::NameLookup::Literal;

// A Quarn file opened from a name typed by the user, with the identity of the file it is.
class InputAnim {
 public:
  InputAnim(const std::string& name, uint32_t flags);
  ~InputAnim();
  InputAnim(const InputAnim&) = delete;
  InputAnim& operator=(const InputAnim&) = delete;

  QuarnAnim* get() const { return anim_; }
  QuarnAnim* operator->() const { return anim_; }
  explicit operator bool() const { return anim_ != nullptr; }
  const std::optional<platform::FileIdentity>& Identity() const { return identity_; }
  // True when the file ends before its last frame (pipes cannot tell before they are read).
  bool Truncated() const;

 private:
  platform::FileHandle file_ = platform::kNoFile;
  QuarnAnim* anim_ = nullptr;
  std::optional<platform::FileIdentity> identity_;
};

// True, after saying so on standard error, when `output` is the file `input` is (same device
// and file number, whatever links, letter case or ".." lead there): the run must stop before
// anything is opened for writing.
bool RefuseOutputOverInput(std::string_view command, const std::optional<platform::FileIdentity>& input,
                           std::string_view inputName, std::string_view output);

// Whether SIGINT or SIGTERM asked the run to stop.
bool Interrupted();

// True for inputs (by their frame-input kind code) whose pictures each come with a palette of
// their own: still pictures, lists or numbered sequences of them, and the movie readers' frames
// (animated GIFs). Animations and raw frames number their colours with meaning.
inline bool PicturesOwnTheirPalettes(int32_t kind) {
  return (kind >= 3 && kind <= 9) || (kind >= 32 && kind <= 34) || kind == 256;
}

}  // namespace mox
