// TIFF pictures through libtiff, opened over memory with our own read, write and seek calls.
// Palette and grey pictures and 8-bit RGB(A) read their samples directly; every other layout
// goes through libtiff's RGBA interface.
#include "media/picture_tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "vocabulary/size_limits.h"

namespace media {
namespace {

// Bytes of a file in memory as libtiff sees them: read from `in`, or written into `out`.
struct TiffMemory {
  // The input bytes when reading.
  std::span<const uint8_t> in;
  // Non-null means writing: the output vector grows as libtiff writes, and reads return nothing.
  std::vector<uint8_t>* out = nullptr;
  // Current position, shared by reads, writes and seeks.
  uint64_t at = 0;

  uint64_t Size() const { return out != nullptr ? out->size() : in.size(); }
};

TiffMemory& MemoryOf(thandle_t handle) { return *static_cast<TiffMemory*>(handle); }

// Returns 0 for a non-positive count, when writing, or at or past the end. Otherwise it copies
// what is left, up to `count`.
tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t count) {
  TiffMemory& memory = MemoryOf(handle);
  if (count <= 0 || memory.out != nullptr || memory.at >= memory.in.size()) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), memory.in.size() - memory.at);
  std::memcpy(buffer, memory.in.data() + memory.at, n);
  memory.at += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteMemory(thandle_t handle, void* buffer, tmsize_t count) {
  TiffMemory& memory = MemoryOf(handle);
  if (count <= 0 || memory.out == nullptr) return 0;
  const uint64_t end = memory.at + static_cast<uint64_t>(count);
  // Refuses a write that would grow the output beyond twice the largest picture.
  if (end > base::kMaxPictureBytes * 2) return 0;
  try {
    // Growing zero-fills any gap left by an earlier seek past the end.
    if (end > memory.out->size()) memory.out->resize(end);
  } catch (const std::bad_alloc&) {
    return 0;  // libtiff reports the failed write
  }
  std::memcpy(memory.out->data() + memory.at, buffer, static_cast<size_t>(count));
  memory.at = end;
  return count;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  TiffMemory& memory = MemoryOf(handle);
  // Relative offsets may step back: libtiff passes them as unsigned values that wrap.
  int64_t to = static_cast<int64_t>(offset);
  // A SEEK_SET offset this large is refused before the signed cast could make it negative.
  if (whence == SEEK_SET && offset > base::kMaxPictureBytes * 2) return static_cast<toff_t>(-1);
  // For example, at 100 with an offset that wraps to −10, the new position is 90.
  if (whence == SEEK_CUR) to = static_cast<int64_t>(memory.at) + to;
  if (whence == SEEK_END) to = static_cast<int64_t>(memory.Size()) + to;
  // A negative or oversized target is refused with libtiff's failure value, and the position is
  // left unchanged.
  if (to < 0 || static_cast<uint64_t>(to) > base::kMaxPictureBytes * 2) return static_cast<toff_t>(-1);
  memory.at = static_cast<uint64_t>(to);
  return memory.at;
}

int CloseMemory(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return MemoryOf(handle).Size(); }

// Reading maps the whole file: libtiff then decodes strips where they lie. It never writes
// into a mapping (files it maps itself are mapped read-only).
int MapMemory(thandle_t handle, void** base, toff_t* size) {
  TiffMemory& memory = MemoryOf(handle);
  // Returning 0 declines the mapping, so writing, and an empty input, go through the read and
  // write calls.
  if (memory.out != nullptr || memory.in.empty()) return 0;
  *base = const_cast<uint8_t*>(memory.in.data());
  *size = memory.in.size();
  return 1;
}
void UnmapMemory(thandle_t, void*, toff_t) {}

// libtiff's first error, and whether any came; warnings only go on record.
struct TiffMessages {
  // The first error, prefixed with its module, cut to fit the buffer.
  char error[512] = "";
  // Set by every error, including those after the first.
  bool failed = false;
};

// The message is formatted into 400 bytes, then joined to the module name. A null module is shown
// as "TIFF".
int KeepError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
  auto& messages = *static_cast<TiffMessages*>(userData);
  if (!messages.failed) {
    char text[400];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::snprintf(messages.error, sizeof messages.error, "%s: %s", module != nullptr ? module : "TIFF", text);
  }
  messages.failed = true;
  return 1;  // handled: libtiff's own handlers print nothing
}

