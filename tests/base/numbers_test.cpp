/*
 * Table-driven tests pin the edge behaviour of the number helpers in moxutil.h: reading a rational
 * from text, reducing a fraction, signed decimal output, reading a wrapping unsigned, comma
 * grouping, elapsed-time wording, the signed frame-rate convention, temporary names and the data
 * copy to a host window. Each test walks an array of rows through one helper and prints the input
 * beside each expectation, so the rows are the contract and changing a helper's edge case means
 * changing its row.
 */
#include <gtest/gtest.h>
#include <moxutil.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// One atofr row: the text, the fraction it must yield, and how many characters the returned end
// pointer must have passed.
struct RationalCase {
  const char* text;
  int32_t numerator;
  int32_t denominator;
  std::size_t consumed;
};

// The rows show the rules: each decimal digit multiplies both terms by ten and the result is
// reduced (29.970 is 29970/1000, then 2997/100; 10;2.5 is 100/25, then 4/1); ';' brings in a
// denominator; a zero denominator reads as 1; a ';' not followed by a digit is left unconsumed
// ("5;", "5;.5", "5;-2" stop after one character); unparsable text yields 0/1 and consumes
// nothing.
TEST(Atofr, TableOfTexts) {
  const RationalCase cases[] = {
      {"-29.97", -2997, 100, 6},
      {"29.970fps", 2997, 100, 6},
      {"24;0", 24, 1, 4},
      {"x", 0, 1, 0},
      {"", 0, 1, 0},
      {"30000;1001", 30000, 1001, 10},
      {"15;2", 15, 2, 4},
      {"1;3 rest", 1, 3, 3},
      {"10;2.5", 4, 1, 6},
      {"0.5", 1, 2, 3},
      {".5", 1, 2, 2},
      {"25.", 25, 1, 3},
      {"5;", 5, 1, 1},
      {"5;.5", 5, 1, 1},
      {"5;-2", 5, 1, 1},
      {"0", 0, 1, 1},
      // Unsigned 32-bit arithmetic wraps: 2^32 reads as 0, 1.0000000001 keeps the wrapped pair.
      {"4294967296", 0, 1, 10},
      {"1.0000000001", 1410065409, 1410065408, 12},
      {"-2147483648", std::numeric_limits<int32_t>::min(), 1, 11},
  };
  for (const auto& c : cases) {
    // Both outputs start at 99, so the "x" and "" rows prove atofr writes 0/1 even when it
    // consumes nothing.
    int32_t n = 99;
    int32_t d = 99;
    const char* end = atofr(c.text, &n, &d);
    EXPECT_EQ(n, c.numerator) << '"' << c.text << '"';
    EXPECT_EQ(d, c.denominator) << '"' << c.text << '"';
    EXPECT_EQ(end, c.text + c.consumed) << '"' << c.text << '"';
  }
}

// Both terms are divided in place by their greatest common divisor, but a zero on either side
// leaves the pair as it is (0/5 stays 0/5, not 0/1). 0xFFFFFFFF/5 divides by 5 to 858993459/1, so
// the full unsigned range is used.
TEST(GCDNums, ReducesOnlyWhenBothAreNonZero) {
  struct Case {
    uint32_t n, d, reducedN, reducedD;
  };
  const Case cases[] = {
      {0, 5, 0, 5},
      {6, 0, 6, 0},
      {12, 18, 2, 3},
      {7, 13, 7, 13},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1},
      {0xFFFFFFFFu, 5, 858993459, 1},
      {3000, 100, 30, 1},
  };
  for (const auto& c : cases) {
    uint32_t n = c.n;
    uint32_t d = c.d;
    GCDNums(&n, &d);
    EXPECT_EQ(n, c.reducedN) << c.n << '/' << c.d;
    EXPECT_EQ(d, c.reducedD) << c.n << '/' << c.d;
  }
}

// U32toa prints the value as a signed 32-bit number (2^31 prints as -2147483648 and 4294967295 as
// -1), terminates it and returns a pointer to the terminator, which lets calls chain: 1, 20 and
// 0xFFFFFFFF concatenate to "120-1".
TEST(U32toa, WritesSignedDecimalAndChains) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "0"}, {123, "123"}, {2147483647u, "2147483647"},
      {2147483648u, "-2147483648"}, {4294967295u, "-1"}, {4294967196u, "-100"},
  };
  for (const auto& [value, text] : cases) {
    char buffer[16];
    char* end = U32toa(buffer, value);
    EXPECT_STREQ(buffer, text);
    EXPECT_EQ(end, buffer + std::strlen(text));
  }
  char buffer[32];
  U32toa(U32toa(U32toa(buffer, 1), 20), 0xFFFFFFFFu);
  EXPECT_STREQ(buffer, "120-1");
}

// White space including tab and newline is skipped, one optional sign is taken, digits run to the
// first non-digit and the value wraps modulo 2^32 ("-1" is 4294967295, "4294967296" is 0); a
// second sign, a space after the sign or a non-digit first byte all give 0.
TEST(AtoU32, SkipsWhiteSpaceTakesOneSignAndWraps) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"42", 42},          {"  \t\n12abc", 12}, {"+7", 7},       {"-1", 4294967295u},
      {"4294967295", 4294967295u},              {"4294967296", 0}, {"++1", 0},
      {"", 0},             {"abc", 0},          {"- 5", 0},      {"\xE9" "5", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(atoU32(text), value) << '"' << text << '"';
}

