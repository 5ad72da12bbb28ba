#include "player/variables.h"

#include "player/script_text.h"

namespace player {

namespace {

constexpr uint32_t kMissing = UINT32_MAX;

size_t RecordBytes(size_t nameLength, size_t valueLength) { return 1 + nameLength + 1 + valueLength; }

}  // namespace

std::string VariableStore::NormaliseName(std::string_view name) { return UpperCased(TrimBlanks(name)); }

uint32_t VariableStore::Find(std::string_view normalised) const {
  auto it = index_.find(normalised);
  return it == index_.end() ? kMissing : it->second;
}

std::string_view VariableStore::Get(std::string_view name) const {
  name = TrimBlanks(name);
  key_.assign(name);
  UpperCaseInPlace(key_);
  uint32_t at = Find(key_);
  return at == kMissing ? std::string_view() : std::string_view(records_[at].value);
}

bool VariableStore::Set(std::string_view name, std::string_view value) {
  key_.assign(TrimBlanks(name));
  UpperCaseInPlace(key_);
  uint32_t at = Find(key_);
  if (at == kMissing) {
    if (value.empty()) return true;
    size_t bytes = RecordBytes(key_.size(), value.size());
    if (used_ + bytes > kCapacity) return false;
    index_.emplace(key_, static_cast<uint32_t>(records_.size()));
    records_.push_back(Record{key_, std::string(value), true});
    used_ += bytes;
    return true;
  }
  Record& record = records_[at];
  if (value.empty()) {
    used_ -= RecordBytes(record.name.size(), record.value.size());
    index_.erase(record.name);
    record.alive = false;
    record.name.clear();
    record.value.clear();
    record.name.shrink_to_fit();
    record.value.shrink_to_fit();
    if (++dead_ > 64 && dead_ > records_.size() / 2) Compact();
    return true;
  }
  if (value.size() > record.value.size() && used_ + (value.size() - record.value.size()) > kCapacity) {
    return false;
  }
  used_ = used_ - record.value.size() + value.size();
  record.value.assign(value);
  return true;
}

void VariableStore::Compact() {
  std::vector<Record> live;
  live.reserve(index_.size());
  for (Record& record : records_) {
    if (record.alive) live.push_back(std::move(record));
  }
  records_ = std::move(live);
  index_.clear();
  for (uint32_t i = 0; i < records_.size(); ++i) index_.emplace(records_[i].name, i);
  dead_ = 0;
}

size_t VariableStack::FrameBytes(const Frame& frame) {
  size_t bytes = 3;
  for (const auto& [name, value] : frame) bytes += RecordBytes(name.size(), value.size());
  return bytes;
}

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
  return true;
}

}  // namespace player