// Every warning is accepted and dropped.
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

// Returns null when the options cannot be allocated or the open fails. `memory` and `messages`
// must outlive the returned TIFF, since its callbacks and handlers point at them.
TiffPtr OpenMemory(TiffMemory& memory, const char* mode, TiffMessages& messages) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, &messages);
  // No single buffer beyond the largest picture, whatever a strip's byte count claims.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(base::kMaxPictureBytes));
  TIFF* tif = TIFFClientOpenExt("memory", mode, &memory, ReadMemory, WriteMemory, SeekMemory, CloseMemory, MemorySize,
                                MapMemory, UnmapMemory, options);
  TIFFOpenOptionsFree(options);
  return TiffPtr(tif);
}

// The first page's layout.
struct Layout {
  TiffInfo info;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  // Stays EXTRASAMPLE_UNSPECIFIED when the page lists no extra samples.
  uint16_t alphaKind = EXTRASAMPLE_UNSPECIFIED;  // of the first extra sample
};

bool ReadLayout(TIFF* tif, Layout& layout, std::string& error) {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  // Width and height have no defaults: a page lacking either is refused.
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    error = "TIFF page without a size";
    return false;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
    // Missing in some old files; libtiff's RGBA interface guesses the same way.
    photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  }
  uint16_t extraCount = 0;
  uint16_t* extraKinds = nullptr;
  // Only the first extra sample's kind is kept.
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 && extraKinds != nullptr) {
    layout.alphaKind = extraKinds[0];
  }
  TiffInfo& info = layout.info;
  info.width = width;
  info.height = height;
  info.bitsPerSample = bits;
  info.samplesPerPixel = samples;
  info.photometric = photometric;
  // Alpha is judged by the sample count alone: four samples for RGB, two for grey.
  info.alpha = (samples == 4 && photometric == PHOTOMETRIC_RGB) ||
               (samples == 2 && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE));
  layout.planar = planar;
  layout.orientation = orientation;
  return true;
}

bool IsGrey(uint32_t photometric) {
  return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
}

// Palette pictures, and grey ones without alpha, of 1, 2, 4 or 8 bits: read as indices.
bool ReadsAsIndices(const Layout& l) {
  // ReadIndices builds a palette of 1 << bits entries, so only these depths are taken.
  const uint32_t bits = l.info.bitsPerSample;
  return l.info.samplesPerPixel == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8) &&
         (l.info.photometric == PHOTOMETRIC_PALETTE || IsGrey(l.info.photometric));
}

// 8-bit RGB or RGBA, or grey with alpha, with the samples of a pixel together.
bool ReadsAsColourSamples(const Layout& l) {
  const TiffInfo& i = l.info;
  // Planes stored apart are left to ReadThroughRgba.
  return i.bitsPerSample == 8 && l.planar == PLANARCONFIG_CONTIG &&
         ((i.photometric == PHOTOMETRIC_RGB && (i.samplesPerPixel == 3 || i.samplesPerPixel == 4)) ||
          (IsGrey(i.photometric) && i.samplesPerPixel == 2));
}

