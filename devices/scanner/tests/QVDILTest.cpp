/*
 * Tests the QVDIL conversion helpers. It covers the per-kind range checks with their normalize and
 * string conversions, decimal and id parsing, resolution and length unit conversion, bounded
 * ranges, and how per-camera flags combine with the whole scanner's. kKinds lets one loop drive
 * the same range checks over every kind.
 */
#include "devices/scanner/QVDIL.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Holds the five QVDIL functions for one kind of value, together with the inclusive range that
// check is expected to accept.
struct Kind {
  const char* what;
  BOOL (*check)(int);
  void (*normalize)(int&);
  void (*toString)(int, CString&);
  void (*fromString)(LPCWSTR, int&);
  int low, high;
};

// Token pasting builds each row. KIND(res, 0, 4800) becomes {"res", &QVDIL::res_check,
// &QVDIL::res_normalize, &QVDIL::res_string, &QVDIL::string_res, 0, 4800}.
#define KIND(kind, low, high) {#kind, &QVDIL::kind##_check, &QVDIL::kind##_normalize, &QVDIL::kind##_string, &QVDIL::string_##kind, low, high}
const Kind kKinds[] = {
    KIND(bd, 0, 2),         KIND(camera, 0, 4),     KIND(duplex, 0, 1),  KIND(fmt, 0, 4),
    KIND(lms, 0, 9),        KIND(ms, 0, 1),         KIND(order, 0, 7),   KIND(pageno, 0, INT_MAX),
    KIND(partno, 0, INT_MAX), KIND(res, 0, 4800),   KIND(rotate, 0, 3),  KIND(side, 0, 3),
    KIND(size, 0, 65535),   KIND(smg, 0, 4),        KIND(ssp, 0, 2),     KIND(type, 0, 3),
};
#undef KIND

// Narrows each UTF-16 unit to a char, which is only correct for ASCII. All the texts compared here
// are ASCII.
std::string Text(const CString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += char(text[i]);
  return out;
}

// Widens the ASCII digits of v so the parsing functions get a CString input.
CString Decimal(long long v) {
  std::string digits = std::to_string(v);
  return CString(std::u16string(digits.begin(), digits.end()));
}

}  // namespace

// Each kind is tried at low, high, the midpoint and values outside its range. Outside values must
// fail check and come back as 0 from normalize, toString and fromString.
TEST(QVDIL, EveryKindKeepsItsRangeAndNormalisesTheRestToZero) {
  for (const Kind& k : kKinds) {
    std::vector<long long> inside = {k.low, k.high, (k.low + k.high) / 2};
    std::vector<long long> outside = {k.low - 1, INT_MIN};
    // A kind whose high is INT_MAX has no value above its range, and k.high + 1 would overflow
    // int.
    if (k.high < INT_MAX) outside.push_back(k.high + 1);
    for (long long v : inside) {
      EXPECT_TRUE(k.check(int(v))) << k.what << " " << v;
      int n = int(v);
      k.normalize(n);
      EXPECT_EQ(n, v) << k.what;
      CString text;
      k.toString(int(v), text);
      EXPECT_EQ(Text(text), std::to_string(v)) << k.what;
      // The output starts at -5, so a call that leaves it untouched fails the comparison.
      int parsed = -5;
      k.fromString(Decimal(v), parsed);
      EXPECT_EQ(parsed, v) << k.what;
    }
    for (long long v : outside) {
      EXPECT_FALSE(k.check(int(v))) << k.what << " " << v;
      int n = int(v);
      k.normalize(n);
      EXPECT_EQ(n, 0) << k.what << " " << v;
      CString text;
      k.toString(int(v), text);
      EXPECT_EQ(Text(text), "0") << k.what << " " << v;
      int parsed = -5;
      k.fromString(Decimal(v), parsed);
      EXPECT_EQ(parsed, 0) << k.what << " " << v;
    }
  }
}

// string_res skips leading whitespace, takes a sign and stops at the first non-digit, so "4800.9"
// gives 4800. Any result outside 0..4800 becomes 0. string_value answers -1 when there is no
// number or the number overflows int. That is the same answer as for the text "-1".
TEST(QVDIL, TextsAreReadAsOneDecimalNumber) {
  struct Case {
    const char16_t* text;
    int res;    // string_res
    int value;  // string_value
  };
  const Case cases[] = {
      {u"300", 300, 300},       {u"  \t300 dpi", 300, 300}, {u"+12", 12, 12},   {u"-1", 0, -1},
      {u"-7", 0, -7},           {u"5000", 0, 5000},         {u"", 0, -1},       {u"dpi", 0, -1},
      {u"- 3", 0, -1},          {u"4800.9", 4800, 4800},    {u"2147483648", 0, -1},
      {u"-2147483648", 0, INT_MIN}, {u"99999999999999999999", 0, -1},
  };
  for (const Case& c : cases) {
    // Both outputs start at 99, so each case shows that the output is written.
    int res = 99, value = 99;
    QVDIL::string_res(c.text, res);
    QVDIL::string_value(c.text, value);
    EXPECT_EQ(res, c.res) << Text(c.text);
    EXPECT_EQ(value, c.value) << Text(c.text);
  }
  int value = 99;
  // A null text is read like an empty one.
  QVDIL::string_value(nullptr, value);
  EXPECT_EQ(value, -1);
  CString text;
  QVDIL::value_string(-42, text);
  EXPECT_EQ(Text(text), "-42");
}

