// Animated GIFs as a frame input: every image composed onto the logical screen as a viewer
// shows it (the images' placement, transparency and disposal, local colour tables), at a rate
// that keeps the animation's whole duration. When the colours of all images fit one palette
// the frames are 8-bit with that palette, so a conversion stays lossless; otherwise they are
// true colour.
#include <algorithm>
#include <numeric>

#include "media/frame_readers.h"
#include "media/gif_file.h"
#include "media/pictures.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

// Delays of 0 and 1 hundredths are shown as a tenth of a second, as viewers do.
uint32_t ShownDelay(int delay) { return delay <= 1 ? 10u : static_cast<uint32_t>(delay); }

// Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7, so red 0x12, green 0x34, blue
// 0x56 give 0x123456. This is the form the canvas holds in true-colour mode, and the form the
// shared palette is sorted by.
uint32_t Packed(const GifColorType& c) { return uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue; }

// Images are composed one after another onto one canvas. Each Get builds on the canvas the calls
// before it left behind, so frames come out only in order, and Reset starts the sequence again.
class GifAnimation final : public FrameReader {
 public:
  // The constructor cannot fail, so an unreadable or oversized file is reported by Prepare, which
  // sets `error` and makes Open return null.
  static std::unique_ptr<FrameReader> Open(std::vector<uint8_t> bytes, std::string& error) {
    std::unique_ptr<GifAnimation> reader(new GifAnimation(std::move(bytes)));
    if (!reader->Prepare(error)) return nullptr;
    return reader;
  }

  // Past the last image this returns false without setting `error`, which marks the end of the
  // frames.
  bool Get(Picture& picture, std::string& error) override {
    GifFileType* gif = file_.gif;
    if (next_ >= static_cast<uint32_t>(gif->ImageCount)) return false;
    // The disposal of an image takes effect only when the next one is drawn, so the frame of image
    // n-1 was delivered with that image still visible.
    if (next_ > 0) Dispose(next_ - 1);
    // The canvas is saved before this image is drawn, so the restore in the next Dispose brings
    // back the screen as it was without it.
    if (Control(next_).DisposalMode == DISPOSE_PREVIOUS) saved_ = canvas_;
    const bool drawn = Draw(next_);
    ++next_;
    if (indexed_) {
      picture.trueColour = false;
      // The surface is replaced only when its size differs, so successive frames reuse it.
      if (picture.pixels.Width() != width_ || picture.pixels.Height() != height_) {
        picture.pixels = base::Surface(width_, height_);
      }
      // Each frame numbers only the colours it shows, in the order of their values: a writer
      // that keeps the numbers already shown then needs few distinct numbers in all.
      std::array<bool, 256> shown{};
      // Every canvas value is a palette entry below 256 here, because the shared palette holds at
      // most 256 colours. For example, a canvas that shows only entries 3 and 7 gets numbers 0 and
      // 1, with palette slots 0 and 1 set to entries 3 and 7.
      for (uint32_t entry : canvas_) shown[entry] = true;
      std::array<uint8_t, 256> number{};
      picture.palette = base::Palette();
      uint32_t next = 0;
      for (size_t e = 0; e < 256; ++e) {
        if (!shown[e]) continue;
        number[e] = static_cast<uint8_t>(next);
        picture.palette.Set(next++, palette_[e]);
      }
      for (int y = 0; y < height_; ++y) {
        uint8_t* row = picture.pixels.Row(y);
        const uint32_t* from = canvas_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        for (int x = 0; x < width_; ++x) row[x] = number[from[x]];
      }
    } else {
      picture.trueColour = true;
      picture.colourWidth = width_;
      picture.colourHeight = height_;
      // Colours are written as blue, green, red and an opaque alpha of 255, the byte order that
      // FrameView expects for true-colour rows.
      picture.colour.resize(canvas_.size() * 4);
      for (size_t p = 0; p < canvas_.size(); ++p) {
        const uint32_t c = canvas_[p];
        picture.colour[4 * p] = static_cast<uint8_t>(c);
        picture.colour[4 * p + 1] = static_cast<uint8_t>(c >> 8);
        picture.colour[4 * p + 2] = static_cast<uint8_t>(c >> 16);
        picture.colour[4 * p + 3] = 255;
      }
    }
    // The picture still holds the canvas, just without the image that could not be drawn.
    if (!drawn) error = "an image of the GIF has no colour table";
    return drawn;
  }

  bool Reset(std::string&) override {
    next_ = 0;
    // The canvas is cleared to the background so the first image is drawn on the same ground it
    // had when the file was opened.
    std::fill(canvas_.begin(), canvas_.end(), background_);
    return true;
  }

