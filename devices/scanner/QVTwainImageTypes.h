#pragma once
#pragma GCC visibility push(default)
// The TWAIN records that describe a scanned image (the image information and the block of
// extended image attributes, declared with the rest of TWAIN in platform/twain/twain.h) and the
// attribute constants and helpers the kernel reads them with.

#include "platform/twain/twain.h"

#include <cstddef>

// The standard extended attributes the kernel reads by name; the data source's own (0x8001 and
// up) are read by number.
enum : TW_UINT16 {
  TWEI_DESKEWSTATUS = 0x122B,
  TWEI_SKEWORIGINALANGLE = 0x122C,
  TWEI_BOOKNAME = 0x1238,
  TWEI_CHAPTERNUMBER = 0x1239,
  TWEI_DOCUMENTNUMBER = 0x123A,
  TWEI_PAGENUMBER = 0x123B,
  TWEI_CAMERA = 0x123C,
  TWEI_FRAMENUMBER = 0x123D,
  TWEI_FRAME = 0x123E,
  TWEI_PIXELFLAVOR = 0x123F,
};

// Bytes of one item of the type; 0 for a type without a fixed size.
UINT QVTwainItemSize(TW_UINT16 itemType);

// A zero-filled attribute block with room for `count` entries and NumInfos set to it; null when
// memory runs out. The caller owns it and releases it with QVFreeExtImageInfo.
TW_EXTIMAGEINFO* QVAllocExtImageInfo(TW_UINT32 count);
// Frees the block with the out-of-line values of its entries whose CondCode is 0. Null is allowed.
void QVFreeExtImageInfo(TW_EXTIMAGEINFO* block);
// Entry `index` of the block (index < NumInfos).
inline TW_INFO* QVExtImageInfoEntries(TW_EXTIMAGEINFO* block) {
  return reinterpret_cast<TW_INFO*>(reinterpret_cast<BYTE*>(block) + offsetof(TW_EXTIMAGEINFO, Info));
}
inline const TW_INFO* QVExtImageInfoEntries(const TW_EXTIMAGEINFO* block) {
  return reinterpret_cast<const TW_INFO*>(reinterpret_cast<const BYTE*>(block) + offsetof(TW_EXTIMAGEINFO, Info));
}
// TRUE when the entry's value lives in a global block rather than in Item.
BOOL QVExtImageInfoIsOutOfLine(const TW_INFO& entry);
#pragma GCC visibility pop
