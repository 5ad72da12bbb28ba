// Inputs opened literally, the same-file refusal and the stop check of the mox commands.
#include "tools/mox/files.h"

#include <cstdint>
#include <cstdio>

#include "base/duplicate_names.h"
#include "quarn/anim_state.h"
#include "platform/stop_signal.h"

namespace mox {

// When the name cannot be opened, file_ stays kNoFile and anim_ stays null, so the object tests
// false and the commands fall back to the generic frame input.
InputAnim::InputAnim(const std::string& name, uint32_t flags) {
  file_ = platform::OpenExistingFile(name, platform::FileAccess::Read, kTyped);
  if (file_ == platform::kNoFile) return;
  // The identity is read from the open handle, so RefuseOutputOverInput compares outputs with the
  // very file being read.
  identity_ = platform::IdentityOf(file_);
  // The library reads from the handle, so it never looks the name up its own way.
  anim_ = QuarnOpen(reinterpret_cast<const void*>(static_cast<intptr_t>(file_)), flags | kQuarnOpenHandle,
                    kQuarnAutomaticRing);
}

InputAnim::~InputAnim() {
  // The animation is closed before the handle it reads from.
  if (anim_ != nullptr) QuarnClose(anim_);
  platform::CloseFile(file_);
}

bool InputAnim::Truncated() const {
  // Pipes and failed opens are never reported as truncated, nor is a file whose size cannot be
  // read or that has no frame offsets. Example: frame0Offset 800 and last offset 50000 need 50800
  // bytes, so a 40000-byte file is truncated.
  if (anim_ == nullptr || !platform::IsRegularFile(file_)) return false;
  const QuarnState& s = *anim_->state;
  const auto size = platform::FileSize(file_);
  return size && !s.offsets.empty() && *size < s.frame0Offset + s.offsets.back();
}

bool RefuseOutputOverInput(std::string_view command, const std::optional<platform::FileIdentity>& input,
                           std::string_view inputName, std::string_view output) {
  if (!input || platform::IdentityOf(output, kTyped) != input) return false;
  std::fprintf(stderr, "mox %.*s: %.*s ('%.*s' is the input '%.*s')\n", static_cast<int>(command.size()),
               command.data(), static_cast<int>(base::kDuplicateNameMessage.size()),
               base::kDuplicateNameMessage.data(), static_cast<int>(output.size()), output.data(),
               static_cast<int>(inputName.size()), inputName.data());
  return true;
}

bool Interrupted() { return platform::StopRequested(); }

}  // namespace mox
