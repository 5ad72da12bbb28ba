#pragma once
// The variable store and the VARPUSH/VARPOP stack. Every value is text; an empty value means
// the variable does not exist. Names are compared trimmed and upper-cased (a-z only).
//
// The store keeps the documented byte budget (each variable costs 1 + name + 1 + value bytes,
// 32768 bytes in all) and the creation order that VARLIST shows, but indexes the names so a
// lookup does not scan the whole store. Values may hold any byte, 0xFE and 0xFF included.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace player {

class VariableStore {
 public:
  static constexpr size_t kCapacity = 32768;

  // Trims blanks from both ends and upper-cases a-z.
  static std::string NormaliseName(std::string_view name);

  // The value, or an empty view when the variable does not exist. The view stays valid only
  // until the next Set.
  std::string_view Get(std::string_view name) const;

  // Creates, replaces or (empty value) deletes. Returns false when a new or grown variable does
  // not fit in the budget; the store is then left as it was.
  bool Set(std::string_view name, std::string_view value);

  size_t UsedBytes() const { return used_; }
  size_t Count() const { return index_.size(); }

  // Calls visit(name, value) for every variable in creation order.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const Record& record : records_) {
      if (record.alive) visit(std::string_view(record.name), std::string_view(record.value));
    }
  }

 private:
  struct Record {
    std::string name;
    std::string value;
    bool alive = true;
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  uint32_t Find(std::string_view normalised) const;
  void Compact();

  std::vector<Record> records_;
  std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> index_;
  size_t used_ = 0;
  size_t dead_ = 0;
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
    used_ -= FrameBytes(frame);
    for (auto it = frame.rbegin(); it != frame.rend(); ++it) restore(it->first, it->second);
  }

  size_t Depth() const { return frames_.size(); }
  size_t UsedBytes() const { return used_; }

 private:
  using Frame = std::vector<std::pair<std::string, std::string>>;
  static size_t FrameBytes(const Frame& frame);

  std::vector<Frame> frames_;
  size_t used_ = 0;
};

}  // namespace player
