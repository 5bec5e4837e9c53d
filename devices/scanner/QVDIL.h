#pragma once
#pragma GCC visibility push(default)
// QVDIL: the small integer values that describe scanned images and camera set-ups, each kind with
// its valid range, and the conversions between resolutions and lengths. No state.
//
// Per kind:
//   <kind>_check(v)           the value lies in the kind's range
//   <kind>_normalize(v)       a value outside the range becomes 0
//   <kind>_string(v, out)     the value in decimal, 0 for a value outside the range
//   string_<kind>(text, out)  the decimal number at the text's start (after white space, with an
//                             optional sign), normalised; text without one, or with a number
//                             beyond 32 bits, reads as -1 before normalising, so as 0
//
// Length units (lms): 0 inch, 1 100 inches, 2 10 inches, 3 1/10 inch, 4 1/100 inch, 5 cm, 6 m,
// 7 dm, 8 mm, 9 1/10 mm.

#include "platform/core/CString.h"

#define QVDIL_DECLARE_KIND(kind)                \
  static BOOL kind##_check(int value);          \
  static void kind##_normalize(int& value);     \
  static void kind##_string(int value, CString& text); \
  static void string_##kind(LPCWSTR text, int& value);

class QVDIL {
public:
  QVDIL_DECLARE_KIND(bd)        // 0..2
  QVDIL_DECLARE_KIND(camera)    // 0..4: the whole scanner, cameras 1 to 4
  QVDIL_DECLARE_KIND(duplex)    // 0..1
  QVDIL_DECLARE_KIND(fmt)       // 0..4
  QVDIL_DECLARE_KIND(lms)       // 0..9, the length units above
  QVDIL_DECLARE_KIND(ms)        // 0..1
  QVDIL_DECLARE_KIND(order)     // 0..7
  QVDIL_DECLARE_KIND(pageno)    // 0 and up
  QVDIL_DECLARE_KIND(partno)    // 0 and up
  QVDIL_DECLARE_KIND(res)       // 0..4800 dots per inch
  QVDIL_DECLARE_KIND(rotate)    // 0..3: 0, 90, 180, 270 degrees
  QVDIL_DECLARE_KIND(side)      // 0..3
  QVDIL_DECLARE_KIND(size)      // 0..65535 pixels
  QVDIL_DECLARE_KIND(smg)       // 0..4
  QVDIL_DECLARE_KIND(ssp)       // 0..2
  QVDIL_DECLARE_KIND(type)      // 0..3

  // Batch-store IDs, 0..99999999, written as eight digits; string_id reads exactly eight digits
  // and gives 0 for anything else.
  static BOOL id_check(DWORD id);
  static void id_normalize(DWORD& id);
  static void id_string(DWORD id, CString& text);
  static void string_id(LPCWSTR text, DWORD& id);

  // Any value: string_value gives -1 when the text holds no number.
  static void value_string(int value, CString& text);
  static void string_value(LPCWSTR text, int& value);

  // 90, 180 or 270 for rotations 1 to 3; 0 for anything else.
  static int rotate_angle(int rotate);

  // Dots per inch to dots per centimetre and per decimetre and back, truncating.
  static int dpi_dpcm(int dpi);
  static void dpi_dpcm(int dpi, int& dpcm) { dpcm = dpi_dpcm(dpi); }
  static int dpcm_dpi(int dpcm);
  static void dpcm_dpi(int dpcm, int& dpi) { dpi = dpcm_dpi(dpcm); }
  static int dpi_dpdm(int dpi);
  static void dpi_dpdm(int dpi, int& dpdm) { dpdm = dpi_dpdm(dpi); }
  static int dpdm_dpi(int dpdm);
  static void dpdm_dpi(int dpdm, int& dpi) { dpi = dpdm_dpi(dpdm); }

  // A length from one unit into another; FALSE for a unit outside 0..9. The integer forms
  // truncate toward zero and also answer FALSE when the result does not fit an int.
  static BOOL lms_lms(int from, int to, double x, double& out);
  static BOOL lms_lms(int from, int to, int x, int& out);
  // The length of `pixels` (0..65535) at `dpi` (1..4800) in a unit.
  static BOOL size_lms(int pixels, int dpi, int unit, double& out);
  static BOOL size_lms(int pixels, int dpi, int unit, int& out);
  // The pixels a length in a unit covers at `dpi` (0..4800), truncated.
  static BOOL lms_size(int unit, double x, int dpi, int& pixels);
  static BOOL lms_size(int unit, int x, int dpi, int& pixels) { return lms_size(unit, double(x), dpi, pixels); }
};

#undef QVDIL_DECLARE_KIND

// A range of numbers; each bound is absent (mode 0), included (1) or excluded (2).
template <class T>
struct QVDIL_RANGE_OF : virtual QVDIL {
  int lowermode { 0 };
  T lower { 0 };
  int uppermode { 0 };
  T upper { 0 };

  // The smaller value is the lower bound; both bounds included or both excluded.
  void setrange(T a, T b, BOOL inclusive) {
    lower = a < b ? a : b;
    upper = a < b ? b : a;
    lowermode = uppermode = inclusive ? 1 : 2;
  }
  void resetrange() { *this = QVDIL_RANGE_OF(); }
  BOOL inrange(T x) const {
    bool aboveLower = lowermode == 1 ? x >= lower : lowermode == 2 ? x > lower : true;
    bool belowUpper = uppermode == 1 ? x <= upper : uppermode == 2 ? x < upper : true;
    return aboveLower && belowUpper;
  }
};

using QVDIL_RANGE = QVDIL_RANGE_OF<int>;
using QVDIL_RANGE_D = QVDIL_RANGE_OF<double>;

struct QVDIL_CAMERA : virtual QVDIL {
  int available { 0 };
  int enabled { 0 };
  int xres { 0 };
  int yres { 0 };

  BOOL isready() const { return available && enabled; }
};

// The whole scanner (index 0) and its cameras 1 to 4. A camera counts only while the whole
// scanner has the same flag; any other index asks the whole scanner.
struct QVDIL_CAMERAS : virtual QVDIL {
  QVDIL_CAMERA camera[5];

  BOOL isavailable(int index) const;
  BOOL isenabled(int index) const;
  BOOL isready(int index) const;
  int count_available() const;
  int count_enabled() const;
  int count_ready() const;
  // The whole scanner's resolution; for a camera 1 to 4 each axis the scanner leaves at 0 is the
  // camera's own.
  void getres(int& x, int& y, int index) const;
};

// Value records of an image; what their fields hold is up to the capture program.
struct QVDIL_IMAGE : virtual QVDIL {
  int xres { 0 };
  int yres { 0 };
  int width { 0 };
  int height { 0 };
  int bd { 0 };
};

struct QVDIL_IMAGEFORMAT : virtual QVDIL {
  int bd { 0 };
  int fmt { 0 };
};

struct QVDIL_IMAGEID : virtual QVDIL {
  DWORD id { 0 };
  int pageno { 0 };
  int partno { 0 };
};

struct QVDIL_IMAGEPOS : virtual QVDIL {
  int camera { 0 };
  int side { 0 };
  int order { 0 };
  int rotate { 0 };
};
#pragma GCC visibility pop