  FrameFacts Facts() const override {
    FrameFacts facts;
    facts.frames = static_cast<uint32_t>(file_.gif->ImageCount);
    facts.width = width_;
    facts.height = height_;
    facts.bits = indexed_ ? 8 : 32;
    facts.rateNumerator = rateNumerator_;
    facts.rateDenominator = rateDenominator_;
    facts.fileSize = bytes_.size();
    return facts;
  }

 private:
  explicit GifAnimation(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), file_(bytes_) {}

  // An image with no graphics control block gets a zeroed block with no transparent colour. Its
  // delay of 0 counts as a tenth of a second, and its disposal mode matches neither background nor
  // previous.
  GraphicsControlBlock Control(uint32_t image) const {
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    if (DGifSavedExtensionToGCB(file_.gif, static_cast<int>(image), &control) != GIF_OK) {
      control = GraphicsControlBlock{};
      control.TransparentColor = NO_TRANSPARENT_COLOR;
    }
    return control;
  }

  // The image's own colour table is used if it has one; otherwise the screen's table. The result
  // is null when neither exists.
  const ColorMapObject* MapOf(uint32_t image) const {
    const SavedImage& saved = file_.gif->SavedImages[image];
    return saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : file_.gif->SColorMap;
  }

  // The image's area on the screen, clipped.
  struct Area {
    int left, top, right, bottom;
  };
  // The sums are taken in 64 bits so that a large Left plus Width cannot overflow. For example, an
  // image at Left 300 with Width 100 on a screen 320 wide covers columns 300 to 320.
  Area AreaOf(uint32_t image) const {
    const GifImageDesc& d = file_.gif->SavedImages[image].ImageDesc;
    return {std::clamp(d.Left, 0, width_), std::clamp(d.Top, 0, height_),
            static_cast<int>(std::clamp<int64_t>(int64_t{d.Left} + d.Width, 0, width_)),
            static_cast<int>(std::clamp<int64_t>(int64_t{d.Top} + d.Height, 0, height_))};
  }

  bool Prepare(std::string& error) {
    GifFileType* gif = file_.gif;
    if (gif == nullptr) {
      error = "not a readable GIF file";
      return false;
    }
    width_ = gif->SWidth;
    height_ = gif->SHeight;
    // The canvas holds 4 bytes per pixel, so the size check uses 4. Negative screen sizes count as
    // 0.
    if (!base::PictureSizeAllowed(static_cast<uint64_t>(std::max(width_, 0)), static_cast<uint64_t>(std::max(height_, 0)), 4)) {
      error = "GIF picture too large";
      return false;
    }
    const uint32_t images = static_cast<uint32_t>(gif->ImageCount);
    // The rate that keeps the whole duration.
    uint64_t duration = 0;
    // Delays are in hundredths of a second, so the rate is images*100/duration frames per second,
    // reduced by their common divisor. For example, delays of 0, 5 and 20 count as 10 + 5 + 20 =
    // 35; 300/35 then reduces by 5 to 60/7.
    for (uint32_t i = 0; i < images; ++i) duration += ShownDelay(Control(i).DelayTime);
    uint64_t numerator = uint64_t{images} * 100;
    const uint64_t divisor = std::gcd(numerator, duration);
    rateNumerator_ = static_cast<uint32_t>(numerator / divisor);
    rateDenominator_ = static_cast<uint32_t>(duration / divisor);
    BuildPalette();
    // The canvas is filled only after BuildPalette, because in 8-bit mode that call turns
    // background_ into a palette entry.
    std::fill_n(std::back_inserter(canvas_), size_t(width_) * size_t(height_), background_);
    return true;
  }

