/*
 * Implements QVDIL's per-kind range checks and decimal text forms, the reading of eight-digit IDs,
 * conversions between resolution units and between length units, and the camera queries of
 * QVDIL_CAMERAS. Each kind's four functions come from one macro, so every kind normalises an
 * out-of-range value to 0 the same way. Length conversions pass through tenths of a millimetre by
 * way of kUnits, and the integer forms truncate and check the int range.
 */
#include "devices/scanner/QVDIL.h"

#include <climits>
#include <cmath>

namespace {

// The decimal number at the start of the text (after white space, with an optional sign); -1 when
// there is none or it does not fit an int. Never depends on the process locale.
int ReadNumber(LPCWSTR text) {
  if (!text) return -1;
  while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) ++text;
  bool negative = *text == u'-';
  if (*text == u'-' || *text == u'+') ++text;
  if (*text < u'0' || *text > u'9') return -1;
  long long value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // The bound 1 + INT_MAX lets "-2147483648" through; a longer digit run stops early, so
    // "99999999999" gives -1 without overflowing.
    if (value > 1LL + INT_MAX) return -1;
  }
  value = negative ? -value : value;
  return value < INT_MIN || value > INT_MAX ? -1 : int(value);
}

// Factor into the common unit (a tenth of a millimetre) and the double nearest its inverse.
struct LengthUnit {
  double into;
  double outOf;
};
// Indexed by lms unit: into gives tenths of a millimetre per unit, so inch (0) is 254 and mm (8)
// is 10.
constexpr LengthUnit kUnits[10] = {
    {254, 0.003937007874015748031},      {25400, 0.00003937007874015748031}, {2540, 0.0003937007874015748031},
    {25.4, 0.03937007874015748031},      {2.54, 0.3937007874015748031},      {100, 0.01},
    {10000, 0.0001},                     {1000, 0.001},                      {10, 0.1},
    {1, 1},
};

BOOL TruncateToInt(double value, int& out) {
  double truncated = std::trunc(value);
  // NaN fails both comparisons and so is refused, as are values beyond the int range.
  if (!(truncated >= INT_MIN && truncated <= INT_MAX)) return FALSE;
  out = int(truncated);
  return TRUE;
}

// Multiplies in 64 bits before dividing and truncates: dpi_dpcm(300) = 30000/254 = 118.
int Scale(int value, int times, int by) { return int((long long)value * times / by); }

}  // namespace

#define QVDIL_DEFINE_KIND(kind, low, high)                                                     \
  BOOL QVDIL::kind##_check(int value) { return value >= (low) && value <= (high); }            \
  void QVDIL::kind##_normalize(int& value) {                                                   \
    if (!kind##_check(value)) value = 0;                                                       \
  }                                                                                            \
  void QVDIL::kind##_string(int value, CString& text) {                                        \
    kind##_normalize(value);                                                                   \
    text.Format(u"%d", value);                                                                 \
  }                                                                                            \
  void QVDIL::string_##kind(LPCWSTR text, int& value) {                                        \
    value = ReadNumber(text);                                                                  \
    kind##_normalize(value);                                                                   \
  }

// Text that holds no number reads as -1, which every range here excludes, so it normalises to 0.
QVDIL_DEFINE_KIND(bd, 0, 2)
QVDIL_DEFINE_KIND(camera, 0, 4)
QVDIL_DEFINE_KIND(duplex, 0, 1)
QVDIL_DEFINE_KIND(fmt, 0, 4)
QVDIL_DEFINE_KIND(lms, 0, 9)
QVDIL_DEFINE_KIND(ms, 0, 1)
QVDIL_DEFINE_KIND(order, 0, 7)
QVDIL_DEFINE_KIND(pageno, 0, INT_MAX)
QVDIL_DEFINE_KIND(partno, 0, INT_MAX)
QVDIL_DEFINE_KIND(res, 0, 4800)
QVDIL_DEFINE_KIND(rotate, 0, 3)
QVDIL_DEFINE_KIND(side, 0, 3)
QVDIL_DEFINE_KIND(size, 0, 65535)
QVDIL_DEFINE_KIND(smg, 0, 4)
QVDIL_DEFINE_KIND(ssp, 0, 2)
QVDIL_DEFINE_KIND(type, 0, 3)

#undef QVDIL_DEFINE_KIND

BOOL QVDIL::id_check(DWORD id) { return id <= 99999999; }

void QVDIL::id_normalize(DWORD& id) {
  if (!id_check(id)) id = 0;
}