// Hands the page's stored rows, packed as the file packs a row, to `row(y, bytes)` from the
// top row of the file down. Strips are decoded one at a time into one buffer, so the rows are
// converted while they are still in the cache; tiles are gathered a band of rows at a time.
template <typename RowFn>
bool ForEachStoredRow(TIFF* tif, const Layout& layout, TiffMessages& messages, std::string& error, RowFn row) {
  const uint32_t width = layout.info.width;
  const uint32_t height = layout.info.height;
  // Bytes of one packed row. For example, width 10 at 4 bits and 1 sample gives (40 + 7) / 8 = 5.
  const uint64_t packedRow = (uint64_t{width} * layout.info.bitsPerSample * layout.info.samplesPerPixel + 7) / 8;
  const tmsize_t scanline = TIFFScanlineSize(tif);
  const auto fail = [&](const char* what) {
    error = messages.failed ? std::string(messages.error) : std::string(what);
    return false;
  };
  // libtiff's scanline must equal the packed row, and the whole page must fit the picture limit,
  // before any buffer is sized from them.
  if (scanline <= 0 || static_cast<uint64_t>(scanline) != packedRow || packedRow * height > base::kMaxPictureBytes) {
    return fail("TIFF rows of no sensible size");
  }
  const size_t rowBytes = static_cast<size_t>(packedRow);
  std::vector<uint8_t> band;
  if (TIFFIsTiled(tif)) {
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const tmsize_t tileRowBytes = TIFFTileRowSize(tif);
    // Bits of one pixel, used to find where a tile column starts in a row.
    const uint64_t bitsPerPixel = uint64_t{layout.info.bitsPerSample} * layout.info.samplesPerPixel;
    // Tiles start on whole bytes: their width is a multiple of 16.
    if (tileWidth == 0 || tileHeight == 0 || tileWidth % 16 != 0 || tileBytes <= 0 || tileRowBytes <= 0 ||
        static_cast<uint64_t>(tileRowBytes) * tileHeight > static_cast<uint64_t>(tileBytes) ||
        uint64_t{rowBytes} * std::min(tileHeight, height) > base::kMaxPictureBytes) {
      return fail("TIFF tiles of no sensible size");
    }
    // One tile buffer and one band of up to tileHeight rows are reused for the whole page.
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    band.resize(rowBytes * std::min(tileHeight, height));
    for (uint32_t ty = 0; ty < height; ty += tileHeight) {
      // The last band may be shorter than a tile.
      const uint32_t rows = std::min(tileHeight, height - ty);
      for (uint32_t tx = 0; tx < width; tx += tileWidth) {
        if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), tile.data(), tileBytes) < 0) {
          return fail("damaged TIFF tile");
        }
        // Byte offset of this tile column in the row. For example, tx 16 at 8 bits and 3 samples
        // gives 16 × 24 / 8 = 48.
        const size_t start = static_cast<size_t>(tx * bitsPerPixel / 8);
        // The rightmost tile is cut at the row's end, dropping its padding.
        const size_t bytes = std::min(static_cast<size_t>(tileRowBytes), rowBytes - start);
        for (uint32_t r = 0; r < rows; ++r) {
          std::memcpy(&band[r * rowBytes + start], &tile[r * static_cast<size_t>(tileRowBytes)], bytes);
        }
      }
      // Rows are handed on only after every tile of the band has been copied in.
      for (uint32_t r = 0; r < rows; ++r) row(ty + r, &band[r * rowBytes]);
    }
    return true;
  }
  uint32_t rowsPerStrip = height;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  // A zero or oversized rows-per-strip value is clamped to between 1 and height.
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
  band.resize(rowBytes * rowsPerStrip);
  for (uint32_t y = 0; y < height; y += rowsPerStrip) {
    const uint32_t rows = std::min(rowsPerStrip, height - y);
    const size_t want = rowBytes * rows;
    // Asks for the strip's rows only, since the last strip may hold fewer rows than the others.
    const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), band.data(), static_cast<tmsize_t>(want));
    // A strip yielding fewer bytes than its rows need fails the whole page.
    if (got < 0 || static_cast<size_t>(got) < want) return fail("damaged or short TIFF strip");
    for (uint32_t r = 0; r < rows; ++r) row(y + r, &band[r * rowBytes]);
  }
  return true;
}

