// GFileCommandLine: the frame-input switches of the conversion tools' command lines, read in
// their fixed order and taken out of the line. A null result skips its switch.
#include <moxutil.h>

#include <cstdlib>

namespace {

// Absolute value as unsigned. Converting to uint32_t before negating lets INT32_MIN give
// 2147483648 without signed overflow.
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

// A rate fraction under the rate argument convention: large negative values are minus
// hundredths of a millisecond per frame, small negative ones minus milliseconds.
void ReadRate(char* line, int switchChar, uint32_t* numerator, uint32_t* denominator) {
  int32_t n = 0;
  int32_t d = 0;
  // Both parts default to 0, so an absent switch leaves 0/0. ApplyRates reads that as no rate
  // given.
  GetSwitchFractional(line, switchChar, &n, &d, 0, 0);
  uint32_t outN = static_cast<uint32_t>(n);
  uint32_t outD = static_cast<uint32_t>(d);
  // A zero in either part passes the raw values through unchanged and unreduced.
  if (d != 0 && n != 0) {
    // 64-bit division truncates toward zero. Example: -F-3333 (d=1) gives -3333, below -1500, so
    // the rate becomes 100000/3333 frames per second. -F-40 gives -40, so it becomes 1000/40,
    // reduced to 25/1. Positive fractions such as 30000/1001 are only reduced.
    const int64_t quotient = int64_t{n} / int64_t{d};
    if (quotient < -1500) {
      outN = 100000u * Magnitude(d);
      outD = Magnitude(n);
    } else if (quotient < 0) {
      outN = 1000u * Magnitude(d);
      outD = Magnitude(n);
    }
    GCDNums(&outN, &outD);
  }
  // The rate switch has already been read when either output pointer is null.
  if (numerator) *numerator = outN;
  if (denominator) *denominator = outD;
}

// A size fraction: negative parts give thousandths of the source size (offset by -1000, the
// argument convention of GFileOpen), otherwise the plain quotient.
int32_t ReadSize(char* line, int switchChar) {
  int32_t n = 0;
  int32_t d = 0;
  GetSwitchFractional(line, switchChar, &n, &d, 0, 0);
  // The sum test keeps -1/1 (and 1/-1) out of this branch, so it stays -1 for the caller's
  // keep-the-aspect case. Example: -1/2 gives -500 - 1000 = -1500, which GFileOpen's size rule
  // turns into half the source. -2/1 gives -3000, which is double.
  if ((n < 0 || d < 0) && int64_t{n} + d != 0) {
    return static_cast<int32_t>(int64_t{n} * 1000 / d - 1000);
  }
  // Example: 640/1 gives 640. An absent switch, or a zero part, gives 0, which means the source
  // size.
  return n != 0 && d != 0 ? static_cast<int32_t>(int64_t{n} / d) : 0;
}

// The value passes through T, so an unsigned field receives a negative switch as its wrapped
// value.
template <class T>
void Number(char* line, int switchChar, T* result, int32_t defaultValue) {
  if (result) *result = static_cast<T>(GetSwitchNum(line, switchChar, defaultValue));
}

}  // namespace

// Each switch is read only when its result pointer is non-null. Unnamed switches get these
// defaults: brightness 100, gamma 1/1, palette count 256, analysis limit 65536, and 0 otherwise.
extern "C" void GFileCommandLine(char* line, uint32_t* flags, uint32_t* sourceRateNumerator,
                                 uint32_t* sourceRateDenominator, uint32_t* outputRateNumerator,
                                 uint32_t* outputRateDenominator, int32_t* median, uint32_t* soften, uint32_t* levels,
                                 int32_t* brightness, float* gamma, uint32_t* threshold, int32_t* width,
                                 int32_t* height, int32_t* x, int32_t* y, int32_t* windowWidth, int32_t* windowHeight,
                                 uint32_t* firstFrame, uint32_t* lastFrame, uint32_t* analysisLimit,
                                 uint32_t* firstPaletteIndex, uint32_t* paletteCount, int32_t* dollar, int32_t* d,
                                 int32_t* t, char* paletteFile) {
  Number(line, 'S', firstFrame, 0);
  Number(line, 'E', lastFrame, 0);
  Number(line, 'X', x, 0);
  Number(line, 'Y', y, 0);
  Number(line, 'W', windowWidth, 0);
  Number(line, 'H', windowHeight, 0);
  if (width) *width = ReadSize(line, '(');
  if (height) *height = ReadSize(line, ')');
  Number(line, ':', soften, 0);
  Number(line, '{', levels, 0);
  Number(line, '}', threshold, 0);
  Number(line, '[', brightness, 100);
  Number(line, '~', median, 0);
  if (gamma) {
    int32_t n = 1;
    int32_t dd = 1;
    // A zero denominator gives a gamma of 1.0.
    GetSwitchFractional(line, ']', &n, &dd, 1, 1);
    *gamma = dd == 0 ? 1.0f : static_cast<float>(n) / static_cast<float>(dd);
  }
  if (flags) {
    uint32_t value = static_cast<uint32_t>(GetSwitchNum(line, 'Z', 0));
    uint32_t result = 0;
    // Example: -Z1203 sets 0x100 and leaves 203. Then 0x8000 is set and 203 % 200 = 3 is left, so
    // the low bits are 3. -Z105 sets 0x4000 and leaves 5.
    if (value >= 1000) {
      result |= 0x100;
      value %= 1000;
    }
    if (value >= 200) {
      result |= 0x8000;
      value %= 200;
    } else if (value >= 100) {
      result |= 0x4000;
      value -= 100;
    }
    // Only the low three bits of what remains survive. These are the colour mode that GFileOpen
    // takes from flags & 7.
    result |= value & 7;
    const uint32_t fields = static_cast<uint32_t>(GetSwitchNum(line, ';', 0));
    // The low three bits of the ';' switch choose one field when they are 1 or 2. Bit 8 adds
    // 0x2000 on its own.
    if ((fields & 7) == 1) result |= 0x800;
    if ((fields & 7) == 2) result |= 0x1000;
    if (fields & 8) result |= 0x2000;
    *flags = result;
  }
  // With no palette count requested, count stays 256, so the default first index below is 0.
  uint32_t count = 256;
  if (paletteCount) {
    count = static_cast<uint32_t>(GetSwitchNum(line, 'Q', 256));
    if (count == 0 || count > 256) count = 256;
    *paletteCount = count;
  }
  if (firstPaletteIndex) {
    // The default centres the palette. Q64 gives (256-64)/2 = 96. A larger index is clamped, so
    // I250 with Q64 becomes 192.
    uint32_t index = static_cast<uint32_t>(GetSwitchNum(line, 'I', static_cast<int32_t>((256 - count) / 2)));
    if (index > 256 - count) index = 256 - count;
    *firstPaletteIndex = index;
  }
  if (analysisLimit) {
    uint32_t limit = static_cast<uint32_t>(GetSwitchNum(line, 'U', 65536));
    if (limit == 0 || limit > 65536) limit = 65536;
    *analysisLimit = limit;
  }
  if (sourceRateNumerator || sourceRateDenominator) ReadRate(line, 'F', sourceRateNumerator, sourceRateDenominator);
  if (outputRateNumerator || outputRateDenominator) ReadRate(line, 'A', outputRateNumerator, outputRateDenominator);
  Number(line, '$', dollar, 0);
  Number(line, 'T', t, 0);
  Number(line, 'D', d, 0);
  if (paletteFile) GetSwitchStr(line, '&', paletteFile, "");
}
