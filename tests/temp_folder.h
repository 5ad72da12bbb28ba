#pragma once
// A folder of its own for each test that makes files, removed with everything in it when the
// test ends, whether it passed or failed.
//
// All folders of a test process lie under one root folder that the process removes when it
// ends, so files made by death tests go too: a forked child writes into its parent's folder,
// and a re-executed child (the "threadsafe" style) finds the root in the environment and puts
// its folders under it instead of leaving a root of its own.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

namespace quarn_test {

namespace temp_folder_detail {

inline constexpr const char* kRootVariable = "QUARN_TEST_TEMP_ROOT";

// Makes a new folder named `prefix` and a number under `parent`; never one that exists.
inline std::filesystem::path MakeUnique(const std::filesystem::path& parent, std::string_view prefix) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (;;) {
    std::filesystem::path path =
        parent / (std::string(prefix) + "-" + std::to_string(counter++) + "-" + std::to_string(random() % 100000));
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path;
    if (error) {  // not a name taken by another run
      ADD_FAILURE() << "cannot make the folder " << path << ": " << error.message();
      return path;
    }
  }
}

class Root {
 public:
  Root() {
    const char* inherited = std::getenv(kRootVariable);
    if (inherited != nullptr && std::filesystem::is_directory(inherited)) {
      path_ = inherited;  // a death test's child: the parent removes it
      return;
    }
    path_ = MakeUnique(std::filesystem::temp_directory_path(), "quarn-tests-" + std::to_string(::getpid()));
    owner_ = ::getpid();
    ::setenv(kRootVariable, path_.c_str(), 1);
  }
  ~Root() {
    if (owner_ != ::getpid()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  pid_t owner_ = -1;
};

inline const Root& ProcessRoot() {
  static const Root root;
  return root;
}

}  // namespace temp_folder_detail

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "test")
      : path_(temp_folder_detail::MakeUnique(temp_folder_detail::ProcessRoot().Path(), prefix)), owner_(::getpid()) {}
  ~TempFolder() {
    if (owner_ != ::getpid()) return;  // a forked child leaves the folder to its parent
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The host path of `name` inside the folder.
  std::string PathOf(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  pid_t owner_;
};

}  // namespace quarn_test
