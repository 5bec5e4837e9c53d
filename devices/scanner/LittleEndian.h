#pragma once
#pragma GCC visibility push(default)
// Internal to devices/scanner: little-endian fields of the packed image description.

#include "platform/core/wintypes.h"

namespace qvscanner {

inline WORD ReadLE16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
inline DWORD ReadLE32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }
inline void WriteLE16(BYTE* p, WORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
inline void WriteLE32(BYTE* p, DWORD v) {
  WriteLE16(p, WORD(v));
  WriteLE16(p + 2, WORD(v >> 16));
}

}  // namespace qvscanner
#pragma GCC visibility pop
