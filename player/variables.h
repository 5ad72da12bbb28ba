#pragma once
// The variable store and the VARPUSH/VARPOP stack. Every value is text; an empty value means
// the variable does not exist. Names are compared trimmed and upper-cased (a-z only).
//
// Names are interned: each normalised name gets an id once, and the store is a vector of slots
// indexed by id, so a compiled line that names a variable reaches its value without touching
// the name again. Names from loaded scripts are pinned (their ids stay valid for the whole run,
// since compiled lines hold them); names made at run time (%VAR% text, STRFIRST targets) lose
// their id when the variable is deleted, so a script that invents names keeps no garbage.
//
// The store keeps the documented byte budget (each variable costs 1 + name + 1 + value bytes,
// 32768 bytes for creating variables) and the creation order that VARLIST shows. A variable
// that already exists is always written, even when that takes the store past the budget: a
// write the trace shows is never dropped. Each slot also caches whether its value is a number
// and which, so COMPUTE and IF need not read the digits again. Values may hold any byte, 0xFE
// and 0xFF included.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace player {

using VarId = uint32_t;
constexpr VarId kNoVar = UINT32_MAX;

class VariableStore {
 public:
  static constexpr size_t kCapacity = 32768;

  // Trims blanks from both ends and upper-cases a-z.
  static std::string NormaliseName(std::string_view name);

  // The pinned id of a name (loaded scripts): it stays this name's id for the run.
  VarId Pin(std::string_view name);

  // The value, or an empty view when the variable does not exist. The view stays valid only
  // until the next Set.
  std::string_view Get(std::string_view name) const;
  std::string_view Get(VarId id) const { return slots_[id].value; }
  // True with the value when the variable's text is a number in the script sense.
  bool NumberOf(VarId id, int32_t& value) const;

  // Creates, replaces or (empty value) deletes. Returns false when a new variable does not
  // fit in the budget; the store is then left as it was.
  bool Set(std::string_view name, std::string_view value);
  bool Set(VarId id, std::string_view value);
  // Sets the "%i" text of `value` and its cached number together.
  bool SetNumber(VarId id, int32_t value);

  // The normalised name of an id.
  std::string_view Name(VarId id) const { return slots_[id].name; }

  size_t UsedBytes() const { return used_; }
  size_t Count() const { return count_; }

  // Calls visit(name, value) for every variable in creation order.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (VarId id = head_; id != kNoVar; id = slots_[id].next) {
      visit(std::string_view(slots_[id].name), std::string_view(slots_[id].value));
    }
  }

 private:
  enum class NumberState : uint8_t { kUnknown, kNumber, kText };
  struct Slot {
    std::string name;
    std::string value;  // empty: the variable does not exist
    VarId prev = kNoVar;  // creation order of the variables that exist
    VarId next = kNoVar;
    bool pinned = false;
    mutable NumberState numberState = NumberState::kUnknown;
    mutable int32_t number = 0;
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  VarId Find(std::string_view normalised) const;
  VarId NewSlot(const std::string& normalised, bool pinned);
  // Writes a non-empty value into the slot, creating the variable when it does not exist.
  bool Store(VarId id, std::string_view value);
  void Delete(VarId id);

  std::vector<Slot> slots_;
  std::unordered_map<std::string, VarId, NameHash, std::equal_to<>> ids_;
  std::vector<VarId> freeIds_;  // slots of run-time names whose variable was deleted
  VarId head_ = kNoVar;
  VarId tail_ = kNoVar;
  size_t used_ = 0;
  size_t count_ = 0;
  mutable std::string key_;  // scratch for the normalised name of a lookup
};

// Frames of saved variables. Each frame costs a 3-byte marker and each saved variable
// 1 + name + 1 + value bytes of the 8192-byte budget.
class VariableStack {
 public:
  static constexpr size_t kCapacity = 8192;

  // Saves the current values (empty for variables that do not exist) as one new frame. Returns
  // false, saving nothing, when the frame does not fit.
  bool Push(const std::vector<std::string>& names, const VariableStore& store);

  // Hands the newest frame's records, newest first, to restore(name, value) and drops the
  // frame. Does nothing on an empty stack.
  template <typename Restore>
  void Pop(Restore&& restore) {
    if (frames_.empty()) return;
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    const size_t bytes = FrameBytes(frame);
    CheckRelease(bytes);
    used_ -= bytes;
    for (auto it = frame.rbegin(); it != frame.rend(); ++it) restore(it->first, it->second);
  }

  size_t Depth() const { return frames_.size(); }
  size_t UsedBytes() const { return used_; }

 private:
  using Frame = std::vector<std::pair<std::string, std::string>>;
  static size_t FrameBytes(const Frame& frame);
  void CheckRelease(size_t bytes) const;

  std::vector<Frame> frames_;
  size_t used_ = 0;
};

}  // namespace player