bool ReadIndices(TIFF* tif, const Layout& layout, Picture& picture, TiffMessages& messages, std::string& error) {
  const TiffInfo& info = layout.info;
  const uint32_t bits = info.bitsPerSample;
  // Between 2 and 256 entries, as ReadsAsIndices allows only 1, 2, 4 or 8 bits.
  const uint32_t entries = 1u << bits;
  picture = Picture();
  if (info.photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || red == nullptr || green == nullptr || blue == nullptr) {
      error = "TIFF palette picture without its palette";
      return false;
    }
    // Some old writers stored 8-bit values; libtiff's RGBA interface takes those as they are.
    const bool eightBit = std::all_of(red, red + entries, [](uint16_t v) { return v < 256; }) &&
                          std::all_of(green, green + entries, [](uint16_t v) { return v < 256; }) &&
                          std::all_of(blue, blue + entries, [](uint16_t v) { return v < 256; });
    // When any value is 256 or more, 16-bit values keep their high byte, so 65535 becomes 255.
    const auto scale = [eightBit](uint16_t v) { return static_cast<uint8_t>(eightBit ? v : v >> 8); };
    for (uint32_t i = 0; i < entries; ++i) picture.palette.Set(i, {scale(red[i]), scale(green[i]), scale(blue[i])});
  } else {
    const bool inverted = info.photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t i = 0; i < entries; ++i) {
      // An evenly spaced ramp. For example, at 4 bits there are 16 entries, index 1 gives 17 and
      // index 15 gives 255.
      const auto v = static_cast<uint8_t>(i * 255 / (entries - 1));
      const auto shown = static_cast<uint8_t>(inverted ? 255 - v : v);
      picture.palette.Set(i, {shown, shown, shown});
    }
  }
  picture.pixels = base::Surface(static_cast<int>(info.width), static_cast<int>(info.height));
  // Pixels per byte: 8, 4, 2 or 1.
  const uint32_t perByte = 8 / bits;
  const uint32_t mask = entries - 1;
  return ForEachStoredRow(tif, layout, messages, error, [&](uint32_t y, const uint8_t* in) {
    uint8_t* out = picture.pixels.Row(static_cast<int>(y));
    if (bits == 8) {
      std::memcpy(out, in, info.width);
      return;
    }
    for (uint32_t x = 0; x < info.width; ++x) {
      // The leftmost pixel sits in the high bits. For example, at 2 bits pixel x = 1 has shift 8 −
      // 2 × 2 = 4.
      const uint32_t shift = 8 - bits * (x % perByte + 1);
      out[x] = static_cast<uint8_t>((in[x / perByte] >> shift) & mask);
    }
  });
}

// Straight colour from colour premultiplied by alpha, as Pillow computes it.
void Unpremultiply(uint8_t* bgra) {
  // A zero alpha gives black. For example, alpha 128 and colour 64 give 64 × 255 / 128 = 127,
  // capped at 255.
  const uint32_t a = bgra[3];
  for (int c = 0; c < 3; ++c) bgra[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, bgra[c] * 255u / a));
}

