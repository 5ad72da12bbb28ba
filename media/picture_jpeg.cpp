// JPEG pictures through libjpeg-turbo, from and to memory.
//
// libjpeg reports a fatal error by calling an exit routine that must not return. Ours jumps
// back with longjmp to the setjmp of the one function that drives the library. That is sound
// C++ only while the jump passes no object with a destructor: so the library's state lives on
// the heap, owned by a pointer made before the setjmp, every C++ object the decode fills is
// made by the caller, and nothing between the setjmp and the library's calls has a destructor
// to run. Warnings (a file that ends early, damaged data) let the decode go on and are kept as
// text; nothing is ever printed.
#include "media/picture_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

#include "vocabulary/size_limits.h"

namespace media {
namespace {

// Progressive files name as many scans as they like, and each one is a pass over the whole
// picture: a small damaged file could keep the decoder busy for minutes. Real encoders write
// about ten.
constexpr int kMostScans = 1000;
// The largest side the format can hold.
constexpr uint32_t kLargestEncodedSide = JPEG_MAX_DIMENSION;

struct JpegErrors {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  char warning[JMSG_LENGTH_MAX];
  int warnings;
};

JpegErrors& ErrorsOf(j_common_ptr info) { return *reinterpret_cast<JpegErrors*>(info->err); }

[[noreturn]] void Fail(j_common_ptr info) {
  JpegErrors& errors = ErrorsOf(info);
  (*info->err->format_message)(info, errors.message);
  std::longjmp(errors.jump, 1);
}

void KeepWarning(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace texts
  JpegErrors& errors = ErrorsOf(info);
  if (errors.warnings++ == 0) (*info->err->format_message)(info, errors.warning);
}

void PrintNothing(j_common_ptr) {}

void InstallErrors(JpegErrors& errors) {
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = Fail;
  errors.manager.emit_message = KeepWarning;
  errors.manager.output_message = PrintNothing;
  errors.message[0] = '\0';
  errors.warning[0] = '\0';
  errors.warnings = 0;
}

void LimitScans(j_common_ptr info) {
  if (!info->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMostScans) return;
  JpegErrors& errors = ErrorsOf(info);
  std::snprintf(errors.message, sizeof errors.message, "more than %d scans", kMostScans);
  std::longjmp(errors.jump, 1);
}

// libjpeg's decompress state with its handlers; on the heap, see the top of the file.
struct Decompressor {
  jpeg_decompress_struct info;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  bool created = false;

  Decompressor() {
    std::memset(&info, 0, sizeof info);
    std::memset(&progress, 0, sizeof progress);
    InstallErrors(errors);
    info.err = &errors.manager;
    progress.progress_monitor = LimitScans;
  }
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&info);
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

enum class Layout { Grey, Colour, Cmyk };

// What the caller wants of a file; the decode fills one of the outputs.
struct DecodeRequest {
  std::span<const uint8_t> bytes;
  bool greyAsIndexed = false;
  PictureInfo* info = nullptr;         // header only
  Picture* indexed = nullptr;          // grey pictures when greyAsIndexed
  TrueColourPicture* colour = nullptr;  // everything else
};

// Inverted CMYK (as Adobe's programs write it) to blue, green, red and alpha, rounding as
// (a x b + 128) x 257 >> 16 divides by 255.
void CmykToBgra(uint8_t* row, uint32_t width) {
  const auto scale = [](uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return static_cast<uint8_t>(((t >> 8) + t) >> 8);
  };
  for (uint32_t x = 0; x < width; ++x) {
    uint8_t* p = row + 4 * size_t{x};
    const uint8_t c = p[0], m = p[1], y = p[2], k = p[3];
    p[0] = scale(y, k);
    p[1] = scale(m, k);
    p[2] = scale(c, k);
    p[3] = 255;
  }
}

// Sizes the output for the header just read, before libjpeg allocates for the picture. False
// with `error` set for pictures of no layout we show or beyond the size limits.
bool PrepareOutput(jpeg_decompress_struct& decompress, DecodeRequest& request, Layout& layout, std::string& error) {
  switch (decompress.jpeg_color_space) {
    case JCS_GRAYSCALE:
      layout = Layout::Grey;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      layout = Layout::Colour;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      layout = Layout::Cmyk;
      break;
    default:
      error = "JPEG of " + std::to_string(decompress.num_components) + " colour components of no known meaning";
      return false;
  }
  const uint32_t width = decompress.image_width;
  const uint32_t height = decompress.image_height;
  if (!base::PictureSizeAllowed(width, height, 4)) {
    error = "JPEG picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  if (request.info != nullptr) {
    PictureInfo& facts = *request.info;
    facts = PictureInfo();
    facts.width = width;
    facts.height = height;
    facts.samplesPerPixel = layout == Layout::Grey ? 1 : 3;
    facts.bitsPerSample = 8;
    facts.bitsPerPixel = 8 * facts.samplesPerPixel;
    return true;
  }
  if (layout == Layout::Grey && request.greyAsIndexed) {
    decompress.out_color_space = JCS_GRAYSCALE;
    Picture& picture = *request.indexed;
    picture = Picture();
    picture.pixels = base::Surface(static_cast<int>(width), static_cast<int>(height));
    for (size_t i = 0; i < 256; ++i) {
      const auto v = static_cast<uint8_t>(i);
      picture.palette.Set(i, {v, v, v});
    }
    return true;
  }
  decompress.out_color_space = layout == Layout::Cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  TrueColourPicture& picture = *request.colour;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(size_t{width} * height * 4);
  return true;
}

// The row `y` of the output.
JSAMPROW OutputRow(const DecodeRequest& request, bool indexed, uint32_t y) {
  if (indexed) return request.indexed->pixels.Row(static_cast<int>(y));
  return request.colour->pixels.data() + size_t{y} * request.colour->width * 4;
}

// The one function that calls libjpeg to decode; see the top of the file for the rules it keeps.
bool RunDecode(DecodeRequest& request, std::string& error, std::string* warning) {
  if (request.bytes.empty()) {
    error = "empty JPEG file";
    return false;
  }
  const auto state = std::make_unique<Decompressor>();
  jpeg_decompress_struct& info = state->info;
  if (setjmp(state->errors.jump) != 0) {
    error = state->errors.message;
    return false;
  }
  jpeg_create_decompress(&info);
  state->created = true;
  info.progress = &state->progress;
  // Virtual arrays past this are refused instead of allocated (progressive pictures keep all
  // their coefficients).
  info.mem->max_memory_to_use = static_cast<long>(base::kMaxPictureBytes * 2);
  jpeg_mem_src(&info, request.bytes.data(), static_cast<unsigned long>(request.bytes.size()));
  jpeg_read_header(&info, TRUE);
  Layout layout = Layout::Colour;
  if (!PrepareOutput(info, request, layout, error)) return false;
  if (request.info != nullptr) return true;
  const bool indexed = info.out_color_space == JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[4];
    const uint32_t first = info.output_scanline;
    const uint32_t count = std::min<uint32_t>(4, info.output_height - first);
    for (uint32_t i = 0; i < count; ++i) rows[i] = OutputRow(request, indexed, first + i);
    const uint32_t read = jpeg_read_scanlines(&info, rows, count);
    if (layout == Layout::Cmyk) {
      for (uint32_t i = 0; i < read; ++i) CmykToBgra(rows[i], info.output_width);
    }
    if (read == 0) break;  // cannot happen with a memory source; no endless loop if it does
  }
  jpeg_finish_decompress(&info);
  if (warning != nullptr) *warning = state->errors.warning;
  return true;
}

struct Compressor {
  jpeg_compress_struct info;
  JpegErrors errors;
  unsigned char* output = nullptr;  // libjpeg's memory destination, malloc'd by libjpeg
  unsigned long outputBytes = 0;
  bool created = false;