// Ids are written as exactly eight zero-padded digits, and anything over 99999999 is written as
// zeros. When reading, only exactly eight digits count. Letters, other lengths, leading blanks or
// signs all give 0.
TEST(QVDIL, IdsAreEightDigits) {
  const std::pair<DWORD, const char*> written[] = {
      {42, "00000042"}, {99999999, "99999999"}, {100000000, "00000000"}, {0xFFFFFFFF, "00000000"}};
  for (auto [id, expected] : written) {
    CString text;
    QVDIL::id_string(id, text);
    EXPECT_EQ(Text(text), expected) << id;
  }
  const std::pair<const char16_t*, DWORD> read[] = {
      {u"00000042", 42}, {u"99999999", 99999999}, {u"0000004a", 0}, {u"4711", 0},
      {u"123456789", 0}, {u" 0000042", 0},        {u"-0000042", 0}, {u"", 0}};
  for (auto [text, id] : read) {
    DWORD got = 7;
    QVDIL::string_id(text, got);
    EXPECT_EQ(got, id) << Text(text);
  }
  EXPECT_TRUE(QVDIL::id_check(99999999));
  EXPECT_FALSE(QVDIL::id_check(100000000));
}

// The conversions truncate. dpi_dpcm(300) is 300*100/254 = 118.1, giving 118, and back is
// 118*254/100 = 299.7, giving 299, so a round trip loses one dpi. dpcm_dpi(40) is 101.6, giving
// 101.
TEST(QVDIL, ResolutionsAndLengthsConvert) {
  EXPECT_EQ(QVDIL::dpi_dpcm(300), 118);
  EXPECT_EQ(QVDIL::dpcm_dpi(118), 299);
  EXPECT_EQ(QVDIL::dpi_dpdm(300), 1181);
  EXPECT_EQ(QVDIL::dpdm_dpi(1181), 299);
  // INT_MAX*100 does not fit in a 32-bit int, so the expected value assumes a wider intermediate.
  EXPECT_EQ(QVDIL::dpi_dpcm(INT_MAX), int((long long)INT_MAX * 100 / 254)) << "no overflow on the way";
  int out = 0;
  QVDIL::dpcm_dpi(40, out);
  EXPECT_EQ(out, 101);
  // Values 1 to 3 map to 90, 180 and 270 degrees, and every other value maps to 0.
  for (int r = 0; r <= 4; ++r) EXPECT_EQ(QVDIL::rotate_angle(r), r >= 1 && r <= 3 ? 90 * r : 0);

  struct Case {
    int from, to;
    double x, expected;
  };
  const Case lengths[] = {
      {0, 8, 1, 25.4},  // inch -> mm
      {5, 0, 2.54, 1},  // cm -> inch
      {8, 9, 3, 30},    // mm -> 1/10 mm
      {6, 7, 1, 10},    // m -> dm
      {3, 4, 1, 10},    // 1/10 -> 1/100 inch
      {1, 2, 1, 10},    // 100 -> 10 inches
  };
  for (const Case& c : lengths) {
    double got = 0;
    ASSERT_TRUE(QVDIL::lms_lms(c.from, c.to, c.x, got)) << c.from << "->" << c.to;
    EXPECT_NEAR(got, c.expected, 1e-12) << c.from << "->" << c.to;
  }
  double length = 0;
  // Unit codes must lie in lms's range of 0 to 9.
  EXPECT_FALSE(QVDIL::lms_lms(10, 0, 1.0, length));
  EXPECT_FALSE(QVDIL::lms_lms(0, -1, 1.0, length));
  int whole = 0;
  // -30 mm is -1.18 inches, and the int overload truncates that to -1.
  ASSERT_TRUE(QVDIL::lms_lms(8, 0, -30, whole));
  EXPECT_EQ(whole, -1) << "truncated toward zero";
  // INT_MAX metres in tenths of a millimetre is ten thousand times INT_MAX, so the int overload
  // answers false instead of wrapping.
  EXPECT_FALSE(QVDIL::lms_lms(6, 9, INT_MAX, whole)) << "beyond an int";

  // Pixels over dpi give inches, which are then converted. 300 px at 300 dpi is 1 inch, or 25.4
  // mm. 2480 px is 209.97 mm, which truncates to 209. A dpi of 0, a size over 65535 or a dpi over
  // 4800 is refused.
  ASSERT_TRUE(QVDIL::size_lms(300, 300, 8, length));
  EXPECT_NEAR(length, 25.4, 1e-12);
  ASSERT_TRUE(QVDIL::size_lms(2480, 300, 8, whole));
  EXPECT_EQ(whole, 209);
  EXPECT_FALSE(QVDIL::size_lms(300, 0, 8, length));
  EXPECT_FALSE(QVDIL::size_lms(65536, 300, 8, length));
  EXPECT_FALSE(QVDIL::size_lms(300, 4801, 8, length));

  int pixels = -1;
  // 8.5 inches at 300 dpi is 2550 px. 210 mm is 8.2677 inches, which at 300 dpi is 2480.3 px and
  // truncates to 2480.
  ASSERT_TRUE(QVDIL::lms_size(0, 8.5, 300, pixels));
  EXPECT_EQ(pixels, 2550);
  ASSERT_TRUE(QVDIL::lms_size(8, 210, 300, pixels));
  EXPECT_EQ(pixels, 2480) << "A4's width";
  ASSERT_TRUE(QVDIL::lms_size(8, 210.0, 0, pixels));
  EXPECT_EQ(pixels, 0) << "dpi 0 is allowed";
  EXPECT_FALSE(QVDIL::lms_size(8, 210.0, 4801, pixels));
  EXPECT_FALSE(QVDIL::lms_size(12, 210.0, 300, pixels));
}