bool ReadColourSamples(TIFF* tif, const Layout& layout, TrueColourPicture& picture, TiffMessages& messages,
                       std::string& error) {
  const TiffInfo& info = layout.info;
  const uint32_t samples = info.samplesPerPixel;
  const bool grey = IsGrey(info.photometric);
  const bool inverted = info.photometric == PHOTOMETRIC_MINISWHITE;
  // ReadsAsColourSamples allows only 2, 3 or 4 samples, so 2 and 4 are the alpha cases.
  const bool alpha = samples == 2 || samples == 4;
  // Only associated alpha is stored premultiplied here, and it is undone per pixel.
  const bool premultiplied = alpha && layout.alphaKind == EXTRASAMPLE_ASSOCALPHA;
  picture.width = info.width;
  picture.height = info.height;
  picture.pixels.resize(size_t{info.width} * info.height * 4);
  return ForEachStoredRow(tif, layout, messages, error, [&](uint32_t y, const uint8_t* in) {
    uint8_t* out = &picture.pixels[size_t{y} * info.width * 4];
    for (uint32_t x = 0; x < info.width; ++x, in += samples, out += 4) {
      if (grey) {
        // MINISWHITE grey is inverted, so 0 shows as white.
        out[0] = out[1] = out[2] = static_cast<uint8_t>(inverted ? 255 - in[0] : in[0]);
      } else {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      // Alpha is always the last sample of a pixel.
      out[3] = alpha ? in[samples - 1] : 255;
      if (premultiplied) Unpremultiply(out);
    }
  });
}

bool ReadThroughRgba(TIFF* tif, const Layout& layout, TrueColourPicture& picture, TiffMessages& messages,
                     std::string& error) {
  char reason[1024] = "";
  // libtiff's reason for refusing is passed on in the error.
  if (!TIFFRGBAImageOK(tif, reason)) {
    error = std::string("TIFF layout libtiff does not read: ") + reason;
    return false;
  }
  const TiffInfo& info = layout.info;
  std::vector<uint32_t> raster(size_t{info.width} * info.height);
  // The last argument stops at the first error. Rows come back top-left, so no Orient call
  // follows.
  if (!TIFFReadRGBAImageOriented(tif, info.width, info.height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    error = messages.failed ? messages.error : "damaged TIFF file";
    return false;
  }
  // libtiff premultiplies unassociated alpha and leaves associated alpha premultiplied.
  const bool premultiplied =
      layout.info.samplesPerPixel > (IsGrey(info.photometric) ? 1u : 3u) &&
      (layout.alphaKind == EXTRASAMPLE_ASSOCALPHA || layout.alphaKind == EXTRASAMPLE_UNASSALPHA);
  picture.width = info.width;
  picture.height = info.height;
  picture.pixels.resize(raster.size() * 4);
  uint8_t* out = picture.pixels.data();
  // libtiff's macros pick each channel from the packed value, and the output is written blue,
  // green, red, alpha.
  for (uint32_t abgr : raster) {
    out[0] = static_cast<uint8_t>(TIFFGetB(abgr));
    out[1] = static_cast<uint8_t>(TIFFGetG(abgr));
    out[2] = static_cast<uint8_t>(TIFFGetR(abgr));
    out[3] = static_cast<uint8_t>(TIFFGetA(abgr));
    if (premultiplied) Unpremultiply(out);
    out += 4;
  }
  return true;
}

// Rows of `bytes` each, flipped as the page's orientation asks (the four orientations without
// a turn; the turned ones are shown as their unturned twins, as libtiff's RGBA interface does).
void Orient(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pixelBytes, uint16_t orientation) {
  // Orientations that need columns mirrored.
  const bool flipColumns = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT ||
                           orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
  // Orientations that need rows mirrored.
  const bool flipRows = orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT ||
                        orientation == ORIENTATION_LEFTBOT || orientation == ORIENTATION_RIGHTBOT;
  const size_t rowBytes = size_t{width} * pixelBytes;
  if (flipRows) {
    // Swaps row y with its mirror. An odd middle row stays put.
    for (uint32_t y = 0; y < height / 2; ++y) {
      std::swap_ranges(pixels + y * rowBytes, pixels + (y + 1) * rowBytes, pixels + (height - 1 - y) * rowBytes);
    }
  }
  if (flipColumns) {
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* row = pixels + y * rowBytes;
      for (uint32_t x = 0; x < width / 2; ++x) {
        // Swaps whole pixels of `pixelBytes`, so a pixel's channel order is kept.
        std::swap_ranges(row + x * pixelBytes, row + (x + 1) * pixelBytes, row + (width - 1 - x) * pixelBytes);
      }
    }
  }
}

}  // namespace

bool IsTiff(std::span<const uint8_t> head) {
  if (head.size() < 4) return false;
  // 42 is classic TIFF and 43 is BigTIFF, in either byte order.
  const bool little = head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
  const bool big = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
  return little || big;
}

bool ReadTiffInfo(std::span<const uint8_t> bytes, TiffInfo& info, std::string& error) {
  TiffMessages messages;
  TiffMemory memory{bytes};
  const TiffPtr tif = OpenMemory(memory, "r", messages);
  Layout layout;
  if (tif == nullptr) {
    error = messages.failed ? messages.error : "not a TIFF file";
    return false;
  }
  if (!ReadLayout(tif.get(), layout, error)) return false;
  // Page count covers every directory, while the other fields describe the first page only.
  layout.info.pages = TIFFNumberOfDirectories(tif.get());
  info = layout.info;
  return true;
}