void QVDIL::id_string(DWORD id, CString& text) {
  id_normalize(id);
  // Pads to eight digits, so 42 becomes "00000042".
  text.Format(u"%08d", int(id));
}

void QVDIL::string_id(LPCWSTR text, DWORD& id) {
  id = 0;
  if (!text) return;
  DWORD value = 0;
  int length = 0;
  for (; text[length]; ++length) {
    // A ninth character or any non-digit leaves id at 0; no sign or white space is accepted.
    if (length == 8 || text[length] < u'0' || text[length] > u'9') return;
    value = value * 10 + DWORD(text[length] - u'0');
  }
  // Fewer than eight digits also leave id at 0.
  if (length == 8) id = value;
}

void QVDIL::value_string(int value, CString& text) { text.Format(u"%d", value); }

void QVDIL::string_value(LPCWSTR text, int& value) { value = ReadNumber(text); }

int QVDIL::rotate_angle(int rotate) { return rotate >= 1 && rotate <= 3 ? 90 * rotate : 0; }

int QVDIL::dpi_dpcm(int dpi) { return Scale(dpi, 100, 254); }
int QVDIL::dpcm_dpi(int dpcm) { return Scale(dpcm, 254, 100); }
int QVDIL::dpi_dpdm(int dpi) { return Scale(dpi, 1000, 254); }
int QVDIL::dpdm_dpi(int dpdm) { return Scale(dpdm, 254, 1000); }

BOOL QVDIL::lms_lms(int from, int to, double x, double& out) {
  if (!lms_check(from) || !lms_check(to)) return FALSE;
  // Two inches to millimetres: 2 × 254 × 0.1 = 50.8.
  out = x * kUnits[from].into * kUnits[to].outOf;
  return TRUE;
}

BOOL QVDIL::lms_lms(int from, int to, int x, int& out) {
  double length = 0;
  return lms_lms(from, to, double(x), length) && TruncateToInt(length, out);
}

BOOL QVDIL::size_lms(int pixels, int dpi, int unit, double& out) {
  if (!size_check(pixels) || dpi < 1 || dpi > 4800) return FALSE;
  // pixels / dpi is the length in inches; 600 pixels at 300 dpi in unit 8 gives 2 × 254 × 0.1 =
  // 50.8 mm.
  return lms_lms(0, unit, double(pixels) / dpi, out);
}

BOOL QVDIL::size_lms(int pixels, int dpi, int unit, int& out) {
  double length = 0;
  return size_lms(pixels, dpi, unit, length) && TruncateToInt(length, out);
}

BOOL QVDIL::lms_size(int unit, double x, int dpi, int& pixels) {
  double inches = 0;
  // A dpi of 0 passes res_check and gives 0 pixels; 1 inch at 300 dpi gives 300.
  if (!res_check(dpi) || !lms_lms(unit, 0, x, inches)) return FALSE;
  return TruncateToInt(inches * dpi, pixels);
}

namespace {

bool IsCamera(int index) { return index >= 1 && index <= 4; }

}  // namespace

// Index 0, or any index outside 1..4, asks only the whole scanner, so camera[] is never read out
// of range.
BOOL QVDIL_CAMERAS::isavailable(int index) const {
  return camera[0].available && (!IsCamera(index) || camera[index].available);
}

BOOL QVDIL_CAMERAS::isenabled(int index) const {
  return camera[0].enabled && (!IsCamera(index) || camera[index].enabled);
}

BOOL QVDIL_CAMERAS::isready(int index) const {
  return camera[0].isready() && (!IsCamera(index) || camera[index].isready());
}

// Counts only cameras 1 to 4; if the whole scanner is unavailable the count is 0.
int QVDIL_CAMERAS::count_available() const {
  int count = 0;
  for (int i = 1; i <= 4; ++i) count += isavailable(i) ? 1 : 0;
  return count;
}

int QVDIL_CAMERAS::count_enabled() const {
  int count = 0;
  for (int i = 1; i <= 4; ++i) count += isenabled(i) ? 1 : 0;
  return count;
}

int QVDIL_CAMERAS::count_ready() const {
  int count = 0;
  for (int i = 1; i <= 4; ++i) count += isready(i) ? 1 : 0;
  return count;
}

void QVDIL_CAMERAS::getres(int& x, int& y, int index) const {
  x = camera[0].xres;
  y = camera[0].yres;
  if (!IsCamera(index)) return;
  // Each axis falls back to the camera only where the whole scanner's value is 0, so x may come
  // from the scanner and y from the camera.
  if (x == 0) x = camera[index].xres;
  if (y == 0) y = camera[index].yres;
}