// CommaNum returns the buffer it filled; the largest 64-bit value needs 26 characters plus the
// terminator, within the 32-byte buffer.
TEST(CommaNum, GroupsOfThreeFromTheRight) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {123456, "123,456"},
      {1000000, "1,000,000"},
      {4294967296ull, "4,294,967,296"},
      {std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  for (const auto& [value, text] : cases) {
    char buffer[32];
    EXPECT_EQ(CommaNum(buffer, value), buffer);
    EXPECT_STREQ(buffer, text);
  }
}

// Under a second the text is milliseconds, under a minute whole seconds with the rest dropped
// (1999 ms is "1 second"), under an hour minutes and seconds, and above that hours and minutes; a
// unit is singular only for a count of 1, and a zero second part still prints.
TEST(GetElapsedTime, FourFormsWithPlurals) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "0 milliseconds"},
      {1, "1 millisecond"},
      {999, "999 milliseconds"},
      {1000, "1 second"},
      {1999, "1 second"},
      {2000, "2 seconds"},
      {59999, "59 seconds"},
      {60000, "1 minute 0 seconds"},
      {61000, "1 minute 1 second"},
      {120000, "2 minutes 0 seconds"},
      {3599999, "59 minutes 59 seconds"},
      {3600000, "1 hour 0 minutes"},
      {3661000, "1 hour 1 minute"},
      {7500000, "2 hours 5 minutes"},
      {4294967295u, "1193 hours 2 minutes"},
  };
  for (const auto& [ms, text] : cases) {
    char buffer[64];
    EXPECT_EQ(GetElapsedTime(buffer, ms), buffer);
    EXPECT_STREQ(buffer, text) << ms;
  }
}

// The rows fix the convention: 0 stays 0; a positive rate r gives 100000 / r but never less than 5
// (1 gives 100000, 40 gives 2500, 30000 and larger give 5); a negative rate from -1 to -1500 gives
// its magnitude times 100 (-15 gives 1500); a more negative rate gives its magnitude as it is
// (-2997 gives 2997).
TEST(MakeFrameRate, SignedRateConvention) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0},           {40, 2500},       {30000, 5},       {-15, 1500},
      {-1500, 150000},  {-1501, 1501},    {-2997, 2997},    {-6667, 6667},
      {-1, 100},        {1, 100000},      {100000, 5},
      {-2, 200},        {-3, 300},
      // A positive rate never turns into the "no duration" value 0.
      {100001, 5},      {std::numeric_limits<int32_t>::max(), 5},
      // -2^31 has no positive twin: the longest duration stands in for it.
      {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
      {std::numeric_limits<int32_t>::min() + 1, std::numeric_limits<int32_t>::max()},
  };
  for (const auto& [rate, duration] : cases) EXPECT_EQ(MakeFrameRate(rate), duration) << rate;
}

// The rows show eight letters built from the number's nibbles, lowest first, each as 'A' plus the
// nibble (0xF gives "PAAAAAAA", 0xFEDCBA98 gives "IJKLMNOP"); the prefix takes the first places,
// cut to eight, so "RT" with 0x12345678 keeps only the last six letters "GFEDCB"; the extension is
// always ".AAA" and a null directory or prefix counts as empty.
TEST(GetTempName, BuildsEightThreeNamesFromTheNumber) {
  struct Case {
    const char* directory;
    const char* prefix;
    uint32_t number;
    const char* name;
  };
  const Case cases[] = {
      {"c:\\tmp\\", "RT", 0x12345678u, "c:\\tmp\\RTGFEDCB.AAA"},
      {"", "", 0, "AAAAAAAA.AAA"},
      {"", "", 0xFu, "PAAAAAAA.AAA"},
      {"", "", 0xFEDCBA98u, "IJKLMNOP.AAA"},
      {"dir", "LONGPREFIX", 0xFFFFFFFFu, "dirLONGPREF.AAA"},
      {nullptr, nullptr, 1, "BAAAAAAA.AAA"},
  };
  for (const auto& c : cases) {
    // Zero-filled so a missing terminator would not pass by accident.
    std::array<char, MOX_PATH_SIZE> buffer{};
    EXPECT_EQ(GetTempName(buffer.data(), c.directory, c.prefix, c.number), buffer.data());
    EXPECT_STREQ(buffer.data(), c.name);
  }
}

// The '#' fill shows nothing is written from index MOX_PATH_SIZE on: the result holds
// MOX_PATH_SIZE - 1 directory characters and its terminator, with no room left for prefix or name.
TEST(GetTempName, LongDirectoriesAreCutToThePathSize) {
  const std::string directory(300, 'd');
  std::array<char, MOX_PATH_SIZE + 16> buffer{};
  buffer.fill('#');
  GetTempName(buffer.data(), directory.c_str(), "RT", 0);
  EXPECT_EQ(std::string(buffer.data()), std::string(MOX_PATH_SIZE - 1, 'd'));
  EXPECT_EQ(buffer[MOX_PATH_SIZE], '#');
}

// With a null window handle the call returns 0 and takes none of the report.
TEST(CopyData, NoHostWindowSoNothingIsTaken) {
  const char report[] = "done";
  EXPECT_EQ(CopyData(nullptr, 1, 2, sizeof report, report), 0);
}

}  // namespace
