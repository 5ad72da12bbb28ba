// Choosing the display back end, and writing screenshots as PNG files.
#include "platform/display.h"

#include "platform/output_file.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

bool DisplayServerReachable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

void SayOnce(std::once_flag& flag, const char* text) {
  std::call_once(flag, [text] { std::fputs(text, stderr); });
}

// Everything libpng needs lives here, so that its error jump skips no destructor.
bool WritePngFile(std::FILE* file, const RgbImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    // libpng takes a non-const row pointer but does not write through it.
    png_write_row(png, const_cast<png_bytep>(image.pixels.data() + static_cast<size_t>(y) * stride));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

DisplayBackend ChooseDisplayBackend(bool headlessRequested) {
  if (headlessRequested) {
    return DisplayBackend::Headless;
  }
  if (!DisplayServerReachable()) {
    static std::once_flag said;
    SayOnce(said, "No display server (DISPLAY and WAYLAND_DISPLAY are unset): running headless.\n");
    return DisplayBackend::Headless;
  }
  return DisplayBackend::Window;
}

bool WritePng(const RgbImage& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3) {
    return false;
  }
  // Written whole under a temporary name, so a failure never leaves part of a picture behind
  // nor spoils an earlier one.
  OutputFile output;
  if (!output.Begin(path, NameLookup::Literal)) return false;
  const FileHandle copy = DuplicateFile(output.Handle());
  std::FILE* file = copy == kNoFile ? nullptr : ::fdopen(copy, "wb");
  if (file == nullptr) {
    CloseFile(copy);
    return false;
  }
  bool ok = WritePngFile(file, image);
  ok = (std::fclose(file) == 0) && ok;
  // Pictures come many at a time (a frame each, screenshots): no sync for each.
  return ok && output.Commit(Durability::Unsynced);
}

}  // namespace platform