  Compressor() {
    std::memset(&info, 0, sizeof info);
    InstallErrors(errors);
    info.err = &errors.manager;
  }
  ~Compressor() {
    if (created) jpeg_destroy_compress(&info);
    std::free(output);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

// The one function that calls libjpeg to encode; see the top of the file for the rules it keeps.
bool RunEncode(const JpegSourceRows& rows, int quality, Compressor& state) {
  jpeg_compress_struct& info = state.info;
  if (setjmp(state.errors.jump) != 0) return false;
  jpeg_create_compress(&info);
  state.created = true;
  jpeg_mem_dest(&info, &state.output, &state.outputBytes);
  info.image_width = rows.width;
  info.image_height = rows.height;
  info.input_components = static_cast<int>(rows.bytesPerPixel);
  info.in_color_space = rows.bytesPerPixel == 4 ? JCS_EXT_BGRX : rows.bytesPerPixel == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const uint32_t y = rows.bottomUp ? rows.height - 1 - info.next_scanline : info.next_scanline;
    // libjpeg only reads the rows, but its interface is not const.
    JSAMPROW row = const_cast<JSAMPROW>(rows.bytes.data() + size_t{y} * rows.rowBytes);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

bool IsJpeg(std::span<const uint8_t> head) {
  return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool JpegInfo(std::span<const uint8_t> bytes, PictureInfo& info, std::string& error) {
  DecodeRequest request{bytes};
  request.info = &info;
  return RunDecode(request, error, nullptr);
}

bool DecodeJpeg(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error, std::string* warning) {
  // The true-colour storage stays: a picture of the size decoded before is decoded into it
  // without allocating or clearing it again.
  picture.indexed = Picture();
  DecodeRequest request{bytes, true, nullptr, &picture.indexed, &picture.trueColour};
  if (RunDecode(request, error, warning)) {
    if (!picture.indexed.pixels.Empty()) picture.trueColour = TrueColourPicture();
    return true;
  }
  picture = DecodedPicture();
  return false;
}

bool DecodeJpegColour(std::span<const uint8_t> bytes, TrueColourPicture& picture, std::string& error,
                      std::string* warning) {
  DecodeRequest request{bytes, false, nullptr, nullptr, &picture};
  return RunDecode(request, error, warning);
}

std::vector<uint8_t> EncodeJpeg(const JpegSourceRows& rows, int quality) {
  const bool fits = rows.width >= 1 && rows.height >= 1 && rows.width <= kLargestEncodedSide &&
                    rows.height <= kLargestEncodedSide && (rows.bytesPerPixel == 1 || rows.bytesPerPixel == 3 || rows.bytesPerPixel == 4) &&
                    rows.rowBytes >= size_t{rows.width} * rows.bytesPerPixel &&
                    rows.bytes.size() >= rows.rowBytes * (rows.height - 1) + size_t{rows.width} * rows.bytesPerPixel;
  if (!fits) return {};
  const auto state = std::make_unique<Compressor>();
  if (!RunEncode(rows, quality, *state) || state->output == nullptr) return {};
  return std::vector<uint8_t>(state->output, state->output + state->outputBytes);
}

std::vector<uint8_t> EncodeJpeg(const TrueColourPicture& picture, int quality) {
  return EncodeJpeg(JpegSourceRows{picture.pixels, picture.width, picture.height, size_t{picture.width} * 4, 4, false},
                    quality);
}

}  // namespace media
