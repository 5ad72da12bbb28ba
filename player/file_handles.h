#pragma once
// File handles of scripts: the number 5000 + slot index of a file slot that holds a record.

#include <cstdint>

#include "player/machine.h"

namespace player {

inline constexpr int32_t kFirstFileHandle = 5000;

inline int32_t HandleOfSlot(int slot) { return kFirstFileHandle + slot; }

// The slot of `handle` when it names a slot holding a record, else -1.
inline int SlotOfHandle(Machine& m, int32_t handle) {
  if (handle < kFirstFileHandle || handle >= kFirstFileHandle + FileSlots::kCount) return -1;
  const int slot = handle - kFirstFileHandle;
  return m.Files().Get(slot) != nullptr ? slot : -1;
}

// The slot of `handle`, or the script stops with the bad file parameter message.
int NeedFileSlot(Machine& m, int32_t handle);

}  // namespace player
