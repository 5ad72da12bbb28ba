// CheckForDup: an output name that is the input name, in any spelling, is refused with one message.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <filesystem>
#include <string>

#include "platform/temp_tree_helpers.h"

namespace {

class CheckForDupTest : public quarn_test::TempTree {};

TEST_F(CheckForDupTest, SameNamesAndSameFilesAreRefusedWithTheMessage) {
  MakeFile("in.avi");
  MakeDir("sub");
  std::filesystem::create_symlink(At("in.avi"), At("link.avi"));
  struct Case {
    const char* input;
    const char* output;
    bool differ;
  };
  const Case cases[] = {
      {"OUT.AVI", ".\\out.avi", false},  // the same name in the same folder, before it exists
      {"in.avi", "sub\\..\\IN.AVI", false},
      {"in.avi", "link.avi", false},  // another name of the same file
      {"in.avi", "out.avi", true},
      {"in.avi", "sub/in.avi", true},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CheckForDup(c.input, c.output) != 0, c.differ) << c.input << " " << c.output;
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string message = "Output filename must be different than the input filename.";
    if (c.differ) {
      EXPECT_EQ(said, "") << c.output;
    } else {
      ASSERT_NE(said.find(message), std::string::npos) << said;
      EXPECT_EQ(said.find(message, said.find(message) + 1), std::string::npos) << "shown once";
    }
  }
  EXPECT_NE(CheckForDup(nullptr, "x"), 0);
}

}  // namespace