  // One palette for every image when the colours the images show fit in 256 entries (sorted
  // by value), so that every frame can be delivered in 8 bits without loss.
  void BuildPalette() {
    GifFileType* gif = file_.gif;
    const uint32_t images = static_cast<uint32_t>(gif->ImageCount);
    const ColorMapObject* screen = gif->SColorMap;
    const GifColorType black{0, 0, 0};
    const GifColorType backgroundColour =
        screen && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < screen->ColorCount
            ? screen->Colors[gif->SBackGroundColor]
            : black;
    maps_.assign(images, {});
    std::vector<std::array<bool, 256>> used(images);
    // The background colour is always counted, because undrawn and disposed areas show it.
    std::vector<uint32_t> colours{Packed(backgroundColour)};
    for (uint32_t i = 0; i < images; ++i) {
      const SavedImage& saved = gif->SavedImages[i];
      const ColorMapObject* map = MapOf(i);
      const int transparent = Control(i).TransparentColor;
      const size_t count = size_t(std::max(saved.ImageDesc.Width, 0)) * size_t(std::max(saved.ImageDesc.Height, 0));
      // An image without raster data adds no colours, and its map stays all zero.
      if (saved.RasterBits == nullptr) continue;
      for (size_t p = 0; p < count; ++p) {
        // Transparent pixels never reach the canvas, so their number does not count as a shown
        // colour.
        if (saved.RasterBits[p] != transparent) used[i][saved.RasterBits[p]] = true;
      }
      for (size_t e = 0; e < 256; ++e) {
        // Numbers past the table show black.
        maps_[i][e] = map && static_cast<int>(e) < map->ColorCount ? Packed(map->Colors[e]) : 0;
        if (used[i][e]) colours.push_back(maps_[i][e]);
      }
    }
    // Sorting and removing duplicates leaves each distinct colour once, in ascending order, and
    // that order becomes the palette order.
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    background_ = Packed(backgroundColour);
    indexed_ = colours.size() <= 256;
    if (!indexed_) return;  // true colour: each image's numbers become colours
    for (size_t e = 0; e < colours.size(); ++e) {
      palette_.Set(e, {static_cast<uint8_t>(colours[e] >> 16), static_cast<uint8_t>(colours[e] >> 8),
                       static_cast<uint8_t>(colours[e])});
    }
    auto entryOf = [&](uint32_t colour) {
      // The colours are sorted and unique, so the binary search finds the exact entry of any
      // colour in the list.
      return static_cast<uint32_t>(std::lower_bound(colours.begin(), colours.end(), colour) - colours.begin());
    };
    for (uint32_t i = 0; i < images; ++i) {
      // Numbers that no pixel uses map to 0. Draw reads only numbers that were counted as used.
      for (size_t e = 0; e < 256; ++e) maps_[i][e] = used[i][e] ? entryOf(maps_[i][e]) : 0;
    }
    background_ = entryOf(background_);
  }

  bool Draw(uint32_t image) {
    const SavedImage& saved = file_.gif->SavedImages[image];
    if (saved.RasterBits == nullptr || MapOf(image) == nullptr) return false;
    const int transparent = Control(image).TransparentColor;
    const GifImageDesc& d = saved.ImageDesc;
    const Area area = AreaOf(image);
    for (int y = area.top; y < area.bottom; ++y) {
      // Raster rows are measured from the image's own top-left corner, so screen positions are
      // shifted back by Top and Left.
      const GifByteType* row = saved.RasterBits + size_t(y - d.Top) * size_t(d.Width);
      for (int x = area.left; x < area.right; ++x) {
        const GifByteType index = row[x - d.Left];
        if (index != transparent) canvas_[size_t(y) * size_t(width_) + size_t(x)] = maps_[image][index];
      }
    }
    return true;
  }

  // Disposal modes other than background and previous leave the canvas as the image left it.
  void Dispose(uint32_t image) {
    const int mode = Control(image).DisposalMode;
    if (mode == DISPOSE_BACKGROUND) {
      const Area area = AreaOf(image);
      for (int y = area.top; y < area.bottom; ++y) {
        std::fill_n(canvas_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + area.left, area.right - area.left,
                    background_);
      }
    } else if (mode == DISPOSE_PREVIOUS && saved_.size() == canvas_.size()) {
      canvas_ = saved_;
    }
  }

  // bytes_ must be declared before file_, because file_ is built on a view of these bytes. They
  // must stay alive and in place for as long as file_ exists.
  std::vector<uint8_t> bytes_;
  GifFile file_;
  int width_ = 0, height_ = 0;
  uint32_t rateNumerator_ = 10, rateDenominator_ = 1;
  bool indexed_ = true;
  base::Palette palette_;
  std::vector<std::array<uint32_t, 256>> maps_;  // per image: number to palette entry, or to colour
  uint32_t background_ = 0;
  std::vector<uint32_t> canvas_, saved_;  // entries or colours (0x00RRGGBB)
  uint32_t next_ = 0;
};

}  // namespace

std::unique_ptr<FrameReader> GifAnimationOf(std::vector<uint8_t> bytes, std::string& error) {
  return GifAnimation::Open(std::move(bytes), error);
}

// The name and name mode are not used; the whole open file is read into memory and parsed from
// there.
std::unique_ptr<FrameReader> OpenGifAnimation(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(*file, bytes, error)) return nullptr;
  return GifAnimation::Open(std::move(bytes), error);
}

}  // namespace media