// setrange puts its bounds in order, so (10, 5) stores lower 5 and upper 10. FALSE makes both ends
// exclusive, which admits only 6 to 9. Setting uppermode to 0 drops just the upper bound.
TEST(QVDIL, RangesHonourTheirBoundModes) {
  QVDIL_RANGE range;
  EXPECT_TRUE(range.inrange(INT_MIN) && range.inrange(INT_MAX)) << "no bounds";
  range.setrange(10, 5, FALSE);
  EXPECT_EQ(range.lower, 5);
  EXPECT_EQ(range.upper, 10);
  for (int x = 4; x <= 11; ++x) EXPECT_EQ(range.inrange(x), x >= 6 && x <= 9) << x;
  range.setrange(5, 10, TRUE);
  for (int x = 4; x <= 11; ++x) EXPECT_EQ(range.inrange(x), x >= 5 && x <= 10) << x;
  range.uppermode = 0;
  EXPECT_TRUE(range.inrange(INT_MAX));
  EXPECT_FALSE(range.inrange(4));
  range.resetrange();
  EXPECT_TRUE(range.inrange(-1000));

  // The double range follows the same rules: with FALSE, both 0.5 and 1.5 are rejected.
  QVDIL_RANGE_D real;
  real.setrange(1.5, 0.5, FALSE);
  EXPECT_FALSE(real.inrange(0.5));
  EXPECT_TRUE(real.inrange(0.51));
  EXPECT_FALSE(real.inrange(1.5));
  real.setrange(1.5, 0.5, TRUE);
  EXPECT_TRUE(real.inrange(1.5));
  QVDIL_RANGE_D copy = real;
  real.resetrange();
  EXPECT_TRUE(real.inrange(99.0));
  EXPECT_FALSE(copy.inrange(99.0)) << "a copy keeps its own bounds";
}

// Index 0 stands for the whole scanner. count_available gives 2 here although three entries have
// available set, because camera 0 is not counted. A camera counts as ready when it is available
// and enabled and the scanner is too.
TEST(QVDIL, CamerasCountOnlyWhileTheWholeScannerAgrees) {
  QVDIL_CAMERAS cameras;
  cameras.camera[0] = {};
  cameras.camera[2].available = cameras.camera[2].enabled = 1;
  cameras.camera[3].available = 1;
  EXPECT_FALSE(cameras.isavailable(2)) << "the scanner as a whole is not available";
  EXPECT_EQ(cameras.count_available(), 0);

  cameras.camera[0].available = 1;
  EXPECT_TRUE(cameras.isavailable(2));
  EXPECT_TRUE(cameras.isavailable(7)) << "any other index asks the scanner";
  EXPECT_FALSE(cameras.isavailable(1));
  EXPECT_EQ(cameras.count_available(), 2);
  EXPECT_EQ(cameras.count_enabled(), 0);
  EXPECT_EQ(cameras.count_ready(), 0);
  cameras.camera[0].enabled = 1;
  EXPECT_EQ(cameras.count_enabled(), 1);
  EXPECT_EQ(cameras.count_ready(), 1);
  EXPECT_TRUE(cameras.isready(2));
  EXPECT_FALSE(cameras.isready(3));
  EXPECT_TRUE(cameras.isready(0));

  // getres takes the scanner's own resolution when it is non-zero and the camera's otherwise.
  // Camera 2 therefore gets x from the scanner (300) and y from itself (200).
  cameras.camera[0].xres = 300;
  cameras.camera[0].yres = 0;
  cameras.camera[2].xres = cameras.camera[2].yres = 200;
  int x = 0, y = 0;
  cameras.getres(x, y, 2);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  cameras.getres(x, y, 0);
  EXPECT_EQ(y, 0) << "the whole scanner's own";
  cameras.getres(x, y, 5);
  EXPECT_EQ(y, 0);
}
