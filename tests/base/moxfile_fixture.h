#pragma once
// A private temporary directory per test, with helpers to put bytes into files and read them
// back without going through the file layer under test.

#include <gtest/gtest.h>
#include <moxutil.h>
#include <moxutil_owners.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace moxfile_test {

using Bytes = std::vector<uint8_t>;

class MoxFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }

  std::string WriteFile(const std::string& name, const Bytes& bytes) const {
    const std::string path = PathOf(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  static Bytes RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
  }

 private:
  quarn_test::TempFolder folder_{"moxfile"};
};

using FilePtr = mox::FilePtr;

}  // namespace moxfile_test