bool DecodeTiff(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error) {
  // As DecodeJpeg: the true-colour storage is reused for a picture of the same size.
  picture.indexed = Picture();
  TiffMessages messages;
  TiffMemory memory{bytes};
  const TiffPtr tif = OpenMemory(memory, "r", messages);
  if (tif == nullptr) {
    error = messages.failed ? messages.error : "not a TIFF file";
    return false;
  }
  Layout layout;
  if (!ReadLayout(tif.get(), layout, error)) return false;
  const TiffInfo& info = layout.info;
  // Sized for four bytes a pixel, whichever reading path follows.
  if (!base::PictureSizeAllowed(info.width, info.height, 4)) {
    error = "TIFF picture too large (" + std::to_string(info.width) + " x " + std::to_string(info.height) + ")";
    return false;
  }
  bool ok = false;
  // The direct index read is tried first, then direct 8-bit samples, then the RGBA interface for
  // anything else.
  if (ReadsAsIndices(layout)) {
    // Clears true colour only here, so the other paths can keep its storage.
    picture.trueColour = TrueColourPicture();
    ok = ReadIndices(tif.get(), layout, picture.indexed, messages, error);
    if (ok) Orient(picture.indexed.pixels.Pixels().data(), info.width, info.height, 1, layout.orientation);
  } else if (ReadsAsColourSamples(layout)) {
    ok = ReadColourSamples(tif.get(), layout, picture.trueColour, messages, error);
    if (ok) Orient(picture.trueColour.pixels.data(), info.width, info.height, 4, layout.orientation);
  } else {
    ok = ReadThroughRgba(tif.get(), layout, picture.trueColour, messages, error);
  }
  // On any failure both parts are cleared.
  if (!ok) picture = DecodedPicture();
  return ok;
}

namespace {

// Writes `height` rows that `row` fills, as a TIFF of `samples` 8-bit samples a pixel.
template <typename FillRow>
std::vector<uint8_t> WriteTiff(uint32_t width, uint32_t height, uint16_t samples, const base::Palette* palette,
                               FillRow fillRow) {
  std::vector<uint8_t> bytes;
  // A zero side gives an empty result without opening libtiff.
  if (width == 0 || height == 0) return bytes;
  TiffMessages messages;
  // libtiff writes straight into `bytes`.
  TiffMemory memory{{}, &bytes};
  TiffPtr tif = OpenMemory(memory, "w", messages);
  if (tif == nullptr) return {};
  TIFF* t = tif.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  if (palette != nullptr) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    uint16_t map[3][256];
    for (size_t i = 0; i < 256; ++i) {
      const base::Rgb c = (*palette)[i];
      // Multiplying by 257 widens 8 bits to 16. For example, 255 becomes 65535 and 128 becomes
      // 32896.
      map[0][i] = static_cast<uint16_t>(c.red * 257);
      map[1][i] = static_cast<uint16_t>(c.green * 257);
      map[2][i] = static_cast<uint16_t>(c.blue * 257);
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, map[0], map[1], map[2]);
  } else {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // Horizontal prediction is set for RGB only.
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  }
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  std::vector<uint8_t> row(size_t{width} * samples);
  for (uint32_t y = 0; y < height; ++y) {
    fillRow(y, row.data());
    // A failed row gives an empty result.
    if (TIFFWriteScanline(t, row.data(), y, 0) < 0) return {};
  }
  if (!TIFFFlush(t)) return {};
  // Closing runs before errors are checked, so an error raised during the close is also seen.
  tif.reset();
  if (messages.failed) return {};
  return bytes;
}

}  // namespace

std::vector<uint8_t> EncodeTiff(const Picture& picture) {
  // An empty surface gives an empty result.
  if (picture.pixels.Empty()) return {};
  const auto width = static_cast<uint32_t>(picture.pixels.Width());
  return WriteTiff(width, static_cast<uint32_t>(picture.pixels.Height()), 1, &picture.palette,
                   [&](uint32_t y, uint8_t* row) { std::memcpy(row, picture.pixels.Row(static_cast<int>(y)), width); });
}

std::vector<uint8_t> EncodeTiff(const TrueColourPicture& picture) {
  // A pixel buffer of the wrong size gives an empty result.
  if (picture.pixels.size() != size_t{picture.width} * picture.height * 4) return {};
  return WriteTiff(picture.width, picture.height, 3, nullptr, [&](uint32_t y, uint8_t* row) {
    const uint8_t* in = &picture.pixels[size_t{y} * picture.width * 4];
    for (uint32_t x = 0; x < picture.width; ++x, in += 4, row += 3) {
      // Stored blue, green, red, alpha becomes red, green, blue, and alpha is dropped.
      row[0] = in[2];
      row[1] = in[1];
      row[2] = in[0];
    }
  });
}

}  // namespace media
