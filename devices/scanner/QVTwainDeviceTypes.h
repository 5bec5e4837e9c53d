#pragma once
#pragma GCC visibility push(default)
// Records the virtual scanner fills from a data source's own capabilities: what its cameras are set
// to and the entries of its profile list.

#include "platform/twain/twain.h"

#include <cstddef>

// One camera of the source; cameras come in the order colour top, colour bottom, bitonal top,
// bitonal bottom, and bit (1 << index) of an enabled-camera mask is the camera at that index.
struct VSCAMERA_BLOCK {
  int bDuplexEnabled { 0 };  // the same in every block
  int bEnabled { 0 };        // 0 too when the camera could not be selected
  double dXResolution { 0 };
  double dYResolution { 0 };
  WORD wUnits { 0 };
  int bColorFlag { 0 };  // the source's further flag of a colour camera; 0 for bitonal ones
};

struct VSCAMERA_INFO {
  enum { kColorTop = 0, kColorBottom = 1, kBitonalTop = 2, kBitonalBottom = 3, kCameras = 4 };
  VSCAMERA_BLOCK cameras[kCameras] {};
};

// One entry of a source's profile list as the source lays it out: the profile's number, then three
// NUL-terminated UTF-8 texts in fixed fields. The other bytes are the source's.
struct TW_PROFILES {
  TW_UINT16 Number;  // 0xFFFF: a profile that cannot be made current
  char Reserved[256];
  char Key[256];   // byte 258
  char Name[256];  // byte 514
  char Text[1550]; // byte 770
};
static_assert(sizeof(TW_PROFILES) == 2320 && offsetof(TW_PROFILES, Key) == 258 && offsetof(TW_PROFILES, Name) == 514 &&
              offsetof(TW_PROFILES, Text) == 770);
#pragma GCC visibility pop
