/*
 * Runs /usr/bin/python3 with Pillow so media tests can compare the project's decoders against it.
 * A list of files, each path in single quotes, goes to a short Python program, and its output is
 * read back through a pipe or judged by its exit status. Pictures decoded here are turned into the
 * same row-major RGBA bytes for the comparison.
 */
#include "pillow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace media_test {

namespace fs = std::filesystem;

namespace {

// Each path becomes a space followed by the path in single quotes, ready to append to a shell
// command. An empty list gives an empty string.
std::string Quoted(const std::vector<fs::path>& paths) {
  std::string words;
  for (const fs::path& path : paths) words += " '" + path.string() + "'";
  return words;
}

}  // namespace

bool PillowPresent() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

std::vector<PillowPicture> PillowPictures(const std::vector<fs::path>& paths) {
  const std::string command =
      "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nfor name in sys.argv[1:]:\n"
      "  try:\n    im = Image.open(name).convert('RGBA')\n  except Exception:\n"
      "    sys.stdout.write('0 0\\n'); continue\n"
      "  sys.stdout.write('%d %d\\n' % im.size); sys.stdout.flush(); sys.stdout.buffer.write(im.tobytes())"
      "; sys.stdout.buffer.flush()\"" +
      Quoted(paths) + " 2>/dev/null";
  std::vector<PillowPicture> pictures(paths.size());
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return pictures;
  for (PillowPicture& picture : pictures) {
    // Each file's record is "width height\n" followed by width*height*4 RGBA bytes. A file Pillow
    // cannot open reports 0 0, so the reading stays in step. A missing count or newline stops the
    // loop.
    if (std::fscanf(pipe, "%u %u", &picture.width, &picture.height) != 2 || std::fgetc(pipe) != '\n') break;
    picture.rgba.resize(size_t{picture.width} * picture.height * 4);
    // Shrinks the buffer to the bytes actually read, so a 2x2 picture cut after 10 bytes keeps 10
    // of its 16.
    picture.rgba.resize(std::fread(picture.rgba.data(), 1, picture.rgba.size(), pipe));
  }
  pclose(pipe);
  return pictures;
}

bool RunPillowScript(const std::string& script, const std::vector<fs::path>& paths) {
  std::string escaped;
  for (char c : script) {
    // Escapes the characters the shell treats specially inside double quotes, so the script
    // reaches Python unchanged.
    if (c == '"' || c == '\\' || c == '$' || c == '`') escaped += '\\';
    escaped += c;
  }
  return std::system(("/usr/bin/python3 -c \"" + escaped + "\"" + Quoted(paths) + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<uint8_t> OurRgba(const media::DecodedPicture& picture, uint32_t& width, uint32_t& height) {
  std::vector<uint8_t> rgba;
  if (picture.IsTrueColour()) {
    width = picture.trueColour.width;
    height = picture.trueColour.height;
    const std::vector<uint8_t>& p = picture.trueColour.pixels;
    // True-colour pixels are stored blue, green, red, alpha; swapping the first and third bytes
    // gives RGBA.
    for (size_t i = 0; i < p.size(); i += 4) rgba.insert(rgba.end(), {p[i + 2], p[i + 1], p[i], p[i + 3]});
    return rgba;
  }
  width = static_cast<uint32_t>(picture.indexed.pixels.Width());
  height = static_cast<uint32_t>(picture.indexed.pixels.Height());
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const base::Rgb c = picture.indexed.palette[picture.indexed.pixels.At(static_cast<int>(x), static_cast<int>(y))];
      rgba.insert(rgba.end(), {c.red, c.green, c.blue, 255});
    }
  }
  return rgba;
}

std::vector<fs::path> FilesWith(const fs::path& folder, const std::vector<std::string>& extensions) {
  std::vector<fs::path> files;
  // The error code keeps a missing folder from throwing; the loop then sees no entries and the
  // result is empty.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (std::find(extensions.begin(), extensions.end(), entry.path().extension().string()) != extensions.end()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace media_test
