/*
 * Keeps script variables in slots indexed by interned ids. A name-to-id map finds slots, a free
 * list holds the ids whose run-time names were deleted, and a doubly linked list through the slots
 * that hold a value keeps creation order. Set by name normalises the name into the scratch key,
 * finds or creates a slot and passes on to Set by id, which deletes on an empty value and
 * otherwise calls Store. Store charges the byte budget only when a variable comes into existence
 * and appends it to the list. VariableStack copies named values into frames under its own budget.
 */
#include "player/variables.h"

#include "base/invariant.h"
#include "player/script_text.h"

namespace player {

namespace {

// One variable's cost: a name "AB" with a value "123" costs 1 + 2 + 1 + 3 = 7 bytes.
size_t RecordBytes(size_t nameLength, size_t valueLength) { return 1 + nameLength + 1 + valueLength; }

}  // namespace

std::string VariableStore::NormaliseName(std::string_view name) { return UpperCased(TrimBlanks(name)); }

VarId VariableStore::Find(std::string_view normalised) const {
  auto it = ids_.find(normalised);
  return it == ids_.end() ? kNoVar : it->second;
}

// Freed ids are reused before the vector grows, and an id equal to kNoVar is never handed out. The
// new slot is registered in the map, but it joins the creation-order list only when Store gives it
// a value.
VarId VariableStore::NewSlot(const std::string& normalised, bool pinned) {
  VarId id;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
    QUARN_ASSERT(slots_[id].name.empty() && slots_[id].value.empty() && !slots_[id].pinned);
  } else {
    id = static_cast<VarId>(slots_.size());
    QUARN_ASSERT(id != kNoVar);
    slots_.emplace_back();
  }
  Slot& slot = slots_[id];
  slot.name = normalised;
  slot.pinned = pinned;
  slot.numberState = NumberState::kUnknown;
  ids_.emplace(normalised, id);
  return id;
}

// Pinning an existing run-time name makes it permanent: Delete no longer frees its id or erases
// its name.
VarId VariableStore::Pin(std::string_view name) {
  key_.assign(TrimBlanks(name));
  UpperCaseInPlace(key_);
  VarId id = Find(key_);
  if (id == kNoVar) return NewSlot(key_, true);
  slots_[id].pinned = true;
  return id;
}

// The lookup writes the mutable scratch key, which is why a const method can normalise the name.
// The returned view points into the slot's value, so it stays valid only until that value changes.
std::string_view VariableStore::Get(std::string_view name) const {
  key_.assign(TrimBlanks(name));
  UpperCaseInPlace(key_);
  VarId id = Find(key_);
  return id == kNoVar ? std::string_view() : std::string_view(slots_[id].value);
}

// The cached state is reset to kUnknown by every Store, so the digits are parsed at most once per
// value. `value` holds the number only when the result is true.
bool VariableStore::NumberOf(VarId id, int32_t& value) const {
  const Slot& slot = slots_[id];
  if (slot.numberState == NumberState::kUnknown) {
    const bool number = IsScriptNumber(slot.value);
    slot.numberState = number ? NumberState::kNumber : NumberState::kText;
    if (number) slot.number = ScriptAtoi(slot.value);
  }
  value = slot.number;
  return slot.numberState == NumberState::kNumber;
}

// Deleting a variable that does not exist does nothing and uses no id. The budget is checked
// before NewSlot, so a refusal leaves no slot behind: with 32760 bytes used, "AB" = "1234" costs 8
// bytes and just fits at 32768.
bool VariableStore::Set(std::string_view name, std::string_view value) {
  key_.assign(TrimBlanks(name));
  UpperCaseInPlace(key_);
  VarId id = Find(key_);
  if (id == kNoVar) {
    if (value.empty()) return true;
    if (used_ + RecordBytes(key_.size(), value.size()) > kCapacity) return false;
    id = NewSlot(key_, false);
  }
  return Set(id, value);
}

bool VariableStore::Set(VarId id, std::string_view value) {
  QUARN_ASSERT(id < slots_.size());
  if (value.empty()) {
    Delete(id);
    return true;
  }
  return Store(id, value);
}

