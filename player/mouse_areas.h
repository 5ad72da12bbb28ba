#pragma once
// Mouse areas: named rectangles of the screen a click can hit, each with an optional pointer
// image (a script bitmap). They form a stack of levels; only the current level (the areas from
// its base to the newest) is seen by hit tests, removal and clicks. Areas and levels outlive
// script files; a new window empties the current level.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "player/machine.h"
#include "vocabulary/rect.h"

namespace player {

constexpr size_t kMaxMouseAreas = 128;
constexpr size_t kMaxMouseLevels = 32;
constexpr size_t kMaxMouseAreaName = 31;

struct MouseArea {
  std::string name;
  base::Rect rect;  // screen-buffer coordinates
  int bitmap = 0;   // the pointer image's bitmap number, 0 for the arrow
  bool Contains(int x, int y) const {
    return x >= rect.x && int64_t{x} < rect.Right() && y >= rect.y && int64_t{y} < rect.Bottom();
  }
};

class MouseAreas : public FamilyState {
 public:
  static MouseAreas& Of(Machine& m);

  // Adds the area as the newest of the current level (its name cut to 31 characters); false
  // when 128 areas exist.
  bool Add(MouseArea area);
  // Removes the newest area of the current level named `name` (compared as Add stored it).
  void Remove(std::string_view name);
  void RemoveAll();
  // Saves the current level and starts an empty one above it; false when 32 are saved.
  bool Push();
  // Back to the last saved level (the current one's areas go); false when none is saved.
  bool Pop();
  size_t Levels() const { return savedBases_.size(); }
  size_t Count() const { return areas_.size(); }

  // The newest area of the current level containing (x, y), or null.
  const MouseArea* Hit(int x, int y) const;

  // MOUSEMODE's number: kept, used by nothing.
  int Mode() const { return mode_; }
  void SetMode(int mode) { mode_ = mode; }

  // Counts every change of the visible areas, so the pointer image is chosen again after one.
  uint32_t Changes() const { return changes_; }
  // Whether the areas changed since the pointer image was last chosen.
  bool ImageStale() const { return chosenAt_ != changes_; }
  void NoteImageChosen() { chosenAt_ = changes_; }

 private:
  std::vector<MouseArea> areas_;
  size_t base_ = 0;
  std::vector<size_t> savedBases_;
  int mode_ = 0;
  uint32_t changes_ = 0;
  uint32_t chosenAt_ = 0;
};

// Gives the software pointer the image of the newest area under the pointer position (the
// arrow when there is none, it has no bitmap or its bitmap was freed). A drawn pointer whose
// image changes is taken away first; the next input wait draws it again.
void ChoosePointerImage(Machine& m);

// A new window: the areas of the current level go.
void ForgetMouseAreasForNewWindow(Machine& m);

}  // namespace player
