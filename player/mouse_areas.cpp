/*
 * Keeps every level's areas in one vector, with the current level's first index in base_ and the
 * first indices of the saved levels in savedBases_, so Push and Pop only move that boundary and
 * the areas below it stay untouched. Each visible change bumps changes_. ChoosePointerImage takes
 * the newest area hit at the pointer position and records the count it chose the image at.
 */
#include "player/mouse_areas.h"

#include <utility>

#include "player/bitmaps.h"
#include "player/screen.h"

namespace player {

MouseAreas& MouseAreas::Of(Machine& m) { return m.State<MouseAreas>(); }

bool MouseAreas::Add(MouseArea area) {
  // The limit counts the areas of every level, not only the current one.
  if (areas_.size() >= kMaxMouseAreas) return false;
  if (area.name.size() > kMaxMouseAreaName) area.name.resize(kMaxMouseAreaName);
  areas_.push_back(std::move(area));
  ++changes_;
  return true;
}

void MouseAreas::Remove(std::string_view name) {
  // The name is cut as Add cuts it, so a long name still finds its stored form. It searches newest
  // first, down to base_ only. An unknown name changes nothing and leaves the count alone.
  name = name.substr(0, kMaxMouseAreaName);
  for (size_t i = areas_.size(); i > base_; --i) {
    if (areas_[i - 1].name == name) {
      areas_.erase(areas_.begin() + static_cast<ptrdiff_t>(i - 1));
      ++changes_;
      return;
    }
  }
}

void MouseAreas::RemoveAll() {
  // Bumps the count even when the level was already empty.
  areas_.resize(base_);
  ++changes_;
}

bool MouseAreas::Push() {
  if (savedBases_.size() >= kMaxMouseLevels) return false;
  savedBases_.push_back(base_);
  base_ = areas_.size();
  ++changes_;
  return true;
}

bool MouseAreas::Pop() {
  if (savedBases_.empty()) return false;
  // The saved level ended where the current one begins.
  areas_.resize(base_);
  base_ = savedBases_.back();
  savedBases_.pop_back();
  ++changes_;
  return true;
}

const MouseArea* MouseAreas::Hit(int x, int y) const {
  // Newest first, so an area added over an older one wins.
  for (size_t i = areas_.size(); i > base_; --i) {
    if (areas_[i - 1].Contains(x, y)) return &areas_[i - 1];
  }
  return nullptr;
}

void ChoosePointerImage(Machine& m) {
  Screen& screen = Screen::Of(m);
  SoftwarePointer& pointer = screen.Pointer();
  MouseAreas& areas = MouseAreas::Of(m);
  // Marked before looking, so the count is recorded even when the image stays as it was.
  areas.NoteImageChosen();
  const MouseArea* area = areas.Hit(pointer.X(), pointer.Y());
  // Bitmap number 0, or a number Find does not return, gives the arrow. An arrow that is already
  // in use is left drawn.
  const Bitmap* bitmap = area != nullptr && area->bitmap != 0 ? BitmapTable::Of(m).Find(area->bitmap) : nullptr;
  if (bitmap == nullptr) {
    if (pointer.UsesArrow()) return;
    if (pointer.Drawn()) screen.HidePointer();
    pointer.UseArrow();
    return;
  }
  if (pointer.Drawn()) screen.HidePointer();
  pointer.UseImage(bitmap->pixels);
}

void ForgetMouseAreasForNewWindow(Machine& m) { MouseAreas::Of(m).RemoveAll(); }

}  // namespace player