// Store resets the cache to kUnknown, so the number is written back afterwards and NumberOf then
// never parses the digits. The 16-byte buffer is enough for the longest int32, "-2147483648",
// which has 11 characters.
bool VariableStore::SetNumber(VarId id, int32_t value) {
  char text[16];
  const size_t length = FormatInt(value, text);
  if (!Store(id, std::string_view(text, length))) return false;
  slots_[id].numberState = NumberState::kNumber;
  slots_[id].number = value;
  return true;
}

bool VariableStore::Store(VarId id, std::string_view value) {
  Slot& slot = slots_[id];
  QUARN_ASSERT(!value.empty());
  // An empty value means the variable is being created here. Only then are the budget, the count
  // and the list tail involved.
  if (slot.value.empty()) {
    // A new variable keeps the documented budget.
    const size_t bytes = RecordBytes(slot.name.size(), value.size());
    if (used_ + bytes > kCapacity) {
      // A refused pinned slot keeps its name and id, because compiled lines still refer to it.
      if (!slot.pinned) Delete(id);  // gives the unused run-time id back
      return false;
    }
    used_ += bytes;
    ++count_;
    slot.prev = tail_;
    slot.next = kNoVar;
    if (tail_ != kNoVar) {
      slots_[tail_].next = id;
    } else {
      head_ = id;
    }
    tail_ = id;
  } else {
    // An existing variable is always written; the store grows past the budget if it must.
    QUARN_ASSERT(used_ >= slot.value.size());
    // Replacing a value changes the used bytes only by the difference in value length; the name
    // and the two bytes of overhead were charged when the variable was created.
    used_ = used_ - slot.value.size() + value.size();
  }
  slot.value.assign(value);
  slot.numberState = NumberState::kUnknown;
  QUARN_ASSERT(count_ <= slots_.size());
  return true;
}

// Removing a variable unlinks its slot from the creation-order list, gives back its bytes and
// frees its string memory. A pinned slot keeps its name and id. Any other slot leaves the map and
// its id goes to the free list, even when it never held a value, as on Store's refusal path.
void VariableStore::Delete(VarId id) {
  Slot& slot = slots_[id];
  if (!slot.value.empty()) {
    const size_t bytes = RecordBytes(slot.name.size(), slot.value.size());
    QUARN_ASSERT(used_ >= bytes && count_ > 0);
    used_ -= bytes;
    --count_;
    if (slot.prev != kNoVar) {
      QUARN_ASSERT(slots_[slot.prev].next == id);
      slots_[slot.prev].next = slot.next;
    } else {
      QUARN_ASSERT(head_ == id);
      head_ = slot.next;
    }
    if (slot.next != kNoVar) {
      QUARN_ASSERT(slots_[slot.next].prev == id);
      slots_[slot.next].prev = slot.prev;
    } else {
      QUARN_ASSERT(tail_ == id);
      tail_ = slot.prev;
    }
    slot.prev = slot.next = kNoVar;
    std::string().swap(slot.value);
  }
  slot.numberState = NumberState::kUnknown;
  QUARN_ASSERT((count_ == 0) == (head_ == kNoVar) && (head_ == kNoVar) == (tail_ == kNoVar));
  if (slot.pinned) return;
  ids_.erase(slot.name);
  std::string().swap(slot.name);
  freeIds_.push_back(id);
}

// Each frame costs a 3-byte marker plus one record per name, empty values included. One name "X"
// with the value "5" gives 3 + 4 = 7 bytes.
size_t VariableStack::FrameBytes(const Frame& frame) {
  size_t bytes = 3;
  for (const auto& [name, value] : frame) bytes += RecordBytes(name.size(), value.size());
  return bytes;
}

void VariableStack::CheckRelease(size_t bytes) const {
  QUARN_ASSERT(used_ >= bytes);
  QUARN_ASSERT(used_ <= kCapacity);
  (void)bytes;
}

// Each value is copied into the frame, so later Sets do not change what Pop restores. When the
// frame does not fit, the frame is discarded and the stack is left unchanged.
bool VariableStack::Push(const std::vector<std::string>& names, const VariableStore& store) {
  Frame frame;
  frame.reserve(names.size());
  for (const std::string& name : names) {
    frame.emplace_back(VariableStore::NormaliseName(name), std::string(store.Get(name)));
  }
  size_t bytes = FrameBytes(frame);
  if (used_ + bytes > kCapacity) return false;
  used_ += bytes;
  frames_.push_back(std::move(frame));
  QUARN_ASSERT(used_ <= kCapacity);
  return true;
}

}  // namespace player
