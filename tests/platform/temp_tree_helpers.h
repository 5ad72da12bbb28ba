#pragma once
// A scratch directory (a TempFolder) that is also the current directory while a test runs; the
// drive map starts empty and the previous current directory comes back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/path.h"
#include "temp_folder.h"

namespace quarn_test {

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    saved_ = fs::current_path();
    folder_ = std::make_unique<TempFolder>("tree");
    root_ = fs::canonical(folder_->Path()).string();
    fs::current_path(root_);
    platform::ClearDriveMap();
  }
  void TearDown() override {
    namespace fs = std::filesystem;
    fs::current_path(saved_);
    folder_.reset();
    platform::ClearDriveMap();
  }
  // Creates a file (and its directories) under the root with `size` bytes.
  void MakeFile(const std::string& relative, std::size_t size = 0) {
    const auto path = std::filesystem::path(root_) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << std::string(size, 'x');
  }
  void MakeDir(const std::string& relative) {
    std::filesystem::create_directories(std::filesystem::path(root_) / relative);
  }
  std::string At(const std::string& relative) const { return root_ + "/" + relative; }

  std::filesystem::path saved_;
  std::unique_ptr<TempFolder> folder_;
  std::string root_;
};

}  // namespace quarn_test
