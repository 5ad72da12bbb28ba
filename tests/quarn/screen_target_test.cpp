// The decoder aimed at a surface such as the player's screen buffer, top-down or bottom-up, with
// a pitch wider than the picture: the picture lands at (left, top) of the surface's rows.
#include <vector>

#include <gtest/gtest.h>

#include "quarn/quarn.h"
#include "quarn/quarn_helpers.h"

namespace {

using quarn::testing::TypeValue;

// A 16 x 16 picture in colour 1.
std::vector<uint8_t> SolidFile() {
  quarn::testing::FileSpec recipe;
  std::vector<uint16_t> types;
  for (unsigned c = 0; c < 64; ++c) types.push_back(TypeValue(3, 15, c));
  recipe.trees = quarn::testing::SimpleTrees(types);
  quarn::testing::FrameRecord frame;
  frame.video = quarn::testing::SolidFrame(recipe.trees, 16, 1);
  recipe.frames.push_back(frame);
  return quarn::testing::BuildFile(recipe);
}

TEST(SurfaceTarget, PictureLandsAtTheSurfacePositionInEitherRowOrder) {
  const std::vector<uint8_t> file = SolidFile();
  struct Case {
    bool bottomUp;
    uint32_t openFlags;
    int rowStep;  // screen rows per picture row
  };
  for (const Case c : {Case{false, 0, 1}, Case{true, 0, 1}, Case{true, kQuarnOpenInterlaced, 2},
                       Case{false, kQuarnOpenInterlaced, 2}}) {
    SCOPED_TRACE(testing::Message() << "bottom-up " << c.bottomUp << " flags " << c.openFlags);
    constexpr int kWidth = 40, kHeight = 40, kPitch = 44, kLeft = 5, kTop = 7;
    std::vector<uint8_t> memory(kPitch * kHeight, 0);
    base::Surface screen = base::Surface::Over(std::span<uint8_t>(memory), kWidth, kHeight, kPitch, c.bottomUp);
    QuarnAnimPtr anim(QuarnOpenImage(file, c.openFlags, 0));
    ASSERT_TRUE(anim);
    QuarnSetTarget(anim.get(), kLeft, kTop, screen);
    QuarnDecodeFrame(anim.get());
    const int pictureRows = static_cast<int>(anim->height) / c.rowStep;
    for (int y = 0; y < kHeight; ++y) {
      const bool pictureRow = y >= kTop && y < kTop + pictureRows * c.rowStep && (y - kTop) % c.rowStep == 0;
      for (int x = 0; x < kPitch; ++x) {
        const uint8_t want = pictureRow && x >= kLeft && x < kLeft + 16 ? 1 : 0;
        const size_t at = static_cast<size_t>(c.bottomUp ? kHeight - 1 - y : y) * kPitch + x;
        ASSERT_EQ(memory[at], want) << x << "," << y;
      }
    }
    ASSERT_EQ(QuarnNextRect(anim.get(), 1), 1u);
    EXPECT_EQ(anim->rectY, kTop);

    // An empty surface frees the target: nothing more is drawn.
    base::Surface none;
    QuarnSetTarget(anim.get(), 0, 0, none);
    EXPECT_TRUE(QuarnChangeMap(anim.get()).empty());
  }
}

}  // namespace
